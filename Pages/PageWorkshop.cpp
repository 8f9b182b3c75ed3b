/*
 * Builds the workshop page from four group boxes and keeps them in step with the controller's
 * UI-state variables through the binding engine. The left column holds this computer's code, the
 * inspection group and the working-time group; the right column holds the changes list. When a
 * logic is given, MakeBindings ties the labels, combo boxes and check box to named variables. A
 * change of LastModificationIdx, and each UpdateUI, refills the changes table through
 * FillChangesList. The "Set" button and the Read/Write/Standard settings actions run device
 * actions, reload the changes list and refresh the page. While the page is active,
 * SetThreadOptions has the worker poll the changes list.
 */
#include "Pages/PageWorkshop.h"

#include "Application/core/Logic.h"
#include "Device/Manager.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "Pages/core/WorkshopRules.h"
#include "Services/Common.h"
#include "Services/ComputerCode.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDiagnosticsBlock.h"
#include "Tesk/TeskModule.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/QtText.h"
#include "Widgets/ReleaseGates.h"
#include "ui/QtBoundControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace tesk {

namespace {

// Every binding made in MakeBindings carries this category.
constexpr const char* kCategory = "PageWorkshop";

// Auto-fill is required for the Window colour to be painted behind the group.
void Fill(QWidget* w, const QColor& color) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    // The page's contents paint with the base role; the group paints its own colour.
    w->setBackgroundRole(QPalette::Window);
}

// The text goes through translation before it is shown. A default QColor is invalid, so the label
// keeps its palette unless a colour is passed.
QLabel* Label(const char* name, const char* text, QWidget* parent, bool bold = false, QColor color = {}) {
    auto* l = new QLabel(Q(_(text)), parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    if (color.isValid()) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
    }
    return l;
}

// Code cells equal to this computer's code are drawn in red.
class TChangesDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the page's FThisComputer rather than a copy. A later
    // SetThisComputerCode is therefore seen on the next paint, without a new delegate.
    TChangesDelegate(const std::string& thisComputer, QObject* parent)
        : QStyledItemDelegate(parent), FThisComputer(thisComputer) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only column 1, the computer-code column, is compared. Date cells keep the normal text
        // colour.
        if (index.column() == 1 && WorkshopCodeIsThisComputer(index.data().toString().toStdString(), FThisComputer))
            option->palette.setColor(QPalette::Text, QColor(255, 0, 0));
    }

private:
    const std::string& FThisComputer;
};

} // namespace

