/*
 * Builds the engine configuration page's controls as hidden children of this events object and
 * binds each one to a UI-state variable through the event engine. The plain controls come from the
 * installation and strategies binding tables, and the widget type is chosen by the bound property.
 * Hand-written bindings cover fuel type, cylinders, RPM source, the camshaft divider, the
 * catalogue combos, the pressure sensor, the status lamps and the cut-off labels. Handlers read
 * variables through UserRead and write them through the UserSet helpers, and each host callback is
 * checked for null before use. Once the page is registered, RetranslateUI, PrepareControls,
 * UpdateCyclicValues and UpdateGUIToHardware look their controls up under PageRoot, not under this
 * object.
 */
#include "Pages/EngineConfiguration.h"

#include "Application/core/Custom.h"
#include "Application/ui/BasePage.h"
#include "Model/UserWrite.h"
#include "ui/QtBoundControl.h"
#include "Services/Translation.h"
#include "Services/TranslationMark.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Indicators.h"
#include "Widgets/ReleaseGates.h"
#include "Widgets/ResizeHelper.h"
#include "Widgets/YEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>

namespace tesk {

namespace {

// Range, step and step-button stem of one named track bar. CreatePlainControl, TrackBarStepButtons
// and DeclareButtons all read this table.
struct TTrackRange {
    const char* control;
    int min, max, step;
    const char* stepButtons; // the stem of its "-" and "+" buttons
};
// Example: "TrBConfInjectionSystemCorr" spans -50..50 in steps of 5. Its buttons become
// "BtnConfInjectionSystemCorrLess" and "BtnConfInjectionSystemCorrMore", and each click moves the
// bar by 5.
constexpr TTrackRange kTrackRanges[] = {
    {"TrBConfAccelerationCorrect", -20, 20, 1, "BtnConfAccelerationCorrect"},
    {"TrBConfAccelerationAggressiveness", 3, 8, 1, "BtnConfAccAggressivenes"},
    {"TrBConfPetrolAddPetrolTimeDiv", 0, 9, 1, "BtnConfAddPetrolEnrich"},
    {"TrBConfInjectionSystemCorr", -50, 50, 5, "BtnConfInjectionSystemCorr"},
    {"TbSignalFilterVal", 1, 10, 1, "BtnTbSignalFilterVal"},
};

// The items carry no data, so a selection is known only by its index; the fuel and RPM-source
// handlers store index + 1.
QComboBox* Combo(const char* name, const std::vector<std::string>& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const std::string& item : items) combo->addItem(QString::fromStdString(Translate(item)));
    return combo;
}

// An ICatalogueCombo over a Qt combo: each item carries its type code.
class TQtCatalogue : public ICatalogueCombo {
public:
    // Holds a combo it does not own. Each item's int data is the catalogue type code, which
    // ItemCode reads back.
    explicit TQtCatalogue(QComboBox* combo) : FCombo(combo) {}
    int ItemCount() const override { return FCombo->count(); }
    int ItemCode(int index) const override { return FCombo->itemData(index).toInt(); }
    void Clear() override { FCombo->clear(); }
    void AddItem(const std::string& text, int code) override { FCombo->addItem(QString::fromStdString(text), code); }
    // Returns the bound control attached as a direct child of the combo, or null if the combo has
    // not been bound.
    IBoundControl* BoundControl() const override {
        return FCombo->findChild<TQtBoundControl*>(QString(), Qt::FindDirectChildrenOnly);
    }

private:
    QComboBox* FCombo;
};

// True only when the custom edition has a non-empty list for this catalogue. Any other catalogue
// returns false, so its combo falls back to the built-in names.
bool EditionOffers(const TCustom& custom, TTeskCatalogue catalogue) {
    switch (catalogue) {
    case TTeskCatalogue::GasInjector: return !custom.GasInjectorTypes().empty();
    case TTeskCatalogue::ReducerTempSensor: return !custom.ReducerTempSensorTypes().empty();
    case TTeskCatalogue::PressureSensor: return !custom.PressureSensorTypes().empty();
    default: return false;
    }
}

} // namespace

namespace {
// Where a page's controls are: a notebook page's contents panel moves into the notebook once the
// page is registered, out of the page widget itself.
QWidget* PageRoot(IEventForm* page) {
    // Null for a null page or for one that is not a TQtEventForm; callers then do nothing.
    auto* form = page ? dynamic_cast<TQtEventForm*>(page) : nullptr;
    if (!form) return nullptr;
    if (auto* base = dynamic_cast<TBasePage*>(form->Widget())) return base->PnlPage();
    return form->Widget();
}
} // namespace

