#pragma once
#include "store/SearchPages.h"

#include <QTextStream>

#include <memory>

// How search writes the rows it reads, one after another as they come, with
// the seven columns in the records window's order and the texts the grid
// shows (开票金额 with two decimals, 录入方式 扫描 or 手工录入):
// - table: columns aligned for reading, each as wide as its widest text, a
//   line of titles first and "总共 N 条" last; a line break inside a value
//   shows as "↵";
// - csv: a line of titles, then a line per row, each cell in double quotes
//   (a quote inside doubled), separated by ";", as the .csv export writes them;
// - json: an array with an object per row, the titles as keys and the texts
//   as values.
class SearchOutput {
public:
    enum class Format { Table, Csv, Json };

    static std::unique_ptr<SearchOutput> create(Format format, QTextStream& out);
    virtual ~SearchOutput() = default;

    // Whether the output needs every row once (measure()) before begin().
    virtual bool measures() const { return false; }
    virtual void measure(const SearchPages::Row&) { }
    virtual void begin() = 0;
    virtual void row(const SearchPages::Row& values) = 0;
    virtual void end(qint64 rows) = 0;
};
