#include "Pages/EngineConfiguration.h"

#include "Model/UserWrite.h"
#include "ui/QtBoundControl.h"
#include "Services/Translation.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/ReleaseGates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>

namespace tesk {

namespace {

struct TTrackRange {
    const char* control;
    int min, max, step;
};
constexpr TTrackRange kTrackRanges[] = {
    {"TrBConfAccelerationCorrect", -20, 20, 1},    {"TrBConfAccelerationAggressiveness", 3, 8, 1},
    {"TrBConfPetrolAddPetrolTimeDiv", 0, 9, 1},    {"TrBConfInjectionSystemCorr", -50, 50, 5},
    {"TbSignalFilterVal", 1, 10, 1},
};

QComboBox* Combo(const char* name, const std::vector<std::string>& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const std::string& item : items) combo->addItem(QString::fromStdString(Translate(item)));
    return combo;
}

} // namespace

QWidget* CreatePlainControl(const TPlainBinding& row, QWidget* parent) {
    const QString name = QString::fromStdString(row.control);
    QWidget* w = nullptr;
    if (row.property == "ItemIndex") {
        w = Combo(row.control.c_str(), row.items, parent);
    } else if (row.property == "Checked") {
        w = new QCheckBox(parent);
    } else if (row.property == "Position") {
        auto* slider = new QSlider(Qt::Horizontal, parent);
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
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(4);
        w = edit;
    } else if (row.control.rfind("GrB", 0) == 0) {
        w = new QGroupBox(parent);
    } else {
        w = new QLabel(parent);
    }
    w->setObjectName(name);
    return w;
}

TEngineConfiguration::TEngineConfiguration(TEventEngine& events, TUIStateTesk& ui, THost host, QWidget* parent)
    : TBaseEvents(parent), FEvents(events), FUI(ui), FHost(std::move(host)) {
    setObjectName("EngineConfiguration");
    hide();
    std::vector<std::pair<const TPlainBinding*, QWidget*>> controls;
    for (const auto* table : {&InstallationBindings(), &StrategiesBindings()})
        for (const TPlainBinding& row : *table) controls.emplace_back(&row, CreatePlainControl(row, this));
    // The custom-bound controls.
    Combo("CmBConfFuelType", {"LPG", "CNG"}, this);
    Combo("CmBConfCylindersCount", {"1", "2", "3", "4", "5", "6", "8"}, this);
    Combo("CmBConfRpmSource", {"Wire not connected", "RPM signal", "Signal \"engine running\"", "Camshaft sensor"}, this);
    (new QStackedWidget(this))->setObjectName("NtBRpmConfiguration");
    (new QLineEdit(this))->setObjectName("YedRpmCamshaftDividerVal");
    FormCreate(events);
    for (auto [row, control] : controls) {
        TBindingInfo& info =
            events.Bind(ui.Var(row->variable), *Own(control), row->property, row->options, row->Event());
        if (row->options.Contains(boIntArray)) info.SetArray(row->intTable, static_cast<int32_t>(row->defaultValue));
        if (row->options.Contains(boDoubleArray)) info.SetArray(row->doubleTable, row->defaultValue);
    }
    DeclareCustomBindings(ui);
}

namespace {
template <class T>
T* ControlOf(const TVariableChange& c) {
    auto* bound = dynamic_cast<TQtBoundControl*>(c.Control);
    return bound ? qobject_cast<T*>(bound->Object()) : nullptr;
}
} // namespace

void TEngineConfiguration::ApplyHotStart(QComboBox* combo, bool optionOn) {
    const TReleaseContext ctx = FHost.release ? FHost.release() : TReleaseContext{};
    const bool parentEnabled = combo->parentWidget() == nullptr || combo->parentWidget()->isEnabled();
    const TControlState state = HotStartCombo(optionOn, parentEnabled, ctx);
    combo->setVisible(state.visible);
    combo->setEnabled(state.enabled);
    combo->setToolTip(QString::fromStdString(state.hint));
}

