#include "store/StoreError.h"
#include "store/internal/DatabaseConnection.h"
#include "store/internal/RowStreamSource.h"
#include "store/internal/ServerLink.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <libpq-fe.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <utility>
#include <vector>

namespace {

// COPY takes no bound values: the statement reads each value from a setting
// of the transaction, set from a bound value before, so that no value is ever
// part of the statement's text. Its "?" placeholders (none stands inside a
// quoted literal) become those settings.
QString settingName(int placeholder)
{
    return QStringLiteral("fphx.stream_%1").arg(placeholder);
}

QByteArray readingSettings(const QString& text)
{
    QString read;
    read.reserve(text.size() + 64);
    bool quoted = false;
    int placeholder = 0;
    for (const QChar character : text) {
        if (character == u'\'')
            quoted = !quoted;
        if (character == u'?' && !quoted)
            read += QStringLiteral("current_setting('%1')").arg(settingName(++placeholder));
        else
            read += character;
    }
    return read.toUtf8();
}

// A value of COPY's text format: "\N" for NULL, a backslash before the
// characters it escapes.
bool isCopyNull(QByteArrayView field)
{
    return field.size() == 2 && field[0] == '\\' && field[1] == 'N';
}

QByteArray unescapedCopyField(QByteArrayView field)
{
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        switch (const char c = field[++i]) {
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'v': text += '\v'; break;
        default: text += c;
        }
    }
    return text;
}

// The rows of COPY (statement) TO STDOUT, each handed over as the server
// sends it; the answer is watched only while the reader waits for the
// socket, never for a row already received.
class ServerRows final : public RowStream::Source {
public:
    ServerRows(const DatabaseConnection& connection, const SqlStatement& statement)
        : connection_(connection), driver_(connection.database().driver()), server_(ServerConnection(driver_))
    {
        if (!server_)
            throw StoreError(QStringLiteral("not a connection to the server"));
        CheckStreamValues(statement.values);
        ownTransaction_ = PQtransactionStatus(server_) == PQTRANS_IDLE;
        open_ = true;
        try {
            if (ownTransaction_)
                run(PQsendQuery(server_, "BEGIN READ ONLY"));
            setValues(statement.values);
            const QByteArray copy = "COPY (" + readingSettings(statement.text) + ") TO STDOUT";
            run(PQsendQuery(server_, copy.constData()), PGRES_COPY_OUT);
            copying_ = true;
        } catch (...) {
            abandon();
            throw;
        }
    }
    ~ServerRows() override { abandon(); }

    bool next() override
    {
        PQfreemem(std::exchange(row_, nullptr));
        while (copying_) {
            const int size = PQgetCopyData(server_, &row_, 1);
            if (size > 0) {
                split(QByteArrayView(row_, size));
                return true;
            }
            if (size == 0) {
                awaitData();
                continue;
            }
            // The end of the rows, or a failure: the statement's result says which.
            copying_ = false;
            wait(PGRES_COMMAND_OK);
            open_ = false;
            if (ownTransaction_)
                run(PQsendQuery(server_, "COMMIT"));
        }
        return false;
    }
    bool isNull(int column) const override { return nulls_[size_t(column)]; }
    QByteArrayView text(int column) const override { return fields_[size_t(column)]; }
    double number(int column) const override
    {
        const QByteArrayView value = text(column);
        double number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return number;
    }

private:
    void setValues(const QVariantList& values)
    {
        if (values.isEmpty())
            return;
        QStringList settings;
        std::vector<QByteArray> texts;
        std::vector<const char*> pointers;
        for (qsizetype i = 0; i < values.size(); ++i) {
            settings << QStringLiteral("set_config('%1', $%2, true)").arg(settingName(int(i) + 1)).arg(i + 1);
            texts.push_back(values[i].toString().toUtf8());
        }
        for (const QByteArray& text : texts)
            pointers.push_back(text.constData());
        const QByteArray select = (QStringLiteral("SELECT ") + settings.join(u',')).toUtf8();
        run(PQsendQueryParams(
                server_, select.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0),
            PGRES_TUPLES_OK);
    }

