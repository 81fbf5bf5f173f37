#pragma once
// TGFAdvEditSpr8, the directory editor: the names of one directory file in a grid, an edit line
// and the three buttons "Новый", "Редактирование", "Удаление". Every change writes the whole
// directory back through OnNetDataSend; the list itself changes when the server sends the file
// again.

#include "client/directory_list.h"

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace controls {

class TGFAdvEditSpr8 final : public QWidget
{
    Q_OBJECT
public:
    explicit TGFAdvEditSpr8(QWidget* parent = nullptr);

    // The directory this editor shows ("mespch.sp8").
    void setFieldName(std::string name) { m_fieldName = std::move(name); }
    const std::string& fieldName() const { return m_fieldName; }

    // A directory file arrived; taken when its name is this editor's.
    bool loadFile(std::string_view file);
    const client::DirectoryList& list() const { return m_list; }

    // The whole directory after a change, for the host to send (Cmd_DirectoryChanged).
    std::function<void(TGFAdvEditSpr8& sender, std::string_view data)> OnNetDataSend;

    QListWidget* grid() const { return m_grid; }
    QLineEdit* editLine() const { return m_edit; }
    QPushButton* button(int index) const;
    // Asked before a deletion; the default asks the operator. Tests answer for them.
    std::function<bool()> confirmDelete;

private:
    enum class Mode { Browsing, Adding, Editing };
    void firstButton();
    void secondButton();
    void thirdButton();
    void setMode(Mode mode);
    void showList();
    void send();

    std::string m_fieldName;
    client::DirectoryList m_list;
    Mode m_mode = Mode::Browsing;
    QListWidget* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_buttons[3] = {};
};

} // namespace controls
