/*
 * Carries rows of 发票报销 out of an SQLite file or a PostgreSQL schema and into either engine. A
 * source is opened and its keys checked, SelectRows supplies the statement for a RowStream,
 * NextRow turns each row into text or NULL, and a writer batches the rows until it is flushed or
 * committed. SQLite gets multi-row inserts. The server writer starts with COPY straight into the
 * table and, after the first duplicate key, goes over for good to a temporary table. Rows still
 * held by a writer are stored only by that last flush or commit.
 */
#include "store/internal/RowCopy.h"

#include "invoice/InvoiceKey.h"
#include "store/StoreError.h"
#include "store/internal/AnswerWatch.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/EngineErrors.h"
#include "store/internal/ReimbursementStatements.h"
#include "store/internal/RowStream.h"
#include "store/internal/ServerLink.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QStringList>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <utility>

// The order is shared by both SELECTs, the inserts and CopiedRow, whose fields 0 and 1 are
// therefore the key. OpenStoreFile splits this text at a comma and one space, so the separator has
// to stay exactly that.
const QString CopyColumns =
    QStringLiteral("发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码");

namespace {

const QString StagingTable = QStringLiteral("复制暂存");
const QString KeptKeysTable = QStringLiteral("复制发票");

// An amount stored as a number is read as text with exactly two decimals
// (88.5 as 88.50, 88 as 88.00); anything else is passed on as it is, so that
// the receiving store's rules judge it.
const QString SqliteColumns =
    QStringLiteral("发票代码, 发票号码, "
                   "CASE WHEN typeof(开票金额) IN ('integer', 'real') THEN printf('%.2f', 开票金额) ELSE 开票金额 END, "
                   "开票日期, 报销时间, 报销人, 报销方式, 校验码");
const QString SqliteSelect = QStringLiteral("SELECT ") + SqliteColumns + QStringLiteral(" FROM 发票报销");
// The casts deliver the amount and 报销方式 as text whatever type the table gives them.
const QString ServerSelect =
    QStringLiteral("SELECT 发票代码, 发票号码, CAST(开票金额 AS text), 开票日期, 报销时间, 报销人, "
                   "CAST(报销方式 AS text), 校验码 FROM 发票报销");

void appendCopyField(QByteArray& out, const QVariant& value)
{
    // A NULL is a bare \N. The same two characters as real text have their backslash doubled
    // below, so the server can tell them apart.
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    // COPY's text format: a backslash, tab, line feed and carriage return are escaped.
    const QByteArray text = value.toString().toUtf8();
    if (std::none_of(
            text.cbegin(), text.cend(), [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; })) {
        out += text;
        return;
    }
    // Going byte by byte cannot split a Chinese character: in UTF-8 the bytes of a multi-byte
    // character are all 0x80 or above, and the four escaped ones are ASCII.
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// Borrows the libpq connection from the Qt driver, which goes on owning it. The variant holds a
// pointer to PGconn, so its data is a pointer to that pointer; the type name is checked before the
// cast relies on this.
PGconn* serverHandle(const DatabaseConnection& connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        throw StoreError(QStringLiteral("not a connection to the server"));
    return *static_cast<PGconn* const*>(handle.constData());
}

// Asks first whether the server is lost, because callers tell an unreachable server from a refused
// statement by the exception's type.
[[noreturn]] void failCopy(const DatabaseConnection& connection, const QString& state, const QString& message)
{
    const QSqlDriver* driver = connection.database().driver();
    if (const std::optional<QString> server = LostServer(driver))
        throw StoreUnreachableError(LostConnectionText(*server, state));
    throw StoreError(EngineErrorText(EngineSiteOf(driver), state, message));
}

QString stateOf(const PGresult* result)
{
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state ? QString::fromLatin1(state) : QString();
}

// Starts COPY … FROM STDIN of the columns into a table; throws when the server refuses it.
void startCopy(const DatabaseConnection& connection, const QString& table, const QString& columns = CopyColumns)
{
    PGconn* server = serverHandle(connection);
    const QByteArray copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns).toUtf8();
    PGresult* result = PQexec(server, copy.constData());
    // PQexec may return null when the connection fails; libpq reports a null result as a fatal
    // error, so that counts as a refusal too.
    const bool copying = PQresultStatus(result) == PGRES_COPY_IN;
    // Taken before PQclear, which frees the memory the state is read from.
    const QString refusal = stateOf(result);
    PQclear(result);
    if (!copying)
        failCopy(connection, refusal, QString::fromUtf8(PQerrorMessage(server)));
}

struct CopyEnd {
    qint64 rows = 0;
    QString state;
    QString error;  // empty when every row went in
};

// Ends the COPY, abandoned when its rows could not all be sent, and reads
// every result, so that the connection is ready for the next statement.
CopyEnd endCopy(const DatabaseConnection& connection, bool sent)
{
    PGconn* server = serverHandle(connection);
    const std::unique_ptr<AnswerWatch> watch = WatchAnswer(connection.database().driver());
    // PQputCopyEnd stands before the && so that it runs even when sent is already false; given a
    // text instead of null, it makes the server fail the COPY and store none of its rows.
    sent = PQputCopyEnd(server, sent ? nullptr : "the rows could not be sent") == 1 && sent;
    // What a stream left queued goes out before the answer is read.
    int queued = 0;
    // PQflush answers 1 while bytes remain queued. Waiting for input as well as output, and
    // consuming it, avoids a standstill in which the server waits to send a message while this
    // side waits to write.
    while (sent && (queued = PQflush(server)) == 1) {
        pollfd socket {PQsocket(server), POLLOUT | POLLIN, 0};
        poll(&socket, 1, -1);
        sent = PQconsumeInput(server) == 1;
    }
    sent = sent && queued == 0;
    // Undoes the nonblocking mode that ServerRowWriter::write sets for its stream.
    PQsetnonblocking(server, 0);
    CopyEnd end;
    // A failure to send is kept ahead of what the server answers, and leaves the state empty, so
    // it is not taken for a duplicate key.
    if (!sent)
        end.error = QString::fromUtf8(PQerrorMessage(server));
    // libpq accepts no new command until PQgetResult has returned null, so the loop runs on after
    // an error and keeps the first one.
    while (PGresult* result = PQgetResult(server)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && end.error.isEmpty())
            end.error = QString::fromUtf8(PQresultErrorMessage(result)), end.state = stateOf(result);
        else if (PQresultStatus(result) == PGRES_COMMAND_OK)
            end.rows = QByteArray(PQcmdTuples(result)).toLongLong();
        PQclear(result);
    }
    return end;
}

}  // namespace

