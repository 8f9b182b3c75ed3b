/*
 * Builds and drives a dialog that picks which OBD trouble codes are cleared automatically. It
 * shows an allowed-codes list and a selected-codes list, with status lamps, warning memos and a
 * firmware warning panel, all bound to OBD module variables through the binding engine. The
 * selection lives in a function-local static vector that every dialog instance shares. It is
 * written to the OBDACEUserTable slot variables only where a slot differs, and changes to those
 * slots flow back through SlotChanged. After each change RefreshMarks recomputes the taken marks,
 * the Select button state and the room colour. With no OBD module, no bindings are made and the
 * code actions beep or do nothing.
 */
#include "Pages/DlgOBDAutoClear.h"

#include "Application/core/Controller.h"
#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/History.h"
#include "Services/Translation.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"
#include "Services/TranslationMark.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Tag for every binding made here, so that FormShow can force the current values of exactly this
// dialog's bindings.
constexpr const char* kCategory = "DlgOBDAutoClear";
// Item data role that holds whether an allowed code is already selected. RefreshMarks sets it and
// the delegate greys such rows. Items without it read as false, so they count as selectable.
constexpr int kTakenRole = Qt::UserRole + 1;

// The object name matters: MakeBindings later finds the status labels and lamps by these names
// through findChild.
QLabel* Label(const char* name, const std::string& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(Q(text), parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Code in bold in the code colour, then the description; the selected list prefixes the
// clearing count of the code's slot.
class TCodesDelegate : public QStyledItemDelegate {
public:
    // selectedList turns on the red description and the count prefix. count maps a list row to
    // that slot's clearing count and is only called for the selected list.
    TCodesDelegate(bool selectedList, std::function<int(int row)> count, QObject* parent)
        : QStyledItemDelegate(parent), FSelectedList(selectedList), FCount(std::move(count)) {}

    // Draws the background first, yellow when selected. Then it draws the bold head "prefix code:
    // " and puts the description in the rest of the rect.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? QColor(255, 255, 0) : option.palette.color(QPalette::Base));
        const bool canSelect = !index.data(kTakenRole).toBool();
        const QColor codeColour = canSelect ? QColor(0, 0, 0) : QColor(128, 128, 128);
        const QColor descColour =
            FSelectedList ? QColor(255, 0, 0) : canSelect ? QColor(0, 0, 255) : QColor(128, 128, 128);
        // The allowed list always passes a count of 0, so FCount is never called for it.
        const TOBDACEItemText text =
            OBDACEItemText(index.data().toString().toStdString(), FSelectedList, FSelectedList ? FCount(index.row()) : 0);
        QRect r = option.rect.adjusted(2, 0, -2, 0);
        const Qt::Alignment align = Qt::AlignVCenter | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(codeColour);
        const QString head = Q(text.prefix + text.code + ": ");
        p->drawText(r, align | Qt::TextSingleLine, head);
        // The head's width is cut from the leading edge, so the description starts right after the
        // head in both text directions. In right-to-left the right edge moves left instead.
        const int w = QFontMetrics(bold).horizontalAdvance(head);
        if (option.direction == Qt::RightToLeft)
            r.setRight(r.right() - w);
        else
            r.setLeft(r.left() + w);
        p->setFont(option.font);
        p->setPen(descColour);
        p->drawText(r, align | Qt::TextSingleLine, Q(text.description));
        // Pairs with save() so that the font and pen changed here do not carry over to the next
        // item painted.
        p->restore();
    }

private:
    bool FSelectedList;
    std::function<int(int)> FCount;
};

} // namespace

// Function-local static: it outlives each dialog. FullRebuild replaces it only when its size no
// longer matches the code source.
std::vector<uint16_t>& TDlgOBDAutoClear::AllowedCodes() {
    static std::vector<uint16_t> codes;
    return codes;
}

// Also static. A newly opened dialog therefore starts with the selection that the last one left,
// until slot changes or actions alter it.
std::vector<uint16_t>& TDlgOBDAutoClear::SelectedCodes() {
    static std::vector<uint16_t> codes;
    return codes;
}

