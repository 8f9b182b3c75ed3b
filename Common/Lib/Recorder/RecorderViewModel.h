#pragma once
// What the recorder's values panel and graph view decide, without widgets: which channels a row
// may take and the menu that offers them, the rows and their placement, slot colours and bands,
// value-to-pixel mapping, the columns and polylines of one painted window of the buffer, the
// time texts, the growth of the virtual width, the scroll position and finding extremes.
//
// Rows keep copies of their channels, never pointers into a channel list: a load replaces the
// list while a warning box may still let a tick paint.
#include "Recorder/DataRecorder.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tesk {

inline constexpr int kRecorderViewPanels = 16;

// Colours, 0x00BBGGRR.
inline constexpr TColor kRecBackground = 0xE3E3E3;
inline constexpr TColor kRecGridDot = 0x202020;
inline constexpr TColor kRecPositionLine = 0x808080;
inline constexpr TColor kRecCursor = 0xFF0000;
inline constexpr TColor kRecBlockStart = 0x000000;
inline constexpr TColor kRecValuesColumn = 0xFFD2AF;
inline constexpr TColor kRecStripeLine = 0xC0C0C0;

// Fixed geometry of the view.
inline constexpr int kRecScaleBarWidth = 4;
inline constexpr int kRecScaleLabelWidth = 38;
inline constexpr int kRecTimeLineHeight = 25;
inline constexpr int kRecDataStripesHeight = 10;
inline constexpr int kRecInitialReviewPosition = 200;
inline constexpr int kRecReviewBigStep = 16;
// How far the cursor may be from the mouse for a drag to start.
inline constexpr int kRecCursorGrip = 2;

// Colour of chart slot 0..15 (the value text and the graph).
TColor RecorderSlotColor(int slot);
std::vector<TColor> RecorderSlotColors();
// Background of a graph column by the controller's system state, its sample's first value.
TColor RecorderStateColor(double systemState);

struct TRecBand {
    int Top = 0;
    int Bottom = 0;
    bool operator==(const TRecBand&) const = default;
};
// The band slot (0-based) draws in within a paint box of the given height.
TRecBand RecorderSlotBand(int slot, int height, bool twinView, bool fullRange);
// The y of value v in a band for a range; none when the range is empty or v is not finite. Values
// outside the range land outside the band, but never further than just outside the paint box.
std::optional<int> RecorderValueToY(double v, double rangeMin, double rangeMax, TRecBand band, int height);
// Rows of the zero mark on a colour bar (Top..Bottom inclusive); none unless min < 0 < max.
std::optional<TRecBand> RecorderZeroMark(double rangeMin, double rangeMax, TRecBand band);
// The y of the vertical dot rows (every 32nd column) and of the horizontal ones (every 8th).
std::vector<int> RecorderGridDotRows(int height);
std::vector<int> RecorderGridLineRows(int height);
inline bool RecorderGridDotColumn(int x) { return x % 32 == 31; }
inline bool RecorderGridLineColumn(int x) { return x % 8 == 7; }
// Scale: x of slot s's colour bar, and the left of its label column of the given width. In the
// twin view the four slots of a band stand side by side, even slots' labels left of them, odd
// slots' right.
int RecorderScaleBarX(int slot, bool twinView, int labelWidth);
int RecorderScaleLabelLeft(int slot, bool twinView, int labelWidth);
// The label columns' width for the widest label text: 38 px, or the text and a pixel each side
// when wider (a larger font, a longer unit).
int RecorderScaleLabelWidth(int widestText);
// The scale's width: its label columns and bars, and no narrower than its review buttons need.
int RecorderScaleWidth(int labelWidth, int reviewWidth);
// The height of the review buttons' strip below the scale: beside the graph's scroll bar, time
// line and data stripes, so that the scale ends where the graph's bands do.
int RecorderScaleBottomHeight(int scrollBarHeight, bool dataStripes);
// The labels of a slot's scale: its range's ends as whole numbers and its unit in the user's
// language in brackets (empty without a unit).
struct TRecScaleTexts {
    std::string Max;
    std::string Min;
    std::string Unit;
};
TRecScaleTexts RecorderScaleTexts(double rangeMin, double rangeMax, const std::string& unit);
struct TRecRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRecRect&) const = default;
};
// Where slot s writes its range maximum, unit and minimum in its band, one text line each. In the
// twin view the second half's slots share a column with the first half's and take the next line
// in (below the maximum, above the minimum, below the unit), so no two labels overprint.
struct TRecScaleLabels {
    TRecRect Max;
    TRecRect Unit;
    TRecRect Min;
};
TRecScaleLabels RecorderScaleLabels(int slot, TRecBand band, bool twinView, int lineHeight, int labelWidth);

