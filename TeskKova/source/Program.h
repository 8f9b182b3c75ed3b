#pragma once
// The running program: its objects in their fixed creation order (user interface, program
// settings, edition, device manager, application logic, application controller and its actions,
// main window, pages), the window's start and its first showing. main() holds one; so does the
// test that starts the whole program against the simulator.
#include "Application/ui/QtDocumentOpener.h"
#include "Services/ComponentVersions.h"

#include <memory>
#include <string>
#include <vector>

namespace tesk {

class TConfig;
class TController;
class TCustom;
class TFormMainTeskKova;
class TManager;
class TProgramLogic;
class TPanelConfigOpener;
class TQtController;
class TQtFormFactory;
class TQtUserInterface;
class TRecorderHookup;
class TSplash;
class TTerminateWatch;
class TBasePage;
class TEventEngine;
class TEngineConfiguration;

class TProgram {
public:
    // args: the command line after the program's name ("--port PATH", "-ADAPTERONLY").
    explicit TProgram(const std::vector<std::string>& args);
    // Stops the threads before the window and the pages go.
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // The window's start, then shows it (its first showing starts the controller).
    void Show();

    TFormMainTeskKova& Window() const { return *FWindow; }
    TProgramLogic& Logic() const { return *FLogic; }
    TController& Controller() const { return *FController; }
    TQtController& Actions() const { return *FActions; }
    TManager& Manager() const { return *FManager; }
    TConfig& Config() const { return *FConfig; }
    TCustom& Custom() const { return *FCustom; }

private:
    // The component units' records, for the whole run.
    TComponentVersionRegistry FComponentVersions;
    std::unique_ptr<TQtUserInterface> FUserInterface;
    std::unique_ptr<TSplash> FSplash;
    std::unique_ptr<TConfig> FConfig;
    std::unique_ptr<TCustom> FCustom;
    std::unique_ptr<TManager> FManager;
    std::unique_ptr<TProgramLogic> FLogic;
    std::unique_ptr<TRecorderHookup> FRecorder; // let go after the window, before the logic
    std::unique_ptr<TQtFormFactory> FForms;
    TQtDocumentOpener FDocumentOpener;
    std::unique_ptr<TController> FController;
    std::unique_ptr<TQtController> FActions;
    std::unique_ptr<TFormMainTeskKova> FWindow;
    std::unique_ptr<TPanelConfigOpener> FPanelConfig;
    std::unique_ptr<TEventEngine> FEvents;
    TEngineConfiguration* FEngineConfiguration = nullptr; // owned by the window
    std::vector<TBasePage*> FPages; // owned by the window
    std::unique_ptr<TTerminateWatch> FTerminateWatch; // goes before the window it closes
};

} // namespace tesk
