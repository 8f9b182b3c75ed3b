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

constexpr const char* kCategory = "PageOBDLiveData";

TDigitalDisplay* Display(const QString& name, QWidget* parent) {
    auto* d = new TDigitalDisplay(parent);
    d->setObjectName(name);
    d->SetColorFill(0x0000FFFF); // yellow
    d->SetDigitsColor(0x00000000);
    d->setText("-----");
    d->setFixedSize(76, 24);
    return d;
}

} // namespace

TPageOBDLiveData::TPageOBDLiveData(TLogic* logic, TController* controller, QWidget* parent)
    : TBasePage("PageOBDLiveData", true, parent), FLogic(logic), FController(controller), FOBD(OBDModuleOf(logic)) {
    auto* page = new QHBoxLayout(PnlPage());
    page->setContentsMargins(6, 6, 6, 6);
    const auto rows = OBDLiveRows();
    const auto rowOf = [&rows](const char* variable) -> const TOBDLiveRow& {
        for (const TOBDLiveRow& r : rows)
            if (std::string(r.variable) == variable) return r;
        throw std::logic_error(variable);
    };
    const auto group = [this](const char* name, const char* caption) {
        auto* g = new QGroupBox(Q(_(caption)), PnlPage());
        g->setObjectName(name);
        auto* l = new QVBoxLayout(g);
        l->setContentsMargins(4, 4, 4, 4);
        l->setSpacing(2);
        return g;
    };

    auto* left = new QVBoxLayout;
    QGroupBox* corrections = group("GrBOBDCorrections", " Corrections ");
    for (const char* v : {"OBDStFtB1", "OBDStFtB2", "OBDLtFtB1", "OBDLtFtB2"})
        corrections->layout()->addWidget(MakeRow(rowOf(v), corrections));
    left->addWidget(corrections);
    QGroupBox* fuel = group("GrBOBDFuelSystemStatus", " Fuel System Status ");
    fuel->layout()->addWidget(MakeRow(rowOf("OBDFuelSystemStatusB1"), fuel));
    left->addWidget(fuel);
    left->addStretch(1);
    page->addLayout(left, 1);

    QGroupBox* live = group("GrBOBDLiveData", " Live Data ");
    for (const char* v : {"OBDRPM", "OBDSpeed", "OBDLoad", "OBDCoolantTemp", "OBDTimingAdvance", "OBDIntakeAirTemp",
                          "OBDMAF", "OBDAbslThrottlePos", "OBDMAP"})
        live->layout()->addWidget(MakeRow(rowOf(v), live));
    FPnlExtra = new QWidget(live);
    FPnlExtra->setObjectName("PnlOBDExtraLiveData");
    auto* el = new QVBoxLayout(FPnlExtra);
    el->setContentsMargins(0, 4, 0, 0);
    FCmBExtra = new QComboBox(FPnlExtra);
    FCmBExtra->setObjectName("CmBOBDExtraLiveData");
    FCmBExtra->setFocusPolicy(Qt::ClickFocus);
    FExtraBook = new QStackedWidget(FPnlExtra);
    FExtraBook->setObjectName("NtBkOBDExtraLiveData");
    for (const char* v : OBDExtraLiveDataVariables()) {
        FCmBExtra->addItem(Q(_(rowOf(v).caption)));
        FExtraBook->addWidget(MakeRow(rowOf(v), FExtraBook));
    }
    el->addWidget(FCmBExtra);
    el->addWidget(FExtraBook);
    // The extra value's row stays under its drop-down; the group's spare height goes below.
    FExtraBook->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    live->layout()->addWidget(FPnlExtra);
    static_cast<QVBoxLayout*>(live->layout())->addStretch(1);
    page->addWidget(live, 1);

    auto* right = new QVBoxLayout;
    QGroupBox* oxygen = group("GrBOBDOxygenSensors", " Oxygen sensors ");
    for (const char* v : {"OBDLambda1B1", "OBDLambda1B2", "OBDLambda2B1", "OBDLambda2B2"})
        oxygen->layout()->addWidget(MakeRow(rowOf(v), oxygen));
    FUegoBook = new QStackedWidget(oxygen);
    FUegoBook->setObjectName("NtBkOBDUego");
    const std::pair<const char*, std::pair<const char*, const char*>> uego[] = {
        {"LblOBDUegoCurr", {"OBDLambdaUEGOCurrent1", "OBDLambdaUEGOCurrent5"}},
        {"LblOBDUegoVolt", {"OBDLambdaUEGOVoltage1", "OBDLambdaUEGOVoltage5"}}};
    for (const auto& [title, vars] : uego) {
        auto* p = new QWidget(FUegoBook);
        auto* pl = new QVBoxLayout(p);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(2);
        auto* t = new QLabel(Q(_(rowOf(vars.first).caption)), p);
        t->setObjectName(title);
        t->setToolTip(Q(_("Wide band oxygen sensor type (click to switch)")));
        t->setCursor(Qt::PointingHandCursor);
        t->setAlignment(Qt::AlignCenter);
        t->setAutoFillBackground(true);
        QPalette pal = t->palette();
        pal.setColor(QPalette::Window, std::string(title) == "LblOBDUegoCurr" ? QColor(170, 210, 255) : QColor(255, 200, 150));
        t->setPalette(pal);
        t->installEventFilter(this);
        pl->addWidget(t);
        pl->addWidget(MakeRow(rowOf(vars.first), p));
        pl->addWidget(MakeRow(rowOf(vars.second), p));
        FUegoBook->addWidget(p);
    }
    oxygen->layout()->addWidget(FUegoBook);
    right->addWidget(oxygen);
    right->addStretch(1);
    page->addLayout(right, 1);
    FOverlay = new TOBDStatusOverlay(PnlPage());

    if (FLogic != nullptr && FOBD != nullptr) MakeBindings();
    AfterCreation(logic);
}

