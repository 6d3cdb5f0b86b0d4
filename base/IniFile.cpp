#include "base/IniFile.h"

#include "base/Codec.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace {

// One line of the file: its bytes without the line end, and the line end.
struct RawLine {
    QByteArray bytes;
    QByteArray ending;
};

struct ParsedFile {
    Codec::Encoding encoding = Codec::Encoding::Gb18030;
    QByteArray bom;
    QList<RawLine> lines;
};

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

ParsedFile split(const QByteArray& all)
{
    ParsedFile parsed;
    parsed.encoding = Codec::detect(all);
    QByteArray body = all;
    if (parsed.encoding == Codec::Encoding::Utf8WithBom) {
        parsed.bom = all.left(3);
        body = all.mid(3);
    }
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype lf = body.indexOf('\n', start);
        RawLine line;
        if (lf < 0) {
            line.bytes = body.mid(start);
            start = body.size();
        } else {
            qsizetype end = lf;
            if (end > start && body[end - 1] == '\r')
                --end;
            line.bytes = body.mid(start, end - start);
            line.ending = body.mid(end, lf + 1 - end);
            start = lf + 1;
        }
        parsed.lines.append(line);
    }
    return parsed;
}

QString decodeLine(const ParsedFile& file, const RawLine& line)
{
    return Codec::decode(line.bytes, file.encoding).trimmed();
}

std::optional<QString> sectionName(const QString& line)
{
    if (line.startsWith(u'[') && line.endsWith(u']'))
        return line.mid(1, line.size() - 2).trimmed();
    return std::nullopt;
}

std::optional<QString> keyName(const QString& line)
{
    if (line.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the section's header line, or -1.
qsizetype findSection(const ParsedFile& file, const QString& section)
{
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        auto name = sectionName(decodeLine(file, file.lines[i]));
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

// Index just past the section's last line (the next header or the end).
qsizetype sectionEnd(const ParsedFile& file, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < file.lines.size() && !sectionName(decodeLine(file, file.lines[i])))
        ++i;
    return i;
}

qsizetype findKey(const ParsedFile& file, qsizetype header, const QString& key)
{
    const qsizetype end = sectionEnd(file, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        auto name = keyName(decodeLine(file, file.lines[i]));
        if (name && sameName(*name, key))
            return i;
    }
    return -1;
}

QByteArray join(const ParsedFile& file)
{
    QByteArray out = file.bom;
    for (const RawLine& line : file.lines)
        out += line.bytes + line.ending;
    return out;
}

const QByteArray kLineEnd("\r\n");

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) { }

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    const auto bytes = readBytes(path_);
    if (!bytes)
        return defaultValue;
    const ParsedFile file = split(*bytes);
    const qsizetype header = findSection(file, section);
    if (header < 0)
        return defaultValue;
    const qsizetype at = findKey(file, header, key);
    if (at < 0)
        return defaultValue;
    const QString line = decodeLine(file, file.lines[at]);
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) const
{
    if (QFileInfo(path_).isDir())
        return false;
    const auto bytes = readBytes(path_);
    if (!bytes && QFileInfo::exists(path_))
        return false;  // present but unreadable: never replace it blindly
    ParsedFile file = split(bytes.value_or(QByteArray()));
    const RawLine keyLine {Codec::encode(key + u'=' + value, file.encoding), kLineEnd};

    qsizetype header = findSection(file, section);
    if (header < 0) {
        if (!file.lines.isEmpty() && file.lines.last().ending.isEmpty())
            file.lines.last().ending = kLineEnd;
        file.lines.append({Codec::encode(u'[' + section + u']', file.encoding), kLineEnd});
        file.lines.append(keyLine);
    } else if (qsizetype at = findKey(file, header, key); at >= 0) {
        RawLine& line = file.lines[at];
        line.bytes = keyLine.bytes;
        if (line.ending.isEmpty() && at + 1 < file.lines.size())
            line.ending = kLineEnd;
    } else {
        qsizetype insertAt = sectionEnd(file, header);
        while (insertAt > header + 1 && decodeLine(file, file.lines[insertAt - 1]).isEmpty())
            --insertAt;
        if (file.lines[insertAt - 1].ending.isEmpty())
            file.lines[insertAt - 1].ending = kLineEnd;
        file.lines.insert(insertAt, keyLine);
    }

    QSaveFile out(path_);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(join(file));
    return out.commit();
}
