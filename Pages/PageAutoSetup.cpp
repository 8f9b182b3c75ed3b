/*
 * Builds the auto-setup page. On the left are the required parameters: fuel, gas injector, engine
 * options, next inspection and ignition sequence. On the right, two mutually exclusive tool
 * buttons switch between the auto-setup and auto-calibration option boxes and an info box. The
 * constructor builds the widgets, fills the injector combo, wires the page to the event engine and
 * binds two variables. The base-page calls that follow are passed on to the event wrapper. Start
 * or Continue opens TDlgAutoSetup modally with a mode and, on Start, with calibration parameters
 * taken from the page. The button that closes the dialog can then open the calibration map or
 * model page.
 */
#include "Pages/PageAutoSetup.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Application/ui/EventEngineQt.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/DlgAutoSetup.h"
#include "Pages/EngineConfiguration.h"
#include "Pages/core/ConfigRules.h"
#include "Pages/core/WorkshopRules.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Tesk/TeskCatalogues.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/core/ReleaseGate.h"
#include "ui/FormPicture.h"
#include "ui/QtBoundControl.h"
#include "Services/TranslationMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tesk {

namespace {

// A button in large print: Qt leaves three pixels between a caption and the border whatever the
// print, which reads as touching at this size; the room grows with the print.
class TLargePrintButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Adds half a line height to Qt's width hint: at a 20-pixel line height the button grows by 10
    // pixels.
    QSize sizeHint() const override {
        const QSize hint = QPushButton::sizeHint();
        return {hint.width() + fontMetrics().height() / 2, hint.height()};
    }
};

// Category of this page's own bindings, which RetranslateUI fires again after a language change.
constexpr const char* kCategory = "PageAutoSetup";

// Sets the object name and returns the same widget, so a control is built, named and stored in one
// expression. The configuration form's bindings find their controls by these names.
template <class T>
T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

} // namespace

TPageAutoSetup::TPageAutoSetup(TLogic* logic, TEventEngine& events, THost host, QWidget* parent)
    : TBasePage("PageAutoSetup", true, parent), FLogic(logic), FEvents(events), FHost(std::move(host)) {
    BuildControls();
    FillInjectors();
    TQtEventForm* form = TQtEventForm::For(this);
    // The controls must already exist here, so BuildControls runs first and the event engine can
    // wire the named controls of the form.
    FEvents.WireEvents(*form);
    // FWrapper stays null until this line. Resize events reaching UpdateControlSize before it are
    // tolerated by that method's null test.
    FWrapper = &FEvents.Wrapper(*form);
    // A stored injector selects its item (the offset follows it); a choice of the user's is stored
    // by the engine's binding first, hence the second call after it.
    connect(FCmBConfGasInjectors, &QComboBox::currentIndexChanged, this, [this] { ChangeOffset(); });
    connect(FCmBConfGasInjectors, &QComboBox::activated, this, [this] { ChangeOffset(); });
    if (FLogic) {
        TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        TBindingEngine& engine = FLogic->Bindings();
        // Bound only when the variable exists. The indicator shows "-" without a compatible
        // device, otherwise "1" on red or "0" on the base colour.
        if (TVariable* v = ui.FindVariable("RealStartStopActive"))
            engine.BindReadOnly(*v, *TQtBoundControl::For(FStIStartStopActive), [this, v](const TVariableChange&) {
                const bool device = FLogic->DeviceCompatible();
                const bool active = device && v->IntValue() != 0;
                FStIStartStopActive->setText(!device ? "-" : active ? "1" : "0");
                QPalette pal = FStIStartStopActive->palette();
                pal.setColor(QPalette::Window, active ? QColor(Qt::red) : palette().color(QPalette::Base));
                FStIStartStopActive->setPalette(pal);
            }, kCategory);
        // Binds the combo's item index to the stored distance in both directions, writing on
        // OnChange.
        if (TVariable* v = ui.FindVariable("NextInspectionDistance"))
            engine.Bind(*v, *TQtBoundControl::For(FCmBNextInspection), "ItemIndex",
                        {boReadWrite, boFormatted, boDisabledItem}, "OnChange", kCategory);
    }
    // Run once so the right column and the start button match the initial check states. The
    // options button starts unchecked, so both option boxes start hidden.
    OptionsClick();
    EnableStartButton();
    if (FLogic) AfterCreation(FLogic);
}

