#include "ctl/SearchOutput.h"

#include "records/ExportWriter.h"
#include "records/RecordCells.h"
#include "store/ReimbursementColumns.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList rowTexts(const SearchPages::Row& values)
{
    QStringList texts;
    for (int column = 0; column < SearchColumnCount; ++column)
        texts << SearchCellText(column, values[column]);
    return texts;
}

// Columns a terminal shows a Chinese character twice as wide as a digit in.
int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar character : text)
        width += character.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

class TableOutput final : public SearchOutput {
public:
    explicit TableOutput(QTextStream& out) : out_(out) {}
    void begin() override { line(ReimbursementColumns::titles()); }
    void row(const SearchPages::Row& values) override { line(rowTexts(values)); }
    void end(qint64 rows) override { out_ << QStringLiteral("总共 ") << rows << QStringLiteral(" 条") << '\n'; }

private:
    // Wide enough for the longest value of each column: a 12-digit code, a
    // 20-digit number, an amount, a date, a time, four Chinese characters.
    static constexpr int Widths[SearchColumnCount] = {12, 20, 12, 8, 19, 8, 8};

    void line(const QStringList& texts)
    {
        QString text;
        for (int column = 0; column < SearchColumnCount; ++column) {
            const QString& cell = texts[column];
            const QString padding(std::max(0, Widths[column] - displayWidth(cell)), u' ');
            const bool lastColumn = column + 1 == SearchColumnCount;
            if (column == SearchAmount)
                text += padding + cell;
            else
                text += lastColumn ? cell : cell + padding;
            if (!lastColumn)
                text += QStringLiteral("  ");
        }
        out_ << text << '\n';
    }

    QTextStream& out_;
};

class CsvOutput final : public SearchOutput {
public:
    explicit CsvOutput(QTextStream& out) : out_(out) {}
    void begin() override { out_ << CsvExportLine(ReimbursementColumns::titles()) << '\n'; }
    void row(const SearchPages::Row& values) override { out_ << CsvExportLine(rowTexts(values)) << '\n'; }
    void end(qint64) override {}

private:
    QTextStream& out_;
};

class JsonOutput final : public SearchOutput {
public:
    explicit JsonOutput(QTextStream& out) : out_(out) {}
    void begin() override { out_ << '['; }
    void row(const SearchPages::Row& values) override
    {
        const QStringList titles = ReimbursementColumns::titles();
        const QStringList texts = rowTexts(values);
        QJsonObject object;
        for (int column = 0; column < SearchColumnCount; ++column)
            object.insert(titles[column], texts[column]);
        out_ << (first_ ? "\n" : ",\n") << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        first_ = false;
    }
    void end(qint64) override { out_ << "\n]\n"; }

private:
    QTextStream& out_;
    bool first_ = true;
};

}  // namespace

std::unique_ptr<SearchOutput> SearchOutput::create(Format format, QTextStream& out)
{
    switch (format) {
    case Format::Table: return std::make_unique<TableOutput>(out);
    case Format::Csv: return std::make_unique<CsvOutput>(out);
    case Format::Json: return std::make_unique<JsonOutput>(out);
    }
    return nullptr;
}
