// The store's operations on both engines: the embedded SQLite file and a
// schema on a real PostgreSQL server that the test run starts (its socket
// folder in FPHX_TEST_PGHOST).
#include "store/DatabaseConnection.h"
#include "store/ReimbursementSearch.h"
#include "store/Reimbursements.h"
#include "tests/store/EngineCompany.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

ReimbursementValues row(const QString& code, const QString& number, const QString& method = QStringLiteral("0"))
{
    return {number, code, ReimbursementTimeNow(), method, QStringLiteral("12345678901234567890"),
            QStringLiteral("20190409"), QStringLiteral("88.50"), QStringLiteral("张三")};
}

void addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

}  // namespace

class TestStoreEngines : public QObject {
    Q_OBJECT

    static void engines() { engineRows(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"), "the test run starts the server (scripts/test-postgresql)");
    }

    void recordingInsertsEachInvoiceKeyOnce_data() { engines(); }
    void recordingInsertsEachInvoiceKeyOnce()
    {
        QFETCH(QString, engine);
        Company company(engine);
        const QString number = QStringLiteral("12345678");
        ReimbursementValues first = row(QStringLiteral("044001900111"), number);
        first.reimbursedAt = QStringLiteral("2026-03-01 10:20:33");
        QVERIFY(RecordReimbursement(company.context(), first));
        QVERIFY(!RecordReimbursement(company.context(), row(QStringLiteral("044001900111"), number)));
        QVERIFY(RecordReimbursement(company.context(), row(QStringLiteral("044001900112"), number)));
        QCOMPARE(CountRecords(company.context()), QStringLiteral("2"));
        const std::optional<StoredReimbursement> found =
            FindReimbursement(company.context(), QStringLiteral("044001900111"), number);
        QVERIFY(found);
        QCOMPARE(found->reimbursedAt, QStringLiteral("2026-03-01 10:20:33"));
        QCOMPARE(found->reimburser, QStringLiteral("张三"));
        QVERIFY(!FindReimbursement(company.context(), QStringLiteral("44001900111"), number));
        // A plain append of a stored key fails in the database.
        QVERIFY_THROWS_EXCEPTION(StoreError, AppendReimbursement(company.context(), row(QStringLiteral("044001900111"), number)));
    }

    void countUpdateAndDeletion_data() { engines(); }
    void countUpdateAndDeletion()
    {
        QFETCH(QString, engine);
        Company company(engine);
        for (const QString& method : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")})
            QVERIFY(RecordReimbursement(company.context(), row(QStringLiteral("1"), method, method)));
        QCOMPARE(CountRecords(company.context()), QStringLiteral("3"));
        UpdateReimburser(company.context(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("李四"));
        QCOMPARE(FindReimbursement(company.context(), QStringLiteral("1"), QStringLiteral("1"))->reimburser, QStringLiteral("李四"));
        QCOMPARE(FindReimbursement(company.context(), QStringLiteral("1"), QStringLiteral("2"))->reimburser, QStringLiteral("张三"));
        DeleteReimbursement(company.context(), QStringLiteral("1"), QStringLiteral("2"));
        QCOMPARE(CountRecords(company.context()), QStringLiteral("2"));
        QVERIFY(!FindReimbursement(company.context(), QStringLiteral("1"), QStringLiteral("2")));
        QVERIFY(RecordReimbursement(company.context(), row(QStringLiteral("1"), QStringLiteral("2"))));
    }

    void valuesTheColumnsRefuseAreNotRecorded_data()
    {
        addEngineColumn();
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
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
        };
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
        QString* fields[] = {&values.invoiceNumber, &values.invoiceCode, &values.reimbursedAt, &values.entryMethod,
                             &values.checkCode,     &values.invoiceDate, &values.amount,       &values.reimburser};
        *fields[field] = value;
        QVERIFY_THROWS_EXCEPTION(StoreError, RecordReimbursement(company.context(), values));
        QCOMPARE(CountRecords(company.context()), QStringLiteral("0"));
        QVERIFY(RecordReimbursement(company.context(), row(QStringLiteral("1"), QStringLiteral("1"))));
    }

    void searchFindsByReimburserAndDay_data() { engines(); }
    void searchFindsByReimburserAndDay()
    {
        QFETCH(QString, engine);
        Company company(engine);
        ReimbursementValues older = row(QStringLiteral("1"), QStringLiteral("1"));
        older.reimbursedAt = QStringLiteral("2026-03-01 23:59:59");
        ReimbursementValues newer = row(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"));
        newer.reimbursedAt = QStringLiteral("2026-03-02 00:00:00");
        newer.reimburser = QStringLiteral("李四");
        QVERIFY(RecordReimbursement(company.context(), older));
        QVERIFY(RecordReimbursement(company.context(), newer));

        ReimbursementFilter filter;
        filter.reimburser = QStringLiteral("三");
        filter.reimbursedFrom = filter.reimbursedTo = QDate(2026, 3, 1);
        DatabaseConnection connection(company.context());
        const SqlStatement search = ReimbursementSearch(filter, std::nullopt, 10);
        QSqlQuery rows = connection.run(search.text, search.values);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(SearchInvoiceNumber).toString(), QStringLiteral("1"));
        QCOMPARE(rows.value(SearchReimburser).toString(), QStringLiteral("张三"));
        QCOMPARE(rows.value(SearchEntryMethod).toString(), QStringLiteral("扫描"));
        QVERIFY(!DatabaseConnection::next(rows));

        const SqlStatement all = ReimbursementSearch({}, std::nullopt, 10);
        QSqlQuery newestFirst = connection.run(all.text, all.values);
        QVERIFY(newestFirst.next());
        QCOMPARE(newestFirst.value(SearchEntryMethod).toString(), QStringLiteral("手工录入"));
        QSqlQuery count = connection.run(ReimbursementSearchCount({}).text);
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 2);
    }

    void batchesInTransactionsKeepTheirCounts_data() { engines(); }
    void batchesInTransactionsKeepTheirCounts()
    {
        QFETCH(QString, engine);
        Company company(engine);
        QVERIFY(RecordReimbursement(company.context(), row(QStringLiteral("1"), QStringLiteral("5"))));
        DatabaseConnection connection(company.context());
        ReimbursementStatements statements(connection);
        QVERIFY(connection.database().transaction());
        int stored = 0;
        for (int i = 0; i < 10; ++i)
            stored += statements.record(row(QStringLiteral("1"), QString::number(i % 8)));
        connection.commit();
        QCOMPARE(stored, 7);  // 0 to 7 without 5, which was stored before
        QVERIFY(statements.find(QStringLiteral("1"), QStringLiteral("7")));
        QCOMPARE(CountRecords(company.context()), QStringLiteral("8"));

        // A batch rolled back leaves nothing and the count as it was.
        QVERIFY(connection.database().transaction());
        QVERIFY(statements.record(row(QStringLiteral("2"), QStringLiteral("1"))));
        QVERIFY(connection.database().rollback());
        QCOMPARE(CountRecords(company.context()), QStringLiteral("8"));
    }

    void desksProvisioningANewCompanyAtOnceBothSucceed()
    {
        ProgramFolderFixture folder(newTaxNumber(), false, false);
        ProgramContext context = folder.context();
        context.store = testServer();
        std::atomic<int> provisioned{0};
        std::vector<std::thread> desks;
        for (int desk = 0; desk < 4; ++desk)
            desks.emplace_back([&] { provisioned += ProvisionCompanyFolder(context); });
        for (std::thread& desk : desks)
            desk.join();
        QCOMPARE(provisioned.load(), 4);
        QVERIFY(ProvisionCompanyFolder(context));  // and again at the next start
        QCOMPARE(CountRecords(context), QStringLiteral("0"));
    }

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
        context.taxNumber = taxNumber;
        context.store = testServer();
        QVERIFY_THROWS_EXCEPTION(StoreError, DatabaseConnection{context});
        QVERIFY(!ProvisionCompanyFolder(context));
        QVERIFY(folder.logLines().join(u'\n').contains(QStringLiteral("只能包含字母和数字")));
    }

    void aServerThatDoesNotAnswerIsNamedInTheMessage()
    {
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, false, false);
        ProgramContext context = folder.context();
        context.store = testServer();
        context.store.host = folder.filePath(QStringLiteral("no-server-here"));
        context.store.port = 5999;
        context.store.password = QStringLiteral("secret-password");
        QElapsedTimer timer;
        timer.start();
        try {
            RecordReimbursement(context, row(QStringLiteral("1"), QStringLiteral("1")));
            QFAIL("no server, no recording");
        } catch (const StoreError& error) {
            QVERIFY2(error.message().contains(context.store.serverText()), qPrintable(error.message()));
            QVERIFY(!error.message().contains(QStringLiteral("secret-password")));
        }
        QVERIFY(timer.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestStoreEngines)
#include "tst_store_engines.moc"
