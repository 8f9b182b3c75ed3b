#pragma once
// The recording buffer: sets of samples, each set with its own copy of the channel list, each set
// split into blocks of consecutive samples. Buffer positions number the samples from 0 across all
// sets and blocks, in order, without gaps.
//
// The classes are not thread-safe by themselves: the data recorder guards its buffer with its own
// lock and hands out copies.
#include "Device/BaseModule.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesk {

// A local wall-clock time to the millisecond, as the recording files write it.
using TRecTime = std::chrono::local_time<std::chrono::milliseconds>;
// The local time now.
TRecTime RecNow();
// "yyyy-mm-dd hh:mm:ss.zzz".
std::string FormatRecTime(TRecTime when);
// Parses "yyyy-mm-dd[ hh:mm[:ss[.zzz]]]" (fields of any width); empty when the text is no valid
// date and time.
std::optional<TRecTime> ParseRecTime(std::string_view text);

// The channel's variable Name; "" for a channel without a variable.
inline std::string RecChannelName(const TVariableRec& rec)
{
    return rec.Source != nullptr ? rec.Source->Name() : std::string();
}

// The chart order: slot i holds the Name of the variable in chart slot i + 1, or "".
inline constexpr int kOrderSlots = 16;
using TOrderArray = std::array<std::string, kOrderSlots>;

// One sample, as a copy handed out of the buffer.
struct TRecDataArray {
    std::vector<double> Values;
    TRecTime When{};
};

// How much a recording may hold. Recording stops at it and loading takes everything up to it, so
// that whatever is recorded and saved loads back. It is counted in what costs memory on both
// sides, whatever the file's size: samples, and values (doubles), where a sample counts its
// channels and its time, and each set and block the room of its own bookkeeping.
struct TRecordingLimits {
    size_t Samples = 50'000'000;
    size_t Values = size_t{1} << 27; // 1 GiB: about 40 hours of 70 channels, a file of 600 MB
};
inline constexpr size_t kRecordingBlockValues = 16;
inline constexpr size_t RecordingSampleValues(size_t channels) { return channels + 1; }
inline constexpr size_t RecordingSetValues(size_t channels)
{
    return 16 + channels * ((sizeof(TVariableRec) + sizeof(double) - 1) / sizeof(double));
}

class TRecorderSet;

// A run of consecutive samples covering positions StartIndex .. StartIndex + DataCount - 1.
// The samples are stored flat, one row of the owning set's channel count per sample.
class TRecorderBlock {
public:
    TRecorderBlock(TRecorderSet* owner, int startIndex, int channelCount);

    TRecorderSet* Owner() const { return FOwner; }
    int StartIndex() const { return FStartIndex; }
    int DataCount() const { return static_cast<int>(FWhen.size()); }
    int ChannelCount() const { return FChannelCount; }
    // index counts from the block's first sample; out of range throws std::out_of_range.
    std::span<const double> Values(int index) const;
    TRecTime When(int index) const;

    // Overwrites the sample at position when the block holds it, else appends one; values beyond
    // the channel count are dropped, missing ones are 0. Returns the next position.
    int RecordValues(int position, std::span<const double> values, TRecTime when);
    void Reserve(int samples);
    size_t MemoryBytes() const;

private:
    friend class TRecorderSet;
    TRecorderSet* FOwner;
    int FStartIndex;
    int FChannelCount;
    std::vector<double> FValues;
    std::vector<TRecTime> FWhen;
};

// A part of the recording with one channel list; the samples' values are indexed by RecList.
class TRecorderSet {
public:
    TRecorderSet() = default;
    TRecorderSet(const TRecorderSet& other);
    TRecorderSet& operator=(const TRecorderSet&) = delete;

    TVariableRecList& RecList() { return FRecList; }
    const TVariableRecList& RecList() const { return FRecList; }
    // A new block sized to the channel list as it is now.
    TRecorderBlock& AddBlock(int startIndex);
    TRecorderBlock* LastBlock() const { return FBlocks.empty() ? nullptr : FBlocks.back().get(); }
    const std::vector<std::unique_ptr<TRecorderBlock>>& Blocks() const { return FBlocks; }
    int BlocksCount() const { return static_cast<int>(FBlocks.size()); }
    int DataCount() const;
    void Clear() { FBlocks.clear(); }

private:
    TVariableRecList FRecList;
    std::vector<std::unique_ptr<TRecorderBlock>> FBlocks;
};

class TRecorderBuffer {
public:
    TRecorderBuffer() = default;
    // Copies the sets; the current selection stays behind.
    TRecorderBuffer(const TRecorderBuffer& other);
    TRecorderBuffer& operator=(const TRecorderBuffer&) = delete;

    // A new set whose channel list is a copy of CurrentVariables, or empty.
    TRecorderSet& AddSet(bool useCurrentVariables);
    TRecorderSet* LastSet() const { return FSets.empty() ? nullptr : FSets.back().get(); }
    const std::vector<std::unique_ptr<TRecorderSet>>& Sets() const { return FSets; }
    int SetsCount() const { return static_cast<int>(FSets.size()); }
    int DataCount() const;
    void Clear() { FSets.clear(); }
    // Exchanges the sets with other's; each keeps its own CurrentVariables.
    void SwapSets(TRecorderBuffer& other) { FSets.swap(other.FSets); }

    TVariableRecList& CurrentVariables() { return FCurrentVariables; }
    const TVariableRecList& CurrentVariables() const { return FCurrentVariables; }

    // The block whose range holds position, or null.
    TRecorderBlock* FindBlock(int position) const;
    // Bytes held by the samples.
    size_t MemoryBytes() const;
    // The values the buffer counts for against TRecordingLimits, each set with at least
    // minChannels channels (as many as a load gives it).
    size_t LimitValues(size_t minChannels = 0) const;

private:
    std::vector<std::unique_ptr<TRecorderSet>> FSets;
    TVariableRecList FCurrentVariables;
};

} // namespace tesk
