#pragma once
// A program folder whose config.ini names a company on either engine (the
// embedded SQLite file, or a schema on the PostgreSQL server that the test
// run starts), and the staged fphxctl run on it as an administrator runs it.
#include "base/Settings.h"
#include "tests/store/EngineCompany.h"

#include <QProcess>
#include <QStringList>

// What a run of fphxctl left: its exit code and its two streams, decoded as UTF-8.
struct ControlResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline QString ControlProgramPath()
{
    return qEnvironmentVariable("FPHX_STAGE_DIR") + QStringLiteral("/fphxctl");
}

// Runs fphxctl with the arguments; a run that does not end within a minute fails the test.
inline ControlResult RunFphxctl(const QStringList& arguments)
{
    QProcess process;
    process.start(ControlProgramPath(), arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, QStringLiteral("fphxctl did not end")};
    }
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {exitCode, QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// Writes [数据库] for the server into a program folder's config.ini.
inline void WriteServerSettings(const IniFile& config, const StoreSettings& server)
{
    config.write(Settings::DatabaseSection, Settings::DatabaseTypeKey, Settings::DatabaseTypePostgresql);
    config.write(Settings::DatabaseSection, Settings::DatabaseHostKey, server.host);
    config.write(Settings::DatabaseSection, Settings::DatabasePortKey, QString::number(server.port));
    config.write(Settings::DatabaseSection, Settings::DatabaseNameKey, server.databaseName);
    config.write(Settings::DatabaseSection, Settings::DatabaseUserKey, server.user);
    config.write(Settings::DatabaseSection, Settings::DatabasePasswordKey, server.password);
}

// A tax number of its own for each company of the test run, long enough for
// the desk's rule.
inline QString newControlTaxNumber()
{
    static std::atomic<int> counter {0};
    return QStringLiteral("91330100%1T%2").arg(QCoreApplication::applicationPid(), 7, 10, QChar(u'0')).arg(++counter);
}

// A new, empty company on the engine named ("sqlite" or "postgresql"), its
// program folder's config.ini saying so.
class ControlCompany {
public:
    explicit ControlCompany(const QString& engine) : folder_(newControlTaxNumber(), true, false)
    {
        context_ = folder_.context();
        if (engine == QLatin1String("postgresql")) {
            context_.store = testServer();
            WriteServerSettings(folder_.config(), context_.store);
        }
        if (!ProvisionCompanyFolder(context_))
            throw StoreError(QStringLiteral("provisioning failed: ") + folder_.logLines().join(u'\n'));
    }
    const ProgramContext& context() const { return context_; }
    const ProgramFolderFixture& folder() const { return folder_; }

    // fphxctl --program-folder <this folder> <arguments>
    ControlResult run(const QStringList& arguments) const
    {
        return RunFphxctl(QStringList {QStringLiteral("--program-folder"), folder_.path()} + arguments);
    }

private:
    ProgramFolderFixture folder_;
    ProgramContext context_;
};
