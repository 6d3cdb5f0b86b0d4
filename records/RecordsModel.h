#pragma once
#include "store/SearchPages.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <optional>

class StoreSession;

// The rows of the last search, read a page at a time as the grid scrolls, so
// the first screen does not wait for the rest. Between pages nothing stays
// open in the store. Corrections and deletions change the rows in place.
class RecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BatchSize = 256;

    explicit RecordsModel(QObject* parent = nullptr);

    // Runs the search in the store and shows its first batch; throws
    // StoreError (the rows are then empty). Later batches are read from the
    // same store, which must outlive the rows. A later batch that cannot be
    // read empties the rows and emits readFailed.
    void search(StoreSession& store, const ReimbursementFilter& filter);
    // Empties the rows (a failed search).
    void clear();
    const ReimbursementFilter& filter() const { return filter_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    // The stored value of a cell (null for an empty value).
    QVariant value(int row, int column) const;
    void setReimburser(int row, const QString& name);
    void removeRowAt(int row);

signals:
    void readFailed(const QString& message);

private:
    // The next batch of rows; throws StoreError when a row cannot be read.
    void readBatch();

    ReimbursementFilter filter_;
    StoreSession* store_ = nullptr;
    std::optional<SearchPages> pages_;  // none once the last batch is read
    QList<SearchPages::Row> rows_;
};
