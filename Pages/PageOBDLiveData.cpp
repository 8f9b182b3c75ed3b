/*
 * Builds the OBD live-data page and keeps it in step with the OBD module's UI state. The
 * constructor lays out a left column (corrections, fuel system status, oxygen sensors with a
 * two-page UEGO book) and a right column (live data, a selectable extra value, the status
 * overlay). Each value comes from a TOBDLiveRow, and AddRow builds its widgets. When both a logic
 * and an OBD module are present, MakeBindings connects every row's variables and "Read from OBD"
 * box. Variable changes call RefreshRow, which takes one snapshot under UserRead and then writes
 * it into widgets cached by PartsOf; box clicks call AllowClicked, which writes the allow bit to
 * the device.
 */
#include "Pages/PageOBDLiveData.h"

#include "Application/core/Controller.h"
#include "Application/core/Logic.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "Pages/OBDStatusOverlay.h"
#include "Pages/core/OBDLiveDataRules.h"
#include "Services/Common.h"
#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/DigitalDisplay.h"
#include "Widgets/ResizeHelper.h"
#include "ui/QtBoundControl.h"
#include "Widgets/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tesk {

namespace {

// Category tag passed to every binding made in MakeBindings, including the overlay's.
constexpr const char* kCategory = "PageOBDLiveData";

// A value's display on its panel, which carries the value's hint.
QWidget* ValuePanel(const QString& panelName, const QString& displayName, QWidget* parent) {
    // The panel and display object names are looked up again by findChild in MakeBindings and
    // PartsOf, so a rename here must be matched there.
    auto* panel = new QWidget(parent);
    panel->setObjectName(panelName);
    auto* l = new QHBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    auto* d = new TDigitalDisplay(panel);
    d->setObjectName(displayName);
    d->SetColorFill(0x0000FFFF); // yellow
    d->SetDigitsColor(0x00000000);
    d->setText("-----");
    d->setFixedSize(76, 24);
    l->addWidget(d);
    return panel;
}

} // namespace