TPageOBDLiveData::~TPageOBDLiveData() {
    RemoveControlOverlays(this);
    if (FLogic != nullptr) FLogic->Bindings().UnbindControls(*TQtBoundControl::For(this));
}

QWidget* TPageOBDLiveData::MakeRow(const TOBDLiveRow& row, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QString("PnlOBD_") + row.shortName);
    auto* l = new QGridLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setHorizontalSpacing(4);
    l->setVerticalSpacing(1);
    auto* box = new QCheckBox(w);
    box->setObjectName(row.box);
    box->setToolTip(Q(_("Read from OBD")));
    l->addWidget(box, 0, 0);
    const bool fuel = std::string(row.variable) == "OBDFuelSystemStatusB1";
    if (fuel) {
        for (int bank = 1; bank <= 2; ++bank) {
            auto* frame = new QLabel(w);
            frame->setObjectName(QString("PnlOBDFuelSystemStatusB%1").arg(bank));
            frame->setFrameShape(QFrame::Box);
            frame->setAutoFillBackground(true);
            frame->setAlignment(Qt::AlignCenter);
            frame->setMinimumHeight(22);
            auto* label = new QLabel(Q(_("Bank")) + QString(" %1").arg(bank), w);
            label->setObjectName(QString("LblOBDFuelSystemStatusB%1Caption").arg(bank));
            l->addWidget(label, bank - 1, 1);
            frame->setProperty("text", "-----");
            frame->setText("-----");
            frame->setObjectName(QString("LblOBDFuelSystemStatusB%1").arg(bank));
            l->addWidget(frame, bank - 1, 2);
        }
        l->setColumnStretch(2, 1);
        return w;
    }
    QString caption = Q(_(row.caption));
    const std::string v = row.variable;
    if (v.back() == '1' && v.find("UEGO") != std::string::npos) caption = Q(_("Bank")) + " 1";
    else if (v.back() == '5' && v.find("UEGO") != std::string::npos) caption = Q(_("Bank")) + " 2";
    else if (v.size() > 2 && v.compare(v.size() - 2, 2, "B1") == 0) caption += " B1";
    else if (v.size() > 2 && v.compare(v.size() - 2, 2, "B2") == 0) caption += " B2";
    auto* label = new QLabel(caption, w);
    label->setObjectName(QString("LblOBD") + row.shortName);
    label->setToolTip(caption);
    label->setMinimumWidth(20);
    l->addWidget(label, 0, 1);
    l->setColumnStretch(1, 1);
    l->addWidget(Display(QString("DgDOBD") + row.shortName, w), 0, 2);
    l->addWidget(new QLabel(Q(_(row.unit)), w), 0, 3);
    if (*row.companion) {
        l->addWidget(Display(QString("DgDOBD") + row.shortName + "Ratio", w), 0, 4);
        l->addWidget(new QLabel("[lam]", w), 0, 5);
    }
    return w;
}

