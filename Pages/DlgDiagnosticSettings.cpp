/*
 * Builds a scrollable dialog of diagnostic code groups, each with a combo choosing the
 * controller's action, and binds the combos to EepromError_N_Action variables of the UI state.
 * CreateGroups places the designed groups at fixed positions and copies a hidden template for each
 * generated group, storing group and combo at slot code - 1 for every code a group covers, which
 * Combo and Group read. MakeBindings ties each group's first code to its variable, and the HEMI
 * option to the first group's combo. UpdateControlSize widens the panel to the viewport on each
 * resize, but only once FormShow has allowed it.
 */
#include "Pages/DlgDiagnosticSettings.h"

#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/core/DiagnosticActionsRules.h"
#include "Pages/core/DiagnosticCodesRules.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Tesk/TeskModule.h"
#include "ui/QtBoundControl.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Category under which every binding of this dialog is registered and forced in FormShow.
constexpr const char* kCategory = "DlgDiagnosticSettings";
// The designed groups and the template below them (pixels at 96 per inch).
constexpr int kMargin = 8;
constexpr int kFirstTop = 8;
constexpr int kDesignedHeight = 132;
// The second designed group starts 8 pixels below the first: 8 + 132 + 8 = 148.
constexpr int kSecondTop = kFirstTop + kDesignedHeight + 8;
constexpr int kTemplateHeight = 56;
// The template sits below both designed groups: 148 + 132 + 8 = 288.
constexpr int kTemplateTop = kSecondTop + kDesignedHeight + 8;
// Minimum width of every action combo, in designed and generated groups alike.
constexpr int kComboWidth = 190;

} // namespace

// The scroll area, button panel and groups are made before MakeBindings, since the bindings look
// combos up through FCombos.
TDlgDiagnosticSettings::TDlgDiagnosticSettings(TLogic& logic, std::function<QAction*(const std::string&)> actions,
                                               QWidget* owner)
    : TSettingsDialog(logic, snAppErrors, std::move(actions), owner)
{
    setObjectName("DlgDiagnosticSettings");
    setWindowTitle(Q(_("Diagnostic codes - action settings")));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FScrActions = new QScrollArea(this);
    FScrActions->setObjectName("ScrActions");
    // The scroll area does not size the panel: UpdateControlSize sets its width and CreateGroups
    // its height.
    FScrActions->setWidgetResizable(false);
    column->addWidget(FScrActions, 1);
    FPnlActions = new QWidget;
    FPnlActions->setObjectName("PnlActions");
    FPnlActions->setMinimumWidth(kDiagnosticActionsMinWidth);
    FScrActions->setWidget(FPnlActions);
    // The viewport gets its final width after the dialog's own resize: follow the viewport.
    FScrActions->viewport()->installEventFilter(this);

    column->addWidget(MakeButtonPanel());

    resize(640, 520);
    CreateGroups();
    // The panel fills the scroll box's client width: the box is not laid out yet to measure.
    FPnlActionsDistance = 0;
    MakeBindings();
    SetColouredPanels({this, FPnlButtons}, {FScrActions->viewport(), FPnlActions});
    UpdateControlColors();
}

TDlgDiagnosticSettings::~TDlgDiagnosticSettings() {
    FLogic.Bindings().UnbindControls(*TQtBoundControl::For(this));
}

