/*
 * Exercises the start-up path on program folders made for each test. StartupCheck is called
 * directly to see its three outcomes: a company context, an empty result for a refused tax number,
 * or an exception for an unreadable older database. RunStartupSequence is called where the
 * operator's view matters, since it turns such failures into dialogs, which FakeDialogs records.
 * The remaining tests cover the tax number rule by itself and the duties that fill in config.ini
 * and put a new updater in place.
 */
#include "app/RunDesk.h"
#include "app/StartupCheck.h"
#include "app/StartupDuties.h"
#include "base/IniFile.h"
#include "base/ProgramContext.h"
#include "base/Settings.h"
#include "legacy/LegacyError.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

// A company folder of an older installation: its Access database and no fpbx.db.
void placeOlderDatabase(const ProgramFolderFixture& folder, const QByteArray& content)
{
    WriteTestFile(folder.companyFolder() + QStringLiteral("/fpbx.mdb"), content);
}

QByteArray olderDatabase()
{
    // FPHX_SOURCE_DIR has to name the source tree; when it is unset the path begins at /tests and
    // the fixture is not found there.
    return ReadTestFile(
        qEnvironmentVariable("FPHX_SOURCE_DIR") + QStringLiteral("/tests/legacy/fixtures/legacy-small.mdb"));
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

    static const QString refusedLine() { return QStringLiteral("读取失败，税号为空或税号不符合规则"); }

private slots:
    void taxNumberRule_data()
    {
        // Each row pairs the text from config.ini with the number the program goes on with; an
        // empty second column means refused.
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("15 bytes") << QStringLiteral("913301000000001") << QStringLiteral("913301000000001");
        QTest::newRow("14 bytes") << QStringLiteral("91330100000000") << QString();
        // Only the part before the first full stop counts: ".2.3" is dropped and the 18 characters
        // left are an accepted length.
        QTest::newRow("cut at the first full stop")
            << QStringLiteral("91330100MA2ABCDE1X.2.3") << QStringLiteral("91330100MA2ABCDE1X");
        // The length is judged after the cut: 19 characters are configured, but only the 10 before
        // the full stop remain.
        QTest::newRow("too short once cut") << QStringLiteral("9133010000.00000000") << QString();
        // The cut at position 0 leaves nothing, so the 18 digits behind the full stop do not help.
        QTest::newRow("leading full stop") << QStringLiteral(".913301000000000001") << QString();
        QTest::newRow("empty") << QString() << QString();
        // 14 digits and U+FFFD make 15 characters, an accepted length, so it is the character
        // itself that has to be refused.
        QTest::newRow("a replacement character") << QStringLiteral("91330100000000\uFFFD") << QString();
        QTest::newRow("16 characters") << QStringLiteral("9133010000000001") << QString();
        QTest::newRow("17 characters") << QStringLiteral("91330100000000001") << QStringLiteral("91330100000000001");
        QTest::newRow("20 characters") << QStringLiteral("91330100000000000001")
                                       << QStringLiteral("91330100000000000001");
        QTest::newRow("21 characters") << QStringLiteral("913301000000000000001") << QString();
        // One character past PostgreSQL's 63-byte names: two such companies would share a schema.
        QTest::newRow("64 characters") << QString(63, u'9') + u'A' << QString();
        // These take 16 bytes in GB18030 but are 8 characters, and none of them is a letter or
        // digit the rule admits.
        QTest::newRow("8 hanzi") << QStringLiteral("衡川电子发票核销") << QString();
        QTest::newRow("quote") << QStringLiteral("91330100000\"0001") << QString();
        // 10 digits, a blank and 6 digits make 17 characters, an accepted length; the blank alone
        // rules it out.
        QTest::newRow("blank") << QStringLiteral("9133010000 000001") << QString();
        QTest::newRow("slash nests folders") << QStringLiteral("9133010000/00001") << QString();
        // Only ASCII digits count. A test such as QChar::isDigit would let these through, as they
        // are decimal digits in Unicode too.
        QTest::newRow("full-width digits") << QStringLiteral("９１３３０１００００００００１") << QString();
    }
    void taxNumberRule()
    {
        QFETCH(QString, configured);
        QFETCH(QString, accepted);
        QCOMPARE(AcceptedTaxNumber(configured), accepted);
    }

    void refusedTaxNumberIsLoggedAndNamesNoFolder()
    {
        ProgramFolderFixture folder(QStringLiteral("91330100000000"), true, false);
        QString explanation;
        QVERIFY(!StartupCheck(folder.places(), &explanation));
        const QStringList lines = folder.logLines();
        // The fixed refusal line is logged first and the explanation after it, so they are the
        // last two lines; the same explanation is handed back through the pointer.
        QVERIFY(lines.at(lines.size() - 2).endsWith(QStringLiteral("  ") + refusedLine()));
        QVERIFY2(lines.last().endsWith(explanation) &&
                explanation.contains(QStringLiteral("“91330100000000”不是纳税人识别号")),
            qPrintable(explanation));
        // A refused number must leave no trace on disk, as the company folder is named after the
        // number.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("91330100000000"))));
    }

    // 14 bytes and one that is no text: the byte counts as itself, and no
    // folder is named with a replacement character.
    void taxNumberWithAnInvalidByteIsRefused_data()
    {
        QTest::addColumn<QByteArray>("invalid");
        QTest::newRow("0xFF") << QByteArray("\xFF\r\n");
        QTest::newRow("0x80") << QByteArray("\x80\r\n");
        // A lead byte needs a trail byte, and the carriage return is not one; the pair must not be
        // taken for a character or silently dropped.
        QTest::newRow("lead byte before the line break") << QByteArray("\xD6\r\n");
        // The "1" completes the 14 digits to 913301000000001, which is accepted by itself. If the
        // decoder dropped the unfinished byte at the end of the file, this start would wrongly
        // succeed.
        QTest::newRow("lead byte ending the file, 15 bytes before it") << QByteArray("1\xD6");
    }
    void taxNumberWithAnInvalidByteIsRefused()
    {
        QFETCH(QByteArray, invalid);
        ProgramFolderFixture folder(QString(), true, false);
        // The file is written as raw bytes because a QString passed to config().write() could not
        // carry a byte that is no text.
        WriteTestFile(folder.filePath(QStringLiteral("config.ini")),
            QByteArray("[\xBB\xF9\xB1\xBE\xD0\xC5\xCF\xA2]\r\n\xCB\xB0\xBA\xC5=91330100000000") + invalid);
        QVERIFY(!StartupCheck(folder.places()));
        QVERIFY(folder.logLines().join(u'\n').contains(QStringLiteral("  ") + refusedLine()));
        // Looks at the folders really present, so one created under a damaged name is found
        // whatever the rest of its name is.
        QCOMPARE(QDir(folder.path())
                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                     .filter(QString(QChar::ReplacementCharacter)),
            QStringList());
    }

    void acceptedTaxNumberProvisionsTheCompanyFolder()
    {
        ProgramFolderFixture folder(QString(), true, false);
        // The ".2" must be gone everywhere afterwards: in the returned context and in the name of
        // the folder that holds fpbx.db.
        folder.config().write(Settings::BasicSection, Settings::TaxNumberKey, QStringLiteral("91330100MA2ABCDE1X.2"));
        const std::optional<ProgramContext> company = StartupCheck(folder.places());
        QVERIFY(company);
        QCOMPARE(company->taxNumber, QStringLiteral("91330100MA2ABCDE1X"));
        QCOMPARE(company->places.programFolder, folder.path());
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("91330100MA2ABCDE1X/fpbx.db"))));
        // Opening a session on the returned context proves that the new database is usable, and it
        // starts without records.
        QCOMPARE(StoreSession(*company).count(), QStringLiteral("0"));
        // A start without incident logs nothing, so any line here would be an unexpected message.
        QVERIFY(folder.logBytes().isEmpty());
    }

    void noConfigFileRefusesTheStart()
    {
        ProgramFolderFixture folder(QString(), true, false);
        QVERIFY(!StartupCheck(folder.places()));
        // Just the one line: with no number configured there is none to explain, unlike the
        // refused number above, which adds a second line.
        QCOMPARE(folder.logLines().size(), 1);
    }

    void olderDatabaseIsCarriedOverAndToldOnce()
    {
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        placeOlderDatabase(folder, olderDatabase());
        // Nothing passes this object on, so it has to exist before the call whose dialogs it is to
        // record.
        FakeDialogs dialogs;
        const QString notice = QStringLiteral("已从旧数据库迁移 12 条记录");
        const std::optional<ProgramContext> company = StartupCheck(folder.places());
        QVERIFY(company);
        QCOMPARE(dialogs.messageTexts(), QStringList {notice});
        QCOMPARE(dialogs.lastMessage()->icon, QMessageBox::Information);
        QVERIFY(folder.logLines().last().endsWith(QStringLiteral("  ") + notice));
        QCOMPARE(StoreSession(*company).count(), QStringLiteral("12"));
        // The count alone would not show lost fields, so one known invoice, found by its code and
        // number, must still carry its reimbursement date.
        QVERIFY(!StoreSession(*company)
                     .find(QStringLiteral("044031800111"), QStringLiteral("00015045"))
                     ->reimbursedAt.isEmpty());

        // The second start finds fpbx.db in place. No dialog, and a log still holding only the
        // first start's line, show that the older database is not carried over again.
        dialogs.clear();
        QVERIFY(StartupCheck(folder.places()));
        QVERIFY(dialogs.calls.isEmpty());
        QCOMPARE(folder.logLines().size(), 1);
    }

    void damagedOlderDatabaseStopsTheStartAndCreatesNothing()
    {
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        // Cutting the fixture to at most 40000 bytes leaves a file that begins like a real
        // database but cannot be read through.
        placeOlderDatabase(folder, olderDatabase().left(40000));
        FakeDialogs dialogs;
        QVERIFY_THROWS_EXCEPTION(LegacyError, StartupCheck(folder.places()));
        // Were a partly filled fpbx.db left behind, the next start would take it for the finished
        // database and the older records would stay behind.
        QVERIFY(!QFileInfo::exists(folder.databasePath()));
        QVERIFY(folder.logLines().last().contains(QStringLiteral("fpbx.mdb")));

        // With "100" configured, the sequence stores the default address and asks no service, so
        // the migration failure is the only thing that can raise a dialog.
        folder.config().write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("100"));
        // As the failed check left no database, this start tries the migration again; here the
        // exception ends in a dialog instead of reaching the caller.
        RunStartupSequence(folder.places());
        QCOMPARE(dialogs.messageTexts().size(), 1);
        QVERIFY(dialogs.messageTexts().first().startsWith(QStringLiteral("旧数据库迁移失败，")));
        // The dialog gives the path with the platform's own separators, so the expected text is
        // converted in the same way.
        QVERIFY(dialogs.messageTexts().first().contains(
            QDir::toNativeSeparators(folder.companyFolder() + QStringLiteral("/fpbx.mdb"))));
        QCOMPARE(dialogs.lastMessage()->icon, QMessageBox::Critical);
        QVERIFY(!QFileInfo::exists(folder.databasePath()));
    }

    void startupFailureShowsTheMessageAndRunsNoWindow()
    {
        // Five letters: the characters are acceptable, but the length is not one of 15, 17, 18 or
        // 20.
        ProgramFolderFixture folder(QStringLiteral("short"), true, false);
        folder.config().write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("100"));
        FakeDialogs dialogs;
        RunStartupSequence(folder.places());
        // The operator learns which 税号 was refused and why.
        QCOMPARE(dialogs.messageTexts(),
            QStringList {QStringLiteral("启动失败，请先检查是否安装开票软件！\nconfig.ini 中的税号“short”"
                                        "不是纳税人识别号：应为15、17、18或20位字母和数字")});
        QCOMPARE(dialogs.lastMessage()->caption, QStringLiteral("提示"));
        QCOMPARE(dialogs.lastMessage()->icon, QMessageBox::Information);
        // The first start only writes the update address; it asks nothing.
        QCOMPARE(folder.config().read(Settings::ServerSection, Settings::UpdateUrlKey, QString()),
            Settings::DefaultUpdateUrl);
    }

    // No server answers at the configured place: the operator is told which
    // server it is, the password stays unsaid and no window opens.
    void aServerThatCannotBeReachedStopsTheStartNamingIt_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTcpServer closed;
        // Without a port given, the system picks a free one. Closing the server after noting the
        // number leaves a port on which connections are refused.
        closed.listen(QHostAddress::LocalHost);
        const int freePort = closed.serverPort();
        closed.close();
        QTest::newRow("nothing listens on the port") << QStringLiteral("127.0.0.1") << freePort;
        // PostgreSQL clients take a host that begins with a slash as the folder of a Unix socket,
        // so this row fails on a missing socket file and not on the network.
        QTest::newRow("a socket folder with no server") << QDir::tempPath() + QStringLiteral("/fphx-no-server") << 5432;
        // The top-level name "invalid" is reserved and never resolves, so this row fails at the
        // name lookup.
        QTest::newRow("an unknown host") << QStringLiteral("fphx-no-such-host.invalid") << 5432;
    }
    void aServerThatCannotBeReachedStopsTheStartNamingIt()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, false, false);
        folder.config().write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("100"));
        folder.config().write(Settings::DatabaseSection, Settings::DatabaseTypeKey, Settings::DatabaseTypePostgresql);
        folder.config().write(Settings::DatabaseSection, Settings::DatabaseHostKey, host);
        folder.config().write(Settings::DatabaseSection, Settings::DatabasePortKey, QString::number(port));
        folder.config().write(Settings::DatabaseSection, Settings::DatabaseUserKey, QStringLiteral("fphx"));
        folder.config().write(
            Settings::DatabaseSection, Settings::DatabasePasswordKey, QStringLiteral("secret-password"));
        FakeDialogs dialogs;
        QElapsedTimer timer;
        timer.start();
        RunStartupSequence(folder.places());
        // The time is only reported, not checked, because it depends on how the machine's resolver
        // and network answer.
        qInfo("reported after %lld ms", timer.elapsed());
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.lastMessage()->caption, QStringLiteral("出现异常"));
        const QString text = dialogs.lastMessage()->text;
        // Host and port must appear joined, for example "fphx-no-such-host.invalid:5432", so that
        // the operator can compare them with config.ini.
        QVERIFY2(text.contains(host + u':' + QString::number(port)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("secret-password")));
        QVERIFY(!folder.logLines().filter(QStringLiteral("数据库准备失败：")).isEmpty());
        // The failure is logged as well as shown, so the password has to be kept out of both
        // texts.
        QVERIFY(folder.logLines().filter(QStringLiteral("secret-password")).isEmpty());
    }

    void startupDutiesWriteTheUpdateKeysAndPlaceTheUpdater()
    {
        ProgramFolderFixture folder;
        // The two contents differ so that the checks below can tell which file ended up beside the
        // program.
        WriteTestFile(folder.filePath(QStringLiteral("Update")), "old");
        WriteTestFile(folder.filePath(QStringLiteral("temp/Update")), "new");
        PerformStartupDuties(folder.context());
        const IniFile config = folder.config();
        QCOMPARE(config.read(Settings::ServerSection, Settings::UpdateUrlKey, QString()), Settings::DefaultUpdateUrl);
        QCOMPARE(config.read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.0.1"));
        QCOMPARE(ReadTestFile(folder.filePath(QStringLiteral("Update"))), QByteArray("new"));
        // The waiting copy must be gone after it has replaced the old updater; otherwise each
        // later start would find it again.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("temp/Update"))));
    }

    void startupDutiesKeepAVersionAndAUrlThatAreSet()
    {
        ProgramFolderFixture folder;
        // Both values differ from the ones the duties write by default (1.0.1 and the default
        // address), so an overwrite would show.
        folder.config().write(Settings::VersionSection, Settings::VersionKey, QStringLiteral("1.2.7"));
        folder.config().write(Settings::ServerSection, Settings::UpdateUrlKey, QStringLiteral("http://own"));
        PerformStartupDuties(folder.context());
        QCOMPARE(
            folder.config().read(Settings::VersionSection, Settings::VersionKey, QString()), QStringLiteral("1.2.7"));
        QCOMPARE(folder.config().read(Settings::ServerSection, Settings::UpdateUrlKey, QString()),
            QStringLiteral("http://own"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