void TPageOBDLiveData::MakeBindings() {
    TBindingEngine& engine = FLogic->Bindings();
    TUIStateOBD& ui = FOBD->UIState();
    for (const TOBDLiveRow& row : OBDLiveRows()) {
        const bool fuel = std::string(row.variable) == "OBDFuelSystemStatusB1";
        for (const char* name : {row.variable, row.companion}) {
            if (!*name) continue;
            TVariable& v = ui.Var(name);
            const bool first = name == row.variable;
            QWidget* target = fuel ? static_cast<QWidget*>(PnlPage()->findChild<QLabel*>(QString("Lbl") + name))
                                   : PnlPage()->findChild<QWidget*>(QString("DgDOBD") + row.shortName + (first ? "" : "Ratio"));
            engine.BindReadOnly(v, *TQtBoundControl::For(target), [this, &row](const TVariableChange&) { RefreshRow(row); },
                                kCategory);
            if (first && !fuel)
                engine.Bind(v, *TQtBoundControl::For(PnlPage()->findChild<QWidget*>(QString("PnlOBD_") + row.shortName)), "Hint",
                            {boReadOnly, boVarHint}, {}, kCategory);
        }
        auto* box = PnlPage()->findChild<QCheckBox*>(row.box);
        TBinding& binding = engine.BindReadWrite(
            ui.GetOBDAllow(row.pid), *TQtBoundControl::For(box), [this, &row](const TVariableChange&) { RefreshRow(row); },
            [this, &row](const TVariableChange&) { AllowClicked(row); }, "OnClick", kCategory);
        if (row.inDictionary) FAllowsBindings[&ui.Var(row.variable)] = &binding;
    }
    for (const char* name : {"OBDFuelSystemStatusB1", "OBDFuelSystemStatusB2"}) {
        auto* label = PnlPage()->findChild<QLabel*>(QString("Lbl") + name);
        TVariable& v = ui.Var(name);
        engine.BindReadOnly(
            v, *TQtBoundControl::For(label->parentWidget()),
            [label, &ui, &v](const TVariableChange&) {
                const std::optional<TColor> colour = UserRead([&] { return ui.OBDFuelSystemStatusChangeColor(v.IntValue()); });
                QPalette pal = label->palette();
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
            const QSignalBlocker block(FCmBExtra);
            FCmBExtra->setCurrentIndex(UserRead([&extra] { return extra.IntValue(); }));
        },
        [this, &extra](const TVariableChange&) {
            if (FCmBExtra->currentIndex() >= 0) UserSetIntValue(extra, FCmBExtra->currentIndex());
        },
        "OnChange", kCategory);
    engine.BindReadOnly(
        extra, *TQtBoundControl::For(FExtraBook),
        [this, &extra](const TVariableChange&) { FExtraBook->setCurrentIndex(std::clamp(UserRead([&extra] { return extra.IntValue(); }), 0, 4)); },
        kCategory);
}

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
    if (!FAdaptationEnabled) FAdaptationEnabled = ui.FindVariable("OBDConfig_1_EE_isAdaptationEnabled");
    struct TSnapshot {
        TOBDLiveBoxState box;
        std::string value, companion;
    };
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
        const QSignalBlocker block(box);
        box->setChecked(s.box.checked);
        box->setVisible(s.box.visible);
        box->setEnabled(s.box.enabled);
    }
    // The tick redraws every row on each readings copy: a text written already is not converted again.
    if (parts.fuel[0]) {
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
    if (!FLogic->AuthorizedAction() || !FOBD->ModuleCompatible()) {
        common.PlayBeep(TMsgDlgType::mtWarning);
        RefreshRow(row); // the box shows the bit again
        return;
    }
    bool written = false;
    {
        TTimersGuard timers(*FLogic, "ChBOBDAllowsClick");
        QApplication::setOverrideCursor(Qt::WaitCursor);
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
    for (const TOBDLiveRow* shared : OBDLiveRowsOfPid(row.pid)) RefreshRow(*shared);
    if (!written) common.WarningMessage(_("Configuration could not be written into device!"));
}

void TPageOBDLiveData::OBDUegoTypeClick() {
    if (FOBD == nullptr) return;
    TVariable& type = FOBD->UIState().Var("OBDUegoType");
    UserSetIntValue(type, OBDNextUegoType(UserRead([&type] { return type.IntValue(); })));
    FUegoBook->setCurrentIndex(UserRead([&type] { return type.IntValue(); }));
    if (FController != nullptr) FController->UpdateUIReadingsPanel();
}

bool TPageOBDLiveData::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched->objectName() == "LblOBDUegoCurr" || watched->objectName() == "LblOBDUegoVolt")) {
        OBDUegoTypeClick();
        return true;
    }
    return TBasePage::eventFilter(watched, event);
}

bool TPageOBDLiveData::SettingsAction(TSettingsButton button, bool perform) {
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    if (!perform || FLogic == nullptr || FOBD == nullptr) return true;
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
    if (FLogic->OffLineMode() || !FOBD->ModuleCompatible()) {
        EnableControls(FPnlExtra, true, true, {});
        return;
    }
    std::string version;
    const bool ok = FOBD->CheckMinReleaseTeskandAdapterWarning("D", "B", version);
    EnableControls(FPnlExtra, ok, false, Q(_("Available from version:") + version));
}

void TPageOBDLiveData::UpdateUI(bool pageActive) {
    if (!pageActive || FLogic == nullptr) return;
    FLogic->CopySectionsFromDevState(TSectionNames{snOBDAllows, snOBDSettings},
                                     TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
}

// The displays fit themselves to their shapes.
void TPageOBDLiveData::PrepareControls(TResizeHelper* helper) {
    if (helper == nullptr) return;
    for (TDigitalDisplay* d : PnlPage()->findChildren<TDigitalDisplay*>()) helper->AddIgnoredControl(d, false, false);
}

} // namespace tesk
