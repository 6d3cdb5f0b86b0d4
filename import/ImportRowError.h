#pragma once
#include "base/AppError.h"

// A workbook row the import cannot store; the import ends there.
class ImportRowError : public AppError {
public:
    using AppError::AppError;
    const QString& reason() const { return message(); }
};
