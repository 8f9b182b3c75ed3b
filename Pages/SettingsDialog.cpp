#include "Pages/SettingsDialog.h"

#include "Application/core/Custom.h"
#include "Application/core/Logic.h"
#include "Application/ui/SettingsButtons.h"
#include "Services/Translation.h"
#include "Widgets/ControlUtils.h"
#include "Widgets/ResizeHelper.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QThread>

namespace tesk {

TSettingsDialog::TSettingsDialog(TLogic& logic, TSectionName section, std::function<QAction*(const std::string&)> actions,
                                 QWidget* owner)
    : QDialog(owner), FLogic(logic), FSection(section), FActions(std::move(actions)) {
    FResizeHelperDlg = new TResizeHelper(this);
    FResizeHelperDlg->setObjectName("ResizeHelperDlg");
    // The snapshot waits for the first show, once the derived dialog has built its controls.
    FResizeHelperDlg->SetAutoFormCreate(false);
    connect(FResizeHelperDlg, &TResizeHelper::UpdateControlLocation, this,
            [this](QWidget* control) { UpdateControlSize(control); });
    connect(FResizeHelperDlg, &TResizeHelper::AfterResize, this, [] { ResizeControlOverlays(); });
}

void TSettingsDialog::showEvent(QShowEvent* event) {
    // The derived dialog's controls exist by now, at the size it was designed at.
    if (!FResizeHelperDlg->Target()) {
        PrepareControls(FResizeHelperDlg);
        FResizeHelperDlg->SetTarget(this);
    }
    QDialog::showEvent(event);
}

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
    // Under automatic writing only "Standard" and "Close" show: the outer stretches (items 0 and 6)
    // then share the room and centre the pair; otherwise the one before "Close" (item 4) pushes it
    // to the right end.
    if (auto* row = FPnlButtons ? qobject_cast<QHBoxLayout*>(FPnlButtons->layout()) : nullptr) {
        row->setStretch(0, readWriteShown ? 0 : 1);
        row->setStretch(4, readWriteShown ? 1 : 0);
        row->setStretch(6, readWriteShown ? 0 : 1);
    }
}

void TSettingsDialog::PlaceOverOwner(bool maximisedLikeActiveWindow) {
    if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    const QWidget* active = QApplication::activeWindow();
    if (maximisedLikeActiveWindow && active && active->isMaximized()) setWindowState(windowState() | Qt::WindowMaximized);
}

QWidget* TSettingsDialog::MakeButtonPanel(bool standardBeforeWrite) {
    FPnlButtons = new QWidget(this);
    FPnlButtons->setObjectName("PnlButtons");
    auto* row = new QHBoxLayout(FPnlButtons);
    row->setContentsMargins(8, 6, 8, 6);
    auto button = [this, row](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromStdString(_(text)), FPnlButtons);
        b->setObjectName(name);
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    row->addStretch(0);
    FBtnRead = button("BtnRead", "Read");
    if (standardBeforeWrite) FBtnStandard = button("BtnStandard", "Standard");
    FBtnWrite = button("BtnWrite", "Write");
    if (!standardBeforeWrite) FBtnStandard = button("BtnStandard", "Standard");
    row->addStretch(1);
    QPushButton* close = button("BtnClose", "Close");
    row->addStretch(0);
    // The settings buttons show once they carry their commands.
    for (QPushButton* b : {FBtnRead, FBtnWrite, FBtnStandard}) b->hide();
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* escape = new QAction(this);
    escape->setObjectName("MnIClose");
    escape->setShortcut(Qt::Key_Escape);
    connect(escape, &QAction::triggered, this, &QDialog::reject);
    addAction(escape);
    return FPnlButtons;
}

void TSettingsDialog::UpdateUI(bool pageActive) {
    if (!pageActive) return;
    FLogic.CopySectionsFromDevState(TSectionNames{FSection}, TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    UIStateChange({});
}

void TSettingsDialog::UIStateChange(const TUIStateChange&) {
    // The worker reports a change on its own thread: the button is marked on the UI thread, and
    // not after the dialog has gone.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { UIStateChange({}); }, Qt::QueuedConnection);
        return;
    }
    const TGlobalUIState* state = FLogic.UIState();
    if (FBtnWrite) SetModificationStatus(FBtnWrite, state != nullptr && state->Modified(), false);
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
