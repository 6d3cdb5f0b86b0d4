#include "desk/ReimburserFile.h"


#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

QString WriteToFile(const QString& path, const QString& text, bool append, Codec::Encoding encoding)
{
    QFile file(path);
    if (!append) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        return QString();
    }
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return file.errorString();
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    // A last line that a hand edit left without its break must not swallow the new one.
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        const QByteArray last = file.read(1);
        if (last != "\n" && last != "\r")
            lines.prepend(QStringLiteral("\r\n"));
    }
    const QByteArray bytes = Codec::encode(lines, encoding);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    return QString();
}

ReimburserFile::ReimburserFile(QString path) : path_(std::move(path)) {}

QStringList ReimburserFile::load()
{
    if (!QFile::exists(path_))
        WriteToFile(path_, QString(), false);
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path_ + QStringLiteral(": ") + file.errorString()).toStdString());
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

QString ReimburserFile::append(const QString& name)
{
    return WriteToFile(path_, name + u'\n', true, encoding_);
}
