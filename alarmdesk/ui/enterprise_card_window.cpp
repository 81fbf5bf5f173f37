/*
 * Lays out the enterprise card as pairs of a label and a read-only line edit, one pair per card
 * field in CardFields order, at the places the Places table gives. The static_assert ties that
 * table's length to the field count, so a field added without a placement fails to compile.
 * showCard writes each text and brings the window to the front; fieldText reads a field back by
 * index.
 */
#include "enterprise_card_window.h"

#include "client/qt/qtext.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace alarmdesk::ui {

namespace {

// Where one field sits: its label's top-left corner, then the edit box's left, top and width.
// Every box is 19 pixels high.
struct Placement
{
    const char* label;
    int labelLeft, labelTop;
    int left, top, width;
};

// In the order of CardFields.
constexpr Placement Places[] = {
    {"Наименование предприятия", 7, 7, 156, 5, 426},
    {"Область", 7, 32, 56, 30, 119},
    {"Город", 185, 32, 222, 30, 119},
    {"Адрес", 347, 32, 384, 30, 198},
    {"Телефоны", 7, 57, 65, 55, 517},
    {"ФИО руководителя", 7, 82, 112, 80, 208},
    {"Телефон руководителя", 326, 82, 452, 80, 130},
    {"ФИО отв. лица", 7, 107, 112, 105, 208},
    {"Телефон отв. лица", 326, 107, 452, 105, 130},
    {"Адрес дежурной части", 7, 132, 150, 130, 432},
    {"Телефоны дежурной части", 6, 157, 150, 155, 432},
    {"Внешний IP адрес сервера", 6, 182, 150, 180, 106},
};
static_assert(std::size(Places) == CardFields.size());

} // namespace

EnterpriseCardWindow::EnterpriseCardWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("TForm5");
    setWindowTitle(QStringLiteral("Предприятие"));
    setFixedSize(592, 207);
    // The places are measured for a small dialog font: the labels must fit left of their boxes.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    for (std::size_t i = 0; i < CardFields.size(); ++i) {
        const Placement& p = Places[i];
        auto* label = new QLabel(QString::fromUtf8(p.label), this);
        label->move(p.labelLeft, p.labelTop);
        // A label whose box starts on the same line must end before it: smaller type if needed.
        const int room = p.top == p.labelTop - 2 && p.left > p.labelLeft ? p.left - p.labelLeft - 3 : 0;
        // Shrinks the type one pixel at a time until the label fits, stopping at 8 pixels even if
        // it still does not.
        for (int pixels = label->font().pixelSize(); room > 0 && pixels > 8 && label->sizeHint().width() > room;) {
            QFont smaller = label->font();
            smaller.setPixelSize(--pixels);
            label->setFont(smaller);
        }
        label->adjustSize();
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        edit->setGeometry(p.left, p.top, p.width, 19);
        edit->setReadOnly(true);
        m_edits[i] = edit;
    }
    // Centres the window on the primary screen's free area, once; with no screen it stays where Qt
    // puts it.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void EnterpriseCardWindow::showCard(const CardTexts& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_edits[i]->setText(client::toQt(texts[i]));
        // The cursor goes back to 0 so that a long text shows its start, not its end.
        m_edits[i]->setCursorPosition(0);
    }
    show();
    raise();
}

QString EnterpriseCardWindow::fieldText(int index) const
{
    // An index outside the twelve fields gives an empty string.
    return index >= 0 && index < static_cast<int>(m_edits.size()) ? m_edits[static_cast<std::size_t>(index)]->text()
                                                                 : QString();
}

} // namespace alarmdesk::ui