// FOBD may be null when no logic is given or the logic has no OBD module; the bindings further
// down are then skipped.
TPageOBDLiveData::TPageOBDLiveData(TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage("PageOBDLiveData", true, parent), FLogic(logic), FController(controller), FOBD(OBDModuleOf(logic)) {
    // Two columns, so every caption has the room for its whole text in the longer languages; the
    // status panel takes a place of its own under the live data instead of floating over rows.
    auto* page = new QHBoxLayout(PnlPage());
    page->setContentsMargins(6, 6, 6, 6);
    const auto rows = OBDLiveRows();
    // Throws std::logic_error for a variable missing from OBDLiveRows, so every name used below
    // must be in that table.
    const auto rowOf = [&rows](const char* variable) -> const TOBDLiveRow& {
        for (const TOBDLiveRow& r : rows)
            if (std::string(r.variable) == variable) return r;
        throw std::logic_error(variable);
    };
    // A group's rows share one grid, so its displays stand in one column.
    const auto group = [this](const char* name, const char* caption) {
        auto* g = new QGroupBox(Q(_(caption)), PnlPage());
        g->setObjectName(name);
        auto* l = new QGridLayout(g);
        l->setContentsMargins(4, 4, 4, 4);
        l->setHorizontalSpacing(4);
        l->setVerticalSpacing(2);
        l->setColumnStretch(kCaptionColumn, 1);
        return std::pair{g, l};
    };

    auto* left = new QVBoxLayout;
    auto [corrections, correctionsGrid] = group("GrBOBDCorrections", " Corrections ");
    for (const char* v : {"OBDStFtB1", "OBDStFtB2", "OBDLtFtB1", "OBDLtFtB2"}) AddRow(rowOf(v), corrections, correctionsGrid);
    left->addWidget(corrections);
    auto [fuel, fuelGrid] = group("GrBOBDFuelSystemStatus", " Fuel System Status ");
    // Only the bank 1 row is added: AddRow turns this one row into the two bank lines.
    AddRow(rowOf("OBDFuelSystemStatusB1"), fuel, fuelGrid);
    left->addWidget(fuel);
    auto [oxygen, oxygenGrid] = group("GrBOBDOxygenSensors", " Oxygen sensors ");
    for (const char* v : {"OBDLambda1B1", "OBDLambda1B2", "OBDLambda2B1", "OBDLambda2B2"}) AddRow(rowOf(v), oxygen, oxygenGrid);
    // One page per UEGO sensor type (current, voltage). The page shown follows OBDUegoType,
    // clamped to 0..1 in MakeBindings.
    FUegoBook = new QStackedWidget(oxygen);
    FUegoBook->setObjectName("NtBkOBDUego");
    // Each entry pairs a title label's object name with its bank 1 and bank 2 variables. AddRow
    // relabels the variables ending in 1 and 5 as "Bank 1" and "Bank 2".
    const std::pair<const char*, std::pair<const char*, const char*>> uego[] = {
        {"LblOBDUegoCurr", {"OBDLambdaUEGOCurrent1", "OBDLambdaUEGOCurrent5"}},
        {"LblOBDUegoVolt", {"OBDLambdaUEGOVoltage1", "OBDLambdaUEGOVoltage5"}}};
    for (const auto& [title, vars] : uego) {
        auto* p = new QWidget(FUegoBook);
        auto* pl = new QGridLayout(p);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setHorizontalSpacing(4);
        pl->setVerticalSpacing(2);
        pl->setColumnStretch(kCaptionColumn, 1);
        auto* t = new QLabel(Q(_(rowOf(vars.first).caption)), p);
        t->setObjectName(title);
        t->setToolTip(Q(_("Wide band oxygen sensor type (click to switch)")));
        t->setCursor(Qt::PointingHandCursor);
        t->setAlignment(Qt::AlignCenter);
        t->setAutoFillBackground(true);
        QPalette pal = t->palette();
        pal.setColor(QPalette::Window, std::string(title) == "LblOBDUegoCurr" ? QColor(170, 210, 255) : QColor(255, 200, 150));
        t->setPalette(pal);
        // eventFilter matches these titles by object name, so renaming them stops the click from
        // switching the type.
        t->installEventFilter(this);
        // The title fills row 0 across all columns. AddRow then sees rowCount 1 and count 1, so
        // the first UEGO row goes to row 1.
        pl->addWidget(t, 0, 0, 1, kColumns);
        AddRow(rowOf(vars.first), p, pl);
        AddRow(rowOf(vars.second), p, pl);
        FUegoBook->addWidget(p);
    }
    // The book goes on a new row under the four lambda rows and spans every column.
    oxygenGrid->addWidget(FUegoBook, oxygenGrid->rowCount(), 0, 1, kColumns);
    left->addWidget(oxygen);
    left->addStretch(1);
    page->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto [live, liveGrid] = group("GrBOBDLiveData", " Live Data ");
    for (const char* v : {"OBDRPM", "OBDSpeed", "OBDLoad", "OBDCoolantTemp", "OBDTimingAdvance", "OBDIntakeAirTemp",
                          "OBDMAF", "OBDAbslThrottlePos", "OBDMAP"})
        AddRow(rowOf(v), live, liveGrid);
    // The extra value: its drop-down, then its row in the group's columns, each cell a book turned
    // with the choice (the display's book is the one the choice is bound to).
    FPnlExtra = new QWidget(live);
    FPnlExtra->setObjectName("PnlOBDExtraLiveData");
    auto* el = new QVBoxLayout(FPnlExtra);
    el->setContentsMargins(0, 4, 0, 0);
    FCmBExtra = new QComboBox(FPnlExtra);
    FCmBExtra->setObjectName("CmBOBDExtraLiveData");
    FCmBExtra->setFocusPolicy(Qt::ClickFocus);
    el->addWidget(FCmBExtra);
    // The drop-down sits on extraRow and the extra value's cells on extraRow + 1.
    const int extraRow = liveGrid->rowCount();
    liveGrid->addWidget(FPnlExtra, extraRow, 0, 1, kColumns);
    FExtraBook = new QStackedWidget(live);
    FExtraBook->setObjectName("NtBkOBDExtraLiveData");
    for (int column = 0; column < kColumns; ++column) {
        // The display column's cell is FExtraBook itself, and the binding turns it. Each other
        // column's book follows through currentChanged, so one page index turns the whole row.
        FExtraCells[column] = column == kDisplayColumn ? FExtraBook : new QStackedWidget(live);
        liveGrid->addWidget(FExtraCells[column], extraRow + 1, column);
        if (column != kDisplayColumn)
            connect(FExtraBook, &QStackedWidget::currentChanged, FExtraCells[column], &QStackedWidget::setCurrentIndex);
    }
    // Each extra variable adds one drop-down item and one page to every column book, so the item
    // index and the page index stay equal.
    for (const char* v : OBDExtraLiveDataVariables()) {
        FCmBExtra->addItem(Q(_(rowOf(v).caption)));
        QWidget* cellPages[kColumns];
        for (int column = 0; column < kColumns; ++column) {
            cellPages[column] = new QWidget(FExtraCells[column]);
            FExtraCells[column]->addWidget(cellPages[column]);
        }
        // A row of one value, its cells each on a page of their column's book: the row's own code
        // may hide its box without turning the book.
        auto* holder = new QGridLayout;
        AddRow(rowOf(v), live, holder);
        for (int column = 0; column < kColumns; ++column) {
            auto* cell = new QHBoxLayout(cellPages[column]);
            cell->setContentsMargins(0, 0, 0, 0);
            QLayoutItem* item = holder->itemAtPosition(0, column);
            // Columns the row leaves empty, such as the ratio columns of a row without a
            // companion, keep a blank page so the page indices stay aligned.
            if (item == nullptr || item->widget() == nullptr) continue;
            item->widget()->setParent(cellPages[column]);
            cell->addWidget(item->widget());
        }
        // The widgets have been moved to the cell pages by now, so deleting the temporary layout
        // leaves them in place.
        delete holder;
    }
    // A stretch row under the last cells keeps the rows packed at the top of the group.
    liveGrid->setRowStretch(liveGrid->rowCount(), 1);
    right->addWidget(live);
    FOverlay = new TOBDStatusOverlay(PnlPage(), true);
    right->addWidget(FOverlay);
    right->addStretch(1);
    page->addLayout(right, 1);

    // Without bindings the displays keep their "-----" placeholder.
    if (FLogic != nullptr && FOBD != nullptr) MakeBindings();
    AfterCreation(logic);
}

TPageOBDLiveData::~TPageOBDLiveData() {
    RemoveControlOverlays(this);
    // Checks FLogic alone, which also covers a page that made no bindings because FOBD was null.
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

void TPageOBDLiveData::AddRow(const TOBDLiveRow& row, QWidget* parent, QGridLayout* grid) {
    // Only a brand-new grid reports rowCount 1 with no items; that case gives row 0. Otherwise the
    // row is appended, e.g. rowCount 3 gives row 3.
    const int at = grid->rowCount() == 1 && grid->count() == 0 ? 0 : grid->rowCount();
    auto* box = new QCheckBox(parent);
    box->setObjectName(row.box);
    box->setToolTip(Q(_("Read from OBD")));
    // The captions stay where they are when the car's answer shows or hides the boxes.
    QSizePolicy keep = box->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    box->setSizePolicy(keep);
    grid->addWidget(box, at, kBoxColumn);
    // The fuel status row takes two grid lines, at and at + 1. Each line has a bank caption and a
    // label that spans from the display column to the last column.
    if (std::string(row.variable) == "OBDFuelSystemStatusB1") {
        for (int bank = 1; bank <= 2; ++bank) {
            auto* label = new QLabel(Q(_(bank == 1 ? "Bank 1" : "Bank 2")), parent);
            label->setObjectName(QString("LblOBDFuelSystemStatusB%1Caption").arg(bank));
            grid->addWidget(label, at + bank - 1, kCaptionColumn);
            auto* frame = new QLabel(parent);
            frame->setObjectName(QString("PnlOBDFuelSystemStatusB%1").arg(bank));
            frame->setFrameShape(QFrame::Box);
            frame->setAutoFillBackground(true);
            frame->setAlignment(Qt::AlignCenter);
            frame->setMinimumHeight(22);
            frame->setProperty("text", "-----");
            frame->setText("-----");
            // This final object name is the one MakeBindings and PartsOf use to find the bank
            // labels.
            frame->setObjectName(QString("LblOBDFuelSystemStatusB%1").arg(bank));
            grid->addWidget(frame, at + bank - 1, kDisplayColumn, 1, kColumns - kDisplayColumn);
        }
        // The status texts take the room; the bank captions keep theirs.
        grid->setColumnStretch(kCaptionColumn, 0);
        grid->setColumnStretch(kDisplayColumn, 1);
        return;
    }
    QString caption = Q(_(row.caption));
    const std::string v = row.variable;
    // Example: "OBDLambdaUEGOCurrent5" becomes "Bank 2", and "OBDStFtB1" gets " B1" appended to
    // its translated caption.
    if (v.back() == '1' && v.find("UEGO") != std::string::npos) caption = Q(_("Bank 1"));
    else if (v.back() == '5' && v.find("UEGO") != std::string::npos) caption = Q(_("Bank 2"));
    else if (v.size() > 2 && v.compare(v.size() - 2, 2, "B1") == 0) caption += " B1";
    else if (v.size() > 2 && v.compare(v.size() - 2, 2, "B2") == 0) caption += " B2";
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString("LblOBD") + row.shortName);
    // The longer languages shorten the fuel trims' captions: their hint keeps the full wording.
    label->setToolTip(*row.hint ? Q(_(row.hint)) : caption);
    grid->addWidget(label, at, kCaptionColumn);
    grid->addWidget(ValuePanel(QString("PnlOBD_") + row.shortName, QString("DgDOBD") + row.shortName, parent), at, kDisplayColumn);
    grid->addWidget(new QLabel(Q(_(row.unit)), parent), at, kUnitColumn);
    // Only rows with a companion variable get the ratio display and its "[lam]" unit.
    if (*row.companion) {
        grid->addWidget(ValuePanel(QString("PnlOBD_") + row.shortName + "Ratio", QString("DgDOBD") + row.shortName + "Ratio", parent), at,
                        kRatioColumn);
        grid->addWidget(new QLabel("[lam]", parent), at, kRatioUnitColumn);
    }
}

void TPageOBDLiveData::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateOBD& ui = FOBD->UIState();
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        const bool fuel = std::string(row.variable) == "OBDFuelSystemStatusB1";
        // Binds the row's variable and then its companion; an empty companion name is skipped.
        for (const char* name : {row.variable, row.companion}) {
            if (!*name) continue;
            TVariable& v = ui.Var(name);
            const QString suffix = name == row.variable ? "" : "Ratio";
            // Fuel status rows bind to their bank label, and other rows to their digital display.
            // Either way the callback refreshes the whole row, not only this widget.
            QWidget* target = fuel ? static_cast<QWidget*>(PnlPage()->findChild<QLabel*>(QString("Lbl") + name))
                                   : PnlPage()->findChild<QWidget*>(QString("DgDOBD") + row.shortName + suffix);
            // The row is captured by reference, so the OBDLiveRows entries must outlive these
            // bindings.
            engine.BindReadOnly(v, *TQtBoundControl::For(target), [this, &row](const TVariableChange&) { RefreshRow(row); },
                                kCategory);
            // A UEGO ratio has a panel of its own beside its value's, and its own hint on it.
            if (!fuel)
                engine.Bind(v, *TQtBoundControl::For(PnlPage()->findChild<QWidget*>(QString("PnlOBD_") + row.shortName + suffix)),
                            "Hint", {boReadOnly, boVarHint}, {}, kCategory);
        }
        auto* box = PnlPage()->findChild<QCheckBox*>(row.box);
        // The read side redraws the row from the allow bit. The "OnClick" side runs AllowClicked,
        // which writes the bit to the device itself.
        TBinding& binding = engine.BindReadWrite(
            ui.GetOBDAllow(row.pid), *TQtBoundControl::For(box), [this, &row](const TVariableChange&) { RefreshRow(row); },
            [this, &row](const TVariableChange&) { AllowClicked(row); }, "OnClick", kCategory);
        // Only rows marked inDictionary are recorded, keyed by their value variable.
        if (row.inDictionary) FAllowsBindings[&ui.Var(row.variable)] = &binding;
    }
    // The colour bindings attach to the label's parent widget, a control separate from the label's
    // value binding above.
    for (const char* name : {"OBDFuelSystemStatusB1", "OBDFuelSystemStatusB2"}) {
        auto* label = PnlPage()->findChild<QLabel*>(QString("Lbl") + name);
        TVariable& v = ui.Var(name);
        engine.BindReadOnly(
            v, *TQtBoundControl::For(label->parentWidget()),
            [label, &ui, &v](const TVariableChange&) {
                const std::optional<TColor> colour = UserRead([&] { return ui.OBDFuelSystemStatusChangeColor(v.IntValue()); });
                QPalette pal = label->palette();
                // With no status colour, the label takes the parent's window colour.
                const QColor c = colour ? ToQColor(*colour) : label->parentWidget()->palette().color(QPalette::Window);
                // Redrawn on every readings copy: a style sheet set again restyles the label.
                if (!label->styleSheet().isEmpty() && pal.color(QPalette::Window) == c) return;
                pal.setColor(QPalette::Window, c);
                label->setPalette(pal);
                label->setStyleSheet(QString("QLabel { background: %1; border: 1px solid gray; }").arg(c.name()));
            },
            kCategory);
    }
    TVariable& uego = ui.Var("OBDUegoType");
    // The book shows the type; a click on its page title switches it (OBDUegoTypeClick).
    engine.BindReadOnly(
        uego, *TQtBoundControl::For(FUegoBook),
        [this, &uego](const TVariableChange&) { FUegoBook->setCurrentIndex(std::clamp(UserRead([&uego] { return uego.IntValue(); }), 0, 1)); },
        kCategory);
    FOverlay->Bind(engine, ui, kCategory);
    TVariable& extra = ui.Var("OBDExtraLiveDataType");
    engine.BindReadWrite(
        extra, *TQtBoundControl::For(FCmBExtra),
        [this, &extra](const TVariableChange&) {
            // Blocks the combo's signals so setting the index from the variable does not fire
            // "OnChange" and write the value back.
            const QSignalBlocker block(FCmBExtra);
            FCmBExtra->setCurrentIndex(UserRead([&extra] { return extra.IntValue(); }));
        },
        [this, &extra](const TVariableChange&) {
            // Index -1 means nothing is selected, and nothing is written then.
            if (FCmBExtra->currentIndex() >= 0) UserSetIntValue(extra, FCmBExtra->currentIndex());
        },
        "OnChange", kCategory);
    engine.BindReadOnly(
        extra, *TQtBoundControl::For(FExtraBook),
        [this, &extra](const TVariableChange&) { FExtraBook->setCurrentIndex(std::clamp(UserRead([&extra] { return extra.IntValue(); }), 0, 4)); },
        kCategory);
}

