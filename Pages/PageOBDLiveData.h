#pragma once
// The OBD live data page: the car's mode-01 values in segment displays, each with its "Read from
// OBD" box (the PID's allow bit, written to the device at once), the extra value and UEGO kind
// choices and both banks' fuel system status. Rules come from Pages/core/OBDLiveDataRules.h.
#include "Application/ui/BasePage.h"
#include "Widgets/QtText.h"

#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QStackedWidget;

namespace tesk {

class TBinding;
class TController;
class TDigitalDisplay;
class TModuleOBD;
class TOBDStatusOverlay;
class TVariable;
struct TOBDLiveRow;

class TPageOBDLiveData : public TBasePage {
    Q_OBJECT
public:
    using TAllowsBindings = std::map<const TVariable*, TBinding*>;

    explicit TPageOBDLiveData(TLogic* logic = nullptr, TController* controller = nullptr, QWidget* parent = nullptr);
    ~TPageOBDLiveData() override;

    // The "Read from OBD" bindings by value variable; owned by the page.
    const TAllowsBindings& GetAllowsBindings() const { return FAllowsBindings; }
    // A click on a "Read from OBD" box.
    void AllowClicked(const TOBDLiveRow& row);
    // A click on a UEGO title.
    void OBDUegoTypeClick();
    TOBDStatusOverlay* StatusOverlay() const { return FOverlay; }

    // ---- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper* helper) override;
    void UpdateControlColors() override {}
    using TBasePage::UpdateControlSize;
    // Every caption here is a catalogue text, the ones with a bank too ("Lambda 1 B1", "Bank 2"):
    // the form translator re-translates them; the rest the bindings and updates write again.
    void RetranslateUI() override {}
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    bool SettingsAction(TSettingsButton button, bool perform) override;
    void UpdateGUIToHardware() override;
    void UpdateUI(bool pageActive) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a row's refresh writes and reads, found once: the readings copy redraws every row.
    struct TRowParts {
        QCheckBox* box = nullptr;
        TDigitalDisplay* value = nullptr;
        TDigitalDisplay* ratio = nullptr;
        QLabel* fuel[2] = {nullptr, nullptr};
        TVariable* valueVar = nullptr;
        TVariable* companionVar = nullptr;
        // Only the row's refresh writes its displays and labels.
        TWrittenText shownValue, shownCompanion;
    };
    void MakeBindings();
    void RefreshRow(const TOBDLiveRow& row);
    TRowParts& PartsOf(const TOBDLiveRow& row);
    // A group's columns: a row's "Read from OBD" box, caption, value, unit, and a UEGO row's ratio
    // with its unit.
    enum TColumn { kBoxColumn, kCaptionColumn, kDisplayColumn, kUnitColumn, kRatioColumn, kRatioUnitColumn, kColumns };
    // Adds a row's controls under parent, on the grid's next row.
    void AddRow(const TOBDLiveRow& row, QWidget* parent, QGridLayout* grid);

    TLogic* FLogic;
    TController* FController;
    TModuleOBD* FOBD;
    TAllowsBindings FAllowsBindings;
    std::map<const TOBDLiveRow*, TRowParts> FRowParts;
    const TVariable* FAdaptationEnabled = nullptr;
    QComboBox* FCmBExtra = nullptr;
    QStackedWidget* FExtraBook = nullptr;
    // The extra value's row, a book per column turned with FExtraBook.
    std::array<QStackedWidget*, kColumns> FExtraCells{};
    QStackedWidget* FUegoBook = nullptr;
    QWidget* FPnlExtra = nullptr;
    TOBDStatusOverlay* FOverlay = nullptr;
};

} // namespace tesk
