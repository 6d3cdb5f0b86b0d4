#include "import/WorkbookImport.h"

#include "base/Log.h"
#include "base/ProgramContext.h"
#include "import/ImportRules.h"
#include "invoice/InvoiceDate.h"
#include "invoice/InvoiceKey.h"
#include "store/ImportSession.h"
#include "store/InvoiceRecording.h"
#include "store/ReimbursementColumns.h"
#include "store/Reimbursements.h"
#include "store/StoreError.h"
#include "xls/RowsAhead.h"
#include "xls/SheetRowSource.h"
#include "xls/SheetRows.h"
#include "xls/WorkbookRows.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <optional>

namespace {

const QString Prompt = QStringLiteral("提示");
const QString Failure = QStringLiteral("出现异常");

// The column of each heading; empty when the headings break the rule: at least
// six columns, each named once with one of the seven names.
QHash<QString, int> columnsByHeading(const QStringList& headings)
{
    QHash<QString, int> columns;
    if (headings.size() < 6)
        return {};
    const QStringList allowed = ReimbursementColumns::titles();
    for (int i = 0; i < headings.size(); ++i) {
        if (!allowed.contains(headings[i]) || columns.contains(headings[i]))
            return {};
        columns.insert(headings[i], i);
    }
    return columns;
}

QString cell(const QStringList& row, const QHash<QString, int>& columns, const QString& heading)
{
    const auto it = columns.constFind(heading);
    if (it == columns.constEnd())
        throw ImportRowError(QStringLiteral("工作表中没有“%1”列").arg(heading));
    // An empty cell is empty text, never a missing value.
    const QString text = row.value(*it);
    return text.isNull() ? QStringLiteral("") : text;
}

ImportedRow rowValues(const QStringList& row, const QHash<QString, int>& columns)
{
    ImportedRow values;
    values.invoiceCode = cell(row, columns, ReimbursementColumns::InvoiceCode);
    values.invoiceNumber = cell(row, columns, ReimbursementColumns::InvoiceNumber);
    values.amount = cell(row, columns, ReimbursementColumns::Amount);
    values.invoiceDate = StoredInvoiceDate(cell(row, columns, ReimbursementColumns::InvoiceDate));
    values.reimbursedAt = cell(row, columns, ReimbursementColumns::ReimbursedAt);
    values.reimburser = cell(row, columns, ReimbursementColumns::Reimburser);
    return values;
}

}  // namespace

WorkbookImport::WorkbookImport(const ProgramContext& context, ImportFeedback& feedback)
    : context_(context), feedback_(feedback)
{
}

WorkbookImport::~WorkbookImport()
{
    try {
        commitStored();
    } catch (const ImportRowError&) {
        // Nothing is shown from a destructor; the rows of the failed commit are not logged.
    }
}

void WorkbookImport::flushBatch()
{
    if (!store_ || store_->batchSize() == 0)
        return;
    const QList<BatchRow> rows = std::exchange(batchRows_, {});
    QList<bool> inserted;
    try {
        inserted = store_->flush();
    } catch (const RefusedRowError& error) {
        currentRow_ = rows[error.row()].row;
        logStored(rows, error.insertedBefore());  // they are in the transaction
        throw ImportRowError(error.message());
    } catch (const StoreError& error) {
        currentRow_ = rows.first().row;
        throw ImportRowError(error.message());
    }
    logStored(rows, inserted);
}

void WorkbookImport::logStored(const QList<BatchRow>& rows, const QList<bool>& inserted)
{
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (!inserted[i]) {
            ++notStored_;
            continue;
        }
        if (batchStored_++ == 0)
            batchFirstKey_ = rows[i].key;
        batchLastKey_ = rows[i].key;
    }
}

// One line for the rows a commit stored: the first and last key and how many.
QString WorkbookImport::batchLogLine() const
{
    const QString keys = batchStored_ == 1 ? batchFirstKey_ : batchFirstKey_ + QStringLiteral(" 至 ") + batchLastKey_;
    return QStringLiteral("导入报销成功发票信息：%1，共 %2 条").arg(keys).arg(batchStored_);
}