void TEngineConfiguration::DeclareCustomBindings(TUIStateTesk& ui) {
    FEvents.BindReadOnly(ui.Var("OptionHotEngineStartOnGas"), *Own(findChild<QComboBox*>("CmBConfHotEngineStartOnGas")),
                         [this](const TVariableChange& c) {
                             if (auto* cb = ControlOf<QComboBox>(c)) ApplyHotStart(cb, c.Variable->IntValue() != 0);
                         });
    TVariable& fuel = ui.Var("ConfigFuelType");
    TVariable& pressure = ui.Var("ConfigWorkingPressure");
    FEvents.BindReadWrite(
        fuel, *Own(findChild<QComboBox*>("CmBConfFuelType")),
        [](const TVariableChange& c) {
            if (auto* cb = ControlOf<QComboBox>(c)) {
                const QSignalBlocker block(cb);
                cb->setCurrentIndex(c.Variable->IntValue() - 1);
            }
        },
        [this, &pressure](const TVariableChange& c) {
            auto* cb = ControlOf<QComboBox>(c);
            if (!cb || cb->currentIndex() < 0) return;
            const int32_t value = cb->currentIndex() + 1;
            UserSetIntValue(*c.Variable, value);
            const auto question = FuelTypeQuestion(value);
            if (question && FHost.yesNo && FHost.yesNo(question->text)) UserSetDoubleValue(pressure, question->pressure);
        },
        "OnChange");

    FEvents.BindReadWrite(
        ui.Var("ConfigCylindersCount"), *Own(findChild<QComboBox*>("CmBConfCylindersCount")),
        [](const TVariableChange& c) {
            if (auto* cb = ControlOf<QComboBox>(c)) {
                std::vector<int32_t> listed;
                for (int i = 0; i < cb->count(); ++i) listed.push_back(cb->itemText(i).toInt());
                const QSignalBlocker block(cb);
                cb->setCurrentIndex(CylinderIndex(c.Variable->IntValue(), listed));
            }
        },
        [this](const TVariableChange& c) {
            auto* cb = ControlOf<QComboBox>(c);
            if (!cb) return;
            const int32_t value = cb->currentIndex() < 0 ? 0 : cb->currentText().toInt();
            const std::string warning = CylinderChoiceWarning(
                value, cb->currentText().toStdString(), FHost.release ? FHost.release() : TReleaseContext{});
            if (warning.empty()) {
                UserSetIntValue(*c.Variable, value);
                return;
            }
            if (FHost.warning) FHost.warning(warning);
            const QSignalBlocker block(cb);
            cb->setCurrentIndex(CylinderIndex(c.Variable->IntValue(), CylinderItems(0)));
        },
        "OnChange");
    FEvents.BindReadOnly(ui.Var("SessionInjectorsCountHW"), *Own(findChild<QComboBox*>("CmBConfCylindersCount")),
                         [&ui](const TVariableChange& c) {
                             auto* cb = ControlOf<QComboBox>(c);
                             const int32_t hw = c.Variable->IntValue();
                             if (!cb || hw <= 0) return;
                             const std::vector<int32_t> items = CylinderItems(hw);
                             if (cb->count() == static_cast<int>(items.size())) return;
                             const QSignalBlocker block(cb);
                             cb->clear();
                             for (int32_t v : items) cb->addItem(QString::number(v));
                             cb->setCurrentIndex(CylinderIndex(ui.Var("ConfigCylindersCount").IntValue(), items));
                         });

    FEvents.BindReadWrite(
        ui.Var("ConfigRpmSource"), *Own(findChild<QComboBox*>("CmBConfRpmSource")),
        [](const TVariableChange& c) {
            if (auto* cb = ControlOf<QComboBox>(c)) {
                const QSignalBlocker block(cb);
                cb->setCurrentIndex(c.Variable->IntValue() - 1);
            }
        },
        [this](const TVariableChange& c) {
            auto* cb = ControlOf<QComboBox>(c);
            if (!cb || cb->currentIndex() < 0) return;
            const int32_t value = cb->currentIndex() + 1;
            const std::string warning = RpmSourceChoiceWarning(value, cb->currentText().toStdString(),
                                                               FHost.release ? FHost.release() : TReleaseContext{});
            if (warning.empty()) {
                UserSetIntValue(*c.Variable, value);
                return;
            }
            if (FHost.warning) FHost.warning(warning);
            const QSignalBlocker block(cb);
            cb->setCurrentIndex(c.Variable->IntValue() - 1);
        },
        "OnChange");
    FEvents.BindReadOnly(ui.Var("ConfigRpmSource"), *Own(findChild<QStackedWidget*>("NtBRpmConfiguration")),
                         [](const TVariableChange& c) {
                             if (auto* nb = ControlOf<QStackedWidget>(c))
                                 nb->setCurrentIndex(RpmNotebookPage(c.Variable->IntValue()));
                         });

    FEvents.BindReadWrite(
        ui.Var("CamshaftRpmDivider"), *Own(findChild<QLineEdit*>("YedRpmCamshaftDividerVal")),
        [](const TVariableChange& c) {
            auto* edit = ControlOf<QLineEdit>(c);
            const QString text = QString::number(c.Variable->IntValue());
            if (edit && edit->text() != text) {
                const QSignalBlocker block(edit);
                edit->setText(text);
            }
        },
        [this](const TVariableChange& c) {
            auto* edit = ControlOf<QLineEdit>(c);
            if (!edit) return;
            const TDividerEdit rule = DividerEditRule(edit->text().toStdString());
            const QSignalBlocker block(edit);
            if (!rule.valid) {
                edit->setText(QString::number(c.Variable->IntValue()));
                edit->end(false);
                if (FHost.warning) FHost.warning(DividerRangeWarning());
                return;
            }
            if (edit->text().toStdString() != rule.text) {
                edit->setText(QString::fromStdString(rule.text));
                edit->end(false);
            }
            if (c.Variable->IntValue() != rule.value) UserSetIntValue(*c.Variable, rule.value);
        },
        "OnChange");
}

void TEngineConfiguration::UpdateGUIToHardware() {
    IEventForm* page = TargetPage();
    auto* form = page ? dynamic_cast<TQtEventForm*>(page) : nullptr;
    if (!form || !FHost.release) return;
    const TReleaseContext ctx = FHost.release();
    QWidget* root = form->Widget();
    ApplyReleaseGates(root, EvaluateReleaseGates(BasicPageGates(), ctx.compatible, ctx.release));
    ApplyReleaseGates(root, EvaluateReleaseGates(StrategiesPageGates(), ctx.compatible, ctx.release));
    if (auto* hot = root->findChild<QComboBox*>("CmBConfHotEngineStartOnGas"))
        ApplyHotStart(hot, UserReadInt(FUI, "OptionHotEngineStartOnGas") != 0);
}

} // namespace tesk
