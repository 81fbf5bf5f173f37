/*
 * Builds the archive day controls on a panel and converts between the logic's day numbers and
 * QDate. The constructor puts each widget at fixed coordinates and makes the calendar the picker
 * button's popup menu. A click or activation in the calendar closes that menu and reports the date
 * through datePicked, while the two day buttons only relay their clicks. show() copies the label
 * text, the latest allowed date, the chosen date and the buttons' state from an ArchiveDayControl.
 */
#include "day_controls.h"

#include "client/qt/qtext.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

namespace alarmdesk::ui {

namespace {
// Day zero of the logic's double dates: 2.0 is 1 January 1900.
const QDate DateTimeEpoch(1899, 12, 30);
} // namespace

QDate toQDate(double dateTime)
{
    // The fraction, the time of day, is dropped with floor, so a negative value goes to the
    // earlier day: -0.5 gives 29 December 1899, not the 30th.
    return DateTimeEpoch.addDays(static_cast<qint64>(std::floor(dateTime)));
}

double fromQDate(const QDate& date)
{
    // The result is always a whole number of days, with no time part.
    return static_cast<double>(DateTimeEpoch.daysTo(date));
}

DayControls::DayControls(QWidget* panel) : QObject(panel)
{
    m_back = new QPushButton(QStringLiteral("◄"), panel);
    m_back->setObjectName("AdvGlowButtonDayBack");
    m_back->setGeometry(461, 5, 59, 23);
    m_back->setToolTip(QStringLiteral("События - день назад"));

    auto* frame = new QFrame(panel);
    frame->setObjectName("PanelDate");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(526, 5, 120, 23);
    m_label = new QLabel(panel);
    m_label->setObjectName("LabelDate");
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setGeometry(529, 6, 114, 20);

    m_picker = new QToolButton(panel);
    m_picker->setObjectName("DateTimePicker1");
    m_picker->setGeometry(649, 5, 33, 23);
    m_picker->setText(QStringLiteral("▼"));
    m_picker->setPopupMode(QToolButton::InstantPopup);
    m_pickerMenu = new QMenu(m_picker);
    m_calendar = new QCalendarWidget(m_pickerMenu);
    m_calendar->setObjectName("Calendar");
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* action = new QWidgetAction(m_pickerMenu);
    action->setDefaultWidget(m_calendar);
    m_pickerMenu->addAction(action);
    m_picker->setMenu(m_pickerMenu);

    m_forward = new QPushButton(QStringLiteral("►"), panel);
    m_forward->setObjectName("AdvGlowButtonDayForward");
    m_forward->setGeometry(688, 5, 59, 23);
    m_forward->setToolTip(QStringLiteral("События - день вперед"));

    connect(m_back, &QPushButton::clicked, this, &DayControls::dayBackClicked);
    connect(m_forward, &QPushButton::clicked, this, &DayControls::dayForwardClicked);
    // Both a click and an activation (double click or Enter) close the popup and report the date,
    // so the choice gets through whichever way it was made.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        m_pickerMenu->close();
        emit datePicked(date);
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        m_pickerMenu->close();
        emit datePicked(date);
    });
}

void DayControls::show(const ArchiveDayControl& day)
{
    m_label->setText(client::toQt(day.dateLabel()));
    // Only real changes reach the calendar: this runs every second, and an open calendar the
    // operator is paging through must stay where it is.
    const QSignalBlocker block(m_calendar);
    // The maximum is updated before the selection, because the calendar keeps its selected date
    // within its allowed range.
    const QDate latest = toQDate(day.pickerMaxDate());
    const QDate chosen = toQDate(day.pickerDate());
    if (m_calendar->maximumDate() != latest)
        m_calendar->setMaximumDate(latest);
    if (m_calendar->selectedDate() != chosen)
        m_calendar->setSelectedDate(chosen);
    // Both day buttons follow the one flag, so they are always enabled or disabled together.
    m_back->setEnabled(day.dayButtonsEnabled());
    m_forward->setEnabled(day.dayButtonsEnabled());
}

} // namespace alarmdesk::ui
