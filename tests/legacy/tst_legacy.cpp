#include "base/ProgramContext.h"
#include "legacy/LegacyError.h"
#include "legacy/LegacyMigration.h"
#include "legacy/LegacyTable.h"
#include "store/Reimbursements.h"
#include "store/StoreSession.h"
#include "tests/legacy/LegacyFixtures.h"
#include "tests/store/EngineCompany.h"
#include "tests/support/EngineShell.h"
#include "tests/support/ProgramFolderFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// A row as its fixture's .csv writes it: NULL as an empty cell.
QStringList csvCellsOf(const LegacyRow& row)
{
    QStringList cells;
    for (const auto* value : {&row.invoiceCode, &row.invoiceNumber, &row.amount, &row.invoiceDate, &row.reimbursedAt,
             &row.reimburser, &row.entryMethod, &row.checkCode})
        cells.append(value->value_or(QString()));
    return cells;
}

LegacyRow rowOf(
    const QString& code, const QString& number, const std::optional<QString>& reimbursedAt, const QString& reimburser)
{
    LegacyRow row;
    row.invoiceCode = code;
    row.invoiceNumber = number;
    row.reimbursedAt = reimbursedAt;
    row.reimburser = reimburser;
    return row;
}

// A program folder whose company folder holds the given bytes as fpbx.mdb.
struct OlderInstallation {
    explicit OlderInstallation(const QByteArray& legacyContent)
        : folder(ProgramFolderFixture::DefaultTaxNumber, true, false)
    {
        WriteTestFile(legacyPath(), legacyContent);
    }
    QString legacyPath() const { return folder.companyFolder() + QStringLiteral("/fpbx.mdb"); }
    bool companyFolderHoldsOnlyTheOlderFile() const
    {
        return QDir(folder.companyFolder()).entryList(QDir::Files) == QStringList {QStringLiteral("fpbx.mdb")};
    }
    ProgramFolderFixture folder;
};

}  // namespace

