#pragma once
// The modal "Device connection" dialog shown while the port search tries the serial ports: the
// port being tried, the progress over all ports, "Device found" and "Reading settings..." once a
// device answers. Cancel ends it with the cancel result; the end of the search with the close
// result. It reads the search through IPortSearchSource, which the application implements.
#include <QDialog>
#include <functional>

#include "Widgets/core/ConnectionView.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tesk {

class TDlgConnection : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCancelResult = 2;  // the user cancelled: go off-line
    static constexpr int kClosedResult = 11; // the search is over
    static constexpr int kTickMs = 50;

    TDlgConnection(IPortSearchSource& source, QWidget* parent = nullptr);

    // Called whenever the status texts change, so the main window can mirror them.
    void SetOnShowStatusLabels(std::function<void()> handler) { FOnShowStatusLabels = std::move(handler); }
    int ShowModal() { return exec(); }
    void SetModalResult(int result) { done(result); }

    // One look at the search (the timer's tick).
    void Tick();

    QLabel* LblStatus() const { return FLblStatus; }
    QLabel* LblProgress() const { return FLblProgress; }
    QLabel* LblPercent() const { return FLblPercent; }
    QProgressBar* PrBSearch() const { return FPrBSearch; }
    QPushButton* BtBCancel() const { return FBtBCancel; }
    QTimer* TimerSearch() const { return FTimerSearch; }

public slots:
    void reject() override { done(kCancelResult); }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    IPortSearchSource& FSource;
    std::function<void()> FOnShowStatusLabels;
    bool FShown = false;
    QLabel* FLblStatus;
    QLabel* FLblProgress;
    QLabel* FLblPercent;
    QProgressBar* FPrBSearch;
    QPushButton* FBtBCancel;
    QTimer* FTimerSearch;
};

} // namespace tesk
