#pragma once
#include "base/AppError.h"

// A failure of the database, carrying the database's own message text.
class StoreError : public AppError {
public:
    using AppError::AppError;
};

// The database could not be reached: the file or the server does not open,
// or the server's connection went away. Whatever a statement in flight did
// is unknown to the caller; its message names the file or host and port.
class StoreUnreachableError : public StoreError {
public:
    using StoreError::StoreError;
};

// A write whose ending could not be learned: the server took the commit but
// its answer was lost, and asking afterwards found no answer either. The row
// may be stored or not; only looking again tells.
class StoreOutcomeUnknownError : public StoreUnreachableError {
public:
    using StoreUnreachableError::StoreUnreachableError;
};
