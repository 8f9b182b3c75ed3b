#include "Pages/SettingsDialog.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Application/ui/SettingsButtons.h"
#include "Widgets/ControlUtils.h"

#include <QApplication>
#include <QPushButton>

namespace tesk {

TSettingsDialog::TSettingsDialog(TLogic& logic, TSectionName section, std::function<QAction*(const std::string&)> actions,
                                 QWidget* owner)
    : QDialog(owner), FLogic(logic), FSection(section), FActions(std::move(actions)) {}

int TSettingsDialog::ShowModal() {
    FormShow();
    return exec();
}

void TSettingsDialog::done(int result) {
    if (FCloseQuery && !FCloseQuery()) return;
    QDialog::done(result);
}

void TSettingsDialog::AttachSettingsButtons(bool readWriteShown) {
    tesk::AttachSettingsButtons(FBtnRead, FBtnStandard, FBtnWrite, readWriteShown, FActions);
}

void TSettingsDialog::PlaceOverOwner(bool maximisedLikeActiveWindow) {
    if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    const QWidget* active = QApplication::activeWindow();
    if (maximisedLikeActiveWindow && active && active->isMaximized()) setWindowState(windowState() | Qt::WindowMaximized);
}

void TSettingsDialog::UpdateUI(bool pageActive) {
    if (pageActive) FLogic.CopySectionsFromDevState(TSectionNames{FSection}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
}

void TSettingsDialog::SetColouredPanels(std::initializer_list<QWidget*> dialogColour,
                                        std::initializer_list<QWidget*> windowColour) {
    FDialogColoured = dialogColour;
    FWindowColoured = windowColour;
}

void TSettingsDialog::UpdateControlColors() {
    const TCustom* custom = FLogic.Custom();
    if (custom == nullptr) return;
    const auto paint = [](const std::vector<QWidget*>& widgets, TColor color) {
        for (QWidget* w : widgets) {
            w->setAutoFillBackground(true);
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, ToQColor(color));
            w->setPalette(pal);
        }
    };
    paint(FDialogColoured, custom->CustomDialogColor());
    paint(FWindowColoured, custom->CustomWindowColor());
}

} // namespace tesk