// FThisComputer is taken from the system volume serial number once, when the page is constructed.
TPageWorkshop::TPageWorkshop(TLogic* logic, QWidget* parent)
    : TBasePage("PageWorkshop", true, parent), FLogic(logic), FThisComputer(GetSystemVolumeSerialNumberStr())
{
    // Column 0 stacks the three groups in rows 0 to 2. The changes group spans all three rows in
    // column 1, and both columns share the width equally.
    auto* page = new QGridLayout(PnlPage());
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(8);

    auto* computer = new QGroupBox(Q(_("This computer code")), PnlPage());
    computer->setObjectName("GrBThisComputerCode");
    Fill(computer, QColor(166, 202, 240));
    auto* computerLayout = new QHBoxLayout(computer);
    FLblComputerCodeCaption = Label("LblComputerCodeCaption", "", computer, true);
    // The label is created with an empty translated text, and the code is set afterwards
    // untranslated.
    FLblComputerCodeCaption->setText(Q(FThisComputer));
    QFont big = FLblComputerCodeCaption->font();
    // The code is shown 1.6 times larger: a 9 pt font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    FLblComputerCodeCaption->setFont(big);
    FLblComputerCodeCaption->setAlignment(Qt::AlignCenter);
    computerLayout->addWidget(FLblComputerCodeCaption);
    page->addWidget(computer, 0, 0);

    auto* inspection = new QGroupBox(Q(_("Inspection Info")), PnlPage());
    inspection->setObjectName("GrBInspectionInfo");
    Fill(inspection, QColor(255, 136, 148));
    auto* in = new QGridLayout(inspection);
    in->addWidget(Label("LblInspectionRatio", "Time/distance ratio", inspection), 0, 0);
    in->addWidget(Label("LblInspectionRatio1h", "1h = ", inspection), 0, 1, Qt::AlignRight);
    FCmBInspectionRatio = new QComboBox(inspection);
    FCmBInspectionRatio->setObjectName("CmBInspectionRatio");
    for (const std::string& item : InspectionRatioItems()) FCmBInspectionRatio->addItem(Q(item));
    in->addWidget(FCmBInspectionRatio, 0, 2);
    in->addWidget(Label("LblInspectionRatioUnit", "[km]", inspection), 0, 3);
    in->addWidget(Label("LblNextInspection", "Next inspection in", inspection), 1, 0, 1, 2);
    FCmBNextInspection = new QComboBox(inspection);
    FCmBNextInspection->setObjectName("CmBNextInspection");
    for (const std::string& item : NextInspectionItems()) FCmBNextInspection->addItem(Q(_(item.c_str())));
    in->addWidget(FCmBNextInspection, 1, 2);
    in->addWidget(Label("LblNextInspectionUnit", "[km]", inspection), 1, 3);
    in->addWidget(Label("LblNextInspectionIn", "Distance left", inspection), 2, 0, 1, 2);
    // Bold green value. It stays blank until the LeftInspectionDistance binding writes its
    // caption.
    FLblNextInspectionInValue = Label("LblNextInspectionInValue", "", inspection, true, QColor(0, 128, 0));
    FLblNextInspectionInValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    in->addWidget(FLblNextInspectionInValue, 2, 2);
    in->addWidget(Label("LblNextInspectionInUnit", "[km]", inspection), 2, 3);
    FBtBSetNextInspection = new QPushButton(Q(_("Set")), inspection);
    FBtBSetNextInspection->setObjectName("BtBSetNextInspection");
    QFont bold = FBtBSetNextInspection->font();
    bold.setBold(true);
    FBtBSetNextInspection->setFont(bold);
    // The "Set" button spans the three value rows in column 4, and the check box below it spans
    // all five columns.
    in->addWidget(FBtBSetNextInspection, 0, 4, 3, 1);
    FChBBlockWorkOnGas = new QCheckBox(Q(_("Block work on gas after inspection time")), inspection);
    FChBBlockWorkOnGas->setObjectName("ChBBlockWorkOnGasAfterInspection");
    in->addWidget(FChBBlockWorkOnGas, 3, 0, 1, 5);
    connect(FBtBSetNextInspection, &QPushButton::clicked, this, [this] { SetNextInspection(); });
    page->addWidget(inspection, 1, 0);

    auto* working = new QGroupBox(Q(_("Gas ECU working time [days:hrs:min:sec]")), PnlPage());
    working->setObjectName("GrBWorkingTime");
    auto* wl = new QGridLayout(working);
    wl->addWidget(Label("LblDeviceWorkTimeOnPetrol", "On petrol:", working), 0, 0);
    // Placeholder shown until the working-time binding first writes the real value.
    FLblPetrol = Label("LblDeviceWorkTimeOnPetrolVal", "000:00:00:00", working, true, QColor(255, 0, 0));
    wl->addWidget(FLblPetrol, 0, 1, Qt::AlignRight);
    wl->addWidget(Label("LblDeviceWorkTimeOnGas", "On gas:", working), 1, 0);
    FLblGas = Label("LblDeviceWorkTimeOnGasVal", "000:00:00:00", working, true, QColor(0, 128, 0));
    wl->addWidget(FLblGas, 1, 1, Qt::AlignRight);
    wl->addWidget(Label("LblDeviceWorkTimeTotal", "Total:", working), 2, 0);
    FLblTotal = Label("LblDeviceWorkTimeTotalVal", "000:00:00:00", working, true);
    wl->addWidget(FLblTotal, 2, 1, Qt::AlignRight);
    page->addWidget(working, 2, 0);

    auto* changes = new QGroupBox(Q(_("Changes list")), PnlPage());
    changes->setObjectName("GrBChangesList");
    Fill(changes, QColor(192, 220, 192));
    auto* cl = new QVBoxLayout(changes);
    auto* first = new QGroupBox(Q(_("First settings modification")), changes);
    first->setObjectName("GrBFirstSettingsModification");
    auto* fl = new QGridLayout(first);
    fl->addWidget(Label("LblFirstPCTimeAndDateCaption", "Date:", first), 0, 0);
    FLblFirstPCTimeAndDate = Label("LblFirstPCTimeAndDate", "YYYY-MM-DD", first, true);
    fl->addWidget(FLblFirstPCTimeAndDate, 0, 1);
    fl->addWidget(Label("LblFirstPCComputerCodeCaption", "Computer code:", first), 1, 0);
    FLblFirstPCComputerCode = Label("LblFirstPCComputerCode", "FFFF-FFFF", first, true);
    fl->addWidget(FLblFirstPCComputerCode, 1, 1);
    fl->setColumnStretch(1, 1);
    cl->addWidget(first);
    auto* last = new QGroupBox(Q(_("Last changes list")), changes);
    last->setObjectName("GrBLastChangesList");
    auto* ll = new QVBoxLayout(last);
    FGrid = new QTableWidget(kWorkshopChanges, 2, last);
    FGrid->setObjectName("StGLastChangesList");
    FGrid->verticalHeader()->hide();
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no scroll bars, the rows must fit. UpdateControlSize sets their height from the font.
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    FGrid->setItemDelegate(new TChangesDelegate(FThisComputer, FGrid));
    for (int r = 0; r < kWorkshopChanges; ++r)
        for (int c = 0; c < 2; ++c) FGrid->setItem(r, c, new QTableWidgetItem);
    ll->addWidget(FGrid);
    cl->addWidget(last, 1);
    page->addWidget(changes, 0, 1, 3, 1);
    page->setColumnStretch(0, 1);
    page->setColumnStretch(1, 1);

    // Sets the table headers before any binding can fill the table.
    RetranslateUI();
    // Without a logic the page is built but stays unbound, and most handlers return early on the
    // null FLogic.
    if (FLogic != nullptr) MakeBindings();
    AfterCreation(logic);
}

