#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

// The OLE2 compound file around a workbook's "Workbook" stream, through libgsf.
// Files are opened by Qt; libgsf reads the bytes in memory and writes into
// the file Qt opened.
namespace Xls::CompoundFile {

// An OLE2 file holding one stream "Workbook" with these bytes. Empty on failure,
// with the reason in *error.
QByteArray wrapWorkbook(const QByteArray& stream, QString* error);

// An OLE2 file holding one stream "Workbook", written piece by piece into an
// open file: only the file's sector tables are held, not the stream.
class WorkbookOutput {
public:
    // Writes into the file open for writing at the descriptor fd, from its
    // start; the caller keeps fd open and closes it. Null on failure, with
    // the reason in *error.
    static std::unique_ptr<WorkbookOutput> open(int fd, QString* error);
    ~WorkbookOutput();
    WorkbookOutput(const WorkbookOutput&) = delete;
    WorkbookOutput& operator=(const WorkbookOutput&) = delete;

    // Appends to the stream; false on failure (close() says why).
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Ends the stream and lays out the file's tables: empty text on success,
    // else the system's reason.
    QString close();

private:
    struct Objects;
    explicit WorkbookOutput(std::unique_ptr<Objects> objects);
    std::unique_ptr<Objects> objects_;
};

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