// Tabs go between fields only: the fields "A", NULL and "B" become A, tab, \N, tab, B and a line
// feed.
void AppendCopyRow(QByteArray& data, const QVariantList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            data += '\t';
        appendCopyField(data, fields[i]);
    }
    data += '\n';
}

void CopyRowsInto(
    const DatabaseConnection& connection, const QString& table, const QString& columns, const QByteArray& data)
{
    startCopy(connection, table, columns);
    // A failed send still goes through endCopy, which closes the COPY before the error is thrown.
    const CopyEnd end =
        endCopy(connection, PQputCopyData(serverHandle(connection), data.constData(), int(data.size())) == 1);
    if (!end.error.isEmpty())
        failCopy(connection, end.state, end.error);
}

std::unique_ptr<DatabaseConnection> OpenStoreFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("文件 %1 不存在").arg(shown));
    std::unique_ptr<DatabaseConnection> connection;
    QStringList columns;
    // SQLite may open a file without reading it, so the first query is inside the try as well:
    // that is where a file of another format shows itself.
    try {
        connection = std::make_unique<DatabaseConnection>(path, DatabaseConnection::FileAccess::ReadOnly);
        QSqlQuery info = connection->run(QStringLiteral("SELECT name FROM pragma_table_info('发票报销')"));
        while (DatabaseConnection::next(info))
            columns << info.value(0).toString();
    } catch (const StoreError& error) {
        throw StoreError(QStringLiteral("%1 不是可读的 SQLite 数据库：%2").arg(shown, error.message()));
    }
    if (columns.isEmpty())
        throw StoreError(QStringLiteral("%1 中没有表 发票报销").arg(shown));
    // Gathers every absent column so that one message names them all. Extra columns and another
    // order do no harm, since the SELECT names its columns.
    QStringList missing;
    for (const QString& column : CopyColumns.split(QStringLiteral(", "))) {
        if (!columns.contains(column))
            missing << column;
    }
    if (!missing.isEmpty())
        throw StoreError(QStringLiteral("%1 的表 发票报销 缺少列：%2").arg(shown, missing.join(QStringLiteral("、"))));
    return connection;
}

