/*
 * Runs one SELECT below Qt's query classes and hands out its cells as bytes the engine owns.
 * RowStream's constructor chooses one of two sources, and its other calls go straight to that
 * source. For a file, each next() is one sqlite3_step. On the server, the source declares a cursor
 * and fetches the first page while it is being built; next() then walks that page in memory and
 * waits only when it is used up. Engine failures go through the connection's throwError, so the
 * connection has to outlive the stream.
 */
#include "store/RowStream.h"

#include "store/DatabaseConnection.h"
#include "store/ServerLink.h"
#include "store/StoreError.h"

#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <utility>
#include <vector>

class RowStream::Source {
public:
    virtual ~Source() = default;
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual QByteArrayView text(int column) const = 0;
    virtual double number(int column) const = 0;
};

namespace {

// Values go to the engine as they would through DatabaseConnection::exec.
void checkValues(const QVariantList& values)
{
    // libpq takes a text parameter as a C string, which would end at the first NUL, so such a text
    // is refused for both engines before any value is bound or sent.
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw StoreError(QStringLiteral("文本中含有空字符（NUL），不能用于数据库"));
    }
}

class FileRows final : public RowStream::Source {
public:
    FileRows(const DatabaseConnection& connection, const SqlStatement& statement) : connection_(connection)
    {
        const QVariant handle = connection.database().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw StoreError(QStringLiteral("not a SQLite connection"));
        // The QVariant holds the sqlite3 pointer itself, so its data is a pointer to that pointer.
        // The handle stays the connection's; the stream finalizes its statement but does not close
        // the database.
        database_ = *static_cast<sqlite3* const*>(handle.constData());
        checkValues(statement.values);
        if (sqlite3_prepare_v2(database_, statement.text.toUtf8().constData(), -1, &statement_, nullptr) != SQLITE_OK)
            fail();
        try {
            for (int i = 0; i < int(statement.values.size()); ++i)
                bind(i + 1, statement.values[i]);
        } catch (...) {
            // A constructor that throws gets no destructor call, so the prepared statement is
            // released here.
            sqlite3_finalize(statement_);
            throw;
        }
    }
    ~FileRows() override { sqlite3_finalize(statement_); }
    FileRows(const FileRows&) = delete;
    FileRows& operator=(const FileRows&) = delete;

