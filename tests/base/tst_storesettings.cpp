/*
 * Checks how the database section of config.ini turns into store settings: defaults when it is
 * absent, the given values when it is complete, and an error text when a value is unusable. The
 * tests write their section through configWith and pass the result to ReadStoreSettings, which
 * reports trouble through the error string.
 */
#include "base/Codec.h"
#include "base/IniFile.h"
#include "base/StoreSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestStoreSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // All tests share one path, and truncating it means that a call replaces the settings of the
    // call before. The text may still be in the file's write buffer while the IniFile is
    // constructed; it reaches the disk when the QFile goes out of scope on return, so the IniFile
    // has to read on demand.
    IniFile configWith(const QString& section)
    {
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(Codec::toGb18030(section));
        return IniFile(path);
    }

private slots:
    void withoutTheSectionTheStoreIsTheLocalFile()
    {
        QString error;
        const StoreSettings settings = ReadStoreSettings(configWith(QString()), &error);
        QVERIFY(error.isEmpty());
        QVERIFY(!settings.onServer());
        // The port has its default even though the local file does not use one.
        QCOMPARE(settings.port, 5432);
        QCOMPARE(settings.sslMode, QStringLiteral("prefer"));
        QCOMPARE(settings.password, QStringLiteral("quvell3927"));
    }

    void readsTheServerSettings()
    {
        QString error;
        // Type is in mixed case here and must still select the server.
        const StoreSettings settings = ReadStoreSettings(
            configWith(QStringLiteral("[数据库]\r\nType=PostgreSQL\r\nHost=db.example\r\nPort=6543\r\nName=fphx\r\n"
                                      "User=desk\r\nDatabasePassword=s3cret\r\nSslMode=require\r\n")),
            &error);
        QVERIFY(error.isEmpty());
        QVERIFY(settings.onServer());
        QCOMPARE(settings.host, QStringLiteral("db.example"));
        QCOMPARE(settings.port, 6543);
        QCOMPARE(settings.databaseName, QStringLiteral("fphx"));
        QCOMPARE(settings.user, QStringLiteral("desk"));
        QCOMPARE(settings.password, QStringLiteral("s3cret"));
        QCOMPARE(settings.sslMode, QStringLiteral("require"));
        QCOMPARE(settings.serverText(), QStringLiteral("db.example:6543"));
    }

    void refusesBadValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("unknown type") << QStringLiteral("[数据库]\r\nType=oracle\r\n");
        // A parser that stops at the first non-digit would take this as 54; the whole value has to
        // be a number.
        QTest::newRow("port not a number") << QStringLiteral("[数据库]\r\nType=postgresql\r\nPort=54x\r\n");
        // Ports end at 65535.
        QTest::newRow("port out of range") << QStringLiteral("[数据库]\r\nType=postgresql\r\nPort=70000\r\n");
    }
    void refusesBadValues()
    {
        QFETCH(QString, section);
        QString error;
        // The returned settings are ignored, as the error text is what tells a refusal.
        ReadStoreSettings(configWith(section), &error);
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreSettings)
#include "tst_storesettings.moc"
