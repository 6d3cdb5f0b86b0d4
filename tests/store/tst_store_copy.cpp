// Copies of a company store on both engines: a backup taken while desks
// record, restored into an empty store of either engine with the same rows;
// restores refused over rows or from files that are no backup; the move of a
// SQLite store onto the server, run twice.
#include "store/CompanyFolder.h"
#include "store/StoreCopy.h"
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"
#include "tests/store/EngineCompany.h"
#include "tests/support/BenchTable.h"
#include "tests/support/InvoiceKeyCases.h"
#include "tests/support/StoredRowTexts.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// A default QVariant is bound as SQL NULL, which keeps it apart from the empty texts in the rows
// below.
const QVariant Null;

// Rows whose values test the edges: NULL beside empty text, text that COPY
// must escape, amounts to the cent, each entry method.
QList<QVariantList> edgeRows()
{
    // 发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码
    return {
        {QStringLiteral("044001900111"), QStringLiteral("00000001"), QStringLiteral("88.50"),
            QStringLiteral("20190409"), QStringLiteral("2019-04-09 09:05:03"), QStringLiteral("张三"), 0,
            QStringLiteral("12345678901234567890")},
        {QStringLiteral("044001900111"), QStringLiteral("00000002"), Null, Null, QStringLiteral("2020-02-29 23:59:59"),
            Null, 1, Null},
        {QStringLiteral(""), QStringLiteral("24442000000012345678"), QStringLiteral("0.01"), QStringLiteral(""),
            QStringLiteral("1899-12-30 00:00:00"), QStringLiteral(""), 2, QStringLiteral("")},
        {QStringLiteral("044001900112"), QStringLiteral("00000001"), QStringLiteral("1234567890123.45"),
            QStringLiteral("20260101"), QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("a\tb\nc\\d\\N"), 7,
            QStringLiteral("\\N")},
        {QStringLiteral("1100192130"), QStringLiteral("00000010"), QStringLiteral("100"), QStringLiteral("20260102"),
            QStringLiteral("2026-01-02 08:00:00"), QStringLiteral("\r李四 "), 0, QStringLiteral("x")},
    };
}

