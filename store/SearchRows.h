#pragma once
#include "store/ReimbursementSearch.h"

#include <QByteArrayView>

#include <memory>

struct ProgramContext;

// Every row of one search of 发票报销, read on a connection of its own as the
// engine hands them (SearchColumn order): the way exports and other readers of
// many rows reach the store. A cell is the engine's text of the value (UTF-8),
// valid until the next call of next(). Throws StoreError when the store cannot
// be reached or a row cannot be read.
class SearchRows {
public:
    SearchRows(const ProgramContext& context, const ReimbursementFilter& filter);
    ~SearchRows();
    SearchRows(const SearchRows&) = delete;
    SearchRows& operator=(const SearchRows&) = delete;

    // Steps to the next row: false after the last one.
    bool next();
    bool isNull(int column) const;
    // The value's text; empty for NULL.
    QByteArrayView text(int column) const;
    // The value as a number (0 for NULL).
    double number(int column) const;

private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
};
