/*
 * Reads the reimbursement table of an Access database through mdbtools. The constructor opens the
 * file and accepts it only when the table has exactly the expected columns with fitting types,
 * then binds a text buffer to each column. read then walks the table, and each fetched row fills
 * these buffers, from which a LegacyRow is built and passed to the sink. Failures are thrown as
 * LegacyError with the path in front.
 */
#include "legacy/LegacyTable.h"

#include "legacy/LegacyError.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The flags a row's offset carries in a data page (lookup and deleted).
constexpr int RowOffsetMask = 0x1fff;

// A column the table must have, the Access types accepted for it and the LegacyRow member its text
// goes to.
struct ExpectedColumn {
    const char* name;
    std::vector<int> types;
    std::optional<QString> LegacyRow::*member;
};

const std::vector<int> TextTypes {MDB_TEXT, MDB_MEMO};

// The position in this list is also the index into the arrays of Handle, so their sizes must
// change along with it. The order of columns in the file does not matter.
const std::array<ExpectedColumn, 8>& expectedColumns()
{
    static const std::array<ExpectedColumn, 8> columns {{
        {"发票代码", TextTypes, &LegacyRow::invoiceCode},
        {"发票号码", TextTypes, &LegacyRow::invoiceNumber},
        {"开票金额", {MDB_NUMERIC, MDB_MONEY}, &LegacyRow::amount},
        {"开票日期", TextTypes, &LegacyRow::invoiceDate},
        {"报销时间", {MDB_DATETIME}, &LegacyRow::reimbursedAt},
        {"报销人", TextTypes, &LegacyRow::reimburser},
        {"报销方式", {MDB_BYTE, MDB_INT, MDB_LONGINT}, &LegacyRow::entryMethod},
        {"校验码", TextTypes, &LegacyRow::checkCode},
    }};
    return columns;
}

const QString TableName = QStringLiteral("发票报销");

}  // namespace

// Owns the mdbtools objects and the buffers bound to them. mdbtools keeps the addresses of the
// buffers and lengths, so they must not move or be resized after binding.
struct LegacyTable::Handle {
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;
    // For each expected column, its number in the table and its bound text.
    std::array<int, 8> columnNumbers {};
    std::array<std::vector<char>, 8> bound;
    std::array<int, 8> boundLengths {};

    // The table refers to its database and is freed first. Either pointer may still be null, since
    // a constructor that throws halfway also destroys its handle.
    ~Handle()
    {
        if (table)
            mdb_free_tabledef(table);
        if (mdb)
            mdb_close(mdb);
    }
};

LegacyTable::LegacyTable(const QString& path) : path_(path), handle_(std::make_unique<Handle>())
{
    const auto fail = [&](const QString& cause) { return LegacyError(QStringLiteral("%1：%2").arg(path_, cause)); };
    if (!QFileInfo(path).isFile())
        throw fail(QStringLiteral("文件不存在"));
    handle_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!handle_->mdb)
        throw fail(QStringLiteral("不是可读的 Access 数据库"));
    // Fixed widths from year to second let the migration compare times as text, in the same form
    // as UnknownReimbursementTime.
    mdb_set_date_fmt(handle_->mdb, "%Y-%m-%d %H:%M:%S");
    if (!mdb_read_catalog(handle_->mdb, MDB_TABLE))
        throw fail(QStringLiteral("无法读取数据库的表目录"));
    QByteArray tableName = TableName.toUtf8();
    handle_->table = mdb_read_table_by_name(handle_->mdb, tableName.data(), MDB_TABLE);
    if (!handle_->table)
        throw fail(QStringLiteral("缺少表 %1").arg(TableName));
    if (!mdb_read_columns(handle_->table))
        throw fail(QStringLiteral("无法读取表 %1 的列").arg(TableName));
    MdbTableDef* table = handle_->table;
    // An equal count together with the search by name below rules out both missing and additional
    // columns.
    if (table->num_cols != expectedColumns().size())
        throw fail(QStringLiteral("表 %1 有 %2 列，应为 %3 列")
                       .arg(TableName)
                       .arg(table->num_cols)
                       .arg(expectedColumns().size()));
    for (size_t i = 0; i < expectedColumns().size(); ++i) {
        const ExpectedColumn& expected = expectedColumns()[i];
        int found = -1;
        for (unsigned j = 0; j < table->num_cols; ++j) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, j));
            if (qstrcmp(column->name, expected.name) == 0)
                found = int(j);
        }
        const QString name = QString::fromUtf8(expected.name);
        if (found < 0)
            throw fail(QStringLiteral("表 %1 缺少列 %2").arg(TableName, name));
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, found));
        if (std::find(expected.types.begin(), expected.types.end(), column->col_type) == expected.types.end())
            throw fail(QStringLiteral("表 %1 的列 %2 类型不符").arg(TableName, name));
        handle_->columnNumbers[i] = found;
        handle_->bound[i].assign(MDB_BIND_SIZE, '\0');
        // mdbtools numbers bound columns from 1 while the array index starts at 0, so the column
        // at index 0 is bound as 1.
        mdb_bind_column(table, found + 1, handle_->bound[i].data(), &handle_->boundLengths[i]);
    }
}

// Defined here because destroying the unique_ptr needs the complete Handle.
LegacyTable::~LegacyTable() = default;

// The count the table's own definition states, not a count of rows read; read compares the two.
qint64 LegacyTable::rowCount() const
{
    return handle_->table->num_rows;
}

void LegacyTable::read(const std::function<void(const LegacyRow&)>& sink)
{
    MdbTableDef* table = handle_->table;
    MdbHandle* mdb = handle_->mdb;
    // Starts from the first row again, so read can be called more than once.
    mdb_rewind_table(table);
    std::vector<MdbField> fields(MDB_MAX_COLS);
    qint64 rows = 0;
    while (mdb_fetch_row(table)) {
        // The bound texts cannot tell NULL from empty text; the row's own
        // null flags can.
        int start = 0;
        size_t size = 0;
        // mdb_fetch_row has already moved cur_row past the row it delivered, hence the - 1. The
        // mask keeps the low 13 bits of the offset: 0x4123 becomes 0x0123.
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &size) != 0 ||
            mdb_crack_row(table, start & RowOffsetMask, size, fields.data()) < int(table->num_cols))
            throw LegacyError(QStringLiteral("%1：第 %2 行无法读取").arg(path_).arg(rows + 1));
        std::array<bool, MDB_MAX_COLS> isNull {};
        for (unsigned i = 0; i < table->num_cols; ++i)
            isNull[size_t(fields[i].colnum)] = fields[i].is_null;
        LegacyRow row;
        for (size_t i = 0; i < expectedColumns().size(); ++i) {
            // A NULL leaves the member without a value, while empty text sets it to an empty
            // string.
            if (!isNull[size_t(handle_->columnNumbers[i])])
                row.*(expectedColumns()[i].member) =
                    QString::fromUtf8(handle_->bound[i].data(), handle_->boundLengths[i]);
        }
        // Rows reach the sink before the final count is checked, so a sink must not treat them as
        // complete until read returns; the migration collects them in memory first.
        sink(row);
        ++rows;
    }
    if (rows != rowCount())
        throw LegacyError(
            QStringLiteral("%1：只读到 %2 行，表中应有 %3 行，文件可能已损坏").arg(path_).arg(rows).arg(rowCount()));
}
