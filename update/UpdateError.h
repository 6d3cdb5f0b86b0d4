#pragma once
#include "base/AppError.h"

// The update module's error: a request to the update service or a download
// that failed, or a version that cannot be compared. Functions of update/
// return their result or throw this; the text says what went wrong.
class UpdateError : public AppError {
public:
    using AppError::AppError;
};
