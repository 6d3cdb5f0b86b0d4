#pragma once
#include "store/ReimbursementSearch.h"

#include <QList>
#include <QVariant>

#include <array>
#include <optional>

class DatabaseConnection;

// One search of 发票报销 read page by page, each page a statement of its own
// that starts after the last row read. No statement or transaction stays open
// between pages, so a window may hold the search while other desks write; a
// row present all along is read exactly once, in the search's order, whatever
// rows are added or deleted meanwhile.
class SearchPages {
public:
    using Row = std::array<QVariant, SearchColumnCount>;

    explicit SearchPages(ReimbursementFilter filter) : filter_(std::move(filter)) { }

    // The next rows, at most limit of them; fewer only at the end, after which
    // atEnd() is true. Throws StoreError (the position stays where it was).
    QList<Row> next(const DatabaseConnection& connection, int limit);
    bool atEnd() const { return atEnd_; }
    const ReimbursementFilter& filter() const { return filter_; }

private:
    ReimbursementFilter filter_;
    std::optional<SearchPosition> position_;
    bool atEnd_ = false;
};