// Stores rows with a plain INSERT in one transaction, past StoreSession::record, so a test can
// place NULLs and an empty code as they stand. Each row needs eight values in the order of the
// column list, because they are bound by position.
void insertRows(const ProgramContext& context, const QList<QVariantList>& rows)
{
    const DatabaseConnection connection(context);
    connection.begin();
    for (const QVariantList& row : rows)
        connection.run(
            QStringLiteral(
                "INSERT INTO 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            row);
    connection.commit();
}

// Each text begins with 发票代码|发票号码| and the list comes sorted; the tests cut rows out by that
// prefix and compare whole lists, so both must stay.
QStringList rowsOf(const ProgramContext& context)
{
    return StoredRowTexts(context, true);
}

// Must pass the same flag as rowsOf, since the texts of a file are compared with those of a store.
QStringList rowsOfFile(const QString& path)
{
    return StoredRowTextsOfFile(path, true);
}

// The counter the triggers keep, beside count(*).
QString counterAndCount(const ProgramContext& context)
{
    const DatabaseConnection connection(context);
    QSqlQuery count = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
    DatabaseConnection::next(count);
    // The kept counter stands first: five rows with an exact counter give "5/5", while rows added
    // past the triggers would give "0/5".
    return CountRecords(connection) + u'/' + count.value(0).toString();
}

// The codes of invoices recorded while a backup is taken.
const QString DeskCode = QStringLiteral("1111111111");
// Differs from DeskCode so that the desk's rows can be filtered out of a backup while a row of
// this code stays in and breaks the comparison.
const QString DuringCode = QStringLiteral("2222222222");

ReimbursementValues deskRow(const QString& code, int number)
{
    // Padding to eight digits makes text order equal recording order: 9 becomes 00000009 and sorts
    // before 00000010. The check for gaps in the backup test relies on it.
    return {QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')), code, ReimbursementTimeNow(),
        QStringLiteral("0"), QStringLiteral("12345678901234567890"), QStringLiteral("20260301"),
        QStringLiteral("12.30"), QStringLiteral("王五")};
}

// A desk recording invoices of its own code one after the other on its own connections.
class RecordingDesk {
public:
    // The thread starts while the object is being built. It captures the context by value, so it
    // works on its own copy for as long as it runs.
    explicit RecordingDesk(const ProgramContext& context)
        : thread_([this, context] {
              // The flag is looked at between invoices only, so a recording under way is finished
              // before the thread ends.
              while (!stop_) {
                  try {
                      // recorded_ is both the count and the next invoice number. It rises only
                      // after record has returned without an exception, so the numbers run 0, 1, 2
                      // without a gap.
                      StoreSession(context).record(deskRow(DeskCode, recorded_));
                      ++recorded_;
                  } catch (const StoreError& error) {
                      // An exception that left the thread function would end the whole program, so
                      // the message is kept here and handed out by stop().
                      failure_ = error.message();
                      return;
                  }
              }
          })
    {
    }
    // Stops it; the number of invoices it recorded, or its failure.
    QString stop()
    {
        // The join has to come before the reads below: recorded_ and failure_ are plain members
        // written by the thread, and joining is what makes them readable here. Call this once,
        // before the desk is destroyed, because destroying a thread that is still joinable
        // terminates the program.
        stop_ = true;
        thread_.join();
        return failure_.isEmpty() ? QString::number(recorded_) : failure_;
    }

private:
    // Atomic because the test's thread sets it while the desk's loop reads it.
    std::atomic<bool> stop_ {false};
    int recorded_ = 0;
    QString failure_;
    // Declared last because members are initialised in order of declaration: the thread uses the
    // three members above from its first moment.
    std::thread thread_;
};

// A store file holding every key of the key table as written, the earlier
// ones reimbursed later; the refused keys only when asked for.
QString keyTableFile(const QString& path, bool withRefusedKeys)
{
    // The rows are inserted directly into the new file, so the keys reach it unchanged and the key
    // rule has its work to do when the file is copied.
    CreateDatabase(path);
    const DatabaseConnection file(path);
    const QList<InvoiceKeyCase> cases = InvoiceKeyCases();
    // A null QString would be bound as NULL; this turns it into empty text, so an absent code or
    // number is stored as "".
    const auto text = [](const QString& value) { return value.isEmpty() ? QStringLiteral("") : value; };
    for (int i = 0; i < cases.size(); ++i) {
        // An empty storedNumber marks a key that the rule refuses.
        if (cases[i].storedNumber.isEmpty() && !withRefusedKeys)
            continue;
        // The seconds count down: case 0 gets 10:00:59, case 1 gets 10:00:58. Of two cases that
        // end as the same key, the later one in the table was therefore reimbursed first. The
        // scheme holds for up to 60 cases.
        file.run(QStringLiteral(
                     "INSERT INTO 发票报销 (发票代码, 发票号码, 报销时间, 报销人, 报销方式) VALUES (?, ?, ?, ?, 0)"),
            {text(cases[i].code), text(cases[i].number),
                QStringLiteral("2026-01-01 10:00:%1").arg(59 - i, 2, 10, QLatin1Char('0')),
                QString::fromLatin1(cases[i].name)});
    }
    return path;
}

// What the key rule makes of the table: each key once, for whom it was reimbursed first.
QStringList keysAndReimbursers()
{
    // QMap::insert replaces the value of a key already present, so the last case of each key wins.
    // That is the one keyTableFile gives the earliest time; the two orders have to be changed
    // together.
    QMap<QString, QString> firstOfKey;
    for (const InvoiceKeyCase& c : InvoiceKeyCases()) {
        if (!c.storedNumber.isEmpty())
            firstOfKey.insert(c.storedCode + u'|' + c.storedNumber, QString::fromLatin1(c.name));
    }
    QStringList rows;
    for (auto it = firstOfKey.cbegin(); it != firstOfKey.cend(); ++it)
        rows << it.key() + u'|' + it.value();
    // The map's order is not enough, since it compares keys without the text that follows. "1|2"
    // sorts before "1|20", but "1|2|x" sorts after "1|20|x" because '|' is greater than '0'.
    rows.sort();
    return rows;
}

// Builds the same code|number|reimburser texts as keysAndReimbursers from the rows really stored.
// The sorting is done here and not in the query, so the order does not depend on an engine's
// collation.
QStringList storedKeysAndReimbursers(const ProgramContext& context)
{
    const DatabaseConnection connection(context);
    QSqlQuery rows = connection.run(QStringLiteral("SELECT 发票代码, 发票号码, 报销人 FROM 发票报销"));
    QStringList texts;
    while (DatabaseConnection::next(rows))
        texts << rows.value(0).toString() + u'|' + rows.value(1).toString() + u'|' + rows.value(2).toString();
    texts.sort();
    return texts;
}

// Gives every pairing of source and target, four rows in all. The column names must match those
// the test fetches with QFETCH.
void engineColumns()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("targetEngine");
    for (const char* from : {"sqlite", "postgresql"})
        for (const char* to : {"sqlite", "postgresql"})
            QTest::addRow("%s to %s", from, to) << QString::fromLatin1(from) << QString::fromLatin1(to);
}

}  // namespace

