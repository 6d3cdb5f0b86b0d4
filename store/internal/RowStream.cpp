/*
 * Reads the rows of one statement one at a time, from SQLite or the server, behind a single
 * interface. RowStream picks the source when it is built and passes each call on to it. For a
 * file, FileRows drives SQLite directly on the Qt connection's handle: it prepares and binds once,
 * then steps. Columns are readable only after next() has returned true.
 */
#include "store/internal/RowStream.h"

#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/RowStreamSource.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

void CheckStreamValues(const QVariantList& values)
{
    for (const QVariant& value : values) {
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
            throw StoreError(QStringLiteral("文本中含有空字符（NUL），不能用于数据库"));
    }
}

namespace {

// Refers to the connection without owning it, so the connection must outlive the stream.
class FileRows final : public RowStream::Source {
public:
    FileRows(const DatabaseConnection& connection, const SqlStatement& statement) : connection_(connection)
    {
        const QVariant handle = connection.database().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw StoreError(QStringLiteral("not a SQLite connection"));
        database_ = *static_cast<sqlite3* const*>(handle.constData());
        CheckStreamValues(statement.values);
        if (sqlite3_prepare_v2(database_, statement.text.toUtf8().constData(), -1, &statement_, nullptr) != SQLITE_OK)
            fail();
        // A constructor that throws gets no destructor call, so the statement is finalized here.
        try {
            // SQLite numbers parameters from 1, so value 0 binds to parameter 1; a value too many
            // is refused by the bind.
            for (int i = 0; i < int(statement.values.size()); ++i)
                bind(i + 1, statement.values[i]);
        } catch (...) {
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
    // Ask this before text(): SQLite leaves the column type undefined once a value has been
    // converted.
    bool isNull(int column) const override { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    QByteArrayView text(int column) const override
    {
        // The text is fetched before its length, since fetching may convert the value. The bytes
        // belong to SQLite and last only until the next step, so callers copy what they keep.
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
            // Integers are bound as integers; any other non-null value goes in as text.
            status = sqlite3_bind_int64(statement_, index, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, as the local text is gone before
            // the statement runs.
            status = sqlite3_bind_text(statement_, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (status != SQLITE_OK)
            fail();
    }

    [[noreturn]] void fail() const
    {
        // Message and code are copied before the reset, which can replace them. The reset ends the
        // read the statement may hold open; after a failed prepare there is no statement to reset.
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

}  // namespace

RowStream::RowStream(const DatabaseConnection& connection, const SqlStatement& statement)
{
    if (connection.onServer())
        source_ = ServerRowSource(connection, statement);
    else
        source_ = std::make_unique<FileRows>(connection, statement);
}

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
