#include "xls/PackageError.h"

#include "zip/ZipError.h"

namespace Xls {

XlsError packageError(const Zip::ZipError& error)
{
    switch (error.kind()) {
    case Zip::ZipError::TooLarge:
        return XlsError(QStringLiteral("工作簿太大：解压后超过 %1 字节（%2）").arg(error.limit()).arg(error.entry()));
    case Zip::ZipError::Encrypted: return XlsError(QStringLiteral("工作簿已用密码加密，无法读取"));
    case Zip::ZipError::Damaged: break;
    }
    return XlsError(QStringLiteral("工作簿文件不完整或已损坏：") +
        (error.entry().isEmpty() ? QString() : error.entry() + QStringLiteral("：")) + error.detail());
}

}  // namespace Xls