// OBDModuleOf may give null. Every member that uses FOBD checks it, except WriteSlots and
// MakeBindings, whose callers check first.
TDlgOBDAutoClear::TDlgOBDAutoClear(TLogic& logic, TController* controller,
                                   std::function<QAction*(const std::string&)> actions, QWidget* owner)
    : TSettingsDialog(logic, snOBDSettings, std::move(actions), owner), FController(controller), FOBD(OBDModuleOf(&logic)) {
    setObjectName("DlgOBDAutoClear");
    setWindowTitle(Q(_("Automatically clear OBD errors")));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    resize(820, 560);
    auto* column = new QVBoxLayout(this);
    FBody = new QWidget(this);
    FBody->setObjectName("PnlBody");
    column->addWidget(FBody, 1);
    auto* body = new QGridLayout(FBody);
    body->setContentsMargins(0, 0, 0, 0);

    // Index 0 is disabled and 1 is enabled. The index is bound two ways to OBDAutoClearErrorsType
    // in MakeBindings.
    auto* type = new QComboBox(FBody);
    type->setObjectName("CmBOBDACEtype");
    type->addItems({Q(_("Auto-Clear - disabled")), Q(_("Auto-Clear - enabled"))});
    body->addWidget(type, 0, 0);
    // Plain until UpdatePetrolNotice styles it red on black.
    FLblPetrol = Label("LblOBDACEwarnPetrol", _("NOTICE! Auto-Clear does not work on PETROL"), FBody, true);
    FLblPetrol->setAlignment(Qt::AlignCenter);
    body->addWidget(FLblPetrol, 0, 1, 1, 2);

    // Both lists share this setup. The count lambda maps row 0 to OBDACEcntUserTable1, row 1 to
    // OBDACEcntUserTable2, and so on. It gives 0 when there is no module or no such variable.
    const auto list = [this](const char* name, bool selectedList) {
        auto* l = new QListWidget(FBody);
        l->setObjectName(name);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setUniformItemSizes(true);
        l->setItemDelegate(new TCodesDelegate(
            selectedList,
            [this](int row) {
                if (FOBD == nullptr) return 0;
                TVariable* v = FOBD->UIState().FindVariable(Format("OBDACEcntUserTable%d", {row + 1}));
                return v != nullptr ? UserRead([v] { return v->IntValue(); }) : 0;
            },
            l));
        // This grey is the "room left" colour. RefreshMarks sets it back, or switches to the
        // button colour when the slots are full.
        QPalette pal = l->palette();
        pal.setColor(QPalette::Base, QColor(227, 227, 227));
        l->setPalette(pal);
        return l;
    };
    body->addWidget(Label("LblAllowedCodes", _("Allowed codes:"), FBody, true), 1, 0);
    FAllowed = list("LiBAllowedCodes", false);
    body->addWidget(FAllowed, 2, 0, 3, 1);
    auto* middle = new QVBoxLayout;
    FBtnSelect = new QPushButton(Q(_("-> Select ->")), FBody);
    FBtnSelect->setObjectName("BtnSelectCodes");
    auto* remove = new QPushButton(Q(_("Remove selected")), FBody);
    remove->setObjectName("BtnRemoveCodes");
    auto* removeAll = new QPushButton(Q(_("Remove all")), FBody);
    removeAll->setObjectName("BtnRemoveAllCodes");
    auto* counters = new QPushButton(Q(_("Clear error counters")), FBody);
    counters->setObjectName("BtnOBDACEClearCodesAndCounters");
    middle->addStretch(1);
    // Select, Remove and Remove all sit centred between the two stretches, and the counters button
    // sits below the lower stretch.
    for (QPushButton* b : {FBtnSelect, remove, removeAll}) middle->addWidget(b);
    middle->addStretch(1);
    middle->addWidget(counters);
    body->addLayout(middle, 2, 1, 3, 1);
    body->addWidget(Label("LblSelectedCodes", _("Selected codes:"), FBody, true), 1, 2);
    FSelected = list("LiBSelectedCodes", true);
    body->addWidget(FSelected, 2, 2);
    auto* count = new QHBoxLayout;
    count->addWidget(Label("LblSupportedCountCaption", _("Maximum number of selected codes:"), FBody));
    FLblSupportedCount = Label("LblSupportedCount", "10", FBody, true);
    count->addWidget(FLblSupportedCount);
    count->addStretch(1);
    body->addLayout(count, 3, 2);
    // Shown by RefreshMarks only while the maximum from the module is below kOBDACESlots.
    FPnlSupportedCountMax = new QWidget(FBody);
    FPnlSupportedCountMax->setObjectName("PnlSupportedCountMax");
    auto* maxl = new QHBoxLayout(FPnlSupportedCountMax);
    maxl->setContentsMargins(0, 0, 0, 0);
    maxl->addWidget(Label("LblSupportedCountMaxCaption", _("NOTICE! Newest firmware supports maximum codes:"), FPnlSupportedCountMax));
    maxl->addWidget(Label("LblSupportedCountMax", "10", FPnlSupportedCountMax, true));
    maxl->addStretch(1);
    FPnlSupportedCountMax->hide();
    body->addWidget(FPnlSupportedCountMax, 4, 2);

    auto* status = new QGroupBox(FBody);
    status->setObjectName("PnlOBDACEStatus");
    auto* sl = new QGridLayout(status);
    // The "-" lamp and FActivity share one grid cell. FActivity starts hidden, and its binding
    // shows it over the "-" lamp while auto-clear is active.
    auto* off = new TRoundIndicator(status);
    off->setObjectName("PnlOBDACEDisabled");
    off->SetCaption("-");
    off->setToolTip(Q(_("Auto-Clear disabled")));
    off->setFixedSize(30, 30);
    sl->addWidget(off, 0, 0, 2, 1);
    FActivity = new TRoundIndicator(status);
    FActivity->setObjectName("PnlOBDACEActivity");
    FActivity->SetCaption("OK");
    FActivity->setToolTip(Q(_("Auto-Clear activity indicator")));
    FActivity->setFixedSize(30, 30);
    FActivity->hide();
    sl->addWidget(FActivity, 0, 0, 2, 1);
    // N_ only marks the strings. _ translates them in the loop below. The value labels take the
    // bare names, which MakeBindings looks up, and the captions get a "Caption" suffix.
    const std::pair<const char*, const char*> cells[] = {
        {"LblOBDACEStatus", N_("Auto-Clear status")},
        {"LblOBDStatusCntOK", N_("Cleared")},
        {"LblOBDStatusCntERR", N_("Errors")}};
    for (int i = 0; i < 3; ++i) {
        // The temporary string from c_str lives until the end of the full expression, which covers
        // the whole Label call that copies the name.
        auto* c = Label((std::string(cells[i].first) + "Caption").c_str(), _(cells[i].second), status);
        c->setAlignment(Qt::AlignCenter);
        sl->addWidget(c, 0, i + 1);
        auto* v = Label(cells[i].first, "-----", status, true);
        v->setAlignment(Qt::AlignCenter);
        sl->addWidget(v, 1, i + 1);
    }
    body->addWidget(status, 5, 0, 1, 3);

    auto* warnings = new QGroupBox(Q(_("Warnings")), FBody);
    warnings->setObjectName("GrBOBDACEWarnings");
    auto* wl = new QHBoxLayout(warnings);
    // Read-only memo with its height capped, tinted with the given base colour.
    const auto memo = [warnings](const char* name, const QColor& colour) {
        auto* m = new QPlainTextEdit(warnings);
        m->setObjectName(name);
        m->setReadOnly(true);
        m->setMaximumHeight(52);
        QPalette pal = m->palette();
        pal.setColor(QPalette::Base, colour);
        m->setPalette(pal);
        return m;
    };
    // All three memos share one cell. The grey empty memo stays beneath, and the notice and
    // warning memos cover it whenever their bindings show them.
    auto* stack = new QGridLayout;
    stack->addWidget(memo("MemACEinfoEmpty", QColor(212, 212, 212)), 0, 0);
    FMemNotice = memo("MemACEinfoNotice", QColor(255, 255, 128));
    FMemNotice->hide();
    stack->addWidget(FMemNotice, 0, 0);
    FMemWarning = memo("MemACEinfoWarning", QColor(255, 120, 120));
    FMemWarning->hide();
    stack->addWidget(FMemWarning, 0, 0);
    wl->addLayout(stack, 1);
    // Only the "none" lamp starts visible. The notice and warning lamps are toggled by the memo
    // bindings, which find them by these names.
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        QColor colour;
    } lamps[] = {{"PnlOBDACEinfoNone", "-", N_("No warnings"), QColor(192, 192, 192)},
                 {"PnlOBDACEinfoNotice", "?", N_("Auto-Clear notification"), QColor(255, 255, 0)},
                 {"PnlOBDACEinfoWarning", "!", N_("Auto-Clear warning"), QColor(255, 0, 0)}};
    for (const auto& lamp : lamps) {
        auto* r = new TRoundIndicator(warnings);
        r->setObjectName(lamp.name);
        r->SetCaption(lamp.caption);
        r->setToolTip(Q(_(lamp.hint)));
        r->SetFillColor(lamp.colour);
        r->setFixedSize(30, 30);
        if (std::string(lamp.name) != "PnlOBDACEinfoNone") r->hide();
        wl->addWidget(r);
    }
    body->addWidget(warnings, 6, 0, 1, 3);
    body->setColumnStretch(0, 1);
    body->setColumnStretch(2, 1);
    body->setRowStretch(2, 1);

    column->addWidget(MakeButtonPanel(/*standardBeforeWrite=*/true));

    // Floats at a fixed geometry outside any layout. UpdateGUIToHardware shows it only for a
    // compatible module whose firmware check fails.
    FWarningPanel = new QFrame(this);
    FWarningPanel->setObjectName("AdvPanelOBDAutoClearUnavail");
    FWarningPanel->setStyleSheet("#AdvPanelOBDAutoClearUnavail { background: rgb(255, 230, 150); border: 1px solid gray; }");
    auto* wpl = new QVBoxLayout(FWarningPanel);
    wpl->addWidget(Label("AdvPanelOBDAutoClearUnavailTitle", _("Warning!"), FWarningPanel, true));
    FWarningLabel = Label("AdvLblOBDAutoClearUnavail", "", FWarningPanel);
    wpl->addWidget(FWarningLabel);
    FWarningPanel->setGeometry(220, 180, 380, 140);
    FWarningPanel->hide();
    // A place of its own under the warnings: floating over the body it hid the middle buttons.
    FOverlay = new TOBDStatusOverlay(FBody, true);
    // Rows 0 to 6 are filled at this point, so rowCount() is 7 and the overlay gets row 7 below
    // the warnings.
    body->addWidget(FOverlay, body->rowCount(), 0, 1, 3);

    // A double click on an allowed code selects it, and a double click on a selected code removes
    // it, the same as the buttons.
    connect(FBtnSelect, &QPushButton::clicked, this, [this] { SelectCodes(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveCodes(false); });
    connect(removeAll, &QPushButton::clicked, this, [this] { RemoveCodes(true); });
    connect(FAllowed, &QListWidget::itemDoubleClicked, this, [this] { SelectCodes(); });
    connect(FSelected, &QListWidget::itemDoubleClicked, this, [this] { RemoveCodes(false); });
    // With no controller the button does nothing.
    connect(counters, &QPushButton::clicked, this, [this] {
        if (FController != nullptr) FController->OBDACEClearCodesAndCounters();
    });

    // Bindings need the module. FullRebuild and UpdateControlSize still run, so the lists show the
    // cached codes without one.
    if (FOBD != nullptr) MakeBindings();
    FullRebuild();
    UpdateControlSize(nullptr);
}

