/*
 * Runs the whole start-up sequence against a loopback HTTP server that offers version 1.0.2 and
 * checks the hand-over. A shell script takes the updater's place and writes its arguments to a
 * file, so the test can compare what the real process was given. The recorded dialogs and server
 * requests show what happened before it.
 */
#include "app/RunDesk.h"
#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "base/platform/ExecutablePath.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// When the service offers a newer version, the desk tells the operator,
// starts the updater by its full path with "<program file> 16" and ends.
class TestHandOff : public QObject {
    Q_OBJECT

private slots:
    void aNewerVersionHandsOverToTheUpdater()
    {
        LoopbackHttpServer server;
        server.setJson("/fphx/client.do", R"({"code":"success","version":"1.0.2","downloadUrl":"x"})");
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        folder.config().write(
            Settings::ServerSection, Settings::UpdateUrlKey, server.baseUrl() + QStringLiteral("/fphx"));
        // A key in minisign's form: without one the desk does not hand over.
        folder.config().write(Settings::ServerSection, Settings::UpdatePublicKeyKey,
            QStringLiteral("RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"));
        const QString argsFile = folder.filePath(QStringLiteral("args.txt"));
        QFile updater(folder.filePath(QStringLiteral("Update")));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        // The script's whole output is its argument list; the single quotes keep a path with
        // blanks in one piece.
        updater.write("#!/bin/sh\necho \"$@\" > '" + argsFile.toUtf8() + "'\n");
        updater.close();
        // A newly written file is not executable, and the desk could not start it as a program.
        updater.setPermissions(updater.permissions() | QFileDevice::ExeOwner);

        FakeDialogs dialogs;
        RunStartupSequence(folder.places());

        QCOMPARE(dialogs.messageTexts(), QStringList {QStringLiteral("软件有更新，点击确定开始更新！")});
        QCOMPARE(dialogs.lastMessage()->caption, QStringLiteral("提示"));
        QCOMPARE(dialogs.lastMessage()->icon, QMessageBox::Information);
        // The updater is a process of its own and may finish later. The shell creates the empty
        // file before echo fills it, so the wait is for content, not for existence.
        QTRY_VERIFY(QFileInfo(argsFile).size() > 0);
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).trimmed(),
            QFileInfo(ExecutablePath()).fileName() + QStringLiteral(" 16"));
        QVERIFY(!QFileInfo::exists(folder.companyFolder()));  // the start-up check did not run
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, QByteArray("/fphx/client.do?method=updateVersion&flag=16&server="));
    }
};

QTEST_MAIN(TestHandOff)
#include "tst_handoff.moc"
