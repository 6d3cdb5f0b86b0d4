#pragma once
#include "invoicefiles/InvoiceFileData.h"

#include <QByteArray>

#include <optional>

// The most a 数电票 XML file may hold: its data and a few hundred lines of goods.
constexpr qint64 MaxXmlInvoiceBytes = 8 << 20;

// Whether a file's first bytes open an XML invoice (root element EInvoice).
bool IsXmlInvoiceHead(const QByteArray& head);

// The data of a fully digital invoice (数电票) the national platform issues as
// XML: 发票号码 (EIid, else TaxSupervisionInfo/InvoiceNumber), 开票日期
// (IssueTime), 价税合计 (TotalTax-includedAmount), 合计金额, the buyer
// (BuyerName, BuyerIdNum); none when it names no 发票号码. Throws OfdError when
// the XML is not well-formed or nested too deep.
std::optional<InvoiceFileData> ReadXmlInvoice(const QByteArray& xml);