// The bindings are dropped in the destructor body, while the child widgets that their callbacks
// touch still exist. QObject deletes the children only afterwards.
TDlgOBDAutoClear::~TDlgOBDAutoClear() {
    FLogic.Bindings().UnbindControls(*TQtBoundControl::For(this));
    RemoveControlOverlays(this);
}

// With no module, every slot counts as usable. Otherwise the module's maximum is read under
// UserRead, with 10 when the variable has no value, and then clamped.
int TDlgOBDAutoClear::MaxIdx() const {
    if (FOBD == nullptr) return kOBDACESlots;
    return OBDACEClampMax(UserRead([this] { return FOBD->UIState().IntValueOf("ConstOBDACEUserTableMaxIdx", 10); }));
}

// Reads all slot variables under one lock, so the table is a single consistent snapshot. It stays
// zero-filled with no module, and each value is narrowed to uint16_t.
TOBDACESlots TDlgOBDAutoClear::Slots() const {
    TOBDACESlots table{};
    if (FOBD == nullptr) return table;
    TVariablesLockGuard lock(VariablesLock());
    for (int i = 0; i < kOBDACESlots; ++i)
        table[static_cast<size_t>(i)] = static_cast<uint16_t>(FOBD->UIState().IntValueOf(Format("OBDACEUserTable%d", {i + 1})));
    return table;
}

