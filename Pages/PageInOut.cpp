/*
 * Builds the In/Out page in code and connects it to the analog in/out module that Module() finds
 * in the logic's setup. When a logic is given, the constructor also sets up the settings actions
 * for three sections and binds the module's UI-state variables to the controls. Mode changes the
 * user makes go through Out12VModeChosen, which either stores the mode or puts the drop-down back
 * and warns. Changes to Out12vPin repaint the round indicator, UpdateCyclicValues recolours the
 * four input readings, and UpdateUI refreshes the settings section from the device state while the
 * page is active.
 */
#include "Pages/PageInOut.h"

#include "AIO/ModuleAIO.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "Pages/core/InOutRules.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Teskapp/core/ReadingsDialogRules.h"
#include "Teskapp/DlgReadings.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/Indicators.h"
#include "Widgets/QtText.h"
#include "Widgets/ResizeHelper.h"
#include "ui/QtBoundControl.h"
#include "Services/TranslationMark.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Every binding made here is tagged with this category.
constexpr const char* kCategory = "PageInOut";

// Splits a 0xRRGGBB value into channels, so 0x12AB34 gives red 0x12, green 0xAB and blue 0x34; any
// bits above the lowest 24 are ignored.
QColor Colour(uint32_t rrggbb) { return QColor((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

QComboBox* Combo(const QString& name, const std::vector<std::string>& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    // Items are added in list order, so a combo index equals the item's position in the list,
    // which the one-based bindings rely on.
    for (const std::string& item : items) combo->addItem(Q(Translate(item)));
    return combo;
}

QLabel* Label(const QString& name, const std::string& text, QWidget* parent) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    return l;
}

// Displays start with a yellow fill and border and empty text; UpdateCyclicValues repaints the
// input displays' fill later.
TDigitalDisplay* Display(const QString& name, QWidget* parent) {
    auto* d = new TDigitalDisplay(parent);
    d->setObjectName(name);
    d->SetDigitsColor(0);
    d->SetDigitsBorder(0);
    d->SetColorBorder(kReadingsYellow);
    d->SetColorFill(kReadingsYellow);
    d->setText(QString());
    d->setMinimumSize(120, 36);
    return d;
}

// Marked texts, so that the catalogue check finds them.
constexpr const char* kInputCaptions[4] = {N_("Input 1"), N_("Input 2"), N_("Input 3"), N_("Input 4")};
// These run parallel to kInputCaptions, and input n uses entry n - 1.
constexpr const char* kInputHints[4] = {N_("Analog input 1 current reading"), N_("Analog input 2 current reading"),
                                        N_("Analog input 3 current reading"), N_("Analog input 4 current reading")};

// A function-local static, built on the first call; these are the sections the settings actions
// read, write and reset.
const TSectionNames& PageSections() {
    static const TSectionNames kSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};
    return kSections;
}

} // namespace

