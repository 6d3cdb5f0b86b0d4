#include "store/StoreMessages.h"

#include <QTest>

// The engine's messages the operator reads: a known cause in Chinese with the
// engine's words kept, any other text untouched.
class TestStoreMessages : public QObject {
    Q_OBJECT
private slots:
    void messages_data()
    {
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a database") << "file is not a database"
                                        << "数据库文件已损坏或不是数据库（file is not a database）";
        QTest::newRow("with the driver's words") << "file is not a database Unable to execute statement"
                                                 << "数据库文件已损坏或不是数据库（file is not a database Unable to execute statement）";
        QTest::newRow("damaged page") << "database disk image is malformed\n"
                                      << "数据库文件已损坏（database disk image is malformed）";
        QTest::newRow("another cause") << "no such table: 发票报销" << "no such table: 发票报销";
        QTest::newRow("already in Chinese") << "与数据库服务器 h:5432 的连接已断开" << "与数据库服务器 h:5432 的连接已断开";
    }
    void messages()
    {
        QFETCH(QString, engineText);
        QFETCH(QString, message);
        QCOMPARE(StoreMessage(engineText), message);
    }
};

QTEST_APPLESS_MAIN(TestStoreMessages)
#include "tst_store_messages.moc"
