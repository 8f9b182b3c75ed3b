#pragma once
// The recording file (".rec" and ".reca", one format): ";"-separated text lines ending in CR LF.
//
//   RECDATA
//   DecimalSeparator;"."
//   Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;Name|unit|min|max|slot;...   one per set
//   RECBLOCK                                                                     one per block
//   2024-03-01 10:00:00.000;0.000;3;1;12.5;...                                   one per sample
//
// Written as UTF-8; a file that is not valid UTF-8 is read as Windows-1252. These functions
// work on text in memory or from a source of bytes; the data recorder does the file handling
// and the messages.
#include "Recorder/RecorderBuffer.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

inline constexpr const char* kRecordingExtension = "rec";
inline constexpr const char* kRecordingAdapterExtension = "reca";
inline constexpr const char* kRecordingFileFilter = "Recorder files (*.rec)|*.rec|Recorder files (*.reca)|*.reca";

// No line of a recording comes near this: longer ones are not gathered, and reading stops there.
inline constexpr size_t kMaxRecordingLineBytes = size_t{16} << 20;

// The decimal separator of the user's number format (the locale's LC_NUMERIC as the environment
// sets it); "." when it is not a single byte.
char SystemDecimalSeparator();

// Writes a buffer's file text a piece at a time, so that a save needs neither a copy of the
// buffer nor the whole text. It writes what the buffer held when it was made: the polling thread
// may append samples meanwhile (the caller holds the buffer's lock around each Next), nothing
// else may change it.
class TRecordingWriter {
public:
    // The buffer must hold at least one sample: the elapsed-seconds column counts from the first.
    TRecordingWriter(const TRecorderBuffer& buffer, const TOrderArray& order, char decimalSeparator);
    // Appends the next lines to out until out holds about maxBytes; false once the text is whole.
    bool Next(const TRecorderBuffer& buffer, std::string& out, size_t maxBytes);

private:
    TOrderArray FOrder;
    char FSeparator;
    TRecTime FT0{};
    size_t FSets = 0;          // sets to write,
    size_t FLastSetBlocks = 0; // blocks of the last of them,
    size_t FSamplesLeft = 0;   // and samples, as the buffer held them at the start
    bool FStarted = false;
    size_t FSet = 0;
    size_t FBlock = 0;
    int FSample = 0;
    bool FSetHeaderDone = false;
    bool FBlockLineDone = false;
};

// The whole buffer as file text (at least one sample).
std::string RecordingText(const TRecorderBuffer& buffer, const TOrderArray& order, char decimalSeparator);

inline constexpr size_t kListedDamagedLines = 10;

struct TRecordingReadResult {
    bool Ok = false;
    // When reading stopped: what is wrong ("[A1] - Unrecognized file header", ...) and at which
    // line (1-based). Sets then holds the samples read before it, or nothing when there were none.
    std::string Error;
    int Line = 0;
    // Data lines loaded with values missing or unreadable (the first few, and how many in all).
    std::vector<int> DamagedLines;
    size_t DamagedCount = 0;
    // The sets read; each set's channel list is the default list with the file's channels made
    // visible.
    TRecorderBuffer Sets;
    // The order passed in, with the slots that the headers name.
    TOrderArray Order;
    // Channel names that the catalogue does not know, in file order: the first ones (as many as
    // the warning lists, each cut to kListedNameBytes), and how many different ones in all.
    std::vector<std::string> Unrecognized;
    size_t UnrecognizedCount = 0;
};

inline constexpr size_t kListedUnrecognized = 10;
// A listed name longer than this is cut there: no channel name comes near it.
inline constexpr size_t kListedNameBytes = 100;

// Where a recording's bytes come from. A load reads them twice, a piece at a time (once to
// check the encoding and count each block's samples, once to parse), so a long recording is
// never held whole beside the buffer it fills.
class IRecordingSource {
public:
    virtual ~IRecordingSource() = default;
    // Back to the first byte; false on a failure.
    virtual bool Rewind() = 0;
    // Up to buffer.size() bytes: how many were read (0 at the end), or -1 on a failure.
    virtual std::ptrdiff_t Read(std::span<char> buffer) = 0;
};

// Reads file bytes. catalogue is the recorder's AllVariables, defaultList its default selection.
// Reading stops at the limits, with what fits them read.
TRecordingReadResult ParseRecording(std::string_view bytes, const TVariableRecList& catalogue,
                                    const TVariableRecList& defaultList, const TOrderArray& order,
                                    const TRecordingLimits& limits = {});
// The same from a source. When the source fails, the result is not Ok and names no error or
// line (the source knows what went wrong); Sets holds the samples read before it. The first
// sample read calls beforeFirstSample: from there on the file replaces what it is loaded over.
TRecordingReadResult ParseRecording(IRecordingSource& source, const TVariableRecList& catalogue,
                                    const TVariableRecList& defaultList, const TOrderArray& order,
                                    const TRecordingLimits& limits = {},
                                    const std::function<void()>& beforeFirstSample = {});

// "Invalid recorder file: " + CR LF CR LF + " * " + the error + CR LF + the line, and the damaged
// lines read before it.
std::string RecordingErrorText(const TRecordingReadResult& result);
// The warning that lists unrecognised names: the first ten of names, then how many more of count.
std::string UnrecognizedNamesText(const std::vector<std::string>& names, size_t count);
// The warning after a read that ended normally: unrecognised names and damaged lines; empty
// when there is nothing to say.
std::string RecordingWarningText(const TRecordingReadResult& result);

// The bytes as UTF-8: valid UTF-8 as it is (without a byte-order mark), anything else read as
// Windows-1252.
std::string DecodeRecordingBytes(std::string_view bytes);

} // namespace tesk
