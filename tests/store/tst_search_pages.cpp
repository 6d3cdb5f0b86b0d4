// A search read page by page on both engines: the pages join up with no row
// lost or repeated, in the order of the search, while many rows share one
// second and while other desks add and delete rows between pages; and every
// page is read through the index, without sorting the table.
#include "store/SearchPages.h"
#include "store/StoreSession.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/ReimbursementStatements.h"
#include "tests/store/EngineCompany.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QTest>

#include <algorithm>
#include <tuple>

Q_DECLARE_METATYPE(ReimbursementFilter)

namespace {

// The order of a search, as text: "报销时间|发票代码|发票号码".
using Key = QString;

Key keyOf(const QString& at, const QString& code, const QString& number)
{
    return at + u'|' + code + u'|' + number;
}

Key keyOf(const SearchPages::Row& row)
{
    return keyOf(
        row[SearchReimbursedAt].toString(), row[SearchInvoiceCode].toString(), row[SearchInvoiceNumber].toString());
}

// Newest first, then code and number descending: the keys are fixed-width
// digits, so text order is the search's order on both engines.
void sortAsSearched(QStringList& keys)
{
    std::sort(keys.begin(), keys.end(), std::greater<>());
}

ReimbursementValues value(const QString& at, const QString& code, const QString& number, const QString& reimburser)
{
    return {number, code, at, QStringLiteral("0"), QString(), QStringLiteral("20260301"), QStringLiteral("1.00"),
        reimburser};
}

// 24 rows on each of three seconds, the last second of 1 March, midnight after
// it and one morning second; codes and numbers interleaved so that rows of one
// second differ in either.
QList<ReimbursementValues> manyInOneSecond()
{
    const QStringList seconds {QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("2026-03-01 23:59:59"),
        QStringLiteral("2026-03-02 00:00:00")};
    QList<ReimbursementValues> rows;
    for (int i = 0; i < 72; ++i)
        rows << value(seconds[i % 3], QStringLiteral("04400190000%1").arg(i % 4),
            QStringLiteral("%1").arg(i, 8, 10, QChar(u'0')),
            i % 5 == 0 ? QStringLiteral("李四") : QStringLiteral("张三"));
    return rows;
}

void store(const ProgramContext& context, const QList<ReimbursementValues>& rows)
{
    DatabaseConnection connection(context);
    ReimbursementStatements statements(connection);
    connection.execute(QStringLiteral("BEGIN"));
    for (const ReimbursementValues& row : rows)
        QVERIFY(statements.record(row));
    connection.execute(QStringLiteral("COMMIT"));
}

QStringList readAll(const DatabaseConnection& connection, SearchPages& pages, int limit)
{
    QStringList keys;
    while (!pages.atEnd()) {
        const QList<SearchPages::Row> page = pages.next(connection, limit);
        if (page.size() > limit || (page.size() < limit && !pages.atEnd()))
            return {QStringLiteral("page of %1 rows, not at the end").arg(page.size())};
        for (const SearchPages::Row& row : page)
            keys << keyOf(row);
    }
    return keys;
}

// The statement with its values written in, as the database explains it.
QString explained(const DatabaseConnection& connection, const SqlStatement& statement)
{
    if (!connection.onServer()) {
        QSqlQuery plan = connection.run(QStringLiteral("EXPLAIN QUERY PLAN ") + statement.text, statement.values);
        QStringList lines;
        while (DatabaseConnection::next(plan))
            lines << plan.value(3).toString();
        return lines.join(u'\n');
    }
    QString text = statement.text;
    const QSqlDriver* driver = connection.database().driver();
    for (const QVariant& value : statement.values) {
        QSqlField field(QString(), value.metaType());
        field.setValue(value);
        text.replace(text.indexOf(u'?'), 1, driver->formatValue(field));
    }
    // Plans that scan the whole table or sort it are the last resort.
    connection.execute(QStringLiteral("SET enable_seqscan = off"));
    connection.execute(QStringLiteral("SET enable_bitmapscan = off"));
    connection.execute(QStringLiteral("SET enable_sort = off"));
    QSqlQuery plan(connection.database());  // not prepared: the server does not prepare EXPLAIN
    if (!plan.exec(QStringLiteral("EXPLAIN ") + text))
        return plan.lastError().text();
    QStringList lines;
    while (DatabaseConnection::next(plan))
        lines << plan.value(0).toString();
    return lines.join(u'\n');
}

QStringList indexesOf(const DatabaseConnection& connection)
{
    QSqlQuery names = connection.run(connection.onServer()
            ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                             "AND tablename = '发票报销' ORDER BY 1")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                             "AND tbl_name = '发票报销' AND sql IS NOT NULL ORDER BY 1"));
    QStringList list;
    while (DatabaseConnection::next(names))
        list << names.value(0).toString();
    return list;
}

const QString SearchIndex = QStringLiteral("发票报销_报销时间_发票");

}  // namespace

class TestSearchPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST"),
            "the test run starts the server (scripts/test-postgresql)");
    }

    void pagesJoinUpWhenManyRowsShareASecond_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<ReimbursementFilter>("filter");
        QTest::addColumn<QString>("firstSecond");  // the rows kept: from this second
        QTest::addColumn<QString>("lastSecond");  // to this one
        QTest::addColumn<QString>("reimburser");  // and of this reimburser, when not empty
        QTest::addColumn<int>("limit");
        const QDate march1(2026, 3, 1);
        ReimbursementFilter lastDay;
        lastDay.reimbursedTo = march1;
        ReimbursementFilter oneDay = lastDay;
        oneDay.reimbursedFrom = march1;
        ReimbursementFilter reimburser;
        reimburser.reimburser = QStringLiteral("李");
        const QString first = QStringLiteral("2026-03-01 08:00:00");
        const QString last = QStringLiteral("2026-03-02 00:00:00");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            for (int limit : {1, 7, 24, 100}) {
                QTest::addRow("%s, everything, pages of %d", qPrintable(engine), limit)
                    << engine << ReimbursementFilter {} << first << last << QString() << limit;
                QTest::addRow("%s, up to a last day, pages of %d", qPrintable(engine), limit)
                    << engine << lastDay << first << QStringLiteral("2026-03-01 23:59:59") << QString() << limit;
            }
            QTest::addRow("%s, one day, pages of 5", qPrintable(engine))
                << engine << oneDay << first << QStringLiteral("2026-03-01 23:59:59") << QString() << 5;
            QTest::addRow("%s, a reimburser, pages of 4", qPrintable(engine))
                << engine << reimburser << first << last << QStringLiteral("李四") << 4;
        }
    }
    void pagesJoinUpWhenManyRowsShareASecond()
    {
        QFETCH(QString, engine);
        QFETCH(ReimbursementFilter, filter);
        QFETCH(QString, firstSecond);
        QFETCH(QString, lastSecond);
        QFETCH(QString, reimburser);
        QFETCH(int, limit);
        Company company(engine);
        const QList<ReimbursementValues> rows = manyInOneSecond();
        store(company.context(), rows);
        QStringList expected;
        for (const ReimbursementValues& row : rows) {
            if (row.reimbursedAt >= firstSecond && row.reimbursedAt <= lastSecond &&
                (reimburser.isEmpty() || row.reimburser == reimburser))
                expected << keyOf(row.reimbursedAt, row.invoiceCode, row.invoiceNumber);
        }
        sortAsSearched(expected);

        DatabaseConnection connection(company.context());
        SearchPages pages(filter);
        QCOMPARE(readAll(connection, pages, limit), expected);
        QVERIFY(pages.next(connection, limit).isEmpty());
    }

    // Between two pages other desks record, delete and correct rows: every row
    // that stays is read once, a row recorded behind the last one read is read
    // too, one recorded ahead of it is not (it is newer than the search).
    void pagesJoinUpWhileOthersWrite_data() { engineRows(); }
    void pagesJoinUpWhileOthersWrite()
    {
        QFETCH(QString, engine);
        Company company(engine);
        store(company.context(), manyInOneSecond());
        DatabaseConnection window(company.context());
        SearchPages pages({});
        QStringList read;
        for (const SearchPages::Row& row : pages.next(window, 33))
            read << keyOf(row);
        // After the 24 rows of midnight, the last second of 1 March: its six
        // rows of code ...03 and three of code ...02.
        const QString second = QStringLiteral("2026-03-01 23:59:59");
        const QString code = QStringLiteral("044001900002");
        QCOMPARE(read.last(), keyOf(second, code, QStringLiteral("00000046")));

        const ProgramContext& desk = company.context();
        StoreSession(desk).deleteReimbursement(read[3].section(u'|', 1, 1), read[3].section(u'|', 2, 2));
        // Unread rows: one deleted, one corrected; new rows on both sides of the position.
        StoreSession(desk).deleteReimbursement(QStringLiteral("044001900001"), QStringLiteral("00000001"));
        StoreSession(desk).updateReimburser(
            QStringLiteral("044001900000"), QStringLiteral("00000000"), QStringLiteral("王五"));
        const QString six = QStringLiteral("赵六");
        const ReimbursementValues behind[] = {value(second, code, QStringLiteral("00000045"), six),
            value(second, QStringLiteral("044001900001"), QStringLiteral("99999999"), six),
            value(QStringLiteral("2026-03-01 09:00:00"), code, QStringLiteral("90000000"), six)};
        const ReimbursementValues ahead[] = {value(second, code, QStringLiteral("00000047"), six),
            value(second, QStringLiteral("044001900003"), QStringLiteral("90000000"), six),
            value(QStringLiteral("2026-03-03 00:00:00"), code, QStringLiteral("90000001"), six)};
        store(desk,
            QList<ReimbursementValues>(std::begin(behind), std::end(behind)) +
                QList<ReimbursementValues>(std::begin(ahead), std::end(ahead)));

        QStringList rest;
        QString corrected;
        while (!pages.atEnd()) {
            for (const SearchPages::Row& row : pages.next(window, 20)) {
                rest << keyOf(row);
                if (row[SearchInvoiceCode].toString() == QStringLiteral("044001900000") &&
                    row[SearchInvoiceNumber].toString() == QStringLiteral("00000000"))
                    corrected = row[SearchReimburser].toString();
            }
        }
        QStringList expected;
        QSqlQuery stored = window.run(QStringLiteral("SELECT 报销时间, 发票代码, 发票号码 FROM 发票报销"));
        while (DatabaseConnection::next(stored)) {
            const Key key = keyOf(stored.value(0).toString(), stored.value(1).toString(), stored.value(2).toString());
            if (key < read.last())
                expected << key;
        }
        sortAsSearched(expected);
        QCOMPARE(rest, expected);
        for (const ReimbursementValues& row : behind)
            QVERIFY(rest.contains(keyOf(row.reimbursedAt, row.invoiceCode, row.invoiceNumber)));
        for (const ReimbursementValues& row : ahead)
            QVERIFY(!rest.contains(keyOf(row.reimbursedAt, row.invoiceCode, row.invoiceNumber)));
        QVERIFY(!rest.contains(keyOf(second, QStringLiteral("044001900001"), QStringLiteral("00000001"))));
        QCOMPARE(corrected, QStringLiteral("王五"));
        QCOMPARE(read.size() + rest.size(), 72 - 1 + 3);  // 72 stored, 1 unread deleted, 3 recorded behind
        for (const Key& key : read)
            QVERIFY(!rest.contains(key));
    }

    // The first page and a later one, with and without a 报销时间 range, are
    // read through the index in the search's order: no table scan, no sort.
    void pagesAreReadThroughTheIndex_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<ReimbursementFilter>("filter");
        QTest::addColumn<bool>("later");
        ReimbursementFilter days;
        days.reimbursedFrom = QDate(2026, 2, 1);
        days.reimbursedTo = QDate(2026, 3, 1);
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            QTest::addRow("%s, first page", qPrintable(engine)) << engine << ReimbursementFilter {} << false;
            QTest::addRow("%s, later page", qPrintable(engine)) << engine << ReimbursementFilter {} << true;
            QTest::addRow("%s, first page of a range", qPrintable(engine)) << engine << days << false;
            QTest::addRow("%s, later page of a range", qPrintable(engine)) << engine << days << true;
        }
    }
    void pagesAreReadThroughTheIndex()
    {
        QFETCH(QString, engine);
        QFETCH(ReimbursementFilter, filter);
        QFETCH(bool, later);
        Company company(engine);
        const std::optional<SearchPosition> after = later
            ? std::optional(
                  SearchPosition {QStringLiteral("2026-02-20 10:00:00"), QStringLiteral("1"), QStringLiteral("2")})
            : std::nullopt;
        const DatabaseConnection connection(company.context());
        const QString plan = explained(connection, ReimbursementSearch(filter, after, 256));
        QVERIFY2(plan.contains(SearchIndex), qPrintable(plan));
        QVERIFY2(
            !plan.contains(QStringLiteral("Sort")) && !plan.contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan));
        if (later || filter.reimbursedTo) {
            // The position bounds the index range itself, not a filter on what it reads.
            const bool onServer = engine == QLatin1String("postgresql");
            const QStringList range =
                plan.split(u'\n').filter(onServer ? QStringLiteral("Index Cond") : QStringLiteral("SEARCH"));
            QVERIFY2(range.size() == 1, qPrintable(plan));
            QVERIFY2(
                range[0].contains(onServer ? QStringLiteral("ROW(") : QStringLiteral("(报销时间,发票代码,发票号码)<")),
                qPrintable(plan));
        }
    }

    // A store made before the search read its pages through the index on
    // (报销时间, 发票代码, 发票号码) gets it at the next start, once, in place of
    // the index on 报销时间 alone, and keeps every row.
    void anOlderStoreGetsTheSearchIndex_data() { engineRows(); }
    void anOlderStoreGetsTheSearchIndex()
    {
        QFETCH(QString, engine);
        Company company(engine);
        store(company.context(), manyInOneSecond());
        {
            const DatabaseConnection connection(company.context());
            connection.execute(QStringLiteral("DROP INDEX ") + SearchIndex);
            connection.execute(QStringLiteral("CREATE INDEX 发票报销_报销时间 ON 发票报销 (报销时间)"));
        }
        QVERIFY(ProvisionCompanyFolder(company.context()));
        QVERIFY(ProvisionCompanyFolder(company.context()));
        const DatabaseConnection connection(company.context());
        QCOMPARE(indexesOf(connection), (QStringList {QStringLiteral("发票报销_发票"), SearchIndex}));
        QCOMPARE(StoreSession(company.context()).count(), QStringLiteral("72"));
        QVERIFY(company.folder().logLines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSearchPages)
#include "tst_search_pages.moc"
