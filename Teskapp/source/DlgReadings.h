#pragma once
// The readings dialog: the controller's most important live readings in large print (per-cylinder
// injection-time bars with both averages, the round RPM gauge, temperatures, pressures, loads,
// supply voltage and pressure-sensor input), the driver switch, the connection line and the
// connect / off-line controls. Every value comes through read-only bindings and the active
// view's cyclic update; the dialog writes no setting, so it leaves the modified mark alone.
// Decisions come from Teskapp/core/ReadingsDialogRules.h.
#include "Application/core/BaseView.h"
#include "Application/core/FormFactory.h"
#include "Application/ui/BasePage.h"
#include "Teskapp/core/ReadingsDialogRules.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

namespace tesk {

class TCtlDriverPanel;
class TDigitalDisplay;
class TLogic;
class TReadingsBar;
class TRoundGauge;
class TVariable;
struct TSwitchPress;

// The rounded rectangle behind a display; it takes the display's fill.
class TReadingShape : public QWidget {
    Q_OBJECT
public:
    explicit TReadingShape(QWidget* parent);
    uint Fill() const { return FFill; }
    void SetFill(uint color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    uint FFill = kReadingsYellow;
};

class TDlgReadings : public QDialog, public IForm, public IBaseView, public IBaseViewWidgets {
    Q_OBJECT
public:
    // The designed client size, from which the print sizes scale.
    static constexpr int kDesignWidth = 1000;
    static constexpr int kDesignHeight = 620;

    TDlgReadings(TLogic& logic, QWidget* owner = nullptr);
    ~TDlgReadings() override;

    // Set by the opener before showing.
    QPointer<QAction> ActDeviceOffLine;
    QPointer<QAction> ActDeviceConnect;
    std::function<void(const TSwitchPress&)> PanelSwitchMouseDown;
    // Asked before the dialog closes, however it is closed; false keeps it open.
    std::function<bool()> CloseQuery;

    // ---- IForm: ShowModal runs the showing steps (a missing field throws std::logic_error
    // before anything is shown), then the modal loop.
    int ShowModal() override;
    void SetModalResult(int result) override { done(result); }
    void done(int result) override;

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    // The row panels: the dialog lays them out itself; the switch's panel keeps its size.
    void PrepareControls(TResizeHelper* helper) override;
    void UpdateControlColors() override;
    void UpdateControlSize() override { UpdateControlSize(nullptr); }
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton, bool) override { return false; }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;
    // The readings have no settings of their own: a queued write does nothing.
    TPendingWriteTarget& PendingWriteTarget() override { return FWriteTarget; }

    // ---- IBaseViewWidgets
    void UpdateControlSize(QWidget* control) override;

    // Both bar columns for the current cylinder count (skipped while the communication is being
    // initialised, as the count may still be the old device's).
    void LayoutBarColumns();
    // The four print sizes (readings titles, group titles, captions, buttons) for the size now:
    // the fonts the resize helper gave the hidden font-helper panels.
    std::array<int, 4> FontSizes() const;
    TResizeHelper* ResizeHelperDlg() const { return FResizeHelperDlg; }

    TCtlDriverPanel* DriverPanel() const { return FDriverPanel; }
    QAction* ActReadingsClose() const { return FActReadingsClose; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TReading {
        TDigitalDisplay* Display = nullptr;
        QLabel* Caption = nullptr;
        TReadingShape* Shape = nullptr;
        TVariable* Variable = nullptr;
    };
    void FormShow();
    void CreateControls();
    void MakeBindings();
    void LayoutRows(QWidget* container, const std::array<QWidget*, kReadingsRowCount>& rows);
    QWidget* BarColumn(bool petrol);
    QWidget* Group(const char* name, const char* title, std::initializer_list<const char*> displays);
    QWidget* ReadingRow(const TReadingsDisplay& spec, QWidget* parent);
    void ActReadingsCloseExecute();
    void SetFill(TReading& reading, uint color);
    void SyncOffLineBox();

    TLogic& FLogic;
    TCtlDriverPanel* FDriverPanel = nullptr;
    QWidget* FPnlLiveReadings = nullptr;
    QWidget* FPnlLiveReadingsControls = nullptr;
    QWidget* FPnlLiveReadingsMain = nullptr;
    QLabel* FLblReadingsStatus = nullptr;
    QToolButton* FBtnReadingsClose = nullptr;
    QToolButton* FBtnAutoConnect = nullptr;
    QCheckBox* FChBReadingsOffline = nullptr;
    QAction* FActReadingsClose = nullptr;
    QFrame* FPnlReadingsTb = nullptr;
    QFrame* FPnlReadingsTg = nullptr;
    QWidget* FPnlReadingsTbAll = nullptr;
    QWidget* FPnlReadingsTgAll = nullptr;
    std::array<QWidget*, kReadingsRowCount> FPnlReadingsTb_{};
    std::array<QWidget*, kReadingsRowCount> FPnlReadingsTg_{};
    std::array<TReadingsBar*, 2 * kReadingsRowCount> FBars{};
    TRoundGauge* FGugReadingsRPM = nullptr;
    QWidget* FMiddle = nullptr;
    QWidget* FPnlBSwitch = nullptr;
    QWidget* FGrBReadingsTemperature = nullptr;
    std::array<QWidget*, 4> FGroups{};
    QWidget* FPnlPressSensorInputValue = nullptr;
    QWidget* FPnlCalcSwitchTemp = nullptr;
    QLabel* FLblPressSensorInputType = nullptr;
    QLabel* FLblEnrichPressSensorInput = nullptr;
    std::array<TReading, kReadingsDisplays.size()> FReadings{};
    TVariable* FRPM = nullptr;
    // What the tick showed last, so an unchanged tick writes nothing.
    TReadingsStatus FShownStatus;
    bool FShownStatusValid = false;
    std::string FShownEnrichment;
    TPendingWriteTarget FWriteTarget{[] {}};
    TResizeHelper* FResizeHelperDlg = nullptr;
    std::array<QWidget*, 4> FPnlFontHelpers{};
};

// Opens the readings dialog once at a time: created through the logic (which registers it as
// the active view), given the controller's off-line and connect actions and switch handler,
// centred over its owner (maximised when the active window is), shown modally and closed
// through the logic again, also when showing throws. Does nothing while one is open.
void ShowLiveReadingsDialog(TLogic& logic, QAction* offLine, QAction* connect,
                            std::function<void(const TSwitchPress&)> switchHandler,
                            std::function<bool()> closeQuery = {});
// The dialog while it is open, else null.
TDlgReadings* LiveReadingsDialog();

} // namespace tesk
