/*
 * Keeps two plotted series fed by the Variable1 and Variable2 callbacks. AddBufferValues records
 * samples into a 2000-slot ring buffer. AddValues appends to the visible series and trims them to
 * the time span. Clear empties the series and rebuilds them from the buffered slots that lie
 * within the span before the newest slot. UpdateMarker recomputes the marker and the time axis
 * after each change to the series, the value limits or the span.
 */
#include "Widgets/core/LambdaChart.h"

#include <cmath>

namespace tesk {

TLambdaChartCore::TLambdaChartCore() {
    // Room for the whole buffer up front: samples never allocate.
    FSeries1.reserve(kBufferSize + 1);
    FSeries2.reserve(kBufferSize + 1);
    ClearBuffer();
    Clear(false);
}

double TLambdaChartCore::Seconds(uint64_t millis) const {
    // A sample older than the start time (a host clock that went back) sits at 0, not far right.
    return millis >= FStartTime ? static_cast<double>(millis - FStartTime) / 1000.0 : 0.0;
}

void TLambdaChartCore::AddBufferValues(uint64_t timeMillis) {
    // The first write after ClearBuffer fills slot 0 in place. Later writes advance first, so
    // FBufferPos always names the newest slot.
    if (FBufferWrite) FBufferPos = (FBufferPos + 1) % kBufferSize;
    else FBufferWrite = true;
    TBufferEntry& slot = FBuffer[FBufferPos];
    if (Variable1) slot.Value1 = Variable1();
    if (Variable2) slot.Value2 = Variable2();
    slot.Millis = timeMillis;
}

void TLambdaChartCore::ClearBuffer() {
    FBufferWrite = false;
    FBufferPos = 0;
    for (TBufferEntry& slot : FBuffer) slot.Millis = 0;
}

void TLambdaChartCore::AddValues(uint64_t timeMillis) {
    // A start time of 0 means none is set, so the first sample after a full clear is plotted at
    // time 0.
    if (FStartTime == 0) FStartTime = timeMillis;
    const double t = Seconds(timeMillis);
    if (Variable1) FSeries1.push_back({t, Variable1()});
    if (Variable2) FSeries2.push_back({t, Variable2()});
    Trim();
    UpdateMarker();
}

void TLambdaChartCore::Clear(bool fullClear) {
    if (fullClear) {
        FStartTime = 0;
        ClearBuffer();
    }
    FSeries1.clear();
    FSeries2.clear();
    RedrawFromHistory();
    UpdateMarker();
}

void TLambdaChartCore::RedrawFromHistory() {
    // A 30 s span with the newest slot at 100000 ms gives a cutoff of 70000. With an empty buffer
    // the newest is 0, and every slot is skipped as empty.
    const auto window = static_cast<uint64_t>(std::llround(std::max(0.0, FTimeSpan) * 1000));
    const uint64_t newest = FBuffer[FBufferPos].Millis;
    const uint64_t cutoff = window < newest ? newest - window : 0;
    // Starting one past FBufferPos walks the ring from oldest to newest, so the series stay in
    // time order.
    for (int i = 1; i <= kBufferSize; ++i) {
        const TBufferEntry& slot = FBuffer[(FBufferPos + i) % kBufferSize];
        if (slot.Millis == 0 || slot.Millis < cutoff) continue;
        // The first kept slot is the oldest, so when it predates the start time it becomes the
        // start, and later points count from it.
        if (FStartTime == 0 || FStartTime > slot.Millis) FStartTime = slot.Millis;
        const double t = Seconds(slot.Millis);
        if (Variable1) FSeries1.push_back({t, slot.Value1});
        if (Variable2) FSeries2.push_back({t, slot.Value2});
    }
}

void TLambdaChartCore::Trim() {
    for (std::vector<TLambdaPoint>* series : {&FSeries1, &FSeries2}) {
        if (series->empty()) continue;
        // The window counts back from each series' own last point. Points strictly older than that
        // are erased from the front.
        const double from = series->back().t - FTimeSpan;
        auto first = series->begin();
        while (first != series->end() && first->t < from) ++first;
        series->erase(series->begin(), first);
    }
}

void TLambdaChartCore::UpdateMarker() {
    // A newest time at or below 0 puts the marker at 0.
    double newest = !FSeries1.empty() && FSeries1.back().t > 0 ? FSeries1.back().t : 0;
    if (!FSeries2.empty() && FSeries2.back().t > newest) newest = FSeries2.back().t;
    FMarker = {TLambdaPoint{newest, FMinValue - 0.5}, TLambdaPoint{newest, FMaxValue + 0.5}};
    // Until the span has filled, the axis stays at 0..span. After that it scrolls with the newest
    // point.
    if (newest >= FTimeSpan) {
        FTimeMin = newest - FTimeSpan;
        FTimeMax = newest;
    } else {
        FTimeMin = 0;
        FTimeMax = FTimeSpan;
    }
}

void TLambdaChartCore::SetMinValue(double value) {
    if (value == FMinValue) return;
    FMinValue = value;
    UpdateMarker();
}

void TLambdaChartCore::SetMaxValue(double value) {
    if (value == FMaxValue) return;
    FMaxValue = value;
    UpdateMarker();
}

void TLambdaChartCore::SetTimeSpan(double seconds) {
    // The series are cut to the new span at once, so the data shown never exceeds the axis range.
    FTimeSpan = seconds;
    Trim();
    UpdateMarker();
}

} // namespace tesk
