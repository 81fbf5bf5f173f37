/*
 * Builds the modal fire-unit window at fixed pixel positions and reads the operator's choice back:
 * a caller runs prepare with the directory's items, shows the dialog, then reads slot() for the
 * chosen slot and chosenCode() for the chosen unit.
 */
#include "fire_unit_dialog.h"

#include "client/qt/qtext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace alarmdesk::ui {

FireUnitDialog::FireUnitDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("TForm8");
    setWindowTitle(QStringLiteral("Выберите пожарную часть"));
    setFixedSize(267, 80);
    setModal(true);
    auto* group = new QGroupBox(this);
    group->setObjectName("RadioGroup1");
    group->setGeometry(8, 8, 177, 35);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(4, 2, 4, 2);
    m_slots = new QButtonGroup(this);
    // Button ids run from 0 to 2, so slot() returns a 0-based slot index; for example "ПЧ2" gives
    // 1.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(QStringLiteral("ПЧ%1").arg(i + 1), group);
        button->setObjectName(QStringLiteral("RadioButtonUnit%1").arg(i + 1));
        m_slots->addButton(button, i);
        row->addWidget(button);
    }
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName("ComboBox1");
    m_chooser->setGeometry(8, 49, 177, 19);
    m_chooser->setMaxVisibleItems(8);
    auto* ok = new QPushButton(QStringLiteral("Ок"), this);
    ok->setObjectName("Button1");
    ok->setGeometry(191, 17, 66, 20);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName("Button2");
    cancel->setGeometry(191, 43, 66, 20);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FireUnitDialog::prepare(const FireUnitChooser& units)
{
    m_chooser->clear();
    // Each item carries its unit code as item data, which chosenCode reads back.
    for (const FireUnitItem& item : units.items())
        m_chooser->addItem(client::toQt(item.text), item.code);
    // Index -1 leaves the box blank, so chosenCode returns nothing until the operator picks an
    // item.
    m_chooser->setCurrentIndex(-1);
    m_slots->button(0)->setChecked(true);
}

int FireUnitDialog::slot() const
{
    // prepare checks button 0, so after it this is 0, 1 or 2 rather than -1.
    return m_slots->checkedId();
}

std::optional<int32_t> FireUnitDialog::chosenCode() const
{
    if (m_chooser->currentIndex() < 0)
        return std::nullopt;
    return m_chooser->currentData().toInt();
}

} // namespace alarmdesk::ui
