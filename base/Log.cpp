/*
 * Turns messages into time-stamped GB18030 lines and appends them to one file per day. WriteLog
 * passes its line to WriteLogLines, which opens the file through openIn and writes through
 * appendLines, all under one mutex. When the day's file is refused, the same lines go to the
 * personal folder instead. Failures end here and no caller is told.
 */
#include "base/Log.h"

#include "base/Codec.h"
#include "base/platform/LogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>
#include <mutex>

namespace {

std::mutex logMutex;  // keeps lines of the desk and the import worker whole
QSet<QString> refusedFiles;  // said on standard error once each

bool needsEscape(QChar c)
{
    // Surrogates are not in this list, so a character outside the basic plane passes through in
    // its two halves unchanged.
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph || category == QChar::Other_Format;
}

// Appends the lines; false when one could not be written whole. A line is
// written whole or not at all: on a full disk the part that did get written
// is cut off again, and the lines after it are lost.
bool appendLines(QFile& file, const QString& stamp, const QStringList& messages)
{
    for (const QString& message : messages) {
        const QByteArray bytes = Codec::toGb18030(stamp + EscapeLogText(message) + QStringLiteral("\r\n"));
        // The size before each line is where the file is cut back to when that line falls short;
        // the lines before it stay.
        const qint64 end = file.size();
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.resize(end);
            return false;
        }
    }
    return true;
}

bool openIn(QFile& file, const QString& folder, const QString& name, QString* refusal)
{
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // The file is opened by descriptor so that OpenLogFile decides what may be written; QFile then
    // takes the descriptor over and closes it with itself.
    const int fd = OpenLogFile(folder + u'/' + name, refusal);
    return fd >= 0 &&
        file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
}

}  // namespace

QString EscapeLogText(const QString& message)
{
    QString escaped;
    escaped.reserve(message.size());
    for (const QChar c : message) {
        if (!needsEscape(c))
            escaped += c;
        else if (c.unicode() <= 0xff)
            escaped += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QChar(u'0'));
        else
            escaped += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QChar(u'0'));
    }
    return escaped;
}

QString PersonalLogFolder()
{
    // A relative or empty value is passed over for the default under the home folder.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.startsWith(u'/') ? state : QDir::homePath() + QStringLiteral("/.local/state")) +
        QStringLiteral("/fphx/log");
}

void WriteLog(const QString& dataFolder, const QString& message)
{
    WriteLogLines(dataFolder, {message});
}

void WriteLogLines(const QString& dataFolder, const QStringList& messages)
{
    if (messages.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ");
    const QString folder = dataFolder + QStringLiteral("/log");
    // Held from the opening to the last line, and it guards refusedFiles as well.
    std::lock_guard lock(logMutex);
    QFile file;
    QString refusal;
    if (openIn(file, folder, name, &refusal)) {
        appendLines(file, stamp, messages);
        return;
    }
    // Without a reason for refusal the lines are dropped; the personal log stands in for a refused
    // file, not for a failed opening.
    if (refusal.isEmpty())
        return;
    const QString refused = folder + u'/' + name;
    const QString personal = PersonalLogFolder();
    const QString notice =
        QStringLiteral("日志文件 %1 %2，不写入它；日志写在 %3").arg(refused, refusal, personal + u'/' + name);
    // The path holds the date, so a file refused again the next day is announced again.
    const bool first = !refusedFiles.contains(refused);
    if (first) {
        refusedFiles.insert(refused);
        std::fputs(qPrintable(notice + u'\n'), stderr);
    }
    QString ignored;
    if (openIn(file, personal, name, &ignored))
        appendLines(file, stamp, first ? QStringList {notice} + messages : messages);
}
