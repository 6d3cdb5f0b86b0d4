#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

// How the workbook reader turns cell values into text.
namespace Xls::CellText {

// A number in plain decimal notation with at most 15 significant digits:
// 44001900111, 1234.5, 0.00000015, never an exponent.
QString plainDecimal(double value);

// A date serial number as "yyyy-MM-dd", or "yyyy-MM-dd HH:mm:ss" when it is not
// midnight. dateMode1904 picks the workbook's 1904 date system.
QString dateText(double serial, bool dateMode1904);
// A date and time of day (whole seconds) in the same form.
QString dateText(QDate date, QTime time);

// True when a number format code shows a date or a time.
bool isDateFormatCode(const QString& code);
// True when a built-in number format (no FORMAT record) shows a date or a time.
bool isBuiltInDateFormat(int formatIndex);

// Which cell formats (XF indexes) show dates, from the XF records' number
// formats and the workbook's FORMAT records.
// A format code is read once, when it is added, so a cell costs a look-up.
class DateFormats {
public:
    // Excel's own limit on the length of a number format code.
    static constexpr int MaxCodeLength = 255;

    explicit DateFormats(int maxFormats = 64'000) : maxFormats_(maxFormats) { }

    // Throws XlsError when the code is longer than MaxCodeLength or there are
    // more than maxFormats number formats.
    void addFormat(int formatIndex, const QString& code);
    // Throws XlsError when there are more than maxFormats cell formats.
    void addXf(int formatIndex);
    bool isDate(int xfIndex) const;

private:
    [[noreturn]] void tooMany() const;

    int maxFormats_;
    int formatCount_ = 0;
    QHash<int, bool> dateCodes_;  // by format index: whether its code shows a date
    QList<int> xfFormats_;
};

}  // namespace Xls::CellText