void WorkbookImport::rollBack()
{
    batchRows_.clear();
    batchStored_ = 0;
    if (!store_)
        return;
    const bool open = std::exchange(inTransaction_, false);
    try {
        store_->rollback(open);
    } catch (const StoreError&) {
        // A transaction the database could not roll back is gone with its connection.
    }
    lostFromRow_ = open ? batchFirstRow_ : currentRow_;
}

void WorkbookImport::commitStored()
{
    flushBatch();
    if (inTransaction_) {
        inTransaction_ = false;
        try {
            store_->commit();
        } catch (const StoreError& error) {
            batchStored_ = 0;
            lostFromRow_ = batchFirstRow_;
            throw ImportRowError(error.message());
        }
    }
    if (batchStored_ > 0)
        context_.log(batchLogLine());
    storedCommitted_ += batchStored_;
    batchStored_ = 0;
}

void WorkbookImport::checkValues(const ImportedRow& row)
{
    using namespace ReimbursementColumns;
    const std::pair<QString, QString> texts[] = {{InvoiceCode, row.invoiceCode}, {InvoiceNumber, row.invoiceNumber},
        {InvoiceDate, row.invoiceDate}, {Reimburser, row.reimburser}};
    for (const auto& [heading, text] : texts) {
        if (QString problem = ImportRules::lengthProblem(heading, text); !problem.isEmpty())
            throw ImportRowError(problem);
    }
    if (QString problem = ImportRules::amountProblem(row.amount); !problem.isEmpty())
        throw ImportRowError(problem);
}

