/*
 * Builds the OBD adaptation page: a settings group whose check boxes, combo boxes and up-downs are
 * bound read/write to the OBD module's variables, and two 5x5 correction tables, bank captions and
 * actual-correction labels bound read-only to the Tesk module's variables. The constructor lays
 * out every widget first and binds only when both the logic and the OBD module exist, so the page
 * can also stand alone. While the page is active, SetThreadOptions asks the polling thread for
 * both tables and UpdateUI copies the table and OBD settings sections from the device state; the
 * bindings then push each changed cell into CellChanged. UpdateHighlight marks the cell for the
 * current RPM and Tb. TsPageOBDAdaptation adds a drawn logo that takes the tables' place while
 * they are hidden.
 */
#include "Pages/PageOBDAdaptation.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/core/OBDAdaptationRules.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskOBDAdaptBlock.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "ui/QtBoundControl.h"
#include "Services/TranslationMark.h"

#include <algorithm>

#include <QCheckBox>
#include <span>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Tags every binding made in MakeBindings and by the status overlay with the same category.
constexpr const char* kCategory = "PageOBDAdaptation";

// Every control gets an object name, because the bindings, the style sheets and findChild address
// controls by name.
QLabel* Label(const char* name, const std::string& text, QWidget* parent) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    return l;
}

// The six configuration bits and their boxes.
struct TBitBox {
    // Object name of the check box; MakeBindings finds the box under PnlPage by this name, so it
    // must match what the constructor set.
    const char* box;
    const char* caption;
    const char* variable;
};
// The order is fixed: the constructor places box(0) as the bold enable box, box(1) and box(2)
// beside the min RPM and min Tred combos, box(3) in the inverted panel, then box(4) and box(5).
constexpr TBitBox kBits[] = {
    {"ChBOBDAdaptationEnable", N_("Enable Ezu"), "OBDConfig_1_EE_isAdaptationEnabled"},
    {"ChBOBDAdaptMinRPM", N_("Min. RPM"), "OBDConfig_1_EE_isAdaptUseMinRPM"},
    {"ChBOBDAdaptMinTred", N_("Min. Tred"), "OBDConfig_1_EE_isAdaptUseMinTRed"},
    {"ChBOBDCorrectionsInverted", N_("Inverted OBD corrections"), "OBDConfig_1_EE_isCorrectionsInverted"},
    {"ChBOBDAdaptNotUseDivCorrs", N_("Advanced correction on idle"), "OBDConfig_1_EE_isNotUseDivCorrs"},
    {"ChBOBDAdaptControlLtFt", N_("Control LTFT"), "OBDConfig_1_EE_isAdaptControlLtFt"},
};

// The up-downs: the first five recompute the range labels.
struct TUpDown {
    // Also names the caption: "Lbl" plus the name without its first three characters, so
    // "UpDOBDAdaptStFtBase" gives "LblOBDAdaptStFtBase".
    const char* name;
    const char* caption;
    const char* variable;
    // The spin box range the constructor sets.
    int min, max;
};
// FUpDowns follows this order. UpdateRangeLabels reads 0 and 1 for STFT, 2 with 4 for LTFT B1 and
// 3 with 4 for LTFT B2; only index 5 leaves the labels alone.
constexpr TUpDown kUpDowns[] = {
    {"UpDOBDAdaptStFtBase", N_("STFT base"), "OBDAdaptStFtBase_EE", -20, 20},
    {"UpDOBDAdaptStFtRange", N_("STFT range"), "OBDAdaptStFtRange_EE", 0, 10},
    {"UpDOBDAdaptLtFtBaseB1", N_("LTFT B1 base"), "OBDAdaptLtFtBaseB1_EE", -20, 20},
    {"UpDOBDAdaptLtFtBaseB2", N_("LTFT B2 base"), "OBDAdaptLtFtBaseB2_EE", -20, 20},
    {"UpDOBDAdaptLtFtRange", N_("LTFT range"), "OBDAdaptLtFtRange_EE", 0, 10},
    {"UpDOBDAdaptMaxCorr", N_("Max. correction"), "OBDAdaptMaxCorr_EE", 2, 25},
};

