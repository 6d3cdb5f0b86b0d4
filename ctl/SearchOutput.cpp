#include "ctl/SearchOutput.h"

#include "base/DisplayWidth.h"

#include "export/ExportWriter.h"
#include "export/RecordCells.h"
#include "store/ReimbursementColumns.h"

#include <QRegularExpression>
#include <json/json.h>

namespace {

// One object per line, without blanks, texts in UTF-8 as they are.
Json::StreamWriterBuilder compactWriter()
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return builder;
}

QStringList rowTexts(const SearchPages::Row& values)
{
    QStringList texts;
    for (int column = 0; column < SearchColumnCount; ++column)
        texts << SearchCellText(column, values[column]);
    return texts;
}

// A cell's text on one line: each line break (CR LF, LF or CR) shows as "↵".
QString oneLine(QString text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return text.replace(lineBreak, QStringLiteral("↵"));
}

class TableOutput final : public SearchOutput {
public:
    explicit TableOutput(QTextStream& out) : out_(out)
    {
        for (const QString& title : ReimbursementColumns::titles())
            widths_ << DisplayWidth(title);
    }
    bool measures() const override { return true; }
    void measure(const SearchPages::Row& values) override
    {
        const QStringList texts = cellTexts(values);
        for (int column = 0; column < SearchColumnCount; ++column)
            widths_[column] = std::max(widths_[column], DisplayWidth(texts[column]));
    }
    void begin() override { line(ReimbursementColumns::titles()); }
    void row(const SearchPages::Row& values) override { line(cellTexts(values)); }
    void end(qint64 rows) override { out_ << QStringLiteral("总共 ") << rows << QStringLiteral(" 条") << '\n'; }

private:
    static QStringList cellTexts(const SearchPages::Row& values)
    {
        QStringList texts = rowTexts(values);
        for (QString& text : texts)
            text = oneLine(text);
        return texts;
    }

    // Each column as wide as its widest text (in terminal columns); 开票金额
    // aligned right, the others left, two blanks between columns.
    void line(const QStringList& texts)
    {
        QString text;
        for (int column = 0; column < SearchColumnCount; ++column) {
            const QString& cell = texts[column];
            const QString padding(std::max(0, widths_[column] - DisplayWidth(cell)), u' ');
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
    QList<int> widths_;
};

class CsvOutput final : public SearchOutput {
public:
    explicit CsvOutput(QTextStream& out) : out_(out) { }
    void begin() override { out_ << CsvExportLine(ReimbursementColumns::titles()) << '\n'; }
    void row(const SearchPages::Row& values) override { out_ << CsvExportLine(rowTexts(values)) << '\n'; }
    void end(qint64) override { }

private:
    QTextStream& out_;
};

class JsonOutput final : public SearchOutput {
public:
    explicit JsonOutput(QTextStream& out) : out_(out) { }
    void begin() override { out_ << '['; }
    void row(const SearchPages::Row& values) override
    {
        const QStringList titles = ReimbursementColumns::titles();
        const QStringList texts = rowTexts(values);
        Json::Value object(Json::objectValue);
        for (int column = 0; column < SearchColumnCount; ++column)
            object[titles[column].toStdString()] = texts[column].toStdString();
        out_ << (first_ ? "\n" : ",\n") << QString::fromStdString(Json::writeString(writer_, object));
        first_ = false;
    }
    void end(qint64) override { out_ << "\n]\n"; }

private:
    QTextStream& out_;
    bool first_ = true;
    Json::StreamWriterBuilder writer_ = compactWriter();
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
