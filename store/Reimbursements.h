#pragma once
#include <QString>

// The eight values of a new row of 发票报销, as texts, in the order they are set.
// An empty 报销人 or 校验码 is stored as empty text, an empty 开票金额 as NULL.
struct ReimbursementValues {
    QString invoiceNumber;  // 发票号码
    QString invoiceCode;  // 发票代码
    QString reimbursedAt;  // 报销时间, "yyyy-MM-dd HH:mm:ss"
    QString entryMethod;  // 报销方式: "0" scanned, "1" typed, "2" imported
    QString checkCode;  // 校验码
    QString invoiceDate;  // 开票日期, yyyymmdd
    QString amount;  // 开票金额, decimal text; empty for none
    QString reimburser;  // 报销人
};

// When and for whom a stored invoice was reimbursed (a NULL 报销人 reads as empty).
struct StoredReimbursement {
    QString reimbursedAt;  // 报销时间, "yyyy-MM-dd HH:mm:ss"
    QString reimburser;  // 报销人
};

// The current local time in whole seconds, in the stored form of 报销时间.
QString ReimbursementTimeNow();
