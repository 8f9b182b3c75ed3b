/*
 * Polls a port search on a timer and mirrors it in a small modal dialog. The timer and the search
 * are both started on the first show. Each Tick takes a snapshot from IPortSearchSource, turns it
 * into a TConnectionView with ConnectionDialogView, and copies status, bar, percent and progress
 * look onto the widgets. When the view asks to close, Tick ends the dialog with kClosedResult.
 * Cancel and Esc end it with kCancelResult through reject. Every ending goes through done, which
 * stops the timer.
 */
#include "ui/DlgConnection.h"

#include "Widgets/QtText.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Services/Translation.h"

namespace tesk {

TDlgConnection::TDlgConnection(IPortSearchSource& source, QWidget* parent)
    : QDialog(parent), FSource(source), FTimerSearch(new QTimer(this)) {
    setObjectName("DlgConnection");
    setWindowTitle(Tr("Device connection"));
    // Only the title and a close button are shown. Closing from the title bar lands in QDialog's
    // reject path, like Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(528, 130);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* status = new QWidget(this);
    status->setObjectName("PnlStatus");
    status->setFixedHeight(25);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 4, 4, 4);
    FLblStatus = new QLabel(Tr("Searching for device"), status);
    FLblStatus->setObjectName("LblStatus");
    FLblProgress = new QLabel("...", status);
    FLblProgress->setObjectName("LblProgress");
    FLblPercent = new QLabel("(0%)", status);
    FLblPercent->setObjectName("LblPercent");
    FLblPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is sized for its widest text plus 2 px, so it keeps its width as the digits
    // change.
    FLblPercent->setMinimumWidth(FLblPercent->fontMetrics().horizontalAdvance("(100%)") + 2);
    // Fixed shares, so a longer status text never has to wait for a relayout to fit.
    statusLayout->addWidget(FLblStatus, 3);
    statusLayout->addWidget(FLblProgress, 2);
    statusLayout->addWidget(FLblPercent);
    layout->addWidget(status);

    FPrBSearch = new QProgressBar(this);
    FPrBSearch->setObjectName("PrBSearch");
    FPrBSearch->setFixedHeight(26);
    FPrBSearch->setTextVisible(false);
    // A 0..0 range shows the bar as a busy indicator until the first Tick sets a real maximum.
    FPrBSearch->setRange(0, 0);
    layout->addWidget(FPrBSearch);

    FBtBCancel = new QPushButton(Tr("CANCEL"), this);
    FBtBCancel->setObjectName("BtBCancel");
    // Being the default button, Enter also cancels the search.
    FBtBCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBtBCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(FBtBCancel, &QPushButton::clicked, this, &TDlgConnection::reject);

    FTimerSearch->setObjectName("TimerSearch");
    FTimerSearch->setInterval(kTickMs);
    connect(FTimerSearch, &QTimer::timeout, this, &TDlgConnection::Tick);
}

void TDlgConnection::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs on every show. The FShown guard starts the timer and enables the search only
    // once, and only after the dialog is up.
    if (FShown) return;
    FShown = true;
    FTimerSearch->start();
    FSource.EnablePortSearch();
}

void TDlgConnection::done(int result) {
    // Stopping here covers every ending (cancel, close result, SetModalResult), so no Tick runs
    // after the dialog has finished.
    FTimerSearch->stop();
    QDialog::done(result);
}

void TDlgConnection::Tick() {
    const TConnectionView view = ConnectionDialogView(FSource.PortSearchSnapshot());
    // The dialog is ended before any label is touched, so the snapshot's texts are not shown for
    // this tick.
    if (view.close) {
        done(kClosedResult);
        return;
    }
    FLblStatus->setText(QString::fromStdString(view.status));
    // A bar without a maximum would run as a busy indicator: keep at least 1.
    const int barMax = std::max(1, view.barMax);
    // The range is reset only when the maximum changes.
    if (FPrBSearch->maximum() != barMax) FPrBSearch->setRange(0, barMax);
    FPrBSearch->setValue(std::min(view.barPosition, barMax));
    FLblPercent->setText(QString::fromStdString(view.percent));
    // Unchanged leaves the progress label as the last look set it. Found hides the percent and
    // shows the progress text bold and right-aligned. Any other look restores the plain,
    // left-aligned form.
    if (view.look != TConnectionView::TLook::Unchanged) {
        const bool found = view.look == TConnectionView::TLook::Found;
        FLblPercent->setVisible(!found);
        QFont font = FLblProgress->font();
        font.setBold(found);
        FLblProgress->setFont(font);
        FLblProgress->setAlignment((found ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        FLblProgress->setText(QString::fromStdString(view.progressText));
    }
    // The search label is handed back to the source only when the view says so.
    if (view.showSearchLabel) FSource.ShowSearchLabel(view.searchLabel);
    // Runs on every tick that does not close the dialog, so a mirror of the labels stays in step.
    if (FOnShowStatusLabels) FOnShowStatusLabels();
}

} // namespace tesk
