#include "base/DeskInstance.h"
#include "base/Settings.h"
#include "gui/WindowRequests.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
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

    // The first desk claims its name before it asks the update service; a
    // second start while that service keeps it waiting is refused.
    void aSecondStartDuringTheUpdateCheckIsRefused()
    {
        ProgramFolderFixture folder;
        stageDesk(folder);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = silent.nextPendingConnection())
                held.append(socket);
        });
        folder.config().write(Settings::ServerSection, Settings::UpdateUrlKey,
            QStringLiteral("http://127.0.0.1:%1/fphx").arg(silent.serverPort()));
        QProcess first;
        first.start(folder.filePath(QStringLiteral("Fphx")), {});
        QVERIFY(first.waitForStarted());
        auto stop = qScopeGuard([&first] {
            first.kill();
            first.waitForFinished(5000);
        });
        // The first desk is inside its update check once the service has its connection.
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 15000);

        QProcess second;
        second.start(folder.filePath(QStringLiteral("Fphx")), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // Neither desk has opened a window yet.
        QVERIFY(folder.logLines().filter(QStringLiteral("扫描录入")).isEmpty());

        // The service goes away: the first desk opens its window and answers.
        qDeleteAll(held);
        held.clear();
        silent.close();
        QTRY_VERIFY_WITH_TIMEOUT(DeskInstance::RaiseRunningDesk(), 20000);
        QVERIFY(DeskInstance::CloseRunningDesk(10000));
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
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