// Signals stay blocked for the whole refill, so clearing and adding items raises no OnChange. The
// blocker is declared before noSelection, so it is destroyed after it, and the final
// setCurrentIndex(-1) is blocked as well; it runs on every return, including the early ones in the
// switch.
void FillCatalogueCombo(QComboBox* combo, TTeskCatalogue catalogue, const TCustom* custom) {
    if (!combo) return;
    const QSignalBlocker block(combo);
    TQtCatalogue items(combo);
    // Nothing chosen until the variable's value arrives, so that value always counts as a new
    // selection, with the page's handlers of it.
    struct NoSelection {
        QComboBox* combo;
        ~NoSelection() { combo->setCurrentIndex(-1); }
    } noSelection{combo};
    // Cleared first, so a refill after a language change also retranslates the names.
    items.Clear();
    // A non-empty list from the custom edition replaces the built-in names; its Update function
    // adds the items and their codes.
    if (custom && EditionOffers(*custom, catalogue)) {
        switch (catalogue) {
        case TTeskCatalogue::GasInjector: custom->UpdateInjectorTypes(items); return;
        case TTeskCatalogue::ReducerTempSensor: custom->UpdateReducerTempSensorTypes(items); return;
        case TTeskCatalogue::PressureSensor: custom->UpdatePressureSensorTypes(items); return;
        default: break;
        }
    }
    // Each built-in name's code is its position: names[2] is added with code 2.
    const auto names = CatalogueNames(catalogue);
    for (size_t code = 0; code < names.size(); ++code)
        items.AddItem(Translate(std::string(names[code])), static_cast<int>(code));
}

// Returns the untranslated catalogue name for each item's code, in item order. A null combo gives
// an empty list.
QStringList CataloguePictureNames(const QComboBox* combo, TTeskCatalogue catalogue) {
    QStringList names;
    for (int i = 0; combo && i < combo->count(); ++i)
        names << QString::fromStdString(std::string(CatalogueName(catalogue, combo->itemData(i).toInt())));
    return names;
}

// Linear search through kTrackRanges; a track bar that is not in the table gives null.
const char* TrackBarStepButtons(std::string_view trackBar) {
    for (const TTrackRange& r : kTrackRanges)
        if (trackBar == r.control) return r.stepButtons;
    return nullptr;
}

// The widget type follows the bound property: ItemIndex makes a combo, Checked a check box,
// Position a slider and Text an integer edit. Any other row becomes a group box when its name
// starts with "GrB", and a label otherwise.
QWidget* CreatePlainControl(const TPlainBinding& row, QWidget* parent) {
    const QString name = QString::fromStdString(row.control);
    QWidget* w = nullptr;
    if (row.property == "ItemIndex") {
        w = Combo(row.control.c_str(), row.items, parent);
    } else if (row.property == "Checked") {
        w = new QCheckBox(parent);
    } else if (row.property == "Position") {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        // A slider not listed in kTrackRanges keeps QSlider's default 0..99 range and step of 1.
        for (const TTrackRange& r : kTrackRanges)
            if (row.control == r.control) {
                slider->setRange(r.min, r.max);
                slider->setSingleStep(r.step);
                slider->setPageStep(r.step);
                slider->setTickInterval(r.step);
            }
        slider->setTickPosition(QSlider::TicksBelow);
        w = slider;
    } else if (row.property == "Text") {
        auto* edit = new TYEdit(parent);
        edit->SetEditCharsType(TYCharsType::etInteger);
        edit->SetButtonActive(false);
        // Four characters allow values such as "9999".
        edit->setMaxLength(4);
        w = edit;
    } else if (row.control.rfind("GrB", 0) == 0) {
        w = new QGroupBox(parent);
    } else {
        w = new QLabel(parent);
    }
    w->setObjectName(name);
    if (!row.hint.empty()) w->setToolTip(QString::fromStdString(Translate(row.hint)));
    return w;
}

// The divider edit accepts integers of at most three characters.
QWidget* CreateCamshaftDividerEdit(QWidget* parent) {
    auto* edit = new TYEdit(parent);
    edit->setObjectName("YedRpmCamshaftDividerVal");
    edit->SetEditCharsType(TYCharsType::etInteger);
    edit->SetButtonActive(false);
    edit->SetFilterKeys(fkUpArrow | fkDownArrow);
    edit->setMaxLength(3);
    return edit;
}

