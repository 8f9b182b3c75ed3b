/*
 * Layout, text and data helpers for the recorder's chart and values panel. They map channel values
 * to pixel rows within bands, place scale bars and labels, format times and values, decide
 * scrolling, build the channel menu and assemble what one repaint draws. TRecorderPanelModel keeps
 * which channel each values row shows; its VariablesType may be set once, and PrepareValuesPanel
 * fills the rows that RowCell, the order and the graph slots then read. BuildRecorderGraphFrame
 * takes one sample window from the recorder, finds each slot's channel by Name in every set, and
 * returns column colours and line points. TShownValueTexts remembers each row's last text so that
 * unchanged text is reported as such.
 */
#include "Recorder/RecorderViewModel.h"

#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace tesk {

using namespace std::chrono;

namespace {

std::string Trimmed(const std::string& text)
{
    // Trims spaces, tabs, carriage returns and line feeds; text made only of these gives an empty
    // string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

int Round(double value)
{
    return static_cast<int>(RoundHalfEven(value));
}

} // namespace

TColor RecorderSlotColor(int slot)
{
    static constexpr std::array<TColor, kRecorderViewPanels> kColors = {
        0x4040DA, 0x40DA40, 0x808000, 0x800080, 0xFF00FF, 0xFF0000, 0x800000, 0x008800,
        0xA08020, 0xF2EE00, 0x82BDED, 0x00FF00, 0x000080, 0x00FFFF, 0x0000FF, 0x008080,
    };
    // A slot outside 0 to kRecorderViewPanels - 1 gets colour 0.
    return slot >= 0 && slot < kRecorderViewPanels ? kColors[static_cast<size_t>(slot)] : 0;
}

std::vector<TColor> RecorderSlotColors()
{
    std::vector<TColor> colors;
    // One colour for each panel, in slot order.
    for (int slot = 0; slot < kRecorderViewPanels; ++slot) colors.push_back(RecorderSlotColor(slot));
    return colors;
}

TColor RecorderStateColor(double systemState)
{
    // A non-finite state, such as the NAN used for an empty sample, takes the plain background.
    if (!std::isfinite(systemState)) return kRecBackground;
    // The state is rounded to a whole number; values that match no case below (0, 2 or above 5,
    // for example) take the plain background.
    switch (RoundHalfEven(systemState)) {
    case 1: return 0xF8F8F8; // ignition
    case 3: return 0xE8E8FF; // petrol
    case 4: return 0xDDFFFF; // wait
    case 5: return 0xDDFFDD; // gas
    default: return kRecBackground;
    }
}

TRecBand RecorderSlotBand(int slot, int height, bool twinView, bool fullRange)
{
    // With fullRange, every slot spans the whole height except one pixel at the top and one at the
    // bottom.
    if (fullRange) return {1, height - 2};
    // Two slots share each band, and there are four bands of (height - 2) / 4 rows each. Twin view
    // wraps slots every 8 so that 16 slots reuse the four bands. RecorderGraphSlots keeps non-twin
    // slots below kRecorderViewPanels / 2. With height 402, slot 5 is in band 2, rows 201 to 301.
    const int band = twinView ? (slot / 2) % 4 : slot / 2;
    return {band * (height - 2) / 4 + 1, (band + 1) * (height - 2) / 4 + 1};
}

std::optional<int> RecorderValueToY(double v, double rangeMin, double rangeMax, TRecBand band, int height)
{
    const double span = rangeMax - rangeMin;
    // A zero or non-finite span, or a non-finite value, has no place on the chart.
    if (span == 0 || !std::isfinite(span) || !std::isfinite(v)) return std::nullopt;
    // Linear map: rangeMin lands on band.Bottom and rangeMax on band.Top; with range 0 to 100 in
    // band 201 to 301, value 25 gives 301 - 25 = 276.
    const double y = band.Bottom - (v - rangeMin) * (band.Bottom - band.Top) / span;
    if (!std::isfinite(y)) return std::nullopt;
    // One pixel beyond the paint box keeps far-off values visibly off the chart without
    // overflowing the pixel type.
    return static_cast<int>(RoundHalfEven(std::clamp(y, -1.0, static_cast<double>(height))));
}

std::optional<TRecBand> RecorderZeroMark(double rangeMin, double rangeMax, TRecBand band)
{
    // A zero mark is only drawn when the range strictly straddles zero.
    if (!(rangeMin < 0 && 0 < rangeMax)) return std::nullopt;
    // Measures zero's row down from Top: range -50 to 150 in band 1 to 401 gives 1 + 150 * 400 /
    // 200 = 301, and the mark covers rows 300 to 303.
    const int y = band.Top + Round(rangeMax * (band.Bottom - band.Top) / (rangeMax - rangeMin));
    return TRecBand{y - 1, y + 2};
}

std::vector<int> RecorderGridDotRows(int height)
{
    std::vector<int> rows;
    // 47 dotted rows at every 1/48 of the height, rounded to nearest: with height 480, one every
    // 10 rows.
    for (int i = 1; i <= 47; ++i) rows.push_back(static_cast<int>(Trunc(i * height / 48.0 + 0.5)));
    return rows;
}

std::vector<int> RecorderGridLineRows(int height)
{
    std::vector<int> rows;
    // 15 grid lines at every 1/16 of the height: with height 480, one every 30 rows.
    for (int i = 1; i <= 15; ++i) rows.push_back(static_cast<int>(Trunc(i * height / 16.0 + 0.5)));
    return rows;
}

namespace {

// Place of a twin-view slot among its band's four bars: even slots first, the first half's first.
int TwinBarPlace(int slot) { return (slot % 2) * 2 + (slot % 16) / 8; }

} // namespace

int RecorderScaleBarX(int slot, bool twinView, int labelWidth)
{
    // Twin view: spread over the 16 slots, a band's four labels would land on each other's bars.
    return labelWidth + 2 + 5 * (twinView ? TwinBarPlace(slot) : slot);
}

int RecorderScaleLabelLeft(int slot, bool twinView, int labelWidth)
{
    // Twin view: the odd slots' column starts right of the band's last bar.
    const int bar = twinView ? RecorderScaleBarX(slot % 2 == 1 ? 9 : 0, true, labelWidth) : RecorderScaleBarX(slot, false, labelWidth);
    return slot % 2 == 1 ? bar + kRecScaleBarWidth + 2 : bar - labelWidth - 2;
}

int RecorderScaleLabelWidth(int widestText)
{
    // A label column is at least kRecScaleLabelWidth, or else its widest text plus 2 px.
    return std::max(kRecScaleLabelWidth, widestText + 2);
}

int RecorderScaleWidth(int labelWidth, int reviewWidth)
{
    // The last odd slot's column ends the scale, 119 px with the narrowest columns.
    const int labels = RecorderScaleLabelLeft(kRecorderViewPanels / 2 - 1, false, labelWidth) + labelWidth;
    return std::max(labels, reviewWidth);
}

int RecorderScaleBottomHeight(int scrollBarHeight, bool dataStripes)
{
    // The bottom strip stacks the scroll bar, the time line and, when shown, the data stripes.
    return scrollBarHeight + kRecTimeLineHeight + (dataStripes ? kRecDataStripesHeight : 0);
}

TRecScaleTexts RecorderScaleTexts(double rangeMin, double rangeMax, const std::string& unit)
{
    // Returns the max text, then the min text, both with no decimals; the unit is translated and
    // put in brackets, or left empty when there is none.
    return {Format("%.0f", {rangeMax}), Format("%.0f", {rangeMin}), unit.empty() ? "" : "[" + Translate(unit) + "]"};
}

TRecScaleLabels RecorderScaleLabels(int slot, TRecBand band, bool twinView, int lineHeight, int labelWidth)
{
    const int left = RecorderScaleLabelLeft(slot, twinView, labelWidth);
    // Twin view's second half of slots (8 to 15) is shifted by one text line so its labels clear
    // the first half's labels in the same band.
    const int line = twinView && slot % 16 >= 8 ? 1 : 0;
    const int middle = (band.Top + band.Bottom) / 2;
    TRecScaleLabels labels;
    labels.Max = {left, band.Top + line * lineHeight, labelWidth, lineHeight};
    // The min label ends one pixel above the band's bottom, a further line up for the shifted
    // half.
    labels.Min = {left, band.Bottom - 1 - (line + 1) * lineHeight, labelWidth, lineHeight};
    // The unit label is centred on the band; in twin view, the first half's unit ends at the
    // middle and the shifted half's starts there.
    const int unitTop = twinView ? middle - lineHeight + line * lineHeight : middle - lineHeight / 2;
    labels.Unit = {left, unitTop, labelWidth, lineHeight};
    return labels;
}

// ---- Texts

namespace {

std::string ClockText(milliseconds span)
{
    // A negative span shows as zero.
    if (span < milliseconds(0)) span = milliseconds(0);
    // Hours do not wrap at 24, so a 26-hour span shows as 26:00:00.000.
    const auto h = duration_cast<hours>(span);
    const auto m = duration_cast<minutes>(span - h);
    const auto s = duration_cast<seconds>(span - h - m);
    const auto ms = span - h - m - s;
    return Format("%.2d:%.2d:%.2d.%.3d", {static_cast<long long>(h.count()), static_cast<long long>(m.count()),
                                          static_cast<long long>(s.count()), static_cast<long long>(ms.count())});
}

} // namespace

std::string RecorderTimeOfDayText(TRecTime when)
{
    // Shows the time elapsed since the local midnight of that day.
    return ClockText(duration_cast<milliseconds>(when - floor<days>(when)));
}

std::string RecorderSpanText(milliseconds span, std::optional<milliseconds> sincePrevious)
{
    std::string text = ClockText(span);
    if (sincePrevious) {
        // A gap under a second shows in milliseconds; anything longer only shows as more than one
        // second.
        if (*sincePrevious < milliseconds(1000))
            text += Format("  (%d%s)", {static_cast<long long>(sincePrevious->count()), _("ms")});
        else
            text += Format("  (>1%s)", {_("s")});
    }
    return text;
}

std::string RecorderValueText(double value, const std::string& displayFormat)
{
    // A non-finite value shows as "---".
    if (!std::isfinite(value)) return "---";
    // Only a format ending in 'f' is used; any other, including an empty one, falls back to the
    // value rounded to a whole number.
    if (!displayFormat.empty() && displayFormat.back() == 'f') {
        try {
            return Format(displayFormat, {value});
        } catch (const std::invalid_argument&) {
            // A broken format shows the plain number rather than nothing.
        }
    }
    return Format("%d", {static_cast<long long>(RoundHalfEven(value))});
}

std::string RecorderRowDescription(const std::string& desc, const std::string& unit)
{
    const std::string d = Trimmed(desc);
    const std::string u = Trimmed(unit);
    // The unit follows two spaces in brackets; without a unit only the trimmed description is
    // shown.
    return u.empty() ? d : Format("%s  [%s]", {d, u});
}

// ---- Scrolling and growth

int RecorderNeededWidth(int scroll, int viewWidth, int position, int dataCount)
{
    // When the position is past the view's right edge, the width becomes the position plus a
    // quarter view (scroll 0, width 800, position 900 gives 1100); otherwise it is at least one
    // more than the view, so there is always a scroll range.
    if (scroll + viewWidth < position) return position + viewWidth / 4;
    if (dataCount < viewWidth) return viewWidth + 1;
    return dataCount;
}

std::optional<int> RecorderAutoScroll(int scroll, int viewWidth, int position, bool clearing)
{
    // Clearing scrolls back to the start.
    if (clearing) return 0;
    // A position off the right edge is scrolled to three quarters of the view: width 800, position
    // 1000 gives 400. Otherwise nullopt leaves the scroll as it is.
    if (scroll + viewWidth < position) return std::max(0, position - viewWidth * 3 / 4);
    return std::nullopt;
}

int RecorderClampReview(int value, int viewWidth)
{
    // Keeps the review column inside the view, which is 0 when the view has no width.
    return std::clamp(value, 0, std::max(viewWidth - 1, 0));
}

TRecReviewTarget RecorderShowPosition(int position, int viewWidth)
{
    if (viewWidth <= 0) return {std::max(position, 0), 0};
    // Pages of viewWidth: position 1700 in a width of 800 gives scroll 1600 and review column 100.
    return {viewWidth * (position / viewWidth), position % viewWidth};
}

std::optional<int> RecorderReviewAfterStop(int scroll, int reviewPosition, int position, int viewWidth)
{
    // The cursor only moves when it stood at or past the end of the data; it then goes to the last
    // sample, position - 1, relative to the scroll and clamped into the view.
    if (position <= 0 || scroll + reviewPosition < position) return std::nullopt;
    return RecorderClampReview(position - 1 - scroll, viewWidth);
}

// ---- Rows

TRecRowCell RecorderRowCell(int row, int rowCount, bool extendedStyle, bool twinView)
{
    // Plain style puts every row in column 0 with the flag set.
    if (!extendedStyle) return {0, row, true};
    // A single row would make the half zero: it then stands alone in the first column.
    const int half = std::max(rowCount / 2, 1);
    const int column = row / half;
    return {column, row % half, column == 0 || twinView};
}

std::array<int, 2> RecorderColumnPercents(bool twinView)
{
    // Twin view splits the columns 50/50; otherwise the first column gets 0% and the second 100%.
    return twinView ? std::array<int, 2>{50, 50} : std::array<int, 2>{0, 100};
}

int RecorderValueFontSize(int descFontSize, int valueHeight, int descHeight, int divider)
{
    // A divider below 1 is taken as 1, so it never divides by zero.
    return descFontSize + (valueHeight - descHeight) / std::max(divider, 1) + 2;
}

int RecorderDescStripHeight(int rowHeight)
{
    // The description strip takes 40% of the row height, rounded down.
    return rowHeight * 4 / 10;
}

int RecorderDescFontSize(int stripHeight)
{
    // Half the strip height, rounded: a strip of 30 gives 15.
    return Round(stripHeight / 18.0 * 9);
}

int RecorderValuesColumnWidth(int contentWidth, bool twinView, bool extendedStyle)
{
    // 130 px for every 796 px of content, doubled in twin extended style: content 796 gives 130,
    // or 260.
    const double scale = 130.0 / 796.0 * (twinView && extendedStyle ? 2 : 1);
    return Round(contentWidth * scale);
}

// ---- Offer and menu

bool RecorderChannelOffered(const TVariableRec& rec, const TRecOfferContext& context)
{
    // Hidden channels, Permanent ones and channels without a variable are never offered.
    if (!rec.Visible || rec.Permanent || rec.Source == nullptr) return false;
    // Without a Recordable predicate, every variable counts as recordable.
    if (context.Recordable && !context.Recordable(*rec.Source)) return false;
    if (context.Filter) {
        // The filter compares the trimmed category exactly, so a channel without a category passes
        // only when the filter lists "".
        const std::string category = Trimmed(rec.Category);
        if (std::find(context.Filter->begin(), context.Filter->end(), category) == context.Filter->end()) return false;
    }
    return true;
}

std::vector<TRecMenuItem> BuildRecorderChannelMenu(const TVariableRecList& list, int currentIndex,
                                                   const TRecOfferContext& context)
{
    std::vector<TRecMenuItem> menu;
    std::map<std::string, size_t> submenus;
    int checkedTag = 0;
    // Channel items carry Tag i + 1, so a tag of 0 means no channel; checkedTag keeps the current
    // channel's tag for Find MAX and Find MIN.
    for (int i = 0; i < list.Count(); ++i) {
        const TVariableRec& rec = list.Item(i);
        if (!RecorderChannelOffered(rec, context)) continue;
        const std::string category = Trimmed(rec.Category);
        TRecMenuItem item{TRecMenuItem::Channel, "MnIChannel_Rec" + std::to_string(i),
                          Translate(Trimmed(rec.Source->VarDesc())), i + 1, i == currentIndex, true, {}};
        // Channels without a category go at the top level, in list order.
        if (category.empty()) {
            if (item.Checked) checkedTag = item.Tag;
            menu.push_back(std::move(item));
            continue;
        }
        auto found = submenus.find(category);
        if (found == submenus.end()) {
            // Each submenu is remembered by its index, because pushing onto menu can move its
            // items and invalidate references to them.
            found = submenus.emplace(category, menu.size()).first;
            menu.push_back(TRecMenuItem{TRecMenuItem::Submenu, "", Translate(category), 0, false, true, {}});
            // Without an OBD connection, the OBD submenu gets a single disabled note, and its
            // channels are left out below.
            if (category == "OBD" && context.OBDUnavailable)
                menu.back().Items.push_back(TRecMenuItem{TRecMenuItem::NoConnection, "",
                                                         "(" + _("No connection with OBD") + ")", 0, false, false, {}});
        }
        // A current channel left out here keeps checkedTag at 0, so Find MAX and Find MIN stay
        // disabled.
        if (category == "OBD" && context.OBDUnavailable) continue;
        if (item.Checked) checkedTag = item.Tag;
        menu[found->second].Items.push_back(std::move(item));
    }
    menu.push_back(TRecMenuItem{TRecMenuItem::Separator, "MnIChannels_Sep", "-", 0, false, true, {}});
    if (context.DefaultMenuVisible)
        menu.push_back(TRecMenuItem{TRecMenuItem::ResetDefaults, "ActRecordReset", _("Reset defaults"), 0, false, true, {}});
    if (context.MinMaxMenuVisible) {
        menu.push_back(TRecMenuItem{TRecMenuItem::Separator, "MnIChannels_SepMinMax", "-", 0, false, true, {}});
        // Both find items carry the current channel's tag and are enabled only when that channel
        // was offered.
        menu.push_back(TRecMenuItem{TRecMenuItem::FindMax, "MnIChannelsFindMax", _("Find MAX"), checkedTag, false,
                                    checkedTag > 0, {}});
        menu.push_back(TRecMenuItem{TRecMenuItem::FindMin, "MnIChannelsFindMin", _("Find MIN"), checkedTag, false,
                                    checkedTag > 0, {}});
    }
    return menu;
}

// ---- Panel model

void TRecorderPanelModel::SetVariablesType(TRecVariablesType type)
{
    // A second call throws, even with the same type.
    if (FVariablesTypeSet) throw std::logic_error("Programming error - VariablesType can be set only once");
    FVariablesTypeSet = true;
    FVariablesType = type;
}

TColor TRecorderPanelModel::SelectVariableColor(int row) const
{
    // Explicit row colours come first, then the row's channel colour, then 0.
    if (row >= 0 && row < static_cast<int>(FColors.size())) return FColors[static_cast<size_t>(row)];
    if (row >= 0 && row < ValuesCount() && FRows[static_cast<size_t>(row)].ARec)
        return FRows[static_cast<size_t>(row)].ARec->Color;
    return 0;
}

void TRecorderPanelModel::PrepareValuesPanel(int panelCount, bool extendedStyle, const TVariableRecList& list)
{
    FExtendedStyle = extendedStyle;
    // Resizes to panelCount (negative counts as zero) and clears every row.
    FRows.resize(static_cast<size_t>(std::max(panelCount, 0)));
    for (TRecRow& row : FRows) {
        row.ARec.reset();
        row.AIndex = -1;
    }
    // Twin view needs the extended style.
    if (!extendedStyle) FTwinView = false;
    int row = 0;
    // Fills rows with visible channels in list order until the rows run out; hidden channels take
    // no row.
    for (int i = 0; i < list.Count() && row < ValuesCount(); ++i)
        if (SelectVariableForChannel(row, i, list)) ++row;
}

bool TRecorderPanelModel::SelectVariableForChannel(int row, int variableIndex, const TVariableRecList& list)
{
    // Fails without changing the row when the row or index is out of range or the channel is
    // hidden.
    if (row < 0 || row >= ValuesCount() || variableIndex < 0 || variableIndex >= list.Count()) return false;
    const TVariableRec& rec = list.Item(variableIndex);
    if (!rec.Visible) return false;
    FRows[static_cast<size_t>(row)].ARec = rec;
    FRows[static_cast<size_t>(row)].AIndex = variableIndex;
    return true;
}

TRecRowCell TRecorderPanelModel::RowCell(int row) const
{
    return RecorderRowCell(row, ValuesCount(), FExtendedStyle, FTwinView);
}

TOrderArray TRecorderPanelModel::GetVariablesOrder() const
{
    TOrderArray order{};
    // Only the first kOrderSlots rows are written; the remaining slots stay "".
    for (int i = 0; i < ValuesCount() && i < kOrderSlots; ++i) order[static_cast<size_t>(i)] = FRows[static_cast<size_t>(i)].Name();
    return order;
}

void TRecorderPanelModel::SetVariablesOrder(const TOrderArray& order, const TVariableRecList& list)
{
    for (int slot = 0; slot < ValuesCount() && slot < kOrderSlots; ++slot) {
        const std::string& name = order[static_cast<size_t>(slot)];
        // An empty name leaves the slot's channel as it is.
        if (name.empty()) continue;
        // Searches from the end, so a repeated name selects its last occurrence; if that channel
        // is hidden, the slot stays unchanged.
        for (int i = list.Count() - 1; i >= 0; --i)
            if (RecChannelName(list.Item(i)) == name) {
                SelectVariableForChannel(slot, i, list);
                break;
            }
    }
}

// ---- Graph frame

std::vector<TRecGraphSlot> RecorderGraphSlots(const TRecorderPanelModel& panel)
{
    std::vector<TRecGraphSlot> slotList;
    // Non-twin view only draws the first half of the panels.
    const int count = panel.TwinView() ? panel.ValuesCount() : std::min(panel.ValuesCount(), kRecorderViewPanels / 2);
    for (int s = 0; s < count; ++s) {
        const TRecRow& row = panel.Rows()[static_cast<size_t>(s)];
        if (!row.HasChannel() || !row.ARec->Visible) continue;
        if (panel.ExtendedStyle() && !row.GraphShown) continue;
        // A zero range gives no line at all, since RecorderValueToY would place no point of it.
        if (row.ARec->RangeMax - row.ARec->RangeMin == 0) continue;
        slotList.push_back({s, row.Name(), row.ARec->RangeMin, row.ARec->RangeMax, panel.SelectVariableColor(s)});
    }
    return slotList;
}

namespace {

int IndexByName(const TVariableRecList& channels, const std::string& name)
{
    // Returns the first channel with that Name, or -1.
    for (int i = 0; i < channels.Count(); ++i)
        if (RecChannelName(channels.Item(i)) == name) return i;
    return -1;
}

} // namespace

TRecGraphFrame BuildRecorderGraphFrame(const std::vector<TRecorderSample>& samples,
                                       const std::vector<TVariableRecList>& setChannels, int from, int to, int height,
                                       const std::vector<TRecGraphSlot>& slotList, bool twinView, bool fullRange)
{
    TRecGraphFrame frame;
    // FillFrom moves past each drawn column, so it ends where blank space starts.
    frame.FillFrom = from;
    frame.Lines.resize(slotList.size());
    for (size_t s = 0; s < slotList.size(); ++s) frame.Lines[s].Color = slotList[s].Color;
    std::vector<TRecBand> bands;
    for (const auto& slot : slotList) bands.push_back(RecorderSlotBand(slot.Slot, height, twinView, fullRange));

    // Channel index of each slot in the set being drawn; refreshed when the set changes.
    int cachedSet = -1;
    std::vector<int> indexes(slotList.size(), -1);
    // Drawing stops at the first gap or at a position beyond to.
    int expected = from;
    for (const TRecorderSample& sample : samples) {
        if (sample.Position < from) continue;
        // Columns are consecutive; a hole would mean the buffer is not what it claims.
        if (sample.Position > to || sample.Position != expected) break;
        ++expected;
        // A block start is marked on every column except the frame's first.
        const bool blockStart = sample.BlockStart && sample.Position != from;
        // The first value is taken as the system state for the column's background.
        const double state = sample.Data.Values.empty() ? NAN : sample.Data.Values.front();
        frame.Columns.push_back({sample.Position, blockStart ? kRecBlockStart : RecorderStateColor(state)});
        frame.FillFrom = sample.Position + 1;
        // Channel indexes are looked up by name again whenever the set changes, because each set
        // has its own channel list.
        if (sample.SetIndex != cachedSet) {
            cachedSet = sample.SetIndex;
            // For a set outside setChannels, every index becomes -1 and the slots draw nothing.
            const bool known = cachedSet >= 0 && cachedSet < static_cast<int>(setChannels.size());
            for (size_t s = 0; s < slotList.size(); ++s)
                indexes[s] = known ? IndexByName(setChannels[static_cast<size_t>(cachedSet)], slotList[s].Name) : -1;
        }
        for (size_t s = 0; s < slotList.size(); ++s) {
            const int index = indexes[s];
            // A channel missing from this set or from a short sample leaves a gap in its line.
            if (index < 0 || index >= static_cast<int>(sample.Data.Values.size())) continue;
            const auto y = RecorderValueToY(sample.Data.Values[static_cast<size_t>(index)], slotList[s].RangeMin,
                                            slotList[s].RangeMax, bands[s], height);
            // A value with no place on the chart also leaves a gap.
            if (y) frame.Lines[s].Points.push_back({sample.Position, *y});
        }
    }
    return frame;
}

TRecGraphFrame BuildRecorderGraphFrame(const TDataRecorder& recorder, int from, int to, int height,
                                       const std::vector<TRecGraphSlot>& slotList, bool twinView, bool fullRange)
{
    // The whole window is copied in one call, so the frame is drawn from one consistent window.
    const auto samples = recorder.Samples(from, std::max(to - from + 1, 0));
    std::vector<TVariableRecList> setChannels;
    // setChannels is indexed by SetIndex; sets before the first sample's set get empty lists,
    // because no sample of theirs is drawn.
    if (!samples.empty())
        for (int s = 0; s <= samples.back().SetIndex; ++s)
            setChannels.push_back(s >= samples.front().SetIndex ? recorder.SetVariables(s) : TVariableRecList());
    return BuildRecorderGraphFrame(samples, setChannels, from, to, height, slotList, twinView, fullRange);
}

std::optional<double> RecorderSampleValue(const TRecDataArray& sample, const TVariableRecList& setChannels,
                                          const std::string& channelName)
{
    const int index = IndexByName(setChannels, channelName);
    if (index < 0 || index >= static_cast<int>(sample.Values.size())) return std::nullopt;
    return sample.Values[static_cast<size_t>(index)];
}

std::optional<int> RecorderFindExtreme(const TDataRecorder& recorder, int position, const std::string& channelName,
                                       bool findMaximum)
{
    // The search only covers the block that contains position.
    const auto block = recorder.FindBlock(position);
    if (!block) return std::nullopt;
    const TVariableRecList channels = recorder.SetVariables(block->SetIndex);
    const int index = IndexByName(channels, channelName);
    if (index < 0) return std::nullopt;
    std::optional<int> best;
    double bestValue = 0;
    // Scans every sample of that block.
    for (const TRecorderSample& sample : recorder.Samples(block->StartIndex, block->DataCount)) {
        if (index >= static_cast<int>(sample.Data.Values.size())) continue;
        const double v = sample.Data.Values[static_cast<size_t>(index)];
        // NaN values are skipped; because the comparison is strict, ties keep the earliest
        // position.
        if (std::isnan(v)) continue;
        if (!best || (findMaximum ? v > bestValue : v < bestValue)) {
            best = sample.Position;
            bestValue = v;
        }
    }
    return best;
}

bool TShownValueTexts::Differs(size_t row, const void* label, const std::string& text)
{
    // Grows the list on demand for a new row.
    if (row >= FRows.size()) FRows.resize(row + 1);
    TShown& shown = FRows[row];
    // Text counts as unchanged only for the same non-null label with the same text; a null label
    // always reports a change.
    if (shown.Label == label && label != nullptr && shown.Text == text) return false;
    shown.Label = label;
    shown.Text = text;
    return true;
}

void TShownValueTexts::Forget(size_t row)
{
    // A forgotten row reports a change on its next check.
    if (row < FRows.size()) FRows[row] = {};
}

} // namespace tesk
