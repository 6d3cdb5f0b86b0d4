/*
 * Words the errors of PostgreSQL and SQLite in Chinese for the operator. The QSqlError form takes
 * text and code from the error and the site from properties that SetEngineSite put on the driver,
 * then calls the text form. That one branches on site.onServer: a server error is chosen by its
 * SQLSTATE, a file error by the low byte of its result code. For server errors the message is
 * first split into its primary line and DETAIL, out of which the helpers cut names, keys and
 * values by the engines' English wording. ConnectFailureText works apart from this, since a failed
 * connection is told only by libpq's words.
 */
#include "store/internal/EngineErrors.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace {

// Names of the dynamic properties that carry the site. Which of the two is set tells the kind of
// engine, its value the place.
const char* const ServerSiteMark = "fphxServerSite";
const char* const FileSiteMark = "fphxFileSite";

// The columns of 发票报销 in the order a server reports a failing row.
const QStringList TableColumns {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票金额"),
    QStringLiteral("开票日期"), QStringLiteral("报销时间"), QStringLiteral("报销人"), QStringLiteral("报销方式"),
    QStringLiteral("校验码")};

// The server's message without its severity, and its DETAIL line.
struct ServerMessage {
    // First line that is no DETAIL line, without its severity.
    QString primary;
    // What follows "DETAIL:"; empty when the message has no such line.
    QString detail;
};

// "ERROR:  duplicate key …\nDETAIL:  Key (…) already exists." gives primary "duplicate key …" and
// detail "Key (…) already exists.". Further lines, such as a HINT, are dropped.
ServerMessage splitServerMessage(const QString& text)
{
    ServerMessage message;
    static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC|错误|致命错误):\\s*"));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("DETAIL:")))
            message.detail = trimmed.mid(7).trimmed();
        else if (message.primary.isEmpty())
            message.primary = QString(trimmed).remove(severity);
    }
    return message;
}

