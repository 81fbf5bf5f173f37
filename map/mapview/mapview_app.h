#pragma once
// mapview, wired together: the session thread logged in as the workstation's module, the login
// dialog and splash, the map window with a tile frame fed by the server (disk cache beside the
// program), the objects of "mes" and the moving units on it, and map files in frames of their own.
// This class only wires; the link's logic is MapviewClient's, the view's is TDrawMap's.

#include "mapview_client.h"

#include "client/qt/qt_ui_steps.h"
#include "client/session_link.h"
#include "link/session.h"
#include "link/session_observer.h"
#include "map/core/tile_disk.h"
#include "map/render/map_loader.h"
#include "records/clock.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TDrawMap;
class QLabel;
class QMainWindow;

namespace client {
class LoginDialog;
class SplashWindow;
} // namespace client

namespace mapview {

// The frame of the tile map; files go into the frames after it.
constexpr int TileFrame = 1;
constexpr int FirstFileFrame = 2;

struct MapviewOptions
{
    std::filesystem::path programFolder;   // setup.ini
    std::filesystem::path cacheFolder;     // tiles: <cacheFolder>/<z>/<x>/<y>.png
    std::vector<std::string> files;        // map files to open at the start
    double longitude = 40.9714;            // where the tile map starts: Иваново, the demo's city
    double latitude = 56.9972;
    int level = 12;
};

class MapviewApp final : public QObject, private serverlink::SessionObserver, private ClientHost
{
    Q_OBJECT
public:
    explicit MapviewApp(MapviewOptions options);
    ~MapviewApp() override;

    // Shows the map window and the login dialog and starts the session thread.
    void start();
    // Stops the session thread (raw logout when connected) and ends the program.
    void quit();

    // Opens a GIF, BMP, JPEG, PNG, MIF or VSN file into the next free frame and shows it beside
    // the tile map.
    drawmap::LoadOutcome openFile(const std::string& path);

    QMainWindow* window() const { return m_window.get(); }
    TDrawMap& map() const { return *m_map; }
    client::LoginDialog* loginDialog() const { return m_login.get(); }
    client::SplashWindow* splash() const { return m_splash.get(); }
    MapviewClient& client() { return *m_client; }
    serverlink::cl& session() { return *m_session; }
    const drawmap::TileDisk& tileDisk() const { return m_disk; }
    // Tiles received from the server so far.
    int tilesReceived() const { return m_tilesReceived; }

private:
    // SessionObserver (inside UI steps)
    bool connectFailed() override;
    void loginQueued() override;
    std::string passwordText() override;
    void frameProgress(int32_t maximum, int32_t position) override;
    void sessionLost() override;

    // ClientHost (inside UI steps)
    void showSplash() override;
    void setSplashText(const std::string& text) override;
    void loginRefused() override;
    void startupComplete() override;
    void stopProgram(const std::string& message) override;
    void tileArrived(drawmap::TileAnswer tile) override;
    void unitsArrived(std::vector<drawmap::UnitPosition> units) override;

    void createWindow();
    void setUpTileFrame();
    void chooseFiles();
    void calibrateActive();
    void displayTick();
    void setOnline(bool online);
    void showLinkState(const QString& text);

    MapviewOptions m_options;
    records::SystemClock m_clock;
    drawmap::TileDisk m_disk;
    std::unique_ptr<client::QtUiStepRunner> m_uiSteps;
    std::unique_ptr<serverlink::cl> m_session;
    std::unique_ptr<client::SessionLink> m_link;
    std::unique_ptr<MapviewClient> m_client;
    std::unique_ptr<QMainWindow> m_window;
    TDrawMap* m_map = nullptr;
    QLabel* m_linkLabel = nullptr;
    std::unique_ptr<client::LoginDialog> m_login;
    std::unique_ptr<client::SplashWindow> m_splash;
    QTimer m_startupTimer;   // 10 ms while the splash shows
    QTimer m_secondTimer;    // watchdog, unit positions
    QTimer m_displayTimer;   // objects of "mes" onto the map
    std::vector<std::string> m_frameFiles;   // by frame - FirstFileFrame
    int m_tilesReceived = 0;
    bool m_stopping = false;
};

} // namespace mapview
