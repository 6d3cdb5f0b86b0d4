#pragma once
#include <QString>

// An invoice as a scan gives it: fields 2 to 6 of the QR payload.
struct InvoiceFields {
    QString code;  // 发票代码
    QString number;  // 发票号码
    QString amount;  // 开票金额
    QString date;  // 开票日期
    QString checkCode;  // 校验码
};