// Order matters here. The controls are created first, with their binding rows remembered.
// DeclareButtons then runs, which needs the sliders to exist, followed by FormCreate. Only after
// that are the rows bound, and the custom bindings come last. The object hides itself because it
// is not the visible page.
TEngineConfiguration::TEngineConfiguration(TEventEngine& events, TUIStateTesk& ui, THost host, QWidget* parent)
    : TBaseEvents(parent), FEvents(events), FUI(ui), FHost(std::move(host)) {
    setObjectName("EngineConfiguration");
    hide();
    // Holds pointers into the binding tables, which must stay alive until the loop below has bound
    // every row.
    std::vector<std::pair<const TPlainBinding*, QWidget*>> controls;
    for (const auto* table : {&InstallationBindings(), &StrategiesBindings()})
        for (const TPlainBinding& row : *table) controls.emplace_back(&row, CreatePlainControl(row, this));
    // The custom-bound controls.
    Combo("CmBConfFuelType", {N_("LPG"), N_("CNG")}, this);
    Combo("CmBConfCylindersCount", {"1", "2", "3", "4", "5", "6", "8"}, this);
    Combo("CmBConfRpmSource",
          {N_("Wire not connected"), N_("RPM signal"), N_("Signal \"engine running\""), N_("Camshaft sensor")}, this);
    (new QStackedWidget(this))->setObjectName("NtBRpmConfiguration");
    CreateCamshaftDividerEdit(this);
    DeclareButtons(); // handlers are declared before the registration
    FormCreate(events);
    for (auto [row, control] : controls) {
        TBindingInfo& info =
            events.Bind(ui.Var(row->variable), *Own(control), row->property, row->options, row->Event());
        // Array-valued rows also get their lookup table and default; the integer table's default
        // is cast to int32_t.
        if (row->options.Contains(boIntArray)) info.SetArray(row->intTable, static_cast<int32_t>(row->defaultValue));
        if (row->options.Contains(boDoubleArray)) info.SetArray(row->doubleTable, row->defaultValue);
    }
    DeclareCustomBindings(ui);
    DeclareInstallationExtras(ui);
    DeclareCutOffLabels(ui);
    DeclareIgnitionSequence(ui);
}

namespace {
// Binding handlers run without the variables' lock, beside the polling thread's copies.
int32_t ReadInt(const TVariable& variable) { return UserRead([&variable] { return variable.IntValue(); }); }

// Null when the change's control is not a TQtBoundControl or its object is not a T.
template <class T>
T* ControlOf(const TVariableChange& c) {
    auto* bound = dynamic_cast<TQtBoundControl*>(c.Control);
    return bound ? qobject_cast<T*>(bound->Object()) : nullptr;
}
} // namespace

// Visibility, enabled state and hint come together from HotStartCombo. A missing release callback
// gives an empty TReleaseContext.
void TEngineConfiguration::ApplyHotStart(QComboBox* combo, bool optionOn) {
    const TReleaseContext ctx = FHost.release ? FHost.release() : TReleaseContext{};
    // A combo without a parent counts as having an enabled parent.
    const bool parentEnabled = combo->parentWidget() == nullptr || combo->parentWidget()->isEnabled();
    const TControlState state = HotStartCombo(optionOn, parentEnabled, ctx);
    combo->setVisible(state.visible);
    combo->setEnabled(state.enabled);
    combo->setToolTip(QString::fromStdString(state.hint));
}

