#include "Program.h"

#include "MainWindow.h"
#include "ProgramPages.h"
#include "Splash.h"

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/MainWindowLayout.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Application/ui/QtFormFactory.h"
#include "Device/Manager.h"
#include "Recorder/DataRecorder.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Tesk/TeskModule.h"
#include "ui/FormTranslator.h"
#include "ui/QtBoundControl.h"
#include "ui/QtUserInterface.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

namespace tesk {

TProgram::TProgram(const std::vector<std::string>& args) {
    TCommon& common = Common();
    FUserInterface = std::make_unique<TQtUserInterface>();
    common.SetUserInterface(FUserInterface.get());
    common.SetOnLanguageChange([this] {
        TFormTranslator::Instance().Retranslate();
        if (FActions) FActions->Retranslate();
    });

    FSplash = std::make_unique<TSplash>();
    FSplash->show();
    QApplication::processEvents();

    FConfig = std::make_unique<TConfig>(common);
    FManager = std::make_unique<TManager>();
    FManager->SetCommon(&common);
    FLogic = std::make_unique<TProgramLogic>(*FManager);
    FLogic->SetCommon(&common);
    FLogic->SetUserInterface(FUserInterface.get());
    FLogic->SetConfig(FConfig.get());
    FLogic->SetCommandLine(args);
    FLogic->SetDeviceLocked([logic = FLogic.get()] {
        return logic->Setup().Tesk().UIState().IntValueOf("RealDeviceIsLocked") != 0;
    });
    FLogic->SetInjectorTestRunning(
        [logic = FLogic.get()] { return logic->Setup().Tesk().WorkTypeGasInjsEfficiencyTestActive(); });
    FLogic->Create();
    FLogic->SetAutoSaveChanges(FConfig->AutoSave);
    FRecorder = std::make_unique<TRecorderHookup>(DataRecorder(), *FManager, *FLogic);

    FController = std::make_unique<TController>(*FLogic, *FManager, common, *FConfig, nullptr);
    FLogic->SetController(FController.get());
    FActions = std::make_unique<TQtController>(*FController);

    FWindow = std::make_unique<TFormMainTeskKova>(
        *FConfig, [actions = FActions.get()](const std::string& name) { return actions->Action(name); },
        TMainWindowHooks{}, FLogic->AdapterStandalone());
    FWindow->Attach(*FLogic, *FController);
    FUserInterface->SetMainWindow(FWindow.get());
    TQtBoundControl::MarkAsMainForm(FWindow.get());
    FForms = std::make_unique<TQtFormFactory>(*FLogic, FWindow.get(), [window = FWindow.get()](const std::string& text) {
        if (auto* label = window->ReadingsColumn()->findChild<QLabel*>("LblStatusDeviceSearching"))
            QMetaObject::invokeMethod(label, [label, text] { label->setText(QString::fromStdString(text)); });
    });
    FLogic->SetFormFactory(FForms.get());

    FPages = CreatePlaceholderPages(*FWindow, FLogic.get(), ProgramPageFactories(*FController, *FActions, DataRecorder()));
    // Until the controller's navigation commands land, page actions bring their pages to the front.
    for (const TPageAction& entry : PageActions)
        if (QAction* action = FActions->Action(entry.ActionName))
            QObject::connect(action, &QAction::triggered, FWindow.get(),
                             [window = FWindow.get(), page = std::string(entry.PageName), name = std::string(entry.ActionName)] {
                                 window->ChangePage(page, name, true);
                             });
    FManager->TimerThread().Start();
}

TProgram::~TProgram() {
    // The polling and search threads end while every page they may write through still exists.
    FLogic->Destroy();
    FWindow.reset();
    Common().SetOnLanguageChange({});
    Common().SetUserInterface(nullptr);
}

void TProgram::Show() {
    FWindow->FormStart();
    FWindow->show();
    FSplash->finish(FWindow.get());
    LogHistoryFrom("TeskKova", "Main window shown");
}

} // namespace tesk
