#include "base/Log.h"

#include "base/Codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <mutex>

namespace {
std::mutex logMutex;  // keeps lines of the desk and the import worker whole
}

void WriteLog(const QString& baseFolder, const QString& message)
{
    WriteLogLines(baseFolder, {message});
}

void WriteLogLines(const QString& baseFolder, const QStringList& messages)
{
    if (messages.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = baseFolder + QStringLiteral("/log");
    std::lock_guard lock(logMutex);
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    QFile file(folder + u'/' + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ");
    for (const QString& message : messages) {
        QString line = stamp + message + u'\n';
        line.replace(u'\n', QStringLiteral("\r\n"));
        // A line is written whole or not at all: on a full disk the part that
        // did get written is cut off again, and the lines after it are lost.
        const qint64 end = file.size();
        const QByteArray bytes = Codec::toGb18030(line);
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.resize(end);
            return;
        }
    }
}
