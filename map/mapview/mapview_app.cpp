/*
 * Wires the map viewer together. The constructor builds the session, its link, MapviewClient, the
 * login dialog, the splash, the main window and three timers. start() sets up the tile map in
 * frame 1, opens the command-line files, starts the timers and starts the session. Session and
 * client events arrive through the observer and host overrides and become dialog text, online
 * switching, tiles, units and objects on the tile frame. Map files fill the frames from
 * FirstFileFrame on, and m_frameFiles keeps their paths so calibration can find a frame's file.
 */
#include "mapview_app.h"

#include "client/qt/login_dialog.h"
#include "client/qt/qtext.h"
#include "client/qt/splash_window.h"
#include "client/session_profiles.h"
#include "link/posix_transport.h"
#include "map/core/tile_math.h"
#include "map/widget/draw_map.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace mapview {

namespace {

// The start-up timer runs at this pace only from showSplash until the client's start-up no longer
// wants the timer.
constexpr int StartupTickMs = 10;
constexpr int SecondMs = 1000;
constexpr int DisplayTickMs = 200;

serverlink::ProgramVersion programVersion()
{
    return {MAPVIEW_VERSION_MAJOR, MAPVIEW_VERSION_MINOR, MAPVIEW_VERSION_PATCH, MAPVIEW_VERSION_TWEAK};
}

// 64 cells of the 8 x 8 grid, column by column: one screen, or the tile map in the left half and
// a file in the right half.
std::string layoutOf(bool withFile)
{
    // With GridSize 8 the layout has 64 two-character entries, 128 characters in all. withFile
    // gives cells 32 to 63 the entry "02", the screen to which openFile assigns the file's frame.
    std::string layout;
    for (int cell = 0; cell < drawmap::GridSize * drawmap::GridSize; ++cell)
        layout += withFile && cell >= drawmap::GridSize * drawmap::GridSize / 2 ? "02" : "01";
    return layout;
}

// The key panel's drawing switch over a frame, and its regions shown.
void switchEditingOn(drawmap::MapView& view, int frame)
{
    view.frame(frame).keyPanelSwitch = true;
    drawmap::KeyPanels& keys = view.frame(frame).keys;
    // An empty button list is reset before front() is used on it two lines below.
    if (keys.top().buttons.empty())
        keys.resetForLoad();
    keys.top().shown = true;
    keys.top().buttons.front().visible = true;
    view.setRegionDisplay(frame, true);
}

drawmap::GpsUnit gpsUnitOf(const drawmap::UnitPosition& position)
{
    drawmap::GpsUnit unit;
    unit.identifier = position.id;
    unit.name = position.name;
    // Any type other than PlainPoint becomes WithState. Only the low two bits of the state are
    // kept, so state 6 becomes 2.
    unit.type = position.type == drawmap::GpsUnit::PlainPoint ? drawmap::GpsUnit::PlainPoint : drawmap::GpsUnit::WithState;
    unit.colour = position.colour;
    unit.longitude = position.longitude;
    unit.latitude = position.latitude;
    unit.state = static_cast<uint8_t>(position.state & 3);
    return unit;
}

} // namespace

