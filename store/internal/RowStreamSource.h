#pragma once
// The engines' sides of a RowStream.
#include "store/internal/RowStream.h"

#include <QVariantList>

#include <memory>

class RowStream::Source {
public:
    virtual ~Source() = default;
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual QByteArrayView text(int column) const = 0;
    virtual double number(int column) const = 0;
};

// Throws StoreError for a text value holding NUL, as DatabaseConnection::exec does.
void CheckStreamValues(const QVariantList& values);
// The rows of the statement from the server by COPY … TO STDOUT.
std::unique_ptr<RowStream::Source> ServerRowSource(const DatabaseConnection& connection, const SqlStatement& statement);