// Despite the name it returns whatever the pattern's first group captures, so a pattern passed
// here needs a group; without a match the result is empty.
QString quoted(const QString& text, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// "permission denied for table 发票报销" becomes "表 发票报销". A kind missing from the table keeps its
// English word, and a message of another form comes back whole.
QString permissionObject(const QString& primary)
{
    static const QHash<QString, QString> kinds {
        {QStringLiteral("table"), QStringLiteral("表")},
        {QStringLiteral("relation"), QStringLiteral("表")},
        {QStringLiteral("schema"), QStringLiteral("模式")},
        {QStringLiteral("database"), QStringLiteral("数据库")},
        {QStringLiteral("sequence"), QStringLiteral("序列")},
        {QStringLiteral("function"), QStringLiteral("函数")},
        {QStringLiteral("view"), QStringLiteral("视图")},
    };
    static const QRegularExpression pattern(QStringLiteral("permission denied for (\\w+) (.+)$"));
    const QRegularExpressionMatch match = pattern.match(primary);
    if (!match.hasMatch())
        return primary;
    return kinds.value(match.captured(1), match.captured(1)) + u' ' + match.captured(2);
}

// "Key (发票代码, 发票号码)=(044031800111, 12345678) already exists." as 发票代码 044031800111、发票号码 12345678.
QString duplicateKey(const QString& detail)
{
    static const QRegularExpression pattern(QStringLiteral("^Key \\((.*)\\)=\\((.*)\\) already exists"));
    const QRegularExpressionMatch match = pattern.match(detail);
    // Without a readable DETAIL the names of the key's columns still tell what was duplicated.
    if (!match.hasMatch())
        return QStringLiteral("发票代码、发票号码");
    const QStringList columns = match.captured(1).split(QStringLiteral(", "));
    const QStringList values = match.captured(2).split(QStringLiteral(", "));
    // A value that itself contains ", " splits into more pieces than there are columns. Pairing
    // them would put values under the wrong names, so both lists are shown unsplit.
    if (columns.size() != values.size())
        return match.captured(1) + u'=' + match.captured(2);
    // The server puts double quotes around column names like these; they are taken off for the
    // operator.
    QStringList pairs;
    for (qsizetype i = 0; i < columns.size(); ++i)
        pairs << QString(columns[i]).remove(u'"') + u' ' + values[i];
    return pairs.join(u'、');
}

// The column a check constraint is about: the server names it
// 发票报销_<column>_check; SQLite gives the expression, which starts with it.
QString checkedColumn(const QString& constraintOrExpression)
{
    // 发票报销_开票金额_check gives 开票金额. The table's own name contains none of the column names, so the
    // prefix cannot match. Of several columns in an expression, the one earliest in TableColumns
    // is returned.
    for (const QString& column : TableColumns) {
        if (constraintOrExpression.contains(column))
            return column;
    }
    return constraintOrExpression;
}

// The value of a column in "Failing row contains (…)."; empty when the row cannot be split.
QString failingValue(const QString& detail, const QString& column)
{
    static const QRegularExpression pattern(QStringLiteral("^Failing row contains \\((.*)\\)\\.?$"));
    const QRegularExpressionMatch match = pattern.match(detail);
    const QStringList values = match.captured(1).split(QStringLiteral(", "));
    const qsizetype index = TableColumns.indexOf(column);
    // The values come without names, so position alone links them to columns: 开票金额 has index 2 and
    // gets the third value. A ", " inside a value shifts the positions and shows as a count other
    // than that of TableColumns; no value is then better than a wrong one. Without a match the
    // split above worked on an empty capture, which is harmless.
    if (!match.hasMatch() || values.size() != TableColumns.size() || index < 0)
        return {};
    return values[index];
}

QString serverText(const EngineSite& site, const QString& state, const QString& text)
{
    const ServerMessage message = splitServerMessage(text);
    static const QRegularExpression quotedValue(QStringLiteral("\"(.*)\""));
    // Class 08 is the connection exceptions; 57P0 covers the shutdown and session-ending states
    // 57P01 to 57P05. The prefix stops short of 57014, a cancelled statement on a living
    // connection, which is handled below.
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0")))
        return LostConnectionText(site.place, state);
    if (state == QLatin1String("42501"))
        return QStringLiteral("没有权限（%1）").arg(permissionObject(message.primary));
    if (state == QLatin1String("23505"))
        return QStringLiteral("发票已存储，不能重复（%1）").arg(duplicateKey(message.detail));
    if (state == QLatin1String("23514")) {
        // The message also quotes the relation's name, so the pattern is tied to the word
        // "constraint". With 发票报销_开票金额_check and a third row value of -5 the text ends in （开票金额 =
        // -5）; if the row cannot be split, the column stands alone.
        const QString column =
            checkedColumn(quoted(message.primary, QRegularExpression(QStringLiteral("constraint \"(.*)\""))));
        const QString value = failingValue(message.detail, column);
        return QStringLiteral("值不符合规则（%1）")
            .arg(value.isEmpty() ? column : column + QStringLiteral(" = ") + value);
    }
    if (state == QLatin1String("23502"))
        return QStringLiteral("缺少必填的值（%1）").arg(quoted(message.primary, quotedValue));
    if (state == QLatin1String("22007") || state == QLatin1String("22008"))
        return QStringLiteral("不是有效的日期和时间（%1）").arg(quoted(message.primary, quotedValue));
    if (state == QLatin1String("22P02"))
        return QStringLiteral("不是有效的数字（%1）").arg(quoted(message.primary, quotedValue));
    // "value too long for type character varying(20)" yields 20, shown as the allowed number of
    // characters.
    if (state == QLatin1String("22001"))
        return QStringLiteral("文本太长（%1）")
            .arg(quoted(message.primary, QRegularExpression(QStringLiteral("\\((\\d+)\\)"))) +
                QStringLiteral(" 个字符以内"));
    if (state == QLatin1String("22003"))
        return QStringLiteral("数值超出范围（%1）").arg(site.place);
    if (state == QLatin1String("53100"))
        return QStringLiteral("数据库服务器的磁盘已满（%1）").arg(site.place);
    if (state == QLatin1String("57014"))
        return QStringLiteral("语句超过了服务器的时间限制，已被取消（%1）").arg(site.place);
    // Serialization failure and deadlock: the server gave up this transaction in favour of a
    // competing one, so running it again can succeed.
    if (state == QLatin1String("40001") || state == QLatin1String("40P01"))
        return QStringLiteral("与其他桌面的操作冲突，请重试（%1）").arg(site.place);
    if (state == QLatin1String("55P03"))
        return QStringLiteral("表正被其他操作锁定（%1）").arg(site.place);
    if (state == QLatin1String("3D000") || state == QLatin1String("28000") || state == QLatin1String("28P01"))
        return QStringLiteral("服务器拒绝登录（%1：%2）").arg(site.place, message.primary);
    // States not handled above keep the server's own words, the whole text if no primary line was
    // found.
    return QStringLiteral("数据库服务器出错（%1）").arg(message.primary.isEmpty() ? text.trimmed() : message.primary);
}

QString fileText(const EngineSite& site, int code, const QString& text)
{
    const QString& path = site.place;
    // An extended result code holds the primary code in its low eight bits: 2067, a UNIQUE
    // violation, is 8 * 256 + 19 and lands in case 19.
    switch (code & 0xff) {
    // "UNIQUE constraint failed: 发票报销.发票代码, 发票报销.发票号码" has the cause after the first ": "; with
    // the table's name removed, "发票代码, 发票号码" remains.
    case 19: {  // SQLITE_CONSTRAINT
        // A trigger's RAISE has no kind before its words.
        const QString cause =
            text.contains(QStringLiteral(": ")) ? text.section(QStringLiteral(": "), 1).trimmed() : text.trimmed();
        // The driver may give the primary code only: SQLite's own words tell the kind.
        if (text.startsWith(QLatin1String("UNIQUE")) || text.startsWith(QLatin1String("PRIMARY KEY")))
            return QStringLiteral("发票已存储，不能重复（%1）").arg(QString(cause).remove(QStringLiteral("发票报销.")));
        if (text.startsWith(QLatin1String("NOT NULL")))
            return QStringLiteral("缺少必填的值（%1）").arg(QString(cause).remove(QStringLiteral("发票报销.")));
        if (text.startsWith(QLatin1String("CHECK")))
            return QStringLiteral("值不符合规则（%1）").arg(checkedColumn(cause));
        // Neither a key, a NOT NULL nor a CHECK: a trigger's own words, for instance, are shown as
        // they are.
        return QStringLiteral("值不符合规则（%1）").arg(cause);
    }
    case 13: return QStringLiteral("磁盘已满或文件太大（%1）").arg(path);  // SQLITE_FULL
    case 10: return QStringLiteral("读写文件出错，可能磁盘已满或文件太大（%1）").arg(path);  // SQLITE_IOERR
    case 11:  // SQLITE_CORRUPT
    case 26: return QStringLiteral("数据库文件已损坏或不是数据库（%1）").arg(path);  // SQLITE_NOTADB
    case 18: return QStringLiteral("数据太大（%1）").arg(path);  // SQLITE_TOOBIG
    case 5:  // SQLITE_BUSY
    case 6: return QStringLiteral("数据库正被其他程序使用，请稍后再试（%1）").arg(path);  // SQLITE_LOCKED
    case 14: return QStringLiteral("无法打开数据库文件（%1）").arg(path);  // SQLITE_CANTOPEN
    case 3:  // SQLITE_PERM
    case 23: return QStringLiteral("没有权限（%1）").arg(path);  // SQLITE_AUTH
    case 8: return QStringLiteral("数据库文件只读（%1）").arg(path);  // SQLITE_READONLY
    // Also reached with code 0, which EngineErrorText passes when the code is not a number.
    default: return QStringLiteral("数据库出错（%1：%2）").arg(path, text.trimmed());
    }
}

}  // namespace

