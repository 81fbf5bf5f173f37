#pragma once
// The archive day controls of the filter panel: day back, the date label in its frame, the date
// picker (a calendar that closes after a choice) and day forward. They show what the logic's
// ArchiveDayControl holds and report the operator's choices.

#include "alarmdesk/core/archive_day_control.h"

#include <QDate>
#include <QObject>

class QCalendarWidget;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace alarmdesk::ui {

// Dates of the logic (days since 30 December 1899) and of the calendar.
QDate toQDate(double dateTime);
double fromQDate(const QDate& date);

class DayControls : public QObject
{
    Q_OBJECT
public:
    // The controls are created on `panel` at their places in it.
    explicit DayControls(QWidget* panel);

    void show(const ArchiveDayControl& day);

    QPushButton* dayBackButton() const { return m_back; }
    QPushButton* dayForwardButton() const { return m_forward; }
    QLabel* dateLabel() const { return m_label; }
    QToolButton* pickerButton() const { return m_picker; }
    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    void dayBackClicked();
    void dayForwardClicked();
    void datePicked(QDate date);

private:
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QLabel* m_label = nullptr;
    QToolButton* m_picker = nullptr;
    QMenu* m_pickerMenu = nullptr;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace alarmdesk::ui