    // The row's fields, tab-separated, ending in a line feed.
    void split(QByteArrayView row)
    {
        if (row.endsWith('\n'))
            row.chop(1);
        fields_.clear();
        nulls_.clear();
        qsizetype start = 0;
        for (;;) {
            const qsizetype tab = row.indexOf('\t', start);
            const QByteArrayView field = row.sliced(start, (tab < 0 ? row.size() : tab) - start);
            const bool null = isCopyNull(field);
            nulls_.push_back(null);
            if (null) {
                fields_.push_back({});
            } else if (field.contains('\\')) {
                unescaped_[fields_.size() % unescaped_.size()] = unescapedCopyField(field);
                fields_.push_back(unescaped_[fields_.size() % unescaped_.size()]);
            } else {
                fields_.push_back(field);
            }
            if (tab < 0)
                break;
            start = tab + 1;
        }
    }

    // Waits for more of the rows under one watch of the answer.
    void awaitData()
    {
        const std::unique_ptr<AnswerWatch> watch = WatchAnswer(driver_);
        pollfd socket {PQsocket(server_), POLLIN, 0};
        while (poll(&socket, 1, -1) < 0 && errno == EINTR) { }
        if (!PQconsumeInput(server_))
            fail(QString::fromUtf8(PQerrorMessage(server_)), {}, watch.get());
    }

    // A stream left before its end (its reader failed, or it failed itself)
    // leaves the connection ready for the next statement.
    void abandon()
    {
        PQfreemem(std::exchange(row_, nullptr));
        if (!open_ || IsSilent(driver_) || LostServer(driver_))
            return;
        open_ = false;
        const std::unique_ptr<AnswerWatch> watch = WatchAnswer(driver_);
        if (copying_) {
            if (PGcancel* cancel = PQgetCancel(server_)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
            char* rest = nullptr;
            while (PQgetCopyData(server_, &rest, 0) > 0)
                PQfreemem(std::exchange(rest, nullptr));
            copying_ = false;
        }
        while (PGresult* result = PQgetResult(server_))
            PQclear(result);
        if (ownTransaction_ && PQtransactionStatus(server_) != PQTRANS_IDLE)
            PQclear(PQexec(server_, "ROLLBACK"));
    }

    // Waits for the answer of the statement just sent.
    void run(int sent, ExecStatusType expected = PGRES_COMMAND_OK)
    {
        if (!sent)
            fail(QString::fromUtf8(PQerrorMessage(server_)), {}, nullptr);
        wait(expected);
    }

    // Reads the results of the statement sent, under one watch; the start
    // of a COPY ends them.
    void wait(ExecStatusType expected)
    {
        const std::unique_ptr<AnswerWatch> watch = WatchAnswer(driver_);
        bool answered = false;
        QString error, state;
        while (PGresult* result = PQgetResult(server_)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == expected && error.isEmpty())
                answered = true;
            if (status != expected && error.isEmpty()) {
                error = QString::fromUtf8(PQresultErrorMessage(result));
                const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                state = code ? QString::fromLatin1(code) : QString();
            }
            PQclear(result);
            if (status == PGRES_COPY_OUT)
                break;
        }
        if (!answered && error.isEmpty())
            error = QString::fromUtf8(PQerrorMessage(server_));
        if (!error.isEmpty())
            fail(error, state, watch.get());
    }

    [[noreturn]] void fail(const QString& message, const QString& state, const AnswerWatch* watch)
    {
        connection_.throwError(QSqlError(QString(), message.trimmed(), QSqlError::StatementError, state), watch);
    }

    const DatabaseConnection& connection_;
    const QSqlDriver* driver_;
    PGconn* server_;
    bool ownTransaction_ = false;
    bool open_ = false;  // the transaction or COPY, until the rows' end
    bool copying_ = false;  // rows may come
    char* row_ = nullptr;
    std::vector<QByteArrayView> fields_;
    std::vector<bool> nulls_;
    std::array<QByteArray, 16> unescaped_;
};

}  // namespace

std::unique_ptr<RowStream::Source> ServerRowSource(const DatabaseConnection& connection, const SqlStatement& statement)
{
    return std::make_unique<ServerRows>(connection, statement);
}
