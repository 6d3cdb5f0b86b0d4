#include "base/Codec.h"
#include "tests/desk/DeskUnderX.h"
#include "tests/support/EngineShell.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real desk under a virtual X server, typed into by xdotool the way a
// scanner types: real X11 key events through the whole program.
class TestDeskUnderX : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fastScansAreStoredExactly();
    void aScanTypedWhileAnErrorBoxIsOpenIsRecorded();
    void aScanTypedIntoManualEntryIsRecorded();
    void aScanTypedIntoADialogIsRefused_data();
    void aScanTypedIntoADialogIsRefused();
    void aPickedFolderOfInvoiceFilesIsRecorded();

private:
    void typeScan(const QString& payload, const QString& endKey);
    QString xdotool(const QStringList& arguments) { return x_->xdotool(arguments); }
    void clickAt(const QString& window, int x, int y)
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
            QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }
    bool isShown(const QString& title)
    {
        return !xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + title + u'$'})
                    .isEmpty();
    }

    std::unique_ptr<DeskUnderX> x_;
};

// One scan: what the scanner types, the key that ends it, and the row it must give.
struct Scan {
    QString payload;
    QString endKey;
    QStringList row;  // 发票代码, 发票号码, 开票金额, 开票日期, 校验码
};

// Repeated digits, a quoted field with capitals and a comma, both Enter keys, a fully digital invoice.
static const QList<Scan> Scans = {
    {QStringLiteral("01,10,044031800111,00112233,88.50,20190401,12345678901234567890,A1B2,"), QStringLiteral("Return"),
        {"044031800111", "00112233", "88.5", "20190401", "12345678901234567890"}},
    {QStringLiteral("01,10,661000001108,11223344,100.00,20200229,\"QQ, WW\",7E9F"), QStringLiteral("KP_Enter"),
        {"661000001108", "11223344", "100", "20200229", "QQ, WW"}},
    {QStringLiteral("01,32,,24442000000012345678,112.00,20230215,,74AE"), QStringLiteral("KP_Enter"),
        {"", "24442000000012345678", "112", "20230215", ""}},
    {QStringLiteral("01,04,3300191130,99887766,1000.00,20191231,\"AABBCC\","), QStringLiteral("Return"),
        {"3300191130", "99887766", "1000", "20191231", "AABBCC"}},
};

// Every stored row as its code, number, amount, date and check code, and its entry method.
static QList<QStringList> storedRows(const QString& databasePath)
{
    QList<QStringList> rows;
    try {
        EngineShell connection(databasePath);
        QSqlQuery query = connection.run(QStringLiteral(
            "SELECT 发票代码, 发票号码, 开票金额, 开票日期, 校验码, 报销方式 FROM 发票报销 ORDER BY rowid"));
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row.append(query.value(i).toString());
            rows.append(row);
        }
    } catch (const std::exception&) {
    }
    return rows;
}

void TestDeskUnderX::initTestCase()
{
    const QStringList missing = DeskUnderX::missing({QStringLiteral("Xvfb"), QStringLiteral("xdotool")});
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing.join(u' ') + QStringLiteral(" is not installed (scripts/bootstrap installs it)")));
    x_ = std::make_unique<DeskUnderX>();
    QVERIFY2(x_->startServer(), "no virtual X server could be started");
}

void TestDeskUnderX::cleanupTestCase()
{
    x_.reset();
}

void TestDeskUnderX::typeScan(const QString& payload, const QString& endKey)
{
    // A scanner's pace: 1 ms between keys.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), payload});
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1"), endKey});
}

void TestDeskUnderX::fastScansAreStoredExactly()
{
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { DeskUnderX::stopDesk(desk); });
    const QString window = x_->startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    QCOMPARE(DeskUnderX::logCount(program, QStringLiteral("===================扫描枪监听开始===================")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), window, 60000);

    const QString databasePath = program.filePath(DeskTaxNumber + QStringLiteral("/fpbx.db"));
    QList<QStringList> expected;
    for (const Scan& scan : Scans) {
        typeScan(scan.payload, scan.endKey);
        expected.append(scan.row + QStringList {QStringLiteral("0")});
        QTRY_COMPARE_WITH_TIMEOUT(storedRows(databasePath).size(), expected.size(), 60000);
    }
    QCOMPARE(storedRows(databasePath), expected);

    // The first invoice again: refused, nothing added; every scan result is logged.
    typeScan(Scans.first().payload, QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(DeskUnderX::logCount(program, QStringLiteral("扫描结果：")), Scans.size() + 1, 60000);
    QCOMPARE(DeskUnderX::logCount(program, QStringLiteral("您扫的不是发票信息")), 0);
    QCOMPARE(storedRows(databasePath), expected);
    QCOMPARE(desk.state(), QProcess::Running);
}

