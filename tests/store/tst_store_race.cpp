// Four desk processes record the same 1,000 invoices, each in its own order,
// on one company store: on the embedded SQLite file and on a schema of the
// real PostgreSQL server that the test run starts (FPHX_TEST_PGHOST).
#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

class TestStoreRace : public QObject {
    Q_OBJECT

private slots:
    // "-" stands for the SQLite file. It can't be an empty string, because that is what an unset
    // FPHX_TEST_PGHOST yields, and the test fails on it.
    void racingDesksRecordEachInvoiceOnce_data()
    {
        QTest::addColumn<QString>("serverFolder");
        QTest::newRow("sqlite") << QStringLiteral("-");
        QTest::newRow("postgresql") << qEnvironmentVariable("FPHX_TEST_PGHOST");
    }
    // Checks the outcome from two sides: the desks' own reports must claim each invoice once, and
    // the table must hold exactly that many rows.
    void racingDesksRecordEachInvoiceOnce()
    {
        QFETCH(QString, serverFolder);
        QVERIFY2(!serverFolder.isEmpty(), "the test run starts the server (scripts/test-postgresql)");
        constexpr int Desks = 4;
        constexpr int Invoices = 1000;
        // The process number keeps the company apart from that of another test run going on at the
        // same time.
        const QString taxNumber = QStringLiteral("9133RACE%1").arg(QCoreApplication::applicationPid());
        ProgramFolderFixture folder(taxNumber, true, false);
        ProgramContext context = folder.context();
        if (serverFolder != QLatin1String("-")) {
            context.store.engine = StoreSettings::Engine::Postgresql;
            context.store.host = serverFolder;
            context.store.databaseName = QStringLiteral("fphx");
            context.store.user = QStringLiteral("fphx");
        }
        // Done before a desk starts, so that the desks race on recording invoices and not on
        // creating the store.
        QVERIFY(ProvisionCompanyFolder(context));

        std::vector<std::unique_ptr<QProcess>> desks;
        // start() doesn't wait for the process to end, so the desks overlap. Waiting inside this
        // loop would run them one after another and there would be no race.
        for (int desk = 0; desk < Desks; ++desk) {
            auto process = std::make_unique<QProcess>();
            process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/race_desk"),
                {folder.path(), taxNumber, serverFolder, QString::number(desk), QString::number(Invoices)});
            desks.push_back(std::move(process));
        }
        std::vector<int> recorded(Invoices, 0);
        for (const auto& process : desks) {
            QVERIFY(process->waitForFinished(120000));
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                process->readAllStandardError().constData());
            // Each line is the index of an invoice the desk recorded. The output "0\n7\n" splits
            // into "0", "7" and an empty piece; converted to a number, that last piece would count
            // invoice 0 a second time.
            for (const QByteArray& line : process->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    ++recorded.at(line.toInt());
        }
        // A count of 0 means that no desk reported the invoice, 2 that it was reported twice.
        for (int invoice = 0; invoice < Invoices; ++invoice)
            QCOMPARE(recorded[invoice], 1);
        DatabaseConnection connection(context);
        QSqlQuery rows = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
        QVERIFY(DatabaseConnection::next(rows));
        QCOMPARE(rows.value(0).toInt(), Invoices);
    }
};

QTEST_GUILESS_MAIN(TestStoreRace)
#include "tst_store_race.moc"
