// search's table: every value in its column, however wide its characters, and
// one line per row whatever a value holds.
#include "base/DisplayWidth.h"
#include "ctl/SearchOutput.h"

#include <QTest>

namespace {

using Row = SearchPages::Row;

Row row(const QString& code, const QString& number, double amount, const QString& reimburser)
{
    return {code, number, amount, QStringLiteral("20260105"), QStringLiteral("2026-01-06 09:30:00"), reimburser,
        QStringLiteral("扫描")};
}

// The table's lines for the rows, measured first as search measures them.
QStringList tableLines(const QList<Row>& rows)
{
    QString text;
    QTextStream out(&text);
    const auto output = SearchOutput::create(SearchOutput::Format::Table, out);
    for (const Row& values : rows)
        output->measure(values);
    output->begin();
    for (const Row& values : rows)
        output->row(values);
    output->end(rows.size());
    out.flush();
    return text.split(u'\n');
}

// The terminal column at which a cell's text ends in a line.
int endColumn(const QString& line, const QString& cell)
{
    const qsizetype at = line.indexOf(cell);
    return at < 0 ? -1 : DisplayWidth(QStringView(line).left(at + cell.size()));
}

}  // namespace

class TestSearchTable : public QObject {
    Q_OBJECT
private slots:
    void columnsLineUp_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("shown");  // 报销人 as each line shows it
        const QString code = QStringLiteral("044001900111");
        QTest::newRow("short names") << QList<Row> {row(code, "00000001", 1.5, "李四"),
                                            row(code, "00000002", 12345.5, "Tom")}
                                     << QStringList {"李四", "Tom"};
        QTest::newRow("a name wider than the title")
            << QList<Row> {row(code, "00000001", 1, "欧阳娜娜的报销人姓名很长很长"), row(code, "00000002", 2, "王")}
            << QStringList {"欧阳娜娜的报销人姓名很长很长", "王"};
        QTest::newRow("fullwidth and narrow mixed")
            << QList<Row> {row(code, "00000001", 1, "ＡＢＣ abc"), row(code, "00000002", 2, "ｱｲｳ")}
            << QStringList {"ＡＢＣ abc", "ｱｲｳ"};
        QTest::newRow("line breaks") << QList<Row> {row(code, "00000001", 1, "张\r\n三"),
                                            row(code, "00000002", 2, "李\n四\r")}
                                     << QStringList {"张↵三", "李↵四↵"};
        QTest::newRow("a 数电票 number") << QList<Row> {row(QString(), "26442000000012345678", 3, "赵"),
                                                row(code, "00000002", 2, "钱")}
                                         << QStringList {"赵", "钱"};
    }
    void columnsLineUp()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, shown);
        const QStringList lines = tableLines(rows);
        QCOMPARE(lines.size(), rows.size() + 3);  // titles, rows, total, the empty text after the last line end
        QCOMPARE(lines[rows.size() + 1], QStringLiteral("总共 %1 条").arg(rows.size()));
        const QString titles = lines.first();
        for (int i = 0; i < rows.size(); ++i) {
            const QString& line = lines[i + 1];
            // 报销人 starts where its title starts; 开票金额 ends where its title ends.
            QCOMPARE(endColumn(line, shown[i]) - DisplayWidth(shown[i]),
                endColumn(titles, QStringLiteral("报销人")) - DisplayWidth(u"报销人"));
            const QString amount = QString::number(rows[i][2].toDouble(), 'f', 2);
            QCOMPARE(endColumn(line, u' ' + amount), endColumn(titles, QStringLiteral("开票金额")));
            QCOMPARE(endColumn(line, QStringLiteral("扫描")), endColumn(titles, QStringLiteral("录入方式")) - 4);
        }
    }
};

QTEST_APPLESS_MAIN(TestSearchTable)
#include "tst_ctl_search_table.moc"
