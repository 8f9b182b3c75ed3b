/*
 * Builds the table of page factories the main window uses to make its notebook pages, and joins
 * the data recorder to the device manager and logic for the program's life. Each factory lambda
 * captures the controller, its Qt actions or the recorder by reference, so those objects must
 * outlive the returned map and every page it makes. Pages that react to commands get the
 * controller's action records or Qt connections right after construction. TRecorderHookup sets the
 * recorder up in its constructor, and its destructor stops recording and empties whatever in the
 * recorder points into the modules' variables.
 */
#include "ProgramPages.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Application/ui/QtController.h"
#include "Device/Manager.h"
#include "Pages/PageCorrections.h"
#include "Pages/PageDeviceUpdate.h"
#include "Pages/PageDiagnosticInjsTest.h"
#include "Pages/PageDiagnosticOtherTests.h"
#include "Pages/PageDiagnosticCodes.h"
#include "Pages/PageModel.h"
#include "Pages/PageOBDAdaptation.h"
#include "Pages/PageOBDLiveData.h"
#include "Pages/PageOBDTroubleCodes.h"
#include "Pages/PageMap.h"
#include "Pages/PageInOut.h"
#include "Pages/PageInOutEmulation.h"
#include "Pages/PageRecorder.h"
#include "Pages/PageWorkshop.h"
#include "Recorder/DataRecorder.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <stdexcept>

namespace tesk {

TPageFactories ProgramPageFactories(TController& controller, TQtController& actions, TDataRecorder& recorder)
{
    TPageFactories factories;
    // The recorder page is the only one built on the recorder; it also gets the controller's
    // action records and is connected to the Qt actions.
    factories["PageRecorder"] = [&controller, &actions, &recorder](QWidget* parent, TLogic* logic) -> TBasePage* {
        auto* page = new TPageRecorder(recorder, logic, parent);
        page->SetActions(&controller.Actions());
        page->ConnectActions(actions);
        return page;
    };
    factories["PageDeviceUpdate"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        // Throws rather than build a page without logic, unlike the other factories, which hand a
        // null logic on to their pages.
        if (logic == nullptr) throw std::logic_error("The firmware update page needs the application logic");
        // The program's own update files sit in Data/ beside it; the user's are added from the
        // user's data folder.
        const std::string dataDir = (QCoreApplication::applicationDirPath() + "/Data/").toStdString();
        // The user's update folder is Qt's writable per-user application data location.
        const std::string userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
        return new TPageDeviceUpdate(*logic, &controller, dataDir, userDir, parent);
    };
    // The codes page takes both the controller's action records and the Qt actions, through one
    // call.
    factories["PageDiagnosticCodes"] = [&controller, &actions](QWidget* parent, TLogic* logic) -> TBasePage* {
        auto* page = new TPageDiagnosticCodes(logic, parent);
        page->SetActions(&controller.Actions(), &actions);
        return page;
    };
    factories["PageDiagnosticInjsTest"] = [](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageDiagnosticInjsTest(logic, parent);
    };
    factories["PageDiagnosticOtherTests"] = [](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageDiagnosticOtherTests(logic, parent);
    };
    factories["PageOBDAdaptation"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TsPageOBDAdaptation(logic, &controller, parent);
    };
    factories["PageOBDTroubleCodes"] = [](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageOBDTroubleCodes(logic, parent);
    };
    factories["PageOBDLiveData"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageOBDLiveData(logic, &controller, parent);
    };
    factories["PageMap"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageMap(logic, &controller, parent);
    };
    factories["PageCorrections"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageCorrections(logic, &controller, parent);
    };
    factories["PageInOut"] = [](QWidget* parent, TLogic* logic) -> TBasePage* { return new TPageInOut(logic, parent); };
    // The two emulation pages are separate classes under separate names; both take the controller.
    factories["PageInOutEmulation1"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageInOutEmulation1(logic, &controller, parent);
    };
    factories["PageInOutEmulation2"] = [&controller](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageInOutEmulation2(logic, &controller, parent);
    };
    factories["PageWorkshop"] = [](QWidget* parent, TLogic* logic) -> TBasePage* { return new TPageWorkshop(logic, parent); };
    // The model page is connected to the Qt actions but, unlike the recorder page, gets no action
    // records.
    factories["PageModel"] = [&controller, &actions](QWidget* parent, TLogic* logic) -> TBasePage* {
        auto* page = new TPageModel(logic, &controller, parent);
        page->ConnectActions(actions);
        return page;
    };
    // Returned by value: the lambdas hold only references, so any copy of the map builds pages on
    // the same controller, actions and recorder.
    return factories;
}

TRecorderHookup::TRecorderHookup(TDataRecorder& recorder, TManager& manager, TLogic& logic)
    : FRecorder(recorder), FLogic(logic)
{
    // The manager goes in before the settings are prepared, in keeping with the channel catalogue
    // coming from the manager's modules.
    FRecorder.SetManager(&manager);
    FRecorder.PrepareSettings(false);
    // The lambda captures the recorder by reference, so the logic must not call it once the hookup
    // is gone; the destructor removes it first.
    FLogic.SetOnStopRecording([&recorder] { recorder.StopRecording(); });
}

TRecorderHookup::~TRecorderHookup()
{
    // Cleared before anything else so the logic cannot reach the recorder through this callback
    // while teardown goes on.
    FLogic.SetOnStopRecording({});
    FRecorder.StopRecording();
    // The channels point at the modules' variables, which are gone or going.
    FRecorder.ClearBuffer(false);
    FRecorder.AllVariables().Clear();
    FRecorder.CurrentVariables().Clear();
    // Last, so the recorder keeps no pointer to a manager that may go after the hookup.
    FRecorder.SetManager(nullptr);
}

} // namespace tesk
