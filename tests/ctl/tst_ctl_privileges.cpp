// A desk's account on the server with exactly the grants README gives: the
// desk's store operations, the import's batches and fphxctl's reading
// commands work, start-up creates nothing, and what the account may not do
// is refused in the operator's words, naming the object. An account without
// the grants is told which right it lacks.
#include "store/CompanyFolder.h"
#include "store/ImportSession.h"
#include "store/StoreSession.h"
#include "tests/ctl/ControlCompany.h"
#include "tests/ctl/StoredRows.h"
#include "tests/support/EngineShell.h"

#include <QFile>
#include <QTest>

namespace {

// The statements of README's grants for a desk's account, for this role and company.
QStringList readmeDeskGrants(const QString& role, const QString& taxNumber)
{
    // The statements come from the README in the folder that FPHX_SOURCE_DIR names, so an edit to
    // the published grants is tested without a copy kept here. A file that cannot be opened gives
    // an empty list, which the caller's size check turns into a failure.
    QFile readme(qEnvironmentVariable("FPHX_SOURCE_DIR") + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("-- A desk's account"));
    const qsizetype end = text.indexOf(QStringLiteral("```"), start);
    if (start < 0 || end < 0)
        return {};
    QString block = text.mid(start, end - start);
    // The README's example role and tax number are swapped for this run's own, so the grants reach
    // the test role and the company's schema. The README block has to keep using exactly these two
    // texts.
    block.replace(QStringLiteral("fphx_desk"), role).replace(QStringLiteral("91330100MA27XYZ12K"), taxNumber);
    QStringList statements;
    // The split is at plain semicolons. One inside a literal or a comment would cut a statement in
    // two, so the README block must have none there.
    for (const QString& statement : block.split(u';')) {
        QStringList lines;
        for (const QString& line : statement.split(u'\n')) {
            // Only lines that begin with -- are dropped. A comment after SQL on the same line
            // would stay and, once the lines are joined with spaces, hide the rest of its
            // statement.
            if (!line.trimmed().startsWith(QStringLiteral("--")) && !line.trimmed().isEmpty())
                lines << line;
        }
        if (!lines.isEmpty())
            statements << lines.join(u' ');
    }
    return statements;
}

// A login role of the test server, dropped with everything granted to it when the test ends.
class ServerRole {
public:
    // Removes a leftover role of the same name but creates none: the role comes into being through
    // a statement the test runs on admin().
    explicit ServerRole(const QString& name) : name_(name), admin_(testServer())
    {
        admin_.execute(QStringLiteral("DROP ROLE IF EXISTS ") + name_);
    }
    ~ServerRole()
    {
        // PostgreSQL refuses to drop a role that still holds privileges, so DROP OWNED goes first.
        // The role may never have been created, and an exception leaving a destructor would end
        // the program, so the error is swallowed.
        try {
            admin_.execute(QStringLiteral("DROP OWNED BY ") + name_);
            admin_.execute(QStringLiteral("DROP ROLE ") + name_);
        } catch (const EngineShellError&) {
        }
    }
    const EngineShell& admin() const { return admin_; }
    // Writes the role into the company's server settings as well as into the returned copy. From
    // then on company.run() works as the role too, while company.context() keeps its own user.
    ProgramContext contextOf(const ControlCompany& company) const
    {
        ProgramContext context = company.context();
        context.store.user = name_;
        WriteServerSettings(company.folder().config(), context.store);
        return context;
    }

private:
    QString name_;
    EngineShell admin_;
};

// The process id keeps simultaneous runs on one server apart: "desk" in process 4711 gives
// fphx_desk_4711.
QString roleName(const char* kind)
{
    return QStringLiteral("fphx_%1_%2").arg(QLatin1String(kind)).arg(QCoreApplication::applicationPid());
}

}  // namespace