SqlStatement SelectRows(const DatabaseConnection& connection, RowOrder order)
{
    const QString select = connection.onServer() ? ServerSelect : SqliteSelect;
    return {order == RowOrder::EarliestFirst ? select + QStringLiteral(" ORDER BY 报销时间") : select, {}};
}

bool CheckSourceKeys(const DatabaseConnection& source, const QString& path)
{
    QSqlQuery keys = source.run(QStringLiteral("SELECT 发票代码, 发票号码 FROM 发票报销"));
    bool normal = true;
    while (DatabaseConnection::next(keys)) {
        const QString code = keys.value(0).toString(), number = keys.value(1).toString();
        const KeyCheck check = CheckInvoiceKey(code, number);
        if (!check.key)
            throw StoreError(
                QStringLiteral("%1：%2，文件中的记录均未复制").arg(QDir::toNativeSeparators(path), check.problem));
        // Once false it stays false, but the loop continues, because a later key may still be one
        // to refuse.
        normal = normal && check.key->code == code && check.key->number == number;
    }
    return normal;
}

// Both parts are checked before either is replaced, so a refused row is left unchanged.
void NormalizeKey(CopiedRow& row)
{
    const KeyCheck check = CheckInvoiceKey(row[0].toString(), row[1].toString());
    if (!check.key)
        throw StoreError(check.problem);
    row[0] = check.key->code;
    row[1] = check.key->number;
}

// The caller may reuse one row: each field is overwritten, NULLs included, and the text is copied
// out of the stream before it moves on. After the last row the old contents remain.
bool NextRow(RowStream& rows, CopiedRow& row)
{
    if (!rows.next())
        return false;
    for (int i = 0; i < int(row.size()); ++i) {
        if (rows.isNull(i)) {
            row[size_t(i)] = QVariant();
            continue;
        }
        // An empty text stays empty text, never NULL.
        const QString text = QString::fromUtf8(rows.text(i));
        row[size_t(i)] = text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
    }
    return true;
}

qint64 CountRows(const DatabaseConnection& connection)
{
    QSqlQuery query = connection.run(QStringLiteral("SELECT count(*) FROM 发票报销"));
    return DatabaseConnection::next(query) ? query.value(0).toLongLong() : 0;
}

// WHERE true keeps SQLite from reading the ON of ON CONFLICT as a join condition. The order
// decides which of several rows with one key survives: the earliest goes in first and the later
// ones conflict with it. The schema name is inserted unquoted, so it has to be a plain identifier.
qint64 CopyAttachedRows(const DatabaseConnection& target, const QString& schema)
{
    return target
        .run(QStringLiteral("INSERT INTO main.发票报销 (%1) SELECT %2 FROM %3.发票报销 WHERE true ORDER BY 报销时间 "
                            "ON CONFLICT (发票代码, 发票号码) DO NOTHING")
                 .arg(CopyColumns, SqliteColumns, schema))
        .numRowsAffected();
}

SqliteRowWriter::SqliteRowWriter(const DatabaseConnection& connection)
    : connection_(connection), full_(connection.prepare(InsertRowsStatement(CopyColumns, RowsPerStatement)))
{
    values_.reserve(RowsPerStatement * qsizetype(std::tuple_size_v<CopiedRow>));
}

// Fields are laid end to end, so with eight columns a batch is full at 8000 values; after 999 rows
// there are 7992 and nothing is sent. Rows skipped for their key are not in the returned number: 3
// skipped of 1000 gives 997.
qint64 SqliteRowWriter::write(const CopiedRow& row)
{
    values_.append(QVariantList(row.begin(), row.end()));
    if (values_.size() < RowsPerStatement * qsizetype(row.size()))
        return 0;
    DatabaseConnection::exec(full_, values_);
    values_.clear();
    return full_.numRowsAffected();
}

qint64 SqliteRowWriter::flush()
{
    if (values_.isEmpty())
        return 0;
    // The prepared statement fits full batches only, so the remainder gets one of its own size:
    // 2000 values over 8 columns make 250 rows.
    QSqlQuery rest =
        connection_.prepare(InsertRowsStatement(CopyColumns, values_.size() / qsizetype(std::tuple_size_v<CopiedRow>)));
    DatabaseConnection::exec(rest, std::exchange(values_, {}));
    return rest.numRowsAffected();
}

