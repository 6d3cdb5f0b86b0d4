#pragma once
// Keys as customers write them, and what the key rule makes of each: the
// stored key, or a refusal (an empty expected number). Every door into the
// store is run over the same table.
#include <QList>
#include <QString>

struct InvoiceKeyCase {
    const char* name;
    QString code;  // as written
    QString number;  // as written
    QString storedCode;  // what is stored
    QString storedNumber;  // what is stored; empty when the key is refused
    QString refusalNames;  // a part of the refusal: the column and the value
};

inline QList<InvoiceKeyCase> InvoiceKeyCases()
{
    const QString code = QStringLiteral("044031800111");
    const QString number = QStringLiteral("12345678");
    const QString digital = QStringLiteral("24442000000012345678");
    return {
        {"plain", code, number, code, number, {}},
        {"10-digit code", QStringLiteral("0440318001"), number, QStringLiteral("0440318001"), number, {}},
        {"fully digital, no code", QString(), digital, QString(), digital, {}},
        {"blanks around", QStringLiteral(" 044031800111 "), QStringLiteral("12345678 "), code, number, {}},
        {"tab and line break around", QStringLiteral("\t044031800111\r\n"), number, code, number, {}},
        {"ideographic and non-breaking spaces", QStringLiteral("\u3000044031800111\u00a0"), number, code, number, {}},
        {"full-width digits", QStringLiteral("０４４０３１８００１１１"), QStringLiteral("１２３４５６７８"), code,
            number, {}},
        {"blank inside", QStringLiteral("0440 31800111"), number, {}, {}, QStringLiteral("发票代码“0440 31800111”")},
        {"error value", code, QStringLiteral("#N/A"), {}, {}, QStringLiteral("发票号码“#N/A”")},
        {"fraction", code, QStringLiteral("1234.5"), {}, {}, QStringLiteral("发票号码“1234.5”")},
        {"letters in the code", QStringLiteral("ABCDEFGHIJ"), number, {}, {}, QStringLiteral("发票代码“ABCDEFGHIJ”")},
        {"letters in the number", code, QStringLiteral("XYZ"), {}, {}, QStringLiteral("发票号码“XYZ”")},
        {"totals row", QString(), QString(), {}, {}, QStringLiteral("发票号码为空")},
        {"no code for an 8-digit number", QString(), number, {}, {}, QStringLiteral("发票代码为空")},
        {"9-digit code", QStringLiteral("044031800"), number, {}, {}, QStringLiteral("发票代码“044031800”")},
        {"13-digit code", QStringLiteral("0440318001112"), number, {}, {}, QStringLiteral("发票代码“0440318001112”")},
        {"19-digit number", QString(), QStringLiteral("2444200000001234567"), {}, {},
            QStringLiteral("发票号码“2444200000001234567”")},
        {"21-digit number", QString(), QStringLiteral("244420000000123456789"), {}, {},
            QStringLiteral("发票号码“244420000000123456789”")},
    };
}
