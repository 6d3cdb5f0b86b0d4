#pragma once
#include "store/SearchPages.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include <memory>

class RecordsStore;
struct RecordsPage;

// The rows of the last search, read a page at a time as the grid scrolls, so
// the first screen does not wait for the rest. Pages come from the store's
// thread: the model asks for one and shows it when it arrives, one page on
// its way at a time. Between pages nothing stays open in the store.
// Corrections and deletions change the rows in place.
class RecordsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BatchSize = 256;

    explicit RecordsModel(QObject* parent = nullptr);

    // Empties the rows and asks the store for the search's first batch;
    // later batches come from the same store, which must outlive the rows. A
    // search supersedes the one before: its batches still on their way are
    // dropped. A batch that cannot be read empties the rows and emits
    // readFailed.
    void search(RecordsStore& store, const ReimbursementFilter& filter);
    // Empties the rows and drops the batch on its way (a failed search).
    void clear();
    const ReimbursementFilter& filter() const { return filter_; }
    // Whether a batch is on its way.
    bool isLoading() const { return loading_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    // The stored value of a cell (null for an empty value).
    QVariant value(int row, int column) const;
    // The row of an invoice key; -1 when it is not among the rows.
    int rowOf(const QString& invoiceCode, const QString& invoiceNumber) const;
    void setReimburser(int row, const QString& name);
    void removeRowAt(int row);

signals:
    void readFailed(const QString& message);
    // A batch went on its way (true), or arrived, failed or was dropped (false).
    void loadingChanged(bool loading);
    // The batch asked for has arrived and its rows are shown.
    void batchShown();

private:
    void askBatch();
    void takeBatch(const RecordsPage& page);
    void setLoading(bool loading);

    ReimbursementFilter filter_;
    RecordsStore* store_ = nullptr;
    // The search being read; none once its last batch is read. The store's
    // thread holds it only while it reads a batch.
    std::shared_ptr<SearchPages> pages_;
    QList<SearchPages::Row> rows_;
    bool loading_ = false;
};