// The release is only queried when a module is present, online and compatible. Any other case is
// judged as obdAppRel_PASS.
TOBDACEFirmwareCheck TDlgOBDAutoClear::FirmwareCheck() const {
    const bool compatible = FOBD != nullptr && !FLogic.OffLineMode() && FOBD->ModuleCompatible();
    return OBDACEFirmwareCheck(compatible, compatible ? FOBD->CheckBothReleaseTeskandAdapter("J", "D") : obdAppRel_PASS);
}

void TDlgOBDAutoClear::MakeBindings() {
    TBindingEngine& engine = FLogic.Bindings();
    TUIStateOBD& ui = FOBD->UIState();
    auto* type = findChild<QComboBox*>("CmBOBDACEtype");
    // Two-way binding: the combo's ItemIndex follows the variable, and user edits write back
    // through OnChange as an int.
    engine.Bind(ui.Var("OBDAutoClearErrorsType"), *TQtBoundControl::For(type), "ItemIndex", {boReadWrite, boIntValue},
                "OnChange", kCategory);
    // The petrol notice depends on the active flag, so it is re-evaluated whenever this changes.
    engine.BindReadOnly(ui.LocalOBDAutoClrErrsActive(), *TQtBoundControl::For(FActivity),
                        [this, &ui](const TVariableChange&) {
                            FActivity->setVisible(UserRead([&ui] { return ui.LocalOBDAutoClrErrsActive().IntValue(); }) != 0);
                            UpdatePetrolNotice();
                        },
                        kCategory);
    TVariable& maxIdx = ui.Var("ConstOBDACEUserTableMaxIdx");
    engine.BindReadOnly(
        maxIdx, *TQtBoundControl::For(FLblSupportedCount),
        [this, &maxIdx](const TVariableChange&) {
            FLblSupportedCount->setText(Q(UserReadFormatted(maxIdx)));
            // When the maximum drops below the number selected, the whole selection is cleared,
            // not cut down. For example, 12 selected with a new maximum of 10 leaves none.
            if (MaxIdx() < static_cast<int>(SelectedCodes().size())) {
                SelectedCodes().clear();
                FillList(FSelected, SelectedCodes());
            }
            RefreshMarks();
        },
        kCategory);
    // i is 1-based. A slot value change reruns SlotChanged(i). A counter change only repaints,
    // because the delegate reads the counters at paint time.
    for (int i = 1; i <= kOBDACESlots; ++i) {
        engine.BindReadOnly(ui.Var(Format("OBDACEUserTable%d", {i})), *TQtBoundControl::For(FSelected),
                            [this, i](const TVariableChange&) { SlotChanged(i); }, kCategory);
        // Bound to the viewport, which is a separate control from FSelected's own binding.
        engine.BindReadOnly(ui.Var(Format("OBDACEcntUserTable%d", {i})), *TQtBoundControl::For(FSelected->viewport()),
                            [this](const TVariableChange&) { FSelected->viewport()->update(); }, kCategory);
    }
    const std::pair<const char*, const char*> labels[] = {{"OBDAutoClearErrorsState", "LblOBDACEStatus"},
                                                          {"OBDAutoClearErrorsCountOK", "LblOBDStatusCntOK"},
                                                          {"OBDAutoClearErrorsCountERR", "LblOBDStatusCntERR"}};
    for (const auto& [variable, label] : labels)
        engine.Bind(ui.Var(variable), *TQtBoundControl::For(findChild<QLabel*>(label)), "Caption",
                    {boReadOnly, boFormatted}, {}, kCategory);
    // The gas switch variable may be absent. Then no binding is made, and UpdatePetrolNotice
    // treats its absence as petrol.
    if (TVariable* gas = FLogic.Setup().Tesk().UIState().FindVariable("RealSwitchOn"))
        engine.BindReadOnly(*gas, *TQtBoundControl::For(FLblPetrol), [this](const TVariableChange&) { UpdatePetrolNotice(); },
                            kCategory);
    engine.BindReadOnly(ui.OBDACEinfoInProgress(), *TQtBoundControl::For(FActivity->parentWidget()),
                        [this, &ui](const TVariableChange&) {
                            // Non-zero in-progress fills the activity lamp green, otherwise grey.
                            FActivity->SetFillColor(UserRead([&ui] { return ui.OBDACEinfoInProgress().IntValue(); }) ? QColor(0, 255, 0)
                                                                                         : QColor(192, 192, 192));
                        },
                        kCategory);
    // The notice and warning variables each drive one lamp and one memo. Non-zero shows both with
    // the formatted text, and zero hides both and clears the memo.
    const std::tuple<TVariable*, const char*, QPlainTextEdit*> memos[] = {
        {&ui.OBDACEinfoNotice(), "PnlOBDACEinfoNotice", FMemNotice},
        {&ui.OBDACEinfoWarning(), "PnlOBDACEinfoWarning", FMemWarning}};
    for (const auto& [v, lamp, memo] : memos) {
        QWidget* indicator = findChild<QWidget*>(lamp);
        engine.BindReadOnly(*v, *TQtBoundControl::For(memo),
                            [v = v, indicator, memo = memo](const TVariableChange&) {
                                const auto [on, text] = UserRead([v] { return std::pair{v->IntValue() != 0, v->Formatted()}; });
                                indicator->setVisible(on);
                                memo->setVisible(on);
                                memo->setPlainText(on ? Q(text) : QString());
                            },
                            kCategory);
    }
    FOverlay->Bind(engine, ui, kCategory);
}