class TestControlPrivileges : public QObject {
    Q_OBJECT

private slots:
    void deskAccountWithReadmeGrants()
    {
        const ControlCompany company(QStringLiteral("postgresql"));
        StoreSampleRows(company.context());
        const ServerRole role(roleName("desk"));
        const QStringList grants = readmeDeskGrants(roleName("desk"), company.context().taxNumber);
        // Without this floor, an empty list would make the loop below grant nothing and the
        // failure would show up far from its cause.
        QVERIFY(grants.size() >= 4);
        for (const QString& grant : grants)
            role.admin().execute(grant);
        const ProgramContext desk = role.contextOf(company);

        QString failure;
        QVERIFY2(ProvisionCompanyFolder(desk, &failure), qPrintable(failure));
        QCOMPARE(company.folder().logLines(), QStringList());
        StoreSession store(desk);
        QVERIFY(store.record(
            {QStringLiteral("00000009"), QStringLiteral("044001900111"), ReimbursementTimeNow(), QStringLiteral("0"),
                QString(), QStringLiteral("20260110"), QStringLiteral("9.00"), QStringLiteral("赵六")}));
        QVERIFY(store.find(QStringLiteral("044001900111"), QStringLiteral("00000009")));
        store.updateReimburser(QStringLiteral("044001900111"), QStringLiteral("00000009"), QStringLiteral("钱七"));
        store.deleteReimbursement(QStringLiteral("044001900111"), QStringLiteral("00000001"));
        {
            ImportSession import(desk);
            QVERIFY(import.begin());
            for (const ReimbursementValues& row : SampleRows())
                import.add(row);
            // The delete above took one of the four sample rows, so only that one goes in again;
            // the other three are still stored and are reported as false.
            QCOMPARE(import.flush(), QList<bool>({true, false, false, false}));
            import.commit();
        }
        // Four samples, plus one recorded, minus one deleted, plus one imported make 5.
        QCOMPARE(store.count(), QStringLiteral("5"));
        // The counter is the triggers' alone: a desk's account cannot make it lie.
        QVERIFY_THROWS_EXCEPTION(
            EngineShellError, EngineShell(desk).execute(QStringLiteral("UPDATE 发票报销_数量 SET 数量 = 数量 + 1000")));
        QCOMPARE(store.count(), QStringLiteral("5"));

        for (const QStringList& reading : {QStringList {QStringLiteral("count")},
                 QStringList {QStringLiteral("search")}, QStringList {QStringLiteral("check")}}) {
            const ControlResult result = company.run(reading);
            QVERIFY2(result.exitCode == 0 && result.err.isEmpty(), qPrintable(reading.join(u' ') + u'\n' + result.err));
        }
        QCOMPARE(company.run({QStringLiteral("count")}).out.trimmed(), QStringLiteral("5"));
        const QString backup = company.folder().filePath(QStringLiteral("backup.db"));
        const ControlResult backedUp = company.run({QStringLiteral("backup"), backup});
        QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.err));

        // Replacing the store is the administrator's: refused in the operator's words.
        const ControlResult restored = company.run({QStringLiteral("restore"), QStringLiteral("--force"), backup});
        QCOMPARE(restored.exitCode, 1);
        QVERIFY2(
            restored.err.startsWith(QStringLiteral("恢复失败：没有权限（表 发票报销）")), qPrintable(restored.err));
    }

    void accountWithoutGrantsIsToldWhatItLacks()
    {
        const ControlCompany company(QStringLiteral("postgresql"));
        const ServerRole role(roleName("nobody"));
        // LOGIN lets the role connect, so the refusal comes from the schema's rights and not from
        // the connection.
        role.admin().execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(roleName("nobody")));
        QString failure;
        QVERIFY(!ProvisionCompanyFolder(role.contextOf(company), &failure));
        QCOMPARE(failure,
            QStringLiteral("账户“%1”没有使用模式 %2 的权限（USAGE）")
                .arg(roleName("nobody"), CompanySchemaName(company.context().taxNumber)));
        // contextOf() has already rewritten the settings, so the program meets the same missing
        // right as the call above.
        const ControlResult count = company.run({QStringLiteral("count")});
        QCOMPARE(count.exitCode, 1);
        QVERIFY2(count.err.contains(QStringLiteral("USAGE")), qPrintable(count.err));
    }
};

QTEST_GUILESS_MAIN(TestControlPrivileges)
#include "tst_ctl_privileges.moc"
