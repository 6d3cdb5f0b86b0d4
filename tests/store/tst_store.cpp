/*
 * Checks the store on a database file: each test builds its own program folder, changes it through
 * AppendRow, StoreSession, ReimbursementStatements or plain SQL, then reads the result back. The
 * first tests cover how ProvisionCompanyFolder turns the template into a company's database, the
 * later ones what the table accepts, how values are kept and what a look-up or count answers. A
 * store failure arrives as StoreError, and the message the operator sees is often compared word
 * for word. Because no folder is shared, a test may run alone or in any order.
 */
#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"
#include "tests/store/AppendRow.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <thread>

namespace {

// Takes the code before the number, while ReimbursementValues starts with the number, so the first
// two values change places. The time is that of the call, so rows made in a loop may share a
// second; only code and number keep them apart.
ReimbursementValues row(const QString& code, const QString& number, const QString& method = QStringLiteral("0"))
{
    return {number, code, ReimbursementTimeNow(), method, QStringLiteral("12345678901234567890"),
        QStringLiteral("20190409"), QStringLiteral("88.50"), QStringLiteral("张三")};
}

QString storedValue(
    const ProgramFolderFixture& folder, const QString& column, const QString& code, const QString& number)
{
    DatabaseConnection connection(folder.context());
    // A placeholder can stand for a value but not for a column name, so the column is joined into
    // the text and only the key is bound.
    QSqlQuery query = connection.run(QStringLiteral("SELECT ") + column + QStringLiteral(", typeof(") + column +
            QStringLiteral(") FROM 发票报销 WHERE 发票代码 = ? AND 发票号码 = ?"),
        {code, number});
    return query.next() ? query.value(0).toString() + u'|' + query.value(1).toString() : QStringLiteral("<none>");
}

}  // namespace