// Highlighted only when auto-clear is active and the gas switch is absent or zero. Both values are
// read inside one UserRead.
void TDlgOBDAutoClear::UpdatePetrolNotice() {
    TVariable* gas = FLogic.Setup().Tesk().UIState().FindVariable("RealSwitchOn");
    const auto [active, petrol] = UserRead([this, gas] {
        return std::pair{FOBD != nullptr && FOBD->UIState().LocalOBDAutoClrErrsActive().IntValue() != 0,
                         gas == nullptr || gas->IntValue() == 0};
    });
    if (active && petrol)
        FLblPetrol->setStyleSheet("QLabel { color: red; background: black; }");
    else
        FLblPetrol->setStyleSheet({});
}

// slot is 1-based and indexes the fresh table. The list is refilled only when OBDACESlotChanged
// returns a different selection, but the marks are always refreshed.
void TDlgOBDAutoClear::SlotChanged(int slot) {
    (void)slot;
    const TOBDACESlots table = Slots();
    const uint16_t value = table[static_cast<size_t>(slot - 1)];
    const std::vector<uint16_t> next = OBDACESlotChanged(SelectedCodes(), table, value, MaxIdx());
    if (next != SelectedCodes()) {
        SelectedCodes() = next;
        FillList(FSelected, SelectedCodes());
    }
    RefreshMarks();
}

