// The alarm side of the main window without a server: the event list grid painted in its class
// colours, the event filter, the day controls, the link indicator, the "Нет звука" panel and the
// confirmation keys.

#include "../alarmdesk/alarm_fixtures.h"
#include "../alarmdesk/archive_builder.h"

#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/ui/day_controls.h"
#include "alarmdesk/ui/event_panel.h"
#include "alarmdesk/ui/link_indicator_widget.h"
#include "alarmdesk/ui/main_window.h"
#include "alarmdesk/ui/no_sound_widget.h"
#include "screens.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QAbstractItemModelTester>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace alarmdesk;
using namespace alarm_test;
using namespace archive_test;

namespace {

// The day every test works in, 5 March 2026 as the archive's day number; the dereference relies on
// encodeDate yielding a value for this date, and Name is the day name passed with each archive
// chunk.
const double Today = *encodeDate(2026, 3, 5);
const std::string Name = "mes_20260305";
// Days are whole units of the double, so adding 0.5 gives 12:00 of Today; the second member stays
// 0 here and in every tick below.
const WorkstationTime Noon{Today + 0.5, 0};

// Builds one archive event at 11:minute of the day. The object key puts enterprise 4 in the high
// 32 bits and the object number in the low ones, so object 1 gives 17179869185, the value the
// tests compare with registry.selectedObject().
TestEvent event(int minute, uint8_t eventClass, const char* description, uint32_t object)
{
    TestEvent e;
    e.hour = 11;
    e.minute = minute;
    e.eventClass = eventClass;
    e.description = description;
    e.object = (int64_t{4} << 32) | object;
    e.name = "Склад №" + std::to_string(object);
    return e;
}

// The window wired to a real AlarmCenter, with the recording player and sender in place of sound
// and network. Members are built in declaration order, so program and tmp must stay above player
// and center, which take their paths.
struct AlarmWindow
{
    TempFolder program, tmp;
    client::TextTable texts;
    ObjectRegistry registry;
    // Two objects of enterprise 4: "Склад №1" is number 1 and "Склад №2" number 2. The first field
    // of the first one is the value that setStatus changes in the sound test.
    TestObjects objects{{TestObject{3, "Склад №1", 4, 1}, TestObject{1, "Склад №2", 4, 2}}};
    RecordingPlayer player{program.path()};
    RecordingSender sender;
    AlarmCenter center{{program.path(), tmp.path()}, registry, texts, player, sender};
    ui::MainWindow window{registry, texts};

    AlarmWindow()
    {
        // Enterprise 4 must be known to the registry before the object list is built from objects
        // that name it.
        registry.storeEnterprise(4, {"", "10.0.0.4", "", ""});
        // The centre starts at noon of Today, so the day shown and the calendar's last day are
        // both 5 March.
        center.start(Noon.local);
        window.setObjectSource(&objects);
        window.setAlarmCenter(&center);
        window.setEventTablesPresent(true);
        // What the program does with the window's requests.
        QObject::connect(&window, &ui::MainWindow::eventFilterChosen,
                         [this](EventFilter f) { center.setEventFilter(f); });
        QObject::connect(&window, &ui::MainWindow::selectionChanged, [this] { center.selectionChanged(); });
        QObject::connect(&window, &ui::MainWindow::dayBackRequested, [this] { center.dayBack(); });
        // The forward step is given Noon as the server's time, so going forward can never pass 5
        // March.
        QObject::connect(&window, &ui::MainWindow::dayForwardRequested, [this] { center.dayForward(Noon); });
        window.rebuildObjectList();
        window.showDay();
        window.show();
        // Waiting for the window to be exposed lets the pixel checks grab painted content.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // One display tick as the program runs it: the event grid is redrawn only when the centre
    // reports a change, while the day controls are refreshed on every call.
    void display()
    {
        if (center.displayTick())
            window.showEvents();
        window.showDay();
    }
    // Found by object name; findChild gives nullptr if the window has no such grid, which the
    // tests assert against.
    QTableView* grid() { return window.findChild<QTableView*>("AdvStringGrid4"); }
    // The colour of a cell's right end (away from its text).
    QColor cellColour(int row, int column)
    {
        QTableView* view = grid();
        const QRect cell = view->visualRect(view->model()->index(row, column));
        // Grabs the painted viewport and samples 4 pixels inside the cell's right edge at its
        // vertical middle, where the background shows rather than the glyphs.
        return view->viewport()->grab().toImage().pixelColor(cell.right() - 4, cell.center().y());
    }
};

} // namespace

TEST(AlarmWindow, EventListShowsTheDayInClassColoursWithTheNewestRowCurrent)
{
    AlarmWindow w;
    // Four events of classes 2, 14, 11 and 1 at 11:01 to 11:04; the first two belong to object 1
    // and the others to object 2.
    const DayParts day = buildDay(2026, 3, 5,
                                  {event(1, 2, "Пожар: сработал датчик", 1), event(2, 14, "Подтверждение пожара", 1),
                                   event(3, 11, "Восстановление", 2), event(4, 1, "Взятие под охрану", 2)});
    // The whole day arrives as one archive chunk under the day's name.
    ASSERT_TRUE(w.center.applyArchiveChunk(chunkOfWhole(Name, day), Noon));
    w.display();

    QTableView* grid = w.grid();
    ASSERT_TRUE(grid);
    QAbstractItemModel* model = grid->model();
    // One row per event and seven fixed columns, whose headers and widths are checked below.
    ASSERT_EQ(model->rowCount(), 4);
    ASSERT_EQ(model->columnCount(), 7);
    const char* headers[] = {"№", "Время источника", "Время локальное", "Город", "Наименование объекта", "Описание",
                             "Охранное агенство"};
    const int widths[] = {34, 122, 118, 149, 70, 462, 141};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(headers[c]));
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
    }
    EXPECT_EQ(model->index(0, 4).data().toString(), QStringLiteral("Склад №1"));
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("Пожар: сработал датчик"));
    // Row 3 holds the 11:04 event, the newest of the four.
    EXPECT_EQ(grid->currentIndex().row(), 3) << "the list follows the newest event";

    // Painted colours: fire red, confirmation green, restore white; the selected row is the last.
    EXPECT_EQ(w.cellColour(0, 5), QColor(255, 0, 0));
    // Class 14 paints green, class 11 white, in the description column.
    EXPECT_EQ(w.cellColour(1, 5), QColor(0, 255, 0));
    EXPECT_EQ(w.cellColour(2, 5), QColor(255, 255, 255));
    saveScreen(&w.window, "alarm_window_events");
}