void TEngineConfiguration::DeclareCustomBindings(TUIStateTesk& ui) {
    FEvents.BindReadOnly(ui.Var("OptionHotEngineStartOnGas"), *Own(findChild<QComboBox*>("CmBConfHotEngineStartOnGas")),
                         [this](const TVariableChange& c) {
                             // The hot-start option only shows, hides or enables this combo; it
                             // never sets the combo's selection.
                             if (auto* cb = ControlOf<QComboBox>(c)) ApplyHotStart(cb, ReadInt(*c.Variable) != 0);
                         });
    TVariable& fuel = ui.Var("ConfigFuelType");
    TVariable& pressure = ui.Var("ConfigWorkingPressure");
    FEvents.BindReadWrite(
        fuel, *Own(findChild<QComboBox*>("CmBConfFuelType")),
        [](const TVariableChange& c) {
            if (auto* cb = ControlOf<QComboBox>(c)) {
                const QSignalBlocker block(cb);
                cb->setCurrentIndex(ReadInt(*c.Variable) - 1);
            }
        },
        [this, &pressure](const TVariableChange& c) {
            auto* cb = ControlOf<QComboBox>(c);
            // Index -1 means no choice yet, so nothing is written.
            if (!cb || cb->currentIndex() < 0) return;
            const int32_t value = cb->currentIndex() + 1;
            // The fuel type is written before the offset change and before any question. If
            // FuelTypeQuestion has a question and the user answers yes, the working pressure is
            // set to the question's value; a no, or no yesNo callback, leaves it as it is.
            UserSetIntValue(*c.Variable, value);
            if (FHost.changeOffset) FHost.changeOffset();
            const auto question = FuelTypeQuestion(value);
            if (question && FHost.yesNo && FHost.yesNo(question->text)) UserSetDoubleValue(pressure, question->pressure);
        },
        "OnChange");

    FEvents.BindReadWrite(
        ui.Var("ConfigCylindersCount"), *Own(findChild<QComboBox*>("CmBConfCylindersCount")),
        [](const TVariableChange& c) {
            if (auto* cb = ControlOf<QComboBox>(c)) {
                std::vector<int32_t> listed;
                // The items are read back as numbers, e.g. {1,2,3,4,5,6,8}, and CylinderIndex
                // finds the stored count's position among them.
                for (int i = 0; i < cb->count(); ++i) listed.push_back(cb->itemText(i).toInt());
                const QSignalBlocker block(cb);
                cb->setCurrentIndex(CylinderIndex(ReadInt(*c.Variable), listed));
            }
        },
        [this](const TVariableChange& c) {
            auto* cb = ControlOf<QComboBox>(c);
            if (!cb) return;
            // No selection counts as 0 cylinders.
            const int32_t value = cb->currentIndex() < 0 ? 0 : cb->currentText().toInt();
            const std::string warning = CylinderChoiceWarning(
                value, cb->currentText().toStdString(), FHost.release ? FHost.release() : TReleaseContext{});
            // An empty warning means the choice is accepted and written at once.
            if (warning.empty()) {
                UserSetIntValue(*c.Variable, value);
                return;
            }
            if (FHost.warning) FHost.warning(warning);
            const QSignalBlocker block(cb);
            // A rejected choice shows the warning and then restores the selection from the stored
            // count, with signals blocked.
            cb->setCurrentIndex(CylinderIndex(ReadInt(*c.Variable), CylinderItems(0)));
        },
        "OnChange");
    // A second binding on the same combo: the hardware injector count rebuilds its item list.
    // Counts of zero or less are ignored.
    FEvents.BindReadOnly(ui.Var("SessionInjectorsCountHW"), *Own(findChild<QComboBox*>("CmBConfCylindersCount")),
                         [&ui](const TVariableChange& c) {
                             auto* cb = ControlOf<QComboBox>(c);
                             const int32_t hw = ReadInt(*c.Variable);
                             if (!cb || hw <= 0) return;
                             const std::vector<int32_t> items = CylinderItems(hw);
                             // Only the number of items is compared, so a list of the same length
                             // is not rebuilt.
                             if (cb->count() == static_cast<int>(items.size())) return;
                             const QSignalBlocker block(cb);
                             cb->clear();
                             for (int32_t v : items) cb->addItem(QString::number(v));
                             // After a rebuild the stored cylinder count is selected again.
                             cb->setCurrentIndex(CylinderIndex(ReadInt(ui.Var("ConfigCylindersCount")), items));
                         });

    FEvents.BindReadWrite(
        ui.Var("ConfigRpmSource"), *Own(findChild<QComboBox*>("CmBConfRpmSource")),
        [](const TVariableChange& c) {
            if (auto* cb = ControlOf<QComboBox>(c)) {
                const QSignalBlocker block(cb);
                cb->setCurrentIndex(ReadInt(*c.Variable) - 1);
            }
        },
        [this](const TVariableChange& c) {
            auto* cb = ControlOf<QComboBox>(c);
            if (!cb || cb->currentIndex() < 0) return;
            // Like the fuel type, the RPM source is stored 1-based: index 3 (camshaft sensor) is
            // written as 4.
            const int32_t value = cb->currentIndex() + 1;
            const std::string warning = RpmSourceChoiceWarning(value, cb->currentText().toStdString(),
                                                               FHost.release ? FHost.release() : TReleaseContext{});
            if (warning.empty()) {
                UserSetIntValue(*c.Variable, value);
                return;
            }
            if (FHost.warning) FHost.warning(warning);
            const QSignalBlocker block(cb);
            // A rejected source goes back to the stored value's item.
            cb->setCurrentIndex(ReadInt(*c.Variable) - 1);
        },
        "OnChange");
    // A second, read-only binding on the same variable turns the notebook to the page
    // RpmNotebookPage chooses.
    FEvents.BindReadOnly(ui.Var("ConfigRpmSource"), *Own(findChild<QStackedWidget*>("NtBRpmConfiguration")),
                         [](const TVariableChange& c) {
                             if (auto* nb = ControlOf<QStackedWidget>(c))
                                 nb->setCurrentIndex(RpmNotebookPage(ReadInt(*c.Variable)));
                         });

    FEvents.BindReadWrite(
        ui.Var("CamshaftRpmDivider"), *Own(findChild<QLineEdit*>("YedRpmCamshaftDividerVal")),
        [](const TVariableChange& c) {
            auto* edit = ControlOf<QLineEdit>(c);
            const QString text = QString::number(ReadInt(*c.Variable));
            // Text is set only when it differs, so an edit already showing the value is left
            // untouched.
            if (edit && edit->text() != text) {
                const QSignalBlocker block(edit);
                edit->setText(text);
            }
        },
        [this](const TVariableChange& c) {
            auto* edit = ControlOf<QLineEdit>(c);
            if (!edit) return;
            // DividerEditRule checks the typed text. Invalid text restores the stored value, moves
            // the cursor to the end and warns. Valid text is replaced when its normalised form
            // differs, and the variable is written only when the value changes.
            const TDividerEdit rule = DividerEditRule(edit->text().toStdString());
            // Held for the whole handler, so replacing the text does not raise the edit's signals
            // again.
            const QSignalBlocker block(edit);
            if (!rule.valid) {
                edit->setText(QString::number(ReadInt(*c.Variable)));
                // Moves the cursor to the end without selecting anything.
                edit->end(false);
                if (FHost.warning) FHost.warning(DividerRangeWarning());
                return;
            }
            if (edit->text().toStdString() != rule.text) {
                edit->setText(QString::fromStdString(rule.text));
                edit->end(false);
            }
            if (ReadInt(*c.Variable) != rule.value) UserSetIntValue(*c.Variable, rule.value);
        },
        "OnChange");
}

