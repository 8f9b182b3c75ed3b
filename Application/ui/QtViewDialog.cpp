/*
 * Builds the plain view dialog for controller commands. A large bold caption sits above a row of
 * Read, Standard and Write buttons, which stay hidden until AttachSettingsButtons wires them to
 * commands, and a Close button that rejects. TQtViewDialog owns the dialog. It gives the logic
 * modal showing, result setting, placement over the owner, and a close query that done consults
 * before any close.
 */
#include "Application/ui/QtViewDialog.h"

#include "Application/ui/SettingsButtons.h"
#include "Services/Translation.h"
#include "Widgets/QtText.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tesk {

TDlgView::TDlgView(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    auto* column = new QVBoxLayout(this);
    FLblCaption = new QLabel(caption, this);
    FLblCaption->setObjectName("LblCaption");
    FLblCaption->setAlignment(Qt::AlignCenter);
    QFont font = FLblCaption->font();
    // The caption font is one and a half times the dialog's, so 9 points becomes 13.5.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    FLblCaption->setFont(font);
    column->addWidget(FLblCaption, 1);
    auto* row = new QHBoxLayout;
    auto button = [this, row](const char* name, const char* text) {
        auto* b = new QPushButton(Q(_(text)), this);
        b->setObjectName(name);
        // None of the buttons becomes the dialog's default button when it takes focus.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    FBtnRead = button("BtnRead", "Read");
    FBtnStandard = button("BtnStandard", "Standard");
    FBtnWrite = button("BtnWrite", "Write");
    row->addStretch();
    FBtnClose = button("BtnClose", "Close");
    column->addLayout(row);
    // The settings buttons show only once they carry their commands.
    for (QPushButton* b : {FBtnRead, FBtnStandard, FBtnWrite}) b->hide();
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 240);
}

void TDlgView::done(int result) {
    // A close query that returns false cancels every close, including Close and Escape, since both
    // end in done through reject.
    if (CloseQuery && !CloseQuery()) return;
    QDialog::done(result);
}

TQtViewDialog::TQtViewDialog(const TControllerDialogSpec& spec, std::function<QAction*(const std::string&)> actions,
                             QWidget* parent)
    : FActions(std::move(actions)), FDialog(new TDlgView(Q(ControllerDialogCaption(spec.Dialog)), parent)) {
    FDialog->setObjectName(spec.FormClass);
}

TQtViewDialog::~TQtViewDialog() { delete FDialog.data(); }

int TQtViewDialog::ShowModal() { return FDialog ? FDialog->exec() : QDialog::Rejected; }

void TQtViewDialog::SetModalResult(int result) {
    if (FDialog) FDialog->done(result);
}

void TQtViewDialog::AttachSettingsButtons(bool readWriteShown) {
    if (FDialog)
        tesk::AttachSettingsButtons(FDialog->BtnRead(), FDialog->BtnStandard(), FDialog->BtnWrite(), readWriteShown, FActions);
}

void TQtViewDialog::PlaceOverOwner(bool maximisedLikeActiveWindow) {
    if (!FDialog) return;
    if (QWidget* owner = FDialog->parentWidget()) {
        const QRect area = owner->frameGeometry();
        // The dialog's top-left is set to the owner frame's centre less half the dialog's width
        // and height, so the two centres coincide.
        FDialog->move(area.center() - QPoint(FDialog->width() / 2, FDialog->height() / 2));
    }
    const QWidget* active = QApplication::activeWindow();
    // The dialog is maximised only when asked to and the active window is maximised; otherwise its
    // window state is left as it is.
    if (maximisedLikeActiveWindow && active && active->isMaximized())
        FDialog->setWindowState(FDialog->windowState() | Qt::WindowMaximized);
}

void TQtViewDialog::SetOnCloseQuery(std::function<bool()> query) {
    if (FDialog) FDialog->CloseQuery = std::move(query);
}

} // namespace tesk
