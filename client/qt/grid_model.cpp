/*
 * Applies the flat-table rules once for QAbstractTableModel. Counts are zero under any valid
 * parent, and data and headerData reject out-of-range indexes before asking the subclass's cell
 * and header.
 */
#include "client/qt/grid_model.h"

namespace client {

void GridModel::reset()
{
    // Nothing happens between the two calls: the source must already hold its new state, and views
    // then re-read every row and column.
    beginResetModel();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= rows() || index.column() < 0
        || index.column() >= columns())
        return {};
    return cell(index.row(), index.column(), role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical sections always get an empty value.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns())
        return {};
    return header(section, role);
}

QVariant GridModel::header(int, int) const
{
    return {};
}

} // namespace client