// IgnitionSequenceGroup gives the enabled state and hint for the group, and EnableControls applies
// them.
void TEngineConfiguration::ApplyIgnitionSequence(QWidget* group, int32_t systemState) {
    const TControlState rule = IgnitionSequenceGroup(systemState, FHost.release ? FHost.release() : TReleaseContext{});
    EnableControls(group, rule.enabled, false, QString::fromStdString(rule.hint));
}

// The label shows the host's sequence text each time LocalIgnitionSequenceChanged changes. The
// group's enabled state follows RealSystemState.
void TEngineConfiguration::DeclareIgnitionSequence(TUIStateTesk& ui) {
    auto* label = new QLabel(this);
    label->setObjectName("LblIgnitionSequence");
    FEvents.BindReadOnly(ui.Var("LocalIgnitionSequenceChanged"), *Own(label), [this](const TVariableChange& c) {
        auto* lbl = ControlOf<QLabel>(c);
        // Without the host's callback the label is left as it is.
        if (!lbl || !FHost.ignitionSequence) return;
        bool error = false;
        lbl->setText(QString::fromStdString(FHost.ignitionSequence(error)));
        // An invalid sequence in red; otherwise the colour of the group around it.
        QPalette pal = lbl->palette();
        const QWidget* parent = lbl->parentWidget();
        pal.setColor(QPalette::WindowText, error    ? QColor(Qt::red)
                                           : parent ? parent->palette().color(QPalette::WindowText)
                                                    : QPalette().color(QPalette::WindowText));
        lbl->setPalette(pal);
    });
    auto* group = new QGroupBox(this);
    group->setObjectName("GrBIgnitionSequence");
    FEvents.BindReadOnly(ui.Var("RealSystemState"), *Own(group), [this](const TVariableChange& c) {
        if (auto* g = ControlOf<QGroupBox>(c)) ApplyIgnitionSequence(g, ReadInt(*c.Variable));
    });
}

// Pairs each status lamp's object name with the variable it shows. Built once;
// DeclareInstallationExtras creates and binds the lamps from it, and PrepareControls walks the
// same list.
const std::vector<std::pair<const char*, const char*>>& TEngineConfiguration::IndicatorReadings() {
    static const std::vector<std::pair<const char*, const char*>> readings{
        {"StIRealDriveGasInjFromRpm", "RealDriveGasInjFromRpm"},
        {"StILowRPMModeActive", "LowRPMModeInProgress"},
        {"StIHighRPMModeActive", "HighRPMModeInProgress"},
        {"StIRealAutoRetTbMaxActive", "RealAutoRetTbMaxModeInProgress"},
        {"StIHighLoadPetrolActive", "HighLoadPetrolModeInProgress"},
        {"StIRealHighEngineLoadActive", "RealHighEngineLoadModeInProgress"},
        {"StILowPcolActive", "LowPcolModeInProgress"},
        {"StILowTgasAndHighLoadPetrolActive", "LowTgasAndHighLoadPetrolModeInProgress"},
        {"StILowTredAndHighLoadPetrolActive", "LowTredAndHighLoadPetrolModeInProgress"},
        {"StILongCutOffActive", "CutOffModeInProgress"},
        {"StIAccelerationCorrActive", "RealCarIsAccelerating"},
        {"StIAddingPetrolOnGasActive", "RealAddingPetrolOnGasActive"},
        {"StIPressLettingOffActive", "RealPreinjectionProcessDuringCutOffStarted"},
        {"StIPreinjectionsDuringCutOffForLowRpmActive", "PreinjectionsDuringCutOffForLowRpmActive"},
        {"StIIgnitionTypeCorrActive", "IgnitionTypeCorrInProgress"},
    };
    return readings;
}

void TEngineConfiguration::DeclareButtons() {
    // Buttons that open the controller's dialogs or start its procedures.
    auto* busy = new TBusyIndicator(this);
    busy->setObjectName("AdvCirProgressCamshDivider");
    const std::pair<const char*, const char*> buttons[] = {
        {"BtnConfDriverPanel", "ShowPanelConfigDialog"},
        {"BtnConfGasInjectorsBanks", "ShowBanksConfigDialog"},
        {"BtnDetermineCamshaftDiv", "DetermineCamshaftDivider"},
        {"BtBAutoConfigDriveGasInjFromRpmInfo", "ShowAutoConfigDriveGasInjFromRpmInfo"},
    };
    for (const auto& [name, command] : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        // The init-capture copies the command pointer, because a structured binding cannot be
        // captured directly before C++20.
        DeclareEvent(button, "OnClick", [this, command = command](IEventComponent&) { Command(command); });
    }
    // "-" and "+" move their track bar on the page by its line size, within its range; the track
    // bar's binding stores the value.
    for (const TTrackRange& r : kTrackRanges) {
        // Found on this object, so it relies on the constructor having made the sliders before it
        // calls DeclareButtons.
        auto* bar = findChild<QSlider*>(r.control);
        for (const auto& [suffix, sign] : {std::pair{"Less", -1}, std::pair{"More", 1}}) {
            auto* button = new QPushButton(this);
            // Example: stem "BtnTbSignalFilterVal" gives "BtnTbSignalFilterValLess" (sign -1) and
            // "BtnTbSignalFilterValMore" (sign +1).
            button->setObjectName(QString("%1%2").arg(r.stepButtons, suffix));
            DeclareEvent(button, "OnClick", [this, bar, sign = sign](IEventComponent& sender) {
                const TEventScope scope(FEvents, *this, &sender);
                // setValue clamps to the slider's range. For the injection correction, 10 becomes
                // 5 on "Less", and 50 stays 50 on "More".
                if (auto* page = PageControl<QSlider>(bar)) page->setValue(page->value() + sign * page->singleStep());
            });
        }
    }
}

