#include "tests/legacy/LegacyFixtures.h"

#include "tests/support/TestFiles.h"

namespace {

QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// One line of RFC 4180 text: cells split at commas, quoted cells unquoted.
QStringList csvCells(const QString& line)
{
    QStringList cells(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            cells.last() += line[++i];
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            cells.append(QString());
        else
            cells.last() += c;
    }
    return cells;
}

}  // namespace

QString LegacyFixture(const QString& name)
{
    return qEnvironmentVariable("FPHX_SOURCE_DIR") + QStringLiteral("/tests/legacy/fixtures/") + name;
}

QList<QStringList> LegacyFixtureRows(const QString& csvName)
{
    QStringList lines = QString::fromUtf8(ReadTestFile(LegacyFixture(csvName))).split(u'\n', Qt::SkipEmptyParts);
    lines.removeFirst();
    QList<QStringList> rows;
    for (const QString& line : lines)
        rows.append(csvCells(line.endsWith(u'\r') ? line.chopped(1) : line));
    return rows;
}

QByteArray RenamedInFixture(const QString& name, const QString& from, const QString& to)
{
    return ChangedInFixture(name, utf16(from), utf16(to));
}

QByteArray ChangedInFixture(const QString& name, const QByteArray& from, const QByteArray& to)
{
    QByteArray content = ReadTestFile(LegacyFixture(name));
    const qsizetype at = content.indexOf(from);
    if (at < 0 || from.size() != to.size())
        return {};
    content.replace(at, from.size(), to);
    return content;
}
