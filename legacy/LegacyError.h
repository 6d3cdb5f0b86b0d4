#pragma once
#include "base/AppError.h"

// An older company database that cannot be read or carried over; the text
// names the file and the cause.
class LegacyError : public AppError {
public:
    using AppError::AppError;
};