void TEngineConfiguration::DeclareInstallationExtras(TUIStateTesk& ui) {
    // Catalogue combos: an item stands for the type code it carries.
    for (size_t k = 0; k < std::size(kCatalogueControls); ++k) {
        const char* name = kCatalogueControls[k].control;
        // The combo is created even when its variable is missing, so the page still finds it; it
        // is just left unbound.
        auto* own = new QComboBox(this);
        own->setObjectName(name);
        TVariable* variable = ui.FindVariable(kCatalogueControls[k].variable);
        if (!variable) continue;
        FEvents.BindReadWrite(
            *variable, *Own(own),
            [](const TVariableChange& c) {
                auto* cb = ControlOf<QComboBox>(c);
                if (!cb) return;
                // findData gives -1 when no item carries the stored code, which clears the
                // selection.
                const int index = cb->findData(UserRead([&c] { return c.Variable->IntValue(); }));
                // Not blocked: the page's own handler of the selection (its picture) follows it;
                // only the user's choice writes back.
                if (index != cb->currentIndex()) cb->setCurrentIndex(index);
            },
            [this, k](const TVariableChange& c) {
                auto* cb = ControlOf<QComboBox>(c);
                // Skipped while RetranslateUI refills this combo, and when nothing is selected.
                if (!cb || FCatalogueUpdating[k] || cb->currentIndex() < 0) return;
                UserSetIntValue(*c.Variable, cb->currentData().toInt());
            },
            "OnChange");
    }

    // The pressure sensor's input type applies to one sensor type, on newer controllers.
    auto* panel = new QWidget(this);
    panel->setObjectName("PnlPressureSensorOptions");
    TVariable& inputType = ui.Var("ConfigPressureSensorInputType");
    // The sensor type decides the panel's state; the input-type variable is captured by reference
    // from the UI state.
    FEvents.BindReadOnly(ui.Var("ConfigPressureSensor"), *Own(panel), [this, &inputType](const TVariableChange& c) {
               auto* pnl = ControlOf<QWidget>(c);
               if (!pnl) return;
               const int32_t type = UserRead([&c] { return c.Variable->IntValue(); });
               const TPressureInputPanel rule =
                   PressureInputPanel(type, FHost.release ? FHost.release() : TReleaseContext{},
                                      std::string(CatalogueName(TTeskCatalogue::PressureSensor, 2)));
               // Enabling takes the children along (disabling left them disabled on their own); a disabled
               // panel carries its hint.
               EnableControls(pnl, rule.state.enabled, rule.state.enabled, QString::fromStdString(rule.state.hint));
               // When the rule asks for the input type to be cleared, it is written as 255, but
               // only if it is not already 255, so no write repeats.
               if (rule.clearInputType && UserRead([&inputType] { return inputType.IntValue(); }) != 255)
                   UserSetIntValue(inputType, 255);
           }).SetDetails({bdSkipVarExtra});
    auto* inputValue = new QLabel(this);
    inputValue->setObjectName("LblPressureSensorInputValue");
    // The live input reading is bound only when the variable exists.
    if (TVariable* reading = ui.FindVariable("RealPressureSensorInputValue"))
        FEvents.BindReadOnly(*reading, *Own(inputValue), [](const TVariableChange& c) {
            auto* label = ControlOf<QLabel>(c);
            if (!label) return;
            // A sentinel passed as GetColor's default: getting it back means the reading has no
            // colour.
            constexpr TColor kNone = 0x1FFFFFFF;
            // Text and colour are read in one UserRead, so both come from the same moment.
            const auto [text, colour] = UserRead([&c] { return std::pair{c.Variable->Formatted(), c.Variable->GetColor(kNone)}; });
            label->setText(QString::fromStdString(text));
            // Transparent unless the reading has a colour of its own.
            label->setAutoFillBackground(colour != kNone);
            if (colour != kNone) {
                QPalette pal = label->palette();
                pal.setColor(QPalette::Window, ToQColor(colour));
                label->setPalette(pal);
            }
        });

    // Petrol injection merge mode: checking it explains the mode.
    auto* merge = new QCheckBox(this);
    merge->setObjectName("ChBAutoConfigDriveGasInjFromRpm");
    FEvents.BindReadWrite(
        ui.Var("OptionAutoConfigDriveGasInjFromRpm"), *Own(merge),
        [](const TVariableChange& c) {
            if (auto* box = ControlOf<QCheckBox>(c)) SafeSetChecked(box, UserRead([&c] { return c.Variable->IntValue() != 0; }));
        },
        [this](const TVariableChange& c) {
            auto* box = ControlOf<QCheckBox>(c);
            // The writer acts only on a TBoolVariable; a variable of any other type is ignored.
            auto* option = dynamic_cast<TBoolVariable*>(c.Variable);
            if (!box || !option) return;
            UserSetEnabled(*option, box->isChecked());
            // The explanation opens only on checking, not on unchecking.
            if (box->isChecked()) Command("ShowAutoConfigDriveGasInjFromRpmInfo");
        },
        "OnClick");
    (new QGroupBox(this))->setObjectName("GrBAutoConfigDriveGasInjFromRpm");

    // Status indicators: "1" on red while the controller applies it, "0" when not, "-" off-line.
    for (const auto& [name, reading] : IndicatorReadings()) {
        // Created even when its variable is missing, so PrepareControls still finds it.
        auto* indicator = new TRoundIndicator(this);
        indicator->setObjectName(name);
        TVariable* variable = ui.FindVariable(reading);
        if (!variable) continue;
        FEvents.BindReadOnly(*variable, *Own(indicator), [this](const TVariableChange& c) {
            auto* lamp = ControlOf<TRoundIndicator>(c);
            if (!lamp) return;
            // With no release callback the lamp is treated as incompatible.
            const bool compatible = FHost.release && FHost.release().compatible;
            const TIndicatorState state = IndicatorState(compatible, UserRead([&c] { return c.Variable->IntValue(); }));
            lamp->SetCaption(QString::fromStdString(state.caption));
            // Red while the state says so, otherwise the lamp's base colour; the text is always
            // black.
            lamp->SetFillColor(state.red ? QColor(Qt::red) : lamp->palette().color(QPalette::Base));
            lamp->SetTextColor(Qt::black);
        });
    }

}

