#pragma once
// The fire-unit directory window (TForm6): the directory editor of "mespch.sp8", modal.

#include "controls/directory_editor.h"

#include <QDialog>

namespace alarmdesk::ui {

class FireUnitDirectoryWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit FireUnitDirectoryWindow(QWidget* parent = nullptr);
    controls::TGFAdvEditSpr8* editor() const { return m_editor; }

private:
    controls::TGFAdvEditSpr8* m_editor = nullptr;
};

} // namespace alarmdesk::ui
