/*
 * Runs tests against a private X display: Xvfb, an optional window manager and the staged desk are
 * child processes, and the screen is examined through short client programs whose output is read
 * back. startServer has to succeed first, because it settles display_, which everything started
 * later receives as DISPLAY. Each start polls for a visible sign of readiness until a deadline,
 * and failure comes back as false or an empty text.
 */
#include "tests/desk/DeskUnderX.h"

#include "base/Codec.h"
#include "base/IniFile.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Asks the process to end, kills it after five seconds, and waits again so that it is reaped
// before its QProcess goes away. After a clean end the last wait returns at once.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
}

}  // namespace

DeskUnderX::~DeskUnderX()
{
    // The window manager is a client of the server, so it goes while its display still exists.
    stop(windowManager_);
    stop(xvfb_);
}

QStringList DeskUnderX::missing(const QStringList& programs)
{
    QStringList absent;
    for (const QString& program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            absent.append(program);
    }
    return absent;
}

bool DeskUnderX::startServer(const QSize& screen)
{
    const QString depth = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    for (int number = 90; number < 140; ++number) {
        // Display 90 would own /tmp/.X11-unix/X90 and /tmp/.X90-lock; either one marks the number
        // as taken.
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        display_ = QStringLiteral(":%1").arg(number);
        xvfb_.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        // -noreset: a server that resets as its last client leaves refuses the next one for a moment.
        xvfb_.setArguments({display_, QStringLiteral("-screen"), QStringLiteral("0"), depth,
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb_.start();
        if (!xvfb_.waitForStarted(5000))
            return false;
        // Ready once a client connects and sees the screen (the socket comes a moment before).
        const QString answer = QStringLiteral("%1 %2").arg(screen.width()).arg(screen.height());
        QDeadlineTimer deadline(10000);
        // For 1024 by 768 the client must print exactly 1024 768. The socket is tested first,
        // which spares a client run while nobody can answer, and an Xvfb that exits ends the wait
        // early.
        while (!deadline.hasExpired() && xvfb_.state() == QProcess::Running &&
            !(QFile::exists(socket) && xdotool({QStringLiteral("getdisplaygeometry")}) == answer))
            QTest::qWait(50);
        if (xvfb_.state() == QProcess::Running && !deadline.hasExpired())
            return true;
        xvfb_.kill();
        xvfb_.waitForFinished(2000);  // another server took the number first: try the next
    }
    return false;
}

bool DeskUnderX::startWindowManager(const QString& program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    windowManager_.setProcessEnvironment(environment);
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.start(QStandardPaths::findExecutable(program), {});
    if (!windowManager_.waitForStarted(5000))
        return false;
    // A window manager that has taken the screen names its check window on the root.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && windowManager_.state() == QProcess::Running) {
        if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id")))
            return true;
        QTest::qWait(100);
    }
    return false;
}

QString DeskUnderX::run(const QString& program, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(environment);
    process.start(QStandardPaths::findExecutable(program), arguments);
    // A client that never started fails this wait as well, so it ends in the same empty text as
    // one that hung.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString DeskUnderX::xdotool(const QStringList& arguments, int timeoutMs) const
{
    return run(QStringLiteral("xdotool"), arguments, timeoutMs);
}

QString DeskUnderX::waitForWindow(const QString& title) const
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // xdotool reads the name as a regular expression; the anchors keep out windows that merely
        // contain the title. It prints one id per line, and the first is taken.
        const QString ids = xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + title + u'$'});
        if (!ids.isEmpty())
            return ids.split(u'\n').first();
        QTest::qWait(200);
    }
    return QString();
}

// The text is encoded to GB18030 and counted as bytes, so the log is never decoded. A log not yet
// written counts as 0, which lets a caller poll from the start.
int DeskUnderX::logCount(const QTemporaryDir& program, const QString& text)
{
    QFile log(program.filePath(
        QStringLiteral("log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(Codec::toGb18030(text))) : 0;
}

// The caller owns the folder and the process. An empty result can leave the desk running, so
// stopDesk is due either way; it does nothing for a process that is not running.
QString DeskUnderX::startDesk(const QTemporaryDir& program, QProcess& desk) const
{
    const QString stage = qEnvironmentVariable("FPHX_STAGE_DIR");
    // QFile::copy makes no directories and does not overwrite, so the folder comes first and
    // program should be fresh.
    QDir(program.path()).mkpath(QStringLiteral("database"));
    QFile::copy(stage + QStringLiteral("/Fphx"), program.filePath(QStringLiteral("Fphx")));
    QFile::copy(stage + QStringLiteral("/database/fpbx.db"), program.filePath(QStringLiteral("database/fpbx.db")));
    // One reimburser: a scan is recorded for him.
    QDir(program.path()).mkpath(DeskTaxNumber);
    {
        // The block closes the file, and so flushes it, before the desk starts.
        QFile reimbursers(program.filePath(DeskTaxNumber + QStringLiteral("/bxr.txt")));
        if (reimbursers.open(QIODevice::WriteOnly))
            reimbursers.write(Codec::toGb18030(QStringLiteral("张三\r\n")));
    }

    // A port nobody listens on: the update check fails at once.
    QTcpServer probe;
    // The system picks a free port; its number is read before close, after which serverPort gives
    // 0.
    probe.listen(QHostAddress::LocalHost);
    const quint16 closedPort = probe.serverPort();
    probe.close();
    const IniFile config(program.filePath(QStringLiteral("config.ini")));
    config.write(Settings::BasicSection, Settings::TaxNumberKey, DeskTaxNumber);
    config.write(
        Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("http://127.0.0.1:%1/fphx").arg(closedPort));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A user name of its own, so no other desk on this machine (nor the one the
    // test closed a moment ago) answers as the running instance.
    static int desks = 0;
    // In process 4711 the second desk runs as fphx-xdotool-4711-2.
    environment.insert(QStringLiteral("USER"),
        QStringLiteral("fphx-xdotool-%1-%2").arg(QCoreApplication::applicationPid()).arg(++desks));
    desk.setProcessEnvironment(environment);
    desk.setProcessChannelMode(QProcess::ForwardedChannels);
    desk.start(program.filePath(QStringLiteral("Fphx")), {});
    if (!desk.waitForStarted(5000))
        return QString();
    const QString window = waitForWindow(QStringLiteral("电子发票核销"));
    if (window.isEmpty())
        return window;
    // Scan mode has taken the keyboard once this line is written.
    QDeadlineTimer deadline(60000);
    // A line left in today's log by an earlier desk in this folder would end the wait at once.
    while (!deadline.hasExpired() &&
        logCount(program, QStringLiteral("===================扫描枪监听开始===================")) == 0)
        QTest::qWait(50);
    // With --sync xdotool returns only after the focus has moved, so keys sent next reach the
    // desk.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    return window;
}

void DeskUnderX::stopDesk(QProcess& desk)
{
    stop(desk);
}