// With no cache folder given, tiles are cached in "tiles" under the program folder.
MapviewApp::MapviewApp(MapviewOptions options)
    : m_options(std::move(options)),
      m_disk(m_options.cacheFolder.empty() ? m_options.programFolder / "tiles" : m_options.cacheFolder)
{
    m_uiSteps = std::make_unique<client::QtUiStepRunner>(this);
    // The wiring needs the step runner created on the line above. Its transport factory makes a
    // new PosixTransport on each call, and the settings are read from setup.ini in the program
    // folder.
    serverlink::SessionWiring wiring{m_clock, *m_uiSteps, static_cast<serverlink::SessionObserver&>(*this),
                                     [] { return std::make_unique<serverlink::PosixTransport>(); },
                                     {},
                                     (m_options.programFolder / "setup.ini").string()};
    // The map view is part of the workstation: it logs in as its module and polls the same way.
    m_session = std::make_unique<serverlink::cl>(client::alarmdeskProfile(programVersion()), std::move(wiring));
    m_link = std::make_unique<client::SessionLink>(*m_session, m_clock);
    m_client = std::make_unique<MapviewClient>(*m_link, static_cast<ClientHost&>(*this),
                                               [this] { return m_clock.localDateTime(); });
    // Handlers are installed here, before start() calls m_session->start(), so no packet arrives
    // before its handler exists.
    m_client->handlers().installInto(*m_session);

    m_login = std::make_unique<client::LoginDialog>();
    m_splash = std::make_unique<client::SplashWindow>(
        client::SplashCaptions{QStringLiteral("КПО Нарвин 8.0"), QStringLiteral("mapview")});
    // The dialog's buttons only forward to the session; results come back through connectFailed,
    // loginQueued, loginRefused and sessionLost.
    connect(m_login.get(), &client::LoginDialog::loginRequested, this, [this] { m_session->askToConnect(); });
    connect(m_login.get(), &client::LoginDialog::cancelRequested, this, [this] { m_session->cancelConnect(); });

    createWindow();

    m_startupTimer.setInterval(StartupTickMs);
    // The timer stops itself once the client's start-up turns its timer flag off.
    connect(&m_startupTimer, &QTimer::timeout, this, [this] {
        m_client->startupTick();
        if (!m_client->startup().timerOn())
            m_startupTimer.stop();
    });
    // Each second the client runs the watchdog and, when it can, asks for unit positions.
    m_secondTimer.setInterval(SecondMs);
    connect(&m_secondTimer, &QTimer::timeout, this, [this] { m_client->secondTick(); });
    m_displayTimer.setInterval(DisplayTickMs);
    connect(&m_displayTimer, &QTimer::timeout, this, &MapviewApp::displayTick);
}

// The UI step runner is stopped before the session thread is asked to stop and is joined.
MapviewApp::~MapviewApp()
{
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
}

void MapviewApp::createWindow()
{
    m_window = std::make_unique<QMainWindow>();
    m_window->setObjectName("MapviewWindow");
    m_window->setWindowTitle(QStringLiteral("mapview - КПО Нарвин 8.0"));
    // The window is the widget's Qt parent and deletes it, so m_map is a plain pointer, not an
    // owner.
    m_map = new TDrawMap(m_window.get());
    m_map->setObjectName("DrawMap1");
    m_window->setCentralWidget(m_map);
    m_window->resize(1024, 700);

    QMenu* file = m_window->menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(QStringLiteral("Открыть..."), this, &MapviewApp::chooseFiles);
    file->addAction(QStringLiteral("Калибровка"), this, &MapviewApp::calibrateActive);
    file->addSeparator();
    file->addAction(QStringLiteral("Выход"), this, &MapviewApp::quit);
    QMenu* link = m_window->menuBar()->addMenu(QStringLiteral("Связь"));
    link->addAction(QStringLiteral("Подключиться..."), this, [this] { m_login->show(); });

    m_linkLabel = new QLabel(m_window.get());
    m_linkLabel->setObjectName("LinkState");
    m_window->statusBar()->addWidget(m_linkLabel);
    showLinkState(QStringLiteral("Связь с сервером отсутствует"));

    drawmap::MapView& view = m_map->view();
    view.setTileCache(&m_disk);
    // Tile requests go through the client, which drops them while the session is not established.
    view.onTileRequest = [this](const std::string& request) { m_client->sendTileRequest(request); };
    view.onSetObj = [this](int number) {
        m_window->statusBar()->showMessage(QStringLiteral("Объект %1").arg(number), 5000);
    };
}

void MapviewApp::setUpTileFrame()
{
    drawmap::MapView& view = m_map->view();
    drawmap::MapFrame& frame = view.frame(TileFrame);
    // The kind and tile source are set before the layout is applied and screen 1 is rendered from
    // this frame.
    frame.kind = drawmap::FrameKind::Tiles;
    frame.tileSource = true;
    switchEditingOn(view, TileFrame);
    m_map->SetLayout(layoutOf(false));
    m_map->ResetView();
    m_map->RenderScreen(TileFrame, 1);
    view.setTileCentre(1, m_options.longitude, m_options.latitude, m_options.level);
}

