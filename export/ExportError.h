#pragma once
#include "base/AppError.h"

// A file the export cannot write: the text names the file and the system's
// reason. Errors of the database pass through as StoreError.
class ExportError : public AppError {
public:
    using AppError::AppError;
};
