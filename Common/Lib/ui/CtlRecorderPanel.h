#pragma once
// An embeddable panel of recorder channel rows: each row shows a channel's description and a
// value and offers a menu for choosing the channel. The recorder view owns one with 16 rows;
// the readings side panel owns a plain one with 2 rows for its user-chosen slots.
// The decisions are TRecorderPanelModel's; this shows them.
#include "Recorder/RecorderViewModel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>

class QGridLayout;

namespace tesk {

class TBinding;
class TBindingEngine;
class TResizeHelper;

// The OBD live data page's "Read from OBD" bindings by the value variable they belong to.
using TRecAllowsBindings = std::map<const TVariable*, TBinding*>;

struct TRecRowWidgets {
    QFrame* APanel = nullptr;
    QLabel* AValue = nullptr;
    QFrame* BPanel = nullptr;
    QToolButton* BDesc = nullptr;
    QPointer<QLabel> LblDesc; // an owner's optional second description label
    QCheckBox* CAllow = nullptr;
    QPointer<QCheckBox> OAllow; // the live data page's box CAllow mirrors
    QCheckBox* CVisible = nullptr;
    QToolButton* ImgMarker = nullptr;
};

// The font and the text (broken into two lines when that writes it larger) a row's description
// button shows its one-line text() in, so that it shows whole in the button's room.
std::pair<QFont, QString> FittedDescription(const QToolButton& button);
// What a row's description button last fitted and so draws (FittedDescription when it was made).
std::pair<QFont, QString> ShownDescription(const QToolButton& button);

class TCtlRecorderPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCtlRecorderPanel(TDataRecorder& recorder, QWidget* parent = nullptr);

    // The content to move into the owner's layout.
    QFrame* Panel() const { return FPanel; }
    TRecorderPanelModel& Model() { return FModel; }
    const TRecorderPanelModel& Model() const { return FModel; }

    // Set once, before the rows are prepared.
    void SetVariablesType(TRecVariablesType type) { FModel.SetVariablesType(type); }
    // The list the rows index: the recorder's current or all channels.
    const TVariableRecList& Variables() const;
    void SetPanelColors(std::vector<TColor> colors) { FModel.SetPanelColors(std::move(colors)); }

    void PrepareValuesPanel(int panelCount, bool extendedStyle);
    bool SelectVariableForChannel(int row, int variableIndex);
    void ShowTwinValuePanels();
    void SetTwinView(bool value);
    bool TwinView() const { return FModel.TwinView(); }
    void RetranslateUI();
    // The value texts from the channels' UI-side twins (the readings panel's live values).
    void UpdateValueLabels();
    void SetValueText(int row, const QString& text);
    void UpdateValueFonts();
    void UpdateDescPanels();
    int FontSize(int row, int divider) const;
    void PrepareControls(TResizeHelper* helper);

    int ValuesCount() const { return FModel.ValuesCount(); }
    std::vector<TRecRowWidgets>& Widgets() { return FWidgets; }
    QGridLayout* ValuesGrid() const { return FGrid; }

    // Where the texts come from: the UI-side variable of a channel name (the channel's own
    // variable unless set). Read under the variables' lock.
    const TVariable* Lookup(const std::string& name) const;
    void SetVariableLookup(std::function<const TVariable*(const std::string&)> lookup)
    {
        FLookup = std::move(lookup);
        FTwins.clear();
    }
    // What the menu offers now (OBD state, recordable check, filter).
    void SetOfferContext(std::function<TRecOfferContext()> context) { FOfferContext = std::move(context); }
    void SetMinMaxMenuVisible(bool value) { FMinMaxMenuVisible = value; }
    void SetDefaultMenuVisible(bool value) { FDefaultMenuVisible = value; }
    void SetOnFindValueInBlock(std::function<void(int variableIndex, bool findMaximum)> handler)
    {
        FOnFind = std::move(handler);
    }
    void SetOnResetDefaults(std::function<void()> handler) { FOnReset = std::move(handler); }
    // The live data page's "Read from OBD" bindings (owned by owner, whose going withdraws them):
    // rows of OBD channels then offer the same choice through a box of their own. Null: none.
    void SetAllowsBindings(const TRecAllowsBindings* bindings, QObject* owner, TBindingEngine* engine);
    bool HasAllowsBindings() const { return FAllows != nullptr && !FAllowsOwner.isNull(); }

    // Builds the channel menu for a row (the menu the description button pops up).
    QMenu* PrepareMenu(int row);
    QMenu* PopMnChannels() const { return FMenu; }
    int MenuTag() const { return FMenuTag; }

private:
    void BuildRow(int i);
    void RetranslateRows();
    void PopupMenu(int row);
    void AddMenuItems(QMenu* menu, const std::vector<TRecMenuItem>& items);
    // Binds a row's allow box to its channel's "Read from OBD" binding, or releases it.
    void PrepareAllow(int row);
    void ReleaseAllow(TRecRowWidgets& w);
    void UpdateAllowRow(int row);

    TDataRecorder& FRecorder;
    TRecorderPanelModel FModel;
    std::vector<TRecRowWidgets> FWidgets;
    QFrame* FPanel;
    QWidget* FGridPanel;
    QGridLayout* FGrid;
    QMenu* FMenu;
    int FMenuTag = 0;
    bool FMinMaxMenuVisible = true;
    bool FDefaultMenuVisible = true;
    std::function<const TVariable*(const std::string&)> FLookup;
    std::function<TRecOfferContext()> FOfferContext;
    std::function<void(int, bool)> FOnFind;
    std::function<void()> FOnReset;
    const TRecAllowsBindings* FAllows = nullptr;
    QPointer<QObject> FAllowsOwner;
    TBindingEngine* FEngine = nullptr;
    TShownValueTexts FShownValues;
    // Each row's UI-side twin as last found, by the channel's own variable: lists only grow, so a
    // twin once found stays the answer; a channel without one is looked up again on each tick.
    struct TTwin {
        const TVariable* Source = nullptr;
        const TVariable* Found = nullptr;
    };
    std::vector<TTwin> FTwins;
    const TVariable* RowTwin(int row);
};

} // namespace tesk
