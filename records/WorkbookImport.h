#pragma once
#include "records/ImportFeedback.h"

#include <QString>

#include <stdexcept>

// A row that cannot be converted or stored: the import ends there.
class ImportRowError : public std::runtime_error {
public:
    explicit ImportRowError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// Stores the rows of a workbook's first sheet as imported reimbursements,
// refusing invoices already stored. Runs on the import worker; everything it
// shows goes through the feedback.
class WorkbookImport {
public:
    explicit WorkbookImport(ImportFeedback& feedback) : feedback_(feedback) {}

    // True when every row was handled and the summary shown; false when the
    // workbook was refused, could not be read, or a row ended the import (the
    // rows stored before it stay stored, and the operator is told which row
    // stopped it and why).
    bool ImportWorkbook(const QString& path);

    // Stores one row; all values are texts. True when stored, false when the
    // invoice is already stored or the duplicate test failed (shown without an
    // owner window). Throws ImportRowError when 报销时间 is not a date and time,
    // 开票金额 not a number, or the database refuses the row.
    bool ImportRecord(const QString& entryMethod, const QString& invoiceNumber, const QString& invoiceCode,
                      const QString& checkCode, const QString& invoiceDate, const QString& reimbursedAt,
                      const QString& reimburser, const QString& amount);

    // The text with "0" put in front until it is at least length bytes long
    // (GB18030 bytes); a longer text is returned unchanged.
    static QString PadLeftZero(const QString& text, int length);

    // 报销时间 as written in a workbook, in the stored form "yyyy-MM-dd HH:mm:ss";
    // an empty text when it is no date and time.
    static QString ReimbursementTimeFromText(const QString& text);

private:
    ImportFeedback& feedback_;
};
