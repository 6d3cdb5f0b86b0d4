// The store's operations on both engines: the embedded SQLite file and a
// schema on a real PostgreSQL server that the test run starts (its socket
// folder in FPHX_TEST_PGHOST).
#include "store/ReimbursementSearch.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementBatch.h"
#include "store/internal/ReimbursementStatements.h"
#include "tests/store/AppendRow.h"
#include "tests/store/EngineCompany.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Takes the code first, while ReimbursementValues begins with the number; the braces below follow
// the struct's order. The time is the current one, so tests that look at times set their own.
ReimbursementValues row(const QString& code, const QString& number, const QString& method = QStringLiteral("0"))
{
    return {number, code, ReimbursementTimeNow(), method, QStringLiteral("12345678901234567890"),
        QStringLiteral("20190409"), QStringLiteral("88.50"), QStringLiteral("张三")};
}

// Adds only the column, for data functions that have further columns and write a row per engine
// themselves; the others use engines(), which supplies complete rows.
void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

}  // namespace

// Each test opens a store of its own and mostly reaches it through a fresh StoreSession per call,
// so results are read back from the database and not from a session's memory. Tests of batches,
// counters and locks use DatabaseConnection directly, because they need control of the
// transaction. engines() is kept out of the slots so that Qt Test does not run it as a test.
class TestStoreEngines : public QObject {
    Q_OBJECT

