/*
 * Appends little-endian numbers and whole records to a byte array and reads such numbers back,
 * whatever the byte order of the machine. The get functions take a bare pointer, so the caller
 * must make sure that 2, 4 or 8 bytes are there to read.
 */
#pragma once
#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

// Record numbers and byte helpers of BIFF8 shared by the workbook writer and reader.
namespace Xls::Biff {

enum Record : quint16 {
    Formula = 0x0006,
    Eof = 0x000A,
    Continue = 0x003C,
    Window1 = 0x003D,
    CodePage = 0x0042,
    Font = 0x0031,
    Format = 0x041E,
    BoundSheet = 0x0085,
    DateMode = 0x0022,  // 1904 date system
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    ExtSst = 0x00FF,
    Dimensions = 0x0200,
    Blank = 0x0201,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Rk = 0x027E,
    Style = 0x0293,
    Window2 = 0x023E,
    Bof = 0x0809,
};

inline constexpr quint16 Biff8Version = 0x0600;
inline constexpr quint16 BofGlobals = 0x0005;
inline constexpr quint16 BofWorksheet = 0x0010;
// Largest data part of one record; longer data goes on in CONTINUE records.
inline constexpr int MaxRecordData = 8224;

inline void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void putDouble(QByteArray& out, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// The size field has 16 bits and nothing is split here, so the caller keeps data within
// MaxRecordData and writes the rest as CONTINUE records.
inline void putRecord(QByteArray& out, quint16 id, const QByteArray& data)
{
    put16(out, id);
    put16(out, quint16(data.size()));
    out.append(data);
}

inline quint16 get16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 get32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}
inline double getDouble(const char* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The number an RK value stands for.
inline double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x2) {
        // The upper 30 bits are a signed integer, and the signed shift keeps its sign: 0xFFFFFFFE
        // gives -1. With bit 0 set as well, 0xC0E7 gives 12345 and then 123.45.
        v = double(qint32(rk) >> 2);
    } else {
        // Otherwise they are the top of a double whose remaining bits are zero: 0x3FF00000 stands
        // for 1.0, and 0x3FF00001 for 0.01.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x1) ? v / 100.0 : v;
}

}  // namespace Xls::Biff