TPageWorkshop::~TPageWorkshop() {
    RemoveControlOverlays(this);
    // Removes this page's control bindings from the engine. When FLogic is null there was nothing
    // bound.
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

void TPageWorkshop::SetThisComputerCode(const std::string& code) {
    // The delegate reads this member by reference. Repainting the viewport re-colours the code
    // cells against the new code.
    FThisComputer = code;
    FLblComputerCodeCaption->setText(Q(code));
    FGrid->viewport()->update();
}

void TPageWorkshop::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
    // Read-only, formatted captions for the first-modification labels and the distance left.
    const TBindOptions caption{boReadOnly, boFormatted};
    // Each variable is looked up by name. A variable that does not exist simply leaves its control
    // unbound.
    if (TVariable* v = ui.FindVariable("FirstPCtimeAndDate"))
        engine.Bind(*v, *TQtBoundControl::For(FLblFirstPCTimeAndDate), "Caption", caption, {}, kCategory);
    if (TVariable* v = ui.FindVariable("FirstPCcomputerCode"))
        engine.Bind(*v, *TQtBoundControl::For(FLblFirstPCComputerCode), "Caption", caption, {}, kCategory);
    if (TVariable* v = ui.FindVariable("LeftInspectionDistance"))
        engine.Bind(*v, *TQtBoundControl::For(FLblNextInspectionInValue), "Caption", caption, {}, kCategory);
    // Any change of the last-modification index refills the whole table, not just one row.
    if (TVariable* v = ui.FindVariable("LastModificationIdx"))
        engine.BindReadOnly(*v, *TQtBoundControl::For(FGrid), [this](const TVariableChange&) { FillChangesList(); },
                            kCategory);
    const std::pair<const char*, QLabel*> times[] = {
        {"RealWorkTimeOnPetrol", FLblPetrol}, {"RealWorkTimeOnGas", FLblGas}, {"LocalTotalWorkTime", FLblTotal}};
    for (const auto& [name, timeLabel] : times)
        if (TVariable* v = ui.FindVariable(name))
            engine.BindReadOnly(
                *v, *TQtBoundControl::For(timeLabel),
                [label = timeLabel, v, shown = std::optional<int>()](const TVariableChange&) mutable {
                    // The worker writes the working times on every poll, and the tick redraws them
                    // on pages not shown too: the text is made again only for another time.
                    const int seconds = UserRead([v] { return v->IntValue(); });
                    // For example, the worker writes 3600 on every poll. The first call finds
                    // nothing shown and sets the text for 3600; the following calls with 3600
                    // return here without touching the label.
                    if (shown == seconds) return;
                    shown = seconds;
                    label->setText(Q(WorkTimeText(seconds)));
                },
                kCategory);
    // The choices follow the variables without a change event; only the user's choice writes.
    if (TVariable* v = ui.FindVariable("InspectionTimeDistRatio"))
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(FCmBInspectionRatio),
            [this, v](const TVariableChange&) {
                // Blocks the combo's signals while its index is set from the variable, so the
                // "OnChange" handler does not write the same value back.
                const QSignalBlocker block(FCmBInspectionRatio);
                ShowChoice(FCmBInspectionRatio, InspectionRatioChoice(UserRead([v] { return v->IntValue(); })));
            },
            [this, v](const TVariableChange&) {
                const int value = InspectionRatioOfItem(FCmBInspectionRatio->currentIndex());
                // A negative value from the item lookup is not written to the variable.
                if (value >= 0) UserSetIntValue(*v, value);
            },
            "OnChange", kCategory);
    if (TVariable* v = ui.FindVariable("NextInspectionDistance"))
        engine.BindReadWrite(
            *v, *TQtBoundControl::For(FCmBNextInspection),
            [this, v](const TVariableChange&) {
                const QSignalBlocker block(FCmBNextInspection);
                ShowChoice(FCmBNextInspection, NextInspectionChoice(UserRead([v] { return v->IntValue(); })));
            },
            [this, v](const TVariableChange&) {
                const int value = NextInspectionOfItem(FCmBNextInspection->currentIndex());
                if (value >= 0) UserSetIntValue(*v, value);
            },
            "OnChange", kCategory);
    if (TVariable* v = ui.FindVariable("BlockWorkOnGasAfterInspection"))
        engine.Bind(*v, *TQtBoundControl::For(FChBBlockWorkOnGas), "Checked", {boReadWrite, boBoolValue}, "OnClick",
                    kCategory);
}

