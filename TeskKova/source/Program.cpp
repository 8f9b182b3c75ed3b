/*
 * Builds the whole program in its constructor and takes it down in its destructor. The constructor
 * creates the user interface, splash, settings, edition data, device manager and logic first, then
 * the controller and its Qt action set, then the main window, which is attached to the logic and
 * controller before any page exists. Dialogs are registered by name with a form factory, the page
 * factories gain the pages that need the configuration engine, and the pages, ribbon OBD controls
 * and readings panel are then made in the window. Show starts the window and lets it replace the
 * splash, and the destructor stops the logic before the window and its pages go.
 */
#include "Pages/EngineConfiguration.h"
#include "Pages/PageConfig.h"
#include "Pages/DlgAutoSetup.h"
#include "Pages/DlgBanksConfig.h"
#include "Pages/PageAutoSetup.h"
#include "Tesk/TeskModule.h"
#include "Services/Common.h"
#include "Program.h"

#include "MainWindow.h"
#include "ReadingsPanelWiring.h"
#include "RibbonOBDWiring.h"
#include "ProgramPages.h"
#include "Splash.h"
#include "TerminateWatch.h"

#include "Application/core/Config.h"
#include "Application/core/Controller.h"
#include "Application/core/Custom.h"
#include "Application/core/MainWindowView.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtApplicationHints.h"
#include "Application/ui/QtController.h"
#include "Application/ui/QtFormFactory.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Pages/DlgDiagnosticSettings.h"
#include "Pages/DlgOBDAutoClear.h"
#include "Pages/DlgMapCorrConfig.h"
#include "Pages/PageStatus.h"
#include "Teskapp/DlgReadings.h"
#include "Teskapp/ExtraHints.h"
#include "Teskapp/core/DriverPanelRules.h"
#include "Teskapp/core/StatusPageRules.h"
#include "Recorder/DataRecorder.h"
#include "Services/Common.h"
#include "Services/History.h"
#include "Teskapp/ReadingsPanel.h"
#include "Teskapp/StatusPanel.h"
#include "Tesk/TeskModule.h"
#include "Teskapp/PanelConfigOpener.h"
#include "ui/DlgConfigSelect.h"
#include "ui/FormTranslator.h"
#include "ui/QtBoundControl.h"
#include "ui/QtTranslations.h"
#include "ui/QtUserInterface.h"
#include "Widgets/HintPauseStyle.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace tesk {