TEST(AlarmWindow, OnObjectFilterFollowsTheSelectionAndAllBringsEverythingBack)
{
    AlarmWindow w;
    // The event grid's model keeps Qt's model contract through every rebuild below (a breach
    // is a fatal error of the test program).
    QAbstractItemModelTester tester(w.grid()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Object 1 has the first and third events, object 2 the second, so the object filter shows
    // either 2 or 1 rows.
    const DayParts day =
        buildDay(2026, 3, 5, {event(1, 2, "Пожар", 1), event(2, 1, "Взятие", 2), event(3, 11, "Норма", 1)});
    ASSERT_TRUE(w.center.applyArchiveChunk(chunkOfWhole(Name, day), Noon));
    w.display();
    ASSERT_EQ(w.grid()->model()->rowCount(), 3);

    // The fire "Склад №1" comes first in the object list and is selected.
    ASSERT_EQ(w.registry.selectedObject(), (int64_t{4} << 32) | 1);
    // With the object filter on, the events narrow to the selected object 1: the 11:01 and 11:03
    // events.
    QTest::mouseClick(w.window.findChild<QPushButton*>("AdvGlowButtonEventsObject"), Qt::LeftButton);
    w.display();
    ASSERT_EQ(w.grid()->model()->rowCount(), 2);
    // Row 1 is object 1's later event, so the filtered rows stay in time order.
    EXPECT_EQ(w.grid()->model()->index(1, 5).data().toString(), QStringLiteral("Норма"));

    // Selecting "Склад №2" in the object list narrows the events to it.
    w.window.findChild<QTableView*>("AdvStringGrid2")->selectRow(1);
    w.display();
    ASSERT_EQ(w.grid()->model()->rowCount(), 1);
    EXPECT_EQ(w.grid()->model()->index(0, 5).data().toString(), QStringLiteral("Взятие"));

    // The all-events button drops the object filter and the three rows return.
    QTest::mouseClick(w.window.findChild<QPushButton*>("AdvGlowButtonEventsAll"), Qt::LeftButton);
    w.display();
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
}

TEST(AlarmWindow, DayControlsShowTheArchiveDayAndWaitForTheServerAfterAChange)
{
    AlarmWindow w;
    auto* label = w.window.findChild<QLabel*>("LabelDate");
    auto* back = w.window.findChild<QPushButton*>("AdvGlowButtonDayBack");
    auto* forward = w.window.findChild<QPushButton*>("AdvGlowButtonDayForward");
    auto* weekday = w.window.findChild<QLabel*>("StatusPanel2");
    ASSERT_TRUE(label && back && forward && weekday);
    // The day buttons sit at fixed positions in the window.
    EXPECT_EQ(back->geometry(), QRect(461, 5, 59, 23));
    EXPECT_EQ(forward->geometry(), QRect(688, 5, 59, 23));
    EXPECT_EQ(back->toolTip(), QStringLiteral("События - день назад"));
    EXPECT_EQ(forward->toolTip(), QStringLiteral("События - день вперед"));
    EXPECT_EQ(label->text(), QStringLiteral("05.03.2026"));
    EXPECT_EQ(weekday->text(), QStringLiteral("Четверг"));
    // The calendar allows no day after the centre's today.
    EXPECT_EQ(w.window.dayControls()->calendar()->maximumDate(), QDate(2026, 3, 5));

    // One day back moves the label and weekday at once, but disables the day buttons until
    // packetReceived is called.
    QTest::mouseClick(back, Qt::LeftButton);
    w.display();
    EXPECT_EQ(label->text(), QStringLiteral("04.03.2026"));
    EXPECT_EQ(weekday->text(), QStringLiteral("Среда"));
    EXPECT_FALSE(back->isEnabled()) << "the day buttons wait for the next packet";
    // A received packet ends the wait and the buttons are enabled again.
    w.center.packetReceived();
    w.display();
    EXPECT_TRUE(back->isEnabled());

    QTest::mouseClick(forward, Qt::LeftButton);
    w.display();
    EXPECT_EQ(label->text(), QStringLiteral("05.03.2026"));
    w.center.packetReceived();
    w.display();
    // From the server's today, a forward click leaves the date as it is, and the button is still
    // enabled afterwards.
    QTest::mouseClick(forward, Qt::LeftButton); // already the server's today
    w.display();
    EXPECT_EQ(label->text(), QStringLiteral("05.03.2026"));
    EXPECT_TRUE(forward->isEnabled());
}

TEST(AlarmWindow, LinkIndicatorIsGreenWhileUpRedWhileDownAndItsLinesMove)
{
    AlarmWindow w;
    ui::LinkIndicatorWidget* link = w.window.linkIndicator();
    ASSERT_TRUE(link);
    auto pixel = [&](int x, int y) { return link->grab().toImage().pixelColor(x, y); };
    // The line checks all sample the indicator's vertical middle.
    const int middle = link->height() / 2;

    // Link up with counter 3: five green lines from x 3 to x 7, so x 9 stays clear.
    w.window.setLink(true, 3);
    EXPECT_EQ(pixel(3, middle), QColor(0, 128, 0)) << "a line at the counter's offset";
    EXPECT_EQ(pixel(7, middle), QColor(0, 128, 0));
    EXPECT_NE(pixel(9, middle), QColor(0, 128, 0)) << "five lines only";
    EXPECT_EQ(pixel(link->width() / 2, 3), QColor(0, 128, 0)) << "the frame's top edge";

    w.window.setLink(false, 15); // lines at 15, 16, then 1, 2, 3
    // With the link down the lines turn red; the counter's positions wrap back to 1 after 16, so x
    // 10 is outside all five.
    EXPECT_EQ(pixel(1, middle), QColor(255, 0, 0));
    EXPECT_EQ(pixel(16, middle), QColor(255, 0, 0));
    EXPECT_NE(pixel(10, middle), QColor(255, 0, 0));
}

TEST(AlarmWindow, F8AndCtrlEnterReachTheProgramOnlyWhenConfirmationIsPossible)
{
    AlarmWindow w;
    // The spies count the window's requests to the program; nothing is connected to these signals
    // in the fixture.
    QSignalSpy nextFire(&w.window, &ui::MainWindow::nextFireRequested);
    QSignalSpy confirm(&w.window, &ui::MainWindow::confirmRequested);
    auto* button = w.window.confirmButton();
    EXPECT_TRUE(button->toolTip().contains("Ctrl+Enter"));
    EXPECT_TRUE(button->toolTip().contains("F8"));

    // F8 is passed on even at workplace level 1 with nothing confirmable selected.
    QTest::keyClick(&w.window, Qt::Key_F8);
    EXPECT_EQ(nextFire.count(), 1);

    // Workplace level 1 hides the confirmation toolbar: Ctrl+Enter does nothing.
    QTest::keyClick(&w.window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(confirm.count(), 0);

    // Operator level 0 and profile 0, applied through applyLook, bring the confirmation toolbar
    // into view.
    w.registry.setOperatorLevel(0);
    w.registry.applyProfile(0, w.objects);
    w.window.applyLook();
    w.window.selectListRow(0); // "Склад №1" in fire, first under the status sort
    ASSERT_TRUE(button->isEnabled());
    QTest::keyClick(&w.window, Qt::Key_Return, Qt::ControlModifier);
    // The keypad Enter with Ctrl counts the same as Return with Ctrl, giving 2.
    QTest::keyClick(&w.window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(confirm.count(), 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(confirm.count(), 3);
    // The confirm button does not stay checked after a click.
    EXPECT_FALSE(button->isChecked());

    w.window.selectListRow(1); // normal object: nothing to confirm
    QTest::keyClick(&w.window, Qt::Key_Return, Qt::ControlModifier);
    // The count is still 3: the keys are ignored while the selected object has nothing to confirm.
    EXPECT_EQ(confirm.count(), 3);
}

TEST(AlarmWindow, OnObjectFilterFollowsTheSelectionWhenASearchDropsIt)
{
    AlarmWindow w;
    const DayParts day = buildDay(2026, 3, 5, {event(1, 2, "Пожар", 1), event(2, 1, "Взятие", 2), event(3, 11, "Норма", 1)});
    ASSERT_TRUE(w.center.applyArchiveChunk(chunkOfWhole(Name, day), Noon));
    // The object filter is switched on before the first display, so the first redraw already shows
    // only object 1's events.
    QTest::mouseClick(w.window.findChild<QPushButton*>("AdvGlowButtonEventsObject"), Qt::LeftButton);
    w.display();
    ASSERT_EQ(w.registry.selectedObject(), (int64_t{4} << 32) | 1);
    ASSERT_EQ(w.grid()->model()->rowCount(), 2) << "the events of the selected \"Склад №1\"";

    // A search leaves only "Склад №2" in the list. The selected object is gone from it: so is the
    // selection, and the event list no longer shows the events of an object that is not selected.
    auto* objectGrid = w.window.findChild<QTableView*>("AdvStringGrid2");
    // Typing "№2" in the search field leaves only "Склад №2" in the object list.
    typeText(w.window.findChild<QLineEdit*>("Edit1"), QStringLiteral("№2"));
    w.display();
    ASSERT_EQ(objectGrid->model()->rowCount(), 1);
    EXPECT_FALSE(w.registry.hasSelection());
    EXPECT_FALSE(objectGrid->selectionModel()->hasSelection()) << "no row looks selected either";
    // The centre's own event list is empty, not only the grid.
    EXPECT_EQ(w.center.events().rowCount(), 0);
    // The grid keeps one row even with no events, and its cells are empty.
    EXPECT_TRUE(w.grid()->model()->index(0, 5).data().toString().isEmpty()) << "the grid's one row is blank";
    // With no selection there is nothing to confirm.
    EXPECT_FALSE(w.window.confirmButton()->isEnabled());
}

TEST(AlarmWindow, NoSoundPanelShowsWhileAnAlarmCannotBeHeardAndClearsByItself)
{
    AlarmWindow w; // no att.wav, no pr.wav in the program folder
    ui::NoSoundWidget* panel = w.window.noSoundPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(w.window.findChild<ui::NoSoundWidget*>("StatusPanelNoSound"), panel);
    EXPECT_EQ(panel->text(), QStringLiteral("Нет звука"));
    // Copies the centre's current no-sound state into the panel, as a display tick would.
    auto show = [&] { panel->showState(w.center.sounds().noSoundPanel()); };
    double second = 0;
    auto tick = [&] {
        // Each tick moves the workstation clock 21 seconds further, so every step is seen at a
        // later time than the one before.
        second += 21;
        w.center.tick({Noon.local + second * OneSecond, 0}, &w.objects);
        show();
    };

    // One step of the scenario: a label for failures, the change to make, and the tooltip the
    // panel must then show.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* toolTip; // nullptr: hidden
    };
    // The steps run in order and their changes add up: each one starts from the state the step
    // before it left.
    const Step steps[] = {
        {"sound works: hidden", [] {}, nullptr},
        {"the audio output goes", [&] { w.player.setOutput(false); }, "Нет устройства вывода звука"},
        {"it comes back, the fire plays the built-in tone", [&] { w.player.setOutput(true); }, nullptr},
        {"the tone fails too", [&] { w.player.failures["built-in alarm tone"] = SoundFailure::NotPlayable; },
         "att.wav: файл не найден\nвстроенный сигнал: файл не WAV или повреждён"},
        {"the fire turns into a warning, and pr.wav was missing at start",
         [&] { w.objects.setStatus(0, 2); }, "Файл pr.wav не найден при запуске: предупреждения звучат без звука"},
        {"no alarm left: hidden", [&] { w.objects.setStatus(0, 1); }, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        tick();
        // The panel is visible exactly when a tooltip is expected.
        EXPECT_EQ(panel->isVisible(), s.toolTip != nullptr);
        EXPECT_EQ(panel->toolTip(), s.toolTip ? QString::fromUtf8(s.toolTip) : QString());
        // Only the lost-output step also checks that the panel is painted red at x 2 and saves a
        // screenshot.
        if (s.toolTip && std::string_view(s.what) == "the audio output goes") {
            const QImage image = panel->grab().toImage();
            EXPECT_EQ(image.pixelColor(2, image.height() / 2), QColor(255, 0, 0)) << "red";
            saveScreen(&w.window, "alarm_window_no_sound");
        }
    }
}