void TPageWorkshop::ShowChoice(QComboBox* combo, const TInspectionChoice& choice) {
    while (combo->count() > choice.listSize) combo->removeItem(combo->count() - 1);
    if (!choice.extra.empty()) combo->addItem(Q(choice.extra));
    combo->setCurrentIndex(choice.index);
}

std::string TPageWorkshop::Release() const {
    // Without a logic the release text is empty.
    return FLogic != nullptr ? FLogic->Setup().Tesk().DeviceReleaseText() : std::string();
}

void TPageWorkshop::FillChangesList() {
    // Before release "B" the table keeps whatever it shows.
    if (FLogic == nullptr || !ReleaseAtLeast(Release(), std::string("B"))) return;
    std::array<int64_t, kWorkshopChanges> times{};
    std::array<uint32_t, kWorkshopChanges> codes{};
    int last = 0;
    {
        const TUIStateTesk& ui = FLogic->Setup().Tesk().UIState();
        // All values are read under one variables lock, so the index and the stored slots come
        // from the same state. The block ends before any widget is touched, releasing the lock.
        TVariablesLockGuard lock(VariablesLock());
        last = ui.IntValueOf("LastModificationIdx");
        for (int i = 0; i < kWorkshopChanges; ++i) {
            // Slot names carry the index: i = 2 reads "LastChangesPCtimeAndDate_2_" and
            // "LastChangesPCcomputerCode_2_".
            times[static_cast<size_t>(i)] = ui.IntValueOf(Format("LastChangesPCtimeAndDate_%d_", {i}));
            codes[static_cast<size_t>(i)] = static_cast<uint32_t>(ui.IntValueOf(Format("LastChangesPCcomputerCode_%d_", {i})));
        }
    }
    // WorkshopChangeRows turns the raw slots and the last index into the display rows in the order
    // shown.
    const auto rows = WorkshopChangeRows(last, times, codes);
    for (int r = 0; r < kWorkshopChanges; ++r) {
        FGrid->item(r, 0)->setText(Q(rows[static_cast<size_t>(r)].Date));
        FGrid->item(r, 1)->setText(Q(rows[static_cast<size_t>(r)].Code));
    }
}

