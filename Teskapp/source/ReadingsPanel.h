#pragma once
// The readings side panel: the status panel and the feature buttons column it hosts, the
// communication-speed bar, the cylinder switch bar and a scrolling column of collapsible reading
// groups built from build options, every value bound to its UI-side variable. Two custom slots
// show a channel the user picks from the recorder's catalogue, through a hidden recorder values
// panel. What is shown and when comes from Teskapp/core/ReadingsRules.h.
#include "Application/core/ControllerInterfaces.h"
#include "Recorder/RecorderViewModel.h"
#include "Teskapp/StatusPanel.h"
#include "Teskapp/core/ReadingsRules.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace tesk {

class TBaseLogic;
class TBindingEngine;
class TBoolVariable;
class TCtlFeaturesPanel;
class TCtlRecorderPanel;
class TDataRecorder;
class TInjectionBar;
class TVariable;
class TVariableList;

// One reading: a row, a cell, a bar or a slot. The widgets belong to the group's outer panel.
struct TReadingsInfo {
    TVariable* Variable = nullptr;
    QWidget* HeaderPanel = nullptr;
    QLabel* HeaderLabel = nullptr;
    QWidget* ValuePanel = nullptr;
    QLabel* ValueLabel = nullptr;
    TInjectionBar* Bar = nullptr;
    int Number = 0;           // bars: position in the group, from 1
    TReadingsColor Color = 0; // bars: fill and caption colour
    bool WireHeaders = true;  // the header controls collapse the group
};

// One titled, collapsible group. It owns its bindings: destroying it unbinds every control of it.
class TReadingsGroup : public QObject {
    Q_OBJECT
public:
    TReadingsGroup(TReadingsGroupDef def, TBindingEngine& engine);
    ~TReadingsGroup() override;

    const std::string& Name() const { return FDef.Name; }
    const TReadingsGroupDef& Def() const { return FDef; }
    QFrame* ParentPanel() const { return FParentPanel.data(); }
    std::vector<TReadingsInfo>& Readings() { return FReadings; }
    const std::vector<QWidget*>& DescPanels() const { return FDescPanels; }

    bool Visible() const { return FVisible; }
    void Show(bool show);
    bool Expanded() const { return FExpand; }
    void Expand(bool expand);
    int GlyphIndex() const { return ExpandGlyph(FExpand, FMouseInHeader); }
    const TReadingsColorSchema& ColorSchema() const { return FSchema; }
    void SetColorSchema(const TReadingsColorSchema& schema);

    // The paired injection group: its rows or its two small sub-groups.
    bool UseMain() const { return FUseMain; }
    void ToggleView();
    void AddSubGroup(TReadingsGroup* group);
    const std::vector<TReadingsGroup*>& SubGroups() const { return FSubGroups; }
    QWidget* RowsPanel() const { return FValuesPanel; }
    // The rows and small bars by the cylinder count (force: even when they already match).
    void UpdateRows(int cylinderCount, bool force);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TCtlReadingsPanel2;
    void WireControls();
    void MakeHeaderControl(QWidget* control);
    void WireDoubleClicks(QWidget* root);
    void RefreshGlyph();

    TReadingsGroupDef FDef;
    TBindingEngine& FEngine;
    TReadingsColorSchema FSchema;
    bool FVisible = true;
    bool FExpand = true;
    bool FMouseInHeader = false;
    bool FUseMain = true;
    QPointer<QFrame> FParentPanel;
    TVariable* FCylinderCount = nullptr;
    QWidget* FMasterHeaderPanel = nullptr;
    QLabel* FMasterHeaderLabel = nullptr;
    QWidget* FSpeedButtonParent = nullptr;
    QToolButton* FSpeedButtonExpand = nullptr;
    QWidget* FValuesPanel = nullptr;
    std::vector<TReadingsInfo> FReadings;
    std::vector<QWidget*> FHidable;
    std::vector<QWidget*> FDescPanels;
    std::vector<QLabel*> FDescLabels;
    std::vector<QWidget*> FHeaderControls;
    std::vector<QWidget*> FRows; // paired rows, cylinder 1 to 8
    std::vector<TReadingsGroup*> FSubGroups;
};

// What the panel needs of the rest of the program; members left empty act as off-line.
struct TReadingsPanelHost {
    std::function<bool()> DeviceCompatible;
    std::function<bool()> SkipBecauseOfInjTestOrUpdate;
    // The controller's commands behind the cylinder switch bar.
    std::function<void(bool valveOpen)> SetGasValveState;
    std::function<void(int number)> SetGasEmulatorState;
    std::function<void(bool allGas)> SetAllGasEmulatorState;
    // The custom slots' menu: the manager's recordable check and the OBD connection.
    std::function<TRecOfferContext()> OfferContext;
    bool AdapterStandalone = false;
    // Moves the status and feature panels in; without it they move in directly.
    TBaseLogic* Logic = nullptr;
};

class TCtlReadingsPanel2 : public QWidget, public IBrenmoReadingsPanel {
    Q_OBJECT
public:
    // ui: the UI-side variables (looked up by name); recorder: the catalogue of the custom slots.
    TCtlReadingsPanel2(TBindingEngine& engine, const TVariableList& ui, TDataRecorder& recorder,
                       TActionLookup actions, TReadingsPanelHost host, QWidget* parent = nullptr);
    ~TCtlReadingsPanel2() override;

