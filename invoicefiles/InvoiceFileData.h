#pragma once
#include "invoice/InvoiceFields.h"

#include <QString>

// The buyer a file names (购买方). A person (个人) has a name and no number.
struct FileBuyer {
    QString name;  // 购买方名称
    QString taxNumber;  // 纳税人识别号 or 统一社会信用代码, as written
};

// An invoice's data as a file writes it out (an OFD's attachment or tags),
// rather than as its QR code encodes it.
struct InvoiceFileData {
    QString code;  // 发票代码; none on a fully digital invoice
    QString number;  // 发票号码
    QString issueDate;  // 开票日期 as written: 2020年08月05日, 2020-08-05, 20200805
    QString checkCode;  // 校验码
    QString amountWithoutTax;  // 合计金额 (TaxExclusiveTotalAmount)
    QString amountWithTax;  // 价税合计 (TaxInclusiveTotalAmount)
    FileBuyer buyer;
};

// The fields a scan of the invoice's code would give: 开票日期 as 8 digits,
// 开票金额 without tax for an older VAT e-invoice and with tax for a fully
// digital one (no code, 20-digit number), as their codes carry them.
InvoiceFields ScanFieldsOf(const InvoiceFileData& data);

// Whether the buyer's number names a company other than the one with
// `companyTaxNumber`; a buyer without a number (a person) is no other company.
bool IsOtherCompany(const FileBuyer& buyer, const QString& companyTaxNumber);

// What checking a file's seal (签章) found.
struct FileSeal {
    enum class State {
        None,  // the file carries no seal: 无签章
        Valid,  // every part it seals is as sealed: 签章有效
        Broken,  // a sealed part is missing or changed, or the seal cannot be read: 签章不符
        Unchecked,  // sealed by means this program cannot verify: 签章未核验
    };
    State state = State::None;
    QString part;  // when broken or unchecked: the part or the seal concerned
};
