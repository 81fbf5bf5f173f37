/*
 * Builds the modal fire-unit directory window as a fixed-size frame whose whole area is one
 * directory editor bound to "mespch.sp8"; callers reach the editor through editor().
 */
#include "fire_unit_directory_window.h"

#include <QVBoxLayout>

namespace alarmdesk::ui {

FireUnitDirectoryWindow::FireUnitDirectoryWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("TForm6");
    setWindowTitle(QStringLiteral("Справочник пожарных частей"));
    setFixedSize(410, 439);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new controls::TGFAdvEditSpr8(this);
    m_editor->setFieldName("mespch.sp8");
    layout->addWidget(m_editor);
}

} // namespace alarmdesk::ui