// The parts are cached by the row's address, so the same row object must be passed on every call.
// The first call for a row performs the findChild lookups.
TPageOBDLiveData::TRowParts& TPageOBDLiveData::PartsOf(const TOBDLiveRow& row) {
    auto [it, added] = FRowParts.try_emplace(&row);
    if (!added) return it->second;
    TUIStateOBD& ui = FOBD->UIState();
    TRowParts& p = it->second;
    p.box = PnlPage()->findChild<QCheckBox*>(row.box);
    if (std::string(row.variable) == "OBDFuelSystemStatusB1") {
        p.fuel[0] = PnlPage()->findChild<QLabel*>("LblOBDFuelSystemStatusB1");
        p.fuel[1] = PnlPage()->findChild<QLabel*>("LblOBDFuelSystemStatusB2");
    } else {
        p.value = PnlPage()->findChild<TDigitalDisplay*>(QString("DgDOBD") + row.shortName);
        if (*row.companion) p.ratio = PnlPage()->findChild<TDigitalDisplay*>(QString("DgDOBD") + row.shortName + "Ratio");
    }
    p.valueVar = &ui.Var(row.variable);
    if (*row.companion) p.companionVar = &ui.Var(row.companion);
    return p;
}

void TPageOBDLiveData::RefreshRow(const TOBDLiveRow& row) {
    TUIStateOBD& ui = FOBD->UIState();
    TRowParts& parts = PartsOf(row);
    // Looked up again on every call until found; while it is missing, adaptation counts as
    // disabled in the box state.
    if (!FAdaptationEnabled) FAdaptationEnabled = ui.FindVariable("OBDConfig_1_EE_isAdaptationEnabled");
    struct TSnapshot {
        TOBDLiveBoxState box;
        std::string value, companion;
    };
    // All variable reads happen in one UserRead. The widgets are written only after it returns.
    const TSnapshot s = UserRead([&] {
        TSnapshot snap;
        snap.box = OBDLiveBoxState(row, ui.GetOBDPIDSupported(row.pid), ui.OBDSystemConnected(),
                                   ui.GetOBDAllow(row.pid).IntValue() != 0,
                                   FAdaptationEnabled && FAdaptationEnabled->IntValue() != 0);
        snap.value = parts.valueVar->Formatted();
        if (parts.companionVar) snap.companion = parts.companionVar->Formatted();
        return snap;
    });
    if (QCheckBox* box = parts.box) {
        // Stops setChecked from firing the box's OnClick binding, which would call AllowClicked
        // again.
        const QSignalBlocker block(box);
        box->setChecked(s.box.checked);
        box->setVisible(s.box.visible);
        box->setEnabled(s.box.enabled);
    }
    // The tick redraws every row on each readings copy: a text written already is not converted again.
    if (parts.fuel[0]) {
        // For the fuel row, the value goes to the bank 1 label and the companion to the bank 2
        // label.
        parts.shownValue.Write(parts.fuel[0], s.value);
        parts.shownCompanion.Write(parts.fuel[1], s.companion);
        return;
    }
    parts.shownValue.Write(parts.value, s.value);
    parts.shownCompanion.Write(parts.ratio, s.companion);
}

