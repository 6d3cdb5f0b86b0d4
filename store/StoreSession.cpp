#include "store/StoreSession.h"

#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/DeskStatements.h"
#include "store/internal/ReimbursementStatements.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QThread>

#include <algorithm>

namespace {

constexpr int TransactionWaitMs = 2000;
constexpr int TransactionPollMs = 50;
// New connections made to learn how an unanswered commit ended.
constexpr int MaxReconnections = 2;
// Recordings whose ending stayed unknown, remembered for their next scan.
constexpr std::size_t MaxUnconfirmed = 64;

QString unconfirmedText(const QString& cause)
{
    return cause + QStringLiteral("：无法确定是否已记录，请重新扫描核对");
}

}  // namespace

StoreSession::StoreSession(const ProgramContext& context, const ServerTimeLimits& limits)
    : context_(context), limits_(limits)
{
}

StoreSession::~StoreSession() = default;

const DatabaseConnection& StoreSession::connection()
{
    if (!connection_)
        connection_ = std::make_unique<DatabaseConnection>(context_, limits_);
    return *connection_;
}

ReimbursementStatements& StoreSession::statements()
{
    if (!statements_)
        statements_ = std::make_unique<ReimbursementStatements>(connection());
    return *statements_;
}

DeskStatements& StoreSession::deskStatements()
{
    if (!desk_)
        desk_ = std::make_unique<DeskStatements>(connection());
    return *desk_;
}

void StoreSession::close()
{
    desk_.reset();
    statements_.reset();
    connection_.reset();
}

template <typename Operation>
auto StoreSession::runOnFile(Operation operation)
{
    if (connection_ && connection_->hasMoved())
        close();
    try {
        return operation(connection());
    } catch (const StoreError&) {
        // A file that failed may be gone or damaged: the next operation opens it anew.
        close();
        throw;
    }
}

template <typename Operation>
auto StoreSession::run(Operation operation)
{
    if (!context_.store.onServer())
        return runOnFile(operation);
    try {
        return operation(connection());  // a server that cannot be reached throws here, before the try below
    } catch (const StoreUnreachableError&) {
        // A server that stopped answering would keep a new connection waiting as long.
        const bool lost = connection_ && connection_->isLost() && !connection_->isSilent();
        close();
        if (!lost)
            throw;
    }
    try {
        return operation(connection());
    } catch (const StoreUnreachableError&) {
        if (connection_ && connection_->isLost())
            close();
        throw;
    }
}

bool StoreSession::record(const ReimbursementValues& values)
{
    if (!context_.store.onServer())
        return run([&](const DatabaseConnection&) { return statements().record(values); });
    try {
        return recordOnServer(values);
    } catch (const StoreOutcomeUnknownError&) {
        rememberUnconfirmed(values);
        throw;
    }
}

bool StoreSession::recordOnServer(const ReimbursementValues& values)
{
    QString committing;  // the transaction whose commit was sent but not answered
    int reconnections = 0;
    for (;;) {
        try {
            if (!committing.isEmpty() && committed(connection(), committing))
                return true;
            committing.clear();
            return deskStatements().record(values, &committing);
        } catch (const StoreOutcomeUnknownError&) {
            close();
            throw;
        } catch (const StoreUnreachableError& error) {
            const bool reached = connection_ != nullptr;
            const bool lost = reached && connection_->isLost() && !connection_->isSilent();
            close();
            if (!committing.isEmpty()) {
                // Whatever failed, the commit may have been made: ask on a new connection.
                if (reached && reconnections++ < MaxReconnections)
                    continue;
                throw StoreOutcomeUnknownError(unconfirmedText(error.message()));
            }
            // Nothing was committed; a server that stopped answering would keep a new connection waiting as long.
            if (!lost || reconnections++ > 0)
                throw;
        }
    }
}

// How the transaction whose commit went unanswered ended: true when it
// committed, false when it was aborted (nothing of it is stored).
bool StoreSession::committed(const DatabaseConnection& connection, const QString& transaction)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QString ending = TransactionStatus(connection, transaction);
        if (ending == QLatin1String("committed"))
            return true;
        if (ending == QLatin1String("aborted"))
            return false;
        if (waited.elapsed() >= TransactionWaitMs)
            throw StoreOutcomeUnknownError(unconfirmedText(QStringLiteral("数据库服务器 %1 在 %2 秒内没有完成提交")
                                                               .arg(context_.store.serverText())
                                                               .arg(TransactionWaitMs / 1000)));
        QThread::msleep(TransactionPollMs);
    }
}

void StoreSession::rememberUnconfirmed(const ReimbursementValues& values)
{
    if (unconfirmed_.size() >= MaxUnconfirmed)
        unconfirmed_.erase(unconfirmed_.begin());
    unconfirmed_.push_back(values);
}

bool StoreSession::isOwnUnconfirmedRecording(
    const QString& invoiceCode, const QString& invoiceNumber, const StoredReimbursement& stored)
{
    const auto own = std::find_if(unconfirmed_.begin(), unconfirmed_.end(), [&](const ReimbursementValues& values) {
        return values.invoiceCode == invoiceCode && values.invoiceNumber == invoiceNumber;
    });
    if (own == unconfirmed_.end())
        return false;
    const bool same = own->reimbursedAt == stored.reimbursedAt && own->reimburser == stored.reimburser;
    unconfirmed_.erase(own);
    return same;
}

std::optional<StoredReimbursement> StoreSession::find(const QString& invoiceCode, const QString& invoiceNumber)
{
    return run([&](const DatabaseConnection& connection) {
        return connection.onServer() ? deskStatements().find(invoiceCode, invoiceNumber)
                                     : FindReimbursement(connection, invoiceCode, invoiceNumber);
    });
}

QString StoreSession::count()
{
    return run([this](const DatabaseConnection& connection) {
        return connection.onServer() ? deskStatements().count() : statements().count();
    });
}

void StoreSession::open()
{
    run([](const DatabaseConnection&) { return true; });
}

qint64 StoreSession::searchCount(const ReimbursementFilter& filter)
{
    const SqlStatement statement = ReimbursementSearchCount(filter);
    return run([&](const DatabaseConnection& connection) {
        QSqlQuery query = connection.run(statement.text, statement.values);
        return DatabaseConnection::next(query) ? query.value(0).toLongLong() : qint64(0);
    });
}

QList<SearchPages::Row> StoreSession::nextPage(SearchPages& pages, int limit)
{
    return run([&](const DatabaseConnection& connection) { return pages.next(connection, limit); });
}

void StoreSession::updateReimburser(const QString& invoiceCode, const QString& invoiceNumber, const QString& name)
{
    run([&](const DatabaseConnection& connection) {
        UpdateReimburser(connection, invoiceCode, invoiceNumber, name);
        return true;
    });
}

void StoreSession::deleteReimbursement(const QString& invoiceCode, const QString& invoiceNumber)
{
    run([&](const DatabaseConnection& connection) {
        DeleteReimbursement(connection, invoiceCode, invoiceNumber);
        return true;
    });
}
