#pragma once
#include "base/ProgramContext.h"
#include "import/ImportFeedback.h"
#include "import/ImportRowError.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ImportSession;
namespace Xls {
class WorkbookRows;
}

// The values of one workbook row, as texts.
struct ImportedRow {
    QString invoiceCode;  // 发票代码, as written
    QString invoiceNumber;  // 发票号码, as written
    QString amount;  // 开票金额
    QString invoiceDate;  // 开票日期
    QString reimbursedAt;  // 报销时间; empty for the time of the import
    QString reimburser;  // 报销人
};

// Stores the rows of a workbook's sheets as imported reimbursements, refusing
// invoices already stored. Every sheet whose first row passes the heading rule
// is imported, in the workbook's order; the others are named in the summary. Runs on the import worker; everything it
// has to say goes to the feedback.
class WorkbookImport {
public:
    static constexpr int CommitIntervalMs = 100;

    WorkbookImport(const ProgramContext& context, ImportFeedback& feedback);
    ~WorkbookImport();

    // True when every row was handled and the summary shown; false when the
    // workbook was refused, could not be read, or a row ended the import (the
    // rows stored before it stay stored, and the operator is told which row
    // stopped it and why).
    bool importWorkbook(const QString& path);

    // Stores one row as written in the workbook, its key through the key rule.
    // False when the invoice is already stored; otherwise the row goes to the
    // store with its batch, where an invoice stored meanwhile is counted in
    // notStored() (every row is through once the import commits). Throws
    // ImportRowError when the key is no invoice's, 报销时间 is not a date and
    // time, 开票金额 not a number, the database refuses the row, or the store
    // cannot be reached or written (each row would fail alike).
    bool importRow(const ImportedRow& row);
    bool isStored(const ImportedRow& row);  // throws ImportRowError when the look-up fails
    // Rows sent with a batch that were not stored: their invoice was stored already.
    int notStored() const { return notStored_; }

    // 报销时间 as written in a workbook, in the stored form "yyyy-MM-dd HH:mm:ss";
    // an empty text when it is no date and time.
    static QString reimbursementTimeFromText(const QString& text);

private:
    // Sends the batch of rows, counts those not stored and logs those stored
    // once committed; a row the database refuses ends it (ImportRowError),
    // the row being imported becoming the refused one.
    void flushBatch();
    struct BatchRow;
    void logStored(const QList<BatchRow>& rows, const QList<bool>& inserted);
    QString batchLogLine() const;
    // Drops the rows of the open batch: they are not stored, and a stop
    // names the batch's first row.
    void rollBack();
    // Commits the rows stored so far and only then logs them. A commit that
    // fails stores none of them: it throws ImportRowError with the database's
    // reason and remembers the first row of the lost batch.
    void commitStored();
    // The row's values break a rule: throws ImportRowError with the reason.
    static void checkValues(const ImportedRow& row);
    // A sheet that passed the heading rule.
    struct ImportedSheet {
        QString name;
        int firstRow = 0;  // its first row counted over the whole import
        QHash<QString, int> columns;  // by heading
        int source = 0;  // its place in the workbook
        QList<int> workbookRows;  // each row read so far: its number as the spreadsheet shows it
    };
    const ImportedSheet& sheetOfRow(int row) const;
    // A sheet met: whether it passes the heading rule (it is imported) or is
    // named in the summary.
    bool startSheet(int source, const QString& name, const QStringList& headings);
    // Imports a row of the last sheet started; total: the rows to import, 0
    // while they are not known. Throws what importRow throws.
    void importSheetRow(int number, const QStringList& row, int total);
    void restart();
    // Each returns whether any sheet passed the heading rule; each throws what
    // importRow and the readers throw.
    bool importInOnePass(Xls::WorkbookRows& workbook);
    bool importSurveyed(const QString& path);
    // Ends a stopped import: commits what it can and tells which row stopped it and why.
    void showStop(const QString& rowReason);

    ProgramContext context_;
    ImportFeedback& feedback_;
    // One store session serves every row of the import. Each row is looked up and
    // stored by statements of its own; the rows stored are committed at least
    // every CommitIntervalMs and always before anything is shown, so no
    // transaction spans the import or waits on the operator.
    std::unique_ptr<ImportSession> store_;
    struct BatchRow {
        int row;  // counted as currentRow_
        QString key;  // 发票代码-发票号码, for the log
    };
    QList<BatchRow> batchRows_;
    bool inTransaction_ = false;
    QElapsedTimer transactionStarted_;
    QString batchTime_;  // 报销时间 of the open batch's rows that name none
    QString batchFirstKey_, batchLastKey_;  // of the rows the open batch stored
    QList<ImportedSheet> sheets_;
    QStringList skipped_;  // sheets whose headings break the rule
    int failures_ = 0;  // rows refused as already stored
    std::optional<ImportRowError> stop_;  // the row that stopped a one-pass import
    int currentRow_ = 0;  // the row being imported, counted over every sheet from the first data row
    int batchFirstRow_ = 0;  // the first row of the open transaction
    int batchStored_ = 0;  // rows stored in the open transaction
    int storedCommitted_ = 0;  // rows stored and committed
    int notStored_ = 0;  // rows of batches whose invoice was stored already
    int lostFromRow_ = -1;  // the first row of a batch whose commit failed
};