    static void engines() { engineRows(); }

private slots:
    // A failure here makes Qt Test skip the tests, so the PostgreSQL rows cannot be left out
    // unnoticed.
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "the test run starts the server (scripts/test-postgresql)");
    }

    void recordingInsertsEachInvoiceKeyOnce_data() { engines(); }
    void recordingInsertsEachInvoiceKeyOnce()
    {
        QFETCH(QString, engine);
        Company company(engine);
        const QString number = QStringLiteral("12345678");
        ReimbursementValues first = row(QStringLiteral("044001900111"), number);
        // A fixed time tells the first row from the second attempt, which carries the current
        // time; finding it again below proves that the stored row was not overwritten.
        first.reimbursedAt = QStringLiteral("2026-03-01 10:20:33");
        QVERIFY(StoreSession(company.context()).record(first));
        // A key already stored makes record return false; it does not throw.
        QVERIFY(!StoreSession(company.context()).record(row(QStringLiteral("044001900111"), number)));
        // The same number under another code is another invoice, which brings the count to 2.
        QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("044001900112"), number)));
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("2"));
        const std::optional<StoredReimbursement> found =
            StoreSession(company.context()).find(QStringLiteral("044001900111"), number);
        QVERIFY(found);
        QCOMPARE(found->reimbursedAt, QStringLiteral("2026-03-01 10:20:33"));
        QCOMPARE(found->reimburser, QStringLiteral("张三"));
        // Codes are compared as text: without its leading zero the code belongs to no stored
        // invoice.
        QVERIFY(!StoreSession(company.context()).find(QStringLiteral("44001900111"), number));
        // A plain append of a stored key fails in the database.
        QVERIFY_THROWS_EXCEPTION(StoreError, AppendRow(company.context(), row(QStringLiteral("044001900111"), number)));
    }

    void countUpdateAndDeletion_data() { engines(); }
    void countUpdateAndDeletion()
    {
        QFETCH(QString, engine);
        Company company(engine);
        // The text serves as both number and entry method, so this stores the invoices 1/0, 1/1
        // and 1/2.
        for (const QString& method : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")})
            QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("1"), method, method)));
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("3"));
        StoreSession(company.context())
            .updateReimburser(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("李四"));
        QCOMPARE(StoreSession(company.context()).find(QStringLiteral("1"), QStringLiteral("1"))->reimburser,
            QStringLiteral("李四"));
        // The neighbouring invoice of the same code keeps its reimburser, so the update goes by
        // the whole key.
        QCOMPARE(StoreSession(company.context()).find(QStringLiteral("1"), QStringLiteral("2"))->reimburser,
            QStringLiteral("张三"));
        StoreSession(company.context()).deleteReimbursement(QStringLiteral("1"), QStringLiteral("2"));
        // The counter has to follow a deletion as well as an insertion.
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("2"));
        QVERIFY(!StoreSession(company.context()).find(QStringLiteral("1"), QStringLiteral("2")));
        // Once deleted, the key is free again.
        QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("2"))));
    }

    void valuesTheColumnsRefuseAreNotRecorded_data()
    {
        addEngineColumn();
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        // field is an index into the array of members in the test below: 1 is the code, 2 the
        // time, 3 the entry method, 4 the check code, 6 the amount and 7 the reimburser. The long
        // texts have 51 characters, one above the limit of 50. A NUL matters because code that
        // treats text as a C string would stop there and see "ab" in place of the full value.
        const struct {
            const char* name;
            int field;
            QString value;
        } cases[] = {
            {"amount not a number", 6, QStringLiteral("88,50")},
            {"amount finer than a cent", 6, QStringLiteral("1.005")},
            {"time not a date", 2, QStringLiteral("2019-02-30 10:00:00")},
            {"time with fractions", 2, QStringLiteral("2019-04-09 09:05:03.750")},
            {"method not an integer", 3, QStringLiteral("x")},
            {"code longer than 50", 1, QString(51, u'1')},
            {"reimburser longer than 50", 7, QString(51, u'张')},
            {"reimburser holding a NUL", 7, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")},
            {"check code holding a NUL", 4, QString(QChar(0))},
        };
        // Nine cases on two engines make eighteen rows; the engine is part of the row's name, so a
        // failure tells which of them accepted the value.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")})
            for (const auto& c : cases)
                QTest::addRow("%s %s", qPrintable(engine), c.name) << engine << c.field << c.value;
    }
    void valuesTheColumnsRefuseAreNotRecorded()
    {
        QFETCH(QString, engine);
        QFETCH(int, field);
        QFETCH(QString, value);
        Company company(engine);
        ReimbursementValues values = row(QStringLiteral("1"), QStringLiteral("1"));
        // The order of these pointers gives the field numbers of the data rows their meaning, so
        // the two have to be changed together.
        QString* fields[] = {&values.invoiceNumber, &values.invoiceCode, &values.reimbursedAt, &values.entryMethod,
            &values.checkCode, &values.invoiceDate, &values.amount, &values.reimburser};
        *fields[field] = value;
        QVERIFY_THROWS_EXCEPTION(StoreError, StoreSession(company.context()).record(values));
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("0"));
        // The same key with valid values must go in, which shows that the refusal left neither a
        // row nor a claim on the key.
        QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("1"))));
    }

    void searchFindsByReimburserAndDay_data() { engines(); }
    void searchFindsByReimburserAndDay()
    {
        QFETCH(QString, engine);
        Company company(engine);
        ReimbursementValues older = row(QStringLiteral("1"), QStringLiteral("1"));
        // The two times lie one second apart on either side of midnight. A search for 1 March must
        // include its last second and leave out the first second of 2 March.
        older.reimbursedAt = QStringLiteral("2026-03-01 23:59:59");
        ReimbursementValues newer = row(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"));
        newer.reimbursedAt = QStringLiteral("2026-03-02 00:00:00");
        newer.reimburser = QStringLiteral("李四");
        QVERIFY(StoreSession(company.context()).record(older));
        QVERIFY(StoreSession(company.context()).record(newer));

        ReimbursementFilter filter;
        // A part of the name is enough: 三 is found in 张三 but not in 李四.
        filter.reimburser = QStringLiteral("三");
        // Equal bounds ask for that single day; the end date counts as a whole day and not as its
        // midnight.
        filter.reimbursedFrom = filter.reimbursedTo = QDate(2026, 3, 1);
        DatabaseConnection connection(company.context());
        const SqlStatement search = ReimbursementSearch(filter, std::nullopt, 10);
        QSqlQuery rows = connection.run(search.text, search.values);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(SearchInvoiceNumber).toString(), QStringLiteral("1"));
        QCOMPARE(rows.value(SearchReimburser).toString(), QStringLiteral("张三"));
        // The search returns the entry method in words: the stored 0 reads 扫描, and the 1 of the
        // newer row reads 手工录入 below.
        QCOMPARE(rows.value(SearchEntryMethod).toString(), QStringLiteral("扫描"));
        QVERIFY(!DatabaseConnection::next(rows));

        // An empty filter finds both rows, and the first one read must be the one reimbursed last.
        const SqlStatement all = ReimbursementSearch({}, std::nullopt, 10);
        QSqlQuery newestFirst = connection.run(all.text, all.values);
        QVERIFY(newestFirst.next());
        QCOMPARE(newestFirst.value(SearchEntryMethod).toString(), QStringLiteral("手工录入"));
        // The counting statement takes the same filter as the search but counts all the matches.
        QSqlQuery count = connection.run(ReimbursementSearchCount({}).text);
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 2);
    }

    // 报销人 is searched as typed, the same on both engines: "%" and "_" keep
    // their pattern meaning, a "\\" is itself.
    void reimburserSearchMatchesTextLiterally_data()
    {
        addEngineColumn();
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // This must hold the same names as the list in the test, in sorted order, because the test
        // sorts what it finds before comparing. By character code the order is %, \, a_b, axb.
        const QStringList reimbursers {
            QStringLiteral("%"), QStringLiteral("\\"), QStringLiteral("a_b"), QStringLiteral("axb")};
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            // The C++ literal is a single backslash. It has to match itself and must not escape
            // whatever the search adds after it.
            QTest::addRow("%s backslash", qPrintable(engine))
                << engine << QStringLiteral("\\") << QStringList {QStringLiteral("\\")};
            // A lone percent sign matches any text, so all four names are found and not just the
            // one that is "%".
            QTest::addRow("%s percent", qPrintable(engine)) << engine << QStringLiteral("%") << reimbursers;
            // The underscore stands for any one character, so x in the middle matches as well.
            QTest::addRow("%s underscore", qPrintable(engine))
                << engine << QStringLiteral("a_b") << QStringList {QStringLiteral("a_b"), QStringLiteral("axb")};
            // Typed as \%, this means a backslash followed by anything and finds the name "\". If
            // the backslash escaped the wildcard, the search would find "%" instead.
            QTest::addRow("%s backslash before a wildcard", qPrintable(engine))
                << engine << QStringLiteral("\\%") << QStringList {QStringLiteral("\\")};
            QTest::addRow("%s plain", qPrintable(engine))
                << engine << QStringLiteral("b") << QStringList {QStringLiteral("a_b"), QStringLiteral("axb")};
        }
    }
    void reimburserSearchMatchesTextLiterally()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        Company company(engine);
        const QStringList reimbursers {
            QStringLiteral("%"), QStringLiteral("\\"), QStringLiteral("a_b"), QStringLiteral("axb")};
        for (int i = 0; i < reimbursers.size(); ++i) {
            // The list index serves as the invoice number, so the four names are stored under four
            // different keys.
            ReimbursementValues values = row(QStringLiteral("1"), QString::number(i));
            values.reimburser = reimbursers[i];
            QVERIFY(StoreSession(company.context()).record(values));
        }
        ReimbursementFilter filter;
        filter.reimburser = typed;
        DatabaseConnection connection(company.context());
        const SqlStatement search = ReimbursementSearch(filter, std::nullopt, 10);
        QSqlQuery rows = connection.run(search.text, search.values);
        QStringList names;
        while (DatabaseConnection::next(rows))
            names << rows.value(SearchReimburser).toString();
        // The search has its own order, by time of reimbursement; sorting makes the result
        // comparable with the expected list.
        names.sort();
        QCOMPARE(names, found);
        // The count has to read the pattern just as the search does, or the two would disagree on
        // the number of matches.
        const SqlStatement count = ReimbursementSearchCount(filter);
        QSqlQuery counted = connection.run(count.text, count.values);
        QVERIFY(DatabaseConnection::next(counted));
        QCOMPARE(counted.value(0).toInt(), found.size());
    }

    // A NUL in a workbook's cell, or a value the table refuses, stops the
    // import at that row, naming the column, on both engines; the rows
    // before it stay, and the server's driver prints nothing on the way.
    void aRefusedRowIsNamedAndNothingIsPrinted_data()
    {
        addEngineColumn();
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            // The message has to name the column, 报销人, since a NUL cannot be seen in the value
            // itself.
            QTest::addRow("%s NUL", qPrintable(engine))
                << engine << 7 << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")
                << QStringLiteral("报销人中含有空字符");
            QTest::addRow("%s amount finer than a cent", qPrintable(engine))
                << engine << 6 << QStringLiteral("1.005") << QStringLiteral("开票金额");
        }
    }
    void aRefusedRowIsNamedAndNothingIsPrinted()
    {
        QFETCH(QString, engine);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Set before the store is opened, so that a driver warning with this text at any later
        // point fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
        Company company(engine);
        DatabaseConnection connection(company.context());
        connection.begin();
        ReimbursementBatch batch(connection);
        // The good row is at index 0 and the refused one at index 1, so the list of outcomes
        // before the refusal has exactly one entry.
        batch.add(row(QStringLiteral("1"), QStringLiteral("1")));
        ReimbursementValues refused = row(QStringLiteral("1"), QStringLiteral("2"));
        QString* fields[] = {&refused.invoiceNumber, &refused.invoiceCode, &refused.reimbursedAt, &refused.entryMethod,
            &refused.checkCode, &refused.invoiceDate, &refused.amount, &refused.reimburser};
        *fields[field] = value;
        batch.add(refused);
        try {
            batch.flush();
            QFAIL("the refused row was stored");
        } catch (const RefusedRowError& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
            // insertedBefore gives one outcome for each row ahead of the refused one; true says
            // that this row was newly stored.
            QCOMPARE(error.insertedBefore(), QList<bool> {true});
        }
        // The transaction must still be usable after the refusal. PostgreSQL lets nothing more
        // happen in a transaction once a statement has failed unless it is taken back to a
        // savepoint, so a plain failure would lose the first row here.
        connection.commit();
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("1"));
        // A NUL is refused when a stored row is changed, too, and not only when one is added.
        QVERIFY_THROWS_EXCEPTION(StoreError,
            StoreSession(company.context())
                .updateReimburser(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("x") + QChar(0)));
    }

    void batchesInTransactionsKeepTheirCounts_data() { engines(); }
    void batchesInTransactionsKeepTheirCounts()
    {
        QFETCH(QString, engine);
        Company company(engine);
        QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("5"))));
        DatabaseConnection connection(company.context());
        // One object with its statements serves both transactions below, so they must remain
        // usable after a commit.
        ReimbursementStatements statements(connection);
        QVERIFY(connection.database().transaction());
        int stored = 0;
        // i % 8 gives 0 to 7 and then 0 and 1 again. Each call adds 1 for a new key and 0 for one
        // already stored, also when it was stored earlier in this same transaction.
        for (int i = 0; i < 10; ++i)
            stored += statements.record(row(QStringLiteral("1"), QString::number(i % 8)));
        connection.commit();
        QCOMPARE(stored, 7);  // 0 to 7 without 5, which was stored before
        QVERIFY(statements.find(QStringLiteral("1"), QStringLiteral("7")));
        // Read through another session after the commit: the one row from before and the seven new
        // ones.
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("8"));

        // A batch rolled back leaves nothing and the count as it was.
        QVERIFY(connection.database().transaction());
        QVERIFY(statements.record(row(QStringLiteral("2"), QStringLiteral("1"))));
        QVERIFY(connection.database().rollback());
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("8"));
    }

    // An engine's refusal reaches the operator in Chinese, naming the column
    // and, where the engine tells it, the value.
    void engineErrorsInTheOperatorsWords_data()
    {
        addEngineColumn();
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString longCode(51, u'1');
        // These rows fix what each engine can tell. SQLite names the column whose rule failed but
        // not the value. PostgreSQL gives column and value for a broken rule, only the value when
        // a text cannot be converted, and only the limit when a text is too long.
        QTest::newRow("sqlite amount finer than a cent") << "sqlite" << 6 << "1.005"
                                                         << "值不符合规则（开票金额）";
        QTest::newRow("sqlite time not a date") << "sqlite" << 2 << "2019-02-30 10:00:00"
                                                << "值不符合规则（报销时间）";
        QTest::newRow("sqlite code too long") << "sqlite" << 1 << longCode << "值不符合规则（发票代码）";
        QTest::newRow("postgresql amount finer than a cent") << "postgresql" << 6 << "1.005"
                                                             << "值不符合规则（开票金额 = 1.005）";
        QTest::newRow("postgresql amount not a number") << "postgresql" << 6 << "88,50"
                                                        << "不是有效的数字（88,50）";
        QTest::newRow("postgresql time not a date") << "postgresql" << 2 << "2019-02-30 10:00:00"
                                                    << "不是有效的日期和时间（2019-02-30 10:00:00）";
        // The column takes 19 characters, the length of 2019-04-09 09:05:03; with .750 the text
        // has 23, so the length is refused before the fraction is looked at.
        QTest::newRow("postgresql time with fractions") << "postgresql" << 2 << "2019-04-09 09:05:03.750"
                                                        << "文本太长（19 个字符以内）";
        QTest::newRow("postgresql code too long") << "postgresql" << 1 << longCode << "文本太长（50 个字符以内）";
    }
    void engineErrorsInTheOperatorsWords()
    {
        QFETCH(QString, engine);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Company company(engine);
        ReimbursementValues values = row(QStringLiteral("1"), QStringLiteral("1"));
        QString* fields[] = {&values.invoiceNumber, &values.invoiceCode, &values.reimbursedAt, &values.entryMethod,
            &values.checkCode, &values.invoiceDate, &values.amount, &values.reimburser};
        *fields[field] = value;
        // The first attempt uses a session that lives for this one call; the second, below,
        // repeats it on a session that is kept.
        try {
            StoreSession(company.context()).record(values);
            QFAIL("the value must be refused");
        } catch (const StoreError& error) {
            // The whole message is compared, so a driver's own wording cannot slip in before or
            // after it.
            QCOMPARE(error.message(), message);
        }
        // The desk's session, with its own statements, says the same and records the next row.
        StoreSession desk(company.context());
        try {
            desk.record(values);
            QFAIL("the desk's session must refuse the value");
        } catch (const StoreError& error) {
            QCOMPARE(error.message(), message);
        }
        // A refusal must not leave the kept session in a failed state; its next record has to
        // succeed.
        QVERIFY(desk.record(row(QStringLiteral("1"), QStringLiteral("2"))));
        // Two refused attempts and one stored row: the refused ones are not in the count.
        QCOMPARE(desk.count(), QStringLiteral("1"));
    }

    void aKeyStoredTwiceIsNamed_data() { engines(); }
    void aKeyStoredTwiceIsNamed()
    {
        QFETCH(QString, engine);
        Company company(engine);
        AppendRow(company.context(), row(QStringLiteral("044001900111"), QStringLiteral("00000001")));
        try {
            // AppendRow inserts without looking for the key first, so the second row meets the
            // table's unique key. StoreSession::record would only return false.
            AppendRow(company.context(), row(QStringLiteral("044001900111"), QStringLiteral("00000001")));
            QFAIL("a key stored twice must be refused");
        } catch (const StoreError& error) {
            // SQLite reports just the columns of the violated key, while PostgreSQL reports their
            // values too, so only there can the message name the invoice.
            QCOMPARE(error.message(),
                engine == QLatin1String("sqlite")
                    ? QStringLiteral("发票已存储，不能重复（发票代码, 发票号码）")
                    : QStringLiteral("发票已存储，不能重复（发票代码 044001900111、发票号码 00000001）"));
        }
    }

    // One statement for a batch: each row's outcome as one by one, the count
    // exact; a refused row is named, the rows before it kept.
    void batchStatementKeepsEachRowsOutcome_data() { engines(); }
    void batchStatementKeepsEachRowsOutcome()
    {
        QFETCH(QString, engine);
        Company company(engine);
        // Stored ahead of the batch, so the batch meets both a key that was in the table before
        // and, further on, keys repeated within itself.
        QVERIFY(StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("5"))));
        const DatabaseConnection connection(company.context());
        connection.begin();
        ReimbursementBatch batch(connection);
        for (int i = 0; i < 10; ++i)
            batch.add(row(QStringLiteral("1"), QString::number(i % 8)));
        // One entry per row in the order added: 0 to 4 are new, 5 was stored before, 6 and 7 are
        // new, and the second 0 and 1 repeat rows of this very batch.
        QCOMPARE(batch.flush(), QList<bool>({true, true, true, true, true, false, true, true, false, false}));
        ReimbursementValues refused = row(QStringLiteral("2"), QStringLiteral("3"));
        refused.amount = QStringLiteral("1.005");
        // The order matters: a new row, a key stored already, the refused amount, and a good row
        // behind it. The last one shows that nothing after the refusal is stored.
        for (const ReimbursementValues& values : {row(QStringLiteral("2"), QStringLiteral("1")),
                 row(QStringLiteral("1"), QStringLiteral("1")), refused, row(QStringLiteral("2"), QStringLiteral("4"))})
            batch.add(values);
        try {
            batch.flush();
            QFAIL("the refused row must be named");
        } catch (const RefusedRowError& error) {
            // Rows are counted from 0 within this flush, so the third row added is row 2.
            QCOMPARE(error.row(), 2);
            QCOMPARE(error.insertedBefore(), QList<bool>({true, false}));
        }
        // A flush that throws empties the batch as well. The fourth row is dropped and would have
        // to be added again to be stored.
        QCOMPARE(batch.size(), 0);
        connection.commit();
        // Eight rows after the first flush and one from the second, which is the only new row
        // ahead of the refusal.
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("9"));
        StoreSession(company.context()).deleteReimbursement(QStringLiteral("1"), QStringLiteral("0"));
        // Counts the rows themselves, to be held against the kept counter read by count() below;
        // after the deletion both must say 8.
        QSqlQuery rows = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
        QVERIFY(DatabaseConnection::next(rows));
        QCOMPARE(rows.value(0).toString(), QStringLiteral("8"));
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("8"));
    }

    // A store of an earlier version, whose one counter row every insert
    // updated, gets the slotted counter at the next start, with its total.
    void anEarlierCounterIsConvertedInPlace()
    {
        Company company(QStringLiteral("postgresql"));
        // Five rows, to agree with the 5 written into the earlier form of the counter below.
        for (int i = 0; i < 5; ++i)
            StoreSession(company.context()).record(row(QStringLiteral("1"), QString::number(i)));
        {
            const DatabaseConnection connection(company.context());
            // Rebuilds the earlier counter in place: the three triggers and the slotted table go,
            // and a table limited to one row comes in, which a trigger changes by one for each row
            // inserted or deleted.
            connection.execute(QStringLiteral(
                "DROP TRIGGER 发票报销_增加 ON 发票报销; DROP TRIGGER 发票报销_删除 ON 发票报销; DROP TRIGGER "
                "发票报销_清空 ON 发票报销;"
                "DROP TABLE 发票报销_数量;"
                "CREATE TABLE 发票报销_数量 (id integer PRIMARY KEY CHECK (id = 1), 数量 bigint NOT NULL);"
                "INSERT INTO 发票报销_数量 (id, 数量) VALUES (1, 5);"
                "CREATE FUNCTION 发票报销_计数() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF TG_OP = 'INSERT' THEN "
                "UPDATE 发票报销_数量 SET 数量 = 数量 + 1 WHERE id = 1; ELSE UPDATE 发票报销_数量 SET 数量 = 数量 - 1 "
                "WHERE id = 1; "
                "END IF; RETURN NULL; END; $$;"
                "CREATE TRIGGER 发票报销_增减 AFTER INSERT OR DELETE ON 发票报销 FOR EACH ROW EXECUTE FUNCTION "
                "发票报销_计数();"));
        }
        // This insert runs through the old trigger and raises the single row from 5 to 6, the
        // total that the conversion has to carry over.
        StoreSession(company.context())
            .record(row(QStringLiteral("1"), QStringLiteral("5")));  // an earlier desk still recording
        QVERIFY(ProvisionCompanyFolder(company.context()));
        const DatabaseConnection connection(company.context());
        // The list must consist of exactly the three new triggers; if 发票报销_增减 had survived, each
        // insert would be counted by it as well. Trigger names sort by their bytes, which puts 删
        // before 增 and 增 before 清.
        QSqlQuery triggers = connection.run(QStringLiteral(
            "SELECT string_agg(tgname, ',' ORDER BY tgname) FROM pg_trigger WHERE tgrelid = to_regclass('发票报销')"));
        QVERIFY(DatabaseConnection::next(triggers));
        QCOMPARE(triggers.value(0).toString(), QStringLiteral("发票报销_删除,发票报销_增加,发票报销_清空"));
        QSqlQuery counterRows = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销_数量"));
        QVERIFY(DatabaseConnection::next(counterRows));
        // The single row has given way to 64 slots.
        QCOMPARE(counterRows.value(0).toInt(), 64);
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("6"));
        StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("6")));
        StoreSession(company.context()).deleteReimbursement(QStringLiteral("1"), QStringLiteral("0"));
        // One insert and one deletion cancel out, so the total stays at 6 only if both new
        // triggers work.
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("6"));
    }

    // A store whose counter functions ran with their caller's rights (so a
    // desk's account had to write the counter) gets functions that run with
    // their owner's at the next start of the administrator's account.
    void counterFunctionsGainTheirOwnersRights()
    {
        Company company(QStringLiteral("postgresql"));
        // Counts those of the three counter functions that run with their owner's rights, which
        // prosecdef marks. pg_proc lists the functions of the whole database, so the query is
        // limited to the current schema; other schemas can hold functions of the same names.
        const QString definers =
            QStringLiteral("SELECT count(*) FROM pg_proc WHERE pronamespace = (SELECT oid FROM pg_namespace WHERE "
                           "nspname = current_schema()) AND prosecdef "
                           "AND proname IN ('发票报销_计数增加', '发票报销_计数删除', '发票报销_计数清空')");
        {
            const DatabaseConnection connection(company.context());
            QSqlQuery provisioned = connection.run(definers);
            QVERIFY(DatabaseConnection::next(provisioned));
            QCOMPARE(provisioned.value(0).toInt(), 3);
            // This clears prosecdef on all three and brings the store into the earlier state, so
            // the 3 found further down can only come from provisioning.
            connection.execute(QStringLiteral("ALTER FUNCTION 发票报销_计数增加() SECURITY INVOKER; "
                                              "ALTER FUNCTION 发票报销_计数删除() SECURITY INVOKER; "
                                              "ALTER FUNCTION 发票报销_计数清空() SECURITY INVOKER"));
        }
        // Recorded while the functions run with the caller's rights, so the final count covers a
        // row from before the conversion and one from after it.
        StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("1")));
        QVERIFY(ProvisionCompanyFolder(company.context()));
        const DatabaseConnection connection(company.context());
        QSqlQuery converted = connection.run(definers);
        QVERIFY(DatabaseConnection::next(converted));
        QCOMPARE(converted.value(0).toInt(), 3);
        StoreSession(company.context()).record(row(QStringLiteral("1"), QStringLiteral("2")));
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("2"));
    }

    // A statement adds its rows into a counter slot no other transaction
    // holds: a desk whose own slot another transaction holds records at once.
    // A store whose functions waited for their slot gets these at the next
    // start of the administrator's account.
    void counterSkipsASlotAnotherTransactionHolds()
    {
        Company company(QStringLiteral("postgresql"));
        {
            const DatabaseConnection connection(company.context());
            // Puts back a function that always adds to the slot chosen by the connection's process
            // number. With this one, a desk waits whenever another transaction holds that slot.
            connection.execute(QStringLiteral(
                "CREATE OR REPLACE FUNCTION 发票报销_计数增加() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                "SET search_path FROM CURRENT AS $$ DECLARE n bigint := (SELECT count(*) FROM 新增); BEGIN "
                "IF n > 0 THEN UPDATE 发票报销_数量 SET 数量 = 数量 + n WHERE 槽 = pg_backend_pid() % 64; END IF; "
                "RETURN NULL; END; $$"));
        }
        // Has to replace the function although one of that name and signature exists already;
        // otherwise the recording below would run into the timeout.
        QVERIFY(ProvisionCompanyFolder(company.context()));

        const DatabaseConnection desk(company.context());
        // A second connection is needed, since a transaction never waits for a lock that it holds
        // itself.
        const DatabaseConnection holder(company.context());
        // The slot the replaced function would have used for this desk. A process number of 1000
        // gives slot 40, because 15 times 64 is 960.
        QSqlQuery pid = desk.run(QStringLiteral("SELECT pg_backend_pid() % 64"));
        QVERIFY(DatabaseConnection::next(pid));
        holder.begin();
        // FOR UPDATE locks this one counter row until the holder's transaction ends, which happens
        // only after the desk has recorded.
        holder.run(QStringLiteral("SELECT 数量 FROM 发票报销_数量 WHERE 槽 = ? FOR UPDATE"), {pid.value(0)});
        // Limits each of the desk's statements to two seconds. Without it, a function that waited
        // for the slot would hang the test, since the lock is released only further down.
        desk.execute(QStringLiteral("SET statement_timeout = 2000"));
        QVERIFY(RecordReimbursement(desk, row(QStringLiteral("1"), QStringLiteral("1"))));
        holder.rollback();
        // The row was counted in some other slot, and the total has to include it all the same.
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("1"));
    }

    void desksProvisioningANewCompanyAtOnceBothSucceed()
    {
        // Only the program folder is set up here; the company is new to the server, so the threads
        // below compete to create everything.
        ProgramFolderFixture folder(newTaxNumber(), false, false);
        ProgramContext context = folder.context();
        context.store = testServer();
        // Atomic because the four threads add to it at the same time; each adds 1 when its call
        // returns true.
        std::atomic<int> provisioned {0};
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 4; ++desk)
            desks.emplace_back([&] { provisioned += ProvisionCompanyFolder(context); });
        // All threads must be joined before the result is read and before context, which they use
        // by reference, goes out of scope.
        for (std::thread& desk : desks)
            desk.join();
        // Each desk has to report success, also those that find the work done or under way by
        // another.
        QCOMPARE(provisioned.load(), 4);
        QVERIFY(ProvisionCompanyFolder(context));  // and again at the next start
        QCOMPARE(StoreSession(context).count(), QStringLiteral("0"));
    }

    // Each value holds one character that has a meaning of its own in SQL text or splits a name in
    // two.
    void aTaxNumberThatIsNotLettersAndDigitsIsRefused_data()
    {
        QTest::addColumn<QString>("taxNumber");
        QTest::newRow("quote") << QStringLiteral("913301000000000001\"x");
        QTest::newRow("semicolon") << QStringLiteral("913301000000000001;DROP");
        QTest::newRow("blank") << QStringLiteral("9133010000 00000001");
    }
    void aTaxNumberThatIsNotLettersAndDigitsIsRefused()
    {
        QFETCH(QString, taxNumber);
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, false, false);
        ProgramContext context = folder.context();
        // The fixture is built with its default number and only the context is changed, so the
        // folder and its log work as usual and the refusal concerns the server store alone.
        context.taxNumber = taxNumber;
        context.store = testServer();
        // The braces are needed: DatabaseConnection(context) as a statement would declare a new
        // variable named context instead of opening a connection with this one.
        QVERIFY_THROWS_EXCEPTION(StoreError, DatabaseConnection {context});
        // Provisioning reports the same refusal differently: it returns false and writes the
        // reason to the log, which the next check reads.
        QVERIFY(!ProvisionCompanyFolder(context));
        QVERIFY(folder.logLines().join(u'\n').contains(QStringLiteral("只能包含字母和数字")));
    }

    void aServerThatDoesNotAnswerIsNamedInTheMessage()
    {
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, false, false);
        ProgramContext context = folder.context();
        context.store = testServer();
        // As an absolute path the host names a socket folder for PostgreSQL's client library. This
        // one does not exist, so no server can answer, whatever runs on the machine.
        context.store.host = folder.filePath(QStringLiteral("no-server-here"));
        context.store.port = 5999;
        // A password easy to recognise, so the check below can show that it is not in the message,
        // which does name the server.
        context.store.password = QStringLiteral("secret-password");
        QElapsedTimer timer;
        timer.start();
        try {
            StoreSession(context).record(row(QStringLiteral("1"), QStringLiteral("1")));
            QFAIL("no server, no recording");
        } catch (const StoreError& error) {
            QVERIFY2(error.message().contains(context.store.serverText()), qPrintable(error.message()));
            QVERIFY(!error.message().contains(QStringLiteral("secret-password")));
        }
        // An unreachable server must be reported within ten seconds and not leave the desk
        // waiting.
        QVERIFY(timer.elapsed() < 10000);
    }
};

// Runs the tests under a QCoreApplication, which Qt's SQL drivers need, without a display.
QTEST_GUILESS_MAIN(TestStoreEngines)
#include "tst_store_engines.moc"