void TPageWorkshop::SetNextInspection() {
    if (FLogic == nullptr) return;
    TCommon& common = FLogic->CommonServices();
    // Refuses with a warning beep when the action is not authorized, before any question is asked.
    if (!FLogic->AuthorizedAction()) return common.PlayBeep(TMsgDlgType::mtWarning);
    if (!common.WarrantyYesNoQuestion(_("Save inspection settings?"), "", true, false)) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    {
        TTimersGuard timers(*FLogic, "BtBSetNextInspection");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor when the block ends, also when one of the calls inside throws.
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        // Order matters: arm the inspection, reload the changes list the action adds to, redraw
        // the page, then clear the modified mark.
        tesk.DoAction(doACT_APP_setNextInspection);
        tesk.GetChangesList();
        UpdateUI(false);
        FLogic->UIState()->SetModified(false);
    }
}

bool TPageWorkshop::SettingsAction(TSettingsButton button, bool perform) {
    // Called with perform false, this only reports whether the button is offered here.
    if (!WorkshopSettingsOffered(Release(), button == sbStandard) || FLogic == nullptr) return false;
    if (!perform) return true;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    const TeskSections sections{GetSectionName(snAppDiagnInjsTest)};
    bool ok = true;
    if (button == sbRead) {
        ok = tesk.ReadDiagnosticParams(sections);
    } else {
        ok = tesk.WriteDiagnosticParams(sections);
        // DoAction is evaluated before the && so it runs even when the write failed. ok stays true
        // only when both succeed.
        ok = tesk.DoAction(doACT_APP_setNextInspection) && ok;
    }
    // Both read and write reload the changes list and refresh the page.
    tesk.GetChangesList();
    UpdateUI(false);
    return ok;
}

void TPageWorkshop::UpdateUI(bool pageActive) {
    if (FLogic == nullptr) return;
    if (pageActive)
        FLogic->CopySectionsFromDevState(TSectionNames{snAppChanges}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    FillChangesList();
}

void TPageWorkshop::SetThreadOptions(bool pageActive) {
    if (FLogic == nullptr) return;
    TManager& manager = FLogic->Manager();
    TThreadOptions options = manager.ThreadOptions();
    if (pageActive)
        options.Include(optGetChangesList);
    else
        options.Exclude(optGetChangesList);
    manager.SetThreadOptions(options);
}

void TPageWorkshop::UpdateControlSize(QWidget* control) {
    // Only a request for the table itself, or for all controls (null), resizes the rows.
    if (control != nullptr && control != FGrid) return;
    // Font height plus 7 pixels: a 13-pixel font gives 20-pixel rows.
    const int rowHeight = FGrid->fontMetrics().height() + 7;
    for (int r = 0; r < FGrid->rowCount(); ++r) FGrid->setRowHeight(r, rowHeight);
}

void TPageWorkshop::RetranslateUI() {
    FGrid->setHorizontalHeaderLabels({Q(_("Date")), Q(_("Computer code"))});
}

void TPageWorkshop::UpdateGUIToHardware() {
    if (FLogic == nullptr) return;
    TModuleTesk& tesk = FLogic->Setup().Tesk();
    // Outside off-line mode and with a compatible module, the gates are checked against the
    // device's release text.
    const bool compatible = !FLogic->OffLineMode() && tesk.ModuleCompatible();
    ApplyReleaseGates(this, EvaluateReleaseGates(WorkshopGates(), compatible, tesk.DeviceReleaseText()));
}

} // namespace tesk
