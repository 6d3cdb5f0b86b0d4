#pragma once
#include "base/AppError.h"

// The records module's errors. Export writers throw ExportError when a file
// cannot be written (the text names the file and the system's reason); the
// workbook import throws ImportRowError for a row it cannot store, and ends
// the import there. Errors of the database pass through as StoreError.
class RecordsError : public AppError {
public:
    using AppError::AppError;
};

class ExportError : public RecordsError {
public:
    using RecordsError::RecordsError;
};

class ImportRowError : public RecordsError {
public:
    using RecordsError::RecordsError;
    const QString& reason() const { return message(); }
};