// Every cell gets an item up front, so CellChanged and UpdateHighlight can call item(row, column)
// without checking for null; the user can neither edit nor select cells.
QTableWidget* MakeGrid(const char* name, const char* hint, QWidget* parent) {
    auto* g = new QTableWidget(5, 5, parent);
    g->setObjectName(name);
    g->setToolTip(Q(_(hint)));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setFocusPolicy(Qt::NoFocus);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalHeaderLabels({"2000", "3000", "4000", "5000", "6000"});
    g->setVerticalHeaderLabels({"2", "6", "10", "14", "20"});
    g->setCornerButtonEnabled(false);
    // Room for the header row and five rows of 19 pixels each: 114 pixels.
    g->setMinimumHeight(6 * 19);
    g->verticalHeader()->setMinimumWidth(56);
    g->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem("0");
            item->setTextAlignment(Qt::AlignCenter);
            g->setItem(r, c, item);
        }
    // The corner names both axes.
    auto* corner = new QLabel("Tb\\Rpm", g);
    corner->setObjectName(QString(name) + "Corner");
    corner->setAlignment(Qt::AlignCenter);
    return g;
}

// The "#name" selector limits the border to this frame, so the table inside keeps its own style;
// the 2-pixel margins keep the child clear of the border.
QFrame* Bordered(const char* name, QWidget* child, const QColor& colour, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setStyleSheet(QString("#%1 { border: 2px solid %2; }").arg(name, colour.name()));
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(child);
    return f;
}

} // namespace