// A state without an entry, an empty one included, yields the server alone; 57P01 adds its cause
// after the server's name.
QString LostConnectionText(const QString& server, const QString& state)
{
    static const QHash<QString, QString> causes {
        {QStringLiteral("57P01"), QStringLiteral("服务器管理员终止了连接")},
        {QStringLiteral("57P02"), QStringLiteral("服务器异常重启")},
        {QStringLiteral("57P03"), QStringLiteral("服务器正在启动或关闭")},
        {QStringLiteral("57P05"), QStringLiteral("连接空闲太久")},
    };
    const QString cause = causes.value(state);
    return QStringLiteral("与数据库服务器的连接已断开（%1）").arg(cause.isEmpty() ? server : server + u'，' + cause);
}

QString ConnectFailureText(const QString& server, const QString& libpqText)
{
    // Searched from top to bottom, the first phrase found wins. "SSL" has to stay last: it can
    // occur inside other messages, such as a missing pg_hba.conf entry that ends in "SSL off".
    static const std::pair<const char*, const char*> causes[] = {
        {"password authentication failed", "账户或密码不对"},
        {"no pg_hba.conf entry", "服务器不允许此账户从这里登录"},
        {"timeout expired", "连接超时"},
        {"Connection refused", "服务器拒绝连接：没有运行，或端口不对"},
        {"No such file or directory", "服务器没有运行"},
        {"could not translate host name", "找不到这个主机名"},
        {"Network is unreachable", "网络不通"},
        {"No route to host", "网络不通"},
        {"server closed the connection unexpectedly", "服务器意外关闭了连接"},
        {"too many clients", "服务器的连接数已满"},
        {"SSL", "SSL 加密连接失败"},
    };
    const ServerMessage message = splitServerMessage(libpqText);
    // Tried before the table of causes because the name of the missing database or role is taken
    // over from the text.
    static const QRegularExpression missing(QStringLiteral("(database|role) \"(.*)\" does not exist"));
    if (const QRegularExpressionMatch match = missing.match(libpqText); match.hasMatch())
        return QStringLiteral("无法连接数据库服务器 %1（%2 %3 不存在）")
            .arg(server, match.captured(1) == QLatin1String("role") ? QStringLiteral("账户") : QStringLiteral("数据库"),
                match.captured(2));
    for (const auto& [english, chinese] : causes) {
        if (libpqText.contains(QLatin1String(english)))
            return QStringLiteral("无法连接数据库服务器 %1（%2）").arg(server, QString::fromUtf8(chinese));
    }
    // No known phrase: libpq's first line is shown instead.
    return QStringLiteral("无法连接数据库服务器 %1（%2）").arg(server, message.primary);
}

