#pragma once
// The main window (TForm2, "УБД - пользователи"): users on the left with their bound fields and
// buttons, access levels with their modules and actions on the right, the status bar with the
// link indicator and the administrator's name. A thin view over UserBase: it shows what the
// logic says and reports what the administrator does.

#include "grids.h"

#include "users/core/user_base.h"

#include <QMainWindow>

class QCheckBox;
class QLabel;
class QMenu;

namespace controls {
class TGFEdit;
class TGFButtonGroup;
} // namespace controls

namespace users::ui {

class LinkIndicator;

class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(UserBase& base, const Administration& admin, QWidget* parent = nullptr);

    // The server's tables were made anew: the bound fields and buttons follow them.
    void bindControls(records::TGFBaseC* users, records::TGFBaseC* levels);
    // The texts arrived: the titles that come from them.
    void applyTexts();
    void showRepaint(const UserBase::Repaint& repaint);
    void showAll();
    void setLink(bool up, int activity);
    void setUserName(const QString& name);
    void showPasswordProblem(const QString& message);

    QTableView* usersGrid() const { return m_users; }
    QTableView* levelsGrid() const { return m_levels; }
    QTableView* modulesGrid() const { return m_modules; }
    QTableView* actionsGrid() const { return m_actions; }
    LinkIndicator* linkIndicator() const { return m_link; }
    QMenu* usersMenu() const { return m_menu; }

signals:
    void passwordRequested(); // "Задать пароль"
    void closeRequested();    // the administrator closes the window

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeUsersColumn();
    QWidget* makeLevelsBox();
    void makeStatusBar();
    void reselect(QTableView* grid, int row);
    void toggleRight(QTableView* grid);

    UserBase& m_base;
    const Administration& m_admin;
    UserBaseGridModel* m_usersModel = nullptr;
    UserBaseGridModel* m_levelsModel = nullptr;
    UserBaseGridModel* m_modulesModel = nullptr;
    UserBaseGridModel* m_actionsModel = nullptr;
    QTableView* m_users = nullptr;
    QTableView* m_levels = nullptr;
    QTableView* m_modules = nullptr;
    QTableView* m_actions = nullptr;
    controls::TGFEdit* m_userName = nullptr;
    controls::TGFEdit* m_userLevel = nullptr;
    controls::TGFEdit* m_levelName = nullptr;
    controls::TGFEdit* m_levelNumber = nullptr;
    controls::TGFEdit* m_workplace = nullptr;
    controls::TGFButtonGroup* m_userButtons = nullptr;
    controls::TGFButtonGroup* m_levelButtons = nullptr;
    QCheckBox* m_showPasswords = nullptr;
    QMenu* m_menu = nullptr;
    LinkIndicator* m_link = nullptr;
    QLabel* m_panels[7] = {};
    bool m_following = false; // the window moves a selection: not the administrator
};

} // namespace users::ui
