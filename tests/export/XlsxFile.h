/*
 * Reads a workbook in two stages. The constructor loads the file, opens the package and collects
 * what sheets refer to: sheet names, the number format of each cell style and the shared strings.
 * A sheet is parsed anew on each call and handed cell by cell to a visitor, or gathered in a hash
 * when it is small. Both stages share one loop that feeds a part to the XML reader in chunks and
 * tells whether the document was read to its end. A file that cannot be opened or unpacked leaves
 * the object closed instead of throwing.
 */
#pragma once
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include "zip/ZipParts.h"

#include <functional>
#include <limits>
#include <memory>
#include <tuple>

// An .xlsx file as the tests see it, apart from the program's own reader: its
// parts unpacked with libzip and read with Qt's XML stream reader.
class XlsxFile {
public:
    struct Cell {
        QString type;  // the cell's t attribute: "" (a number), "inlineStr", "s", "str", "b"
        QString value;  // the text of <v> or of the inline string; a shared string resolved
        int style = 0;  // the s attribute, an index into the cellXfs of styles.xml
        // Set as soon as a <v> or <t> begins, so it tells an empty text from a cell that has only
        // a style.
        bool hasValue = false;
    };
    struct Column {
        double width = 0;
        int style = 0;
    };
    using CellVisitor = std::function<void(int row, int column, const Cell& cell)>;

    explicit XlsxFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        bytes_ = file.readAll();
        try {
            constexpr qint64 Unbounded = std::numeric_limits<qint64>::max();
            package_ = std::make_unique<Zip::ZipParts>(bytes_, Unbounded, Unbounded);
        } catch (const Zip::ZipError&) {
            return;
        }
        readXml("xl/workbook.xml", [this](QXmlStreamReader& xml) {
            if (xml.isStartElement() && xml.name() == u"sheet")
                sheetNames_ << xml.attributes().value(QLatin1String("name")).toString();
        });
        readXml("xl/styles.xml", [this](QXmlStreamReader& xml) {
            // styles.xml also has xf elements in other lists, such as cellStyleXfs. A cell's s
            // attribute counts those of cellXfs alone, so the flag keeps the rest out of the
            // index.
            if (xml.isStartElement() && xml.name() == u"cellXfs")
                inCellXfs_ = true;
            else if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs_ = false;
            else if (inCellXfs_ && xml.isStartElement() && xml.name() == u"xf")
                numberFormats_ << xml.attributes().value(QLatin1String("numFmtId")).toInt();
        });
        readXml("xl/sharedStrings.xml", [this](QXmlStreamReader& xml) {
            // A string may consist of several runs, so text is appended to the latest entry. The
            // order of the file is kept because cells refer to strings by position.
            if (xml.isStartElement() && xml.name() == u"si")
                sharedStrings_ << QString();
            else if (xml.isCharacters() && !sharedStrings_.isEmpty())
                sharedStrings_.last() += xml.text();
        });
    }

    // Must hold before a sheet is read: the part is looked up straight through package_.
    bool isOpen() const { return package_ != nullptr; }
    const QStringList& sheetNames() const { return sheetNames_; }
    // The built-in number format of a cell style.
    int numberFormatOf(int style) const { return numberFormats_.value(style, -1); }

    // Visits every cell of the sheet (numbered from 1), rows and columns from 0;
    // false when the sheet's XML cannot be read to its end.
    bool readSheet(int sheet, const CellVisitor& visit, QHash<int, Column>* columns = nullptr) const
    {
        Cell cell;
        int row = -1, column = -1;
        bool inCell = false, inValue = false;
        return readXml(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet).toUtf8(), [&](QXmlStreamReader& xml) {
            const QStringView name = xml.name();
            if (xml.isStartElement() && name == u"c") {
                // The whole cell is replaced, so no value or flag of the one before carries over.
                cell = Cell {xml.attributes().value(QLatin1String("t")).toString(), {},
                    xml.attributes().value(QLatin1String("s")).toInt(), false};
                std::tie(row, column) = reference(xml.attributes().value(QLatin1String("r")));
                inCell = true;
            } else if (xml.isStartElement() && inCell && (name == u"v" || name == u"t")) {
                inValue = cell.hasValue = true;
            } else if (xml.isCharacters() && inValue) {
                // Appended, as the reader may deliver one text in several pieces.
                cell.value += xml.text();
            } else if (xml.isEndElement() && (name == u"v" || name == u"t")) {
                inValue = false;
            } else if (xml.isEndElement() && name == u"c") {
                // Until here the value is an index into the shared strings; one out of range gives
                // an empty string.
                if (cell.type == u"s")
                    cell.value = sharedStrings_.value(cell.value.toInt());
                visit(row, column, cell);
                inCell = false;
            } else if (columns && xml.isStartElement() && name == u"col") {
                const QXmlStreamAttributes a = xml.attributes();
                // One col element covers a range counted from 1: min 2 and max 4 fill columns 1, 2
                // and 3.
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    columns->insert(
                        c - 1, {a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("style")).toInt()});
            }
        });
    }

    // The cells of a small sheet by (row, column).
    QHash<QPair<int, int>, Cell> cells(int sheet) const
    {
        QHash<QPair<int, int>, Cell> all;
        // A sheet that breaks off gives no cells at all, so a part of it cannot pass for the
        // whole.
        if (!readSheet(sheet, [&all](int row, int column, const Cell& cell) { all.insert({row, column}, cell); }))
            all.clear();
        return all;
    }

private:
    // "AB12" -> (11, 27).
    static QPair<int, int> reference(QStringView r)
    {
        int column = 0, at = 0;
        // Letters count from 1 in base 26: for AB, A gives 1, then 1 * 26 + 2 = 28, and less 1
        // that is column 27.
        for (; at < r.size() && r[at].isUpper(); ++at)
            column = column * 26 + (r[at].unicode() - 'A' + 1);
        return {r.mid(at).toInt() - 1, column - 1};
    }

    template <typename Handle>
    bool readXml(const QByteArray& part, Handle handle) const
    {
        // The handler sees tokens as they come, so it may have run before a false is returned.
        if (!package_->contains(QString::fromUtf8(part)))
            return false;
        std::unique_ptr<QIODevice> file;
        try {
            file = package_->open(QString::fromUtf8(part), std::numeric_limits<qint64>::max());
        } catch (const Zip::ZipError&) {
            return false;
        }
        QXmlStreamReader xml;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        bool complete = false;
        for (qint64 got; (got = file->read(chunk.data(), chunk.size())) > 0;) {
            xml.addData(chunk.left(got));
            while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::Invalid)
                handle(xml);
            // Running out of data between chunks is expected, and the next addData lets the reader
            // go on. Other errors are final.
            if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                break;
            complete = xml.tokenType() == QXmlStreamReader::EndDocument;
        }
        return complete && !xml.hasError();
    }

    // Declared before package_, so it is destroyed after it.
    QByteArray bytes_;
    std::unique_ptr<Zip::ZipParts> package_;
    QStringList sheetNames_;
    QList<int> numberFormats_;
    QStringList sharedStrings_;
    bool inCellXfs_ = false;
};
