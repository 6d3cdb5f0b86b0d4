#pragma once
#include "base/AppError.h"

#include <QList>

#include <utility>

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

// A row of a batch of rows that the database refused; the rows before it are
// recorded, and whether each was inserted is kept.
class RefusedRowError : public StoreError {
public:
    RefusedRowError(const QString& message, QList<bool> insertedBefore)
        : StoreError(message), insertedBefore_(std::move(insertedBefore))
    {
    }
    qsizetype row() const { return insertedBefore_.size(); }
    const QList<bool>& insertedBefore() const { return insertedBefore_; }

private:
    QList<bool> insertedBefore_;
};