TPageOBDAdaptation::TPageOBDAdaptation(TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage("PageOBDAdaptation", true, parent), FLogic(logic), FController(controller), FOBD(OBDModuleOf(logic)) {
    // FBody fills the page through this layout; the warning frame is made later as a second child
    // of PnlPage, outside any layout.
    auto* outer = new QVBoxLayout(PnlPage());
    outer->setContentsMargins(0, 0, 0, 0);
    FBody = new QWidget(PnlPage());
    FBody->setObjectName("PnlOBDAdaptationBody");
    outer->addWidget(FBody);
    auto* page = new QHBoxLayout(FBody);
    page->setContentsMargins(8, 8, 8, 8);

    auto* settings = new QGroupBox(Q(_("Ezu - OBD System Adaptation")), FBody);
    settings->setObjectName("PnlOBDAdaptation");
    auto* sl = new QGridLayout(settings);
    int row = 0;
    // Builds the check box for kBits[i]; the caption is translated here, once, at construction.
    auto box = [&](int i) {
        auto* b = new QCheckBox(Q(_(kBits[i].caption)), settings);
        b->setObjectName(kBits[i].box);
        return b;
    };
    // The enable box is bold and spans all three columns of the grid.
    QCheckBox* enable = box(0);
    enable->setToolTip(Q(_("Enable/disable Ezu - OBD System Adaptation")));
    QFont bold = enable->font();
    bold.setBold(true);
    enable->setFont(bold);
    sl->addWidget(enable, row++, 0, 1, 3);
    sl->addWidget(Label("LblOBDAdaptType", _("Adaptation type"), settings), row, 0);
    auto* type = new QComboBox(settings);
    type->setObjectName("CmBOBDAdaptType");
    // The item order is what OBDAdaptTypeItem and OBDAdaptTypeValue map between when bound.
    type->addItems({Q(_("based on RPM and Tb")), Q(_("based on RPM"))});
    sl->addWidget(type, row++, 1, 1, 2);
    sl->addWidget(box(1), row, 0);
    auto* minRpm = new QComboBox(settings);
    minRpm->setObjectName("CmBOBDAdaptMinRPM");
    // Items come from the same value list MakeBindings uses to turn an index into a value, so both
    // stay in step.
    for (int v : OBDAdaptMinRPMValues()) minRpm->addItem(QString::number(v));
    sl->addWidget(minRpm, row++, 1);
    sl->addWidget(box(2), row, 0);
    auto* minTred = new QComboBox(settings);
    minTred->setObjectName("CmBOBDAdaptMinTred");
    for (int v : OBDAdaptMinTRedValues()) minTred->addItem(QString::number(v));
    sl->addWidget(minTred, row, 1);
    sl->addWidget(Label("LblOBDAdaptMinTredUnit", "[C.deg]", settings), row++, 2);
    // UpdateHighlight paints this panel red while the corrections are inverted.
    FPnlInverted = new QFrame(settings);
    FPnlInverted->setObjectName("PnlOBDCorrectionsInverted");
    auto* il = new QHBoxLayout(FPnlInverted);
    il->setContentsMargins(4, 2, 4, 2);
    il->addWidget(box(3));
    sl->addWidget(FPnlInverted, row++, 0, 1, 3);
    // Adds one row: caption, spin box and "[%]" unit, and stores the spin box at FUpDowns[i] for
    // the bindings and the range labels.
    auto upDown = [&](int i) {
        sl->addWidget(Label((std::string("Lbl") + (kUpDowns[i].name + 3)).c_str(), _(kUpDowns[i].caption), settings),
                      row, 0);
        auto* s = new QSpinBox(settings);
        s->setObjectName(kUpDowns[i].name);
        s->setRange(kUpDowns[i].min, kUpDowns[i].max);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // The position changes by the arrows only, as on a horizontal up-down.
        if (auto* edit = s->findChild<QLineEdit*>()) {
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
        }
        FUpDowns[static_cast<size_t>(i)] = s;
        sl->addWidget(s, row, 1);
        sl->addWidget(new QLabel("[%]", settings), row++, 2);
    };
    // Rows are laid out as max correction, box 4, the STFT pair with its range, box 5, then the
    // three LTFT up-downs with both LTFT ranges.
    upDown(5);
    sl->addWidget(box(4), row++, 0, 1, 3);
    upDown(0);
    upDown(1);
    sl->addWidget(Label("LblOBDAdaptStFtRangeCaption", _("Acceptable range of STFT"), settings), row++, 0, 1, 3);
    // Left empty here; UpdateRangeLabels fills it from the spin boxes.
    FLblStFt = Label("LblOBDAdaptStFtValue", "", settings);
    sl->addWidget(FLblStFt, row++, 0, 1, 3);
    sl->addWidget(box(5), row++, 0, 1, 3);
    upDown(2);
    upDown(3);
    upDown(4);
    sl->addWidget(Label("LblOBDAdaptLtFtB1RangeCaption", _("Acceptable range of LTFT B1"), settings), row, 0, 1, 3);
    ++row;
    FLblLtFtB1 = Label("LblOBDAdaptLtFtB1Value", "", settings);
    sl->addWidget(FLblLtFtB1, row++, 0, 1, 3);
    sl->addWidget(Label("LblOBDAdaptLtFtB2RangeCaption", _("Acceptable range of LTFT B2"), settings), row, 0, 1, 3);
    ++row;
    FLblLtFtB2 = Label("LblOBDAdaptLtFtB2Value", "", settings);
    sl->addWidget(FLblLtFtB2, row++, 0, 1, 3);
    sl->setRowStretch(row, 1);
    page->addWidget(settings, 2);

    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    FChBShowTables = new QCheckBox(Q(_("Show Ezu tables")), FBody);
    FChBShowTables->setObjectName("AChBEzuAdaptTable");
    FChBShowTables->setToolTip(Q(_("Show correction values in Ezu tables")));
    buttons->addWidget(FChBShowTables);
    buttons->addStretch(1);
    auto* banks = new QPushButton(Q(_("Banks...")), FBody);
    banks->setObjectName("BtnConfGasInjectorsBanks");
    buttons->addWidget(banks);
    auto* reset = new QPushButton(Q(_("Reset")), FBody);
    reset->setObjectName("BtBOBDAdaptClearCorrs");
    reset->setToolTip(Q(_("Reset Ezu - OBD System Adaptation")));
    buttons->addWidget(reset);
    right->addLayout(buttons);
    auto* actual = new QGridLayout;
    actual->addWidget(Label("LblOBDActCorrsB1", _("Ezu actual correction B1 [%]:"), FBody), 0, 0);
    FLblActB1 = Label("LblOBDActCorrsB1Value", "-----", FBody);
    FLblActB1->setFont(bold);
    actual->addWidget(FLblActB1, 0, 1);
    actual->addWidget(Label("LblOBDActCorrsB2", _("Ezu actual correction B2 [%]:"), FBody), 1, 0);
    FLblActB2 = Label("LblOBDActCorrsB2Value", "-----", FBody);
    FLblActB2->setFont(bold);
    actual->addWidget(FLblActB2, 1, 1);
    actual->setColumnStretch(2, 1);
    right->addLayout(actual);
    auto* tables = new QWidget(FBody);
    tables->setObjectName("APnlOBDAdaptTables");
    auto* tl = new QVBoxLayout(tables);
    tl->setContentsMargins(0, 0, 0, 0);
    FLblBank1 = Label("LblOBDCorrsBank1", "BANK 1 (Inj: 1, 2, 3, 4)", tables);
    FLblBank1->setFont(bold);
    tl->addWidget(FLblBank1);
    // Bank 1 is framed green and bank 2 blue; the frames, not the grids, are what
    // TablesVisibilityChanged shows and hides.
    FGridB1 = MakeGrid("AStGOBDAdaptB1", "Ezu table - Bank 1", tables);
    FPnlGridB1 = Bordered("APnlOBDAdaptB1", FGridB1, QColor(0, 160, 0), tables);
    tl->addWidget(FPnlGridB1, 1);
    FLblBank2 = Label("LblOBDCorrsBank2", "BANK 2 (Inj: 5, 6, 7, 8)", tables);
    FLblBank2->setFont(bold);
    tl->addWidget(FLblBank2);
    FGridB2 = MakeGrid("AStGOBDAdaptB2", "Ezu table - Bank 2", tables);
    FPnlGridB2 = Bordered("APnlOBDAdaptB2", FGridB2, QColor(0, 0, 200), tables);
    tl->addWidget(FPnlGridB2, 1);
    // Between the actual corrections and the tables the OBD status covers neither the settings
    // nor a row of the tables.
    FOverlay = new TOBDStatusOverlay(FBody, true);
    right->addWidget(FOverlay);
    right->addWidget(tables, 1);
    page->addLayout(right, 3);

    // The warning floats over the page at a fixed place and starts hidden; UpdateGUIToHardware
    // decides when it shows.
    FWarning = new QFrame(PnlPage());
    FWarning->setObjectName("AdvPanelOBDAdaptUnavail");
    FWarning->setStyleSheet("#AdvPanelOBDAdaptUnavail { background: rgb(255, 230, 150); border: 1px solid gray; }");
    auto* wl = new QVBoxLayout(FWarning);
    auto* wt = Label("AdvPanelOBDAdaptUnavailTitle", _("Warning!"), FWarning);
    wt->setFont(bold);
    wl->addWidget(wt);
    FWarningLabel = Label("AdvLblOBDAdaptUnavail", "", FWarning);
    wl->addWidget(FWarningLabel);
    FWarning->setGeometry(200, 120, 380, 120);
    FWarning->hide();

    // clicked fires only on a user click or click(), not on setChecked, so the constructor applies
    // the initial state itself below.
    connect(FChBShowTables, &QCheckBox::clicked, this, [this](bool on) { TablesVisibilityChanged(on); });
    // Without a controller the Banks and Reset buttons do nothing.
    connect(banks, &QPushButton::clicked, this, [this] {
        if (FController != nullptr) FController->ShowBanksConfigDialog();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        if (FController != nullptr) FController->ActOBDAdaptResetExecute();
    });

    // Fills the warning text and the range labels from the spin boxes' values before any binding
    // exists.
    RetranslateUI();
    // Called from the base constructor, this runs the base version only; TsPageOBDAdaptation
    // repeats it for its logo.
    TablesVisibilityChanged(FChBShowTables->isChecked());
    // Without the logic or the OBD module no control is bound and the page shows only its default
    // values.
    if (FLogic != nullptr && FOBD != nullptr) MakeBindings();
    AfterCreation(logic);
}

// Overlays go first, then the bindings; without the logic none were made.
TPageOBDAdaptation::~TPageOBDAdaptation() {
    RemoveControlOverlays(this);
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

// Only the framed grids hide; the bank captions stay in place.
void TPageOBDAdaptation::TablesVisibilityChanged(bool shown) {
    FPnlGridB1->setVisible(shown);
    FPnlGridB2->setVisible(shown);
}

// A variable the UI state lacks is skipped, leaving its control unbound but still on the page.
void TPageOBDAdaptation::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateOBD& ui = FOBD->UIState();
    // Each configuration box is bound to its bit as a boolean "Checked", written back on a click.
    for (const TBitBox& bit : kBits)
        if (TVariable* v = ui.FindVariable(bit.variable))
            engine.Bind(*v, *TQtBoundControl::For(PnlPage()->findChild<QCheckBox*>(bit.box)), "Checked", {boReadWrite, boBoolValue},
                        "OnClick", kCategory);
    for (size_t i = 0; i < std::size(kUpDowns); ++i) {
        TVariable* v = ui.FindVariable(kUpDowns[i].variable);
        QSpinBox* s = FUpDowns[i];
        if (v == nullptr) continue;
        // Only the first five up-downs feed the range labels; see kUpDowns.
        const bool ranges = i < 5;
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(s),
            [this, s, v, ranges](const TVariableChange&) {
                {
                    // The blocker keeps setValue from raising valueChanged, so showing the
                    // variable's value is not taken for a user change and written back.
                    const QSignalBlocker block(s);
                    s->setValue(UserRead([v] { return v->IntValue(); }));
                }
                if (ranges) UpdateRangeLabels();
            },
            [this, s, v, ranges](const TVariableChange&) {
                // The user's value goes to the variable, then the range labels follow the spin
                // boxes.
                UserSetIntValue(*v, s->value());
                if (ranges) UpdateRangeLabels();
            },
            "OnChange", kCategory);
    }
    // lists and listVars pair up by index: the min RPM combo with OBDAdaptMinRPM_EE, the min Tred
    // combo with OBDAdaptMinTRed_EE.
    const std::pair<const char*, std::span<const int>> lists[] = {
        {"CmBOBDAdaptMinRPM", OBDAdaptMinRPMValues()}, {"CmBOBDAdaptMinTred", OBDAdaptMinTRedValues()}};
    const char* listVars[] = {"OBDAdaptMinRPM_EE", "OBDAdaptMinTRed_EE"};
    for (size_t i = 0; i < 2; ++i) {
        TVariable* v = ui.FindVariable(listVars[i]);
        auto* cmb = PnlPage()->findChild<QComboBox*>(lists[i].first);
        const std::span<const int> values = lists[i].second;
        if (v == nullptr) continue;
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(cmb),
            [cmb, v, values](const TVariableChange&) {
                const QSignalBlocker block(cmb);
                // OBDAdaptListItem turns the stored value into the combo index within the same
                // value list.
                cmb->setCurrentIndex(OBDAdaptListItem(values, UserRead([v] { return v->IntValue(); })));
            },
            [cmb, v, values](const TVariableChange&) {
                const int item = cmb->currentIndex();
                // currentIndex is -1 with no selection; that and any index past the list write
                // nothing.
                if (item >= 0 && static_cast<size_t>(item) < values.size()) UserSetIntValue(*v, values[static_cast<size_t>(item)]);
            },
            "OnChange", kCategory);
    }
    if (TVariable* v = ui.FindVariable("OBDAdaptType")) {
        auto* cmb = PnlPage()->findChild<QComboBox*>("CmBOBDAdaptType");
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(cmb),
            [cmb, v](const TVariableChange&) {
                const QSignalBlocker block(cmb);
                cmb->setCurrentIndex(OBDAdaptTypeItem(UserRead([v] { return v->IntValue(); })));
            },
            [cmb, v](const TVariableChange&) { UserSetIntValue(*v, OBDAdaptTypeValue(cmb->currentIndex())); }, "OnChange",
            kCategory);
    }
    FOverlay->Bind(engine, ui, kCategory);

    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TUIStateTesk& tui = tesk.UIState();
    // Cells bind to variables named by bank, row and column, e.g. bank 2, row 1, column 3 gives
    // "OBDAdaptTableB2_13"; each change updates just that cell.
    for (int bank = 1; bank <= 2; ++bank)
        for (int r = 0; r < kOBDAdaptTableSize; ++r)
            for (int c = 0; c < kOBDAdaptTableSize; ++c) {
                TVariable* v = tui.FindVariable(Format("OBDAdaptTableB%d_%d%d", {bank, r, c}));
                if (v == nullptr) continue;
                engine.BindReadOnly(*v, *TQtBoundControl::For(Grid(bank)),
                                    [this, bank, r, c](const TVariableChange&) { CellChanged(bank, r, c); }, kCategory);
            }
    // The actual corrections appear as the formatted variable value in the label's caption.
    const TBindOptions caption{boReadOnly, boFormatted};
    if (TVariable* v = tui.FindVariable("RealActualOBDAdaptCorrValB1"))
        engine.Bind(*v, *TQtBoundControl::For(FLblActB1), "Caption", caption, {}, kCategory);
    if (TVariable* v = tui.FindVariable("RealActualOBDAdaptCorrValB2"))
        engine.Bind(*v, *TQtBoundControl::For(FLblActB2), "Caption", caption, {}, kCategory);
    // One variable drives both bank captions; its change replaces the fixed constructor text with
    // the module's injector list for each bank.
    if (TVariable* v = tui.FindVariable("BankInjectorBits")) {
        engine.BindReadOnly(*v, *TQtBoundControl::For(FLblBank1),
                            [this, &tesk](const TVariableChange&) { FLblBank1->setText(Q(tesk.GetBankInjectorsString(1))); },
                            kCategory);
        engine.BindReadOnly(*v, *TQtBoundControl::For(FLblBank2),
                            [this, &tesk](const TVariableChange&) { FLblBank2->setText(Q(tesk.GetBankInjectorsString(2))); },
                            kCategory);
    }
}