TPageInOut::TPageInOut(TLogic* logic, QWidget* parent) : TBasePage("PageInOut", true, parent), FLogic(logic) {
    auto* page = new QGridLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(8);

    auto* inputs = new QGroupBox(PnlPage());
    inputs->setObjectName("GrBAIOInputs");
    auto* il = new QGridLayout(inputs);
    // The object names carry n because other code looks the selectors up by name, as the emulation
    // page does with CmBAIOInputType%1.
    for (int n = 1; n <= 4; ++n) {
        il->addWidget(Label(QString("LblAIOInputType%1").arg(n), _(kInputCaptions[n - 1]), inputs), n - 1, 0);
        QComboBox* combo = Combo(QString("CmBAIOInputType%1").arg(n), AIOInputTypeItems(n), inputs);
        FCmBInputType[static_cast<size_t>(n - 1)] = combo;
        il->addWidget(combo, n - 1, 1);
    }
    il->setColumnStretch(1, 1);
    page->addWidget(inputs, 0, 0);

    FGrBOut12V = new QGroupBox(PnlPage());
    FGrBOut12V->setObjectName("GrBAIOOut12V");
    auto* ol = new QGridLayout(FGrBOut12V);
    ol->addWidget(Label("LblAIOOut12VType", _("Out 12V"), FGrBOut12V), 0, 0);
    FCmBOut12VType = Combo("CmBAIOOut12VType", AIOOut12VModeItems(), FGrBOut12V);
    ol->addWidget(FCmBOut12VType, 0, 1);
    FPnlOut12VParam1 = new QWidget(FGrBOut12V);
    FPnlOut12VParam1->setObjectName("PnlAIOOut12VParam1");
    auto* pl = new QHBoxLayout(FPnlOut12VParam1);
    pl->setContentsMargins(0, 0, 0, 0);
    FCmBOut12VParam1 = Combo("CmBAIOOut12VParam1", AIOOut12VThresholdItems(), FPnlOut12VParam1);
    pl->addWidget(FCmBOut12VParam1);
    pl->addWidget(Label("LblAIOOut12VParam1Unit", _("[C.deg]"), FPnlOut12VParam1));
    pl->addStretch(1);
    // Stays hidden until the Out12vType binding decides the threshold applies.
    FPnlOut12VParam1->hide();
    ol->addWidget(FPnlOut12VParam1, 1, 1);
    FPnlOut12VActive = new QWidget(FGrBOut12V);
    FPnlOut12VActive->setObjectName("PnlAIOOut12VActive");
    FPnlOut12VActive->setMinimumSize(48, 48);
    FStIOut12VActive = new TRoundIndicator(FPnlOut12VActive);
    FStIOut12VActive->setObjectName("StIAIOOut12VActive");
    FStIOut12VActive->setGeometry(0, 0, 40, 40);
    // Lets resizes of this panel recentre the indicator through eventFilter.
    FPnlOut12VActive->installEventFilter(this);
    ol->addWidget(FPnlOut12VActive, 0, 2, 2, 1);
    ol->setColumnStretch(1, 1);
    ol->setRowStretch(2, 1);
    page->addWidget(FGrBOut12V, 0, 1);

    FGrBReadings = new QGroupBox(Q(_("Readings")), PnlPage());
    FGrBReadings->setObjectName("GrBAIOReadings");
    auto* rl = new QHBoxLayout(FGrBReadings);
    auto* inPanel = new QWidget(FGrBReadings);
    inPanel->setObjectName("PnlAIOInputs");
    auto* inl = new QGridLayout(inPanel);
    inl->setContentsMargins(0, 0, 0, 0);
    inl->addWidget(Label("LblAIORealInputs", _("Input [V]"), inPanel), 0, 1);
    for (int n = 1; n <= 4; ++n) {
        TInputReading& r = FInputs[static_cast<size_t>(n - 1)];
        inl->addWidget(Label(QString("LblAIORealInputCaption%1").arg(n), _(kInputCaptions[n - 1]), inPanel), n, 0);
        // Each reading nests a label inside a display inside a shape, and the label stays hidden
        // until the reading look supplies text.
        r.Shape = new TReadingShape(inPanel);
        r.Shape->setObjectName(QString("ShpAIORealInput%1").arg(n));
        auto* sl = new QHBoxLayout(r.Shape);
        sl->setContentsMargins(6, 3, 6, 3);
        r.Display = Display(QString("DgDAIORealInput%1").arg(n), r.Shape);
        r.Display->setToolTip(Q(_(kInputHints[n - 1])));
        auto* dl = new QHBoxLayout(r.Display);
        dl->setContentsMargins(6, 0, 6, 0);
        r.Label = Label(QString("LblAIORealInput%1").arg(n), "", r.Display);
        QFont bold = r.Label->font();
        bold.setBold(true);
        r.Label->setFont(bold);
        r.Label->hide();
        dl->addWidget(r.Label);
        dl->addStretch(1);
        sl->addWidget(r.Display);
        // The cached fill starts at the display's own yellow, so the first cycle repaints only if
        // the colour differs.
        r.Fill = kReadingsYellow;
        inl->addWidget(r.Shape, n, 1);
    }
    rl->addWidget(inPanel);
    // The outputs panel is built but hidden by every UpdateGUIToHardware call.
    FPnlOutputs = new QWidget(FGrBReadings);
    FPnlOutputs->setObjectName("PnlAIOOutputs");
    auto* outl = new QVBoxLayout(FPnlOutputs);
    outl->setContentsMargins(0, 0, 0, 0);
    outl->addWidget(Label("LblAIORealOutputs", _("Output [V]"), FPnlOutputs));
    for (int n = 1; n <= 2; ++n) {
        FOutputs[static_cast<size_t>(n - 1)] = Display(QString("DgDAIORealOutput%1").arg(n), FPnlOutputs);
        outl->addWidget(FOutputs[static_cast<size_t>(n - 1)]);
    }
    outl->addStretch(1);
    rl->addWidget(FPnlOutputs);
    rl->addStretch(1);
    page->addWidget(FGrBReadings, 1, 0, 1, 2);
    page->setRowStretch(2, 1);
    page->setColumnStretch(1, 1);

    // Without a logic the page stays standing alone, with no settings actions and no bindings; the
    // read and write actions report false when no module is present.
    if (FLogic != nullptr) {
        Settings() = TPageSettings(
            PageSections(), [this](const TSectionNames& s) { return Module() != nullptr && Module()->ReadConfig(s); },
            [this](const TSectionNames& s) { return Module() != nullptr && Module()->WriteConfig(s); },
            [this](const TSectionNames& s) {
                FLogic->SetStandardSettings(s);
                return true;
            });
        MakeBindings();
    }
    // Runs before AfterCreation so that the layout and the indicator are set even when the page
    // has no logic.
    UpdateGUIToHardware();
    AfterCreation(logic);
}