// ---- Texts
// "hh:mm:ss.zzz" of the time of day.
std::string RecorderTimeOfDayText(TRecTime when);
// A span as "hh:mm:ss.zzz"; hours go past 24 rather than wrapping. With the distance to the
// previous sample: "  (250ms)" below a second, else "  (>1s)".
std::string RecorderSpanText(std::chrono::milliseconds span,
                             std::optional<std::chrono::milliseconds> sincePrevious = std::nullopt);
// A sample value as the channel shows it: its display format when that ends in "f", else the
// rounded integer; "---" for a value that is not finite.
std::string RecorderValueText(double value, const std::string& displayFormat);
// "desc  [unit]", or desc alone without a unit.
std::string RecorderRowDescription(const std::string& desc, const std::string& unit);

// ---- Scrolling and growth
// Width the graph must have now (it never shrinks).
int RecorderNeededWidth(int scroll, int viewWidth, int position, int dataCount);
// The scroll position after a refresh that may move it; none when it stays.
std::optional<int> RecorderAutoScroll(int scroll, int viewWidth, int position, bool clearing);
// The cursor within the window, 0 .. viewWidth - 1.
int RecorderClampReview(int value, int viewWidth);
// Scroll and cursor that show buffer position p.
struct TRecReviewTarget {
    int Scroll = 0;
    int Cursor = 0;
    bool operator==(const TRecReviewTarget&) const = default;
};
TRecReviewTarget RecorderShowPosition(int position, int viewWidth);
// Where the cursor goes when recording stops: onto the last sample when it stands past the end of
// a recording (a short one, left of the initial cursor), so the values read on from the last ones
// shown while recording instead of "---"; none when it stays.
std::optional<int> RecorderReviewAfterStop(int scroll, int reviewPosition, int position, int viewWidth);

// ---- Values panel rows
struct TRecRowCell {
    int Column = 0;
    int Row = 0;
    bool Shown = true;
    bool operator==(const TRecRowCell&) const = default;
};
TRecRowCell RecorderRowCell(int row, int rowCount, bool extendedStyle, bool twinView);
// Grid column widths in percent: 50/50 with the twin view, 0/100 without.
std::array<int, 2> RecorderColumnPercents(bool twinView);

// ---- Sizes of the values panel and its column
// The value font: the description's size + (value height - description height) div divider + 2.
int RecorderValueFontSize(int descFontSize, int valueHeight, int descHeight, int divider);
// Height of a row's description strip, and the description's font size in it.
int RecorderDescStripHeight(int rowHeight);
int RecorderDescFontSize(int stripHeight);
// The values column is 130 px of the page's 796 at design size; twice that for two columns.
int RecorderValuesColumnWidth(int contentWidth, bool twinView, bool extendedStyle);

// ---- Offered channels and the channel menu
struct TRecOfferContext {
    // When set, only channels whose trimmed category is listed.
    std::optional<std::vector<std::string>> Filter;
    // The device manager's recordable check; everything when unset.
    std::function<bool(const TVariable&)> Recordable;
    // On-line without a connection to the car's OBD system.
    bool OBDUnavailable = false;
    bool DefaultMenuVisible = true;
    bool MinMaxMenuVisible = true;
};
bool RecorderChannelOffered(const TVariableRec& rec, const TRecOfferContext& context);

struct TRecMenuItem {
    enum TKind { Submenu, Channel, NoConnection, Separator, ResetDefaults, FindMax, FindMin };
    TKind Kind = Channel;
    std::string Name;
    std::string Caption; // translated
    int Tag = 0;         // variable index + 1 for a channel and for the find items
    bool Checked = false;
    bool Enabled = true;
    std::vector<TRecMenuItem> Items;
};
// The menu of a row whose channel is currentIndex (-1: none) in list.
std::vector<TRecMenuItem> BuildRecorderChannelMenu(const TVariableRecList& list, int currentIndex,
                                                   const TRecOfferContext& context);

// The rows of a values panel and their channels.
enum TRecVariablesType { UNKNOWN_VARIABLES, RECORDER_BUFFER_VARIABLES, RECORDER_ALL_VARIABLES };

struct TRecRow {
    int AIndex = -1;
    std::optional<TVariableRec> ARec;
    bool GraphShown = true;
    bool HasChannel() const { return ARec.has_value() && AIndex >= 0; }
    std::string Name() const { return ARec ? RecChannelName(*ARec) : std::string(); }
};