    // The part an owner embeds.
    QWidget* Panel() const { return FPnlReadings.data(); }
    TCtlStatusPanel& StatusPanel() const { return *FStatusPanel; }
    TCtlFeaturesPanel& FeaturesPanel() const { return *FFeaturesPanel; }
    // The hidden recorder values panel behind the custom slots; null before the first build.
    TCtlRecorderPanel* CtlRecorderPanelCustom() const { return FRecorderPanelCustom; }

    // Builds the groups once; a second call builds nothing. Throws std::runtime_error when a
    // slot's starting variable is not among the recorder's channels.
    void PrepareReadingsPanel(TReadingsBuilderOptions options);
    // With allReadings the standard groups (every option but the unused one and the debug group);
    // without, nothing.
    void PrepareStandardReadingsPanel(bool allReadings);
    void PrepareDriverPanel() { FStatusPanel->PrepareDriverPanel(); }
    void ShowStatusLabel() { FStatusPanel->ShowStatusLabel(); }
    // A name without a group is ignored.
    void ShowReadingsPanel(const std::string& panelName, bool visible);
    void ShowOrHideReadingsPanels(const TUIActiveFlags& active);
    void HidePanelsStandaloneAtStart();
    void FixReadingsPanelSize();
    // The edition's stylers. The readings styler fills the speed bar and the cylinder switch bar
    // and colours the readings column; the switch styler goes to the status panel's switch.
    const std::optional<TPanelStyler>& PanelReadingsStyler() const { return FPanelReadingsStyler; }
    void SetPanelReadingsStyler(const TPanelStyler& styler);
    const std::optional<TPanelStyler>& PanelSwitchStyler() const { return FStatusPanel->PanelSwitchStyler(); }
    void SetPanelSwitchStyler(const TPanelStyler& styler);

    // ---- IBrenmoReadingsPanel
    void CheckErrorsWarning() override { FStatusPanel->CheckErrorsWarning(); }
    // Over the readings scroll box: scrolls it one line and sets handled.
    void OnAppMouseWheel(unsigned shift, int wheelDelta, int x, int y, bool& handled) override;
    void UpdateCyclicValues() override;
    // Rebuilds the texts built at run time in the current language.
    void RetranslateUI() override;

    TReadingsGroup* Group(const std::string& name) const;
    const std::vector<std::unique_ptr<TReadingsGroup>>& Readings() const { return FReadings; }
    int CustomVarIndex() const { return FCustomVarIndex; }
    QScrollArea* ScrBReadings() const { return FScrBReadings; }
    QWidget* CylSwitchBar() const { return FCylSwitch; }
    QMenu* PopMnPanelCylSwitch() const { return FPopMnCylSwitch; }
    // The channel menu of a custom slot, popped up at the sender.
    void PopupCustomSlot(int channel, QWidget* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TReadingsGroup& NewGroup(const TReadingsGroupDef& def);
    QFrame* NewOuter(TReadingsGroup& g, const std::string& name);
    TVariable& Var(const std::string& fullName) const;
    void BuildGroup(const TReadingsGroupDef& def);
    void BuildSingleRow(TReadingsGroup& g);
    // The group's title line above its readings.
    void AddMasterHeader(TReadingsGroup& g, QFrame* outer, QVBoxLayout* column);
    void BuildColumns(TReadingsGroup& g);
    void BuildTable(TReadingsGroup& g);
    void BuildBarTable(TReadingsGroup& g);
    void BuildPairedBars(TReadingsGroup& g);
    void BuildCustomSlot(TReadingsGroup& g);
    void BuildContainer(TReadingsGroup& g);
    // A flag variable's value over one cell per bit, last bit first.
    void BuildBitRow(TReadingsGroup& g, TBoolVariable& flags);
    void BuildCylSwitch();
    void Bind(TReadingsGroup& g);
    void BindBars(TReadingsGroup& g);
    void PrepareHiddenRecorderPanel();
    void ProcessCustomSlots();
    void RefreshSlotColors();
    void RefreshCylinderButtons();
    void SyncCylinderButtons();
    // A text built at run time: written now and again after each language change.
    // A label's, button's or menu item's text, built again on a language change.
    void Text(QObject* object, std::function<std::string()> text);

    TBindingEngine& FEngine;
    const TVariableList& FUI;
    TDataRecorder& FRecorder;
    TActionLookup FActions;
    TReadingsPanelHost FHost;
    TCtlStatusPanel* FStatusPanel = nullptr;
    TCtlFeaturesPanel* FFeaturesPanel = nullptr;
    TCtlRecorderPanel* FRecorderPanelCustom = nullptr;
    QPointer<QWidget> FPnlReadings; // wherever it is embedded, it goes with the panel
    QWidget* FBaudRate = nullptr;
    QWidget* FSystemStatePanel = nullptr; // the status panel's, disabled with the switch bar
    QLabel* FLblBaudRateStatus = nullptr;
    QWidget* FCylSwitch = nullptr;
    QToolButton* FGasValve = nullptr;
    std::array<QToolButton*, 8> FCylButtons{};
    QLabel* FCylCountHelper = nullptr;
    QMenu* FPopMnCylSwitch = nullptr;
    QScrollArea* FScrBReadings = nullptr;
    QWidget* FPnlReadingsParent = nullptr;
    QVBoxLayout* FGroupsLayout = nullptr;
    std::vector<std::unique_ptr<TReadingsGroup>> FReadings;
    int FCustomVarIndex = -1;
    bool FPrepared = false;
    std::optional<TPanelStyler> FPanelReadingsStyler;
    struct TSlot {
        TReadingsGroup* Group;
        int Channel;
        QWidget* Marker;
    };
    std::vector<TSlot> FSlots;
    std::vector<std::pair<QObject*, std::function<std::string()>>> FTexts;
};

} // namespace tesk
