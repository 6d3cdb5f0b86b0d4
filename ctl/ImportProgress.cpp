/*
 * Shows an import's progress as a bar or as plain lines, and keeps its last message.
 */
#include "ctl/ImportProgress.h"

namespace {

constexpr int BarWidth = 30;
constexpr int RedrawIntervalMs = 100;

QString bar(int processed, int total)
{
    // Widened before multiplying, as a large int times 100 could overflow. 3000 of 8000 rows give
    // 11 places and 37 percent.
    const int filled = total > 0 ? int(qint64(processed) * BarWidth / total) : BarWidth;
    const int percent = total > 0 ? int(qint64(processed) * 100 / total) : 100;
    return QStringLiteral("\r导入 [%1%2] %3/%4 %5%")
        .arg(QString(filled, u'#'), QString(BarWidth - filled, u'-'))
        .arg(processed)
        .arg(total)
        .arg(percent, 3);
}

}  // namespace

void ImportProgress::showProcessed(int processed, int total)
{
    const bool last = processed >= total;
    if (terminal_) {
        // The last step is drawn even within the interval, so the bar ends full.
        if (!last && drawn_.isValid() && drawn_.elapsed() < RedrawIntervalMs)
            return;
        drawn_.start();
        err_ << bar(processed, total);
        err_.flush();
        barShown_ = true;
        if (last)
            endBar();
        return;
    }
    const int tenth = total > 0 ? int(qint64(processed) * 10 / total) : 10;
    if (tenth == lastTenth_ && !last)
        return;
    // Keeps a repeated final call from printing the last line twice.
    if (last && lastTenth_ == 10)
        return;
    lastTenth_ = tenth;
    err_ << QStringLiteral("已处理 %1/%2 条").arg(processed).arg(total) << Qt::endl;
}

void ImportProgress::showMessage(const ImportMessage& message)
{
    // Ends the bar's line before the command prints the message.
    endBar();
    lastMessage_ = message.text;
}

void ImportProgress::endBar()
{
    if (!barShown_)
        return;
    err_ << '\n';
    err_.flush();
    barShown_ = false;
}
