#pragma once
// A company on either engine: the embedded SQLite file or a schema on the
// real PostgreSQL server that the test run starts (its socket folder in
// FPHX_TEST_PGHOST).
#include "base/ProgramContext.h"
#include "store/CompanyFolder.h"
#include "store/StoreError.h"
#include "tests/support/ProgramFolderFixture.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>

inline StoreSettings testServer()
{
    StoreSettings server;
    server.engine = StoreSettings::Engine::Postgresql;
    server.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    server.port = 5432;
    server.databaseName = QStringLiteral("fphx");
    server.user = QStringLiteral("fphx");
    server.password = QStringLiteral("not used by a trusting test server");
    return server;
}

inline QString newTaxNumber()
{
    static std::atomic<int> counter {0};
    return QStringLiteral("9133%1T%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A new, empty company on the engine named ("sqlite" or "postgresql").
class Company {
public:
    explicit Company(const QString& engine) : folder_(newTaxNumber(), engine == QLatin1String("sqlite"), false)
    {
        context_ = folder_.context();
        if (engine == QLatin1String("postgresql"))
            context_.store = testServer();
        if (!ProvisionCompanyFolder(context_))
            throw StoreError(QStringLiteral("provisioning failed: ") + folder_.logLines().join(u'\n'));
    }
    const ProgramContext& context() const { return context_; }
    const ProgramFolderFixture& folder() const { return folder_; }

private:
    ProgramFolderFixture folder_;
    ProgramContext context_;
};

// A column "engine" with a row for each engine.
inline void engineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}
