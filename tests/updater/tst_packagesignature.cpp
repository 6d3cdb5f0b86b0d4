/*
 * Checks VerifyPackageSignature and CheckSignatureKey with signatures that MinisignKey makes over
 * a small ZIP. Each data row says who signs, with which trusted comment, what is altered after
 * signing and whether the result must be accepted. Refusal arrives as an UpdaterError, so an empty
 * failure text stands for acceptance. The two key pairs live as long as the test object and are
 * shared by the rows, while the package is built and signed again for each row.
 */
#include "tests/updater/TestPackages.h"
#include "updater/PackageSignature.h"
#include "updater/UpdaterError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// minisign signatures made by Debian's minisign tool, checked with libsodium.
class TestPackageSignature : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void verification_data();
    void verification();
    void keyCheckBeforeThePackage_data();
    void keyCheckBeforeThePackage();

private:
    QTemporaryDir dir_;
    MinisignKey key_;
    MinisignKey otherKey_;
};

void TestPackageSignature::initTestCase()
{
    // When a check fails here, Qt Test skips the test functions, so they can count on two usable
    // keys.
    QVERIFY(key_.valid());
    QVERIFY(otherKey_.valid());
}

void TestPackageSignature::verification_data()
{
    QTest::addColumn<QString>("signedComment");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("byOtherKey");
    QTest::addColumn<QString>("tamper");  // "package", "comment", "signature", "key", "nokey", "truncate" or empty
    QTest::addColumn<bool>("accepted");

    // Both minisign formats must pass: the hashed one signs a BLAKE2b digest of the file, the
    // legacy one the file's bytes themselves.
    QTest::newRow("hashed signature") << "version:1.0.2" << false << false << "" << true;
    QTest::newRow("legacy signature") << "version:1.0.2" << true << false << "" << true;
    QTest::newRow("tampered package") << "version:1.0.2" << false << false << "package" << false;
    QTest::newRow("tampered package, legacy") << "version:1.0.2" << true << false << "package" << false;
    QTest::newRow("another key") << "version:1.0.2" << false << true << "" << false;
    // A genuine signature by the right key, refused only because its comment names another version
    // than the 1.0.2 asked for.
    QTest::newRow("another version") << "version:1.0.1" << false << false << "" << false;
    // The trailing space makes the comment differ, so the whole comment has to match and not just
    // its beginning.
    QTest::newRow("version only as a prefix") << "version:1.0.2 " << false << false << "" << false;
    QTest::newRow("the tool's default comment") << "timestamp:1 file:pkg.zip" << false << false << "" << false;
    // Signed as 1.0.1 and then rewritten to 1.0.2, so the text matches; the refusal has to come
    // from the second signature, which covers the comment.
    QTest::newRow("trusted comment edited") << "version:1.0.1" << false << false << "comment" << false;
    QTest::newRow("signature bytes flipped") << "version:1.0.2" << false << false << "signature" << false;
    QTest::newRow("signature cut short") << "version:1.0.2" << false << false << "truncate" << false;
    QTest::newRow("public key damaged") << "version:1.0.2" << false << false << "key" << false;
    QTest::newRow("no public key set") << "version:1.0.2" << false << false << "nokey" << false;
}

void TestPackageSignature::verification()
{
    QFETCH(QString, signedComment);
    QFETCH(bool, legacy);
    QFETCH(bool, byOtherKey);
    QFETCH(QString, tamper);
    QFETCH(bool, accepted);

    const QString package = dir_.filePath(QStringLiteral("pkg.zip"));
    QVERIFY(ZipBuilder().file(QStringLiteral("readme.txt"), "new readme").write(package));
    QByteArray signature = (byOtherKey ? otherKey_ : key_).sign(package, signedComment, legacy);
    QVERIFY(!signature.isEmpty());

    QString publicKey = key_.publicKey();
    // A minisign file has four lines: untrusted comment, signature, trusted comment and the global
    // signature. The indexes below rely on that order.
    QList<QByteArray> lines = signature.split('\n');
    if (tamper == QLatin1String("package")) {
        // Leaving this block closes the file and flushes the added byte, so the check below reads
        // the altered package.
        QFile file(package);
        QVERIFY(file.open(QIODevice::Append));
        file.write("x");
    } else if (tamper == QLatin1String("comment")) {
        lines[2] = "trusted comment: version:1.0.2";
    } else if (tamper == QLatin1String("signature")) {
        // The decoded line has 2 bytes of algorithm, 8 of key id and 64 of signature. Byte 20 lies
        // in the signature, so algorithm and key id still match.
        QByteArray raw = QByteArray::fromBase64(lines[1]);
        raw[20] = static_cast<char>(raw[20] ^ 1);
        lines[1] = raw.toBase64();
    } else if (tamper == QLatin1String("truncate")) {
        // Keeps the first signature and drops the trusted comment with its global signature.
        lines = lines.mid(0, 2);
    } else if (tamper == QLatin1String("key")) {
        // Four base64 characters are three bytes, so the 42-byte key shrinks to 39.
        publicKey.chop(4);
    } else if (tamper == QLatin1String("nokey")) {
        publicKey.clear();
    }
    signature = lines.join('\n');

    QString failure;
    try {
        VerifyPackageSignature(publicKey, signature, package, QStringLiteral("1.0.2"));
    } catch (const UpdaterError& error) {
        failure = error.message();
        QVERIFY(!failure.isEmpty());
    }
    // Checks both directions: a wrongly accepted row fails just as a wrongly refused one does.
    QVERIFY2(failure.isEmpty() == accepted, qPrintable(failure));
}

void TestPackageSignature::keyCheckBeforeThePackage_data()
{
    QTest::addColumn<bool>("byOtherKey");
    QTest::addColumn<QString>("tamper");  // "truncate", "nokey" or empty
    QTest::addColumn<bool>("accepted");
    QTest::newRow("signed with the key") << false << "" << true;
    QTest::newRow("signed with another key") << true << "" << false;
    QTest::newRow("signature cut short") << false << "truncate" << false;
    QTest::newRow("no public key set") << false << "nokey" << false;
}

void TestPackageSignature::keyCheckBeforeThePackage()
{
    QFETCH(bool, byOtherKey);
    QFETCH(QString, tamper);
    QFETCH(bool, accepted);
    const QString package = dir_.filePath(QStringLiteral("pkg.zip"));
    QVERIFY(ZipBuilder().file(QStringLiteral("readme.txt"), "new readme").write(package));
    QByteArray signature = (byOtherKey ? otherKey_ : key_).sign(package, QStringLiteral("version:1.0.2"));
    QVERIFY(!signature.isEmpty());
    if (tamper == QLatin1String("truncate"))
        signature = signature.split('\n').mid(0, 2).join('\n');
    // The package itself plays no part.
    QVERIFY(QFile::remove(package));

    QString failure;
    try {
        // The call takes neither a package nor a version, so it can settle whether the key fits
        // before a package is downloaded.
        CheckSignatureKey(tamper == QLatin1String("nokey") ? QString() : key_.publicKey(), signature);
    } catch (const UpdaterError& error) {
        failure = error.message();
        QVERIFY(!failure.isEmpty());
    }
    QVERIFY2(failure.isEmpty() == accepted, qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestPackageSignature)
#include "tst_packagesignature.moc"
