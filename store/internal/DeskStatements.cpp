#include "store/internal/DeskStatements.h"

#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/EngineErrors.h"
#include "store/internal/ReimbursementStatements.h"
#include "store/internal/ServerLink.h"
#include "store/internal/platform/SocketShutdown.h"

#include <QSqlDriver>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <libpq-fe.h>
#include <poll.h>

namespace {

// Names of each preparation: one that failed halfway leaves nothing a new one would meet.
std::atomic<quint64> preparations {0};

// The statement with libpq's $1, $2, … in place of its ? placeholders.
QByteArray numbered(const QString& statement)
{
    QString text;
    int placeholder = 0;
    for (const QChar c : statement) {
        if (c == u'?')
            text += u'$' + QString::number(++placeholder);
        else
            text += c;
    }
    return text.toUtf8();
}

bool succeeded(const PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// The first failure among the answers; a command skipped after it tells nothing of its own.
template <typename Results>
const PGresult* firstFailure(const Results& results)
{
    const PGresult* skipped = nullptr;
    for (const auto& result : results) {
        if (PQresultStatus(result.get()) == PGRES_PIPELINE_ABORTED)
            skipped = skipped ? skipped : result.get();
        else if (!succeeded(result.get()))
            return result.get();
    }
    return skipped;
}

}  // namespace

// Values as libpq's texts; NULL where the driver would bind NULL.
class DeskStatements::Parameters {
public:
    explicit Parameters(const QVariantList& values)
    {
        for (const QVariant& value : values) {
            const bool null = !value.isValid() || value.isNull() ||
                (value.typeId() == QMetaType::QString && value.toString().isNull());
            const QString text = null ? QString() : value.toString();
            if (text.contains(QChar(0)))
                throw StoreError(QStringLiteral("文本中含有空字符（NUL），不能用于数据库"));
            texts_.push_back(text.toUtf8());
            nulls_.push_back(null);
        }
        for (std::size_t i = 0; i < texts_.size(); ++i)
            pointers_.push_back(nulls_[i] ? nullptr : texts_[i].constData());
    }
    int size() const { return int(pointers_.size()); }
    const char* const* values() const { return pointers_.data(); }

private:
    std::vector<QByteArray> texts_;
    std::vector<bool> nulls_;
    std::vector<const char*> pointers_;
};

void DeskStatements::ResultDeleter::operator()(pg_result* result) const
{
    PQclear(result);
}

DeskStatements::DeskStatements(const DatabaseConnection& connection)
    : driver_(connection.database().driver()), connection_(ServerConnection(driver_))
{
    if (!connection_)
        throw StoreError(QStringLiteral("数据库不在服务器上"));
}

DeskStatements::~DeskStatements() = default;

bool DeskStatements::record(const ReimbursementValues& values, QString* committing)
{
    // Refused values throw before anything is sent.
    const Parameters row(AppendValues(values));
    enter();
    sendText("BEGIN");
    sendPrepared(record_, row);
    const std::vector<Result> inserted = answers(false);
    if (const PGresult* failure = firstFailure(inserted)) {
        recover();
        fail(failure);
    }
    // No row came back: the key is stored, nothing was written.
    if (PQntuples(inserted.back().get()) == 0) {
        finish("ROLLBACK");
        return false;
    }
    *committing = QString::fromLatin1(PQgetvalue(inserted.back().get(), 0, 0));
    finish("COMMIT");
    return true;
}

std::optional<StoredReimbursement> DeskStatements::find(const QString& invoiceCode, const QString& invoiceNumber)
{
    // A key the server would cut short at a NUL throws before anything is sent.
    const Parameters key({invoiceNumber.isNull() ? QStringLiteral("") : invoiceNumber,
        invoiceCode.isNull() ? QStringLiteral("") : invoiceCode});
    enter();
    sendPrepared(find_, key);
    const std::vector<Result> found = answers(true);
    leave();
    if (const PGresult* failure = firstFailure(found))
        fail(failure);
    const PGresult* rows = found.back().get();
    if (PQntuples(rows) == 0)
        return std::nullopt;
    return StoredReimbursement {QString::fromUtf8(PQgetvalue(rows, 0, 0)), QString::fromUtf8(PQgetvalue(rows, 0, 1))};
}

QString DeskStatements::count()
{
    enter();
    sendPrepared(count_, Parameters({}));
    const std::vector<Result> counted = answers(true);
    leave();
    if (const PGresult* failure = firstFailure(counted))
        fail(failure);
    const PGresult* rows = counted.back().get();
    return PQntuples(rows) > 0 ? QString::fromLatin1(PQgetvalue(rows, 0, 0)) : QStringLiteral("0");
}

// Puts the connection in pipeline mode, with the statements' preparation
// ahead of the first commands on it.
void DeskStatements::enter()
{
    sent_ = 0;
    preparing_ = 0;
    // A statement of the driver's still being read would keep the pipeline shut.
    if (PQtransactionStatus(connection_) == PQTRANS_ACTIVE) {
        const Clock::time_point deadline = Clock::now() + AnswerLimit(driver_);
        while (take(deadline)) { }
    }
    if (!PQenterPipelineMode(connection_))
        fail(nullptr);
    if (!prepared_)
        prepare();
}

void DeskStatements::leave()
{
    if (!PQexitPipelineMode(connection_))
        fail(nullptr);
}

void DeskStatements::prepare()
{
    const QByteArray prefix = "fphx_desk_" + QByteArray::number(++preparations) + '_';
    record_ = prefix + "record";
    find_ = prefix + "find";
    count_ = prefix + "count";
    const QByteArray statements[] = {
        numbered(RecordReimbursementStatement + QStringLiteral(" RETURNING CAST(pg_current_xact_id() AS text)")),
        numbered(FindReimbursementStatement), numbered(CountReimbursementsStatement)};
    const QByteArray* names[] = {&record_, &find_, &count_};
    for (int i = 0; i < 3; ++i) {
        if (!PQsendPrepare(connection_, names[i]->constData(), statements[i].constData(), 0, nullptr))
            fail(nullptr);
        ++sent_, ++preparing_;
    }
}

void DeskStatements::sendText(const char* statement)
{
    if (!PQsendQueryParams(connection_, statement, 0, nullptr, nullptr, nullptr, nullptr, 0))
        fail(nullptr);
    ++sent_;
}

void DeskStatements::sendPrepared(const QByteArray& name, const Parameters& parameters)
{
    if (!PQsendQueryPrepared(
            connection_, name.constData(), parameters.size(), parameters.values(), nullptr, nullptr, 0))
        fail(nullptr);
    ++sent_;
}

// Sends what is queued, ending with a sync (the end of the pipeline's
// implicit transaction) or a request to answer now, and reads the answer of
// each command sent, in order; one wait for the server's answer, one deadline.
std::vector<DeskStatements::Result> DeskStatements::answers(bool sync)
{
    if (!(sync ? PQpipelineSync(connection_) : PQsendFlushRequest(connection_)) || PQflush(connection_) != 0)
        fail(nullptr);
    const Clock::time_point deadline = Clock::now() + AnswerLimit(driver_);
    std::vector<Result> results;
    for (; sent_ > 0; --sent_)
        results.push_back(answer(deadline));
    if (sync) {
        const Result synced = take(deadline);
        if (PQresultStatus(synced.get()) != PGRES_PIPELINE_SYNC)
            fail(synced.get());
    }
    if (preparing_ > 0) {
        prepared_ = std::all_of(results.begin(), results.begin() + preparing_,
            [](const Result& result) { return succeeded(result.get()); });
        preparing_ = 0;
    }
    return results;
}

// The answer of one command: its result, or its first failure.
DeskStatements::Result DeskStatements::answer(Clock::time_point deadline)
{
    Result first = take(deadline);
    if (!first)
        fail(nullptr);
    while (Result more = take(deadline)) {
        if (succeeded(first.get()) && !succeeded(more.get()))
            first = std::move(more);
    }
    return first;
}

DeskStatements::Result DeskStatements::take(Clock::time_point deadline)
{
    wait(deadline);
    Result result(PQgetResult(connection_));
    if (PQstatus(connection_) == CONNECTION_BAD)
        fail(result.get());
    return result;
}

// Waits until libpq holds a whole result; a server silent past the deadline is given up.
void DeskStatements::wait(Clock::time_point deadline)
{
    while (PQisBusy(connection_)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            silent();
        pollfd socket {PQsocket(connection_), POLLIN, 0};
        const int ready = ::poll(&socket, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            silent();
        // A connection that failed leaves its error for PQgetResult.
        if (ready < 0 || !PQconsumeInput(connection_))
            return;
    }
}

// After a failed command: ends the pipeline and what was left of the transaction.
void DeskStatements::recover()
{
    answers(true);
    const PGTransactionStatusType status = PQtransactionStatus(connection_);
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR) {
        sendText("ROLLBACK");
        answers(true);
    }
    leave();
}

// Ends the transaction with the statement; throws when it fails.
std::vector<DeskStatements::Result> DeskStatements::finish(const char* statement)
{
    sendText(statement);
    std::vector<Result> results = answers(true);
    leave();
    if (const PGresult* failure = firstFailure(results))
        fail(failure);
    return results;
}

void DeskStatements::fail(const PGresult* result) const
{
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    if (const std::optional<QString> server = LostServer(driver_, state))
        throw StoreUnreachableError(LostConnectionText(*server, state));
    const char* message = result ? PQresultErrorMessage(result) : "";
    const QString text = QString::fromUtf8(*message ? message : PQerrorMessage(connection_));
    throw StoreError(EngineErrorText(EngineSiteOf(driver_), state, text));
}

// The answer did not come in time: the connection is given up, as a watch would.
void DeskStatements::silent() const
{
    ShutDownSocket(PQsocket(connection_));
    MarkSilent(driver_);
    throw StoreUnreachableError(SilentServerText(driver_));
}
