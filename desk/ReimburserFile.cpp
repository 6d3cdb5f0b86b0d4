#include "desk/ReimburserFile.h"

#include "base/AppError.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

// A last line that a hand edit left without its break must not swallow the next one.
bool endsWithoutLineBreak(QFile& file)
{
    if (file.size() == 0)
        return false;
    file.seek(file.size() - 1);
    const QByteArray last = file.read(1);
    return last != "\n" && last != "\r";
}

}  // namespace

ReimburserFile::ReimburserFile(QString path) : path_(std::move(path)) { }

QStringList ReimburserFile::load()
{
    QFile file(path_);
    if (!file.exists()) {
        QFile created(path_);
        created.open(QIODevice::WriteOnly);  // a failure shows in the read below
    }
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path_ + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    encoding_ = Codec::detect(bytes);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList names;
    for (const QString& line : Codec::decode(bytes, encoding_).split(lineBreak)) {
        if (!line.isEmpty())
            names.append(line);
    }
    return names;
}

void ReimburserFile::append(const QString& name)
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        throw FileError(path_ + QStringLiteral("：") + file.errorString());
    QString lines = name + QStringLiteral("\r\n");
    if (endsWithoutLineBreak(file))
        lines.prepend(QStringLiteral("\r\n"));
    const QByteArray bytes = Codec::encode(lines, encoding_);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(path_ + QStringLiteral("：") + file.errorString());
}

QString CheckReimburserName(const QString& name)
{
    if (name.isEmpty())
        return QCoreApplication::translate("ReimburserFile", "请输入报销人！");
    if (Codec::byteLength(name) > 8)
        return QCoreApplication::translate("ReimburserFile", "最长输入8个字符！");
    return QString();
}
