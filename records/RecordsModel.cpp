/*
 * Feeds the grid with a search's rows, one batch after another. search() empties the model and
 * asks for the first batch; the view then calls fetchMore as it needs rows, and takeBatch appends
 * what the store answers. pages_ is both the reading position and the mark of the current search:
 * replacing or resetting it makes late answers void. loading_ keeps a second request from starting
 * before the first has been answered.
 */
#include "records/RecordsModel.h"

#include "export/RecordCells.h"
#include "records/RecordsStore.h"
#include "store/ReimbursementColumns.h"

namespace {

Qt::Alignment titleAlignment(int column)
{
    switch (column) {
    case SearchAmount: return Qt::AlignRight | Qt::AlignVCenter;
    case SearchReimburser: return Qt::AlignLeft | Qt::AlignVCenter;
    default: return Qt::AlignCenter;
    }
}

Qt::Alignment cellAlignment(int column)
{
    switch (column) {
    case SearchAmount: return Qt::AlignRight | Qt::AlignVCenter;
    case SearchReimbursedAt:
    case SearchReimburser: return Qt::AlignLeft | Qt::AlignVCenter;
    default: return Qt::AlignCenter;
    }
}

}  // namespace

RecordsModel::RecordsModel(QObject* parent) : QAbstractTableModel(parent) { }

void RecordsModel::search(RecordsStore& store, const ReimbursementFilter& filter)
{
    // Clearing first drops the old search's pages_, and with it the batch still on its way.
    clear();
    filter_ = filter;
    store_ = &store;
    pages_ = std::make_shared<SearchPages>(filter);
    askBatch();
}

void RecordsModel::clear()
{
    beginResetModel();
    rows_.clear();
    pages_.reset();
    store_ = nullptr;
    endResetModel();
    setLoading(false);
}

int RecordsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int RecordsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SearchColumnCount;
}

QVariant RecordsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::DisplayRole)
        return SearchCellText(index.column(), rows_[index.row()][index.column()]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(cellAlignment(index.column()));
    return {};
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header gets an empty text, so rows carry no numbers.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant() : QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole && section >= 0 && section < SearchColumnCount)
        return ReimbursementColumns::titles().at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(titleAlignment(section));
    return {};
}

bool RecordsModel::canFetchMore(const QModelIndex& parent) const
{
    // pages_ is null before the first search, after a failure and once the last batch is read,
    // which ends the fetching.
    return !parent.isValid() && pages_ && !loading_;
}

void RecordsModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        askBatch();
}

void RecordsModel::askBatch()
{
    setLoading(true);
    // A page that comes for a search no longer shown is dropped here; one
    // whose turn comes after its search went is not read at all.
    const std::weak_ptr<SearchPages> asked = pages_;
    store_->nextPage(asked, BatchSize, [this, asked](const RecordsPage& page) {
        // The expired() test is needed beside the comparison: after clear() both the locked
        // pointer and pages_ are null, and would compare equal.
        if (!asked.expired() && asked.lock() == pages_)
            takeBatch(page);
    });
}

void RecordsModel::takeBatch(const RecordsPage& page)
{
    if (page.problem) {
        clear();
        emit readFailed(*page.problem);
        return;
    }
    if (page.atEnd) {
        pages_.reset();
        store_ = nullptr;
    }
    if (!page.rows.isEmpty()) {
        // The range is inclusive: with 256 rows present, a page of 256 is announced as rows 256 to
        // 511.
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.rows.size() - 1));
        rows_.append(page.rows);
        endInsertRows();
    }
    // Loading ends only after the rows are in, so a view that reacts to the insertion cannot ask
    // for the next batch too early.
    setLoading(false);
    emit batchShown();
}

void RecordsModel::setLoading(bool loading)
{
    if (loading_ == loading)
        return;
    loading_ = loading;
    emit loadingChanged(loading);
}

QVariant RecordsModel::value(int row, int column) const
{
    return rows_.at(row).at(column);
}

int RecordsModel::rowOf(const QString& invoiceCode, const QString& invoiceNumber) const
{
    for (int row = 0; row < rows_.size(); ++row) {
        // Both parts of the key must match; a null stored code reads as an empty string here.
        if (rows_[row][SearchInvoiceNumber].toString() == invoiceNumber &&
            rows_[row][SearchInvoiceCode].toString() == invoiceCode)
            return row;
    }
    return -1;
}

void RecordsModel::setReimburser(int row, const QString& name)
{
    rows_[row][SearchReimburser] = name;
    const QModelIndex cell = index(row, SearchReimburser);
    emit dataChanged(cell, cell);
}

void RecordsModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}