void MapviewApp::start()
{
    // The view starts offline, so no tile is asked of the server before the login completes.
    setOnline(false);
    m_window->show();
    setUpTileFrame();
    // A failure is shown only in the status bar, and a later failure replaces an earlier message.
    for (const std::string& path : m_options.files) {
        const drawmap::LoadOutcome outcome = openFile(path);
        if (!outcome.ok)
            m_window->statusBar()->showMessage(client::toQt(path) + ": " + QString::fromStdString(outcome.error));
    }
    m_secondTimer.start();
    m_displayTimer.start();
    m_login->show();
    m_session->start();
}

void MapviewApp::quit()
{
    // m_stopping makes a second quit() a no-op, so the session is not stopped and joined twice
    // from here.
    if (m_stopping)
        return;
    m_stopping = true;
    m_startupTimer.stop();
    m_secondTimer.stop();
    m_displayTimer.stop();
    // A logout is issued before the stop and join that follow it.
    m_session->logout();
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
    QApplication::quit();
}

drawmap::LoadOutcome MapviewApp::openFile(const std::string& path)
{
    // Frames are numbered by the files opened so far: with none the file goes to frame 2, and with
    // two it goes to frame 4.
    const int frame = FirstFileFrame + static_cast<int>(m_frameFiles.size());
    if (frame > drawmap::MaxFrames)
        return {drawmap::FrameKind::None, false, "every frame holds a map already"};
    drawmap::LoadOutcome outcome = m_map->LoadMapFile(frame, path);
    if (!outcome.ok)
        return outcome;
    // A path is recorded only after a successful load, so m_frameFiles[i] always belongs to frame
    // FirstFileFrame + i.
    m_frameFiles.push_back(path);
    switchEditingOn(m_map->view(), frame);
    // The tile map stays on the left; the newest file takes the right half.
    m_map->SetLayout(layoutOf(true));
    m_map->ApplyLayout();
    // Screen 2 always shows the newest file. Earlier files keep their frames but leave the screen.
    m_map->view().screen(2).frame = frame;
    // The tile screen is rendered again and its tiles placed again because the layout change
    // resizes screen 1.
    m_map->RenderScreen(TileFrame, 1);
    m_map->RenderScreen(frame, 2);
    m_map->view().PlaceTiles(1);
    return outcome;
}

void MapviewApp::chooseFiles()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        m_window.get(), QStringLiteral("Открыть карту"), {},
        QStringLiteral("Карты (*.gif *.bmp *.jpg *.jpeg *.png *.mif *.vsn);;Все файлы (*)"));
    // Files open in the order chosen. Each failure gets its own warning box, and the last file
    // that loads takes screen 2.
    for (const QString& path : paths) {
        const drawmap::LoadOutcome outcome = openFile(path.toStdString());
        if (!outcome.ok)
            QMessageBox::warning(m_window.get(), QStringLiteral("mapview"),
                                 path + "\n" + QString::fromStdString(outcome.error));
    }
}

// Calibrates the map of the active screen; a tile map needs none.
void MapviewApp::calibrateActive()
{
    const drawmap::MapView& view = m_map->view();
    const int frame = view.screen(view.activeScreen()).frame;
    // Only frames opened by openFile have a recorded path. The tile frame and frames not yet
    // filled are refused with a status message.
    if (frame < FirstFileFrame || frame - FirstFileFrame >= static_cast<int>(m_frameFiles.size())) {
        m_window->statusBar()->showMessage(QStringLiteral("Выберите экран с картой из файла"), 5000);
        return;
    }
    m_map->openCalibration(frame, m_frameFiles[static_cast<std::size_t>(frame - FirstFileFrame)]);
}

void MapviewApp::displayTick()
{
    // Objects are replaced only when the "mes" table has flagged a refresh since the last tick.
    if (auto objects = m_client->takeChangedObjects())
        m_map->view().setObjects(TileFrame, std::move(*objects));
}