// A scanner goes on while the desk's "出现异常" box is open: the box keeps
// its keys only for a person's answer, and the scan typed meanwhile is
// recorded once the box has closed.
void TestDeskUnderX::aScanTypedWhileAnErrorBoxIsOpenIsRecorded()
{
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { DeskUnderX::stopDesk(desk); });
    const QString window = x_->startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), window, 60000);

    // A folder where the database should be: the look-up fails and the box opens.
    const QString databasePath = program.filePath(DeskTaxNumber + QStringLiteral("/fpbx.db"));
    const QString savedPath = databasePath + QStringLiteral(".saved");
    QVERIFY(QFile::rename(databasePath, savedPath));
    QVERIFY(QDir().mkdir(databasePath));
    typeScan(Scans[0].payload, Scans[0].endKey);
    const QString box = x_->waitForWindow(QStringLiteral("出现异常"));
    QVERIFY2(!box.isEmpty(), "the error box did not appear");
    QVERIFY(QDir().rmdir(databasePath));
    QVERIFY(QFile::rename(savedPath, databasePath));

    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    typeScan(Scans[1].payload, Scans[1].endKey);
    QTest::qWait(500);
    QVERIFY2(!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^出现异常$")})
                  .isEmpty(),
        "the scan's Enter closed the box");
    QCOMPARE(storedRows(databasePath).size(), 0);

    xdotool({QStringLiteral("key"), QStringLiteral("Return")});  // the operator's answer
    QTRY_COMPARE_WITH_TIMEOUT(storedRows(databasePath).size(), 1, 60000);
    QCOMPARE(storedRows(databasePath).first(), Scans[1].row + QStringList {QStringLiteral("0")});
    QCOMPARE(DeskUnderX::logCount(program, QStringLiteral("您扫的不是发票信息")), 0);
    QCOMPARE(desk.state(), QProcess::Running);
}

// A scanner typing while 手工录入 shows, into the focused 发票代码: told by
// its pace, taken back from the field, recorded as a scan.
void TestDeskUnderX::aScanTypedIntoManualEntryIsRecorded()
{
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { DeskUnderX::stopDesk(desk); });
    const QString window = x_->startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    auto clickAt = [&](int x, int y) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
            QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    };
    clickAt(505, 32);  // the tab 手工录入
    QTRY_COMPARE_WITH_TIMEOUT(DeskUnderX::logCount(program, QStringLiteral("手动录入")), 1, 60000);
    clickAt(420, 85);  // 发票代码
    QTest::qWait(300);
    // xdotool keeps a scanner's pace unless the machine is busy; then the
    // run looks like a person's and is left in the field, so it goes again.
    const QString databasePath = program.filePath(DeskTaxNumber + QStringLiteral("/fpbx.db"));
    for (int attempt = 0; attempt < 3 && storedRows(databasePath).isEmpty(); ++attempt) {
        typeScan(Scans[1].payload, Scans[1].endKey);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && storedRows(databasePath).isEmpty())
            QTest::qWait(100);
    }
    QCOMPARE(storedRows(databasePath).size(), 1);
    QCOMPARE(storedRows(databasePath).first(), Scans[1].row + QStringList {QStringLiteral("0")});
    QCOMPARE(DeskUnderX::logCount(program, QStringLiteral("扫描录入")), 2);
    QCOMPARE(DeskUnderX::logCount(program, QStringLiteral("您扫的不是发票信息")), 0);
    QCOMPARE(desk.state(), QProcess::Running);
}

// A scanner typing into 添加报销人 (its name field focused) or the import
// dialog (its path field focused, 导入 its default button): the scan is
// refused in a box of its own, the field gets none of it and the Enter
// presses no button; what the operator types next arrives as typed.
void TestDeskUnderX::aScanTypedIntoADialogIsRefused_data()
{
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("添加报销人") << QStringLiteral("添加报销人")
                                << QStringLiteral(
                                       "添加报销人窗口打开时不能扫描，请关闭添加报销人窗口后重新扫描这张发票。");
    QTest::newRow("the import dialog") << QStringLiteral("导入Excel数据")
                                       << QStringLiteral(
                                              "报销记录窗口打开时不能扫描，请关闭报销记录窗口后重新扫描这张发票。");
}

