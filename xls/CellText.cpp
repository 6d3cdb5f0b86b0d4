/*
 * Turns cell numbers and date serials into text and decides from a cell's format whether its
 * number is a date. DateFormats is filled while a workbook is read: addFormat() notes for a format
 * index whether its code shows a date, and addXf() appends the format index of the next cell
 * format. isDate() joins the two, so addXf() must be called in the order of the cell formats,
 * while formats may arrive before or after them.
 */
#include "xls/CellText.h"

#include "xls/XlsError.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace Xls::CellText {

QString plainDecimal(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Catches negative zero too, which would otherwise be at risk of a sign.
    if (value == 0)
        return QStringLiteral("0");
    // A whole number of at most 15 digits is its own decimal notation.
    if (std::abs(value) < 1e15 && value == std::trunc(value))
        return QString::number(qint64(value));
    // Fifteen significant digits in scientific form, then the point moved by the exponent.
    char buffer[64];
    // Rounding to this many digits hides binary noise: 0.1 + 0.2 prints as 3.00000000000000e-01
    // and ends as "0.3".
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    const QString s = QString::fromLatin1(buffer);
    const bool negative = s.startsWith('-');
    const int e = int(s.indexOf('e'));
    QString digits = s.mid(negative ? 1 : 0, e - (negative ? 1 : 0)).remove('.');
    int exponent = s.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QString text;
    // 1234.5 has the digits 12345 and exponent 3, so the point goes after the fourth digit.
    // 0.00012 has the digits 12 and exponent -4, so pointAt is -3 and three zeros follow "0.".
    // 1.5e20 has pointAt 21 and gets 19 zeros appended.
    const int pointAt = exponent + 1;  // digits before the decimal point
    if (pointAt <= 0)
        text = QStringLiteral("0.") + QString(-pointAt, '0') + digits;
    else if (pointAt >= digits.size())
        text = digits + QString(pointAt - digits.size(), '0');
    else
        text = digits.left(pointAt) + '.' + digits.mid(pointAt);
    return negative ? '-' + text : text;
}

QString dateText(double serial, bool dateMode1904)
{
    // Whole seconds, the fraction dropped: to the millisecond first, which
    // absorbs the serial number's binary error, then down to the second.
    const qint64 milliseconds = std::llround(serial * 86400000.0);
    // Integer division cuts towards zero, so a negative remainder takes one second more off: -1500
    // ms becomes -2 s, not -1 s.
    qint64 seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    qint64 days = seconds / 86400;
    const qint64 secondOfDay = seconds - days * 86400;
    // The two 1900 bases meet at the missing day: serial 59 gives 1900-02-28, while 60 and 61 both
    // give 1900-03-01.
    QDate date;
    if (dateMode1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 61)  // before Excel's 29 February 1900, which never was
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    return dateText(date, QTime(0, 0).addSecs(int(secondOfDay)));
}

QString dateText(QDate date, QTime time)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    // Exactly midnight counts as no time, so a serial without a fraction shows the day alone.
    if (time == QTime(0, 0))
        return day;
    return day + ' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

bool isBuiltInDateFormat(int index)
{
    return (index >= 14 && index <= 22) || (index >= 27 && index <= 36) || (index >= 45 && index <= 47) ||
        (index >= 50 && index <= 58);
}

bool isDateFormatCode(const QString& code)
{
    // Only the first section (positive numbers) decides; quoted text, escaped
    // characters and bracketed colours or locales show no date parts.
    bool inQuotes = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuotes) {
            inQuotes = c != '"';
            continue;
        }
        if (c == '"') {
            inQuotes = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Each of these signs takes the next character as its operand; without the skip, the d
            // in "0_d" would count as a day.
            ++i;
        } else if (c == '[') {
            const int end = int(code.indexOf(']', i));
            if (end < 0)
                return false;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed time: [h], [mm], [ss].
            if (!inside.isEmpty() && (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's') &&
                inside.count(inside[0]) == inside.size())
                return true;
            // Jumps over any other bracket as a whole, or the d in "[Red]" would make a number
            // format look like a date.
            i = end;
        } else if (c == ';') {
            return false;
        } else {
            const QChar l = c.toLower();
            if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's')
                return true;
            if (l == 'g' && code.mid(i, 7).compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0)
                i += 6;
        }
    }
    return false;
}

void DateFormats::tooMany() const
{
    throw XlsError(QStringLiteral("工作簿无法读取：数字格式或单元格格式超过 %1 个").arg(maxFormats_));
}

void DateFormats::addFormat(int formatIndex, const QString& code)
{
    // Counts every call, even one that replaces the code of an index already known, so the limit
    // holds for the formats read and not for the size of the map.
    if (++formatCount_ > maxFormats_)
        tooMany();
    if (code.size() > MaxCodeLength)
        throw XlsError(
            QStringLiteral("工作簿无法读取：数字格式长 %1 个字符，超过 %2 个字符").arg(code.size()).arg(MaxCodeLength));
    dateCodes_.insert(formatIndex, isDateFormatCode(code));
}

void DateFormats::addXf(int formatIndex)
{
    if (xfFormats_.size() >= maxFormats_)
        tooMany();
    xfFormats_.append(formatIndex);
}

bool DateFormats::isDate(int xfIndex) const
{
    if (xfIndex < 0 || xfIndex >= xfFormats_.size())
        return false;
    const int format = xfFormats_[xfIndex];
    // A code given by the workbook outranks the built-in meaning of its index: if format 14 is
    // defined as "0.00", its cells are plain numbers.
    const auto it = dateCodes_.constFind(format);
    if (it != dateCodes_.constEnd())
        return *it;
    return isBuiltInDateFormat(format);
}

}  // namespace Xls::CellText