SqliteFileRows::SqliteFileRows(const QString& path) : connection_(std::make_unique<DatabaseConnection>(path))
{
    connection_->begin();
    writer_ = std::make_unique<SqliteRowWriter>(*connection_);
}

// Defined here because the header only forward-declares DatabaseConnection, and unique_ptr needs
// the complete type to delete it.
SqliteFileRows::~SqliteFileRows() = default;

qint64 SqliteFileRows::write(const CopiedRow& row)
{
    return writer_->write(row);
}

// The held rows must go in before the commit. The writer and its prepared statement are gone
// afterwards, so write() may not be called again.
qint64 SqliteFileRows::commit()
{
    const qint64 inserted = writer_->flush();
    writer_.reset();
    connection_->commit();
    return inserted;
}

// LIKE without further options copies no unique index, so the temporary table accepts rows that
// share a key. It lasts as long as the session, so a second writer on the same session is refused
// unless the creation was rolled back.
ServerRowWriter::ServerRowWriter(const DatabaseConnection& connection, Transactions transactions)
    : connection_(connection), ownBatches_(transactions == Transactions::OwnBatches)
{
    // The session's own tables (pg_temp comes before the company's schema).
    connection_.execute(QStringLiteral("CREATE TEMPORARY TABLE ") + StagingTable +
        QStringLiteral(" (LIKE 发票报销) ON COMMIT DELETE ROWS"));
    // Without an ON COMMIT clause these rows outlive each batch's commit, as missingKeys() needs.
    if (ownBatches_)
        connection_.execute(QStringLiteral("CREATE TEMPORARY TABLE ") + KeptKeysTable +
            QStringLiteral(" (发票代码 text NOT NULL, 发票号码 text NOT NULL)"));
}

void ServerRowWriter::write(const CopiedRow& row)
{
    // The first row of a batch opens the transaction or savepoint and the COPY. Until the batch
    // ends the connection can run no other statement, so the rows being read have to come from
    // another connection.
    if (straight_ && !streaming_) {
        connection_.execute(ownBatches_ ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT 直接复制"));
        startCopy(connection_, QStringLiteral("发票报销"));
        // Rows are queued and go out as the server takes them, while the next are read.
        PQsetnonblocking(serverHandle(connection_), 1);
        streaming_ = true;
        streamed_ = 0;
    }
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            data_ += '\t';
        appendCopyField(data_, row[i]);
    }
    data_ += '\n';
    ++pending_;
    // Once batches go through the temporary table, rows just gather in data_ until send().
    if (!streaming_)
        return;
    streamStraight(false);
    // In the caller's transaction the writer ends its batches itself.
    if (!ownBatches_ && pending_ >= RowsPerStraightBatch)
        endStraightBatch();
}

// Of rows that share a key, the one reimbursed first is kept; the statement
// answers how many rows it inserted, and keeps the keys when asked to.
QString ServerRowWriter::moveStatement() const
{
    const QString insert = QStringLiteral("INSERT INTO 发票报销 (%1) SELECT %1 FROM %2 ORDER BY 报销时间 "
                                          "ON CONFLICT (发票代码, 发票号码) DO NOTHING RETURNING 1")
                               .arg(CopyColumns, StagingTable);
    // PostgreSQL runs an INSERT inside WITH to its end even if nothing reads from it. With 5
    // staged rows, 2 of whose keys are stored, the answer is 3 and all 5 keys are kept.
    const QString kept = ownBatches_ ? QStringLiteral(", kept AS (INSERT INTO %1 SELECT 发票代码, 发票号码 FROM %2)")
                                           .arg(KeptKeysTable, StagingTable)
                                     : QString();
    return QStringLiteral("WITH added AS (%1)%2 SELECT count(*) FROM added").arg(insert, kept);
}

qint64 ServerRowWriter::flush()
{
    if (straightBatchStored())
        return std::exchange(committed_, 0);
    send();
    QSqlQuery moved = connection_.run(moveStatement());
    // committed_ holds what earlier straight batches stored. After two of 250000 rows and a third
    // of 10 with one stored key, this returns 500000 + 9.
    return std::exchange(committed_, 0) + (DatabaseConnection::next(moved) ? moved.value(0).toLongLong() : 0);
}

