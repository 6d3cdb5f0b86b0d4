#include "invoice/InvoicePayload.h"

#include "invoice/CommaText.h"
#include "invoice/InvoiceKey.h"

#include <QRegularExpression>

std::optional<InvoiceFields> InvoiceFieldsOf(const QStringList& fields)
{
    if (fields.size() < 7)
        return std::nullopt;
    return InvoiceFields {fields[2], fields[3], fields[4], fields[5], fields[6]};
}

std::optional<InvoiceFields> ShapedInvoice(const InvoiceFields& fields)
{
    static const QRegularExpression amount(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression date(QStringLiteral("^[0-9]{8}$"));
    const KeyCheck key = CheckInvoiceKey(fields.code, fields.number);
    if (!key.key || !(fields.amount.isEmpty() || amount.match(fields.amount).hasMatch()) ||
        !date.match(fields.date).hasMatch())
        return std::nullopt;
    InvoiceFields shaped = fields;
    shaped.code = key.key->code;
    shaped.number = key.key->number;
    return shaped;
}

std::optional<InvoiceFields> InvoiceOfPayload(const QString& payload)
{
    const std::optional<InvoiceFields> fields = InvoiceFieldsOf(SplitCommaText(payload));
    return fields ? ShapedInvoice(*fields) : std::nullopt;
}
