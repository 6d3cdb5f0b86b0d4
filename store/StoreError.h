#pragma once
#include "base/AppError.h"

// A failure of the database, carrying the database's own message text.
class StoreError : public AppError {
public:
    using AppError::AppError;
};
