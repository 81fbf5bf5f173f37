// The alarm side of the workstation against the stand-in server on loopback: a fire raised
// through the control channel reaches the counter, the event list (in red) and the alarm sound;
// F8 and Ctrl+Enter confirm it and the server's confirmation event comes back; a past day can be
// browsed; a restarted workstation re-opens the day from its files. Without an audio output the
// fire shows "Нет звука" and the journal says the sound failed.

#include "../alarmdesk/alarm_fixtures.h"
#include "../alarmdesk/archive_builder.h"

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/core/day_files.h"
#include "alarmdesk/ui/event_panel.h"
#include "client/qt/login_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "alarmdesk/ui/no_sound_widget.h"
#include "demo_server.h"
#include "screens.h"
#include "server/control.h"
#include "server/wav.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace alarmdesk;

namespace {

constexpr int WaitMs = 20000;

// The demo server with two past days, and an event of today even just after midnight.
struct FireServer : DemoServer
{
    FireServer() : DemoServer(2) { control("event " + std::to_string(firstNormalKey) + " 1"); }
    std::string control(const std::string& line) { return msgserver::ControlCommands(*server).execute(line); }
};

// The program folder with setup.ini and the two alarm sounds; the archive below it.
struct Desk
{
    archive_test::TempFolder folder;
    alarm_test::RecordingPlayer player{folder.path()};
    app::AlarmdeskOptions options;

    explicit Desk(uint16_t port)
    {
        std::ofstream(folder.path() / "setup.ini") << "[ServerHost]\r\nAddress=127.0.0.1\r\nPort=" << port << "\r\n";
        std::ofstream(folder.path() / "att.wav") << "RIFF";
        std::ofstream(folder.path() / "pr.wav") << "RIFF";
        options.programFolder = folder.path();
        options.soundPlayer = &player;
        options.tempRoot = folder.path() / "tmp";
        options.journalToStandardError = false;
    }
    bool played(const std::string& file, bool toEnd) const
    {
        for (const auto& p : player.played)
            if (p.file == file && p.toEnd == toEnd)
                return true;
        return false;
    }
    std::string journal() const { return archive_test::readFile(folder.path() / OperatorJournal::FileName); }
};

bool logIn(app::AlarmdeskApp& app)
{
    app.start();
    auto* login = app.loginDialog();
    if (!QTest::qWaitForWindowExposed(login))
        return false;
    QTest::keyClicks(login->findChild<QLineEdit*>("MaskEdit1"), "1111");
    QTest::keyClick(login->findChild<QLineEdit*>("MaskEdit1"), Qt::Key_Return);
    return waitUntil([&] { return app.mainWindow()->isVisible(); }, WaitMs);
}

QAbstractItemModel* events(app::AlarmdeskApp& app)
{
    return app.mainWindow()->eventPanel()->grid()->model();
}

// The open day's index has arrived and the event list shows it.
bool dayShown(app::AlarmdeskApp& app)
{
    return !app.alarms().archive().part(Part_Index).empty() && !app.alarms().events().rebuildRequested();
}

// The last event-list row whose cells match; -1 when none does.
int lastRowWith(QAbstractItemModel* model, const QString& name, const QColor& background)
{
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        if (model->index(row, EventList::Col_Name).data().toString() == name &&
            model->index(row, 0).data(Qt::BackgroundRole).value<QColor>() == background)
            return row;
    }
    return -1;
}

} // namespace

