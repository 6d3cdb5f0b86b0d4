#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

// The OLE2 compound file around a workbook's "Workbook" stream, through libgsf.
// Files are read and written by Qt; libgsf works on the bytes in memory.
namespace Xls::CompoundFile {

// An OLE2 file holding one stream "Workbook" with these bytes. Empty on failure,
// with the reason in *error.
QByteArray wrapWorkbook(const QByteArray& stream, QString* error);

// The "Workbook" stream of an OLE2 file's bytes, read piece by piece from the
// sectors it lies in rather than copied out whole.
class WorkbookStream {
public:
    // The stream of the file's bytes, which must outlive it; null on failure,
    // with the reason in *error: not an OLE2 file, a damaged or truncated one, no
    // Workbook stream (an Excel 5.0/95 "Book" stream and an encrypted .xlsx, an
    // EncryptedPackage stream, are named as such).
    static std::unique_ptr<WorkbookStream> open(const QByteArray& file, QString* error);
    ~WorkbookStream();
    WorkbookStream(const WorkbookStream&) = delete;
    WorkbookStream& operator=(const WorkbookStream&) = delete;

    qint64 size() const;
    // Reads count bytes from position into data; false when they lie past
    // the end or the file is damaged. libgsf skips its seek when a read starts
    // in the sector the last read ended in, so a read must start at a multiple
    // of 4096 bytes (any sector's size) or where the last one ended.
    bool read(qint64 position, qint64 count, char* data);

private:
    struct Objects;
    explicit WorkbookStream(std::unique_ptr<Objects> objects);
    std::unique_ptr<Objects> objects_;
};

// The whole "Workbook" stream of an OLE2 file's bytes. Empty on failure, with
// the reason in *error, as WorkbookStream::open gives it.
QByteArray unwrapWorkbook(const QByteArray& file, QString* error);

}  // namespace Xls::CompoundFile