class TestStore : public QObject {
    Q_OBJECT

private slots:
    void newCompanyFolderGetsTheTemplate()
    {
        // The fixture has already provisioned the company folder when its constructor returns. A
        // count of 0, rather than an error, shows that the copied template brings the table with
        // it.
        ProgramFolderFixture folder;
        QVERIFY(QFileInfo::exists(folder.databasePath()));
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("0"));
    }

    void existingDatabaseIsNeverOverwritten()
    {
        ProgramFolderFixture folder;
        AppendRow(folder.context(), row(QStringLiteral("044001900111"), QStringLiteral("00000001")));
        // The template now holds plain text, so copying it over the database would lose the row or
        // make the count fail. A count of 1 therefore proves that provisioning left the file
        // alone.
        WriteTestFile(folder.filePath(QStringLiteral("database/fpbx.db")), "a changed template");
        QVERIFY(ProvisionCompanyFolder(folder.context()));
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("1"));
    }

    void noTemplateStartsAndTheFirstOperationReportsTheDatabasesError()
    {
        // With both flags false the folder has no template and is not provisioned yet, so the test
        // makes that call itself. A missing template still counts as success: the company folder
        // appears, the database does not.
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, false, false);
        QVERIFY(ProvisionCompanyFolder(folder.context()));
        QVERIFY(QFileInfo(folder.companyFolder()).isDir());
        QVERIFY(!QFileInfo::exists(folder.databasePath()));
        try {
            StoreSession(folder.context()).find(QStringLiteral("1"), QStringLiteral("2"));
            QFAIL("a look-up without a database must fail");
        } catch (const StoreError& error) {
            QCOMPARE(error.message(), QStringLiteral("无法打开数据库文件（%1）").arg(folder.databasePath()));
        }
        QVERIFY(!QFileInfo::exists(folder.databasePath()));  // never created by the failed look-up
    }

    // The template's name must match letter for letter. FPBX.DB counts as no template at all, so
    // provisioning succeeds and leaves the company folder empty.
    void templateInAnotherLetterCaseIsNotCopied()
    {
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, false, false);
        QDir(folder.path()).mkdir(QStringLiteral("database"));
        QVERIFY(
            QFile::copy(ProgramFolderFixture::stagedTemplate(), folder.filePath(QStringLiteral("database/FPBX.DB"))));
        QVERIFY(ProvisionCompanyFolder(folder.context()));
        QVERIFY(QDir(folder.companyFolder()).isEmpty());
    }

    void aTemplateThatCannotBeCopiedFailsProvisioning()
    {
        ProgramFolderFixture folder(ProgramFolderFixture::DefaultTaxNumber, true, false);
        // A plain file on the folder's path keeps the directory from being made. Unlike a missing
        // template, a template that is there but cannot be put in place makes provisioning return
        // false.
        WriteTestFile(folder.companyFolder(), "a file where the company folder belongs");
        QVERIFY(!ProvisionCompanyFolder(folder.context()));
    }

    void aFileThatIsNotADatabaseReportsTheDatabasesMessage()
    {
        ProgramFolderFixture folder;
        // An SQLite file begins with a fixed header, which these 4096 bytes lack. Both the count
        // and the look-up must throw; an empty answer from the look-up would pass for "not
        // reimbursed".
        WriteTestFile(folder.databasePath(), QByteArray(4096, 'x'));
        try {
            StoreSession(folder.context()).count();
            QFAIL("counting in a broken file must fail");
        } catch (const StoreError& error) {
            QCOMPARE(error.message(), QStringLiteral("数据库文件已损坏或不是数据库（%1）").arg(folder.databasePath()));
        }
        QVERIFY_THROWS_EXCEPTION(
            StoreError, StoreSession(folder.context()).find(QStringLiteral("1"), QStringLiteral("2")));
    }

    void theInvoiceKeyIsCodeAndNumber()
    {
        ProgramFolderFixture folder;
        const QString number = QStringLiteral("12345678");
        AppendRow(folder.context(), row(QStringLiteral("044001900111"), number));
        AppendRow(folder.context(), row(QStringLiteral("044001900112"), number));
        QVERIFY(StoreSession(folder.context()).find(QStringLiteral("044001900111"), number));
        QVERIFY(StoreSession(folder.context()).find(QStringLiteral("044001900112"), number));
        // Codes are compared as text: 44001900111 is the same number as 044001900111 but another
        // key. The next check drops the last digit of the number, so a partial match is no match
        // either.
        QVERIFY(!StoreSession(folder.context()).find(QStringLiteral("44001900111"), number));
        QVERIFY(!StoreSession(folder.context()).find(QStringLiteral("044001900111"), QStringLiteral("1234567")));
        // A second append of a stored key fails in the database rather than storing a duplicate.
        QVERIFY_THROWS_EXCEPTION(StoreError, AppendRow(folder.context(), row(QStringLiteral("044001900111"), number)));
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("2"));
    }

    // Stores one row for each of the methods 0, 1 and 2, to show that the count does not depend on
    // the method. Deleting number 2 takes the count from 3 to 2 and leaves the other rows of code
    // 1.
    void countFollowsEveryEntryMethodAndDeletion()
    {
        ProgramFolderFixture folder;
        AppendRow(folder.context(), row(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")));
        AppendRow(folder.context(), row(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")));
        AppendRow(folder.context(), row(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2")));
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("3"));
        StoreSession(folder.context()).deleteReimbursement(QStringLiteral("1"), QStringLiteral("2"));
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("2"));
        QVERIFY(!StoreSession(folder.context()).find(QStringLiteral("1"), QStringLiteral("2")));
    }

    void valuesAreStoredByTheirColumnsType()
    {
        ProgramFolderFixture folder;
        AppendRow(folder.context(), row(QStringLiteral("044001900111"), QStringLiteral("00000001")));
        // The amount is handed over as the text "88.50" but kept as a number, so its last zero is
        // gone when it is read back. The code further down stays text and keeps its leading zero.
        QCOMPARE(
            storedValue(folder, QStringLiteral("开票金额"), QStringLiteral("044001900111"), QStringLiteral("00000001")),
            QStringLiteral("88.5|real"));
        QCOMPARE(
            storedValue(folder, QStringLiteral("报销方式"), QStringLiteral("044001900111"), QStringLiteral("00000001")),
            QStringLiteral("0|integer"));
        QCOMPARE(
            storedValue(folder, QStringLiteral("发票代码"), QStringLiteral("044001900111"), QStringLiteral("00000001")),
            QStringLiteral("044001900111|text"));
        const QString time =
            storedValue(folder, QStringLiteral("报销时间"), QStringLiteral("044001900111"), QStringLiteral("00000001"));
        // The time differs with each run, so its form is checked instead of its value. The end of
        // the pattern matches the type that storedValue adds after the bar.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\|text$"))
                     .match(time)
                     .hasMatch(),
            qPrintable(time));
        // An update writes through another statement than an append, so the type of the reimburser
        // is checked after it as well.
        StoreSession(folder.context())
            .updateReimburser(QStringLiteral("044001900111"), QStringLiteral("00000001"), QStringLiteral("李四"));
        QCOMPARE(
            storedValue(folder, QStringLiteral("报销人"), QStringLiteral("044001900111"), QStringLiteral("00000001")),
            QStringLiteral("李四|text"));
        QCOMPARE(
            storedValue(folder, QStringLiteral("开票日期"), QStringLiteral("044001900111"), QStringLiteral("00000001")),
            QStringLiteral("20190409|text"));
    }

    void valuesTheColumnsRefuseAreNotAppended_data()
    {
        // The number is a position in the fields array of the test below: 6 is the amount, 2 the
        // time. The bad values are near misses, such as 30 February in the right format, or 51
        // characters where 50 are allowed.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("amount not a number") << 6 << QStringLiteral("88,50");
        QTest::newRow("amount finer than a cent") << 6 << QStringLiteral("1.005");
        QTest::newRow("time not a date") << 2 << QStringLiteral("2019-02-30 10:00:00");
        QTest::newRow("time with fractions") << 2 << QStringLiteral("2019-04-09 09:05:03.750");
        QTest::newRow("method not an integer") << 3 << QStringLiteral("x");
        QTest::newRow("code longer than 50") << 1 << QString(51, u'1');
        QTest::newRow("reimburser longer than 50") << 7 << QString(51, u'张');
    }
    void valuesTheColumnsRefuseAreNotAppended()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        ProgramFolderFixture folder;
        ReimbursementValues values = row(QStringLiteral("1"), QStringLiteral("1"));
        // This order must stay the same as that of the column names below, since one index picks
        // from both: 6 changes the amount and expects 开票金额 in the message.
        QString* fields[] = {&values.invoiceNumber, &values.invoiceCode, &values.reimbursedAt, &values.entryMethod,
            &values.checkCode, &values.invoiceDate, &values.amount, &values.reimburser};
        *fields[field] = value;
        try {
            AppendRow(folder.context(), values);
            QFAIL("the value must be refused");
        } catch (const StoreError& error) {
            // The operator's words, naming the column.
            static const char* const columns[] = {
                "发票号码", "发票代码", "报销时间", "报销方式", "校验码", "开票日期", "开票金额", "报销人"};
            QCOMPARE(error.message(), QStringLiteral("值不符合规则（%1）").arg(QString::fromUtf8(columns[field])));
        }
        // A refused row must leave nothing behind, not even its valid values.
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("0"));
    }

    void anEmptyAmountIsStoredAsNone()
    {
        ProgramFolderFixture folder;
        ReimbursementValues values = row(QStringLiteral("1"), QStringLiteral("1"));
        // No amount becomes NULL, neither 0 nor empty text, so it cannot be mistaken for an
        // invoice of zero.
        values.amount.clear();
        AppendRow(folder.context(), values);
        QCOMPARE(storedValue(folder, QStringLiteral("开票金额"), QStringLiteral("1"), QStringLiteral("1")),
            QStringLiteral("|null"));
    }

    void emptyReimburserAndCheckCodeAreStoredAsEmptyText()
    {
        ProgramFolderFixture folder;
        ReimbursementValues values = row(QStringLiteral("1"), QStringLiteral("1"));
        // Qt binds a null QString as NULL, so the store has to turn these two into empty text
        // itself. The amount above is treated the other way.
        values.reimburser = QString();
        values.checkCode = QString();
        AppendRow(folder.context(), values);
        QCOMPARE(storedValue(folder, QStringLiteral("报销人"), QStringLiteral("1"), QStringLiteral("1")),
            QStringLiteral("|text"));
        QCOMPARE(storedValue(folder, QStringLiteral("校验码"), QStringLiteral("1"), QStringLiteral("1")),
            QStringLiteral("|text"));
    }

    void theLookUpTellsWhenAndForWhom()
    {
        ProgramFolderFixture folder;
        // An invoice may have no code, only a number of 20 digits. In SQL nothing equals NULL, so
        // the look-up finds this row only if the empty code is stored and compared as empty text.
        ReimbursementValues values = row(QString(), QStringLiteral("24442000000012345678"));
        values.reimbursedAt = QStringLiteral("2026-03-01 10:20:33");
        values.reimburser = QStringLiteral("张三");
        AppendRow(folder.context(), values);
        const std::optional<StoredReimbursement> found =
            StoreSession(folder.context()).find(QString(), QStringLiteral("24442000000012345678"));
        QVERIFY(found);
        QCOMPARE(found->reimbursedAt, QStringLiteral("2026-03-01 10:20:33"));
        QCOMPARE(found->reimburser, QStringLiteral("张三"));
        // A NULL that an older program left reads as empty.
        DatabaseConnection(folder.databasePath()).run(QStringLiteral("UPDATE 发票报销 SET 报销人 = NULL"));
        // QString treats null and empty as equal, so this shows only that the name is empty, not
        // which of the two it is.
        QCOMPARE(StoreSession(folder.context()).find(QString(), QStringLiteral("24442000000012345678"))->reimburser,
            QString());
    }

    // A row that cannot be read is an error, never "not reimbursed yet".
    void anUnreadableRowIsNoMissingRow()
    {
        ProgramFolderFixture folder;
        {
            // The block closes this connection before the file is damaged. One transaction around
            // the 3000 appends spares a commit for each row, and that many rows spread the table
            // over enough pages to have a middle one.
            DatabaseConnection connection(folder.context());
            connection.execute(QStringLiteral("BEGIN"));
            ReimbursementStatements statements(connection);
            for (int i = 0; i < 3000; ++i)
                statements.append(row(QStringLiteral("044001900111"), QString::number(i)));
            connection.execute(QStringLiteral("COMMIT"));
        }
        DamageMiddleTablePage(folder.context());
        int failed = 0;
        DatabaseConnection connection(folder.context());
        ReimbursementStatements statements(connection);
        for (int i = 0; i < 3000; ++i) {
            try {
                // A look-up that answers "no row" for a damaged one fails here at once. Both ways
                // are tried, a new session for each key and statements kept open across all of
                // them; if the first throws, the second is skipped for that key.
                QVERIFY(StoreSession(folder.context()).find(QStringLiteral("044001900111"), QString::number(i)));
                QVERIFY(statements.find(QStringLiteral("044001900111"), QString::number(i)));
            } catch (const StoreError&) {
                ++failed;
            }
        }
        // Without a failure the damage hit no row that was read, and the loop above would have
        // proved nothing.
        QVERIFY(failed > 0);
    }

    void twoThreadsAppendWithoutLosingARow()
    {
        ProgramFolderFixture folder;
        QString failure;
        // Each thread uses its own code, so the 2 × 100 keys never clash and the count must be
        // 200. The error is caught inside, because an exception that leaves a std::thread's
        // function ends the whole program.
        auto append = [&](const QString& code) {
            try {
                for (int i = 0; i < 100; ++i)
                    AppendRow(folder.context(), row(code, QString::number(i)));
            } catch (const StoreError& error) {
                failure = error.message();
            }
        };
        std::thread a(append, QStringLiteral("A"));
        std::thread b(append, QStringLiteral("B"));
        a.join();
        b.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(StoreSession(folder.context()).count(), QStringLiteral("200"));
    }
};

// No window is needed, so the tests run under a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
