/*
 * Collects an export's bytes in memory and passes them on to a QSaveFile in blocks. The calls go
 * open, then write as often as needed, then commit once. A failed block is only noted in failed_;
 * commit writes what is left and throws for it.
 */
#include "records/ExportFile.h"

#include "records/RecordsError.h"

#include <QDir>

namespace {
constexpr qsizetype FlushSize = 1 << 16;
}

ExportFile::ExportFile(const QString& path) : file_(path)
{
    // Replacing the file where the folder allows no temporary file beside it
    // still works, as writing over it in place.
    file_.setDirectWriteFallback(true);
}

void ExportFile::open()
{
    if (!file_.open(QIODevice::WriteOnly))
        throw ExportError(errorText());
}

void ExportFile::write(const QByteArray& bytes)
{
    buffer_ += bytes;
    if (buffer_.size() >= FlushSize) {
        // After one failure the short circuit skips later writes, yet the buffer is still emptied,
        // so memory stays bounded.
        failed_ = failed_ || file_.write(buffer_) != buffer_.size();
        buffer_.clear();
    }
}

void ExportFile::commit()
{
    if (!buffer_.isEmpty())
        failed_ = failed_ || file_.write(buffer_) != buffer_.size();
    if (failed_) {
        // Taken first, since closing the file can change the error it reports.
        const QString error = errorText();
        file_.cancelWriting();
        file_.commit();
        throw ExportError(error);
    }
    if (!file_.commit())
        throw ExportError(errorText());
}

QString ExportFile::errorText() const
{
    return QDir::toNativeSeparators(file_.fileName()) + QStringLiteral(": ") + file_.errorString();
}