// The tile map asks the server only while the link is up; while it is down the disk cache is
// drawn, expired tiles included. A tile asked for when the link went down is asked again.
void MapviewApp::setOnline(bool online)
{
    drawmap::MapView& view = m_map->view();
    view.setOnline(online);
    // Going offline only tells the view, which then draws from the disk cache.
    if (!online)
        return;
    drawmap::TileSlots& table = view.frame(TileFrame).tiles;
    for (int i = 0; i < table.size(); ++i) {
        drawmap::TileSlot& slot = table.at(i);
        // Slots left with no data after their request was sent are cleared, so PlaceTiles below
        // asks for them again.
        if (slot.used && slot.data.empty())
            slot.requested = false;
    }
    view.PlaceTiles(1);
}

void MapviewApp::showLinkState(const QString& text)
{
    m_linkLabel->setText(text);
}

bool MapviewApp::connectFailed()
{
    showLinkState(QStringLiteral("Связь с сервером отсутствует"));
    // Returns false when the login dialog is hidden; it is updated only when it is showing.
    if (!m_login->isVisible())
        return false;
    m_login->setStatusText(QStringLiteral("Связь с сервером отсутствует"));
    m_login->setOkEnabled(true);
    return true;
}

void MapviewApp::loginQueued()
{
    m_login->setStatusText(QStringLiteral("Запрос доступа"));
}

std::string MapviewApp::passwordText()
{
    return client::fromQt(m_login->password());
}

void MapviewApp::frameProgress(int32_t maximum, int32_t position)
{
    m_splash->setProgress(maximum, position);
}

void MapviewApp::sessionLost()
{
    // The start-up timer stops and the client's state is cleared before the view goes offline.
    m_startupTimer.stop();
    m_client->sessionLost();
    setOnline(false);
    m_splash->hide();
    showLinkState(QStringLiteral("Связь с сервером отсутствует"));
    // A session ended by the server gets its own text; any other loss reads as no connection.
    m_login->setStatusText(m_session->lastLoss() == serverlink::LinkLoss::Kicked ? QStringLiteral("Отключено сервером")
                                                                                : QStringLiteral("Связь с сервером отсутствует"));
    m_login->setOkEnabled(true);
    m_login->show();
}

void MapviewApp::showSplash()
{
    m_splash->setText(QStringLiteral("Загрузка"));
    m_splash->show();
    // The start-up timer starts only here, and each of its ticks calls the client's startupTick.
    m_startupTimer.start();
}

void MapviewApp::setSplashText(const std::string& text)
{
    m_splash->setText(client::toQt(text));
}

void MapviewApp::loginRefused()
{
    m_login->setStatusText(QStringLiteral("Пользователь не найден"));
    m_login->setOkEnabled(true);
}

void MapviewApp::startupComplete()
{
    m_startupTimer.stop();
    m_splash->hide();
    m_login->hide();
    showLinkState(QStringLiteral("Связь установлена"));
    // The client marks itself established before this call, so tile requests re-sent when the view
    // goes online are not dropped.
    setOnline(true);
}

void MapviewApp::stopProgram(const std::string& message)
{
    m_startupTimer.stop();
    m_session->cancelConnect();
    m_splash->hide();
    const QString text = client::toQt(message);
    // Inside a UI step: the message box must not block the session thread that waits for it.
    QTimer::singleShot(0, this, [this, text] {
        m_login->setStatusText(text);
        m_login->setOkEnabled(true);
    });
}

// Only counts and queues the tile; it is handed to the view's queue as it arrived.
void MapviewApp::tileArrived(drawmap::TileAnswer tile)
{
    ++m_tilesReceived;
    m_map->view().tileQueue().push(drawmap::makeTileEntry(tile.tile.x, tile.tile.y, tile.tile.z, tile.frame, tile.png));
}

// Each arrival replaces the whole GPS unit list of the tile frame.
void MapviewApp::unitsArrived(std::vector<drawmap::UnitPosition> positions)
{
    std::vector<drawmap::GpsUnit> units;
    units.reserve(positions.size());
    for (const drawmap::UnitPosition& position : positions)
        units.push_back(gpsUnitOf(position));
    m_map->view().setGpsUnits(TileFrame, std::move(units));
}

} // namespace mapview
