/*
 * Checks IsNewerVersion() with a table of version pairs. comparison_data() fills the table, and Qt
 * Test runs comparison() once for each row: either the call has to throw UpdateError, or its
 * result has to equal newer. The rows also fix how far the comparison reads, since a part that is
 * not needed for the answer may be missing or malformed.
 */
#include "update/Version.h"

#include <QTest>

class TestVersion : public QObject {
    Q_OBJECT
private slots:
    void comparison_data();
    void comparison();
};

void TestVersion::comparison_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("conversionFails");

    QTest::newRow("equal texts") << "1.0.1"
                                 << "1.0.1" << false << false;
    // 10 is greater than 9 as a number; compared as text, "1.0.10" would sort before "1.0.9".
    QTest::newRow("patch compared as a number") << "1.0.9"
                                                << "1.0.10" << true << false;
    QTest::newRow("older patch") << "1.0.2"
                                 << "1.0.1" << false << false;
    QTest::newRow("older minor wins over newer patch") << "1.3.0"
                                                       << "1.2.9" << false << false;
    QTest::newRow("newer minor") << "1.0.12"
                                 << "1.1.0" << true << false;
    QTest::newRow("newer major") << "1.9.9"
                                 << "2.0.0" << true << false;
    QTest::newRow("older major") << "2.0.0"
                                 << "1.9.9" << false << false;
    QTest::newRow("leading zero is the same patch") << "1.0.9"
                                                    << "1.0.09" << false << false;
    QTest::newRow("separators are not examined") << "1.0.1"
                                                 << "1-0-2" << true << false;
    // 2 against 1 in the major part settles the answer, so the missing patch of "1.3" causes no
    // exception.
    QTest::newRow("major decides before a short local is looked at") << "1.3"
                                                                     << "2.0.0" << true << false;
    QTest::newRow("empty local is always older") << ""
                                                 << "1.0.1" << true << false;
    QTest::newRow("empty local, offered not a version") << ""
                                                        << "garbage" << true << false;
    // Major and minor are equal here, so the missing patch is needed and the call throws.
    QTest::newRow("offered without patch") << "1.0.1"
                                           << "1.0" << false << true;
    QTest::newRow("offered minor not a number") << "1.0.1"
                                                << "1.x.1" << false << true;
    QTest::newRow("offered empty") << "1.0.1"
                                   << "" << false << true;
    QTest::newRow("offered patch with letters") << "1.0.1"
                                                << "1.0.1a" << false << true;
    QTest::newRow("local not a version") << "x.0.1"
                                         << "2.0.0" << false << true;
    // Twenty nines do not fit in 64 bits. The call has to throw and must not wrap around to some
    // other number.
    QTest::newRow("patch beyond any integer") << "1.0.1"
                                              << "1.0.99999999999999999999" << false << true;
}

void TestVersion::comparison()
{
    QFETCH(QString, local);
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    QFETCH(bool, conversionFails);
    if (conversionFails) {
        // The value of newer plays no part in these rows.
        QVERIFY_THROWS_EXCEPTION(UpdateError, IsNewerVersion(local, offered));
        return;
    }
    QCOMPARE(IsNewerVersion(local, offered), newer);
}

QTEST_APPLESS_MAIN(TestVersion)
#include "tst_version.moc"