    bool next() override
    {
        const int status = sqlite3_step(statement_);
        if (status == SQLITE_ROW)
            return true;
        if (status != SQLITE_DONE)
            fail();
        return false;
    }
    bool isNull(int column) const override { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    QByteArrayView text(int column) const override
    {
        // The text is asked for before its size: sqlite3_column_text may convert the value to
        // UTF-8, and sqlite3_column_bytes then counts that form. NULL gives a null pointer and so
        // length 0.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QByteArrayView(text, text ? sqlite3_column_bytes(statement_, column) : 0);
    }
    double number(int column) const override { return sqlite3_column_double(statement_, column); }

private:
    void bind(int index, const QVariant& value)
    {
        int status = SQLITE_OK;
        if (value.isNull()) {
            status = sqlite3_bind_null(statement_, index);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            status = sqlite3_bind_int64(statement_, index, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since this buffer is gone when bind()
            // returns.
            status = sqlite3_bind_text(statement_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (status != SQLITE_OK)
            fail();
    }

    [[noreturn]] void fail() const
    {
        // The message is copied before the reset because its memory belongs to SQLite and later
        // calls may overwrite it. After a failed prepare there is no statement to reset.
        const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(database_)), QSqlError::StatementError,
            QString::number(sqlite3_extended_errcode(database_)));
        if (statement_)
            sqlite3_reset(statement_);
        connection_.throwError(error);
    }

    const DatabaseConnection& connection_;
    sqlite3* database_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The statement's "?" placeholders (none stands inside a quoted literal) as
// the server numbers them.
QByteArray numberedPlaceholders(const QString& text)
{
    QString numbered;
    numbered.reserve(text.size() + 16);
    // A "?" inside quotes is copied as it stands: "a = ? AND b = '?' AND c = ?" becomes "a = $1
    // AND b = '?' AND c = $2". A doubled quote within a literal flips the flag twice and so leaves
    // it unchanged.
    bool quoted = false;
    int placeholder = 0;
    for (const QChar character : text) {
        if (character == u'\'')
            quoted = !quoted;
        if (character == u'?' && !quoted)
            numbered += u'$' + QString::number(++placeholder);
        else
            numbered += character;
    }
    return numbered.toUtf8();
}

class ServerRows final : public RowStream::Source {
public:
    ServerRows(const DatabaseConnection& connection, const SqlStatement& statement)
        : connection_(connection), driver_(connection.database().driver()), server_(ServerConnection(driver_))
    {
        if (!server_)
            throw StoreError(QStringLiteral("not a connection to the server"));
        // A cursor declared without WITH HOLD needs a transaction block. An idle connection has
        // none, so the stream begins its own and later ends it; otherwise it works in the
        // caller's, which it must leave open.
        ownTransaction_ = PQtransactionStatus(server_) == PQTRANS_IDLE;
        try {
            if (ownTransaction_)
                run(PQsendQuery(server_, "BEGIN READ ONLY"));
            declare(statement);
            run(PQsendQuery(server_, FetchStatement), PGRES_TUPLES_OK);
        } catch (...) {
            // The destructor will not run after this throw, so the page, cursor and transaction
            // are given up here.
            abandon();
            throw;
        }
    }
    ~ServerRows() override { abandon(); }

    bool next() override
    {
        if (++row_ < rows_)
            return true;
        // With 25000 rows the pages hold 10000, 10000 and 5000; the short one sends no further
        // fetch, so the loop ends after it. With exactly 10000, the second page is empty and ends
        // the stream the same way. The flag is cleared before wait(), which sets it again after a
        // full page.
        while (fetching_) {
            fetching_ = false;
            wait(PGRES_TUPLES_OK);
            if (++row_ < rows_)
                return true;
        }
        return false;
    }
    bool isNull(int column) const override { return PQgetisnull(page_, row_, column); }
    QByteArrayView text(int column) const override
    {
        return QByteArrayView(PQgetvalue(page_, row_, column), PQgetlength(page_, row_, column));
    }
    double number(int column) const override
    {
        const QByteArrayView value = text(column);
        double number = 0;
        // from_chars ignores the locale, and leaves the 0 in place when the text is empty, as it
        // is for NULL.
        std::from_chars(value.data(), value.data() + value.size(), number);
        return number;
    }

private:
    static constexpr const char* FetchStatement = "FETCH FORWARD 10000 FROM fphx_rows";
    // wait() takes a page of exactly this many rows as the sign that more may follow, so the
    // number in the FETCH text must equal the constant.
    static_assert(RowStream::RowsPerFetch == 10000);

    // A stream left before its end (its reader failed, or it failed itself)
    // leaves the connection ready for the next statement.
    void abandon()
    {
        PQclear(std::exchange(page_, nullptr));
        // After the last page the cursor has already been ended, and a server that is gone or
        // silent would only cost another wait.
        if (!open_ || IsSilent(driver_) || LostServer(driver_))
            return;
        open_ = false;
        const std::unique_ptr<AnswerWatch> watch = WatchAnswer(driver_);
        if (fetching_) {
            // Until the pending fetch is read to its end, libpq reports an active command, and the
            // test for PQTRANS_INTRANS below would fail.
            while (PGresult* result = PQgetResult(server_))
                PQclear(result);
        }
        // The stream's own transaction is rolled back whatever its state. In the caller's, CLOSE
        // is sent only while the transaction is intact, as a failed one refuses it.
        if (ownTransaction_ || PQtransactionStatus(server_) == PQTRANS_INTRANS)
            PQclear(PQexec(server_, ownTransaction_ ? "ROLLBACK" : "CLOSE fphx_rows"));
    }

    void declare(const SqlStatement& statement)
    {
        checkValues(statement.values);
        const QByteArray text = "DECLARE fphx_rows NO SCROLL CURSOR FOR " + numberedPlaceholders(statement.text);
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        for (const QVariant& value : statement.values)
            values.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
        // The pointers reach into values, which must live until the send call returns. A null
        // pointer is sent as NULL, unlike an empty text.
        for (qsizetype i = 0; i < statement.values.size(); ++i)
            pointers.push_back(statement.values[i].isNull() ? nullptr : values[size_t(i)].constData());
        run(PQsendQueryParams(
            server_, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
    }

    // Waits for the answer of the statement just sent.
    void run(int sent, ExecStatusType expected = PGRES_COMMAND_OK)
    {
        if (!sent)
            fail(QString::fromUtf8(PQerrorMessage(server_)), {}, nullptr);
        wait(expected);
    }

    // Reads every result of the statement sent, under one watch. A page of
    // rows is kept, and while it is read the server gets the next fetch or,
    // after the last, the end of the cursor.
    void wait(ExecStatusType expected)
    {
        const std::unique_ptr<AnswerWatch> watch = WatchAnswer(driver_);
        PGresult* kept = nullptr;
        QString error, state;
        // The connection takes no new statement until PQgetResult has returned null, so the loop
        // reads on even after an error. The first error is the one reported.
        while (PGresult* result = PQgetResult(server_)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == expected && !kept && error.isEmpty()) {
                kept = result;
                continue;
            }
            if (status != expected && error.isEmpty()) {
                error = QString::fromUtf8(PQresultErrorMessage(result));
                const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                state = code ? QString::fromLatin1(code) : QString();
            }
            PQclear(result);
        }
        if (!kept && error.isEmpty())
            error = QString::fromUtf8(PQerrorMessage(server_));
        if (!error.isEmpty()) {
            PQclear(kept);
            fail(error, state, watch.get());
        }
        // This return leaves page_ alone, so the COMMIT or CLOSE sent after the last page does not
        // disturb the rows still to be read.
        if (expected != PGRES_TUPLES_OK) {
            PQclear(kept);
            return;
        }
        PQclear(page_);
        page_ = kept;
        rows_ = PQntuples(page_);
        // The position stands before the first row because next() increments it before comparing.
        row_ = -1;
        if (rows_ == RowStream::RowsPerFetch) {
            if (!PQsendQuery(server_, FetchStatement))
                fail(QString::fromUtf8(PQerrorMessage(server_)), {}, nullptr);
            fetching_ = true;
            return;
        }
        // A short page is the last one, so the cursor is ended while its rows wait in client
        // memory. Clearing open_ first keeps abandon() from ending it a second time.
        open_ = false;
        run(PQsendQuery(server_, ownTransaction_ ? "COMMIT" : "CLOSE fphx_rows"));
    }

    [[noreturn]] void fail(const QString& message, const QString& state, const AnswerWatch* watch)
    {
        connection_.throwError(QSqlError(QString(), message.trimmed(), QSqlError::StatementError, state), watch);
    }

    const DatabaseConnection& connection_;
    const QSqlDriver* driver_;
    PGconn* server_;
    bool ownTransaction_ = false;
    bool open_ = true;  // the cursor, until its last page came
    bool fetching_ = false;  // a fetch sent whose answer is not read yet
    PGresult* page_ = nullptr;
    int rows_ = 0;
    int row_ = -1;
};

}  // namespace

RowStream::RowStream(const DatabaseConnection& connection, const SqlStatement& statement)
{
    if (connection.onServer())
        source_ = std::make_unique<ServerRows>(connection, statement);
    else
        source_ = std::make_unique<FileRows>(connection, statement);
}

// Defined here because the header only declares Source, and unique_ptr needs the complete type to
// delete it.
RowStream::~RowStream() = default;

bool RowStream::next()
{
    return source_->next();
}

bool RowStream::isNull(int column) const
{
    return source_->isNull(column);
}

QByteArrayView RowStream::text(int column) const
{
    return source_->text(column);
}

double RowStream::number(int column) const
{
    return source_->number(column);
}
