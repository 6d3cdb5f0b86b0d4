#pragma once
#include "xls/CompoundFile.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QtEndian>

// What a written workbook's first sheet says about how it looks: the number
// format of each cell and the width (in characters) and number format of each
// column that has them, read from the BIFF records themselves.
struct XlsLayout {
    QList<int> xfNumberFormats;  // by XF index
    QHash<int, QPair<int, int>> columns;  // column -> (width in characters, number format)
    QHash<QPair<int, int>, int> cells;  // (row, column) -> number format

    explicit XlsLayout(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QString error;
        const QByteArray stream = Xls::CompoundFile::unwrapWorkbook(file.readAll(), &error);
        int sheetsBegun = 0;
        for (qsizetype at = 0; at + 4 <= stream.size();) {
            const quint16 id = qFromLittleEndian<quint16>(stream.constData() + at);
            const quint16 size = qFromLittleEndian<quint16>(stream.constData() + at + 2);
            const char* d = stream.constData() + at + 4;
            at += 4 + size;
            const auto u16 = [d](int offset) { return int(qFromLittleEndian<quint16>(d + offset)); };
            if (id == 0x0809 && u16(2) == 0x0010)
                ++sheetsBegun;
            if (id == 0x00E0)
                xfNumberFormats << u16(2);
            if (sheetsBegun != 1)
                continue;
            if (id == 0x007D)
                columns.insert(u16(0), {u16(4) / 256, formatOfXf(u16(6))});
            if (id == 0x027E || id == 0x0203 || id == 0x00FD || id == 0x0201)
                cells.insert({u16(0), u16(2)}, formatOfXf(u16(4)));
        }
    }
    int formatOfXf(int xf) const { return xfNumberFormats.value(xf, -1); }
};

// Built-in number formats.
inline constexpr int GeneralFormat = 0;
inline constexpr int TwoDecimalsFormat = 2;  // 0.00
inline constexpr int TextFormat = 49;  // @
