/*
 * Opens the panel configuration dialog through the logic's form factory. Show notes whether the
 * active window is maximised, has the logic create the form, and wires each settings button to a
 * named action or to the logic. It then sizes, places and maximises the dialog as needed and shows
 * it modally. A local guard closes the form through the logic on every way out of Show, including
 * an exception.
 */
#include "Teskapp/PanelConfigOpener.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Teskapp/DlgPanelConfig.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>

namespace tesk {

TPanelConfigOpener::TPanelConfigOpener(TLogic& logic, TCommon& common, TConfig* config, TActionLookup actions,
                                       QWidget* window)
    : FLogic(logic), FCommon(common), FConfig(config), FActions(std::move(actions)), FWindow(window) {
    // A custom edition is made here only when the logic has none, and NewForm falls back to it.
    if (!logic.Custom()) FOwnCustom = std::make_unique<TCustom>(common);
}

TPanelConfigOpener::~TPanelConfigOpener() = default;

IForm* TPanelConfigOpener::NewForm() {
    TCustom* custom = FLogic.Custom() ? FLogic.Custom() : FOwnCustom.get();
    return new TDlgPanelConfig(FLogic, FLogic.Setup().Tesk(), FCommon, FConfig, custom, FWindow);
}

TDlgPanelConfig* TPanelConfigOpener::Dialog() const { return dynamic_cast<TDlgPanelConfig*>(FForm); }

void TPanelConfigOpener::Show() {
    // FForm is set from CreateForm onward, so a call made while the modal dialog is open returns
    // without creating a second form.
    if (FForm) return;
    // An active window that is maximised is taken before the dialog becomes the active one.
    QWidget* active = QApplication::activeWindow();
    const bool maximised = active && active->isMaximized();
    FLogic.CreateForm("TDlgPanelConfig", FForm);
    // The guard is declared before the missing-dialog return, so the form is closed even when the
    // cast to TDlgPanelConfig fails.
    struct Close {
        TLogic& logic;
        IForm*& form;
        ~Close() { logic.CloseForm(form); }
    } close{FLogic, FForm};
    TDlgPanelConfig* dialog = Dialog();
    if (!dialog) return;
    const std::pair<const char*, std::pair<const char*, TSettingsButton>> buttons[] = {
        {"BtnRead", {"ActViewSettingsRead", sbRead}},
        {"BtnStandard", {"ActViewSettingsStandard", sbStandard}},
        {"BtnWrite", {"ActViewSettingsWrite", sbWrite}}};
    const bool autoSave = FLogic.AutoSaveChanges();
    for (const auto& [name, command] : buttons) {
        auto* button = dialog->Control<QPushButton>(name);
        // With auto save on, only Standard stays visible and wired. With it off, all three do.
        // Example: autoSave true with sbRead gives attached false, so Read is hidden and skipped.
        const bool attached = !autoSave || command.second == sbStandard;
        button->setVisible(attached);
        if (!attached) continue;
        // A named controller action is preferred. Without a lookup or a match, a lambda calls the
        // logic directly, and its dialog context ends the connection with the dialog.
        if (QAction* action = FActions ? FActions(command.first) : nullptr)
            QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
        else
            QObject::connect(button, &QPushButton::clicked, dialog,
                             [this, button = command.second] { FLogic.PerformSettingsAction(button); });
    }
    if (autoSave) dialog->CenterButtons();
    dialog->adjustSize();
    // Moves the dialog's centre onto the window's centre. FWindow is a QPointer, so a destroyed
    // window skips this.
    if (FWindow) dialog->move(FWindow->geometry().center() - dialog->rect().center());
    if (maximised) dialog->setWindowState(dialog->windowState() | Qt::WindowMaximized);
    dialog->CloseQuery = FCloseQuery;
    dialog->ShowModal();
}

} // namespace tesk
