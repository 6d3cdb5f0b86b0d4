/*
 * Fills a company table with computed rows and gives benchmarks their memory figures and
 * quantiles. Fill has two ways to the same rows: a loop of bound inserts for the SQLite file, and
 * one INSERT ... SELECT for the server. ServerCompany comes first when the server is to be
 * measured, as the context it returns is what sends Fill down the second way. The rows depend on
 * their index and the current time, with nothing random in them.
 */
#include "tests/support/BenchTable.h"

#include "store/CompanyFolder.h"
#include "tests/support/EngineShell.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace BenchTable {

namespace {

// The same rows made by the server itself: a row at a time over the socket
// would take many minutes for a million.
void fillOnServer(const EngineShell& connection, int rows, int days)
{
    // Sent as text and cast to a timestamp without time zone, so the server's own clock and zone
    // have no part in the times.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The placeholders take, in order, the row count, the newest time, the span in seconds and the
    // divisor. The index is widened to bigint because a million rows times the 31,536,000 seconds
    // of a year doesn't fit an integer. With no rows the series runs from 0 to -1 and is empty.
    // Array subscripts start at 1 in PostgreSQL, hence i % 4 + 1.
    connection.run(
        QStringLiteral(
            "INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, 开票金额, 报销人) "
            "SELECT to_char(i, 'FM00000000'), '04400190' || to_char(i % 97, 'FM0000'), "
            "to_char(at, 'YYYY-MM-DD HH24:MI:SS'), i % 3, '12345678901234567890', to_char(at, 'YYYYMMDD'), "
            "(i % 100000) / 100.0, (ARRAY['张三', '李四', '王五', '赵六'])[i % 4 + 1] "
            "FROM generate_series(0, CAST(? AS integer) - 1) AS i, "
            "LATERAL (SELECT CAST(? AS timestamp) - make_interval(secs => i::bigint * ? / ?) AS at) AS t"),
        {rows, now, qint64(days) * 86400, std::max(rows, 1)});
    // Gives the planner statistics of the new rows at once, so the measured queries aren't planned
    // on older ones.
    connection.execute(QStringLiteral("ANALYZE 发票报销"));
}

}  // namespace

// A change to a column's formula here has to be made in fillOnServer too, or the two engines are
// measured on different rows.
void Fill(const ProgramContext& context, int rows, int days)
{
    EngineShell connection(context);
    if (connection.onServer()) {
        fillOnServer(connection, rows, days);
        return;
    }
    QSqlDatabase db = connection.database();
    // One transaction for the whole loop; otherwise SQLite would commit each row by itself, which
    // is far slower.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO 发票报销 (发票号码, 发票代码, 报销时间, 报销方式, 校验码, 开票日期, "
                                  "开票金额, 报销人) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QStringList people {
        QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("赵六")};
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 span = qint64(days) * 86400;
    for (int i = 0; i < rows; ++i) {
        // Row 0 is the newest. With 4 rows over 1 day the rows lie 0, 21600, 43200 and 64800
        // seconds back.
        const QDateTime at = now.addSecs(-(qint64(i) * span / std::max(rows, 1)));
        insert.addBindValue(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
        // The codes repeat after 97 rows while the numbers run on: row 100 has code 044001900003
        // and number 00000100.
        insert.addBindValue(QStringLiteral("04400190%1").arg(i % 97, 4, 10, QLatin1Char('0')));
        insert.addBindValue(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        insert.addBindValue(i % 3);
        insert.addBindValue(QStringLiteral("12345678901234567890"));
        insert.addBindValue(at.toString(QStringLiteral("yyyyMMdd")));
        // Amounts run from 0 to 999.99 and then start again; row 12345 gets 123.45.
        insert.addBindValue((i % 100000) / 100.0);
        insert.addBindValue(people[i % people.size()]);
        insert.exec();
    }
    db.commit();
}

// Give the field without its colon: from "VmRSS:   1234 kB" the name and one more character are
// cut, and the first word left is 1234.
long StatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Takes the nearest rank, without interpolation, from a sorted copy. Of 10 samples, 0.5 gives rank
// 5, index 4, and 0.95 gives rank 10, index 9. A q of 0 gives the smallest sample, and no samples
// give 0.
double Quantile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<size_t>(std::ceil(q * double(samples.size())));
    return samples[std::min(samples.size() - 1, index == 0 ? 0 : index - 1)];
}

// Works on its own copy of the context, so the caller's keeps its engine and can still be used for
// the other measurement.
std::optional<ProgramContext> ServerCompany(ProgramContext context, QString* failure)
{
    if (qEnvironmentVariableIsEmpty("FPHX_TEST_PGHOST")) {
        if (failure)
            *failure = QStringLiteral("FPHX_TEST_PGHOST is not set");
        return std::nullopt;
    }
    context.store.engine = StoreSettings::Engine::Postgresql;
    context.store.host = qEnvironmentVariable("FPHX_TEST_PGHOST");
    context.store.databaseName = QStringLiteral("fphx");
    context.store.user = QStringLiteral("fphx");
    if (!ProvisionCompanyFolder(context, failure))
        return std::nullopt;
    return context;
}

}  // namespace BenchTable