// step is the vertical pitch of the generated groups; the same step feeds
// DiagnosticGeneratedGroupTop for each group's place and DiagnosticActionsPanelHeight for the
// panel's height, so positions and panel height agree.
void TDlgDiagnosticSettings::CreateGroups() {
    const int step = DiagnosticActionsStep(kFirstTop, kDesignedHeight, kSecondTop, kTemplateHeight);
    // The hidden template the groups of codes 17 to 36 are copied from.
    auto* tplGroup = new QGroupBox(" E00x ", FPnlActions);
    tplGroup->setObjectName("GrBErrorX");
    // The template gets the designed width at kTemplateTop; it stays hidden and only its copies
    // are shown.
    tplGroup->setGeometry(kMargin, kTemplateTop, kDiagnosticActionsMinWidth - 2 * kMargin, kTemplateHeight);
    tplGroup->hide();
    auto* tplLabel = new QLabel("ERR_", tplGroup);
    tplLabel->setObjectName("LblErrorX");
    // A long description (Greek, Italian) takes a second line of the group rather than lose its
    // end; the description takes what the action leaves, so the actions stand in one column.
    tplLabel->setWordWrap(true);
    QSizePolicy leftover = tplLabel->sizePolicy();
    leftover.setHorizontalPolicy(QSizePolicy::Ignored);
    tplLabel->setSizePolicy(leftover);
    auto* tplBevel = new QFrame(tplGroup);
    tplBevel->setObjectName("BvlActionX");
    tplBevel->setFrameShape(QFrame::VLine);
    tplBevel->setFrameShadow(QFrame::Sunken);
    auto* tplAction = new QLabel("Action:", tplGroup);
    tplAction->setObjectName("LblActionX");
    auto* tplCombo = new QComboBox(tplGroup);
    tplCombo->setObjectName("CmBActionX");
    tplCombo->setMinimumWidth(kComboWidth);
    // The groups' heights are the designed ones: the combo keeps its whole text height in them.
    tplCombo->setMinimumHeight(tplCombo->sizeHint().height());
    // A copy takes the template part's properties, except its text and the combo's selection.
    const auto copyOf = [](QWidget* part, QWidget* copy, const std::string& name) {
        // A copy takes the template part's other published settings, among them those set above,
        // while the loop below sets each copy's text, title and items.
        CopyPublishedProperties(part, copy, {"text", "title", "currentIndex", "currentText"});
        copy->setObjectName(Q(name));
        return copy;
    };

    // Only the first designed group uses kFirstTop; after it, top becomes kSecondTop, so a later
    // designed group lands at 148.
    int top = kFirstTop;
    for (const TDiagnosticActionGroup& g : DiagnosticActionGroups()) {
        QGroupBox* group = nullptr;
        QComboBox* combo = nullptr;
        QLabel* action = nullptr;
        // Designed groups list their codes' descriptions in a grid with the action row beneath.
        if (!g.Generated) {
            group = new QGroupBox(Q(g.Caption), FPnlActions);
            group->setObjectName(Q(g.Name));
            combo = new QComboBox(group);
            combo->setObjectName(Q(g.Combo));
            combo->setMinimumHeight(combo->sizeHint().height());
            action = new QLabel(Q(_("Action:")), group);
            group->setGeometry(kMargin, top, kDiagnosticActionsMinWidth - 2 * kMargin, kDesignedHeight);
            top = kSecondTop;
            auto* grid = new QGridLayout(group);
            grid->setContentsMargins(9, 2, 9, 2);
            grid->setVerticalSpacing(1);
            // Descriptions fill a grid four rows deep with two columns per code: code offset k
            // goes to row k % 4 and column k / 4 * 2, so offset 4, the fifth code, starts row 0 at
            // column 2.
            for (int c = g.FirstCode; c <= g.LastCode; ++c) {
                const int k = c - g.FirstCode;
                // DiagnosticCodeDescription takes a zero-based index, hence c - 1.
                auto* label = new QLabel(Q(DiagnosticCodeDescription(c - 1)), group);
                // The two-digit format names code 5 LblError05.
                label->setObjectName(Q(Format("LblError%.2d", {c})));
                grid->addWidget(label, k % 4, k / 4 * 2, 1, 2);
            }
            // The action label and combo take row 4, below the four description rows.
            action->setObjectName(g.FirstCode == 1 ? "LblAction01_08" : "LblAction09_16");
            grid->addWidget(action, 4, 0);
            grid->addWidget(combo, 4, 1);
            combo->setMinimumWidth(kComboWidth);
            // Only the group starting at code 1 gets the HEMI label; it starts hidden and ShowHemi
            // swaps it with the Action label.
            if (g.FirstCode == 1) {
                FLblAction01_08 = action;
                FPnlHemiActivated = new QLabel("HEMI", group);
                FPnlHemiActivated->setObjectName("PnlHemiActivated");
                FPnlHemiActivated->setToolTip(Q(_("Action disabled, HEMI-type engines may normally turn off some cylinders")));
                FPnlHemiActivated->setAlignment(Qt::AlignCenter);
                FPnlHemiActivated->setAutoFillBackground(true);
                QPalette red = FPnlHemiActivated->palette();
                red.setColor(QPalette::Window, Qt::red);
                red.setColor(QPalette::WindowText, Qt::white);
                FPnlHemiActivated->setPalette(red);
                QFont bold = FPnlHemiActivated->font();
                bold.setBold(true);
                FPnlHemiActivated->setFont(bold);
                grid->addWidget(FPnlHemiActivated, 4, 2);
                FPnlHemiActivated->hide();
            }
            grid->setColumnStretch(3, 1);
        } else {
            const std::string two = Format("%.2d", {g.FirstCode});
            // copyOf returns the copy it was given, so the cast back to the new widget's type
            // matches.
            group = static_cast<QGroupBox*>(copyOf(tplGroup, new QGroupBox(FPnlActions), g.Name));
            group->setTitle(Q(_(g.Caption.c_str())));
            // Generated groups are placed by first code below the template's top, then shown,
            // unlike the hidden template.
            group->move(kMargin, DiagnosticGeneratedGroupTop(kTemplateTop, step, g.FirstCode));
            group->show();
            auto* layout = new QHBoxLayout(group);
            layout->setContentsMargins(9, 2, 9, 2);
            auto* label = static_cast<QLabel*>(copyOf(tplLabel, new QLabel(group), "LblError" + two));
            label->setText(Q(DiagnosticCodeDescription(g.FirstCode - 1)));
            layout->addWidget(label, 1);
            layout->addWidget(copyOf(tplBevel, new QFrame(group), "BvlAction" + two));
            action = static_cast<QLabel*>(copyOf(tplAction, new QLabel(group), "LblAction" + two));
            action->setText(Q(_("Action:")));
            layout->addWidget(action);
            combo = static_cast<QComboBox*>(copyOf(tplCombo, new QComboBox(group), g.Combo));
            layout->addWidget(combo);
        }
        // Each combo is filled from its group's list, translated item by item.
        for (const std::string& item : DiagnosticActionItems(g.List)) combo->addItem(Q(_(item.c_str())));
        // Every code of a group points at the same group box and combo, so a group of codes 1 to 8
        // fills slots 0 to 7.
        for (int c = g.FirstCode; c <= g.LastCode; ++c) {
            FGroups[static_cast<size_t>(c - 1)] = group;
            FCombos[static_cast<size_t>(c - 1)] = combo;
        }
    }
    // The panel's height follows the last generated group; its width is later set by
    // UpdateControlSize.
    FPnlActions->resize(kDiagnosticActionsMinWidth, DiagnosticActionsPanelHeight(kTemplateTop, step));
}

