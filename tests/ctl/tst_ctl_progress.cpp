// The import's progress on standard error: a bar redrawn in place on a
// terminal, a plain line at every tenth of the rows otherwise, and a message
// in the middle of the import on a line of its own.
#include "ctl/ImportProgress.h"

#include <QTest>

class TestImportProgress : public QObject {
    Q_OBJECT

private slots:
    void barOnTerminal()
    {
        QString text;
        QTextStream err(&text);
        ImportProgress progress(err, true);
        for (int row = 1; row <= 3; ++row)
            progress.showProcessed(row, 3);
        err.flush();
        // The rows came faster than the bar is redrawn: the first and the last.
        QCOMPARE(text,
            QStringLiteral("\r导入 [##########--------------------] 1/3  33%"
                           "\r导入 [##############################] 3/3 100%\n"));
    }

    void messageEndsTheBarsLine()
    {
        QString text;
        QTextStream err(&text);
        ImportProgress progress(err, true);
        progress.showProcessed(1, 2);
        progress.showMessage({QStringLiteral("导入完毕"), QStringLiteral("提示")});
        err.flush();
        QCOMPARE(text, QStringLiteral("\r导入 [###############---------------] 1/2  50%\n"));
        QCOMPARE(progress.lastMessage(), QStringLiteral("导入完毕"));
    }

    void plainLines_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("three rows") << 3 << QStringList {"已处理 1/3 条", "已处理 2/3 条", "已处理 3/3 条"};
        QTest::newRow("25 rows, a line at each tenth")
            << 25
            << QStringList {"已处理 1/25 条", "已处理 3/25 条", "已处理 5/25 条", "已处理 8/25 条", "已处理 10/25 条",
                   "已处理 13/25 条", "已处理 15/25 条", "已处理 18/25 条", "已处理 20/25 条", "已处理 23/25 条",
                   "已处理 25/25 条"};
    }
    void plainLines()
    {
        QFETCH(int, total);
        QFETCH(QStringList, lines);
        QString text;
        QTextStream err(&text);
        ImportProgress progress(err, false);
        for (int row = 1; row <= total; ++row)
            progress.showProcessed(row, total);
        err.flush();
        QCOMPARE(text.split(u'\n', Qt::SkipEmptyParts), lines);
        QVERIFY(!text.contains(u'\r'));
    }
};

QTEST_GUILESS_MAIN(TestImportProgress)
#include "tst_ctl_progress.moc"
