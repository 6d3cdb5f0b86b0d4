#pragma once
#include <QByteArray>
#include <QString>

// The OLE2 compound file around a workbook's "Workbook" stream, through libgsf.
// Files are read and written by Qt; libgsf works on the bytes in memory.
namespace Xls::CompoundFile {

// An OLE2 file holding one stream "Workbook" with these bytes. Empty on failure,
// with the reason in *error.
QByteArray wrapWorkbook(const QByteArray& stream, QString* error);

// The "Workbook" stream of an OLE2 file's bytes. Empty on failure, with the reason
// in *error: not an OLE2 file, a damaged or truncated one, no Workbook stream
// (an Excel 5.0/95 "Book" stream and an encrypted .xlsx, an EncryptedPackage
// stream, are named as such).
QByteArray unwrapWorkbook(const QByteArray& file, QString* error);

}  // namespace Xls::CompoundFile
