/*
 * Feeds error codes and raw engine texts to EngineErrorText and ConnectFailureText and compares
 * the returned sentences character by character. No database is opened: the texts stand in the
 * tables as SQLite, PostgreSQL and libpq word them. Each _data slot fills the table from which Qt
 * Test runs the slot of the same name, once a row. The site is either a file path or a server
 * address, and the expected sentences repeat it, so both sides must be changed together.
 */
#include "store/internal/EngineErrors.h"

#include <QTest>

// The engines' errors as the operator reads them: what happened in Chinese,
// the cause in parentheses (the file, the server, the object, the key, the
// column and value); a cause not known keeps the engine's words.
class TestStoreMessages : public QObject {
    Q_OBJECT
private slots:
    // SQLite rows carry the numeric result code as text, server rows the five-character SQLSTATE;
    // onServer tells which of the two kinds the code is.
    void messages_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("message");
        // Must stay equal to the path that messages() puts in the site, since the expected texts
        // are built from it.
        const QString file = QStringLiteral("/srv/fphx/913301/fpbx.db");
        QTest::newRow("not a database") << false << "26"
                                        << "file is not a database"
                                        << "数据库文件已损坏或不是数据库（" + file + "）";
        // Shares its sentence with code 26: the operator is told the same for a damaged page as
        // for a file that was never a database.
        QTest::newRow("damaged page") << false << "11"
                                      << "database disk image is malformed"
                                      << "数据库文件已损坏或不是数据库（" + file + "）";
        QTest::newRow("disk full") << false << "13"
                                   << "database or disk is full"
                                   << "磁盘已满或文件太大（" + file + "）";
        // An extended SQLite code: 778 = 3 * 256 + 10, where the low byte 10 is the general I/O
        // error. The engine's text is the same for many I/O failures, hence the cautious wording
        // of the cause.
        QTest::newRow("disk I/O") << false << "778"
                                  << "disk I/O error"
                                  << "读写文件出错，可能磁盘已满或文件太大（" + file + "）";
        // 2067 = 8 * 256 + 19, a constraint failure on a unique key. The engine writes
        // table.column for each column; the operator sees the columns without the table.
        QTest::newRow("file key twice") << false << "2067"
                                        << "UNIQUE constraint failed: 发票报销.发票代码, 发票报销.发票号码"
                                        << "发票已存储，不能重复（发票代码, 发票号码）";
        // Here the engine gives the whole rule instead of a constraint name, and just the column
        // at its start may reach the operator.
        QTest::newRow("file check")
            << false << "275"
            << "CHECK constraint failed: 报销时间 IS strftime('%Y-%m-%d %H:%M:%S', julianday(报销时间))"
            << "值不符合规则（报销时间）";
        // The words in parentheses are the trigger's own, passed on unchanged.
        QTest::newRow("trigger's refusal") << false << "1811"
                                           << "no room"
                                           << "值不符合规则（no room）";
        // Code 1 is SQLite's general error and names no cause, so the engine's words follow the
        // file.
        QTest::newRow("another cause") << false << "1"
                                       << "no such table: 发票报销"
                                       << "数据库出错（" + file + "：no such table: 发票报销）";
        // The engine's text has a second line; neither it nor the English first line may show in
        // the message.
        QTest::newRow("ended by an administrator")
            << true << "57P01"
            << "FATAL:  terminating connection due to administrator command\nCONTEXT: …"
            << "与数据库服务器的连接已断开（db.office.lan:5432，服务器管理员终止了连接）";
        // The same SQLSTATE covers tables and databases, so the kind of object and its name can
        // come just from the text. The next row is its counterpart.
        QTest::newRow("permission on a table") << true << "42501"
                                               << "ERROR:  permission denied for table 发票报销"
                                               << "没有权限（表 发票报销）";
        QTest::newRow("permission on the database") << true << "42501"
                                                    << "ERROR:  permission denied for database fphx"
                                                    << "没有权限（数据库 fphx）";
        // Unlike SQLite, the server reports the values in its DETAIL line, so the message pairs
        // each column with its value: the first column with the first value, the second with the
        // second.
        QTest::newRow("server key twice")
            << true << "23505"
            << "ERROR:  duplicate key value violates unique constraint \"发票报销_发票\"\n"
               "DETAIL:  Key (发票代码, 发票号码)=(044031800111, 00000001) already exists."
            << "发票已存储，不能重复（发票代码 044031800111、发票号码 00000001）";
        // The DETAIL line lists values without column names. The column stands in the constraint's
        // name, and its value 1.005 is the third in the failing row.
        QTest::newRow("server check")
            << true << "23514"
            << "ERROR:  new row for relation \"发票报销\" violates check constraint \"发票报销_开票金额_check\"\n"
               "DETAIL:  Failing row contains (1, 1, 1.005, 20190409, 2019-04-09 10:00:00, 张三, 0, )."
            << "值不符合规则（开票金额 = 1.005）";
        // The operator gets the server's address in place of the server's internal file name.
        QTest::newRow("server disk full")
            << true << "53100"
            << "ERROR:  could not extend file \"base/16384/16385\": No space left on device"
            << "数据库服务器的磁盘已满（db.office.lan:5432）";
    }
    void messages()
    {
        QFETCH(bool, onServer);
        QFETCH(QString, code);
        QFETCH(QString, engineText);
        QFETCH(QString, message);
        // The site follows the row's engine, so one comparison serves both kinds of row.
        const EngineSite site {
            onServer, onServer ? QStringLiteral("db.office.lan:5432") : QStringLiteral("/srv/fphx/913301/fpbx.db")};
        QCOMPARE(EngineErrorText(site, code, engineText), message);
    }

    // A failed connection is told apart by libpq's text alone; ConnectFailureText is given no
    // code.
    void connectionsThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("libpqText");
        QTest::addColumn<QString>("message");
        // The text names the numeric address, but the message must show the address passed in by
        // the caller.
        QTest::newRow("refused") << "connection to server at \"10.0.0.5\", port 5432 failed: Connection refused"
                                 << "无法连接数据库服务器 db.office.lan:5432（服务器拒绝连接：没有运行，或端口不对）";
        QTest::newRow("password") << "FATAL:  password authentication failed for user \"fphx_desk\""
                                  << "无法连接数据库服务器 db.office.lan:5432（账户或密码不对）";
        // The database name in the message has to come from the text, as the call passes just the
        // address.
        QTest::newRow("no database") << "FATAL:  database \"fphx\" does not exist"
                                     << "无法连接数据库服务器 db.office.lan:5432（数据库 fphx 不存在）";
    }
    void connectionsThatCannotBeMade()
    {
        QFETCH(QString, libpqText);
        QFETCH(QString, message);
        QCOMPARE(ConnectFailureText(QStringLiteral("db.office.lan:5432"), libpqText), message);
    }
};

// Both functions work on plain text, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestStoreMessages)
#include "tst_store_messages.moc"