void TestDeskUnderX::aScanTypedIntoADialogIsRefused()
{
    QFETCH(QString, dialogTitle);
    QFETCH(QString, refusal);
    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { DeskUnderX::stopDesk(desk); });
    const QString window = x_->startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");
    const bool addReimburser = dialogTitle == QStringLiteral("添加报销人");
    if (addReimburser) {
        clickAt(window, 398, 247);  // 点击添加
    } else {
        clickAt(window, 527, 308);  // 报销记录
        const QString records = x_->waitForWindow(QStringLiteral("发票报销记录"));
        QVERIFY2(!records.isEmpty(), "the records window did not appear");
        clickAt(records, 797, 88);  // 导入
    }
    const QString dialog = x_->waitForWindow(dialogTitle);
    QVERIFY2(!dialog.isEmpty(), "the dialog did not appear");
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    QTest::qWait(300);

    const QString databasePath = program.filePath(DeskTaxNumber + QStringLiteral("/fpbx.db"));
    const QString refused = QStringLiteral("扫描未记录：") + Scans[0].payload + QStringLiteral("，") + refusal;
    // xdotool keeps a scanner's pace unless the machine is busy; then the run
    // is a person's, typed into the field and ended by an Enter that presses
    // the dialog's button: its box is answered, the field emptied, and the scan goes again.
    for (int attempt = 0; attempt < 3 && DeskUnderX::logCount(program, refused) == 0; ++attempt) {
        typeScan(Scans[0].payload, Scans[0].endKey);
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && DeskUnderX::logCount(program, refused) == 0)
            QTest::qWait(100);
        if (DeskUnderX::logCount(program, refused) == 0) {
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
            QTest::qWait(300);
        }
    }
    QCOMPARE(DeskUnderX::logCount(program, refused), 1);
    const QString box = x_->waitForWindow(QStringLiteral("提示"));
    QVERIFY2(!box.isEmpty(), "no refusal was shown");
    QCOMPARE(storedRows(databasePath).size(), 0);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});  // the operator's answer
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(QStringLiteral("提示")), 10000);
    QTest::qWait(500);
    QVERIFY2(isShown(dialogTitle), "the scan's Enter pressed the dialog's button");
    QVERIFY2(!isShown(QStringLiteral("提示")), "the scan's Enter pressed the dialog's button");

    if (addReimburser) {
        // A name typed now is the whole name: the field held nothing of the scan.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("Bob")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QFile reimbursers(program.filePath(DeskTaxNumber + QStringLiteral("/bxr.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(!isShown(dialogTitle), 10000);
        QVERIFY(reimbursers.open(QIODevice::ReadOnly));
        QCOMPARE(reimbursers.readAll(), Codec::toGb18030(QStringLiteral("张三\r\nBob\r\n")));
    }
    QCOMPARE(desk.state(), QProcess::Running);
}

// 导入文件夹 through the real folder dialog: nine files of every outcome, read
// off the GUI thread; the four invoices (PDFs, a WebP photo, an OFD) are stored
// as scans, nothing else is, and the log names every file with its outcome.
void TestDeskUnderX::aPickedFolderOfInvoiceFilesIsRecorded()
{
    QTemporaryDir files;
    QProcess maker;
    QProcessEnvironment makerEnvironment = QProcessEnvironment::systemEnvironment();
    makerEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    maker.setProcessEnvironment(makerEnvironment);
    maker.start(qEnvironmentVariable("FPHX_MAKE_INVOICE_FILES"), {files.path()});
    QVERIFY(maker.waitForFinished(60000));
    QCOMPARE(maker.exitCode(), 0);

    QTemporaryDir program;
    QProcess desk;
    auto stop = qScopeGuard([&desk] { DeskUnderX::stopDesk(desk); });
    const QString window = x_->startDesk(program, desk);
    QVERIFY2(!window.isEmpty(), "the desk's window did not appear");

    // The link 导入文件夹 in the bottom panel, then the folder typed into the dialog.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("155"),
        QStringLiteral("308"), QStringLiteral("click"), QStringLiteral("1")});
    const QString dialog = x_->waitForWindow(QStringLiteral("导入发票文件"));
    QVERIFY2(!dialog.isEmpty(), "the folder dialog did not appear");
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), files.path()});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    const QString folder = files.path() + u'/';
    QTRY_COMPARE_WITH_TIMEOUT(DeskUnderX::logCount(program, QStringLiteral("发票文件：") + folder), 9, 60000);
    QCOMPARE(DeskUnderX::logCount(program, folder + QStringLiteral("合同.pdf，不是发票")), 1);
    QCOMPARE(DeskUnderX::logCount(program, folder + QStringLiteral("损坏.pdf，文件无法读取")), 1);
    QCOMPARE(DeskUnderX::logCount(program, folder + QStringLiteral("说明.txt，不是发票文件")), 1);
    QCOMPARE(DeskUnderX::logCount(program, folder + QStringLiteral("电子发票.ofd，报销成功")), 1);
    QCOMPARE(DeskUnderX::logCount(program, folder + QStringLiteral("手机照片.webp，报销成功")), 1);
    QCOMPARE(DeskUnderX::logCount(program,
                 folder + QStringLiteral("其他公司.ofd，购买方不是本公司：杭州云帆科技有限公司（91330100773901234K）")),
        1);
    QCOMPARE(DeskUnderX::logCount(program, QStringLiteral("报销成功发票信息：")), 4);
    const QList<QStringList> expected = {
        {"", "24442000000012345678", "1060", "20240315", "", "0"},
        {"044031900111", "12345678", "88.5", "20190401", "12345678901234567890", "0"},
        {"044031900222", "87654321", "120", "20240401", "11112222333344445555", "0"},
        {"050001700111", "12235358", "10000", "20200805", "16630282980991510014", "0"},
    };
    QList<QStringList> stored = storedRows(program.filePath(DeskTaxNumber + QStringLiteral("/fpbx.db")));
    std::sort(stored.begin(), stored.end());
    QCOMPARE(stored, expected);
    QCOMPARE(desk.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDeskUnderX)
#include "tst_desk_xdotool.moc"
