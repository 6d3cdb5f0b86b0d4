#include "base/Codec.h"
#include "export/ExportFile.h"
#include "export/ExportWriter.h"

#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

constexpr qsizetype WriteBlock = 1 << 16;

// Appends a cell's UTF-8 text as it stands in its line. In UTF-8 no byte of a
// character beyond ASCII is an ASCII byte, so quotes and escapes are found
// byte by byte.
using CellFormat = void (*)(QByteArray& out, QByteArrayView cell);

// Every cell in double quotes, a quote inside doubled.
void csvCell(QByteArray& out, QByteArrayView cell)
{
    out += '"';
    if (!cell.contains('"')) {
        out += cell;
    } else {
        for (const char c : cell) {
            if (c == '"')
                out += '"';
            out += c;
        }
    }
    out += '"';
}

// A tab, CR or LF inside a cell written as \t, \r or \n, a backslash as \\,
// so that every value stays in its cell.
void tabCell(QByteArray& out, QByteArrayView cell)
{
    if (std::none_of(
            cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\\'; })) {
        out += cell;
        return;
    }
    for (const char c : cell) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
};

// Lines of cells in GB18030, as the desk's other files, joined by CR LF with
// none after the last. A cell of ASCII is written as it is (GB18030 keeps
// ASCII); any other is encoded once and remembered, since such cells repeat
// (the reimbursers, 录入方式).
class LineWriter {
public:
    LineWriter(const QString& path, char separator, CellFormat format)
        : file_(path), separator_(separator), format_(format)
    {
        file_.open();
        out_.reserve(WriteBlock + 4096);
    }

    void line(const QList<QByteArrayView>& cells)
    {
        if (!first_)
            out_ += "\r\n";
        first_ = false;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out_ += separator_;
            cell_.clear();
            format_(cell_, cells[i]);
            if (std::all_of(cell_.cbegin(), cell_.cend(), [](char c) { return uchar(c) < 0x80; }))
                out_ += cell_;
            else
                out_ += encoded(cell_);
        }
        if (out_.size() >= WriteBlock) {
            file_.write(out_);
            out_.resize(0);
        }
    }

    void commit()
    {
        file_.write(out_);
        file_.commit();
    }

private:
    QByteArrayView encoded(const QByteArray& text)
    {
        const std::string_view key(text.constData(), size_t(text.size()));
        auto found = encoded_.find(key);
        if (found == encoded_.end()) {
            if (encoded_.size() >= 4096)
                encoded_.clear();
            const QByteArray bytes = Codec::toGb18030(QString::fromUtf8(text));
            found = encoded_.emplace(std::string(key), std::string(bytes.constData(), size_t(bytes.size()))).first;
        }
        return QByteArrayView(found->second.data(), qsizetype(found->second.size()));
    }

    ExportFile file_;
    char separator_;
    CellFormat format_;
    QByteArray out_;
    QByteArray cell_;
    bool first_ = true;
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> encoded_;
};

void writeLines(
    const QString& path, const QStringList& titles, const ExportTextRowSource& next, char separator, CellFormat format)
{
    LineWriter writer(path, separator, format);
    QList<QByteArray> titleTexts;
    for (const QString& title : titles)
        titleTexts << title.toUtf8();
    writer.line(QList<QByteArrayView>(titleTexts.cbegin(), titleTexts.cend()));
    QList<QByteArrayView> row;
    while (next(row))
        writer.line(row);
    writer.commit();
}

// The rows of cells as their texts.
ExportTextRowSource textsOf(const ExportRowSource& next)
{
    return [&next, row = QList<ExportCell>(), texts = QList<QByteArray>()](QList<QByteArrayView>& cells) mutable {
        if (!next(row))
            return false;
        texts.clear();
        for (const ExportCell& cell : row)
            texts << ExportCellText(cell).toUtf8();
        cells = QList<QByteArrayView>(texts.cbegin(), texts.cend());
        return true;
    };
}

}  // namespace

void WriteTextExport(const QString& path, const QStringList& titles, const ExportTextRowSource& next)
{
    writeLines(path, titles, next, '\t', tabCell);
}

void WriteTextExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    WriteTextExport(path, titles, textsOf(next));
}

QString CsvExportLine(const QStringList& cells)
{
    QByteArray line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ';';
        csvCell(line, cells[i].toUtf8());
    }
    return QString::fromUtf8(line);
}

void WriteCsvExport(const QString& path, const QStringList& titles, const ExportTextRowSource& next)
{
    writeLines(path, titles, next, ';', csvCell);
}

void WriteCsvExport(const QString& path, const QStringList& titles, const ExportRowSource& next)
{
    WriteCsvExport(path, titles, textsOf(next));
}
