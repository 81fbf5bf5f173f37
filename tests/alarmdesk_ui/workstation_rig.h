#pragma once
// The real workstation program in a folder of its own, pointed at a server on loopback, and the
// control channel of the stand-in server.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/login_dialog.h"
#include "screens.h"

#include <QLineEdit>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// One command line on the control channel; returns the answer line.
inline std::string control(uint16_t port, const std::string& line)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "connect failed";
    }
    const std::string request = line + "\n";
    (void)!::write(fd, request.data(), request.size());
    std::string answer;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        answer.push_back(c);
    ::close(fd);
    return answer;
}

// The program folder: setup.ini naming the server; the day archive below it rather than in the
// shared temporary folder.
struct ProgramFolder
{
    std::filesystem::path path;
    explicit ProgramFolder(uint16_t port)
    {
        static std::atomic<int> made{0};
        path = std::filesystem::temp_directory_path() /
               ("alarmdesk-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        std::filesystem::create_directories(path);
        std::ofstream ini(path / "setup.ini");
        ini << "[ServerHost]\r\nAddress=127.0.0.1\r\nPort=" << port << "\r\nCompression=0\r\n";
    }
    ~ProgramFolder() { std::filesystem::remove_all(path); }
    alarmdesk::app::AlarmdeskOptions options() const
    {
        alarmdesk::app::AlarmdeskOptions o;
        o.programFolder = path;
        o.tempRoot = path / "tmp";
        o.journalToStandardError = false;
        return o;
    }
    std::string journal() const
    {
        std::ifstream in(path / "alarmdesk.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Starts the program, logs in with the password and waits for the main window.
inline bool logInAs(alarmdesk::app::AlarmdeskApp& app, const char* password = "1111", int timeoutMs = 20000)
{
    app.start();
    auto* login = app.loginDialog();
    if (!QTest::qWaitForWindowExposed(login))
        return false;
    auto* edit = login->findChild<QLineEdit*>("MaskEdit1");
    edit->clear();
    QTest::keyClicks(edit, password);
    QTest::keyClick(edit, Qt::Key_Return);
    return waitUntil([&] { return app.mainWindow()->isVisible(); }, timeoutMs);
}
