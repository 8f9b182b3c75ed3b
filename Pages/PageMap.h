#pragma once
// The map page (F10): the map chart with the collection settings beside it (RPM range, accuracy,
// the RPM beep), the ZERA map adaptation with its coloured table in a movable expander, loading a
// petrol map from a settings file, and the pressure and RPM correction rows lent by the linear
// corrections control. Rules: Pages/core/MapRules.h.
#include "Application/ui/BasePage.h"
#include "Services/Hook.h"

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;

namespace tesk {

class TController;
class TCorrectionsBinding;
class TCtlCorrections;
class TCtlMapChart;

class TPageMap : public TBasePage {
    Q_OBJECT
public:
    // controller: its map-clearing commands empty the chart; its shortcuts follow the page (may be null).
    explicit TPageMap(TLogic* logic = nullptr, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TPageMap() override;

    TCtlMapChart* CtlMap() const { return FCtlMap; }
    TCtlCorrections* Corrections() const { return FCtlCorrections; }
    QTableWidget* ZeraTable() const { return FZeraTable; }
    QFrame* ZeraPanel() const { return FZeraPanel; }
    QTimer* BeepTimer() const { return FBeepTimer; }
    // "Sounds for RPM": the model page beeps by it too.
    bool SoundsForRpm() const;

    void UpdateMap();
    void AfterClearGasMap();
    void AfterClearPetrolMap();
    // Recounts the petrol points from their classes; returns how many are drawn.
    int RecountPetrolMapPoints();
    // The buttons' work, callable by tests.
    void ClearAdaptCorrections();
    void ClearAdaptMaps();
    void ReadPetrolMapFromFile();
    void BeepTick();
    // The ZERA cell under the pointer's hint ("" over a fixed cell).
    QString ZeraCellHint(int row, int column) const;

    // Test seam: the beep (QApplication::beep otherwise).
    std::function<void()> Beep;

    // ---- IBaseView
    void InitDependencies() override;
    void CleanDependencies() override {}
    void UpdateControlColors() override;
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    void RetranslateUI() override;
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    // The queued automatic write; throws ESettingsWriteFailed when it fails.
    void WriteQueuedSettings();
    TPendingWriteTarget& PendingWriteTarget() override { return FPageWriteTarget; }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildZeraPanel();
    void MakeBindings();
    void RpmComboChanged(bool isMinimum);
    struct TClearStep {
        int action;
        const char* name; // untranslated, for the error that names a refused step
    };
    void RunClear(const char* sender, const std::string& question, TClearStep first, TClearStep second);
    void SetZeraExpanded(bool expanded);
    void DoBeep();
    void RunBeepTimer();
    bool Compatible() const;
    void FillCell(int row, int column, int value);

    TLogic* FLogic;
    TController* FController;
    // The controller's map-cleared hooks, installed by InitDependencies, go with the page.
    THookConnection FClearGasMapHook;
    THookConnection FClearPetrolMapHook;
    TCtlCorrections* FCtlCorrections = nullptr;
    std::unique_ptr<TCorrectionsBinding> FCorrectionsBinding;
    TCtlMapChart* FCtlMap = nullptr;
    bool FRefreshPetrolMapPoints = false;
    bool FActive = false;

    QWidget* FPnlControls = nullptr;
    QFrame* FPnlRpmCorr = nullptr;
    QFrame* FPnlPcolCorr = nullptr;
    QPushButton* FBtnMapReadFromConfig = nullptr;
    QComboBox* FCmBMinRpm = nullptr;
    QComboBox* FCmBMaxRpm = nullptr;
    QCheckBox* FChBRpmMapBeep = nullptr;
    QSlider* FTrBAccuracy = nullptr;
    QGroupBox* FGrBMapAdaptation = nullptr;
    QCheckBox* FChBMapAdaptation = nullptr;
    QCheckBox* FChBLockMapAdaptation = nullptr;
    QWidget* FPnlMapAdaptMaxCorr = nullptr;
    QSpinBox* FUpDMapAdaptMaxCorr = nullptr;
    QLineEdit* FYedMapAdaptMaxCorr = nullptr;
    QCheckBox* FAChBShowZera = nullptr;
    QCheckBox* FChBBlockPetrol = nullptr;
    QCheckBox* FChBLimitPcol = nullptr;
    QCheckBox* FChBRotating = nullptr;
    QFrame* FZeraPanel = nullptr;
    QToolButton* FZeraTitle = nullptr;
    QTableWidget* FZeraTable = nullptr;
    // Watched for the cell hints; compared by address only, so the filter never calls into a table
    // that is being destroyed.
    QObject* FZeraViewport = nullptr;
    int FZeraExpandedHeight = 0;
    QPoint FDragFrom;
    bool FDragging = false;
    bool FZeraPlaced = false;
    QTimer* FBeepTimer = nullptr;
    // Last: withdrawn, waiting for a running write, before any member of the page goes.
    TPendingWriteTarget FPageWriteTarget{[this] { WriteQueuedSettings(); }};
};

} // namespace tesk