void ServerRowWriter::flushAndCommit()
{
    if (straightBatchStored())
        return;
    // COPY and move share one transaction, because the temporary table is emptied at each commit.
    connection_.execute(QStringLiteral("BEGIN"));
    send();
    PGconn* server = serverHandle(connection_);
    // Sent as one text, the two statements need no round trip between them, and the server skips
    // the COMMIT if the INSERT fails. The connection stays busy until finishCommit() has read the
    // results.
    const QByteArray statements = (moveStatement() + QStringLiteral("; COMMIT")).toUtf8();
    if (PQsendQuery(server, statements.constData()) != 1)
        failCopy(connection_, {}, QString::fromUtf8(PQerrorMessage(server)));
    committing_ = true;
}

qint64 ServerRowWriter::finishCommit()
{
    // A batch that went straight in was committed already, so there is no answer to wait for and
    // only its count to hand over.
    if (!std::exchange(committing_, false))
        return std::exchange(committed_, 0);
    PGconn* server = serverHandle(connection_);
    qint64 inserted = 0;
    QString error, state;
    while (PGresult* result = PQgetResult(server)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK && PQntuples(result) == 1)
            inserted = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
        else if (status != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(result)), state = stateOf(result);
        PQclear(result);
    }
    if (!error.isEmpty()) {
        // The statement after the refused one, the commit, never ran.
        PQclear(PQexec(server, "ROLLBACK"));
        failCopy(connection_, state, error);
    }
    return inserted;
}

// Whether the batch written since the last went straight in whole (or was
// empty), so that nothing is left to move through the temporary table.
bool ServerRowWriter::straightBatchStored()
{
    // endStraightBatch() may turn straight_ off here, which is why send() has to come after this
    // call: it does nothing while straight_ is set.
    return straight_ && (!streaming_ || endStraightBatch());
}

void ServerRowWriter::send()
{
    if (pending_ == 0 || straight_)
        return;
    pending_ = 0;
    CopyRowsInto(connection_, StagingTable, CopyColumns, std::exchange(data_, {}));
}

// Queues what the open COPY has not had yet, a piece at a time while the
// batch is read, and sends as much as the server takes without waiting.
void ServerRowWriter::streamStraight(bool toTheEnd)
{
    constexpr qsizetype Piece = 64 * 1024;
    // streamed_ marks how far data_ has been queued. data_ itself is kept whole until the batch is
    // stored, since a duplicate means sending it again through the temporary table. With 150000
    // bytes written and 100000 queued, the 50000 left wait for more.
    const qsizetype unsent = data_.size() - streamed_;
    if (unsent == 0 || (!toTheEnd && unsent < Piece))
        return;
    PGconn* server = serverHandle(connection_);
    if (PQputCopyData(server, data_.constData() + streamed_, int(unsent)) != 1)
        failCopy(connection_, {}, QString::fromUtf8(PQerrorMessage(server)));
    streamed_ = data_.size();
}

// True when the batch is stored (and committed, in batches of their own);
// false when the table holds one of its keys already (or the batch holds a
// key twice), and nothing of it was stored: its rows stay to be moved past
// the stored keys.
bool ServerRowWriter::endStraightBatch()
{
    streaming_ = false;
    streamStraight(true);
    const CopyEnd end = endCopy(connection_, true);
    if (end.error.isEmpty()) {
        connection_.execute(ownBatches_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT 直接复制"));
        committed_ += end.rows;
        data_.clear();
        pending_ = 0;
        return true;
    }
    // After a failed COPY the transaction refuses other statements until it is rolled back. Going
    // back to the savepoint keeps the caller's transaction and the batches before this one.
    connection_.execute(ownBatches_ ? QStringLiteral("ROLLBACK") : QStringLiteral("ROLLBACK TO SAVEPOINT 直接复制"));
    if (end.state != QLatin1String("23505")) {
        data_.clear();
        failCopy(connection_, end.state, end.error);
    }
    // Nothing sets this back to true, so later batches skip the straight attempt.
    straight_ = false;
    return false;
}

// Usable only with OwnBatches, which creates the table of kept keys. That table has no unique
// rule, so a key kept twice and missing counts twice.
qint64 ServerRowWriter::missingKeys() const
{
    QSqlQuery query =
        connection_.run(QStringLiteral("SELECT count(*) FROM %1 AS k WHERE NOT EXISTS (SELECT 1 FROM 发票报销 AS s "
                                       "WHERE s.发票代码 = k.发票代码 AND s.发票号码 = k.发票号码)")
                            .arg(KeptKeysTable));
    return DatabaseConnection::next(query) ? query.value(0).toLongLong() : 0;
}