QString EngineErrorText(const EngineSite& site, const QString& code, const QString& text)
{
    if (site.onServer)
        return serverText(site, code, text);
    bool number = false;
    const int result = code.toInt(&number);
    return fileText(site, number ? result : 0, text);
}

QString EngineErrorText(const QSqlError& error, const QSqlDriver* driver)
{
    // The engine's own message comes first, since the parsing above expects its wording; the
    // driver's text only fills in when there is none.
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return EngineErrorText(EngineSiteOf(driver), error.nativeErrorCode(), text);
}

// A mark of the other kind already on the driver is not cleared, and EngineSiteOf looks for the
// server's first, so a driver should be marked for one kind only.
void SetEngineSite(QSqlDriver* driver, const EngineSite& site)
{
    driver->setProperty(site.onServer ? ServerSiteMark : FileSiteMark, site.place);
}

EngineSite EngineSiteOf(const QSqlDriver* driver)
{
    // The default site is not on a server, so errors without a driver are worded as file errors
    // with an empty place.
    if (!driver)
        return {};
    const QVariant server = driver->property(ServerSiteMark);
    // Validity is tested, not the text, so a server marked with an empty place still counts as a
    // server.
    if (server.isValid())
        return {true, server.toString()};
    return {false, driver->property(FileSiteMark).toString()};
}