QString WorkbookImport::reimbursementTimeFromText(const QString& text)
{
    static const QStringList formats = {
        QStringLiteral("yyyy-M-d H:m:s"),
        QStringLiteral("yyyy-M-d H:m"),
        QStringLiteral("yyyy-M-d"),
        QStringLiteral("yyyy/M/d H:m:s"),
        QStringLiteral("yyyy/M/d H:m"),
        QStringLiteral("yyyy/M/d"),
        QStringLiteral("yyyy.M.d H:m:s"),
        QStringLiteral("yyyy.M.d"),
    };
    const QString trimmed = text.simplified();
    // The stored form itself, as the export writes it, without the format parser.
    if (trimmed.size() == 19 && trimmed[4] == u'-' && trimmed[7] == u'-' && trimmed[10] == u' ') {
        const QDate date(trimmed.mid(0, 4).toInt(), trimmed.mid(5, 2).toInt(), trimmed.mid(8, 2).toInt());
        const QTime time = QTime::fromString(trimmed.mid(11), QStringLiteral("HH:mm:ss"));
        if (date.isValid() && time.isValid() && trimmed.mid(0, 4).toInt() > 0)
            return trimmed;
    }
    for (const QString& format : formats) {
        const QDateTime time = QDateTime::fromString(trimmed, format);
        if (time.isValid())
            return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return {};
}

bool WorkbookImport::importRow(const ImportedRow& written)
{
    // A key that is no invoice's must not even be looked up: it could match another invoice.
    const KeyCheck key = CheckInvoiceKey(written.invoiceCode, written.invoiceNumber, KeySource::Workbook);
    if (!key.key)
        throw ImportRowError(key.problem);
    ImportedRow row = written;
    row.invoiceCode = key.key->code;
    row.invoiceNumber = key.key->number;
    try {
        if (!store_)
            store_ = std::make_unique<ImportSession>(context_);
    } catch (const StoreError& error) {
        // A store that cannot be reached fails every row alike: the import stops here.
        throw ImportRowError(error.message());
    }

    if (batchRows_.isEmpty())
        batchTime_ = ReimbursementTimeNow();
    QString time = batchTime_;
    try {
        if (!row.reimbursedAt.isEmpty()) {
            time = reimbursementTimeFromText(row.reimbursedAt);
            if (time.isEmpty())
                throw ImportRowError(QStringLiteral("报销时间“%1”不是日期和时间").arg(row.reimbursedAt));
        }
        checkValues(row);
    } catch (const ImportRowError&) {
        if (isStored(row))
            return false;  // a stored invoice fails as stored, whatever else the row holds
        throw;
    }
    if (!inTransaction_) {
        inTransaction_ = store_->begin();
        transactionStarted_.start();
        batchFirstRow_ = currentRow_;
    }
    store_->add({row.invoiceNumber, row.invoiceCode, time, ImportedMethod, QStringLiteral(""), row.invoiceDate,
        row.amount.trimmed(), row.reimburser});
    batchRows_.append({currentRow_, row.invoiceCode + u'-' + row.invoiceNumber});
    if (!inTransaction_ || store_->batchFull() || transactionStarted_.elapsed() >= CommitIntervalMs)
        commitStored();
    return true;
}

bool WorkbookImport::isStored(const ImportedRow& row)
{
    try {
        flushBatch();  // a row of the batch may hold the key
        return store_->find(row.invoiceCode, row.invoiceNumber);
    } catch (const StoreError& error) {
        throw ImportRowError(error.message());
    }
}

// The sheet that holds the row imported at a count of rows from the start.
const WorkbookImport::ImportedSheet& WorkbookImport::sheetOfRow(int row) const
{
    int i = int(sheets_.size()) - 1;
    while (i > 0 && sheets_[i].firstRow > row)
        --i;
    return sheets_[i];
}

void WorkbookImport::showStop(const QString& rowReason)
{
    QString reason = rowReason;
    if (lostFromRow_ < 0) {
        try {
            commitStored();  // the rows before this one stay stored
        } catch (const ImportRowError& commitError) {
            reason = commitError.reason();
        }
    }
    // A batch whose commit failed is lost as a whole: the import stops at its first row.
    const int stopRow = lostFromRow_ >= 0 ? lostFromRow_ : currentRow_;
    const ImportedSheet& sheet = sheetOfRow(stopRow);
    // A workbook that stops reading between two rows stops at the row after the last one read.
    const qsizetype read = stopRow - sheet.firstRow;
    const int workbookRow =
        read < sheet.workbookRows.size() ? sheet.workbookRows[read] : sheet.workbookRows.value(read - 1, 1) + 1;
    const QString where = QStringLiteral("工作表“%1”").arg(sheet.name);
    feedback_.showMessage({QStringLiteral("导入在%1第 %2 行停止：%3\r\n此前已处理 %4 条数据，其中 %5 条已导入。")
                               .arg(where)
                               .arg(workbookRow)
                               .arg(reason)
                               .arg(stopRow)
                               .arg(storedCommitted_),
        Failure, ImportMessage::Warning});
}

bool WorkbookImport::startSheet(int source, const QString& name, const QStringList& headings)
{
    if (stop_)
        return false;
    const QHash<QString, int> columns = columnsByHeading(headings);
    if (columns.isEmpty()) {
        skipped_ << QStringLiteral("“%1”").arg(name);
        return false;
    }
    sheets_.append({name, currentRow_, columns, source, {}});
    return true;
}

void WorkbookImport::importSheetRow(int number, const QStringList& row, int total)
{
    ImportedSheet& sheet = sheets_.last();
    sheet.workbookRows.append(number);
    if (!importRow(rowValues(row, sheet.columns)))
        ++failures_;
    ++currentRow_;
    // While rows are known only as far as the sheets declare them, the last one is never announced early.
    feedback_.showProcessed(currentRow_, currentRow_ <= total ? total : currentRow_ + 1);
}

void WorkbookImport::restart()
{
    sheets_.clear();
    skipped_.clear();
    currentRow_ = failures_ = notStored_ = 0;
    lostFromRow_ = -1;
    stop_.reset();
}

// Each sheet whose first row passes the heading rule is imported; the others
// are named in the summary. A sheet without any value is passed over. A row
// of empty cells is no reimbursement: the reader neither counts nor hands it over.
//
// A row that stops the import stops it once the rest of the workbook is read
// through, within the budgets, holding the open batch: a workbook that turns
// out damaged or too large is refused as a whole, its rows read so far
// (damaged ones among them) not stored.
bool WorkbookImport::importInOnePass(Xls::WorkbookRows& workbook)
{
    const int total = workbook.declaredRows();
    // The next rows are read while these are stored.
    Xls::ReadRowsAhead(
        workbook,
        [&](int sheet, const QString& name, const QStringList& headings) { return startSheet(sheet, name, headings); },
        [&](int number, const QStringList& row) {
            if (stop_)
                return;
            try {
                importSheetRow(number, row, total);
            } catch (const ImportRowError& error) {
                stop_ = error;
            }
        });
    return !sheets_.isEmpty();
}

// A workbook that is no plain table is read through once for its shape, then
// a sheet at a time as its rows are stored.
bool WorkbookImport::importSurveyed(const QString& path)
{
    Xls::SheetRowSource workbook(path);
    int total = 0;
    for (int i = 0; i < workbook.sheets().size(); ++i) {
        const Xls::SheetOutline& sheet = workbook.sheets()[i];
        if (!sheet.headings.isEmpty() && startSheet(i, sheet.name, sheet.headings))
            total += sheet.rowCount;
    }
    if (sheets_.isEmpty())
        return false;
    const QList<ImportedSheet> sheets = std::exchange(sheets_, {});
    for (const ImportedSheet& sheet : sheets) {
        sheets_.append(sheet);
        sheets_.last().firstRow = currentRow_;
        workbook.readRows(
            sheet.source, [&](int number, const QStringList& row) { importSheetRow(number, row, total); });
    }
    return true;
}

bool WorkbookImport::importWorkbook(const QString& path)
{
    // The workbook is read once, its rows stored as they are read; only a
    // workbook that is no plain table is read twice.
    restart();
    bool anySheet = false;
    try {
        try {
            Xls::WorkbookRows workbook(path);
            anySheet = importInOnePass(workbook);
        } catch (const Xls::SheetOutOfOrder&) {
            if (storedCommitted_ > 0 && stop_)
                throw ImportRowError(*stop_);
            rollBack();
            if (storedCommitted_ > 0)
                throw Xls::XlsError(QStringLiteral("工作表“%1”的行不是按次序排列的表格，请用电子表格程序另存后再导入")
                                        .arg(sheets_.isEmpty() ? QString() : sheets_.last().name));
            restart();
            anySheet = importSurveyed(path);
        }
        if (stop_)
            throw ImportRowError(*stop_);
        commitStored();
    } catch (const ImportRowError& error) {
        showStop(error.reason());
        return false;
    } catch (const Xls::XlsError& error) {
        // The rows of the open batch are not stored; a workbook refused before
        // any row was stored is refused as a whole.
        rollBack();
        if (storedCommitted_ == 0) {
            feedback_.showMessage({error.message(), Prompt});
            return false;
        }
        showStop(error.message());
        return false;
    }
    if (!anySheet) {
        feedback_.showMessage({QStringLiteral("请选择有效的Excel表！"), Prompt});
        return false;
    }
    const int total = currentRow_;
    feedback_.showProcessed(total, total);
    const int failures = failures_ + notStored_;
    QString summary = QStringLiteral("导入完毕, 总共 %1 条数据，成功 %2 条，失败 %3 条！")
                          .arg(total)
                          .arg(total - failures)
                          .arg(failures);
    if (!skipped_.isEmpty())
        summary += QStringLiteral("\r\n未导入的工作表（第一行不是有效的标题行）：") + skipped_.join(u'、');
    feedback_.showMessage({summary, Prompt});
    return true;
}
