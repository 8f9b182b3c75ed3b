// The program: creates the common services, the program settings and the main window in their
// fixed order, shows the splash screen while the window is built, places the window and runs the
// event loop. Switches: "--port PATH" adds a serial device path (a simulator's pseudo-terminal)
// and makes it the configured port; "-ADAPTERONLY" runs the program for the OBD adapter alone.
#include "MainWindow.h"
#include "Splash.h"
#include "SuspendWatch.h"

#include "Application/core/Config.h"
#include "Link/PortTable.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Services/Resources.h"
#include "Widgets/ActionSet.h"
#include "ui/ExceptionDialog.h"

#include <QAction>
#include <QApplication>
#include <QIcon>

#include <clocale>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct TCommandLine {
    std::vector<std::string> Ports;
    bool AdapterOnly = false;
    bool Valid = true;
};

TCommandLine ParseCommandLine(int argc, char** argv) {
    TCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port") {
            if (i + 1 >= argc) {
                std::cerr << "--port needs a device path\n";
                line.Valid = false;
                break;
            }
            line.Ports.emplace_back(argv[++i]);
        } else if (arg.rfind("--port=", 0) == 0) {
            line.Ports.push_back(arg.substr(7));
        } else if (arg == "-ADAPTERONLY" || arg == "-adapteronly") {
            line.AdapterOnly = true;
        }
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    // Unexpected exceptions, also of worker steps, reach the crash report.
    tesk::TTeskApplication app(argc, argv);
    // Messages need a non-"C" locale; numbers keep theirs.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    const TCommandLine line = ParseCommandLine(argc, argv);
    if (!line.Valid) return 2;
    QApplication::setWindowIcon(QIcon(QString::fromStdString(tesk::AppRelativeResourcesDir() + "teskkova.svg")));

    tesk::TCommon& common = tesk::Common();
    tesk::TConfig config(common);
    config.Init(tesk::ProgramProductName());
    config.LoadIniFile();

    tesk::TSplash splash;
    splash.show();
    app.processEvents();

    // The serial devices named on the command line join the port table; the first becomes the
    // configured port, so the program connects to it.
    if (!line.Ports.empty()) {
        std::shared_ptr<tesk::TPortTable> table = tesk::DefaultPortTable();
        for (const std::string& path : line.Ports) table->AddExtraPath(path);
        table->Refresh(false);
        if (const int number = table->NumberOf(line.Ports.front()); number > 0)
            config.ComPortNumber = tesk::TConfig::IntToPort(number);
    }

    // Stand-ins for the controller's actions until the controller supplies its own.
    tesk::TActionSet controllerActions(tesk::TActionSet::Which::All);
    tesk::TMainWindowHooks hooks;
    hooks.OffLine = [&config] { return config.OfflineMode; };
    tesk::TFormMainTeskKova window(
        config, [&](const std::string& name) { return controllerActions.Action(name); }, hooks, line.AdapterOnly);
    // Until the controller handles them, page actions bring their pages to the front.
    for (const tesk::TPageAction& entry : tesk::PageActions)
        if (QAction* action = controllerActions.Action(entry.ActionName))
            QObject::connect(action, &QAction::triggered, &window, [&window, action, page = std::string(entry.PageName)] {
                window.ChangePage(page, action, true);
            });
    window.FormStart();

    tesk::TSuspendWatch suspend([&window](bool start) { window.PrepareForSleep(start); });
    window.show();
    splash.finish(&window);
    tesk::LogHistoryFrom("TeskKova", "Main window shown");
    return app.exec();
}