// The allowed codes are rebuilt only on a size mismatch. An empty custom list is compared with
// kOBDBuiltinCodeCount, and otherwise the list's size is compared with the cache.
void TDlgOBDAutoClear::FullRebuild() {
    const std::vector<std::string> codeList =
        FLogic.Custom() != nullptr ? FLogic.Custom()->OBDErrorCodesList() : std::vector<std::string>{};
    if (codeList.empty() ? AllowedCodes().size() != static_cast<size_t>(kOBDBuiltinCodeCount)
                         : codeList.size() != AllowedCodes().size())
        AllowedCodes() = OBDACEAllowedCodes(codeList);
    FillList(FAllowed, AllowedCodes());
    FillList(FSelected, SelectedCodes());
    RefreshMarks();
}

// Items are reused in place, new ones appended and surplus ones deleted from the end. Each code is
// split into its high and low byte, so 0x0133 is passed as 0x01 and 0x33.
void TDlgOBDAutoClear::FillList(QListWidget* list, const std::vector<uint16_t>& codes) {
    const int current = list->currentRow();
    const TCustom* custom = FLogic.Custom();
    for (size_t i = 0; i < codes.size(); ++i) {
        const std::string code = TCustom::DecodeOBDTroubleCodes(static_cast<uint8_t>(codes[i] >> 8),
                                                                static_cast<uint8_t>(codes[i] & 0xFF));
        const QString text = Q(custom != nullptr ? custom->ExplainOBDErrorCode(code, false) : code);
        if (static_cast<int>(i) < list->count())
            list->item(static_cast<int>(i))->setText(text);
        else
            list->addItem(text);
    }
    while (list->count() > static_cast<int>(codes.size())) delete list->takeItem(list->count() - 1);
    // Appended items have no kTakenRole yet, so the marks are recomputed after each fill.
    RefreshMarks();
    // Puts the old current row back if it still exists, without changing the selection.
    if (current >= 0 && current < list->count()) list->setCurrentRow(current, QItemSelectionModel::NoUpdate);
}