// Each test builds its own source and target, copies between them and compares the rows as sorted
// texts, mostly together with the counter, since a copy can bring the right rows and still leave
// the counter wrong. Qt Test takes the data rows of a slot from the slot of the same name ending
// in _data.
class TestStoreCopy : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the tests when it fails, so a run without the server
    // cannot pass on SQLite alone.
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "the test run starts the server (scripts/test-postgresql)");
    }

    // The backup is one moment of the store: rows recorded while it is taken
    // are not in it, a desk recording all along is not held up, and whatever
    // it recorded before that moment is there, every earlier invoice with it.
    void backupWhileDesksRecordRestoresTheSameRows_data() { engineColumns(); }
    void backupWhileDesksRecordRestoresTheSameRows()
    {
        QFETCH(QString, engine);
        QFETCH(QString, targetEngine);
        Company source(engine);
        BenchTable::Fill(source.context(), 12000);
        insertRows(source.context(), edgeRows());
        // Read before the desk starts, so the list holds none of the desk's invoices.
        const QStringList before = rowsOf(source.context());
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("备份.db"));

        RecordingDesk desk(source.context());
        int steps = 0;
        // The callback runs in the middle of the backup, and its first three calls each record an
        // invoice into the source. A backup that read the store at more than one moment could pick
        // them up. QVERIFY returns from the lambda only, so a failed check is noted while the
        // backup goes on.
        BackupStore(source.context(), backup, [&](qint64 done, qint64 total) {
            QVERIFY(done <= total);
            if (steps < 3)
                StoreSession(source.context()).record(deskRow(DuringCode, steps));
            ++steps;
        });
        // Stopped only after BackupStore has returned, so the desk was recording during the whole
        // backup.
        const QString recorded = desk.stop();
        // A failure text converts to 0, so this one check catches both a desk that failed and one
        // that recorded nothing, and prints the text.
        QVERIFY2(recorded.toInt() > 0, qPrintable(recorded));
        QVERIFY(steps > 0);
        // Nothing else may stay in the folder, such as a journal or a half-written file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("备份.db")});

        QStringList saved = rowsOfFile(backup);
        // The desk records one invoice after the other, so one moment holds
        // its first invoices up to some number and none after.
        QStringList deskNumbers;
        for (const QString& row : saved) {
            if (row.startsWith(DeskCode + u'|'))
                deskNumbers << row.section(u'|', 1, 1);
        }
        // With numbers 0, 1 and 3 in the backup, index 2 would expect 00000002 and find 00000003.
        // An empty list passes, as the backup's moment may lie before the desk's first invoice.
        for (int i = 0; i < deskNumbers.size(); ++i)
            QCOMPARE(deskNumbers[i], deskRow(QString(), i).invoiceNumber);
        const qsizetype deskRows = deskNumbers.size();
        saved.removeIf([](const QString& row) { return row.startsWith(DeskCode + u'|'); });
        // A row of DuringCode is still in the list at this point and would make it differ.
        QCOMPARE(saved, before);

        Company target(targetEngine);
        // The backup also holds the desk's invoices up to its moment, so they count among the
        // restored rows.
        QCOMPARE(RestoreStore(target.context(), backup, false), qint64(before.size() + deskRows));
        QCOMPARE(rowsOf(target.context()), rowsOfFile(backup));
        // arg() fills both places marked %1, so 12 gives "12/12".
        QCOMPARE(counterAndCount(target.context()), QStringLiteral("%1/%1").arg(before.size() + deskRows));
    }

    void restoreOverRowsOnlyWhenReplacing_data() { engineRows(); }
    void restoreOverRowsOnlyWhenReplacing()
    {
        QFETCH(QString, engine);
        Company source(QStringLiteral("sqlite"));
        insertRows(source.context(), edgeRows());
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("fpbx-backup.db"));
        BackupStore(source.context(), backup);

        Company target(engine);
        // The first row has the key of the first edge row but another amount and reimburser; the
        // second has a key the backup lacks. Keeping either of them while replacing would show in
        // the comparison.
        const QList<QVariantList> own {
            {QStringLiteral("044001900111"), QStringLiteral("00000001"), QStringLiteral("1.00"),
                QStringLiteral("20260101"), QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("赵六"), 0,
                QStringLiteral("")},
            {QStringLiteral("9"), QStringLiteral("9"), Null, Null, QStringLiteral("2026-01-01 10:00:00"), Null, 1,
                Null}};
        insertRows(target.context(), own);
        const QStringList ownRows = rowsOf(target.context());
        QVERIFY_THROWS_EXCEPTION(StoreNotEmptyError, RestoreStore(target.context(), backup, false));
        QCOMPARE(rowsOf(target.context()), ownRows);

        // The result counts the rows restored, five here, and not the two that gave way.
        QCOMPARE(RestoreStore(target.context(), backup, true), qint64(edgeRows().size()));
        QCOMPARE(rowsOf(target.context()), rowsOf(source.context()));
        // The replaced rows must leave the counter too: it has to read 5, not 7.
        QCOMPARE(counterAndCount(target.context()), QStringLiteral("%1/%1").arg(edgeRows().size()));
    }

    // The file column names the kind of file the test builds, and message is a part of the
    // refusal's text. The columns listed for the short table are the two its CREATE TABLE leaves
    // out.
    void restoreRefusesWhatIsNoBackup_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        for (const char* engine : {"sqlite", "postgresql"}) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s missing", engine) << e << QStringLiteral("missing") << QStringLiteral("不存在");
            QTest::addRow("%s text", engine)
                << e << QStringLiteral("text") << QStringLiteral("不是可读的 SQLite 数据库");
            QTest::addRow("%s no table", engine)
                << e << QStringLiteral("other database") << QStringLiteral("没有表 发票报销");
            QTest::addRow("%s no column", engine)
                << e << QStringLiteral("short table") << QStringLiteral("缺少列：报销方式、校验码");
        }
    }
    void restoreRefusesWhatIsNoBackup()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup.db"));
        // For "missing" no branch applies and no file is made. The text is 48 bytes repeated 200
        // times, 9600 bytes without an SQLite header.
        if (file == QLatin1String("text")) {
            WriteTestFile(path, QByteArray("发票代码,发票号码\n044001900111,00000001\n").repeated(200));
        } else if (file != QLatin1String("missing")) {
            const DatabaseConnection other(path, DatabaseConnection::FileAccess::Create);
            other.execute(file == QLatin1String("short table")
                    ? QStringLiteral("CREATE TABLE 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人)")
                    : QStringLiteral("CREATE TABLE 发票 (发票代码, 发票号码)"));
        }
        const QByteArray content = ReadTestFile(path);
        Company target(engine);
        try {
            // Replacing is allowed, so the refusal can come only from the file and not from rows
            // in the target.
            RestoreStore(target.context(), path, true);
            QFAIL("restored");
        } catch (const StoreError& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
        }
        // The refused file must be left byte for byte as it was.
        QCOMPARE(ReadTestFile(path), content);
        QCOMPARE(counterAndCount(target.context()), QStringLiteral("0/0"));
    }

    void backupNeverReplacesAFile_data() { engineRows(); }
    void backupNeverReplacesAFile()
    {
        QFETCH(QString, engine);
        Company source(engine);
        insertRows(source.context(), edgeRows());
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("fpbx.db"));
        WriteTestFile(existing, "an earlier backup");
        QVERIFY_THROWS_EXCEPTION(StoreError, BackupStore(source.context(), existing));
        QCOMPARE(ReadTestFile(existing), QByteArray("an earlier backup"));
        // The folder does not exist. The listing below takes in folders as well, so it shows that
        // none was created and that no partial file was left.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, BackupStore(source.context(), dir.filePath(QStringLiteral("no folder/fpbx.db"))));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("fpbx.db")});
    }

    // Rows the server holds already are counted, not duplicated, and keep
    // their values; the rest arrive cell for cell; a second run adds nothing.
    void migrateTwiceAddsNothingTheSecondTime()
    {
        Company source(QStringLiteral("sqlite"));
        BenchTable::Fill(source.context(), 12001);
        insertRows(source.context(), edgeRows());
        Company server(QStringLiteral("postgresql"));
        // One key that the source also holds, with other values, and one that only the server
        // holds. With 12001 filled rows and five edge rows the source has 12006, so 12005 go in,
        // one is already present and the server ends with 12007.
        const QList<QVariantList> stored {
            {QStringLiteral("044001900111"), QStringLiteral("00000001"), QStringLiteral("1.00"),
                QStringLiteral("20260101"), QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("赵六"), 0,
                QStringLiteral("")},
            {QStringLiteral("9"), QStringLiteral("9"), Null, Null, QStringLiteral("2026-01-01 10:00:00"), Null, 1,
                Null}};
        insertRows(server.context(), stored);
        const QStringList serverOwn = rowsOf(server.context());
        const QStringList sourceRows = rowsOf(source.context());
        const qint64 sourceCount = sourceRows.size();

        qint64 lastDone = 0;
        const MigrationResult first =
            MigrateToServer(source.context().databasePath(), server.context(), [&](qint64 done, qint64 total) {
                QCOMPARE(total, sourceCount);
                QVERIFY(done >= lastDone);
                lastDone = done;
            });
        // Progress counts the source rows dealt with, including the one that was already present,
        // and so reaches the full total.
        QCOMPARE(lastDone, sourceCount);
        QCOMPARE(first.sourceRows, sourceCount);
        QCOMPARE(first.inserted, sourceCount - 1);
        QCOMPARE(first.alreadyPresent, qint64(1));
        QCOMPARE(first.missing, qint64(0));
        QCOMPARE(first.serverRows, sourceCount + 1);

        QStringList expected = sourceRows;
        // The closing '|' limits the match to this exact number; a longer number that begins the
        // same way stays in the list.
        expected.removeIf([](const QString& row) { return row.startsWith(QStringLiteral("044001900111|00000001|")); });
        expected += serverOwn;
        // The server's rows were added at the end, and rowsOf returns a sorted list.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rowsOf(server.context()), expected);
        QCOMPARE(counterAndCount(server.context()), QStringLiteral("%1/%1").arg(sourceCount + 1));

        // Now every source row meets its own key on the server, so all of them count as already
        // present.
        const MigrationResult second = MigrateToServer(source.context().databasePath(), server.context());
        QCOMPARE(second.inserted, qint64(0));
        QCOMPARE(second.alreadyPresent, sourceCount);
        QCOMPARE(second.missing, qint64(0));
        QCOMPARE(second.serverRows, sourceCount + 1);
        QCOMPARE(rowsOf(server.context()), expected);
        QCOMPARE(rowsOf(source.context()), sourceRows);
    }

    // A move longer than one batch, while a desk records: the batches the
    // server holds no key of go in whole, the one that meets a stored key
    // goes past it and keeps the server's row, and the counter stays exact.
    void migrateGoesPastAStoredKeyAfterWholeBatches()
    {
        constexpr int Rows = 250001;
        Company source(QStringLiteral("sqlite"));
        BenchTable::Fill(source.context(), Rows);
        Company server(QStringLiteral("postgresql"));
        // The source's row reimbursed last, so in its last batch.
        insertRows(server.context(),
            {{QStringLiteral("044001900000"), QStringLiteral("00000000"), Null, Null,
                QStringLiteral("2020-01-01 10:00:00"), QStringLiteral("赵六"), 1, Null}});
        // The desk records on the target under its own code, so its rows compete for the counter
        // but never for a key of the source.
        RecordingDesk desk(server.context());
        const MigrationResult result = MigrateToServer(source.context().databasePath(), server.context());
        const QString recorded = desk.stop();
        QVERIFY2(recorded.toInt() > 0, qPrintable(recorded));
        QCOMPARE(result.inserted, qint64(Rows - 1));
        QCOMPARE(result.alreadyPresent, qint64(1));
        QCOMPARE(result.missing, qint64(0));
        // The 250000 inserted rows and the server's earlier one make 250001, to which the desk's
        // invoices are added.
        QCOMPARE(counterAndCount(server.context()), QStringLiteral("%1/%1").arg(Rows + recorded.toInt()));
        const DatabaseConnection connection(server.context());
        QSqlQuery kept = connection.run(
            QStringLiteral("SELECT 报销人 FROM 发票报销 WHERE 发票代码 = '044001900000' AND 发票号码 = '00000000'"));
        QVERIFY(DatabaseConnection::next(kept));
        QCOMPARE(kept.value(0).toString(), QStringLiteral("赵六"));
    }

    // Restore and the move to the server store keys as the key rule writes
    // them, the first reimbursed of keys it makes one; a file holding a key
    // that is no invoice's is refused whole.
    void copiesPassTheKeyRule_data()
    {
        // "sqlite" and "postgresql" name the engine a restore goes into; "migrate" selects
        // MigrateToServer, whose target is always the server.
        QTest::addColumn<QString>("copy");
        QTest::newRow("restore into sqlite") << QStringLiteral("sqlite");
        QTest::newRow("restore onto the server") << QStringLiteral("postgresql");
        QTest::newRow("move to the server") << QStringLiteral("migrate");
    }
    void copiesPassTheKeyRule()
    {
        QFETCH(QString, copy);
        QTemporaryDir dir;
        Company target(copy == QLatin1String("sqlite") ? copy : QStringLiteral("postgresql"));
        const auto copyFile = [&](const QString& path) {
            if (copy == QLatin1String("migrate"))
                MigrateToServer(path, target.context());
            else
                RestoreStore(target.context(), path, false);
        };
        // The refused file goes first, and the same target is used again below. A single row left
        // behind would show in the count and would also make the second restore refuse a store
        // that is not empty.
        const QString refused = keyTableFile(dir.filePath(QStringLiteral("refused.db")), true);
        try {
            copyFile(refused);
            QFAIL("a key that is no invoice's was copied");
        } catch (const StoreError& error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(refused)) &&
                    error.message().contains(QStringLiteral("文件中的记录均未复制")),
                qPrintable(error.message()));
        }
        QCOMPARE(counterAndCount(target.context()), QStringLiteral("0/0"));

        copyFile(keyTableFile(dir.filePath(QStringLiteral("keys.db")), false));
        QCOMPARE(storedKeysAndReimbursers(target.context()), keysAndReimbursers());
        // The expected number is that of distinct stored keys, which is smaller than the number of
        // cases when several become one key.
        QCOMPARE(counterAndCount(target.context()), QStringLiteral("%1/%1").arg(keysAndReimbursers().size()));
    }

    // A new company's schema is made as a desk makes it; a server that is
    // down and a target that is no server are refused.
    void migrateProvisionsTheCompanyAndRefusesWhatItCannotReach()
    {
        Company source(QStringLiteral("sqlite"));
        insertRows(source.context(), edgeRows());
        // A bare fixture and not a Company, so MigrateToServer itself has to create the schema.
        ProgramFolderFixture newCompany(newTaxNumber(), true, false);
        ProgramContext server = newCompany.context();
        server.store = testServer();
        const MigrationResult result = MigrateToServer(source.context().databasePath(), server);
        QCOMPARE(result.inserted, qint64(edgeRows().size()));
        QCOMPARE(rowsOf(server), rowsOf(source.context()));

        // A copy, so that changing the host leaves server usable for the last check.
        ProgramContext down = server;
        QTemporaryDir noServer;
        // PostgreSQL's client library takes an absolute path as the folder of a Unix socket. This
        // one is empty, so the connection fails without any network.
        down.store.host = noServer.path();
        QVERIFY_THROWS_EXCEPTION(StoreUnreachableError, MigrateToServer(source.context().databasePath(), down));
        QVERIFY_THROWS_EXCEPTION(StoreError, MigrateToServer(source.context().databasePath(), source.context()));
        // Here the server can be reached, and it is the source that is no store.
        QVERIFY_THROWS_EXCEPTION(
            StoreError, MigrateToServer(newCompany.filePath(QStringLiteral("config.ini")), server));
    }
};

// Creates a QCoreApplication, which Qt's SQL drivers need, without a display. The .moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStoreCopy)
#include "tst_store_copy.moc"
