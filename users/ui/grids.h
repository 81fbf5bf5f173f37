#pragma once
// The four grids of the main window over the UserBase logic: users, levels, modules and actions.
// Row 0 of the logic (its title row) is the header; a grid without data paints white.

#include "users/core/user_base.h"

#include "client/qt/grid_model.h"

#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

namespace users::ui {

class UserBaseGridModel final : public client::GridModel
{
public:
    enum class Kind { Users, Levels, Modules, Actions };
    UserBaseGridModel(Kind kind, const UserBase& base, QStringList titles, QObject* parent = nullptr);
    void setTitles(QStringList titles);
    Kind kind() const { return m_kind; }

private:
    int rows() const override;
    int columns() const override { return static_cast<int>(m_titles.size()); }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;

    Kind m_kind;
    const UserBase& m_base;
    QStringList m_titles;
};

// The "Контроль" cell: "ДО", "ZUV" and "МВД" at 2, 21 and 46 pixels, green where the user is
// watched by that desk kind, black where not; or the text the logic gives instead.
class ControlMarksDelegate final : public QStyledItemDelegate
{
public:
    ControlMarksDelegate(const UserBase& base, QObject* parent) : QStyledItemDelegate(parent), m_base(base) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const UserBase& m_base;
};

// A grid as the window shows it: whole rows selected, 18-pixel rows, fixed column widths.
QTableView* makeGrid(const char* objectName, QAbstractItemModel* model, std::initializer_list<int> widths,
                     QWidget* parent);

} // namespace users::ui
