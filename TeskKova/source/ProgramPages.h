#pragma once
// The notebook's pages by page name: each page of the main window's page table is made by its
// factory here.
#include <functional>
#include <map>
#include <string>

class QWidget;

namespace tesk {

class TBasePage;
class TController;
class TDataRecorder;
class TLogic;
class TManager;
class TQtController;

// Builds a page as a child of parent, registered with the logic while it is created (standing
// alone when logic is null, as a window tested without a logic keeps its pages).
using TPageFactory = std::function<TBasePage*(QWidget* parent, TLogic* logic)>;
using TPageFactories = std::map<std::string, TPageFactory>;

// The program's pages on its controller, the controller's Qt face and the data recorder.
TPageFactories ProgramPageFactories(TController& controller, TQtController& actions, TDataRecorder& recorder);

// The data recorder joined to the program's device manager for the program's life: its channel
// catalogue from the manager's modules, recording stopped when the logic goes, and on leaving
// nothing that points into the modules (the recorder outlives them: it is the program's one).
class TRecorderHookup {
public:
    TRecorderHookup(TDataRecorder& recorder, TManager& manager, TLogic& logic);
    ~TRecorderHookup();
    TRecorderHookup(const TRecorderHookup&) = delete;
    TRecorderHookup& operator=(const TRecorderHookup&) = delete;

private:
    TDataRecorder& FRecorder;
    TLogic& FLogic;
};

} // namespace tesk
