#pragma once
#include "base/AppError.h"

// The updater's error: a package that cannot be written, checked or
// extracted, or arguments the updater cannot run with. Functions of updater/
// return their result or throw this; the text says what went wrong, and the
// update procedure turns it into the outcome the operator sees.
class UpdaterError : public AppError {
public:
    using AppError::AppError;
};
