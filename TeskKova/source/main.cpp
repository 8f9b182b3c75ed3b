// The program. Switches: "--port PATH" adds a serial device path (a simulator's pseudo-terminal)
// and makes it the configured port; "-ADAPTERONLY" runs the program for the OBD adapter alone.
#include "MainWindow.h"
#include "Program.h"
#include "SuspendWatch.h"

#include "Services/ExitGuard.h"
#include "Services/Resources.h"
#include "ui/ExceptionDialog.h"

#include <QApplication>
#include <QIcon>

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Unexpected exceptions, also of worker steps, reach the crash report.
    tesk::TTeskApplication app(argc, argv);
    // From here an exit() from inside the event loop (the display gone) leaves at once.
    tesk::ArmAbruptExitGuard();
    // Messages need a non-"C" locale; numbers keep theirs.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    QApplication::setWindowIcon(QIcon(QString::fromStdString(tesk::AppRelativeResourcesDir() + "teskkova.svg")));

    const std::vector<std::string> args(argv + 1, argv + argc);
    tesk::TProgram program(args);
    tesk::TSuspendWatch suspend([&program](bool start) { program.Window().PrepareForSleep(start); });
    program.Show();
    const int result = app.exec();
    tesk::DisarmAbruptExitGuard();
    return result;
}
