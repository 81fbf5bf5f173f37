#pragma once
// A table model over cells: a grid subclass says how many rows and columns it has and what one
// cell or header section shows; bounds, parents and resets are handled once here.

#include <QAbstractTableModel>

namespace client {

class GridModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The source changed as a whole: every row is new.
    void reset();

    int rowCount(const QModelIndex& parent = {}) const final;
    int columnCount(const QModelIndex& parent = {}) const final;
    QVariant data(const QModelIndex& index, int role) const final;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const final;

protected:
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    // Asked only for a row and column inside the grid.
    virtual QVariant cell(int row, int column, int role) const = 0;
    // A horizontal header section inside the grid; nothing by default.
    virtual QVariant header(int column, int role) const;
};

} // namespace client