namespace {
// The advanced cut-off values, shown only through the two cut-off labels' hints.
constexpr const char* kCutOffVariables[] = {"ConfigCutOffPressLettingOffTg", "ConfigCutOffPressLettingOffSpace",
                                            "ConfigCutOffPressEnrichSpace"};

// Value, label, unit and default flag are taken in a single UserRead.
TCutOffValue CutOffValue(const TVariable& variable, const char* label, const std::string& unit) {
    return UserRead([&] { return TCutOffValue{label, variable.DoubleValue(), unit, variable.IsDefaultValue()}; });
}

void ShowCutOffHint(QLabel* label, const TCutOffHint& hint) {
    // CRLF pairs become <br>, so the hint keeps its line breaks in the tooltip.
    label->setToolTip(QString::fromStdString(hint.hint).replace(QLatin1String("\r\n"), QLatin1String("<br>")));
    // A highlighted hint gets dark red text and a hand cursor, which point to the double-click
    // reset. Otherwise the label goes back to the default palette and cursor.
    if (hint.highlighted) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
        label->setPalette(pal);
        label->setCursor(Qt::PointingHandCursor);
    } else {
        label->setPalette(QPalette());
        label->unsetCursor();
    }
}
} // namespace

// The labels are created before the variable check, so the page finds them even when the handlers
// are never bound. Both tg and space drive the letting-off label through the same update, so a
// change to either one refreshes its combined hint.
void TEngineConfiguration::DeclareCutOffLabels(TUIStateTesk& ui) {
    TVariable* tg = ui.FindVariable(kCutOffVariables[0]);
    TVariable* space = ui.FindVariable(kCutOffVariables[1]);
    TVariable* enrich = ui.FindVariable(kCutOffVariables[2]);
    auto* letting = new QLabel(this);
    letting->setObjectName("LblConfCutOffPressLettingOff");
    auto* enrichLabel = new QLabel(this);
    enrichLabel->setObjectName("LblConfCutOffEnrichTb");
    if (!tg || !space || !enrich) return;
    // The page's label also takes the double click that offers the defaults back.
    const auto lettingUpdate = [this, tg, space](const TVariableChange& c) {
        auto* label = ControlOf<QLabel>(c);
        if (!label) return;
        // eventFilter needs the page's label, not this object's copy, to report its double clicks
        // here.
        label->installEventFilter(this);
        ShowCutOffHint(label, CutOffHint({CutOffValue(*tg, N_("Injection for letting off"), "ms"),
                                          CutOffValue(*space, N_("Space between injs."), "ms")}));
    };
    FEvents.BindReadOnly(*tg, *Own(letting), lettingUpdate);
    FEvents.BindReadOnly(*space, *Own(letting), lettingUpdate);
    FEvents.BindReadOnly(*enrich, *Own(enrichLabel), [this, enrich](const TVariableChange& c) {
        auto* label = ControlOf<QLabel>(c);
        if (!label) return;
        label->installEventFilter(this);
        // The enrichment value takes its unit from the variable, while the letting-off values are
        // always shown in ms.
        ShowCutOffHint(label, CutOffEnrichHint(CutOffValue(*enrich, N_("Space between injs."), enrich->VarUnit())));
    });
}