// The cell text comes from the formatted variable value and the device release, through
// OBDAdaptCellText.
void TPageOBDAdaptation::CellChanged(int bank, int row, int column) {
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    TVariable& v = GetOBDAdaptTable(tesk.UIState(), bank, row, column);
    Grid(bank)->item(row, column)->setText(Q(OBDAdaptCellText(UserReadFormatted(v), Release())));
}

// Reads the spin boxes rather than the variables, so it works before and without bindings; both
// LTFT banks share the range at index 4.
void TPageOBDAdaptation::UpdateRangeLabels() {
    const auto value = [this](int i) { return FUpDowns[static_cast<size_t>(i)]->value(); };
    FLblStFt->setText(Q(OBDAdaptRangeText("STFT [%]:", value(0), value(1))));
    FLblLtFtB1->setText(Q(OBDAdaptRangeText("LTFT B1 [%]:", value(2), value(4))));
    FLblLtFtB2->setText(Q(OBDAdaptRangeText("LTFT B2 [%]:", value(3), value(4))));
}

// Without the logic there are no RPM or Tb to place, so nothing is marked.
void TPageOBDAdaptation::UpdateHighlight() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const auto [rpm, tb] = UserRead([&tesk] {
        return std::pair{tesk.UIState().Var("RealRPM").DoubleValue(), tesk.UIState().Var("RealAvgTb").IntValue()};
    });
    // OBDAdaptColumn and OBDAdaptRow count from 1; subtracting 1 gives the table index.
    const int column = OBDAdaptColumn(rpm) - 1;
    const int row = OBDAdaptRow(tb) - 1;
    // Only when the cell moves: the old cell's background is cleared and the new one painted in
    // both grids.
    if (column != FColumn || row != FRow) {
        for (QTableWidget* g : {FGridB1, FGridB2}) {
            g->item(FRow, FColumn)->setBackground(QBrush());
            g->item(row, column)->setBackground(QColor(166, 202, 240));
        }
        FColumn = column;
        FRow = row;
    }
    if (FOBD == nullptr) return;
    // The "color" property holds the last colour applied, so the style sheet is set again only
    // when it changes.
    const bool inverted = UserRead([this] { return FOBD->UIState().IntValueOf("OBDConfig_1_EE_isCorrectionsInverted") != 0; });
    const QColor colour = inverted ? QColor(255, 0, 0) : palette().color(QPalette::Window);
    if (FPnlInverted->property("color").value<QColor>() != colour) {
        FPnlInverted->setProperty("color", colour);
        FPnlInverted->setStyleSheet(QString("#PnlOBDCorrectionsInverted { background: %1; }").arg(colour.name()));
    }
}