class TestLegacy : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data()
    {
        QTest::addColumn<QString>("mdb");
        QTest::addColumn<QString>("csv");
        QTest::newRow("small") << QStringLiteral("legacy-small.mdb") << QStringLiteral("legacy-small.csv");
        QTest::newRow("password, read without it")
            << QStringLiteral("legacy-small-password.mdb") << QStringLiteral("legacy-small.csv");
        QTest::newRow("empty template with password") << QStringLiteral("template-empty-password.mdb") << QString();
        QTest::newRow("10000 rows") << QStringLiteral("legacy-10000.mdb") << QStringLiteral("legacy-10000.csv");
    }

    void readsEveryRowAsWritten_data() { fixtures_data(); }
    void readsEveryRowAsWritten()
    {
        QFETCH(QString, mdb);
        QFETCH(QString, csv);
        const QList<QStringList> expected = csv.isEmpty() ? QList<QStringList>() : LegacyFixtureRows(csv);
        LegacyTable table(LegacyFixture(mdb));
        QCOMPARE(table.rowCount(), qint64(expected.size()));
        QList<LegacyRow> rows;
        table.read([&](const LegacyRow& row) { rows.append(row); });
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(csvCellsOf(rows[i]), expected[i]);
            // NULL only where the .csv says so: 开票金额 and 报销时间; other empty cells are empty text.
            QCOMPARE(!rows[i].amount.has_value(), expected[i][2].isEmpty());
            QCOMPARE(!rows[i].reimbursedAt.has_value(), expected[i][4].isEmpty());
            for (const auto* text : {&rows[i].invoiceCode, &rows[i].reimburser, &rows[i].checkCode})
                QVERIFY(text->has_value());
        }
    }

    void migratesEveryRowOnce_data() { fixtures_data(); }
    void migratesEveryRowOnce()
    {
        QFETCH(QString, mdb);
        QFETCH(QString, csv);
        const QList<QStringList> expected = csv.isEmpty() ? QList<QStringList>() : LegacyFixtureRows(csv);
        const QByteArray original = ReadTestFile(LegacyFixture(mdb));
        OlderInstallation installation(original);
        const ProgramContext& context = installation.folder.context();

        const std::optional<LegacyMigration> migration = MigrateLegacyDatabase(context);
        QVERIFY(migration);
        QCOMPARE(migration->migrated, qint64(expected.size()));
        QCOMPARE(migration->duplicates, qint64(0));
        QCOMPARE(ReadTestFile(installation.legacyPath()), original);

        EngineShell connection(context);
        QSqlQuery query = connection.run(QStringLiteral(
            "SELECT 发票代码, 发票号码, CASE WHEN 开票金额 IS NULL THEN '' ELSE printf('%.2f', 开票金额) END, "
            "开票日期, "
            "报销时间, 报销人, 报销方式, 校验码, typeof(报销人), typeof(校验码) FROM 发票报销 ORDER BY rowid"));
        for (const QStringList& row : expected) {
            QVERIFY(query.next());
            QStringList stored;
            for (int column = 0; column < 8; ++column)
                stored.append(query.value(column).toString());
            QStringList wanted = row;
            if (wanted[4].isEmpty())
                wanted[4] = UnknownReimbursementTime;
            QCOMPARE(stored, wanted);
            QCOMPARE(query.value(8).toString(), QStringLiteral("text"));
            QCOMPARE(query.value(9).toString(), QStringLiteral("text"));
        }
        QVERIFY(!query.next());
        query.finish();

        // A second start finds fpbx.db and leaves it alone.
        QVERIFY(!MigrateLegacyDatabase(context));
        QSqlQuery count = connection.run(QStringLiteral("SELECT 数量 FROM 发票报销_数量"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toLongLong(), qint64(expected.size()));
    }

    void keepsTheEarliestOfDuplicates_data()
    {
        QTest::addColumn<QList<LegacyRow>>("rows");
        QTest::addColumn<QStringList>("keptReimbursers");
        const QString a = QStringLiteral("2019-04-02 00:00:00");
        const QString b = QStringLiteral("2020-01-16 09:30:00");
        QTest::newRow("none") << QList<LegacyRow> {rowOf("1", "1", a, "x"), rowOf("1", "2", a, "y"),
                                     rowOf("2", "1", a, "z")}
                              << QStringList {"x", "y", "z"};
        QTest::newRow("later one dropped")
            << QList<LegacyRow> {rowOf("1", "1", a, "x"), rowOf("1", "1", b, "y")} << QStringList {"x"};
        QTest::newRow("earlier one later in the file")
            << QList<LegacyRow> {rowOf("1", "1", b, "x"), rowOf("1", "1", a, "y")} << QStringList {"y"};
        QTest::newRow("same time: first in the file")
            << QList<LegacyRow> {rowOf("1", "1", a, "x"), rowOf("1", "1", a, "y")} << QStringList {"x"};
        QTest::newRow("a known time before none")
            << QList<LegacyRow> {rowOf("1", "1", std::nullopt, "x"), rowOf("1", "1", b, "y")} << QStringList {"y"};
        QTest::newRow("NULL and empty code are one key")
            << QList<LegacyRow> {rowOf("", "1", b, "x"), rowOf("1", "1", a, "y"),
                   [&] {
                       LegacyRow row = rowOf("", "1", a, "z");
                       row.invoiceCode.reset();
                       return row;
                   }()}
            << QStringList {"y", "z"};
        QTest::newRow("three of one key")
            << QList<LegacyRow> {rowOf("9", "9", b, "x"), rowOf("9", "9", a, "y"), rowOf("9", "9", b, "z")}
            << QStringList {"y"};
    }
    void keepsTheEarliestOfDuplicates()
    {
        QFETCH(QList<LegacyRow>, rows);
        QFETCH(QStringList, keptReimbursers);
        std::vector<LegacyRow> stream(rows.begin(), rows.end());
        QCOMPARE(DropLaterDuplicates(stream), qint64(rows.size() - keptReimbursers.size()));
        QStringList kept;
        for (const LegacyRow& row : stream)
            kept.append(*row.reimburser);
        QCOMPARE(kept, keptReimbursers);
    }

    // Keys written with blanks or full-width digits are the invoice's key, and
    // rows the rule makes one invoice keep the one reimbursed first.
    void keysAreTheKeyRulesBeforeDuplicatesAreDropped()
    {
        std::vector<LegacyRow> rows {rowOf(QStringLiteral(" 0440318001"), QStringLiteral("00000001 "),
                                         QStringLiteral("2020-01-02 00:00:00"), QStringLiteral("later")),
            rowOf(QStringLiteral("0440318001"), QStringLiteral("０００００００１"),
                QStringLiteral("2020-01-01 00:00:00"), QStringLiteral("earlier")),
            rowOf(QString(), QStringLiteral("\u300024442000000012345678"), std::nullopt, QStringLiteral("数电票"))};
        NormalizeLegacyKeys(rows, QStringLiteral("fpbx.mdb"));
        QCOMPARE(DropLaterDuplicates(rows), qint64(1));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(csvCellsOf(rows[0]).mid(0, 2), QStringList({"0440318001", "00000001"}));
        QCOMPARE(*rows[0].reimburser, QStringLiteral("earlier"));
        QCOMPARE(csvCellsOf(rows[1]).mid(0, 2), QStringList({"", "24442000000012345678"}));
    }

    // On the server an older file's rows arrive once, however many desks
    // start at once; a file that fails leaves the table as it was.
    void historyReachesTheServerOnce()
    {
        Company company(QStringLiteral("postgresql"));
        const ProgramContext& context = company.context();
        const QString legacyPath = context.companyFolder() + QStringLiteral("/fpbx.mdb");
        WriteTestFile(legacyPath, ChangedInFixture(QStringLiteral("legacy-small.mdb"), "99999999", "9999999X"));
        QVERIFY(LegacyHistoryPending(context));
        QVERIFY_THROWS_EXCEPTION(LegacyError, MigrateLegacyDatabase(context));
        QCOMPARE(StoreSession(context).count(), QStringLiteral("0"));
        QVERIFY(LegacyHistoryPending(context));

        WriteTestFile(legacyPath, ReadTestFile(LegacyFixture(QStringLiteral("legacy-small.mdb"))));
        std::atomic<int> migrations {0};
        std::vector<std::thread> desks;
        for (int i = 0; i < 3; ++i)
            desks.emplace_back([&] {
                if (const std::optional<LegacyMigration> migration = MigrateLegacyDatabase(context))
                    migrations += int(migration->migrated);
            });
        for (std::thread& desk : desks)
            desk.join();
        QCOMPARE(migrations.load(), 12);
        QVERIFY(!LegacyHistoryPending(context));
        QVERIFY(!MigrateLegacyDatabase(context));
        QCOMPARE(StoreSession(context).count(), QStringLiteral("12"));
    }

    void duplicatesInTheFileAreCountedNotStored()
    {
        // The old program could store one invoice twice; a second copy of the
        // file's rows stands for that within the row stream.
        LegacyTable table(LegacyFixture(QStringLiteral("legacy-small.mdb")));
        std::vector<LegacyRow> rows;
        table.read([&](const LegacyRow& row) { rows.push_back(row); });
        table.read([&](const LegacyRow& row) { rows.push_back(row); });
        QCOMPARE(DropLaterDuplicates(rows), qint64(12));
        QCOMPARE(rows.size(), size_t(12));
        QCOMPARE(MigrationNotice({12, 3}), QStringLiteral("已从旧数据库迁移 12 条记录，3 条重复记录未迁移"));
        QCOMPARE(MigrationNotice({12, 0}), QStringLiteral("已从旧数据库迁移 12 条记录"));
    }

    void refusesWhatCannotBeCarriedOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        const QByteArray big = ReadTestFile(LegacyFixture(QStringLiteral("legacy-10000.mdb")));
        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("not a database") << QByteArray("发票代码,发票号码\n") << QString();
        QTest::newRow("cut in the header") << big.left(100) << QString();
        QTest::newRow("cut before the table") << big.left(40000) << QString();
        QTest::newRow("cut in the rows") << big.left(700000) << QStringLiteral("行");
        QTest::newRow("last page cut") << big.left(big.size() - 4096) << QStringLiteral("行");
        QTest::newRow("another table") << RenamedInFixture(QStringLiteral("legacy-small.mdb"),
                                              QStringLiteral("发票报销"), QStringLiteral("旧票报销"))
                                       << QStringLiteral("缺少表 发票报销");
        QTest::newRow("another column") << RenamedInFixture(QStringLiteral("legacy-small.mdb"),
                                               QStringLiteral("校验码"), QStringLiteral("验证码"))
                                        << QStringLiteral("缺少列 校验码");
        QTest::newRow("a key that is no invoice's")
            << ChangedInFixture(QStringLiteral("legacy-small.mdb"), "99999999", "9999999X")
            << QStringLiteral("第 8 行发票号码“9999999X”无效");
    }
    void refusesWhatCannotBeCarriedOver()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        OlderInstallation installation(content);
        try {
            MigrateLegacyDatabase(installation.folder.context());
            QFAIL("the migration went through");
        } catch (const LegacyError& error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(installation.legacyPath())),
                qPrintable(error.message()));
            QVERIFY2(error.message().contains(cause), qPrintable(error.message()));
        }
        QVERIFY(installation.companyFolderHoldsOnlyTheOlderFile());
        QCOMPARE(ReadTestFile(installation.legacyPath()), content);
    }

    void aStoreFailureLeavesNothingBehind()
    {
        // A folder standing where the partial database goes makes writing it fail.
        OlderInstallation installation(ReadTestFile(LegacyFixture(QStringLiteral("legacy-small.mdb"))));
        const ProgramContext& context = installation.folder.context();
        QVERIFY(QDir().mkpath(context.databasePath() + QStringLiteral(".migrating/x")));
        QVERIFY_THROWS_EXCEPTION(LegacyError, MigrateLegacyDatabase(context));
        QVERIFY(!QFileInfo::exists(context.databasePath()));
    }
};

QTEST_GUILESS_MAIN(TestLegacy)
#include "tst_legacy.moc"
