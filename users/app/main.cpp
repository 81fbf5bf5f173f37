// users: the administration tool of the user base.

#include "users_app.h"

#include "client/qt/program_start.h"

#include <program_version.h>

#include <QApplication>

#include <filesystem>

namespace {

// Describes the two information options and the setup.ini the program needs in its working folder.
const char* const Usage =
    "usage: users [--help] [--version]\n"
    "\n"
    "The administration tool of the user base: users, access levels, workplaces, passwords.\n"
    "Start it in the folder that holds its setup.ini (section [ServerHost]: Address, Port of the\n"
    "message server).\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's file version (the one the login sends)\n";

} // namespace

int main(int argc, char** argv)
{
    const client::ProgramStartText text{"users", Usage, PROGRAM_VERSION};
    // Answered before anything of Qt starts, so both work without a display.
    if (const auto status = client::answerInformationOptions(argc, argv, text))
        return *status;
    // Without a display the program exits with 2 before QApplication is created.
    if (!client::displayAvailable(text, argv[0]))
        return 2;
    QApplication application(argc, argv);
    users::app::UsersOptions options;
    // The working directory becomes the program folder, and UsersApp reads setup.ini from it.
    options.programFolder = std::filesystem::current_path();
    options.programFile = QCoreApplication::applicationFilePath().toStdString();
    // Every argument after the program name is kept, to be handed again to an updated program.
    for (int i = 1; i < argc; ++i)
        options.arguments.emplace_back(argv[i]);
    users::app::UsersApp app(options);
    app.start();
    // Runs the event loop until UsersApp::quit calls QApplication::quit.
    return application.exec();
}
