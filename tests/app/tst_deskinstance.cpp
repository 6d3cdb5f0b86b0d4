#include "base/DeskInstance.h"
#include "gui/WindowRequests.h"
#include "base/Settings.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <future>

class TestDeskInstance : public QObject {
    Q_OBJECT

    // A staged desk in a program folder of its own, started as a real process.
    static void stageDesk(const ProgramFolderFixture& folder)
    {
        const QString stage = qEnvironmentVariable("FPHX_STAGE_DIR");
        QVERIFY(QFile::copy(stage + QStringLiteral("/Fphx"), folder.filePath(QStringLiteral("Fphx"))));
        // A closed port on loopback: the update check fails at once.
        folder.config().write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("http://127.0.0.1:9"));
    }

    static bool deskListening()
    {
        QLocalSocket socket;
        socket.connectToServer(DeskInstance::ServerName());
        return socket.waitForConnected(200);
    }

private slots:
    // The socket's name follows the user: a name of this test's own keeps a
    // desk that someone else runs on this machine out of it.
    void initTestCase()
    {
        qputenv("USER", QByteArray("fphx-test-") + QByteArray::number(QCoreApplication::applicationPid()));
    }

    void aSecondStartBringsTheFirstForwardAndEnds()
    {
        ProgramFolderFixture folder;
        stageDesk(folder);
        QProcess first;
        first.start(folder.filePath(QStringLiteral("Fphx")), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(deskListening(), 15000);

        QProcess second;
        second.start(folder.filePath(QStringLiteral("Fphx")), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // The updater's request: the desk closes its window and ends.
        QVERIFY(DeskInstance::CloseRunningDesk(10000));
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!deskListening());
    }

    void raiseRestoresAMinimisedWindow()
    {
        QWidget window;
        window.showMinimized();
        DeskInstance::Server server(WindowRequests(&window));
        QVERIFY(server.listen());
        auto raised = std::async(std::launch::async, [] { return DeskInstance::RaiseRunningDesk(); });
        QTRY_VERIFY(raised.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(raised.get());
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    void closeWithNoDeskRunningSucceedsAtOnce()
    {
        QVERIFY(!deskListening());
        QVERIFY(DeskInstance::CloseRunningDesk(1000));
        QVERIFY(!DeskInstance::RaiseRunningDesk());
    }
};

QTEST_MAIN(TestDeskInstance)
#include "tst_deskinstance.moc"
