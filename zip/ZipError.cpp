#include "zip/ZipError.h"

namespace Zip {
namespace {

QString messageOf(ZipError::Kind kind, const QString& entry, const QString& detail, qint64 limit)
{
    switch (kind) {
    case ZipError::TooLarge: return QStringLiteral("压缩包太大：解压后超过 %1 字节（%2）").arg(limit).arg(entry);
    case ZipError::Encrypted: return QStringLiteral("压缩包已用密码加密，无法读取");
    case ZipError::Damaged: break;
    }
    return QStringLiteral("压缩包不完整或已损坏：") + (entry.isEmpty() ? QString() : entry + QStringLiteral("：")) +
        detail;
}

}  // namespace

ZipError::ZipError(Kind kind, const QString& entry, const QString& detail, qint64 limit)
    : AppError(messageOf(kind, entry, detail, limit)), kind_(kind), entry_(entry), detail_(detail), limit_(limit)
{
}

}  // namespace Zip