// Marks are set only for rows that have both an item and a mark. Select needs free room under the
// maximum and a passing firmware check.
void TDlgOBDAutoClear::RefreshMarks() {
    if (FAllowed == nullptr) return;
    const std::vector<bool> marks = OBDACEMarks(AllowedCodes(), SelectedCodes());
    for (int i = 0; i < FAllowed->count() && static_cast<size_t>(i) < marks.size(); ++i)
        FAllowed->item(i)->setData(kTakenRole, static_cast<bool>(marks[static_cast<size_t>(i)]));
    const int max = MaxIdx();
    const bool room = OBDACERoom(Slots(), max);
    FBtnSelect->setEnabled(room && FirmwareCheck().passes);
    QPalette pal = FAllowed->palette();
    pal.setColor(QPalette::Base, room ? QColor(227, 227, 227) : palette().color(QPalette::Button));
    FAllowed->setPalette(pal);
    FAllowed->viewport()->update();
    FPnlSupportedCountMax->setVisible(max < kOBDACESlots);
}

// Only slots whose wanted value differs from the current snapshot are written. Unchanged slots
// therefore raise no variable changes.
void TDlgOBDAutoClear::WriteSlots() {
    const TOBDACESlots wanted = OBDACESlotsFromSelected(SelectedCodes());
    const TOBDACESlots now = Slots();
    for (int i = 0; i < kOBDACESlots; ++i)
        if (wanted[static_cast<size_t>(i)] != now[static_cast<size_t>(i)])
            UserSetIntValue(FOBD->UIState().Var(Format("OBDACEUserTable%d", {i + 1})), wanted[static_cast<size_t>(i)]);
}

// Beeps and returns when the action is not authorized, nothing is chosen or there is no module.
// The chosen rows are taken from the allowed list's selection.
void TDlgOBDAutoClear::SelectCodes() {
    TCommon& common = FLogic.CommonServices();
    std::vector<int> chosen;
    for (QListWidgetItem* item : FAllowed->selectedItems()) chosen.push_back(FAllowed->row(item));
    if (!FLogic.AuthorizedStandardAction() || chosen.empty() || FOBD == nullptr)
        return common.PlayBeep(TMsgDlgType::mtWarning);
    TTimersGuard timers(FLogic, "BtnSelectCodes");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every exit after this point, including an exception.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const TOBDACESelect result = OBDACESelect(SelectedCodes(), AllowedCodes(), chosen, MaxIdx());
    // An overflow or similar result beeps but still applies the returned selection.
    if (result.beep) common.PlayBeep(TMsgDlgType::mtWarning);
    SelectedCodes() = result.selected;
    // The slots are written before the list is refilled, so the marks computed during the fill see
    // the new slot values.
    WriteSlots();
    FillList(FSelected, SelectedCodes());
}

