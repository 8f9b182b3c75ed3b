#pragma once
// The lambda chart's state: two sampled voltages over a sliding time window, with a ring buffer
// of the last 2000 samples so the window can be redrawn from history when it is shown again.
// Ticks are 64-bit milliseconds of a steady clock, so the time never wraps round.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tesk {

struct TLambdaPoint {
    double t = 0; // seconds since the chart's start time
    double value = 0;
};

class TLambdaChartCore {
public:
    static constexpr int kBufferSize = 2000;
    struct TBufferEntry {
        double Value1 = 0;
        double Value2 = 0;
        uint64_t Millis = 0; // 0: an empty slot
    };
    // A sampled variable; an empty function is an unset variable.
    using TSource = std::function<double()>;

    TLambdaChartCore();

    TSource Variable1, Variable2;

    void AddBufferValues(uint64_t timeMillis);
    void ClearBuffer();
    void AddValues(uint64_t timeMillis);
    void Clear(bool fullClear);

    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    void SetTimeSpan(double seconds);

    const std::vector<TLambdaPoint>& Series1() const { return FSeries1; }
    const std::vector<TLambdaPoint>& Series2() const { return FSeries2; }
    // The marker: a vertical line at the newest time, from MinValue - 0.5 to MaxValue + 0.5.
    const std::array<TLambdaPoint, 2>& Marker() const { return FMarker; }
    double TimeAxisMin() const { return FTimeMin; }
    double TimeAxisMax() const { return FTimeMax; }

    const TBufferEntry& Slot(int index) const { return FBuffer[index]; }
    int BufferPos() const { return FBufferPos; }
    uint64_t StartTime() const { return FStartTime; }

private:
    double Seconds(uint64_t millis) const;
    void RedrawFromHistory();
    void Trim();
    void UpdateMarker();

    std::array<TBufferEntry, kBufferSize> FBuffer{};
    int FBufferPos = 0;
    bool FBufferWrite = false;
    uint64_t FStartTime = 0;
    double FTimeSpan = 30;
    double FMinValue = 0, FMaxValue = 5;
    double FTimeMin = 0, FTimeMax = 30;
    std::vector<TLambdaPoint> FSeries1, FSeries2;
    std::array<TLambdaPoint, 2> FMarker{};
};

} // namespace tesk
