// The search statement of the records window, run against a real company database.
#include "records/RecordsModel.h"
#include "records/RecordsStore.h"
#include "store/ReimbursementSearch.h"
#include "store/SearchPages.h"
#include "store/StoreSession.h"
#include "tests/records/ModelWaits.h"
#include "tests/records/RecordsFixture.h"
#include "tests/support/EngineShell.h"

#include <QtTest>

// Checks how reimbursement records are searched, from the SQL text up to the model behind the
// grid. Before each test a fresh program folder with a database is set up and filled with six
// rows, and it is dropped again afterwards. The filter tests read keys page by page through a
// store session and compare them with a separate count. The statement tests need no database and
// compare text and bound values. The model tests start a search through RecordsStore, wait for a
// batch to arrive and then look at the rows.
Q_DECLARE_METATYPE(ReimbursementFilter)

namespace {

// Holds both kinds of quote and both LIKE wildcards. One stored row has exactly this as code and
// number, and another has x'1"ab, which the same text would also match if it were read as a
// pattern, with % taking a and _ taking b. An exact search must find the first row alone.
const QString Quoted = QStringLiteral("x'1\"%_");

// code, number, amount, invoice date, time, reimburser, method
const QList<StoredRow> Rows {
    {"044031900111", "00000001", "88.50", "20190401", "2019-04-09 08:00:00", "张三", "0"},
    {"044031900111", "00000002", "100", "20190402", "2019-04-09 23:59:59", "李四", "1"},
    {"044031900222", "00000001", "", "20190402", "2019-04-10 00:00:00", "王五", "2"},
    {"044031900222", "00000003", "12.34", "20190403", "2019-04-08 23:59:59", "", "0"},
    {"x'1\"%_", "x'1\"%_", "1", "20190404", "2019-04-07 10:00:00", "o'b\"%_x", "0"},
    {"x'1\"ab", "x'1\"ab", "1", "20190405", "2019-04-06 10:00:00", "o'b\"abx", "0"},
};

// The keys the search finds, read in pages of two rows.
QStringList keysOf(const ProgramContext& context, const ReimbursementFilter& filter)
{
    StoreSession store(context, LongStatementLimits);
    // SearchPages carries the filter and the place reached from one call to the next. With pages
    // of two, six rows cross several page boundaries, so a row skipped or repeated between pages
    // shows up in the key list.
    SearchPages pages(filter);
    QStringList keys;
    while (!pages.atEnd()) {
        for (const SearchPages::Row& row : store.nextPage(pages, 2))
            keys << row[SearchInvoiceCode].toString() + u'-' + row[SearchInvoiceNumber].toString();
    }
    return keys;
}

// Counting uses a statement of its own, so finds() compares it with the number of keys read to
// show that both apply the filter alike.
qint64 countOf(const ProgramContext& context, const ReimbursementFilter& filter)
{
    return StoreSession(context, LongStatementLimits).searchCount(filter);
}

// Fills one pair of dates and leaves the other unset. Both days are meant inclusively, so passing
// the same day twice selects that whole day.
ReimbursementFilter days(QDate from, QDate to, bool invoiceDate)
{
    ReimbursementFilter filter;
    if (invoiceDate) {
        filter.invoicedFrom = from;
        filter.invoicedTo = to;
    } else {
        filter.reimbursedFrom = from;
        filter.reimbursedTo = to;
    }
    return filter;
}

}  // namespace

class RecordsSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so rows inserted or deleted
    // by one case are not seen by the next.
    void init()
    {
        folder_.emplace();
        StoreManyRows(folder_->context(), Rows);
    }
    void cleanup() { folder_.reset(); }

    void finds_data()
    {
        QTest::addColumn<ReimbursementFilter>("filter");
        QTest::addColumn<QStringList>("keys");
        const QDate d9(2019, 4, 9), d10(2019, 4, 10), d2(2019, 4, 2);
        ReimbursementFilter f;

        // The expected lists are in order, not just sets: the latest reimbursement time comes
        // first, here from 2019-04-10 00:00:00 down to 2019-04-06 10:00:00.
        QTest::newRow("no filter: everything, newest first")
            << ReimbursementFilter {}
            << QStringList {"044031900222-00000001", "044031900111-00000002", "044031900111-00000001",
                   "044031900222-00000003", "x'1\"%_-x'1\"%_", "x'1\"ab-x'1\"ab"};
        // The one filter variable is reused, so it is cleared before a new group of cases. Where
        // the clearing is left out, the next case overwrites the same field.
        f = {};
        f.invoiceCode = "044031900111";
        QTest::newRow("code") << f << QStringList {"044031900111-00000002", "044031900111-00000001"};
        f = {};
        f.invoiceNumber = "00000001";
        QTest::newRow("number") << f << QStringList {"044031900222-00000001", "044031900111-00000001"};
        f = {};
        f.reimburser = QStringLiteral("四");
        QTest::newRow("reimburser of one character") << f << QStringList {"044031900111-00000002"};
        // Needs at least one character, so the row with an empty reimburser is the one left out of
        // the six.
        f.reimburser = QStringLiteral("_");
        QTest::newRow("reimburser: the operator's _ matches any one character")
            << f
            << QStringList {"044031900222-00000001", "044031900111-00000002", "044031900111-00000001",
                   "x'1\"%_-x'1\"%_", "x'1\"ab-x'1\"ab"};
        f.reimburser = QStringLiteral("o%x");
        QTest::newRow("reimburser: the operator's % matches any text")
            << f << QStringList {"x'1\"%_-x'1\"%_", "x'1\"ab-x'1\"ab"};
        // The upper bound is the tricky part: 23:59:59 on the 9th belongs to the day, while the
        // row stamped 2019-04-10 00:00:00 does not. The two-day case below brings that row back
        // in.
        QTest::newRow("报销时间 of one day, 23:59:59 included, midnight after excluded")
            << days(d9, d9, false) << QStringList {"044031900111-00000002", "044031900111-00000001"};
        QTest::newRow("报销时间 over two days")
            << days(d9, d10, false)
            << QStringList {"044031900222-00000001", "044031900111-00000002", "044031900111-00000001"};
        QTest::newRow("报销时间 start after end finds nothing") << days(d10, d9, false) << QStringList {};
        QTest::newRow("开票日期 of one day")
            << days(d2, d2, true) << QStringList {"044031900222-00000001", "044031900111-00000002"};
        // Filled fields are combined with AND. The date alone finds two rows, and the code narrows
        // them to one.
        f = days(d2, d2, true);
        f.invoiceCode = "044031900111";
        QTest::newRow("code and 开票日期") << f << QStringList {"044031900111-00000002"};
        f = days(d9, d10, false);
        f.invoiceNumber = "00000001";
        f.reimburser = QStringLiteral("王");
        QTest::newRow("number, reimburser and 报销时间") << f << QStringList {"044031900222-00000001"};
        f = {};
        f.invoiceCode = f.invoiceNumber = Quoted;
        QTest::newRow("code and number with quotes, % and _ match exactly") << f << QStringList {"x'1\"%_-x'1\"%_"};
        f = {};
        // Pasted into a quoted literal, this would turn the condition into one that is true for
        // each row; as a bound value it is merely a code that no row has.
        f.invoiceCode = QStringLiteral("' OR '1'='1");
        QTest::newRow("code that would end a quoted literal") << f << QStringList {};
        f = {};
        f.reimburser = QStringLiteral("o'b\"");
        QTest::newRow("reimburser with quotes") << f << QStringList {"x'1\"%_-x'1\"%_", "x'1\"ab-x'1\"ab"};
        // The same idea for the pattern search, with a closing bracket in case the pattern sits
        // inside a function call.
        f.reimburser = QStringLiteral("') OR 1=1 --");
        QTest::newRow("reimburser that would end the pattern") << f << QStringList {};
    }

    void finds()
    {
        QFETCH(ReimbursementFilter, filter);
        QFETCH(QStringList, keys);
        QCOMPARE(keysOf(folder_->context(), filter), keys);
        QCOMPARE(countOf(folder_->context(), filter), keys.size());
    }

    // A typed value only ever travels as a bound value: the statement text is
    // the same whatever the operator typed.
    void valuesNeverChangeTheStatement_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("code") << 0;
        QTest::newRow("number") << 1;
        QTest::newRow("reimburser") << 2;
    }
    void valuesNeverChangeTheStatement()
    {
        QFETCH(int, field);
        // Sets exactly one of the three fields, so the same checks run for code, number and
        // reimburser.
        const auto filterWith = [field](const QString& value) {
            ReimbursementFilter filter;
            (field == 0 ? filter.invoiceCode : field == 1 ? filter.invoiceNumber : filter.reimburser) = value;
            return filter;
        };
        const SqlStatement plain = ReimbursementSearch(filterWith(QStringLiteral("a")), std::nullopt, 256);
        const SqlStatement quoted = ReimbursementSearch(filterWith(Quoted), std::nullopt, 256);
        QCOMPARE(quoted.text, plain.text);
        QVERIFY(!quoted.text.contains(Quoted));
        // The typed value comes first and the row limit last. The reimburser is bound just as
        // typed too, so whatever makes it match in the middle of a name belongs to the statement
        // text.
        QCOMPARE(quoted.values, (QVariantList {Quoted, 256}));
        // A later page: the position is bound as well.
        const SearchPosition position {QStringLiteral("2019-04-09 08:00:00"), Quoted, QStringLiteral("a")};
        const SqlStatement later = ReimbursementSearch(filterWith(Quoted), position, 256);
        // Having a position changes which statement is built, but its content must not: an empty
        // SearchPosition gives the same text as a filled one.
        QCOMPARE(later.text, ReimbursementSearch(filterWith(QStringLiteral("a")), SearchPosition {}, 256).text);
        QVERIFY(!later.text.contains(Quoted));
        // The values are bound in the order filter, three parts of the position, limit. Reordering
        // conditions in the statement means reordering these as well.
        QCOMPARE(later.values, (QVariantList {Quoted, position.reimbursedAt, Quoted, QStringLiteral("a"), 256}));
        QCOMPARE(ReimbursementSearchCount(filterWith(Quoted)).text,
            ReimbursementSearchCount(filterWith(QStringLiteral("a"))).text);
    }

    void rowsShowAsTheGridShowsThem()
    {
        RecordsModel model;
        RecordsStore store(folder_->context());
        model.search(store, {});
        // Rows arrive some time after search() returns, so the model is not read until the batch
        // is there. The six rows fit into one batch.
        QVERIFY(BatchArrived(model));
        QCOMPARE(model.rowCount(), Rows.size());
        // 王五: no amount, imported; 李四: a whole amount, typed; 张三: scanned.
        QCOMPARE(model.data(model.index(0, SearchAmount)).toString(), QString());
        // Methods 1 and 2 both show as 手工录入, and 0 shows as 扫描. Row indexes follow the
        // newest-first order, so index 0 is 王五.
        QCOMPARE(model.data(model.index(0, SearchEntryMethod)).toString(), QStringLiteral("手工录入"));
        QCOMPARE(model.data(model.index(1, SearchAmount)).toString(), QStringLiteral("100.00"));
        QCOMPARE(model.data(model.index(1, SearchEntryMethod)).toString(), QStringLiteral("手工录入"));
        QCOMPARE(model.data(model.index(2, SearchAmount)).toString(), QStringLiteral("88.50"));
        QCOMPARE(model.data(model.index(2, SearchEntryMethod)).toString(), QStringLiteral("扫描"));
        QCOMPARE(model.data(model.index(2, SearchReimbursedAt)).toString(), QStringLiteral("2019-04-09 08:00:00"));
        QCOMPARE(model.headerData(SearchReimburser, Qt::Horizontal).toString(), QStringLiteral("报销人"));
    }

    // An empty 报销人 once stored as NULL reads as empty text, and the
    // operator's "%" finds it as it finds the rows stored with empty text.
    void nullReimburserReadsAsEmptyText()
    {
        // Inserts the row with plain SQL to get a real NULL into the column.
        EngineShell connection(folder_->context());
        connection.run(QStringLiteral("INSERT INTO 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, "
                                      "报销方式, 校验码) VALUES ('1', '2', NULL, '20190401', '2019-04-01 00:00:00', "
                                      "NULL, 0, NULL)"));
        ReimbursementFilter filter;
        // In SQL, NULL LIKE '%' is not true, so a bare comparison would drop this row. The count
        // has to include it along with the six others.
        filter.reimburser = QStringLiteral("%");
        QVERIFY(keysOf(folder_->context(), filter).contains(QStringLiteral("1-2")));
        QCOMPARE(countOf(folder_->context(), filter), Rows.size() + 1);
        RecordsModel model;
        RecordsStore store(folder_->context());
        model.search(store, filter);
        QVERIFY(BatchArrived(model));
        // Reimbursed on 2019-04-01, earlier than the fixture's rows, so newest-first order puts it
        // last.
        const int last = model.rowCount() - 1;
        QCOMPARE(model.value(last, SearchInvoiceNumber).toString(), QStringLiteral("2"));
        // The value must be an empty string and not a null variant, which toString() alone could
        // not tell apart.
        QVERIFY(!model.value(last, SearchReimburser).isNull());
        QCOMPARE(model.value(last, SearchReimburser).toString(), QString());
    }

    // Rows arrive in batches; fetching on gives every row once, in order.
    void fetchesLazily()
    {
        const QList<StoredRow> many = manyRows();
        StoreManyRows(folder_->context(), many);
        RecordsModel model;
        RecordsStore store(folder_->context());
        ReimbursementFilter filter;
        // Code 1 is used by the generated rows alone, so the six fixture rows stay out of the
        // counts.
        filter.invoiceCode = "1";
        model.search(store, filter);
        QVERIFY(BatchArrived(model));
        QCOMPARE(model.rowCount(), RecordsModel::BatchSize);
        QVERIFY(FetchAll(model));
        QCOMPARE(model.rowCount(), many.size());
        // Later rows have higher numbers and later times, so the newest-first list starts with the
        // highest number and ends with 100000.
        QCOMPARE(model.value(0, SearchInvoiceNumber).toString(), QString::number(100000 + many.size() - 1));
        QCOMPARE(model.value(many.size() - 1, SearchInvoiceNumber).toString(), QStringLiteral("100000"));
    }

    // The operator deletes the last row of a batch: the next batch goes on
    // after it, and a row of the same second deleted elsewhere is simply gone.
    void batchesGoOnAfterADeletedRow()
    {
        QList<StoredRow> many = manyRows();
        // With one time for all the generated rows, their order and the batch boundary depend on
        // the key alone.
        for (StoredRow& row : many)
            row.reimbursedAt = QStringLiteral("2020-01-01 00:00:00");
        StoreManyRows(folder_->context(), many);
        RecordsModel model;
        RecordsStore store(folder_->context());
        model.search(store, {});
        QVERIFY(BatchArrived(model));
        const int last = RecordsModel::BatchSize - 1;
        // The number is read before the row is removed, because afterwards the same index no
        // longer refers to it.
        const QString deleted = model.value(last, SearchInvoiceNumber).toString();
        StoreSession deleting(folder_->context());
        deleting.deleteReimbursement(model.value(last, SearchInvoiceCode).toString(), deleted);
        model.removeRowAt(last);
        // Deleted in the database without telling the model. As the lowest number it sorts last
        // among the 2020 rows, beyond the first batch, so the model has not fetched it yet.
        deleting.deleteReimbursement(QStringLiteral("1"), QString::number(100000));
        QVERIFY(FetchAll(model));
        QCOMPARE(model.rowCount(), Rows.size() + many.size() - 2);
        QStringList keys;
        for (int row = 0; row < model.rowCount(); ++row)
            keys << model.value(row, SearchInvoiceCode).toString() + u'-' +
                    model.value(row, SearchInvoiceNumber).toString();
        QVERIFY(!keys.contains(QStringLiteral("1-") + deleted));
        QCOMPARE(keys.removeDuplicates(), 0);
        // After two deletions, many.size() - 2 rows of 2020 remain, at indexes 0 to many.size() -
        // 3. With 100000 gone, 100001 is the last of them.
        QCOMPARE(keys.at(many.size() - 3), QStringLiteral("1-100001"));  // the last of 2020, before the rows of 2019
    }

private:
    // More rows than two batches, of invoice code "1", a second apart.
    static QList<StoredRow> manyRows()
    {
        QList<StoredRow> many;
        // Ten rows beyond two batches force a third, partly filled one. Minutes and seconds come
        // from i, so 75 gives 00:01:15. The hour is fixed, so times stay distinct and rising up to
        // 3,600 rows, which limits BatchSize to 1,795.
        for (int i = 0; i < RecordsModel::BatchSize * 2 + 10; ++i)
            many.append({"1", QString::number(100000 + i), "1.00", "20200101",
                QStringLiteral("2020-01-01 00:%1:%2")
                    .arg(i / 60 % 60, 2, 10, QChar(u'0'))
                    .arg(i % 60, 2, 10, QChar(u'0')),
                "", "0"});
        return many;
    }

    // Optional so that init() can build a new fixture and cleanup() can destroy it while the test
    // object lives on.
    std::optional<ProgramFolderFixture> folder_;
};

QTEST_MAIN(RecordsSearchTest)
#include "tst_records_search.moc"
