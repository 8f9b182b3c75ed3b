#pragma once
// The corrections page: the Tgas, Tred and Psys correction rows of its own linear corrections
// control on tabs, and both banks' corrections maps. Its settings actions run the sequences of
// Pages/core/CorrectionsPageRules.h; the queued write runs them on the polling thread.
#include "Application/ui/BasePage.h"

#include <memory>

class QGroupBox;
class QTabWidget;

namespace tesk {

class TController;
class TCorrectionsBinding;
class TCorrectionsMapBinding;
class TCtlCorrections;
class TCtlCorrectionsMap;
struct TCorrectionsPageOps;

class TPageCorrections : public TBasePage {
    Q_OBJECT
public:
    // controller: opens the banks and configuration dialogs and follows the page's shortcuts (may be null).
    explicit TPageCorrections(TLogic* logic = nullptr, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TPageCorrections() override;

    TCtlCorrections* Corrections() const { return FCtlCorrections; }
    TCtlCorrectionsMap* CorrectionsMap() const { return FCtlCorrectionsMap; }
    QTabWidget* LinearTabs() const { return FTabs; }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    void UpdateControlSize(QWidget* control) override;
    // Every caption and hint here is a catalogue text the form translator re-translates; the
    // banks' tab captions are their bindings' texts, made again at the language change.
    void RetranslateUI() override {}
    void SetThreadOptions(bool pageActive) override;
    void UpdateCyclicValues() override;
    bool SettingsAction(TSettingsButton button, bool perform) override;
    // The polling thread's queued write: module calls only; a failed exchange stays queued.
    // The queued automatic write; throws ESettingsWriteFailed when it fails.
    void WriteQueuedSettings();
    TPendingWriteTarget& PendingWriteTarget() override { return FPageWriteTarget; }
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

private:
    TCorrectionsPageOps Ops() const;

    TLogic* FLogic;
    TController* FController;
    QTabWidget* FTabs = nullptr;
    QGroupBox* FGrBMapCorrs = nullptr;
    TCtlCorrections* FCtlCorrections = nullptr;
    TCtlCorrectionsMap* FCtlCorrectionsMap = nullptr;
    std::unique_ptr<TCorrectionsBinding> FCorrectionsBinding;
    std::unique_ptr<TCorrectionsMapBinding> FMapBinding;
    // Last: the write reads the grids' bank flags, so it is withdrawn before any member goes.
    TPendingWriteTarget FPageWriteTarget{[this] { WriteQueuedSettings(); }};
};

} // namespace tesk
