#include "ProgramPages.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "Pages/PageDiagnosticCodes.h"
#include "Pages/PageRecorder.h"
#include "Pages/PageWorkshop.h"
#include "Recorder/DataRecorder.h"

namespace tesk {

TPageFactories ProgramPageFactories(TController& controller, TQtController& actions, TDataRecorder& recorder)
{
    TPageFactories factories;
    factories["PageRecorder"] = [&controller, &actions, &recorder](QWidget* parent, TLogic* logic) -> TBasePage* {
        auto* page = new TPageRecorder(recorder, logic, parent);
        page->SetActions(&controller.Actions());
        page->ConnectActions(actions);
        return page;
    };
    factories["PageDiagnosticCodes"] = [&controller, &actions](QWidget* parent, TLogic* logic) -> TBasePage* {
        auto* page = new TPageDiagnosticCodes(logic, parent);
        page->SetActions(&controller.Actions(), &actions);
        return page;
    };
    factories["PageWorkshop"] = [](QWidget* parent, TLogic* logic) -> TBasePage* { return new TPageWorkshop(logic, parent); };
    return factories;
}

TRecorderHookup::TRecorderHookup(TDataRecorder& recorder, TManager& manager, TLogic& logic)
    : FRecorder(recorder), FLogic(logic)
{
    FRecorder.SetManager(&manager);
    FRecorder.PrepareSettings(false);
    FLogic.SetOnStopRecording([&recorder] { recorder.StopRecording(); });
}

TRecorderHookup::~TRecorderHookup()
{
    FLogic.SetOnStopRecording({});
    FRecorder.StopRecording();
    // The channels point at the modules' variables, which are gone or going.
    FRecorder.ClearBuffer(false);
    FRecorder.AllVariables().Clear();
    FRecorder.CurrentVariables().Clear();
    FRecorder.SetManager(nullptr);
}

} // namespace tesk