TPageAutoSetup::~TPageAutoSetup() {
    // Removes the bindings registered for this page's controls before its widgets are destroyed.
    if (FLogic) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

void TPageAutoSetup::BuildControls() {
    // Everything goes into PnlPage: a left column that takes the stretch and a right column at its
    // natural width.
    auto* page = new QHBoxLayout(PnlPage());
    page->setContentsMargins(6, 6, 6, 6);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    page->addLayout(left, 1);
    page->addLayout(right, 0);

    auto* header = Named(new QLabel(Tr("Auto-Setup - fully automatic configuration and calibration of gas controller"), PnlPage()),
                         "LblPageHeader");
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setWordWrap(true);
    left->addWidget(header);

    auto* settings = Named(new QGroupBox(Tr("Required parameters of Auto-Setup"), PnlPage()), "GrBSettings");
    auto* grid = new QGridLayout(settings);
    grid->addWidget(new QLabel(Tr("Fuel type"), settings), 0, 0);
    auto* fuel = Named(new QComboBox(settings), "CmBConfFuelType");
    fuel->addItems({Tr("LPG"), Tr("CNG")});
    grid->addWidget(fuel, 0, 1, 1, 2);
    grid->addWidget(new QLabel(Tr("Gas injectors"), settings), 1, 0);
    FCmBConfGasInjectors = Named(new QComboBox(settings), "CmBConfGasInjectors");
    grid->addWidget(FCmBConfGasInjectors, 1, 1);
    FSpBConfPhotoInj = Named(new QToolButton(settings), "SpBConfPhotoInj");
    FSpBConfPhotoInj->setCheckable(true);
    FSpBConfPhotoInj->setText("...");
    grid->addWidget(FSpBConfPhotoInj, 1, 2);

    auto* engine = Named(new QGroupBox(Tr("Engine options - RPM wire connection recommended"), settings), "PnlEngineOptions");
    auto* options = new QGridLayout(engine);
    int r = 0;
    // Each engine option is built from its plain binding row, two per grid row. r = 0..4 fills
    // cells (0,0), (0,1), (1,0), (1,1) and (2,0), which leaves (2,1) for the start-stop indicator
    // at r = 5.
    for (auto [name, caption] : {std::pair{"ChBConfEngineTurbo", N_("TURBO")}, {"ChBConfEngineHemi", N_("HEMI")},
                                 {"ChBConfEngineValvetronic", N_("Valvetronic")}, {"ChBConfEngineMazda", N_("MAZDA")},
                                 {"ChBConfEngineStartStop", N_("Start&&Stop")}}) {
        QWidget* control = CreatePlainControl(*FindPlainBinding(name), engine);
        // The captions are only marked where they are listed and are translated here when they are
        // used.
        if (auto* check = qobject_cast<QCheckBox*>(control)) check->setText(Tr(caption));
        options->addWidget(control, r / 2, r % 2);
        ++r;
    }
    // Looked up by name because CreatePlainControl returns a plain QWidget. The pointer is null if
    // that row made no check box, and UpdateUI tests for that.
    FChBConfEngineMazda = engine->findChild<QCheckBox*>("ChBConfEngineMazda");
    // The indicator is placed by UpdateControlSize: square, in the middle of its panel.
    FPnlStartStopActive = Named(new QWidget(engine), "PnlStartStopActive");
    FPnlStartStopActive->setFixedHeight(20);
    FPnlStartStopActive->setMinimumWidth(20);
    FStIStartStopActive = Named(new QLabel("-", FPnlStartStopActive), "StIStartStopActive");
    FStIStartStopActive->setAlignment(Qt::AlignCenter);
    FStIStartStopActive->setAutoFillBackground(true);
    FStIStartStopActive->setFrameShape(QFrame::Box);
    options->addWidget(FPnlStartStopActive, r / 2, r % 2);
    grid->addWidget(engine, 2, 0, 1, 3);

    auto* inspection = Named(new QWidget(settings), "PnlNextInspection");
    auto* inspectionRow = new QHBoxLayout(inspection);
    inspectionRow->setContentsMargins(0, 0, 0, 0);
    inspectionRow->addWidget(new QLabel(Tr("Next inspection in"), inspection));
    FCmBNextInspection = Named(new QComboBox(inspection), "CmBNextInspection");
    // Items come from the rule list, translated; the binding stores the index of the chosen item.
    for (const std::string& item : AutoSetupInspectionItems()) FCmBNextInspection->addItem(Tr(item.c_str()));
    inspectionRow->addWidget(FCmBNextInspection);
    inspectionRow->addWidget(new QLabel("[km]", inspection));
    inspectionRow->addStretch(1);
    grid->addWidget(inspection, 3, 0, 1, 3);

    auto* ignition = Named(new QGroupBox(Tr("Ignition sequence"), settings), "GrBIgnitionSequence");
    auto* ignitionRow = new QHBoxLayout(ignition);
    FLblIgnitionSequence = Named(new QLabel(ignition), "LblIgnitionSequence");
    ignitionRow->addWidget(FLblIgnitionSequence, 1);
    auto* detect = Named(new QPushButton(Tr("Detect"), ignition), "BtnDetectIgnitionSeq");
    connect(detect, &QPushButton::clicked, this, [this] {
        // Runs through the host; without an execute callback the button does nothing.
        if (FHost.execute) FHost.execute("ActConfigDetectIgnitionSeq");
    });
    ignitionRow->addWidget(detect);
    grid->addWidget(ignition, 4, 0, 1, 3);
    left->addWidget(settings);

    FGrBAutoSetup = Named(new QGroupBox(PnlPage()), "GrBAutoSetup");
    FGrBAutoSetup->setFixedWidth(330);
    auto* setupBox = new QVBoxLayout(FGrBAutoSetup);
    FChBAutoConfig = Named(new QCheckBox(Tr("Auto-Config"), FGrBAutoSetup), "ChBAutoConfig");
    // Both modes start checked, so the start button is enabled from the start.
    FChBAutoConfig->setChecked(true);
    setupBox->addWidget(FChBAutoConfig);
    right->addWidget(FGrBAutoSetup);

    FGrBAutoCalibration = Named(new QGroupBox(PnlPage()), "GrBAutoCalibration");
    FGrBAutoCalibration->setFixedWidth(330);
    auto* calBox = new QVBoxLayout(FGrBAutoCalibration);
    FChBAutoCalibration = Named(new QCheckBox(Tr("Auto-Calibration"), FGrBAutoCalibration), "ChBAutoCalibration");
    FChBAutoCalibration->setChecked(true);
    calBox->addWidget(FChBAutoCalibration);
    auto* calOptions = Named(new QWidget(FGrBAutoCalibration), "PnlAutoCalOptions");
    auto* calGrid = new QGridLayout(calOptions);
    calGrid->setContentsMargins(0, 0, 0, 0);
    calGrid->addWidget(new QLabel(Tr("Offset"), calOptions), 0, 0);
    FEdtAutoCalOffset = Named(new QLineEdit(calOptions), "EdtAutoCalOffset");
    // The offset is shown read-only as text. The spin box beside it holds the offset in tenths, so
    // 0..100 reads 0.0 to 10.0.
    FEdtAutoCalOffset->setReadOnly(true);
    FEdtAutoCalOffset->setMaximumWidth(60);
    calGrid->addWidget(FEdtAutoCalOffset, 0, 1);
    FUpDAutoCalOffset = Named(new QSpinBox(calOptions), "UpDAutoCalOffset");
    FUpDAutoCalOffset->setRange(0, 100);
    FUpDAutoCalOffset->setSingleStep(1);
    ShowArrowsOnly(FUpDAutoCalOffset);
    calGrid->addWidget(FUpDAutoCalOffset, 0, 2);
    calGrid->setColumnStretch(3, 1);
    FChBAutoCalAllCylinders =
        Named(new QCheckBox(Tr("Switch all cylinders at the same time"), calOptions), "ChBAutoCalAllCylinders");
    calGrid->addWidget(FChBAutoCalAllCylinders, 1, 0, 1, 4);
    FChBAutoCalMazdaCar = Named(new QCheckBox(Tr("Mazda"), calOptions), "ChBAutoCalMazdaCar");
    calGrid->addWidget(FChBAutoCalMazdaCar, 2, 0, 1, 4);
    calBox->addWidget(calOptions);
    right->addWidget(FGrBAutoCalibration);

    FGrBInfo = Named(new QGroupBox(Tr("Info"), PnlPage()), "GrBInfo");
    auto* info = new QVBoxLayout(FGrBInfo);
    // Each text marked where it stands, so that the catalogues are sure to carry it.
    const std::pair<QString, QString> infos[] = {
        {Tr("Auto-Config"), Tr("The system automatically checks and adjusts the parameters of the gas controller (connection of "
                               "RPM, ignition and injection system type, the number of cylinders etc.)")},
        {Tr("Auto-Calibration"),
         Tr("The system automatically adjusts the dose of gas on the basis of data from idling. If there is no possibility of "
            "switching fuels sequentially select option 'Switch all cylinders at the same time'.")},
        {Tr("Auto-Verification"),
         Tr("The system automatically tests to see and adjusts settings of Auto-configuration and Auto-Calibration during use of "
            "the car in traffic conditions. Auto-verification process is an integral part of the Auto-Setup and ensures "
            "optimal gas system settings.")}};
    for (const auto& [head, text] : infos) {
        auto* h = new QLabel(head, FGrBInfo);
        h->setFont(bold);
        info->addWidget(h);
        auto* t = new QLabel(text, FGrBInfo);
        t->setWordWrap(true);
        info->addWidget(t);
    }
    FGrBInfo->hide();
    FGrBInfo->setFixedWidth(330);
    right->addWidget(FGrBInfo);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* smallButtons = new QHBoxLayout;
    FBtBAutoStart = Named<QPushButton>(new TLargePrintButton(Tr("Start Auto-Setup"), PnlPage()), "BtBAutoStart");
    FBtBAutoMap = Named<QPushButton>(new TLargePrintButton(Tr("Show map [F10]"), PnlPage()), "BtBAutoMap");
    for (QPushButton* b : {FBtBAutoStart, FBtBAutoMap}) {
        // 13 points: both buttons, their captions clear of their borders in the longest language,
        // leave the page no wider than the window a 1280 x 800 screen first opens.
        QFont f = b->font();
        f.setPointSize(13);
        b->setFont(f);
        // No fixed width: the button's least is its size hint, which follows its caption into
        // every language and its print (a width taken from the English caption squeezed the
        // longer ones).
        b->setMinimumHeight(44);
    }
    FBtnWriteFactorySettings = Named(new QPushButton(Tr("Write factory settings"), PnlPage()), "BtnWriteFactorySettings");
    FSpBAdvancedOptions = Named(new QToolButton(PnlPage()), "SpBAdvancedOptions");
    FSpBAdvancedOptions->setText(Tr("Options..."));
    FSpBAdvancedOptions->setToolTip(Tr("Additional Auto-Calibration options"));
    FSpBAdvancedInfo = Named(new QToolButton(PnlPage()), "SpBAdvancedInfo");
    FSpBAdvancedInfo->setText(Tr("Info..."));
    for (QToolButton* b : {FSpBAdvancedOptions, FSpBAdvancedInfo}) b->setCheckable(true);
    buttons->addWidget(FBtBAutoStart);
    buttons->addWidget(FBtBAutoMap);
    buttons->addStretch(1);
    left->addStretch(1);
    left->addLayout(buttons);
    smallButtons->addWidget(FSpBAdvancedOptions);
    smallButtons->addWidget(FSpBAdvancedInfo);
    smallButtons->addStretch(1);
    smallButtons->addWidget(FBtnWriteFactorySettings);
    right->addLayout(smallButtons);

    connect(FChBAutoConfig, &QCheckBox::clicked, this, &TPageAutoSetup::EnableStartButton);
    connect(FChBAutoCalibration, &QCheckBox::clicked, this, &TPageAutoSetup::EnableStartButton);
    connect(FSpBAdvancedOptions, &QToolButton::clicked, this, &TPageAutoSetup::OptionsClick);
    connect(FSpBAdvancedInfo, &QToolButton::clicked, this, &TPageAutoSetup::InfoClick);
    connect(FUpDAutoCalOffset, &QSpinBox::valueChanged, this, [this] { ShowOffset(); });
    // eventFilter catches resizes of these three controls so that UpdateControlSize can resize or
    // re-centre what depends on them.
    for (QWidget* sized : std::initializer_list<QWidget*>{FUpDAutoCalOffset, FSpBConfPhotoInj, FPnlStartStopActive})
        sized->installEventFilter(this);
    connect(FBtBAutoStart, &QPushButton::clicked, this, &TPageAutoSetup::StartExecute);
    connect(FBtBAutoMap, &QPushButton::clicked, this, [this] {
        if (FHost.execute) FHost.execute("ActCalibrationMap");
    });
    connect(FBtnWriteFactorySettings, &QPushButton::clicked, this, [this] {
        if (FHost.execute) FHost.execute("ActFactorySettings");
    });
    // The picture window follows both the photo toggle and the injector choice. The picture names
    // list matches the combo items in order.
    const auto showPicture = [this] {
        if (!IsActive()) return; // no picture window for a page out of sight
        TFormPicture::ShowImages(FSpBConfPhotoInj, FCmBConfGasInjectors,
                                 CataloguePictureNames(FCmBConfGasInjectors, TTeskCatalogue::GasInjector), nullptr);
    };
    connect(FSpBConfPhotoInj, &QToolButton::toggled, this, showPicture);
    connect(FCmBConfGasInjectors, &QComboBox::currentIndexChanged, this, showPicture);

    // The page's settings: the installation and strategies sections; the write also sets the
    // next inspection, the read also fetches the changes list. They run on the polling thread.
    if (FLogic) {
        TModuleTesk& tesk = FLogic->Setup().Tesk();
        // && stops at the first failing step, so a failed section read skips the changes list and
        // reports failure.
        Settings().SetAction(sbRead, [&tesk] { return tesk.ReadConfiguration({"AppBasic", "AppStrategies"}) && tesk.GetChangesList(); });
        Settings().SetAction(sbWrite, [&tesk] {
            // The next-inspection action runs only after the configuration write succeeds.
            return tesk.WriteConfiguration({"AppBasic", "AppStrategies"}) && tesk.DoAction(doACT_APP_setNextInspection);
        });
    }
}

void TPageAutoSetup::FillInjectors() {
    // Uses the logic's edition catalogue; without a logic, every known entry is listed.
    FillCatalogueCombo(FCmBConfGasInjectors, TTeskCatalogue::GasInjector, FLogic ? FLogic->Custom() : nullptr);
}

void TPageAutoSetup::EnableStartButton() {
    FBtBAutoStart->setEnabled(FChBAutoConfig->isChecked() || FChBAutoCalibration->isChecked());
}

void TPageAutoSetup::OptionsClick() {
    // Options and Info exclude each other. setChecked does not emit clicked, so InfoClick does not
    // run from here and the info box is hidden directly.
    if (FSpBAdvancedOptions->isChecked()) FSpBAdvancedInfo->setChecked(false);
    const bool down = FSpBAdvancedOptions->isChecked();
    FGrBAutoSetup->setVisible(down);
    FGrBAutoCalibration->setVisible(down);
    if (down) FGrBInfo->hide();
}

void TPageAutoSetup::InfoClick() {
    // Mirror of OptionsClick: checking Info unchecks Options and hides both option boxes.
    if (FSpBAdvancedInfo->isChecked()) FSpBAdvancedOptions->setChecked(false);
    const bool visible = FSpBAdvancedInfo->isChecked();
    FGrBInfo->setVisible(visible);
    if (visible) {
        FGrBAutoSetup->hide();
        FGrBAutoCalibration->hide();
    }
}

void TPageAutoSetup::ChangeOffset() {
    if (!FLogic) return;
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    // The offset comes from the chosen injector's catalogue data. A fuel-type value of 2 takes
    // OfsCng, and any other value takes Ofs.
    const TGasInjectorData* data = GasInjectorData(UserReadInt(ui, "ConfigGasInjectors"));
    // For an unknown injector code, the offset stays as it was.
    if (!data) return;
    const double offset = UserReadInt(ui, "ConfigFuelType") == 2 ? data->OfsCng : data->Ofs;
    // setValue emits nothing when the position is unchanged, so ShowOffset is also called directly
    // to keep the text in step.
    FUpDAutoCalOffset->setValue(OffsetPosition(offset));
    ShowOffset();
}

// The spin box value is in tenths and is shown with one decimal: 37 reads "3.7".
void TPageAutoSetup::ShowOffset() { FEdtAutoCalOffset->setText(QString::asprintf("%.01f", FUpDAutoCalOffset->value() / 10.0)); }

void TPageAutoSetup::Beep() {
    if (FLogic) FLogic->CommonServices().PlayBeep(TMsgDlgType::mtWarning);
}

void TPageAutoSetup::StartExecute() {
    // Refused with a warning beep when there is no logic, no authorization, or a dialog that is
    // already open.
    if (!FLogic || !FLogic->AuthorizedAction() || FLogic->DlgAutoSetup != nullptr) {
        Beep();
        return;
    }
    // A check-box combination that StartMode turns into astNone is refused the same way.
    const TAutoSetupType type = StartMode(FChBAutoConfig->isChecked(), FChBAutoCalibration->isChecked());
    if (type == astNone) {
        Beep();
        return;
    }
    RunDialog(type, true);
}

void TPageAutoSetup::ContinueExecute() {
    if (!FLogic || FLogic->DlgAutoSetup != nullptr) {
        Beep();
        return;
    }
    // The mode to resume comes from the controller's reported work type.
    const TAutoSetupType type = ContinueMode(UserReadInt(FLogic->Setup().Tesk().UIState(), "RealSystemWorkType"));
    if (type == astNone) {
        Beep();
        return;
    }
    RunDialog(type, false);
}

void TPageAutoSetup::RunDialog(TAutoSetupType type, bool withParameters) {
    // CreateForm stores the dialog in FLogic->DlgAutoSetup. Until CloseForm, that non-null pointer
    // stops Start and Continue from opening a second dialog.
    FLogic->CreateForm("TDlgAutoSetup", FLogic->DlgAutoSetup);
    auto* dialog = dynamic_cast<TDlgAutoSetup*>(FLogic->DlgAutoSetup);
    // A form that is not a TDlgAutoSetup is closed again and nothing runs.
    if (dialog == nullptr) {
        if (FLogic->DlgAutoSetup) FLogic->CloseForm(FLogic->DlgAutoSetup);
        return;
    }
    dialog->SetAutoSetupType(type);
    dialog->SetHideButtonsPanel(FHideAutoSetupExtraButtons);
    if (withParameters) {
        TModuleTesk& tesk = FLogic->Setup().Tesk();
        TUIStateTesk& ui = tesk.UIState();
        // The parameters come from the page: the injector code, the offset converted from tenths
        // (37 becomes 3.7) and the all-cylinders option.
        TAutoCalibrationParams& p = dialog->AutoCalibrationParams();
        const int injector = UserReadInt(ui, "ConfigGasInjectors");
        p.GasInjectorType = static_cast<uint8_t>(injector);
        p.InitialOffset = FUpDAutoCalOffset->value() / 10.0;
        p.OptionAllCylinders = FChBAutoCalAllCylinders->isChecked();
        // From release "C" on a compatible device, the Mazda box mirrors the controller's option.
        // It is set with its signals blocked before being read into the parameters.
        if (FLogic->DeviceCompatible() && ReleaseAtLeast(tesk.DeviceReleaseText(), "C")) {
            const QSignalBlocker block(FChBAutoCalMazdaCar);
            FChBAutoCalMazdaCar->setChecked(UserReadInt(ui, "OptionAdvInjSysChangesSensing") != 0);
        }
        p.OptionMazdaCar = FChBAutoCalMazdaCar->isChecked();
        // For an unknown injector, MinInjTime keeps the dialog's own value.
        if (const TGasInjectorData* data = GasInjectorData(injector)) p.MinInjTime = data->MinInjTime;
        p.WriteFactorySettingsBeforeCalibr = false;
    } else {
        // When continuing, the dialog opens as already in progress and receives no new parameters.
        dialog->SetInProgress(true);
    }
    TCloseButtonType closeType = cbtClose;
    // The form is closed on every path out of the modal run. On an exception it is closed and the
    // exception is thrown again, and closeType is read only after a normal return.
    try {
        dialog->ShowModal();
        closeType = dialog->CloseButtonType();
    } catch (...) {
        FLogic->CloseForm(FLogic->DlgAutoSetup);
        throw;
    }
    FLogic->CloseForm(FLogic->DlgAutoSetup);
    // The chosen page opens once the dialog is gone.
    const char* next = closeType == cbtShowMap ? "ActCalibrationMap" : closeType == cbtShowModel ? "ActCalibrationModel" : nullptr;
    if (next && FHost.execute)
        QTimer::singleShot(0, this, [this, next] { FHost.execute(next); });
}

void TPageAutoSetup::InitDependencies() {
    // The hook the host returns is kept so CleanDependencies can disconnect it. Without
    // setOffsetHook, no hook is installed.
    if (FHost.setOffsetHook) FOffsetHook = FHost.setOffsetHook([this] { ChangeOffset(); });
    FWrapper->InitDependencies();
}

void TPageAutoSetup::CleanDependencies() {
    FOffsetHook.Disconnect();
    FWrapper->CleanDependencies();
}

void TPageAutoSetup::PrepareControls(TResizeHelper* helper) { FWrapper->PrepareControls(helper); }

void TPageAutoSetup::RetranslateUI() {
    // The refill leaves nothing chosen, and the variable does not change with the language: the
    // chosen injector is chosen again, without its handlers (nothing was chosen by the user).
    const QVariant injector = FCmBConfGasInjectors->currentData();
    FillInjectors();
    if (injector.isValid()) {
        const QSignalBlocker block(FCmBConfGasInjectors);
        FCmBConfGasInjectors->setCurrentIndex(FCmBConfGasInjectors->findData(injector));
    }
    // Fires this page's bindings again so the start-stop indicator and the inspection combo show
    // their values on the newly translated items.
    if (FLogic) FLogic->Bindings().ForceBindingEvents(kCategory);
    FWrapper->RetranslateUI();
}

void TPageAutoSetup::UpdateCyclicValues() { FWrapper->UpdateCyclicValues(); }

void TPageAutoSetup::UpdateGUIToHardware() {
    if (FLogic) {
        TModuleTesk& tesk = FLogic->Setup().Tesk();
        // The release gates enable or hide controls according to device compatibility and the
        // release text.
        ApplyReleaseGates(this, EvaluateReleaseGates(AutoSetupPageGates(), FLogic->DeviceCompatible(), tesk.DeviceReleaseText()));
    }
    FWrapper->UpdateGUIToHardware();
}

void TPageAutoSetup::SetThreadOptions(bool pageActive) { TFormPicture::ActivateImages(this, pageActive); }

void TPageAutoSetup::UpdateControlSize(QWidget* control) {
    if (control == nullptr || control == FUpDAutoCalOffset)
        FUpDAutoCalOffset->setFixedHeight(FEdtAutoCalOffset->sizeHint().height());
    // A resize of the photo button refreshes the picture window.
    if (control == FSpBConfPhotoInj) TFormPicture::ActivateImages(this, true);
    // Keeps the start-stop label square and centred in its panel.
    if (control == nullptr || control == FPnlStartStopActive) CenterControlInParent(FStIStartStopActive, true);
    if (FWrapper) FWrapper->UpdateControlSize();
}

bool TPageAutoSetup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize &&
        (watched == FUpDAutoCalOffset || watched == FSpBConfPhotoInj || watched == FPnlStartStopActive))
        UpdateControlSize(static_cast<QWidget*>(watched));
    return TBasePage::eventFilter(watched, event);
}