void TPageOBDLiveData::AllowClicked(const TOBDLiveRow& row) {
    auto* box = PnlPage()->findChild<QCheckBox*>(row.box);
    TCommon& common = FLogic->CommonServices();
    // A refused click beeps and redraws the row, so the box goes back to the stored bit.
    if (!FLogic->AuthorizedAction() || !FOBD->ModuleCompatible()) {
        common.PlayBeep(TMsgDlgType::mtWarning);
        RefreshRow(row); // the box shows the bit again
        return;
    }
    bool written = false;
    {
        TTimersGuard timers(*FLogic, "ChBOBDAllowsClick");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Its destructor runs when the block exits: it clears the modified flag, turns change
        // monitoring back on and restores the cursor. It is declared after the timers guard, so it
        // runs before that guard ends.
        struct TRestore {
            TLogic& logic;
            ~TRestore() {
                logic.UIState()->SetModified(false);
                logic.UIState()->SetMonitorChanges(true);
                QApplication::restoreOverrideCursor();
            }
        } restore{*FLogic};
        // The allow bits go to the device by themselves: they are no pending setting.
        FLogic->UIState()->SetMonitorChanges(false);
        written = OBDWriteAllow(*FOBD, row.pid, box->isChecked());
        FOBD->UIState().FsnOBDAllowsRefresh = true;
    }
    // Several rows can share one PID and therefore one allow bit, so each of them is redrawn.
    for (const TOBDLiveRow* shared : OBDLiveRowsOfPid(row.pid)) RefreshRow(*shared);
    // Shown after the block, once the wait cursor has been restored.
    if (!written) common.WarningMessage(_("Configuration could not be written into device!"));
}