// Only each group's first code is bound; a missing EepromError variable leaves that combo unbound.
void TDlgDiagnosticSettings::MakeBindings() {
    TBindingEngine& engine = FLogic.Bindings();
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    TVariable* hemi = ui.FindVariable("OptionEngineHemi");
    // Checked each time a callback runs; an absent HEMI variable counts as off.
    const auto hemiOn = [hemi] { return hemi != nullptr && hemi->IntValue() != 0; };
    for (const TDiagnosticActionGroup& g : DiagnosticActionGroups()) {
        TVariable* action = ui.FindVariable(Format("EepromError_%d_Action", {g.FirstCode - 1}));
        if (action == nullptr) continue;
        QComboBox* combo = Combo(g.FirstCode);
        const int code = g.FirstCode;
        // The variable sets the choice without a change event; only the user's choice writes.
        engine.BindReadWrite(
            *action, *TQtBoundControl::For(combo),
            [combo, code, action, hemiOn](const TVariableChange&) {
                const QSignalBlocker block(combo);
                // Codes up to 8 pass whether HEMI is on to DiagnosticActionItemIndex; later codes
                // always pass false.
                combo->setCurrentIndex(DiagnosticActionItemIndex(code, action->IntValue(), code <= 8 && hemiOn()));
            },
            [this, combo, code](const TVariableChange&) { WriteActions(code, combo->currentIndex()); }, "OnChange",
            kCategory);
    }
    // The HEMI label is bound only when the HEMI variable exists.
    if (hemi != nullptr)
        engine.BindReadOnly(*hemi, *TQtBoundControl::For(FPnlHemiActivated),
                            [this, hemi](const TVariableChange&) { ShowHemi(hemi->IntValue() != 0); }, kCategory);
}