// Empty without the logic; CellChanged and UpdateGUIToHardware pass this on to their rules.
std::string TPageOBDAdaptation::Release() const {
    return FLogic != nullptr ? FLogic->Setup().Tesk().DeviceReleaseText() : std::string();
}

// A null control means resize all; any control other than the two grids is ignored.
void TPageOBDAdaptation::UpdateControlSize(QWidget* control) {
    if (control != nullptr && control != FGridB1 && control != FGridB2) return;
    for (QTableWidget* g : {FGridB1, FGridB2}) {
        // The header column takes a fifth of the width, and never less than the corner label's text
        // ("Tb\Rpm", which sits over it) needs.
        const int w = g->viewport()->width() + g->verticalHeader()->width();
        auto* corner = g->findChild<QLabel*>(g->objectName() + "Corner");
        const int cornerText = corner != nullptr ? corner->sizeHint().width() + 4 : 0;
        g->verticalHeader()->setFixedWidth(std::max(w / 5, cornerText));
        // The corner label covers exactly the cell where the header column meets the header row.
        if (corner != nullptr) corner->setGeometry(0, 0, g->verticalHeader()->width(), g->horizontalHeader()->height());
    }
}

void TPageOBDAdaptation::RetranslateUI() {
    // The text's CRLF breaks become plain line feeds for the label.
    FWarningLabel->setText(Q(OBDAdaptUnavailableText()).replace("\r\n", "\n"));
    UpdateRangeLabels();
}