TPageInOut::~TPageInOut() {
    // Removes every binding whose control belongs to this page, so that no binding is left holding
    // a control that is about to go.
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

TModuleAIO* TPageInOut::Module() const {
    // Null when there is no logic or the AIO slot is not a TModuleAIO, so every caller checks the
    // result.
    return FLogic != nullptr ? dynamic_cast<TModuleAIO*>(FLogic->Setup().AIO()) : nullptr;
}

void TPageInOut::MakeBindings() {
    TModuleAIO* aio = Module();
    // With no module the controls stay unbound and show their initial state.
    if (aio == nullptr) return;
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateAIO& ui = aio->UIState();
    // Readings only flow to the display's Caption, formatted, and are never written back.
    const TBindOptions caption{boReadOnly, boFormatted};
    for (int n = 1; n <= 4; ++n) {
        const std::string i = std::to_string(n);
        engine.Bind(ui.Var("RealAnalogInput" + i), *TQtBoundControl::For(FInputs[static_cast<size_t>(n - 1)].Display),
                    "Caption", caption, {}, kCategory);
        // One-based: a variable value of 1 selects item index 0.
        engine.Bind(ui.Var("AnalogInputType" + i), *TQtBoundControl::For(FCmBInputType[static_cast<size_t>(n - 1)]),
                    "ItemIndex", {boReadWrite, boIntValue, boOneBased}, "OnChange", kCategory);
    }
    for (int n = 1; n <= 2; ++n)
        engine.Bind(ui.Var("RealAnalogOutput" + std::to_string(n)), *TQtBoundControl::For(FOutputs[static_cast<size_t>(n - 1)]),
                    "Caption", caption, {}, kCategory);
    TVariable& mode = ui.Var("Out12vType");
    // The user's choice does not write the variable directly; it goes through Out12VModeChosen,
    // which may refuse it, while variable changes arrive through ShowOut12VMode.
    engine.BindReadWrite(
        mode, *TQtBoundControl::For(FCmBOut12VType), [this](const TVariableChange& c) { ShowOut12VMode(UserRead([v = c.Variable] { return v->IntValue(); })); },
        [this](const TVariableChange&) { Out12VModeChosen(FCmBOut12VType->currentIndex()); }, "OnChange", kCategory);
    // A second binding on the same variable shows or hides the threshold panel.
    engine.BindReadOnly(
        mode, *TQtBoundControl::For(FPnlOut12VParam1),
        [this](const TVariableChange& c) {
            FPnlOut12VParam1->setVisible(AIOOut12VThresholdShown(UserRead([v = c.Variable] { return v->IntValue(); })));
        },
        kCategory);
    // The combo index maps to an entry of the threshold array, and kAIOOut12VThresholdDefault
    // serves as the fallback.
    engine.Bind(ui.Var("Out12vParam1"), *TQtBoundControl::For(FCmBOut12VParam1), "ItemIndex", {boReadWrite, boIntArray},
                "OnChange", kCategory)
        .SetArray(AIOOut12VThresholds(), kAIOOut12VThresholdDefault);
    engine.BindReadOnly(ui.Var("Out12vPin"), *TQtBoundControl::For(FStIOut12VActive),
                        [this](const TVariableChange&) { RefreshIndicator(); }, kCategory);
}

void TPageInOut::ShowOut12VMode(int mode) {
    // Blocks signals so that setting the index does not fire OnChange back into Out12VModeChosen.
    const QSignalBlocker block(FCmBOut12VType);
    // For example, mode 3 with four items selects index 2, while mode 0 or a mode above the count
    // clears the selection to -1.
    FCmBOut12VType->setCurrentIndex(mode >= 1 && mode <= FCmBOut12VType->count() ? mode - 1 : -1);
}

void TPageInOut::Out12VModeChosen(int index) {
    TModuleAIO* aio = Module();
    // Index -1, as left by a cleared selection, is ignored.
    if (aio == nullptr || index < 0) return;
    TVariable& mode = aio->UIState().Var("Out12vType");
    const bool online = FLogic->Manager().DeviceCompatible();
    // An empty refusal means the mode is allowed; index + 1 turns the combo index into the
    // variable's one-based mode.
    const std::string refusal = AIOOut12VModeRefusal(index + 1, online, FLogic->Setup().Tesk().DeviceReleaseText(),
                                                     FCmBOut12VType->itemText(index).toStdString());
    if (refusal.empty()) return UserSetIntValue(mode, index + 1);
    // Put back first: the warning waits for the user, and the drop-down must not show the refused mode meanwhile.
    ShowOut12VMode(UserRead([&mode] { return mode.IntValue(); }));
    FLogic->CommonServices().WarningMessage(refusal);
}

void TPageInOut::RefreshIndicator() {
    const bool compatible = FLogic != nullptr && FLogic->Manager().DeviceCompatible();
    TModuleAIO* aio = Module();
    // Pin 0 is used when there is no module.
    const int pin = aio != nullptr ? UserReadInt(aio->UIState(), "Out12vPin") : 0;
    const TIndicatorLook look = AIOOut12VIndicatorLook(compatible, pin);
    FStIOut12VActive->SetCaption(Q(look.Caption));
    FStIOut12VActive->SetFillColor(Colour(look.Fill));
    FStIOut12VActive->SetTextColor(Colour(look.Text));
}

void TPageInOut::LayOutGroups() {
    // The readings group ends after the inputs while the outputs are hidden; the 12 V group keeps
    // the same right edge through the shared grid column.
    FGrBReadings->setMaximumWidth(FPnlOutputs->isHidden() ? FGrBReadings->sizeHint().width() : QWIDGETSIZE_MAX);
}

// ---- IBaseView

void TPageInOut::PrepareControls(TResizeHelper* helper) {
    // The indicator is left out of the resize helper's scaling; CenterControlInParent places it
    // instead.
    if (helper != nullptr) helper->AddIgnoredControl(FStIOut12VActive, true, false);
}

void TPageInOut::UpdateControlSize(QWidget* control) {
    // A null control means a full relayout, which both recentres the indicator and resizes the
    // groups.
    if (control == nullptr || control == FPnlOut12VActive) CenterControlInParent(FStIOut12VActive, true);
    if (control == nullptr) LayOutGroups();
}

bool TPageInOut::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed to the base page, so the resize keeps its normal handling.
    if (watched == FPnlOut12VActive && event->type() == QEvent::Resize) UpdateControlSize(FPnlOut12VActive);
    return TBasePage::eventFilter(watched, event);
}

