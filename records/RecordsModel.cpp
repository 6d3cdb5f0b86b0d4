#include "records/RecordsModel.h"

#include "export/RecordCells.h"
#include "store/ReimbursementColumns.h"
#include "store/StoreError.h"
#include "store/StoreSession.h"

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

void RecordsModel::search(StoreSession& store, const ReimbursementFilter& filter)
{
    clear();
    filter_ = filter;
    store_ = &store;
    pages_.emplace(filter);
    try {
        readBatch();
    } catch (const StoreError&) {
        clear();
        throw;
    }
}

void RecordsModel::clear()
{
    beginResetModel();
    rows_.clear();
    pages_.reset();
    store_ = nullptr;
    endResetModel();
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
    return !parent.isValid() && pages_.has_value();
}

void RecordsModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !pages_)
        return;
    try {
        readBatch();
    } catch (const StoreError& error) {
        clear();
        emit readFailed(error.message());
    }
}

void RecordsModel::readBatch()
{
    QList<SearchPages::Row> batch = store_->nextPage(*pages_, BatchSize);
    if (pages_->atEnd()) {
        pages_.reset();
        store_ = nullptr;
    }
    if (batch.isEmpty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + batch.size() - 1));
    rows_.append(std::move(batch));
    endInsertRows();
}

QVariant RecordsModel::value(int row, int column) const
{
    return rows_.at(row).at(column);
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
