#pragma once
#include "invoicefiles/InvoiceFileData.h"

#include <QString>

#include <optional>

class OfdPackage;

// The invoice's data in an OFD's XBRL attachment (the taxonomy of
// xbrl.mof.gov.cn: CodeOfInvoice, NumberOfInvoice, DateOfIssue, …, the
// purchaser's name and number), as some provinces' platforms write it: the
// first attachment listed in `attachments` (Attachments.xml) whose data names
// a 发票号码; none when there is none. Throws OfdError when a part is damaged.
std::optional<InvoiceFileData> XbrlAttachmentData(OfdPackage& package, const QString& attachments);