// With HEMI on, the first combo is disabled and cleared to index -1, and the HEMI label replaces
// its Action label. With HEMI off, the combo is refilled from EepromError_0_Action under the
// variables lock. Signals stay blocked, so neither path writes a value.
void TDlgDiagnosticSettings::ShowHemi(bool hemi) {
    FPnlHemiActivated->setVisible(hemi);
    FLblAction01_08->setVisible(!hemi);
    QComboBox* combo = Combo(1);
    combo->setEnabled(!hemi);
    const QSignalBlocker block(combo);
    if (hemi) {
        combo->setCurrentIndex(-1);
        return;
    }
    TVariablesLockGuard lock(VariablesLock());
    if (TVariable* v = FLogic.Setup().Tesk().UIState().FindVariable("EepromError_0_Action"))
        combo->setCurrentIndex(DiagnosticActionItemIndex(1, v->IntValue(), false));
}

// One choice can stand for several codes: DiagnosticActionsForItem yields code and action pairs,
// and each code's variable that exists gets its action as a user write.
void TDlgDiagnosticSettings::WriteActions(int code, int itemIndex) {
    TUIStateTesk& ui = FLogic.Setup().Tesk().UIState();
    for (const auto& [c, action] : DiagnosticActionsForItem(code, itemIndex))
        if (TVariable* v = ui.FindVariable(Format("EepromError_%d_Action", {c - 1}))) UserSetIntValue(*v, action);
}

// Resizing is allowed only from here, after the bindings have fired, so resize events during
// construction leave the panel alone; the remembered code is read under the lock, then scrolled
// to.
void TDlgDiagnosticSettings::FormShow() {
    FLogic.UpdateActiveView(*this, true);
    FLogic.Bindings().ForceBindingEvents(kCategory);
    FAllowPnlActionsResize = true;
    int code = 0;
    {
        TVariablesLockGuard lock(VariablesLock());
        if (TVariable* v = FLogic.Setup().Tesk().UIState().FindVariable("LocalEditErrorAction")) code = v->IntValue();
    }
    ScrollToErrorAction(code);
    UpdateControlSize(FScrActions);
}

// Codes outside 1 to kTeskErrorRecords, such as the 0 FormShow passes when the variable is absent,
// skip the scroll, but the remembered code is reset to 0 either way.
void TDlgDiagnosticSettings::ScrollToErrorAction(int code) {
    if (code >= 1 && code <= kTeskErrorRecords) {
        FScrActions->ensureWidgetVisible(Group(code), 0, 0);
        QComboBox* combo = Combo(code);
        // A disabled combo, as the first one is under HEMI, or a hidden one is scrolled to but not
        // focused.
        if (combo->isEnabled() && combo->isVisibleTo(this)) combo->setFocus();
    }
    if (TVariable* v = FLogic.Setup().Tesk().UIState().FindVariable("LocalEditErrorAction"))
        ProgramWrite(*v, [](TVariable& var) { var.SetIntValue(0); });
}

// With perform false it answers true for any button; otherwise read and write return the module's
// EEPROM error transfer result, and standard resets the errors section.
bool TDlgDiagnosticSettings::SettingsAction(TSettingsButton button, bool perform) {
    if (!perform) return true;
    TModuleTesk& tesk = FLogic.Setup().Tesk();
    switch (button) {
    case sbRead: return tesk.ReadActualEepromErrors();
    case sbWrite: return tesk.WriteEepromErrors();
    case sbStandard: FLogic.SetStandardSettings(TSectionNames{snAppErrors}); return true;
    }
    return false;
}

// Acts only for the scroll area or a null control, and only after FormShow. The width comes from
// the viewport's width and FPnlActionsDistance, and every group keeps kMargin on both sides, so a
// 600 pixel panel gives 584 pixel groups.
void TDlgDiagnosticSettings::UpdateControlSize(QWidget* control) {
    if (control != nullptr && control != FScrActions) return;
    if (!FAllowPnlActionsResize) return;
    const int width = DiagnosticActionsPanelWidth(FScrActions->viewport()->width(), FPnlActionsDistance);
    FPnlActions->resize(width, FPnlActions->height());
    for (QGroupBox* g : FGroups) g->resize(width - 2 * kMargin, g->height());
}

// Viewport resizes arrive after the dialog's own, so following them gives the final width; the
// event is passed on, not consumed.
bool TDlgDiagnosticSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FScrActions->viewport() && event->type() == QEvent::Resize) UpdateControlSize(FScrActions);
    return QDialog::eventFilter(watched, event);
}

// The base handling runs first, then the panel follows the new size.
void TDlgDiagnosticSettings::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    UpdateControlSize(FScrActions);
}

} // namespace tesk
