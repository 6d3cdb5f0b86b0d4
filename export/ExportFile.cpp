#include "export/ExportFile.h"

#include "export/ExportError.h"

#include <QDir>

#include <cerrno>
#include <cstring>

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
        throw ExportError(errorText(0));
}

void ExportFile::write(const QByteArray& bytes)
{
    buffer_ += bytes;
    if (buffer_.size() >= FlushSize)
        flush();
}

void ExportFile::flush()
{
    if (!failure_.isEmpty() || buffer_.isEmpty())
        return;
    errno = 0;
    if (file_.write(buffer_) != buffer_.size())
        failure_ = errorText(errno);
    buffer_.clear();
}

void ExportFile::commit()
{
    flush();
    if (!failure_.isEmpty()) {
        file_.cancelWriting();
        file_.commit();
        throw ExportError(failure_);
    }
    errno = 0;
    if (!file_.commit())
        throw ExportError(errorText(errno));
}

QString ExportFile::errorText(int systemError) const
{
    // The file's own text says "Unknown error" where its last write ran out
    // of room; the system's text says why.
    const QString reason = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : file_.errorString();
    return QDir::toNativeSeparators(file_.fileName()) + QStringLiteral(": ") + reason;
}
