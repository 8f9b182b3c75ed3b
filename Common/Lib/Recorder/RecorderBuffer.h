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
// that whatever is recorded and saved loads back, in this program and in one with other channels.
// It counts what a recording is made of, the same whichever program counts it: samples, and
// each block and set as the samples its own bookkeeping is worth. The program's channels make a
// sample dearer or cheaper, not more or fewer; at the limit the full program (117 channels)
// holds about 660 MB.
struct TRecordingLimits {
    size_t Samples = 700'000; // about 12 hours at a sample every 60 ms
};
// A block's bookkeeping is smaller than one sample of any program's channels.
inline constexpr size_t kRecordingBlockSamples = 1;
// A set holds its channel list (twice its size at most while it is filled), against a sample's
// one double a channel.
inline constexpr size_t kRecordingSetSamples = 2 * sizeof(TVariableRec) / sizeof(double);

class TRecorderSet;

// A run of consecutive samples covering positions StartIndex .. StartIndex + DataCount - 1.
// The samples are stored in chunks of rows of the owning set's channel count, so that a growing
// block never copies what it holds.
class TRecorderBlock {
public:
    TRecorderBlock(TRecorderSet* owner, int startIndex, int channelCount);

    TRecorderSet* Owner() const { return FOwner; }
    int StartIndex() const { return FStartIndex; }
    int DataCount() const { return FCount; }
    int ChannelCount() const { return FChannelCount; }
    // index counts from the block's first sample; out of range throws std::out_of_range.
    std::span<const double> Values(int index) const;
    TRecTime When(int index) const;

    // Overwrites the sample at position when the block holds it, else appends one; values beyond
    // the channel count are dropped, missing ones are 0. Returns the next position.
    int RecordValues(int position, std::span<const double> values, TRecTime when);
    // Room for this many samples in all, allocated as they come, each chunk once.
    void Reserve(int samples);
    // Gives back the room the last chunk holds beyond its samples (the block grows no more).
    void Trim();
    size_t MemoryBytes() const;

    // Samples a chunk holds at most.
    static constexpr int kChunkSamples = 1024;

private:
    friend class TRecorderSet;
    struct TChunk {
        std::vector<double> Values;
        std::vector<TRecTime> When;
    };
    TChunk& ChunkFor(int index);

    TRecorderSet* FOwner;
    int FStartIndex;
    int FChannelCount;
    int FCount = 0;
    int FReserved = 0;
    std::vector<TChunk> FChunks;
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
    // What the buffer counts for against TRecordingLimits.
    size_t LimitSamples() const;

private:
    std::vector<std::unique_ptr<TRecorderSet>> FSets;
    TVariableRecList FCurrentVariables;
};

} // namespace tesk
