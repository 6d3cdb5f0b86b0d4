#include "zip/EntryFile.h"

#include <QFile>

namespace Zip {

QByteArray libzipPath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();  // libzip takes UTF-8 there
#else
    return QFile::encodeName(path);
#endif
}

EntryFile::EntryFile(zip_file_t* file, const QString& name) : file_(file), name_(name)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

EntryFile::~EntryFile()
{
    if (file_)
        zip_fclose(file_);
}

qint64 EntryFile::readData(char* data, qint64 maxSize)
{
    if (!file_)
        return 0;
    const zip_int64_t got = zip_fread(file_, data, zip_uint64_t(maxSize));
    if (got < 0)
        return fail(ZipError(ZipError::Damaged, name_, QString::fromUtf8(zip_file_strerror(file_))));
    return got;
}

zip_file_t* openEntry(zip_t* zip, zip_uint64_t index, const QString& name)
{
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) {
        const zip_error_t* error = zip_get_error(zip);
        if (zip_error_code_zip(error) == ZIP_ER_ENCRNOTSUPP || zip_error_code_zip(error) == ZIP_ER_NOPASSWD)
            throw ZipError(ZipError::Encrypted, name, {});
        throw ZipError(ZipError::Damaged, name, QString::fromUtf8(zip_strerror(zip)));
    }
    return file;
}

}  // namespace Zip