// Runs every cycle, so the work below is limited to actual changes.
void TPageInOut::UpdateCyclicValues() {
    TModuleAIO* aio = Module();
    if (aio == nullptr) return;
    for (int n = 1; n <= 4; ++n) {
        TInputReading& r = FInputs[static_cast<size_t>(n - 1)];
        const TAIOReadingLook look =
            AIOReadingLook(VariableColorOr(aio->UIState().Var("RealAnalogInput" + std::to_string(n)), kReadingsYellow));
        // Repaints the display, its border and the shape only when the look's fill differs from
        // the cached one.
        if (look.Fill != r.Fill) {
            r.Fill = look.Fill;
            r.Display->SetColorFill(look.Fill);
            r.Display->SetColorBorder(look.Fill);
            r.Shape->SetFill(look.Fill);
        }
        // Sets the text only when it changed, and the label is hidden whenever the look gives no
        // text.
        if (r.Label->text() != Q(look.Label)) r.Label->setText(Q(look.Label));
        r.Label->setVisible(!look.Label.empty());
    }
}

void TPageInOut::UpdateGUIToHardware() {
    // The outputs panel is hidden before the group layout is recomputed, so the readings group
    // shrinks to the inputs.
    FPnlOutputs->hide();
    LayOutGroups();
    RefreshIndicator();
}

void TPageInOut::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    // Copies only while the page is active, with the read-only and write-only copy options.
    if (pageActive)
        FLogic->CopySectionsFromDevState(TSectionNames{snAIOSettings}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    // Refreshed whether or not the page is active, since device compatibility also decides the
    // indicator's look.
    RefreshIndicator();
}

} // namespace tesk
