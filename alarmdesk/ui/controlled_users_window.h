#pragma once
// The connected-users window (TForm10): every user this workstation watches over, dark green
// while linked and red when the link is lost.

#include "alarmdesk/core/controlled_users.h"
#include "client/qt/grid_model.h"

#include <QDialog>

#include <algorithm>
#include <vector>

class QTableView;

namespace alarmdesk::ui {

class ControlledUsersModel final : public client::GridModel
{
public:
    explicit ControlledUsersModel(QObject* parent = nullptr) : GridModel(parent) {}
    // The rows are copied: the table may be freed (a lost session) while the window is open.
    void setUsers(const ControlledUsers& users);

private:
    // An empty table still shows one (white) row under the header.
    int rows() const override { return std::max(static_cast<int>(m_rows.size()), 1); }
    int columns() const override { return 5; }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;

    std::vector<ControlledUserRow> m_rows;
};

class ControlledUsersWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit ControlledUsersWindow(QWidget* parent = nullptr);

    // The table changed (or was replaced): the grid shows it again.
    void showUsers(const ControlledUsers& users);
    QTableView* grid() const { return m_grid; }

private:
    ControlledUsersModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

} // namespace alarmdesk::ui