// Order matters here: each object receives references or pointers to those made before it, and
// most callbacks capture raw pointers to objects this program owns.
TProgram::TProgram(const std::vector<std::string>& args) {
    RegisterProgramComponentVersions();
    TCommon& common = Common();
    SetApplicationHintPause(common.HintPause());
    FUserInterface = std::make_unique<TQtUserInterface>();
    common.SetUserInterface(FUserInterface.get());
    // Qt's translations are switched to the short language code first, then the registered forms
    // are retranslated, then the actions; FActions is tested because this hook is installed before
    // the action set is created below.
    common.SetOnLanguageChange([this, &common] {
        TQtTranslations::Instance().Apply(common.GetLanguageShort());
        TFormTranslator::Instance().Retranslate();
        if (FActions) FActions->Retranslate();
    });

    // Forms, pages and rows the program builds later appear in the language in force.
    TFormTranslator::Instance().TranslateOnShow();
    // processEvents lets the splash paint before the long construction below keeps the event loop
    // busy.
    FSplash = std::make_unique<TSplash>();
    FSplash->show();
    QApplication::processEvents();

    FConfig = std::make_unique<TConfig>(common);
    FConfig->SetApplicationHints(&TQtApplicationHints::Instance());
    // The edition: its catalogues, minimum firmware versions and look, before the recorder.
    FCustom = std::make_unique<TCustom>(common);
    FManager = std::make_unique<TManager>();
    FManager->SetCommon(&common);
    // The logic is built over the device manager, and every setter up to Create runs before it, so
    // the logic starts with its common, user interface, config, edition, command line and
    // callbacks in place.
    FLogic = std::make_unique<TProgramLogic>(*FManager);
    FLogic->SetCommon(&common);
    FLogic->SetUserInterface(FUserInterface.get());
    FLogic->SetConfig(FConfig.get());
    FLogic->SetCustom(FCustom.get());
    FLogic->SetCommandLine(args);
    // Any non-zero value of the UI-state variable counts as a locked device.
    FLogic->SetDeviceLocked([logic = FLogic.get()] {
        return UserReadInt(logic->Setup().Tesk().UIState(), "RealDeviceIsLocked") != 0;
    });
    FLogic->SetInjectorTestRunning(
        [logic = FLogic.get()] { return UserRead([logic] { return logic->Setup().Tesk().WorkTypeGasInjsEfficiencyTestActive(); }); });
    // The same UI-state list is given as all three hint sources.
    FLogic->SetOnPrepareExtraHints([logic = FLogic.get()] {
        TVariableList& ui = *logic->UIState();
        TExtraHints::Instance().PrepareHints(&ui, &ui, &ui);
    });
    FLogic->Create();
    // The bootloader refuses update files older than the edition allows, whichever edition the
    // connected controller brings.
    FCustom->SetOnMinimumVersions([&boot = FLogic->Setup().Bootloader()](const std::string& gasEcu,
                                                                          const std::string& adapter) {
        boot.SetMinimumFirmwareVersions(gasEcu, adapter);
    });
    // A refilled catalogue combo shows its variable's value again.
    FCustom->SetOnForceBindingEvent([logic = FLogic.get()](ICatalogueCombo& combo) {
        // Combos without a bound control are passed over.
        if (IBoundControl* control = combo.BoundControl()) logic->Bindings().ForceBindingEvent(*control);
    });
    FCustom->LoadOBDErrorCodes();
    FLogic->SetAutoSaveChanges(FConfig->AutoSave);
    FRecorder = std::make_unique<TRecorderHookup>(DataRecorder(), *FManager, *FLogic);

    // The controller and the logic point at each other: the controller gets the logic here and the
    // logic gets the controller on the next line.
    FController = std::make_unique<TController>(*FLogic, *FManager, common, *FConfig, FCustom.get());
    FLogic->SetController(FController.get());
    // Unwritten edits the user chooses to keep are written by the controller's Write command.
    FLogic->SetOnWriteCommand([controller = FController.get()] { return controller->ActSettingsWriteExecute(false); });
    FLogic->SetOnDiagnosticErrorSettings(
        [controller = FController.get()] { controller->Execute("ActDiagnosticErrorSettings"); });
    FActions = std::make_unique<TQtController>(*FController);

    // The window looks up controller actions by name through the action set; its hooks start empty
    // and take their behaviour from Attach on the next line.
    FWindow = std::make_unique<TFormMainTeskKova>(
        *FConfig, [actions = FActions.get()](const std::string& name) { return actions->Action(name); },
        TMainWindowHooks{}, FLogic->AdapterStandalone());
    FWindow->Attach(*FLogic, *FController);
    FCustom->InitStylers();
    // The splash is restyled only when the edition, whose stylers are now set up, gives it a
    // colour.
    if (const std::optional<uint32_t> color = SplashStyleColor(*FCustom)) FSplash->ApplyStyle(*color);
    FLogic->SetOnCreateHTMLHint(
        [window = FWindow.get(), config = FConfig.get()] { TExtraHints::Instance().CreateHTMLHint(window, config); });
    // The window and everything later put in it (the pages, the readings column) follow the language.
    TFormTranslator::Instance().Translate(FWindow.get());
    FUserInterface->SetMainWindow(FWindow.get());
    TQtBoundControl::MarkAsMainForm(FWindow.get());
    // The status text may arrive from another thread, so the label is set through invokeMethod,
    // which runs the call in the label's thread; a missing label drops the text.
    FForms = std::make_unique<TQtFormFactory>(*FLogic, FWindow.get(), [window = FWindow.get()](const std::string& text) {
        if (auto* label = window->ReadingsColumn()->findChild<TStatusLabel*>("LblStatusDeviceSearching"))
            QMetaObject::invokeMethod(label, [label, text] { label->SetText(QString::fromStdString(text)); });
    });
    FLogic->SetFormFactory(FForms.get());
    FPanelConfig = std::make_unique<TPanelConfigOpener>(
        *FLogic, common, FConfig.get(), [actions = FActions.get()](const std::string& name) { return actions->Action(name); },
        FWindow.get());
    FPanelConfig->SetCloseQuery([controller = FController.get()] { return controller->ViewDialogCloseQuery(); });
    // The factory hands out the opener's form and ignores the owner it is given.
    FForms->RegisterForm("TDlgPanelConfig", [opener = FPanelConfig.get()](QWidget*) { return opener->NewForm(); });
    // The controller asks the opener whether its dialog is open and tells it to show.
    FController->SetPanelConfigDialog([opener = FPanelConfig.get()] { return opener->IsOpen(); },
                                      [opener = FPanelConfig.get()] { opener->Show(); });
    FActions->AddOperation("ShowPanelConfigDialog", [controller = FController.get()] { controller->ShowPanelConfigDialog(); });
    FActions->AddOperation("ShowBanksConfigDialog", [controller = FController.get()] { controller->ShowBanksConfigDialog(); });

    FForms->SetActionLookup([actions = FActions.get()](const std::string& name) { return actions->Action(name); });
    FController->SetDocumentOpener(&FDocumentOpener);

    // Each dialog is registered by its class name and built only when the factory is asked for it,
    // with the logic and the owner it is given, plus an action lookup for the ones with controls.
    FForms->RegisterForm("TDlgReadings", [logic = FLogic.get()](QWidget* owner) { return new TDlgReadings(*logic, owner); });
    FForms->RegisterForm("TDlgDiagnosticSettings", [logic = FLogic.get(), actions = FActions.get()](QWidget* owner) {
        return new TDlgDiagnosticSettings(
            *logic, [actions](const std::string& name) { return actions->Action(name); }, owner);
    });
    FForms->RegisterForm("TDlgOBDAutoClear", [logic = FLogic.get(), controller = FController.get(),
                                              actions = FActions.get()](QWidget* owner) {
        return new TDlgOBDAutoClear(
            *logic, controller, [actions](const std::string& name) { return actions->Action(name); }, owner);
    });
    FForms->RegisterForm("TDlgBanksConfig", [logic = FLogic.get(), actions = FActions.get()](QWidget* owner) {
        return new TDlgBanksConfig(
            *logic, [actions](const std::string& name) { return actions->Action(name); }, owner);
    });
    FForms->RegisterForm("TDlgMapCorrConfig", [logic = FLogic.get(), actions = FActions.get()](QWidget* owner) {
        return new TDlgMapCorrConfig(
            *logic, [actions](const std::string& name) { return actions->Action(name); }, owner);
    });
    // A press reaches the controller with a flag that is true only for the right button; closing
    // the dialog goes through the controller's close query.
    FController->SetLiveReadingsDialog([this] {
        ShowLiveReadingsDialog(*FLogic, FActions->Action("ActDeviceOffLine"), FActions->Action("ActDeviceConnect"),
                               [controller = FController.get()](const TSwitchPress& press) {
                                   controller->PanelSwitchMouseDown(press.Button == sbRight);
                               },
                               [controller = FController.get()] { return controller->ViewDialogCloseQuery(); });
    });
    // The options are added in the given order, an empty prompt leaves the dialog's own, and the
    // choice is read after the modal dialog returns.
    FController->SetConfigSelectDialog([window = FWindow.get()](const std::vector<std::string>& options,
                                                                const std::string& prompt) {
        TDlgConfigSelect dialog(window);
        for (const std::string& option : options) dialog.Options << QString::fromStdString(option);
        if (!prompt.empty()) dialog.SetPrompt(QString::fromStdString(prompt));
        dialog.ShowModal();
        return dialog.GetSelectedOption();
    });
    // The connection is tied to the window, so it ends when the window goes; without the action
    // nothing is connected.
    if (QAction* live = FWindow->Action("ActMainLiveReadings"))
        QObject::connect(live, &QAction::triggered, FWindow.get(),
                         [controller = FController.get()] { controller->ShowLiveReadingsDialog(); });

    // Set by the status page's factory when CreateNotebookPages calls it.
    TPageStatus* status = nullptr;
    TPageFactories factories = ProgramPageFactories(*FController, *FActions, DataRecorder());
    // The configuration engine comes after the window and before the pages that wire to it.
    FEvents = std::make_unique<TEventEngine>(FLogic->Bindings());
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // The host answers the engine's requests: release context, yes/no question, warning, edition,
    // named controller commands, the offset hook, the ignition sequence text and the no-petrol
    // flag.
    FEngineConfiguration = new TEngineConfiguration(
        *FEvents, tesk.UIState(),
        TEngineConfiguration::THost{
            [this, &tesk] { return TReleaseContext{FLogic->DeviceCompatible(), tesk.DeviceReleaseText()}; },
            [](const std::string& text) { return Common().YesNoQuestion(text, {}, true, false); },
            [](const std::string& text) { Common().WarningMessage(text); },
            [this]() -> const TCustom* { return FLogic->Custom(); },
            [controller = FController.get()](const std::string& name) {
                // A name other than these four does nothing.
                if (name == "ShowPanelConfigDialog") controller->ShowPanelConfigDialog();
                else if (name == "ShowBanksConfigDialog") controller->ShowBanksConfigDialog();
                else if (name == "DetermineCamshaftDivider") controller->DetermineCamshaftDivider();
                else if (name == "ShowAutoConfigDriveGasInjFromRpmInfo") controller->ShowAutoConfigDriveGasInjFromRpmInfo();
            },
            [controller = FController.get()] {
                // The offset signal is called only when something is connected to it.
                if (controller->OnPageAutoSetupChangeOffset) controller->OnPageAutoSetupChangeOffset();
            },
            [&tesk](bool& error) { return tesk.GetIgnitionSequenceString(error); },
            [&tesk] { return tesk.NoPetrolAddActive(); }},
        FWindow.get());
    // These two entries replace whatever the page table's factories gave, so the configuration
    // pages are built over the event engine.
    factories["PageConfigBasic"] = [this](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageConfigBasic(logic, *FEvents, parent);
    };
    factories["PageConfigStrategies"] = [this](QWidget* parent, TLogic* logic) -> TBasePage* {
        return new TPageConfigStrategies(logic, *FEvents, parent);
    };
    FForms->RegisterForm("TDlgAutoSetup", [logic = FLogic.get()](QWidget* owner) { return new TDlgAutoSetup(*logic, owner); });
    TPageAutoSetup* autoSetup = nullptr;
    // autoSetup is captured by reference to a local; this holds because the factory runs inside
    // CreateNotebookPages before this constructor returns.
    factories["PageAutoSetup"] = [this, &autoSetup](QWidget* parent, TLogic* logic) -> TBasePage* {
        TPageAutoSetup::THost host;
        host.execute = [controller = FController.get()](const std::string& name) { controller->Execute(name); };
        // The connection returned lets the page drop its offset hook later.
        host.setOffsetHook = [controller = FController.get()](std::function<void()> hook) {
            return controller->OnPageAutoSetupChangeOffset.Connect(std::move(hook));
        };
        autoSetup = new TPageAutoSetup(logic, *FEvents, std::move(host), parent);
        return autoSetup;
    };
    factories["PageStatus"] = [this, &status](QWidget* parent, TLogic* logic) -> TBasePage* {
        status = new TPageStatus(*FLogic, parent);
        // AfterCreation runs only when a logic is given.
        if (logic) status->AfterCreation(logic);
        return status;
    };
    FPages = CreateNotebookPages(*FWindow, FLogic.get(), factories);
    // Posted by the main window when a connection finds a procedure running.
    if (autoSetup) FActions->AddOperation("ActAutoContinue", [autoSetup] { autoSetup->ContinueExecute(); });
    // The status page's quick-start buttons follow every retranslation.
    const auto prepareQuickStart = [this, status] {
        std::vector<QAction*> quick;
        for (const std::string& name : FLogic->AdapterStandalone() ? StandaloneQuickActions() : StatusPageQuickActions())
            quick.push_back(FActions->Action(name));
        status->PrepareActionButtons(quick);
    };
    prepareQuickStart();
    // After the variables' own texts: the readings column shows their descriptions.
    FLogic->SetOnTranslateUI([this, prepareQuickStart] {
        prepareQuickStart();
        if (FWindow->ReadingsPanel()) FWindow->ReadingsPanel()->RetranslateUI();
        // Texts the window's bindings make (the OBD status, hints) are made again in the new language.
        FLogic->Bindings().ForceBindingEvents(FWindow->objectName().toStdString());
    });
    // Both need the window's readings column and ribbon as the pages left them.
    BindRibbonOBDControls(*FWindow, *FLogic, *FController, *FActions);
    CreateReadingsPanel(*FWindow, *FLogic, *FController, *FActions, *FManager, DataRecorder());
    // The stored port for the first connection. The polling thread starts when that connection
    // finds a device: running before it, it would connect on its own and the connection would then
    // wait for it and read every setting a second time.
    FManager->ComPort().SetComDevice(static_cast<uint8_t>(FConfig->ComPortNumber));
    // Closing the window this way still passes through the window's close event.
    FTerminateWatch = std::make_unique<TTerminateWatch>([window = FWindow.get()] { window->close(); });
}

// Teardown order: the controller forgets the readings panel before the window that holds it is
// destroyed, and the language and user-interface hooks, which reach this program's objects, are
// cleared last.
TProgram::~TProgram() {
    // The polling and search threads end while every page they may write through still exists.
    FLogic->Destroy();
    FController->SetBrenmoReadingsPanel(nullptr);
    FWindow.reset();
    Common().SetOnLanguageChange({});
    Common().SetUserInterface(nullptr);
}

void TProgram::Show() {
    // FormStart comes first so translation, pages, caption and placement are set before the window
    // is painted.
    FWindow->FormStart();
    // Laid out and painted once, behind the splash, before the window reaches the screen: shown
    // unpainted, it is black inside its frame until its first paint, which takes longest (every
    // page polished and laid out, fonts and pictures loaded; about a second on a first start).
    (void)FWindow->grab();
    // finish keeps the splash up until the window is on screen, then closes it.
    FWindow->show();
    FSplash->finish(FWindow.get());
    LogHistoryFrom("TeskKova", "Main window shown");
}

} // namespace tesk
