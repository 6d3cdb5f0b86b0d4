/*
 * Copies a file in chunks of 64 KiB into a QSaveFile, which takes the target's place only at
 * commit. An exception before that discards the temporary file.
 */
#include "update/FileReplacement.h"

#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

UpdateError replaceError(const QString& target, const QString& reason)
{
    return UpdateError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), reason));
}

}  // namespace

void ReplaceFile(const QString& source, const QString& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw replaceError(source, input.errorString());
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw replaceError(target, QStringLiteral("the folder cannot be created"));
    QSaveFile output(target);
    // Without this, a folder that allows no temporary file would make QSaveFile write straight
    // into the target, and a reader could see a part of it.
    output.setDirectWriteFallback(false);
    if (!output.open(QIODevice::WriteOnly))
        throw replaceError(target, output.errorString());
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = input.read(chunk.data(), chunk.size());
        if (got < 0)
            throw replaceError(source, input.errorString());
        if (got == 0)
            break;
        if (output.write(chunk.constData(), got) != got)
            throw replaceError(target, output.errorString());
    }
    // Set before the commit, so the target does not appear under its name with other permissions
    // first.
    output.setPermissions(input.permissions());
    if (!output.commit())
        throw replaceError(target, output.errorString());
}
