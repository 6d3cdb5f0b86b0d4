#include "export/ReplacementFile.h"

#include "export/ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::filesystem::path filesystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

ReplacementFile::ReplacementFile(const QString& target) : target_(target)
{
    for (int attempt = 0; attempt < 100 && name_.isEmpty(); ++attempt) {
        const QString candidate = QStringLiteral("%1.%2.tmp")
                                      .arg(target)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(candidate);
        errno = 0;
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            name_ = candidate;
        else if (errno != EEXIST)
            throw ExportError(failure(errno != 0 ? systemText(errno) : file.errorString()));
    }
    if (name_.isEmpty())
        throw ExportError(failure(systemText(EEXIST)));
}

ReplacementFile::~ReplacementFile()
{
    if (!name_.isEmpty())
        QFile::remove(name_);
}

QString ReplacementFile::failure(const QString& reason) const
{
    return QDir::toNativeSeparators(target_) + QStringLiteral(": ") + reason;
}

void ReplacementFile::replaceTarget()
{
    if (QFileInfo::exists(target_))
        QFile::setPermissions(name_, QFile::permissions(target_));
    std::error_code error;
    std::filesystem::rename(filesystemPath(name_), filesystemPath(target_), error);
    if (error)
        throw ExportError(failure(QString::fromLocal8Bit(error.message())));
    name_.clear();
}