// The value text each row's label was last given, so that a tick passes over a row whose text did
// not change. A row written otherwise, or shown by another label, is forgotten and written again.
class TShownValueTexts {
public:
    // Whether label should be given text (it was given another, or nothing known); remembers it.
    bool Differs(size_t row, const void* label, const std::string& text);
    void Forget(size_t row);
    void ForgetAll() { FRows.clear(); }

private:
    struct TShown {
        const void* Label = nullptr;
        std::string Text;
    };
    std::vector<TShown> FRows;
};

class TRecorderPanelModel {
public:
    // Raises "Programming error - VariablesType can be set only once" on a second assignment.
    void SetVariablesType(TRecVariablesType type);
    TRecVariablesType VariablesType() const { return FVariablesType; }

    void SetPanelColors(std::vector<TColor> colors) { FColors = std::move(colors); }
    TColor SelectVariableColor(int row) const;

    // Sizes the rows, empties them and gives the first Visible channels of list to the rows in
    // order. The plain style turns the twin view off.
    void PrepareValuesPanel(int panelCount, bool extendedStyle, const TVariableRecList& list);
    bool SelectVariableForChannel(int row, int variableIndex, const TVariableRecList& list);

    int ValuesCount() const { return static_cast<int>(FRows.size()); }
    std::vector<TRecRow>& Rows() { return FRows; }
    const std::vector<TRecRow>& Rows() const { return FRows; }
    TRecRowCell RowCell(int row) const;

    bool ExtendedStyle() const { return FExtendedStyle; }
    bool TwinView() const { return FTwinView; }
    void SetTwinView(bool value) { FTwinView = value; }

    // The slots' channel names, "" for a row without one.
    TOrderArray GetVariablesOrder() const;
    // Each named slot takes the last channel of list with that name; unknown names change nothing.
    void SetVariablesOrder(const TOrderArray& order, const TVariableRecList& list);

    // Raised by clicks and the owner (any thread); reading clears them.
    void RequireRefresh() { FRefreshRequired = true; }
    void RequireRedraw() { FRedrawRequired = true; }
    bool TakeRefreshRequired() { return FRefreshRequired.exchange(false); }
    bool TakeRedrawRequired() { return FRedrawRequired.exchange(false); }

private:
    TRecVariablesType FVariablesType = UNKNOWN_VARIABLES;
    bool FVariablesTypeSet = false;
    std::vector<TColor> FColors;
    std::vector<TRecRow> FRows;
    bool FExtendedStyle = true;
    bool FTwinView = true;
    std::atomic<bool> FRefreshRequired{false};
    std::atomic<bool> FRedrawRequired{false};
};

// ---- One painted window of the graph
struct TRecGraphSlot {
    int Slot = 0; // 0..15: the band and the colour
    std::string Name;
    double RangeMin = 0;
    double RangeMax = 0;
    TColor Color = 0;
};
// The slots a graph draws: rows with a Visible channel, a shown graph and a non-empty range;
// only the first 8 without the twin view.
std::vector<TRecGraphSlot> RecorderGraphSlots(const TRecorderPanelModel& panel);

struct TRecColumn {
    int X = 0;
    TColor Color = 0;
};
struct TRecPolyline {
    TColor Color = 0;
    std::vector<std::array<int, 2>> Points; // x, y
};
struct TRecGraphFrame {
    std::vector<TRecColumn> Columns; // one full-height line per column with a sample
    int FillFrom = 0;                // the background from here to the right edge
    std::vector<TRecPolyline> Lines;
};
// The columns from..to (inclusive) of a graph of the given height. Each sample's values are found
// by the slot's channel name in its own set, so older sets with other channels draw correctly.
TRecGraphFrame BuildRecorderGraphFrame(const std::vector<TRecorderSample>& samples,
                                       const std::vector<TVariableRecList>& setChannels, int from, int to, int height,
                                       const std::vector<TRecGraphSlot>& slotList, bool twinView, bool fullRange);
TRecGraphFrame BuildRecorderGraphFrame(const TDataRecorder& recorder, int from, int to, int height,
                                       const std::vector<TRecGraphSlot>& slotList, bool twinView, bool fullRange);

// The position of the first largest (or smallest) value of the named channel within the block
// that holds position; none without such a block or channel.
std::optional<int> RecorderFindExtreme(const TDataRecorder& recorder, int position, const std::string& channelName,
                                       bool findMaximum);

// The value of the named channel in a sample of a set (by name: sets differ in their channels).
std::optional<double> RecorderSampleValue(const TRecDataArray& sample, const TVariableRecList& setChannels,
                                          const std::string& channelName);

} // namespace tesk