// A double click on either cut-off label offers the reset. The event is still handed on to the
// base class afterwards.
bool TEngineConfiguration::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched->objectName() == "LblConfCutOffPressLettingOff" || watched->objectName() == "LblConfCutOffEnrichTb"))
        ResetCutOffValues();
    return TBaseEvents::eventFilter(watched, event);
}

// Only the cut-off variables that exist are collected. Nothing happens when all of them are
// already at their defaults (which also holds when none are found), when there is no yesNo
// callback, or when the user declines. Otherwise each one is reset through UserWrite.
void TEngineConfiguration::ResetCutOffValues() {
    std::vector<TVariable*> variables;
    for (const char* name : kCutOffVariables)
        if (TVariable* v = FUI.FindVariable(name)) variables.push_back(v);
    const bool allDefault = UserRead([&variables] {
        return std::all_of(variables.begin(), variables.end(), [](const TVariable* v) { return v->IsDefaultValue(); });
    });
    if (allDefault || !FHost.yesNo || !FHost.yesNo(CutOffResetQuestion())) return;
    for (TVariable* v : variables) UserWrite(*v, [](TVariable& variable) { variable.ResetDefault(true); });
}

// Refills every catalogue combo under the page root in the new language and keeps the same type
// code selected.
void TEngineConfiguration::RetranslateUI() {
    QWidget* root = PageRoot(TargetPage());
    if (!root) return;
    const TCustom* custom = FHost.custom ? FHost.custom() : nullptr;
    for (size_t k = 0; k < std::size(kCatalogueControls); ++k) {
        auto* combo = root->findChild<QComboBox*>(kCatalogueControls[k].control);
        if (!combo) continue;
        FCatalogueUpdating[k] = true;
        // The code is taken before the refill. With nothing selected it is invalid, and the index
        // stays -1.
        const QVariant code = combo->currentData();
        FillCatalogueCombo(combo, kCatalogueControls[k].catalogue, custom);
        FCatalogueUpdating[k] = false;
        // The same entry stays chosen; the page's picture follows, the variable is not written.
        combo->setCurrentIndex(code.isValid() ? combo->findData(code) : -1);
    }
}

// The status indicators are centred in their panels by the page, square: moved, never sized.
void TEngineConfiguration::PrepareControls(TResizeHelper* helper) {
    // Each lamp is passed to the resize helper as ignored with the flags true and false.
    QWidget* root = PageRoot(TargetPage());
    if (!root || !helper) return;
    for (const auto& [name, reading] : IndicatorReadings())
        if (auto* indicator = root->findChild<QWidget*>(name)) helper->AddIgnoredControl(indicator, true, false);
}

void TEngineConfiguration::UpdateCyclicValues() {
    QWidget* root = PageRoot(TargetPage());
    if (!root) return;
    // While the controller determines pulses per round, the determine button is hidden and the
    // busy indicator shows and spins.
    const bool determining = UserReadInt(FUI, "RealPulsesPerRoundModeActiv") != 0;
    if (auto* button = root->findChild<QPushButton*>("BtnDetermineCamshaftDiv")) button->setVisible(!determining);
    if (auto* busy = root->findChild<TBusyIndicator*>("AdvCirProgressCamshDivider")) {
        busy->setVisible(determining);
        busy->SetActive(determining);
    }
    if (auto* group = root->findChild<QGroupBox*>("GrBAutoConfigDriveGasInjFromRpm")) group->setVisible(true);
}

// Does nothing without a release callback. Gates are applied in this order: basic page, strategies
// page, then the petrol-add gate. After that, the ignition group and the hot-start combo are
// worked out again, because their rules also depend on the release context.
void TEngineConfiguration::UpdateGUIToHardware() {
    QWidget* root = PageRoot(TargetPage());
    if (!root || !FHost.release) return;
    const TReleaseContext ctx = FHost.release();
    ApplyReleaseGates(root, EvaluateReleaseGates(BasicPageGates(), ctx.compatible, ctx.release));
    ApplyReleaseGates(root, EvaluateReleaseGates(StrategiesPageGates(), ctx.compatible, ctx.release));
    // A missing noPetrolAdd callback counts as false.
    ApplyReleaseGates(root, {PetrolAddGate(ctx.compatible, FHost.noPetrolAdd && FHost.noPetrolAdd())});
    if (auto* group = root->findChild<QGroupBox*>("GrBIgnitionSequence"))
        ApplyIgnitionSequence(group, UserReadInt(FUI, "RealSystemState"));
    if (auto* hot = root->findChild<QComboBox*>("CmBConfHotEngineStartOnGas"))
        ApplyHotStart(hot, UserReadInt(FUI, "OptionHotEngineStartOnGas") != 0);
}

} // namespace tesk
