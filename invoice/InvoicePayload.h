#pragma once
#include "invoice/InvoiceFields.h"

#include <QString>
#include <QStringList>

#include <optional>

// Fields 2 to 6 of a payload split by the comma-text rule; nothing when it has fewer than 7.
std::optional<InvoiceFields> InvoiceFieldsOf(const QStringList& fields);

// The fields with their key through the key rule, when they have an
// invoice's shape: the key's, 开票金额 a decimal number or empty, 开票日期 8
// digits. Nothing otherwise.
std::optional<InvoiceFields> ShapedInvoice(const InvoiceFields& fields);

// What a scan of the payload records: its shaped invoice, or nothing.
std::optional<InvoiceFields> InvoiceOfPayload(const QString& payload);
