// alarmdesk: the fire service's duty workstation.

#include "alarmdesk_app.h"

#include "client/qt/program_start.h"

#include <program_version.h>

#include <QApplication>

#include <filesystem>

namespace {

// Text handed to answerInformationOptions together with the program name and PROGRAM_VERSION.
const char* const Usage =
    "usage: alarmdesk [--help] [--version]\n"
    "\n"
    "The duty workstation. Start it in the folder that holds its setup.ini (section [ServerHost]:\n"
    "Address, Port of the message server); it logs in and mirrors the server's objects there.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's file version (the one the login sends)\n";

} // namespace

int main(int argc, char** argv)
{
    const client::ProgramStartText text{"alarmdesk", Usage, PROGRAM_VERSION};
    // Answered before anything of Qt starts, so both work without a display.
    if (const auto status = client::answerInformationOptions(argc, argv, text))
        return *status;
    // Without a display the program ends with status 2 before any QApplication exists.
    if (!client::displayAvailable(text, argv[0]))
        return 2;
    QApplication application(argc, argv);
    // The current working directory serves as the program folder, so setup.ini, sounds and the
    // journal are looked for where the program was started.
    alarmdesk::app::AlarmdeskApp app(std::filesystem::current_path());
    app.start();
    // Returns once AlarmdeskApp::quit calls QApplication::quit.
    return application.exec();
}
