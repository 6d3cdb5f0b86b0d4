#include "invoice/InvoiceDate.h"

#include <QDate>
#include <QRegularExpression>

QString StoredInvoiceDate(const QString& text)
{
    static const QRegularExpression dateForm(QStringLiteral(
        "^(\\d{4})(?:(\\d{2})(\\d{2})|([-/])(\\d{1,2})\\4(\\d{1,2})(?: \\d{1,2}:\\d{2}(?::\\d{2})?)?)$"));
    const QRegularExpressionMatch match = dateForm.match(text.trimmed());
    if (match.hasMatch()) {
        const bool compact = match.capturedLength(2) > 0;
        const QDate date(match.captured(1).toInt(), match.captured(compact ? 2 : 5).toInt(),
            match.captured(compact ? 3 : 6).toInt());
        if (date.isValid())
            return date.toString(QStringLiteral("yyyyMMdd"));
    }
    return QString(text).remove(u'-');
}
