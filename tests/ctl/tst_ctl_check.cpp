// fphxctl check on both engines, through the staged program: a sound store
// passes with a line for each property; a store whose counter is off, whose
// unique key is gone with a key stored twice, whose triggers are gone, or
// whose file is damaged gets a line for each problem and exit code 1.
#include "tests/ctl/ControlCompany.h"
#include "tests/ctl/StoredRows.h"
#include "tests/support/BenchTable.h"
#include "tests/support/DamagedDatabase.h"
#include "tests/support/EngineShell.h"

#include <QTest>

namespace {

// Raises the stored counter by one and leaves the records alone, so after StoreSampleRows it reads
// 5 against 4 rows, the figures damagedStore expects. The server's counter row is picked by 槽 and
// SQLite's by id, hence a statement for each engine.
void damageCounter(const EngineShell& connection)
{
    connection.execute(connection.onServer() ? QStringLiteral("UPDATE 发票报销_数量 SET 数量 = 数量 + 1 WHERE 槽 = 7")
                                             : QStringLiteral("UPDATE 发票报销_数量 SET 数量 = 数量 + 1 WHERE id = 1"));
}

// The unique key dropped and a key stored a second time.
void duplicateKey(const EngineShell& connection)
{
    // The key has to go first, or the INSERT below would be refused. It is a table constraint on
    // the server and an index in SQLite, so the statements differ.
    connection.execute(connection.onServer() ? QStringLiteral("ALTER TABLE 发票报销 DROP CONSTRAINT 发票报销_发票")
                                             : QStringLiteral("DROP INDEX 发票报销_发票"));
    // Code 044001900111 with number 00000001 is already among the sample rows, so this makes it
    // stored twice. The triggers are still in place here, and damagedStore expects no counter
    // problem beside the two about the key.
    connection.execute(QStringLiteral(
        "INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人)"
        " VALUES ('00000001', '044001900111', '2026-03-05 08:00:00', 0, '', '20260110', 10, '赵六')"));
}

void dropTriggers(const EngineShell& connection)
{
    // PostgreSQL's DROP TRIGGER must name the table, while SQLite's grammar has no ON clause
    // there.
    const QString table = connection.onServer() ? QStringLiteral(" ON 发票报销") : QString();
    connection.execute(QStringLiteral("DROP TRIGGER 发票报销_增加") + table);
    connection.execute(QStringLiteral("DROP TRIGGER 发票报销_删除") + table);
    // The third trigger belongs to the server's store alone; damagedStore_data adds its problem
    // line for postgresql to match.
    if (connection.onServer())
        connection.execute(QStringLiteral("DROP TRIGGER 发票报销_清空 ON 发票报销"));
}

using Damage = void (*)(const EngineShell&);

}  // namespace

// Lets a function pointer travel in a QTest data column and come back through QFETCH. The macro
// has to stand at global scope, so it follows the unnamed namespace that holds the alias.
Q_DECLARE_METATYPE(Damage)

class TestControlCheck : public QObject {
    Q_OBJECT

private slots:
    void soundStore_data() { engineRows(); }
    void soundStore()
    {
        QFETCH(QString, engine);
        const ControlCompany company(engine);
        StoreSampleRows(company.context());
        const ControlResult result = company.run({QStringLiteral("check")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QString());
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        // The integrity line comes first and four other properties follow. A property added to the
        // check changes this number.
        QCOMPARE(lines.size(), 5);
        const QString integrity = engine == QLatin1String("sqlite") ? QStringLiteral("数据完整性：正常")
                                                                    : QStringLiteral("数据完整性：未检查");
        QVERIFY2(lines[0].startsWith(integrity), qPrintable(lines[0]));
        // A line may carry details in full-width brackets; section() keeps the text before the
        // first one, so the verdict is judged without them.
        for (const QString& line : lines.mid(1))
            QVERIFY2(line.section(u'（', 0, 0).endsWith(QStringLiteral("：正常")), qPrintable(line));
    }

    void damagedStore_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QStringList>("problems");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgresql")}) {
            // The cast turns the function's name into the exact type of the "damage" column, which
            // QTest compares with each value streamed in.
            QTest::addRow("%s counter off by one", qPrintable(engine))
                << engine << Damage(damageCounter) << QStringList {"问题：计数器：计数器为 5，实际有 4 条记录"};
            QTest::addRow("%s key stored twice", qPrintable(engine))
                << engine << Damage(duplicateKey)
                << QStringList {"问题：唯一键：缺少 (发票代码, 发票号码) 上的唯一键",
                       "问题：重复的发票：发票代码 044001900111、发票号码 00000001 存储了 2 次"};
            QStringList triggers {"问题：计数触发器：缺少维护计数器的触发器 发票报销_增加",
                "问题：计数触发器：缺少维护计数器的触发器 发票报销_删除"};
            if (engine == QLatin1String("postgresql"))
                triggers << "问题：计数触发器：缺少维护计数器的触发器 发票报销_清空";
            QTest::addRow("%s triggers gone", qPrintable(engine)) << engine << Damage(dropTriggers) << triggers;
        }
    }
    void damagedStore()
    {
        QFETCH(QString, engine);
        QFETCH(Damage, damage);
        QFETCH(QStringList, problems);
        const ControlCompany company(engine);
        StoreSampleRows(company.context());
        // The damage must follow the sample rows and precede the run. The shell is a temporary,
        // gone before fphxctl opens the store.
        damage(EngineShell(company.context()));
        const ControlResult result = company.run({QStringLiteral("check")});
        QCOMPARE(result.exitCode, 1);
        // Output also has lines for properties that are in order; only the problem lines are
        // gathered, in printed order. Comparing the whole list makes an unexpected extra problem
        // fail the test too.
        QStringList found;
        for (const QString& line : result.out.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("问题：")))
                found << line;
        }
        QCOMPARE(found, problems);
        // The total goes to standard error: with the triggers gone it is 2 on SQLite and 3 on the
        // server.
        QCOMPARE(result.err, QStringLiteral("数据库检查发现 %1 个问题\n").arg(problems.size()));
    }

    void damagedFile()
    {
        const ControlCompany company(QStringLiteral("sqlite"));
        // Enough rows for the table to span many pages, so that a page in its middle can be
        // damaged. SQLite only, as the damage is done to the database file.
        BenchTable::Fill(company.context(), 3000);
        DamageMiddleTablePage(company.context());
        const ControlResult result = company.run({QStringLiteral("check")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(QStringLiteral("数据完整性：有问题")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("问题：数据完整性：")), qPrintable(result.out));
    }
};

QTEST_GUILESS_MAIN(TestControlCheck)
#include "tst_ctl_check.moc"
