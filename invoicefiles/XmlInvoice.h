#pragma once
#include "invoicefiles/InvoiceFileData.h"

#include <QByteArray>

#include <optional>

// The most a 数电票 XML file may hold: its data and a few hundred lines of goods.
constexpr qint64 MaxXmlInvoiceBytes = 8 << 20;

// Whether a file's first bytes open an XML invoice (root element EInvoice).
bool IsXmlInvoiceHead(const QByteArray& head);

// A fully digital invoice (数电票) the national platform issues as XML.
struct XmlInvoice {
    // 发票号码 (EIid, else TaxSupervisionInfo/InvoiceNumber), 开票日期 (IssueTime),
    // 价税合计 (TotalTax-includedAmount), 合计金额, the buyer (BuyerName,
    // BuyerIdNum); none when it names no 发票号码.
    std::optional<InvoiceFileData> data;
    // Whether it carries the tax bureau's signature (TaxBureauSignature), whose
    // signed form is not read here.
    bool signedByTaxBureau = false;
};

// Throws OfdError when the XML is not well-formed or nested too deep.
XmlInvoice ReadXmlInvoice(const QByteArray& xml);
