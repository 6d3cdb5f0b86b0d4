/*
 * Assembles a BIFF workbook stream from raw records and saves it as an .xls file. A test appends
 * records to globals and sheet, with the static helpers making their contents, and then calls
 * save(), which frames both parts and links them. save() works on a copy, so records can be added
 * and the workbook saved again.
 */
#pragma once
#include "xls/BiffRecords.h"
#include "xls/CompoundFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Builds small workbook streams record by record, for records our writer
// never writes (MULRK, BOOLERR, FORMULA, LABEL, date formats...).
class BiffBuilder {
public:
    QByteArray globals;
    QByteArray sheet;

    static QByteArray bof(quint16 version, quint16 type)
    {
        QByteArray d;
        Xls::Biff::put16(d, version);
        Xls::Biff::put16(d, type);
        d.append(QByteArray(12, '\0'));
        return d;
    }
    static QByteArray cell(int row, int col, int xf)
    {
        QByteArray d;
        Xls::Biff::put16(d, quint16(row));
        Xls::Biff::put16(d, quint16(col));
        Xls::Biff::put16(d, quint16(xf));
        return d;
    }
    // The length is a 16-bit count of characters, then a flag byte. Without wide only the low byte
    // of each character is kept, so such text must stay below U+0100.
    static QByteArray unicodeString(const QString& s, bool wide)
    {
        QByteArray d;
        Xls::Biff::put16(d, quint16(s.size()));
        d.append(char(wide ? 1 : 0));
        for (QChar c : s) {
            if (wide)
                Xls::Biff::put16(d, c.unicode());
            else
                d.append(char(c.unicode()));
        }
        return d;
    }
    // XF records whose number formats are these indexes, one XF each.
    void addXfs(const QList<int>& formats)
    {
        for (int f : formats) {
            QByteArray d;
            Xls::Biff::put16(d, 0);
            // Cells refer to an XF by its place: after addXfs({0, 14}) on empty globals, a cell
            // with xf 1 has number format 14.
            Xls::Biff::put16(d, quint16(f));
            d.append(QByteArray(16, '\0'));
            Xls::Biff::putRecord(globals, Xls::Biff::Xf, d);
        }
    }

    // Writes the workbook with one sheet named name (globals and sheet get their BOF and EOF here).
    bool save(
        const QString& path, const QString& name = QStringLiteral("Sheet1"), quint16 version = Xls::Biff::Biff8Version)
    {
        using namespace Xls::Biff;
        QByteArray head;
        putRecord(head, Bof, bof(version, BofGlobals));
        head.append(globals);
        const int boundAt = int(head.size());
        QByteArray bound;
        put32(bound, 0);
        // The name's length is a single byte, so a name can have at most 255 characters.
        bound.append(char(0)).append(char(0)).append(char(name.size())).append(char(1));
        for (QChar c : name)
            put16(bound, c.unicode());
        putRecord(head, BoundSheet, bound);
        putRecord(head, Eof, {});
        // The sheet's BOF starts where the globals end, which is known only now. The 4 skips the
        // record header, so the position overwrites the zero put first in the entry.
        qToLittleEndian(quint32(head.size()), head.data() + boundAt + 4);
        putRecord(head, Bof, bof(version, BofWorksheet));
        head.append(sheet);
        putRecord(head, Eof, {});
        QString error;
        const QByteArray file = Xls::CompoundFile::wrapWorkbook(head, &error);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
    }
};
