/*
 * Stamps samples with the local wall-clock time to the millisecond and converts those stamps to
 * and from file text. Samples are stored in TRecorderBlock chunks of at most kChunkSamples rows,
 * each row holding one double per channel. Blocks belong to a TRecorderSet, and sets belong to a
 * TRecorderBuffer. The copy constructors of buffer and set copy every block and point each copied
 * block at its new set. The buffer's lookups and counts walk every set and block in order, so
 * their cost grows with the number of blocks.
 */
#include "Recorder/RecorderBuffer.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <stdexcept>

namespace tesk {

using namespace std::chrono;

TRecTime RecNow()
{
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Adds the zone's offset from UTC (tm_gmtoff, in seconds) to the UTC milliseconds, so the
    // value reads as local wall-clock time; localtime_r and tm_gmtoff are POSIX platform
    // extensions, not standard C++.
    return TRecTime(floor<milliseconds>(now.time_since_epoch()) + seconds(local.tm_gmtoff));
}

namespace {

// Writes value as exactly width digits, filling from the right with zeros and dropping higher
// digits, then advances out: 7 with width 2 gives "07", 2025 with width 2 gives "25"; value is
// expected to be non-negative.
void PutDigits(char*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out += width;
}

} // namespace

std::string FormatRecTime(TRecTime when)
{
    // Splits the stamp into its local day and the milliseconds since that midnight; floor keeps
    // stamps before the epoch on the right day.
    const auto day = floor<days>(when);
    const year_month_day date{local_days(day.time_since_epoch())};
    const hh_mm_ss<milliseconds> time{when - day};
    // The fixed layout "yyyy-mm-dd hh:mm:ss.zzz" takes 23 characters when the year has four
    // digits.
    char text[24];
    char* out = text;
    PutDigits(out, static_cast<int>(date.year()), 4);
    *out++ = '-';
    PutDigits(out, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    *out++ = '-';
    PutDigits(out, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    *out++ = ' ';
    PutDigits(out, static_cast<int>(time.hours().count()), 2);
    *out++ = ':';
    PutDigits(out, static_cast<int>(time.minutes().count()), 2);
    *out++ = ':';
    PutDigits(out, static_cast<int>(time.seconds().count()), 2);
    *out++ = '.';
    PutDigits(out, static_cast<int>(time.subseconds().count()), 3);
    // Builds the string from the characters written, so no terminator is needed.
    return std::string(text, out);
}

namespace {

// Reads an unsigned decimal field of 1 to maxDigits digits at text[i].
bool ReadField(std::string_view text, size_t& i, int maxDigits, int& value, int* digits = nullptr)
{
    // Reading stops after maxDigits digits, and success needs at least one digit with no digit
    // right after: "12345" with maxDigits 4 fails rather than reading as 1234.
    const size_t start = i;
    value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && static_cast<int>(i - start) < maxDigits)
        value = value * 10 + (text[i++] - '0');
    if (digits != nullptr) *digits = static_cast<int>(i - start);
    return i > start && (i >= text.size() || text[i] < '0' || text[i] > '9');
}

} // namespace

std::optional<TRecTime> ParseRecTime(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    size_t i = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // Consumes the character even when it does not match; every mismatch ends the parse, so the
    // overrun never matters.
    auto expect = [&](char c) { return i < text.size() && text[i++] == c; };
    // The date is required; the time is optional, and within it the seconds and then the
    // milliseconds may each appear only after the field before them.
    if (!ReadField(text, i, 4, y) || !expect('-') || !ReadField(text, i, 2, mo) || !expect('-') ||
        !ReadField(text, i, 2, d))
        return std::nullopt;
    if (i < text.size()) {
        if (!expect(' ')) return std::nullopt;
        while (i < text.size() && text[i] == ' ') ++i;
        if (!ReadField(text, i, 2, h) || !expect(':') || !ReadField(text, i, 2, mi)) return std::nullopt;
        if (i < text.size()) {
            if (!expect(':') || !ReadField(text, i, 2, s)) return std::nullopt;
            if (i < text.size()) {
                int digits = 0;
                if (!expect('.') || !ReadField(text, i, 3, ms, &digits)) return std::nullopt;
                // Scales a short fraction up to milliseconds: ".5" reads 5 with one digit and
                // becomes 500, ".05" becomes 50.
                for (; digits < 3; ++digits) ms *= 10;
            }
        }
    }
    // Trailing text and out-of-range clock fields fail here; the month and day are checked by
    // year_month_day::ok below, which also rejects a day such as February 29 in a non-leap year.
    if (i != text.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // ReadField cannot read a sign, so y < 1 only rejects year 0000.
    if (y < 1 || !date.ok()) return std::nullopt;
    // No zone conversion takes place: the fields are taken as local wall-clock time, the same kind
    // of value RecNow returns.
    return TRecTime(local_days(date).time_since_epoch() + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms));
}

// ---- TRecorderBlock

TRecorderBlock::TRecorderBlock(TRecorderSet* owner, int startIndex, int channelCount)
    : FOwner(owner), FStartIndex(startIndex), FChannelCount(std::max(channelCount, 0))
{
}

std::span<const double> TRecorderBlock::Values(int index) const
{
    if (index < 0 || index >= DataCount()) throw std::out_of_range("Recorder sample index out of range");
    // Sample i is in chunk i / kChunkSamples, row i % kChunkSamples, and its values start at row
    // times the channel count: with 3 channels, index 1025 is chunk 1, row 1, values 3 to 5.
    const TChunk& chunk = FChunks[static_cast<size_t>(index / kChunkSamples)];
    const size_t at = static_cast<size_t>(index % kChunkSamples) * static_cast<size_t>(FChannelCount);
    return std::span<const double>(chunk.Values.data() + at, static_cast<size_t>(FChannelCount));
}

TRecTime TRecorderBlock::When(int index) const
{
    if (index < 0 || index >= DataCount()) throw std::out_of_range("Recorder sample index out of range");
    return FChunks[static_cast<size_t>(index / kChunkSamples)].When[static_cast<size_t>(index % kChunkSamples)];
}

TRecorderBlock::TChunk& TRecorderBlock::ChunkFor(int index)
{
    // Only an index on a chunk boundary opens a chunk; any other index goes to the last chunk,
    // which holds it because appends come in order.
    if (index % kChunkSamples != 0) return FChunks.back();
    // A new chunk: as large as the samples reserved still need, else it grows as samples come.
    const int reserved = FReserved - index;
    const size_t rows = static_cast<size_t>(reserved > 0 ? std::min(reserved, kChunkSamples) : 0);
    TChunk& chunk = FChunks.emplace_back();
    chunk.Values.reserve(rows * static_cast<size_t>(FChannelCount));
    chunk.When.reserve(rows);
    return chunk;
}

int TRecorderBlock::RecordValues(int position, std::span<const double> values, TRecTime when)
{
    const size_t channels = static_cast<size_t>(FChannelCount);
    const size_t given = std::min(values.size(), channels);
    // A position inside the block rewrites that row in place (short input padded with zeros) and
    // leaves the count unchanged.
    if (position >= FStartIndex && position < FStartIndex + DataCount()) {
        const int index = position - FStartIndex;
        TChunk& chunk = FChunks[static_cast<size_t>(index / kChunkSamples)];
        const size_t row = static_cast<size_t>(index % kChunkSamples);
        auto at = chunk.Values.begin() + static_cast<std::ptrdiff_t>(row * channels);
        std::fill(std::copy_n(values.begin(), given, at), at + static_cast<std::ptrdiff_t>(channels), 0.0);
        chunk.When[row] = when;
        return position + 1;
    }
    // Any other position appends after the last sample without being checked, so the caller must
    // pass the next position for positions to stay gapless.
    TChunk& chunk = ChunkFor(FCount);
    chunk.Values.insert(chunk.Values.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(given));
    // Pads the row to exactly FChannelCount values, so every row starts at row times the channel
    // count.
    chunk.Values.resize(chunk.Values.size() + channels - given, 0.0);
    chunk.When.push_back(when);
    ++FCount;
    return FStartIndex + FCount;
}

void TRecorderBlock::Reserve(int samples)
{
    // A reservation no larger than the samples held is ignored and leaves any earlier reservation
    // in place.
    if (samples <= FCount) return;
    FReserved = samples;
    // Reserves only the chunk slots; the rows of each chunk are allocated when ChunkFor opens it.
    FChunks.reserve(static_cast<size_t>((samples + kChunkSamples - 1) / kChunkSamples));
}

void TRecorderBlock::Trim()
{
    // Clearing the reservation makes any chunk opened later start unreserved.
    FReserved = 0;
    if (FChunks.empty()) return;
    TChunk& last = FChunks.back();
    if (last.When.capacity() == last.When.size() && last.Values.capacity() == last.Values.size()) return;
    // Replaces each vector with a copy built from its contents, which drops the spare capacity.
    last.Values = std::vector<double>(last.Values.begin(), last.Values.end());
    last.When = std::vector<TRecTime>(last.When.begin(), last.When.end());
}

size_t TRecorderBlock::MemoryBytes() const
{
    // Counts capacity rather than size, so room reserved but not yet filled is included.
    size_t bytes = sizeof(*this);
    for (const TChunk& chunk : FChunks)
        bytes += chunk.Values.capacity() * sizeof(double) + chunk.When.capacity() * sizeof(TRecTime);
    return bytes;
}

// ---- TRecorderSet

TRecorderSet::TRecorderSet(const TRecorderSet& other) : FRecList(other.FRecList)
{
    FBlocks.reserve(other.FBlocks.size());
    for (const auto& block : other.FBlocks) {
        // Each block is copied with its chunks, so the copy has its own sample storage.
        FBlocks.push_back(std::make_unique<TRecorderBlock>(*block));
        // The copy belongs to this set, not to the one it was taken from.
        FBlocks.back()->FOwner = this;
    }
}

TRecorderBlock& TRecorderSet::AddBlock(int startIndex)
{
    // The block's channel count is fixed at the list size at this moment; later changes to the
    // list do not resize existing blocks.
    FBlocks.push_back(std::make_unique<TRecorderBlock>(this, startIndex, FRecList.Count()));
    return *FBlocks.back();
}

int TRecorderSet::DataCount() const
{
    int count = 0;
    for (const auto& block : FBlocks) count += block->DataCount();
    return count;
}

// ---- TRecorderBuffer

TRecorderBuffer::TRecorderBuffer(const TRecorderBuffer& other)
{
    FSets.reserve(other.FSets.size());
    // Only the sets are copied; the copy's CurrentVariables starts empty.
    for (const auto& set : other.FSets) FSets.push_back(std::make_unique<TRecorderSet>(*set));
}

TRecorderSet& TRecorderBuffer::AddSet(bool useCurrentVariables)
{
    FSets.push_back(std::make_unique<TRecorderSet>());
    if (useCurrentVariables) {
        TVariableRecList& list = FSets.back()->RecList();
        // Fills the new set's list from the current selection, item by item, in order.
        for (int i = 0; i < FCurrentVariables.Count(); ++i) list.Add(FCurrentVariables.Item(i));
    }
    return *FSets.back();
}

int TRecorderBuffer::DataCount() const
{
    int count = 0;
    for (const auto& set : FSets) count += set->DataCount();
    return count;
}

TRecorderBlock* TRecorderBuffer::FindBlock(int position) const
{
    // Linear search over all blocks in order; a negative position or one past the end finds
    // nothing.
    for (const auto& set : FSets)
        for (const auto& block : set->Blocks())
            if (position >= block->StartIndex() && position < block->StartIndex() + block->DataCount())
                return block.get();
    return nullptr;
}

size_t TRecorderBuffer::MemoryBytes() const
{
    size_t bytes = 0;
    // Only the blocks' storage is counted, not the sets or their channel lists.
    for (const auto& set : FSets)
        for (const auto& block : set->Blocks()) bytes += block->MemoryBytes();
    return bytes;
}

size_t TRecorderBuffer::LimitSamples() const
{
    size_t samples = 0;
    // Each set counts kRecordingSetSamples, and each block counts one plus its samples: one set
    // with two blocks of 100 samples counts kRecordingSetSamples + 202.
    for (const auto& set : FSets) {
        samples += kRecordingSetSamples;
        for (const auto& block : set->Blocks())
            samples += kRecordingBlockSamples + static_cast<size_t>(block->DataCount());
    }
    return samples;
}

} // namespace tesk