void TPageOBDLiveData::OBDUegoTypeClick() {
    if (FOBD == nullptr) return;
    TVariable& type = FOBD->UIState().Var("OBDUegoType");
    // Steps to the type OBDNextUegoType returns for the current one, then turns the book straight
    // away instead of waiting for the binding.
    UserSetIntValue(type, OBDNextUegoType(UserRead([&type] { return type.IntValue(); })));
    FUegoBook->setCurrentIndex(UserRead([&type] { return type.IntValue(); }));
    if (FController != nullptr) FController->UpdateUIReadingsPanel();
}

bool TPageOBDLiveData::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched->objectName() == "LblOBDUegoCurr" || watched->objectName() == "LblOBDUegoVolt")) {
        OBDUegoTypeClick();
        // Returning true consumes the release, so the title label does not handle it as well.
        return true;
    }
    return TBasePage::eventFilter(watched, event);
}

bool TPageOBDLiveData::SettingsAction(TSettingsButton button, bool perform) {
    // Only Read, Write and Standard are handled. A false result tells the caller the button does
    // not apply to this page.
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    // With perform false, the call only reports that the button is supported. Without logic or
    // module it still reports true but does nothing.
    if (!perform || FLogic == nullptr || FOBD == nullptr) return true;
    // Each action covers both the allow bits and the OBD settings sections.
    const TSectionNames sections{snOBDAllows, snOBDSettings};
    if (button == sbRead)
        FOBD->ReadConfig(sections);
    else if (button == sbWrite)
        FOBD->WriteConfig(sections);
    else
        FLogic->SetStandardSettings(sections);
    return true;
}