// An active page asks the polling thread for both tables; OBD debug state is excluded whether or
// not the page is active.
void TPageOBDAdaptation::SetThreadOptions(bool pageActive) {
    if (FLogic == nullptr) return;
    TManager& manager = FLogic->Manager();
    TThreadOptions options = manager.ThreadOptions();
    if (pageActive) {
        options.Include(optOBDAdaptTableB1);
        options.Include(optOBDAdaptTableB2);
        options.Exclude(optOBDDebugState);
    } else {
        options.Exclude(optOBDAdaptTableB1);
        options.Exclude(optOBDAdaptTableB2);
        options.Exclude(optOBDDebugState);
    }
    manager.SetThreadOptions(options);
}

// Only Read, Write and Standard belong to this page; with perform false the answer just says the
// button is handled.
bool TPageOBDAdaptation::SettingsAction(TSettingsButton button, bool perform) {
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    // Handled but not performed when the logic or the OBD module is missing.
    if (!perform || FLogic == nullptr || FOBD == nullptr) return true;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    if (button == sbRead)
        OBDAdaptationRead(*FOBD, tesk);
    else if (button == sbWrite)
        OBDAdaptationWrite(*FOBD, tesk);
    else
        FLogic->SetStandardSettings(TSectionNames{snOBDSettings});
    return true;
}

