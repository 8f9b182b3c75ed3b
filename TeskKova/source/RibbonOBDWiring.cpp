/*
 * Binds the OBD controls of the main window's ribbon to the OBD module's UI-state variables
 * through the binding engine. It does nothing when the setup has no TModuleOBD or the window has
 * no ribbon, and each control is bound only when both it and its variable are found. Read-only
 * bindings redraw the status line and set enablement and hints from the controller's rules;
 * read-write bindings carry the adaptation switch and the auto-connect list both ways, with writes
 * going through UserSetEnabled or the controller. A final forced pass gives every control its
 * present value.
 */
#include "RibbonOBDWiring.h"

#include "MainWindow.h"

#include "Application/core/Controller.h"
#include "Application/core/ProgramLogic.h"
#include "Application/ui/QtController.h"
#include "Binding/BindingEngine.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "ui/QtBoundControl.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/Ribbon.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tesk {

namespace {

// Reads an integer variable under the variables lock, for binding callbacks that hold no lock
// themselves.
int32_t ValueOf(const TVariable& v) {
    TVariablesLockGuard lock(VariablesLock());
    return v.IntValue();
}

} // namespace

void BindRibbonOBDControls(TFormMainTeskKova& window, TProgramLogic& logic, TController& controller,
                           TQtController& actions) {
    auto* obd = dynamic_cast<TModuleOBD*>(logic.Setup().OBD());
    TRibbon* ribbon = window.Ribbon();
    if (!obd || !ribbon) return;
    TUIStateOBD& ui = obd->UIState();
    TBindingEngine& engine = logic.Bindings();
    // qobject_cast gives null when the named control is missing or of another class; each block
    // below checks for that.
    auto* status = qobject_cast<QLineEdit*>(ribbon->Control("EdtOBDStatus"));
    auto* protocol = qobject_cast<QComboBox*>(ribbon->Control("CmBOBDProtocol"));
    auto* autoConnect = qobject_cast<QComboBox*>(ribbon->Control("CmBOBDAutoConnect"));
    QWidget* autoConnectPanel = ribbon->Control("PnlOBDAutoConnect");
    // The box's hint says why auto-connect is unavailable (its handler's): no long description.
    if (autoConnect) autoConnect->setProperty("tag", -1);
    QWidget* adaptEnable = ribbon->Control("AdvChBOBDAdaptEnable");
    const auto bound = [](QObject* o) -> IBoundControl& { return *TQtBoundControl::For(o); };
    const auto find = [&ui](const char* name) { return ui.FindVariable(name); };

    TVariable* main = find("OBDactionMain");
    if (status && main) {
        // Placeholder until the first binding event replaces it.
        status->setText("UNKNOWN");
        engine.BindReadOnly(*main, bound(status), [status, &ui](const TVariableChange& c) {
            TOBDMainStateLook look;
            {
                TVariablesLockGuard lock(VariablesLock());
                // Only the mapping from the state's integer value runs under the lock; the widget
                // is updated after it is released.
                look = ui.OBDActionMainChange(c.Variable->IntValue());
            }
            // Redrawn on every readings copy: written only when the look moved.
            const QString text = QString::fromStdString(look.text);
            if (status->text() != text) status->setText(text);
            QPalette palette = status->palette();
            if (palette.color(QPalette::Base) == ToQColor(look.color)) return;
            palette.setColor(QPalette::Base, ToQColor(look.color));
            status->setPalette(palette);
        });
    }

    if (protocol) {
        if (TVariable* p = find("OBDProtocol_EE"))
            engine.Bind(*p, bound(protocol), "ItemIndex", {boReadWrite, boIntValue, boOneBased}, "OnClick");
        // The main state decides what the connection commands and the list may do.
        if (main)
            engine.BindReadOnly(*main, bound(protocol), [protocol, &controller](const TVariableChange&) {
                protocol->setEnabled(controller.EnableOBDConnectionActions().ProtocolCombo);
            });
    }

    if (auto* adaptation = dynamic_cast<TBoolVariable*>(find("OBDConfig_1_EE_isAdaptationEnabled"));
        adaptation && adaptEnable) {
        // The switch's check mark is the variable's: the action only carries it to the box.
        QAction* action = actions.Action("ActOBDAdaptEnable");
        // Made checkable so that setChecked in the read callback has any effect.
        if (action) action->setCheckable(true);
        engine.BindReadWrite(
            *adaptation, bound(adaptEnable),
            [action, adaptation, &controller](const TVariableChange&) {
                bool on = false;
                {
                    TVariablesLockGuard lock(VariablesLock());
                    on = adaptation->Enabled();
                }
                if (action) action->setChecked(on);
                // The controller's own record too, or its next mirroring would put the old mark back.
                controller.Actions().SetChecked("ActOBDAdaptEnable", on);
            },
            [action, adaptation](const TVariableChange&) {
                // From the user side: the action's check mark becomes the variable's value; with
                // no action nothing is written.
                if (action) UserSetEnabled(*adaptation, action->isChecked());
            },
            "OnClick");
    }

    if (autoConnect) {
        if (TVariable* type = find("OBDAutoConnectType")) {
            const auto show = [autoConnect, type] {
                // Blocks the box's signals so showing the variable's value does not fire OnChange
                // and send it back to the controller as a user choice.
                const QSignalBlocker block(autoConnect);
                autoConnect->setCurrentIndex(ValueOf(*type));
            };
            engine.BindReadWrite(
                *type, bound(autoConnect), [show](const TVariableChange&) { show(); },
                [autoConnect, &controller, show](const TVariableChange&) {
                    // When the controller refuses the choice, show() puts the box back to the
                    // variable's value.
                    if (!controller.CmBOBDAutoConnectChanged(autoConnect->currentIndex(),
                                                             autoConnect->currentText().toStdString()))
                        show();
                },
                "OnChange");
        }
        // Auto-connect cannot be chosen while adaptation or auto-clear is on; the hint says why.
        for (const char* name : {"OBDAutoClearErrorsType", "OBDConfig_1_EE_isAdaptationEnabled", "OBDConfig_1_EE_isAutoConnect"})
            if (TVariable* v = find(name))
                engine.BindReadOnly(*v, bound(autoConnect), [autoConnect, autoConnectPanel, &controller](const TVariableChange&) {
                    // A change in any of the three variables recomputes both whether the box is
                    // enabled and its hint; the surrounding panel gets the same hint.
                    const TOBDAutoConnect a = controller.EnableOBDAutoConnectCheckBox();
                    autoConnect->setEnabled(a.Possible);
                    autoConnect->setToolTip(QString::fromStdString(a.Hint));
                    if (autoConnectPanel) autoConnectPanel->setToolTip(QString::fromStdString(a.Hint));
                });
    }
    // Runs the bindings once so every bound control starts from current values, including the
    // status line past its placeholder.
    engine.ForceBindingEvents(window.objectName().toStdString());
}

} // namespace tesk
