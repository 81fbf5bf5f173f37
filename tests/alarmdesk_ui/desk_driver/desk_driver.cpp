// The real workstation as a child process of the soak: started in a program folder (argument 1)
// whose setup.ini names the server, it types the password into the login dialog by itself and
// then runs until it is killed. The soak kills it with SIGKILL at random moments and checks the
// day files it leaves behind.

#include "alarmdesk/app/alarmdesk_app.h"
#include "client/qt/login_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: desk_driver PROGRAM_FOLDER\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path folder = argv[1];
    alarmdesk::app::AlarmdeskOptions options;
    options.programFolder = folder;
    options.tempRoot = folder / "tmp";
    options.journalToStandardError = false;
    alarmdesk::app::AlarmdeskApp app(options);
    app.start();
    // The password goes in once the dialog shows; after a lost link the session logs in again
    // by itself with the same text.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        auto* login = app.loginDialog();
        if (!login->isVisible())
            return;
        auto* edit = login->findChild<QLineEdit*>("MaskEdit1");
        edit->setText("1111");
        QTest::keyClick(edit, Qt::Key_Return);
        typing.stop();
    });
    typing.start(50);
    return application.exec();
}