// Compatible only with an OBD module, online mode and a compatible module; the gates then enable
// or disable the page's controls by release.
void TPageOBDAdaptation::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    const bool compatible = FOBD != nullptr && !FLogic->OffLineMode() && FOBD->ModuleCompatible();
    const std::string release = Release();
    ApplyReleaseGates(PnlPage(), EvaluateReleaseGates(OBDAdaptationGates(), compatible, release));
    // The warning shows for a compatible module whose release is below "C"; raising it keeps it
    // above the page body it overlaps.
    FWarning->setVisible(compatible && !ReleaseAtLeast(release, "C"));
    if (FWarning->isVisible()) FWarning->raise();
}

// Refreshes nothing while the page is hidden; when active, the two tables and the OBD settings are
// copied from the device state.
void TPageOBDAdaptation::UpdateUI(bool pageActive) {
    if (!pageActive || FLogic == nullptr) return;
    FLogic->CopySectionsFromDevState(TSectionNames{snAppOBDAdaptTableB1, snAppOBDAdaptTableB2, snOBDSettings},
                                     TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
}

// Builds the whole base page first, then adds the logo into its tables panel.
TsPageOBDAdaptation::TsPageOBDAdaptation(TLogic* logic, TController* controller, QWidget* parent)
    : TPageOBDAdaptation(logic, controller, parent) {
    // The page keeps the name it registers and is opened under.
    // Our own logo: a drawn badge, so no picture file is needed.
    class TLogo : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        // Draws a shaded circle inside a 10-pixel inset: at the minimum 227x280 size the inset is
        // 207x260, so side is 207, "Ezu" is 64 pixels high and "OBD" 14, both centred on the
        // circle with their offsets.
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r = QRectF(rect()).adjusted(10, 10, -10, -10);
            const qreal side = std::min(r.width(), r.height());
            const QRectF circle(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            QRadialGradient g(circle.center(), side / 2);
            g.setColorAt(0, QColor(90, 200, 90));
            g.setColorAt(1, QColor(0, 110, 40));
            p.setBrush(g);
            p.setPen(QPen(QColor(0, 70, 20), 3));
            p.drawEllipse(circle);
            QFont f = font();
            f.setBold(true);
            f.setPixelSize(static_cast<int>(side / 3.2));
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(circle.adjusted(0, -side / 10, 0, -side / 10), Qt::AlignCenter, "Ezu");
            f.setPixelSize(static_cast<int>(side / 14));
            p.setFont(f);
            p.drawText(circle.adjusted(0, side / 3, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter, "OBD");
        }
    };
    // The logo's parent is the tables panel, found by the name the base constructor gave it.
    FLogo = new TLogo(PnlPage()->findChild<QWidget*>("APnlOBDAdaptTables"));
    FLogo->setObjectName("PnlKovaEzuLogo");
    FLogo->setMinimumSize(227, 280);
    // Index 2 in the tables layout comes after the bank 1 caption and the bank 1 frame, so the
    // logo sits between the two banks.
    if (auto* layout = qobject_cast<QVBoxLayout*>(FLogo->parentWidget()->layout())) layout->insertWidget(2, FLogo, 1);
    // Repeats the base constructor's call, which could not reach this override, so the logo starts
    // in the right state.
    TablesVisibilityChanged(ShowTablesBox()->isChecked());
}

// The logo is shown exactly while the tables are hidden.
void TsPageOBDAdaptation::TablesVisibilityChanged(bool shown) {
    TPageOBDAdaptation::TablesVisibilityChanged(shown);
    if (FLogo != nullptr) FLogo->setVisible(!shown);
}

} // namespace tesk
