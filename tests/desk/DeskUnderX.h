#pragma once
// A virtual X server for the tests that drive the real desk: Xvfb on a free
// display, a window manager when a test wants one, X clients (xdotool,
// xwininfo, xprop) run against it, and desks started there from the staged
// program in program folders of their own.
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

class QTemporaryDir;

inline const QString DeskTaxNumber = QStringLiteral("913301000000000077");

class DeskUnderX {
public:
    DeskUnderX() = default;
    // Stops the window manager and the server.
    ~DeskUnderX();
    DeskUnderX(const DeskUnderX&) = delete;
    DeskUnderX& operator=(const DeskUnderX&) = delete;

    // The X programs of the list that are not installed.
    static QStringList missing(const QStringList& programs);

    bool startServer(const QSize& screen = QSize(1024, 768));
    // Starts the window manager; true once it manages the screen.
    bool startWindowManager(const QString& program);

    // An X client's standard output, trimmed; empty when it failed or took too long.
    QString run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const;
    QString xdotool(const QStringList& arguments, int timeoutMs = 10000) const;
    // The visible window of this title, or an empty text when none appeared within a minute.
    QString waitForWindow(const QString& title) const;

    // Starts the staged desk in a new program folder; returns its window
    // once scan mode has the keyboard, or an empty text when it did not appear.
    QString startDesk(const QTemporaryDir& program, QProcess& desk) const;
    static void stopDesk(QProcess& desk);
    // How often the text occurs in the desk's log of today.
    static int logCount(const QTemporaryDir& program, const QString& text);

private:
    QString display_;
    QProcess xvfb_;
    QProcess windowManager_;
};