void TPageAutoSetup::UpdateUI(bool pageActive) {
    if (!FLogic) return;
    if (pageActive) {
        // The sections are copied from the device state only while the page is shown, and the
        // Mazda boxes are checked only then.
        FLogic->CopySectionsFromDevState(TSectionNames{snAppBasic, snAppStrategies, snAppChanges}, {vcopyReadOnly, vcopyWriteOnly});
        TMazdaBoxes boxes{};
        TModuleTesk& tesk = FLogic->Setup().Tesk();
        // The widgets are the UI thread's: the swap is handed over to it.
        if (MazdaBoxes(FLogic->DeviceCompatible(), tesk.DeviceReleaseText(), boxes)) {
            QPointer<TPageAutoSetup> self(this);
            // The QPointer makes the queued call do nothing if the page is destroyed before the
            // call runs.
            QMetaObject::invokeMethod(this, [self, boxes] {
                if (!self) return;
                self->FChBAutoCalMazdaCar->setEnabled(true);
                self->FChBAutoCalMazdaCar->setVisible(boxes.calibrationMazdaVisible);
                if (self->FChBConfEngineMazda) {
                    self->FChBConfEngineMazda->setEnabled(true);
                    self->FChBConfEngineMazda->setVisible(boxes.engineMazdaVisible);
                }
            });
        }
    }
    // The offset text is refreshed on the UI thread at every call, whether the page is shown or
    // not.
    QPointer<TPageAutoSetup> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self) self->ShowOffset();
    });
}

} // namespace tesk
