#pragma once
#include "store/ReimbursementSearch.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <optional>

class DatabaseConnection;

// The rows of the last search, fetched from an open forward-only cursor in
// batches as the grid scrolls, so the first screen does not wait for the rest.
// Corrections and deletions change the rows in place.
class RecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BatchSize = 256;

    explicit RecordsModel(QObject* parent = nullptr);

    // Runs the search on the connection and shows its first batch; throws
    // StoreError (the rows are then empty). A later batch that cannot be read
    // empties the rows and emits readFailed.
    void search(const DatabaseConnection& connection, const ReimbursementFilter& filter);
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

    using Row = std::array<QVariant, SearchColumnCount>;

    ReimbursementFilter filter_;
    std::optional<QSqlQuery> cursor_;
    QList<Row> rows_;
};