TEST(AlarmSession, FireSoundsShowsInRedAndIsConfirmedWithF8AndCtrlEnter)
{
    FireServer demo;
    Desk desk(demo.server->port());
    std::array<std::size_t, 3> sizesOnDisk{};
    int rowsBefore = 0;
    {
        app::AlarmdeskApp app(desk.options);
        // The day files' folder is named after the server of setup.ini.
        EXPECT_TRUE(std::filesystem::is_directory(desk.options.tempRoot / "temp" /
                                                  ("127.0.0.1-" + std::to_string(demo.server->port()))));
        ASSERT_TRUE(logIn(app));
        ui::MainWindow* main = app.mainWindow();
        auto* fireButton = main->findChild<QPushButton*>("AdvGlowButtonFire");
        auto* confirm = main->confirmButton();
        ASSERT_TRUE(waitUntil([&] { return confirm->isVisible(); }, WaitMs)) << "workplace level 0 confirms fires";
        // Today's events so far arrive with the first status answers.
        ASSERT_TRUE(waitUntil([&] { return app.alarms().events().rowCount() > 0; }, WaitMs));

        // A fire through the control channel.
        ASSERT_GT(demo.firstNormalKey, 0);
        ASSERT_EQ(demo.control("fire " + std::to_string(demo.firstNormalKey)).substr(0, 2), "ok");
        const QString name = QString::fromStdString(demo.firstNormalName);
        ASSERT_TRUE(waitUntil([&] { return fireButton->text() == QStringLiteral("Пожар-%1").arg(demo.fires + 1); }, WaitMs))
            << fireButton->text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return lastRowWith(events(app), name, QColor(255, 0, 0)) >= 0; }, WaitMs))
            << "the fire event in red";
        ASSERT_TRUE(waitUntil([&] { return desk.played("att.wav", true); }, WaitMs))
            << "a fresh fire event without a sound of its own plays att.wav to its end";
        saveScreen(main, "workstation_fire_event");

        // F8 walks the fires until ours is selected, then Ctrl+Enter confirms it.
        auto* objects = main->findChild<QTableView*>("AdvStringGrid2");
        auto selectedName = [&] {
            const int row = objects->currentIndex().row();
            return objects->model()->index(row, ObjectList::Col_Name).data().toString();
        };
        for (int i = 0; i <= demo.fires + 1 && selectedName() != name; ++i)
            QTest::keyClick(main, Qt::Key_F8);
        ASSERT_EQ(selectedName(), name);
        ASSERT_TRUE(confirm->isEnabled());
        QTest::keyClick(main, Qt::Key_Return, Qt::ControlModifier);

        ASSERT_TRUE(waitUntil([&] { return fireButton->text() == (demo.fires ? QStringLiteral("Пожар-%1").arg(demo.fires)
                                                                             : QStringLiteral("Пожар")); },
                              WaitMs))
            << "the server set the object back to normal: " << fireButton->text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return lastRowWith(events(app), name, QColor(0, 255, 0)) >= 0; }, WaitMs))
            << "the confirmation event (green) came back";
        EXPECT_NE(desk.journal().find("Mes_PodTr"), std::string::npos) << desk.journal();
        EXPECT_NE(desk.journal().find("att.wav"), std::string::npos) << desk.journal();
        saveScreen(main, "workstation_fire_confirmed");

        // A past day of the server's history.
        const int todayRows = app.alarms().events().rowCount();
        QTest::mouseClick(main->findChild<QPushButton*>("AdvGlowButtonDayBack"), Qt::LeftButton);
        ASSERT_NE(app.alarms().archive().dayName(), dayNameOf(app.alarms().day().pickerMaxDate()));
        ASSERT_TRUE(waitUntil([&] { return dayShown(app) && app.alarms().events().rowCount() > 0; }, WaitMs));
        EXPECT_FALSE(events(app)->index(0, EventList::Col_Description).data().toString().isEmpty());
        saveScreen(main, "workstation_past_day");
        ASSERT_TRUE(waitUntil([&] { return main->findChild<QPushButton*>("AdvGlowButtonDayForward")->isEnabled(); }, WaitMs));
        QTest::mouseClick(main->findChild<QPushButton*>("AdvGlowButtonDayForward"), Qt::LeftButton);
        ASSERT_EQ(app.alarms().archive().dayName(), dayNameOf(app.alarms().day().pickerMaxDate()));
        ASSERT_TRUE(waitUntil([&] { return dayShown(app) && app.alarms().events().rowCount() >= todayRows; }, WaitMs));

        rowsBefore = app.alarms().events().rowCount();
        const DayArchive& archive = app.alarms().archive();
        for (int p = 0; p < 3; ++p)
            sizesOnDisk[p] = std::filesystem::file_size(archive.files().pathOf(archive.dayName(), ArchivePart(p)));
    }

    // A new start re-opens today from the files: the first poll asks only for newer bytes.
    app::AlarmdeskApp again(desk.options);
    const auto request = again.alarms().archiveRecord();
    ASSERT_TRUE(request);
    for (int p = 0; p < 3; ++p) {
        EXPECT_GT(request->sizes[p], 0);
        EXPECT_EQ(static_cast<std::size_t>(request->sizes[p]), sizesOnDisk[p]);
    }
    ASSERT_TRUE(logIn(again));
    EXPECT_TRUE(waitUntil([&] { return again.alarms().events().rowCount() >= rowsBefore; }, WaitMs));
    demo.server->stop();
}

TEST(AlarmSession, WithoutAnAudioOutputAFireShowsNoSoundAndIsJournalledAsFailed)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has an audio output";
    FireServer demo;
    Desk desk(demo.server->port());
    desk.options.soundPlayer = nullptr; // the program's own player, on a machine that cannot sound
    const msgserver::Tone tones[] = {{880, 300}, {660, 300}};
    archive_test::writeFile(desk.folder.path() / "att.wav", msgserver::wavOfTones(tones));

    app::AlarmdeskApp app(desk.options);
    ASSERT_TRUE(logIn(app));
    ui::MainWindow* main = app.mainWindow();
    ui::NoSoundWidget* panel = main->noSoundPanel();
    EXPECT_TRUE(panel->isVisible()) << "shown from the start";
    EXPECT_EQ(panel->text(), QStringLiteral("Нет звука"));
    EXPECT_EQ(panel->toolTip(), QStringLiteral("Нет устройства вывода звука"));

    ASSERT_EQ(demo.control("fire " + std::to_string(demo.firstNormalKey)).substr(0, 2), "ok");
    auto journalHas = [&](const std::string& line) {
        const auto lines = alarm_test::journalLines(desk.folder.path());
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    ASSERT_TRUE(waitUntil([&] { return journalHas("sound failed att.wav: no audio output"); }, WaitMs))
        << desk.journal();
    EXPECT_TRUE(journalHas("no audio output")) << desk.journal();
    EXPECT_FALSE(journalHas("sound att.wav")) << "nothing was heard: " << desk.journal();
    EXPECT_TRUE(panel->isVisible());
    const QString name = QString::fromStdString(demo.firstNormalName);
    ASSERT_TRUE(waitUntil([&] { return lastRowWith(events(app), name, QColor(255, 0, 0)) >= 0; }, WaitMs));
    saveScreen(main, "workstation_no_sound");
    demo.server->stop();
}