// Removing all with nothing selected returns silently. Removing selected rows with none valid
// beeps first, and rows out of range are skipped.
void TDlgOBDAutoClear::RemoveCodes(bool all) {
    TCommon& common = FLogic.CommonServices();
    if (!FLogic.AuthorizedStandardAction() || FOBD == nullptr) return common.PlayBeep(TMsgDlgType::mtWarning);
    TTimersGuard timers(FLogic, "BtnRemoveCodes");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const size_t before = SelectedCodes().size();
    std::vector<uint16_t> codes;
    if (all) {
        codes = SelectedCodes();
    } else {
        for (QListWidgetItem* item : FSelected->selectedItems()) {
            const int row = FSelected->row(item);
            if (row >= 0 && static_cast<size_t>(row) < SelectedCodes().size()) codes.push_back(SelectedCodes()[static_cast<size_t>(row)]);
        }
        if (codes.empty()) common.PlayBeep(TMsgDlgType::mtWarning);
    }
    if (codes.empty()) return;
    // Removal goes through the slot table and back, so the new selection takes the order and limit
    // of the slots.
    SelectedCodes() = OBDACESelectedFromSlots(OBDACERemove(OBDACESlotsFromSelected(SelectedCodes()), codes, MaxIdx()), MaxIdx());
    // The slots are written and the lists rebuilt only when the count actually changed.
    if (SelectedCodes().size() != before) {
        WriteSlots();
        FullRebuild();
    }
}

// Forcing the category's binding events fills the controls with the current values at once,
// without waiting for changes.
void TDlgOBDAutoClear::FormShow() {
    FLogic.UpdateActiveView(*this, true);
    UpdateGUIToHardware();
    FLogic.Bindings().ForceBindingEvents(kCategory);
}

// Only Read, Write and Standard are handled, and other buttons return false. With perform false,
// or with no module, it reports support without acting. Every action covers the OBD settings
// section alone.
bool TDlgOBDAutoClear::SettingsAction(TSettingsButton button, bool perform) {
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    if (!perform || FOBD == nullptr) return true;
    const TSectionNames sections{snOBDSettings};
    if (button == sbRead)
        FOBD->ReadConfig(sections);
    else if (button == sbWrite)
        FOBD->WriteConfig(sections);
    else
        FLogic.SetStandardSettings(sections);
    return true;
}

void TDlgOBDAutoClear::UpdateGUIToHardware() {
    const TOBDACEFirmwareCheck check = FirmwareCheck();
    const bool compatible = FOBD != nullptr && !FLogic.OffLineMode() && FOBD->ModuleCompatible();
    // The version hint only applies to a compatible module. Otherwise the body is enabled through
    // the other argument set, with no hint.
    if (compatible)
        EnableControls(FBody, check.passes, false, Q(_("Available from version:") + " " + check.version));
    else
        EnableControls(FBody, true, true, {});
    // CRLF breaks become LF for the QLabel.
    FWarningLabel->setText(Q(OBDACEUnavailableText(check)).replace("\r\n", "\n"));
    FWarningPanel->setVisible(compatible && !check.passes);
    // The panel sits outside any layout, so it is raised to stay above the body while shown.
    if (FWarningPanel->isVisible()) FWarningPanel->raise();
    RefreshMarks();
}

// Rebuilding refills the item texts in the current language. The warning text is recomputed from a
// fresh firmware check.
void TDlgOBDAutoClear::RetranslateUI() {
    FullRebuild();
    FWarningLabel->setText(Q(OBDACEUnavailableText(FirmwareCheck())).replace("\r\n", "\n"));
}

// A null control handles both lists, and any other control handles only the list it matches. The
// height is the font height plus 2, for example 14 + 2 = 16.
void TDlgOBDAutoClear::UpdateControlSize(QWidget* control) {
    // Static, so one log per list is shared by every dialog instance. The heights are reapplied
    // only when the logged height changes.
    static TOBDACEItemHeightLog logs[2];
    for (int k = 0; k < 2; ++k) {
        QListWidget* list = k == 0 ? FAllowed : FSelected;
        if (control != nullptr && control != list) continue;
        const int height = QFontMetrics(font()).height() + 2;
        // One pair of lines per height change: the history is a short ring.
        if (logs[k].Changed(height)) {
            // Logs the list name with the low 32 bits of its window id as eight hex digits.
            const std::string handle = Format("%s.Handle=$%.08X (%d)", {list->objectName().toStdString(),
                                                                        static_cast<unsigned>(list->winId() & 0xFFFFFFFF), 1});
            LogHistoryFrom("DOBDAutoClear", "UpdateControlSize: " + handle + " -- BeforeItemHeight");
            for (int i = 0; i < list->count(); ++i) list->item(i)->setSizeHint(QSize(0, height));
            LogHistoryFrom("DOBDAutoClear", "UpdateControlSize: " + handle + " -- AfterItemHeight");
        }
    }
}

} // namespace tesk