void TPageOBDLiveData::UpdateGUIToHardware() {
    if (FLogic == nullptr || FOBD == nullptr) return;
    // The drop-down's panel and the extra value's row go together.
    const auto enable = [this](bool on, bool children, const QString& hint) {
        EnableControls(FPnlExtra, on, children, hint);
        for (QStackedWidget* cell : FExtraCells) EnableControls(cell, on, children, hint);
    };
    // Offline or with an incompatible module, the extra value stays enabled with no hint.
    // Otherwise it depends on the minimum release check, and the hint names the required version.
    if (FLogic->OffLineMode() || !FOBD->ModuleCompatible()) {
        enable(true, true, {});
        return;
    }
    std::string version;
    const bool ok = FOBD->CheckMinReleaseTeskandAdapterWarning("D", "B", version);
    enable(ok, false, Q(_("Available from version:") + version));
}

void TPageOBDLiveData::UpdateUI(bool pageActive) {
    if (!pageActive || FLogic == nullptr) return;
    // Copies both OBD sections from the device state, and only while the page is active.
    FLogic->CopySectionsFromDevState(TSectionNames{snOBDAllows, snOBDSettings},
                                     TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
}

// The displays fit themselves to their shapes.
void TPageOBDLiveData::PrepareControls(TResizeHelper* helper) {
    // Each digital display is left out of the resize helper's changes.
    if (helper == nullptr) return;
    for (TDigitalDisplay* d : PnlPage()->findChildren<TDigitalDisplay*>()) helper->AddIgnoredControl(d, false, false);
}

} // namespace tesk
