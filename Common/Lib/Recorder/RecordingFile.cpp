#include "Recorder/RecordingFile.h"

#include "Services/Conversions.h"
#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <langinfo.h>
#include <locale.h>
#include <unordered_map>
#include <unordered_set>

namespace tesk {

using namespace std::chrono;

namespace {

constexpr std::string_view kFileHeader = "RECDATA";
constexpr std::string_view kSeparatorPrefix = "DecimalSeparator;";
constexpr std::string_view kSetHeader = "Date/Time|";
constexpr std::string_view kTimeLayout = "yyyy-mm-dd hh:mm:ss.zzz";
constexpr std::string_view kRecordingTime = "RecordingTime";
constexpr std::string_view kBlock = "RECBLOCK";
constexpr std::string_view kEol = "\r\n";

} // namespace

char SystemDecimalSeparator()
{
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return '.';
    const char* point = nl_langinfo_l(RADIXCHAR, user);
    const char separator = point != nullptr && std::strlen(point) == 1 ? point[0] : '.';
    freelocale(user);
    return separator;
}

// ---- Writing

namespace {

// Names and units are written unquoted: the separators would split the entry differently when
// read back, and a line break would end the header.
void AppendField(std::string& out, std::string_view text)
{
    for (char c : text) out += (c == ';' || c == '|' || c == '\r' || c == '\n') ? ' ' : c;
}

void AppendWithSeparator(std::string& out, std::string_view number, char separator)
{
    for (char c : number) out += c == '.' ? separator : c;
}

// "0.####": at most four decimals, trailing zeros dropped, no separator for whole numbers.
void AppendValue(std::string& out, double value, char separator)
{
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        char text[24];
        out.append(text, std::to_chars(text, text + sizeof text, static_cast<long long>(value)).ptr);
        return;
    }
    // Most readings are small and nowhere near a tie: binary rounding of value * 10^4 then agrees
    // with the decimal rounding below, at a fraction of its cost (an hour's file has millions).
    const double scaled = std::fabs(value) * 10000.0;
    const double whole = std::floor(scaled);
    if (scaled < 1e11 && std::fabs(scaled - whole - 0.5) > 1e-3) {
        const long long units = static_cast<long long>(whole) + (scaled - whole > 0.5 ? 1 : 0);
        if (units != 0 && value < 0) out += '-';
        char text[24];
        out.append(text, std::to_chars(text, text + sizeof text, units / 10000).ptr);
        int fraction = static_cast<int>(units % 10000);
        if (fraction != 0) {
            int decimals = 4;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --decimals;
            }
            out += separator;
            char digits[4];
            for (int k = decimals - 1; k >= 0; --k, fraction /= 10) digits[k] = static_cast<char>('0' + fraction % 10);
            out.append(digits, static_cast<size_t>(decimals));
        }
        return;
    }
    const TRoundedDigits digits = RoundHalfAwayFromZero(value, 4);
    int decimals = 4;
    while (decimals > 0 && digits.At(digits.IntegerDigits + decimals - 1) == '0') --decimals;
    bool zero = decimals == 0;
    for (int k = 0; k < digits.IntegerDigits && zero; ++k) zero = digits.At(k) == '0';
    if (value < 0 && !zero) out += '-';
    if (digits.IntegerDigits <= 0) out += '0';
    for (int k = 0; k < digits.IntegerDigits; ++k) out += digits.At(k);
    if (decimals > 0) {
        out += separator;
        for (int k = 0; k < decimals; ++k) out += digits.At(digits.IntegerDigits + k);
    }
}

// Seconds with three decimals; exact, since the times are whole milliseconds.
void AppendElapsed(std::string& out, milliseconds elapsed, char separator)
{
    long long ms = elapsed.count();
    if (ms < 0) {
        out += '-';
        ms = -ms;
    }
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, ms / 1000).ptr);
    out += separator;
    const int fraction = static_cast<int>(ms % 1000);
    out += static_cast<char>('0' + fraction / 100);
    out += static_cast<char>('0' + fraction / 10 % 10);
    out += static_cast<char>('0' + fraction % 10);
}

std::string SlotOf(const TOrderArray& order, const std::string& name)
{
    for (int i = 0; i < kOrderSlots; ++i)
        if (!name.empty() && order[static_cast<size_t>(i)] == name) return std::to_string(i + 1);
    return "*";
}

} // namespace

TRecordingWriter::TRecordingWriter(const TRecorderBuffer& buffer, const TOrderArray& order, char decimalSeparator)
    : FOrder(order), FSeparator(decimalSeparator)
{
    const TRecorderBlock* first = buffer.FindBlock(0);
    if (first == nullptr) throw std::logic_error("A recording without samples has no time base");
    FT0 = first->When(0);
    FSets = buffer.Sets().size();
    FLastSetBlocks = buffer.Sets().back()->Blocks().size();
    FSamplesLeft = static_cast<size_t>(buffer.DataCount());
}

bool TRecordingWriter::Next(const TRecorderBuffer& buffer, std::string& out, size_t maxBytes)
{
    if (!FStarted) {
        out.append(kFileHeader).append(kEol);
        out.append(kSeparatorPrefix).append("\"").append(1, FSeparator).append("\"").append(kEol);
        FStarted = true;
    }
    const auto& sets = buffer.Sets();
    for (; FSet < std::min(FSets, sets.size()); ++FSet, FBlock = 0, FSetHeaderDone = false) {
        const TRecorderSet& set = *sets[FSet];
        if (!FSetHeaderDone) {
            const TVariableRecList& list = set.RecList();
            out.append(kSetHeader).append(kTimeLayout).append(";").append(kRecordingTime);
            for (int i = 0; i < list.Count(); ++i) {
                const TVariableRec& rec = list.Item(i);
                const std::string name = RecChannelName(rec);
                out += ';';
                AppendField(out, name);
                out += '|';
                if (rec.Source != nullptr) AppendField(out, rec.Source->VarUnit());
                out += '|';
                AppendWithSeparator(out, Format("%.4f", {rec.RangeMin}), FSeparator);
                out += '|';
                AppendWithSeparator(out, Format("%.4f", {rec.RangeMax}), FSeparator);
                out += '|';
                out += SlotOf(FOrder, name);
            }
            out.append(kEol);
            FSetHeaderDone = true;
        }
        const size_t blocks = std::min(FSet + 1 == FSets ? FLastSetBlocks : set.Blocks().size(), set.Blocks().size());
        for (; FBlock < blocks; ++FBlock, FSample = 0, FBlockLineDone = false) {
            const TRecorderBlock& block = *set.Blocks()[FBlock];
            if (!FBlockLineDone) {
                out.append(kBlock).append(kEol);
                FBlockLineDone = true;
            }
            // Samples appended since the start are past the count and stay out.
            for (; FSample < block.DataCount() && FSamplesLeft > 0; ++FSample, --FSamplesLeft) {
                if (out.size() >= maxBytes) return true;
                const TRecTime when = block.When(FSample);
                out += FormatRecTime(when);
                out += ';';
                AppendElapsed(out, when - FT0, FSeparator);
                for (double value : block.Values(FSample)) {
                    out += ';';
                    AppendValue(out, value, FSeparator);
                }
                out.append(kEol);
            }
        }
    }
    return false;
}

std::string RecordingText(const TRecorderBuffer& buffer, const TOrderArray& order, char decimalSeparator)
{
    TRecordingWriter writer(buffer, order, decimalSeparator);
    std::string out;
    while (writer.Next(buffer, out, std::string::npos)) {
    }
    return out;
}

// ---- Reading

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Windows-1252 at 0x80..0x9F; the five unassigned bytes map to the C1 controls, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

namespace {

// Every byte as a Windows-1252 character.
void AppendCp1252(std::string& out, std::string_view bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
}

} // namespace

std::string DecodeRecordingBytes(std::string_view bytes)
{
    if (IsValidUtf8(bytes)) {
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    AppendCp1252(out, bytes);
    return out;
}

namespace {

// Splits at a delimiter without copying; the text outlives the views.
class TFieldReader {
public:
    TFieldReader(std::string_view text, char delimiter) : FText(text), FDelimiter(delimiter) {}
    bool AtEnd() const { return FDone; }
    std::string_view Next()
    {
        const size_t end = FText.find(FDelimiter, FPos);
        std::string_view field;
        if (end == std::string_view::npos) {
            field = FText.substr(FPos);
            FDone = true;
        } else {
            field = FText.substr(FPos, end - FPos);
            FPos = end + 1;
        }
        return field;
    }

private:
    std::string_view FText;
    char FDelimiter;
    size_t FPos = 0;
    bool FDone = false;
};

// The lines of a source, split at LF (a CR before it stays), read a chunk at a time. After the
// last LF comes one more line, possibly empty, as when the whole text is split.
class TLineReader {
public:
    explicit TLineReader(IRecordingSource& source) : FSource(source), FChunk(kChunkBytes) {}

    // The next line; false after the last one or when the source failed (Failed()).
    bool Next(std::string_view& line, bool& last)
    {
        if (FDone) return false;
        bool carrying = false;
        FCarry.clear();
        for (;;) {
            if (FPos < FEnd) {
                const char* begin = FChunk.data() + FPos;
                const size_t left = FEnd - FPos;
                if (const void* lf = std::memchr(begin, '\n', left)) {
                    const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - begin);
                    FPos += length + 1;
                    last = false;
                    if (!carrying) {
                        line = std::string_view(begin, length);
                        return true;
                    }
                    FCarry.append(begin, length);
                    line = FCarry;
                    return true;
                }
                // A line that runs past the chunk is gathered apart, up to the longest a
                // recording can have.
                if (FCarry.size() + left > kMaxRecordingLineBytes) {
                    FTooLong = FDone = true;
                    return false;
                }
                FCarry.append(begin, left);
                carrying = true;
                FPos = FEnd;
            }
            const std::ptrdiff_t n = FSource.Read(FChunk);
            if (n < 0) {
                FFailed = FDone = true;
                return false;
            }
            if (n == 0) {
                FDone = true;
                last = true;
                line = FCarry;
                return true;
            }
            FPos = 0;
            FEnd = static_cast<size_t>(n);
        }
    }
    bool Failed() const { return FFailed; }
    // Reading stopped at a line longer than kMaxRecordingLineBytes.
    bool TooLong() const { return FTooLong; }

private:
    static constexpr size_t kChunkBytes = size_t{1} << 16;

    IRecordingSource& FSource;
    std::vector<char> FChunk;
    size_t FPos = 0;
    size_t FEnd = 0;
    std::string FCarry;
    bool FDone = false;
    bool FFailed = false;
    bool FTooLong = false;
};

// Bytes in memory as a source.
class TMemorySource : public IRecordingSource {
public:
    explicit TMemorySource(std::string_view bytes) : FBytes(bytes) {}
    bool Rewind() override
    {
        FPos = 0;
        return true;
    }
    std::ptrdiff_t Read(std::span<char> buffer) override
    {
        const size_t n = std::min(buffer.size(), FBytes.size() - FPos);
        std::memcpy(buffer.data(), FBytes.data() + FPos, n);
        FPos += n;
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    std::string_view FBytes;
    size_t FPos = 0;
};

std::string_view WithoutCr(std::string_view line)
{
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// What the first pass learns: whether the whole file is valid UTF-8 (a sequence never spans a
// line break, so line by line tells), and the data lines that follow each block line.
struct TRecordingScan {
    bool Utf8 = true;
    std::vector<size_t> BlockSamples;
};

bool ScanRecording(IRecordingSource& source, const TRecordingLimits& limits, TRecordingScan& scan)
{
    // Past this many blocks the load stops anyway.
    const size_t maxBlocks = limits.Samples / kRecordingBlockSamples + 1;
    TLineReader lines(source);
    std::string_view line;
    bool last = false;
    bool counting = false;
    int number = 0;
    while (lines.Next(line, last)) {
        ++number;
        if (scan.Utf8 && !IsValidUtf8(line)) scan.Utf8 = false;
        line = WithoutCr(line);
        // The keywords are ASCII, which both encodings read alike.
        if (number >= 3 && line == kBlock) {
            if (scan.BlockSamples.size() >= maxBlocks) break;
            scan.BlockSamples.push_back(0);
            counting = true;
        } else if (counting) {
            if (line.empty() || line.starts_with(kSetHeader))
                counting = false;
            else
                ++scan.BlockSamples.back();
        }
    }
    return !lines.Failed();
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A number in the file's notation: sign, digits with the file's decimal separator, an optional
// exponent; or NAN, INF, -INF as the writer puts non-finite values.
std::optional<double> ParseNumber(std::string_view text, std::string_view separator)
{
    text = Trim(text);
    if (text == "NAN") return std::nan("");
    if (text == "INF") return HUGE_VAL;
    if (text == "-INF") return -HUGE_VAL;
    // Whole numbers are written with all their digits: 1e300 comes back as 301 of them.
    std::string normal;
    normal.reserve(text.size() + 1);
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') normal += '-';
        ++i;
    }
    int digits = 0;
    auto copyDigits = [&](int& count) {
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            normal += text[i++];
            ++count;
        }
    };
    copyDigits(digits);
    if (text.substr(i).starts_with(separator)) {
        i += separator.size();
        normal += '.';
        copyDigits(digits);
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) normal += text[i++];
        int exponentDigits = 0;
        copyDigits(exponentDigits);
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const char* end = normal.data() + normal.size();
    const auto [stop, ec] = std::from_chars(normal.data(), end, value);
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The decimal separator line: exactly one character between double quotes. Characters that
// would make the numbers ambiguous are refused as well.
std::optional<std::string> ReadSeparatorLine(std::string_view line)
{
    if (!line.starts_with(kSeparatorPrefix)) return std::nullopt;
    std::string_view rest = line.substr(kSeparatorPrefix.size());
    if (rest.size() < 3 || rest.front() != '"' || rest.back() != '"') return std::nullopt;
    std::string_view middle = rest.substr(1, rest.size() - 2);
    if (Utf8SequenceLength(middle, 0) != middle.size()) return std::nullopt;
    const char c = middle[0];
    if (middle.size() == 1 && (std::strchr("0123456789+-;eE", c) != nullptr || static_cast<unsigned char>(c) < 0x20))
        return std::nullopt;
    return std::string(middle);
}

class TRecordingParser {
public:
    TRecordingParser(const TVariableRecList& catalogue, const TVariableRecList& defaultList,
                     const TRecordingLimits& limits, const std::function<void()>& beforeFirstSample,
                     TRecordingReadResult& result)
        : FCatalogue(catalogue), FDefaults(defaultList), FLimits(limits), FBeforeFirstSample(beforeFirstSample),
          FResult(result)
    {
        for (int i = 0; i < catalogue.Count(); ++i)
            FCatalogueIndex.try_emplace(RecChannelName(catalogue.Item(i)), i);
    }

    // Parses the source's lines, valid UTF-8 as it is and anything else as Windows-1252, with
    // each block allocated to the samples the scan counted for it.
    bool Run(IRecordingSource& source, const TRecordingScan& scan)
    {
        TLineReader lines(source);
        std::string_view raw;
        bool lastLine = false;
        bool inBlock = false;
        bool separatorRead = false;
        size_t blocks = 0;
        std::string decoded;
        while (lines.Next(raw, lastLine)) {
            std::string_view line = raw;
            if (FLine == 0 && scan.Utf8 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            // A line that stopped being UTF-8 since the scan (the file changed) is still read as text.
            if (!scan.Utf8 || !IsValidUtf8(line)) {
                decoded.clear();
                AppendCp1252(decoded, line);
                line = decoded;
            }
            line = WithoutCr(line);
            ++FLine;
            // A final line break does not start another line.
            if (lastLine && line.empty() && FLine > 1) break;

            if (FLine == 1) {
                if (line != kFileHeader) return Fail(_("[A1] - Unrecognized file header"));
            } else if (FLine == 2) {
                auto separator = ReadSeparatorLine(line);
                if (!separator) return Fail(_("[A2] - Invalid element in file header") + " (DecimalSeparator)");
                FSeparator = *separator;
                separatorRead = true;
            } else if (line.starts_with(kSetHeader)) {
                inBlock = false;
                if (!ReadSetHeader(line)) return false;
            } else if (line == kBlock) {
                if (FSet == nullptr) return Fail(_("[B3] - Missing header of variables block"));
                if (!Take(kRecordingBlockSamples)) return false;
                FBlock = &FSet->AddBlock(FPosition);
                const size_t counted = blocks < scan.BlockSamples.size() ? scan.BlockSamples[blocks] : 0;
                ++blocks;
                FBlock->Reserve(SamplesAhead(counted));
                inBlock = true;
            } else if (inBlock && !line.empty()) {
                if (!ReadDataLine(line)) return false;
            } else {
                // An empty line ends a block; other lines outside blocks carry nothing we read.
                inBlock = false;
            }
        }
        if (lines.Failed()) return false;
        if (lines.TooLong()) {
            ++FLine;
            return Fail(_("The recording is too large to load"));
        }
        if (!separatorRead) {
            FLine = 2;
            return Fail(_("[A2] - Invalid element in file header") + " (DecimalSeparator)");
        }
        return true;
    }

private:
    size_t Room() const { return FLimits.Samples - std::min(FSamples, FLimits.Samples); }

    // The samples to allocate for a block the scan counted lines for. The count comes from the
    // file, so it is capped by the limits a load is held to anyway.
    int SamplesAhead(size_t lines) const { return static_cast<int>(std::min(lines, Room())); }

    // Counts what the next part of the recording holds; past the limits reading stops there.
    bool Take(size_t samples)
    {
        if (samples > Room()) return Fail(_("The recording is too large to load"));
        FSamples += samples;
        return true;
    }

    // Reading stops; what was read stays in the result.
    bool Fail(std::string error)
    {
        FResult.Error = std::move(error);
        FResult.Line = FLine;
        return false;
    }

    // The warning lists the first few names and counts the rest, which are told apart by their
    // hashes; a file may hold any number of names, so past a bound of them a name is counted
    // each time it comes.
    void NoteUnrecognized(std::string_view name)
    {
        constexpr size_t kDistinctKept = size_t{1} << 16;
        const size_t hash = std::hash<std::string_view>{}(name);
        if (FUnrecognizedHashes.contains(hash)) return;
        if (FUnrecognizedHashes.size() < kDistinctKept) FUnrecognizedHashes.insert(hash);
        ++FResult.UnrecognizedCount;
        if (FResult.Unrecognized.size() >= kListedUnrecognized) return;
        if (name.size() <= kListedNameBytes) {
            FResult.Unrecognized.emplace_back(name);
            return;
        }
        size_t cut = kListedNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        FResult.Unrecognized.push_back(std::string(name.substr(0, cut)) + "...");
    }

    bool ReadSetHeader(std::string_view line)
    {
        if (!Take(kRecordingSetSamples)) return false;
        FSet = &FResult.Sets.AddSet(false);
        FBlock = nullptr;
        TVariableRecList& list = FSet->RecList();
        std::unordered_map<std::string_view, int> listIndex;
        for (int i = 0; i < FDefaults.Count(); ++i) {
            TVariableRec rec = FDefaults.Item(i);
            rec.Visible = false;
            list.Add(std::move(rec));
        }
        for (int i = 0; i < list.Count(); ++i)
            if (list.Item(i).Source != nullptr) listIndex.try_emplace(list.Item(i).Source->Name(), i);

        FColumns.clear();
        const size_t semicolon = line.find(';');
        if (semicolon == std::string_view::npos) return true;
        TFieldReader entries(line.substr(semicolon + 1), ';');
        while (!entries.AtEnd()) {
            const std::string_view entry = entries.Next();
            if (entry == kRecordingTime) {
                FSkipElapsed = true;
                continue;
            }
            TFieldReader fields(entry, '|');
            const std::string_view name = fields.Next();
            if (name.empty()) return Fail(_("[B4] - Missing variable name in header of variables block"));
            int column = -1;
            const auto known = FCatalogueIndex.find(std::string(name));
            if (known != FCatalogueIndex.end()) {
                if (auto inSet = listIndex.find(name); inSet != listIndex.end()) {
                    column = inSet->second;
                    const TVariableRec& descriptor = FCatalogue.Item(known->second);
                    list.Item(column).Visible = descriptor.Visible && !descriptor.Permanent;
                }
            } else {
                NoteUnrecognized(name);
            }
            FColumns.push_back(column);
            for (int k = 1; k < 4 && !fields.AtEnd(); ++k) fields.Next();
            // Only a channel of the catalogue can take a slot: the view finds no other, and a
            // name the file makes up is not kept.
            if (!fields.AtEnd() && known != FCatalogueIndex.end()) {
                const std::string_view slot = fields.Next();
                const int n = slot == "*" ? 0 : StringToInt(slot);
                if (n >= 1 && n <= kOrderSlots) FResult.Order[static_cast<size_t>(n - 1)] = known->first;
            }
        }
        return true;
    }

    // A line cut short (a crash while it was written) or with a value that cannot be read is
    // still loaded: missing channels take the line's last value, unreadable values 0, and the
    // line is noted so that the user learns which data are not as recorded.
    bool ReadDataLine(std::string_view line)
    {
        TFieldReader fields(line, ';');
        const std::string_view stamp = fields.Next();
        const auto when = ParseRecTime(stamp);
        if (!when) return Fail(Format(_("'%s' is not a valid date and time"), {stamp}));
        if (FSkipElapsed && !fields.AtEnd()) fields.Next();

        const size_t channels = static_cast<size_t>(FBlock->ChannelCount());
        if (!Take(1)) return false;
        FRow.assign(channels, 0.0);
        bool damaged = false;
        double last = 0;
        for (size_t c = 0; c < FColumns.size(); ++c) {
            if (fields.AtEnd()) {
                damaged = true;
            } else {
                const std::string_view text = fields.Next();
                last = 0;
                if (!Trim(text).empty()) {
                    if (const auto value = ParseNumber(text, FSeparator))
                        last = *value;
                    else
                        damaged = true;
                }
            }
            if (FColumns[c] >= 0) FRow[static_cast<size_t>(FColumns[c])] = last;
        }
        if (damaged) {
            if (FResult.DamagedLines.size() < kListedDamagedLines) FResult.DamagedLines.push_back(FLine);
            ++FResult.DamagedCount;
        }
        if (FPosition == 0 && FBeforeFirstSample) FBeforeFirstSample();
        FPosition = FBlock->RecordValues(FPosition, FRow, *when);
        return true;
    }

    const TVariableRecList& FCatalogue;
    const TVariableRecList& FDefaults;
    const TRecordingLimits FLimits;
    const std::function<void()>& FBeforeFirstSample;
    TRecordingReadResult& FResult;
    std::unordered_map<std::string, int> FCatalogueIndex;
    std::unordered_set<size_t> FUnrecognizedHashes;
    std::string FSeparator = ".";
    int FLine = 0;
    int FPosition = 0;
    size_t FSamples = 0;
    bool FSkipElapsed = false;
    TRecorderSet* FSet = nullptr;
    TRecorderBlock* FBlock = nullptr;
    std::vector<int> FColumns; // per header entry: the channel in the set's list, or -1
    std::vector<double> FRow;
};

} // namespace

TRecordingReadResult ParseRecording(std::string_view bytes, const TVariableRecList& catalogue,
                                    const TVariableRecList& defaultList, const TOrderArray& order,
                                    const TRecordingLimits& limits)
{
    TMemorySource source(bytes);
    return ParseRecording(source, catalogue, defaultList, order, limits);
}

TRecordingReadResult ParseRecording(IRecordingSource& source, const TVariableRecList& catalogue,
                                    const TVariableRecList& defaultList, const TOrderArray& order,
                                    const TRecordingLimits& limits, const std::function<void()>& beforeFirstSample)
{
    TRecordingReadResult result;
    result.Order = order;
    TRecordingScan scan;
    if (!source.Rewind() || !ScanRecording(source, limits, scan) || !source.Rewind()) return result;
    TRecordingParser parser(catalogue, defaultList, limits, beforeFirstSample, result);
    result.Ok = parser.Run(source, scan);
    if (!result.Ok) {
        // The error is the one message; samples read before it are kept, headers without any are not.
        result.Unrecognized.clear();
        result.UnrecognizedCount = 0;
        if (result.Sets.DataCount() == 0) {
            result.Sets.Clear();
            result.Order = order;
        }
    }
    return result;
}

namespace {

std::string UnrecognizedNamesItem(const std::vector<std::string>& names, size_t count)
{
    if (count == 1 && !names.empty()) return " * " + _("[B5] - Unrecognized name of recorder variable:") + " " + names[0];
    std::string text = " * " + _("[B5] - Unrecognized names of recorder variables:");
    for (size_t i = 0; i < names.size() && i < kListedUnrecognized; ++i) text += "\r\n" + names[i];
    if (count > kListedUnrecognized)
        text += "\r\n" + Format("(%d %s)", {static_cast<int>(std::min<size_t>(count - kListedUnrecognized, INT_MAX)),
                                             _("more...")});
    return text;
}

std::string DamagedLinesItem(const TRecordingReadResult& result)
{
    if (result.DamagedCount == 1)
        return " * " + Format(_("Line %d is damaged: its missing or unreadable values were filled in."),
                              {result.DamagedLines[0]});
    std::string lines;
    for (int line : result.DamagedLines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    const size_t more = result.DamagedCount - result.DamagedLines.size();
    if (more > 0) lines += " " + Format("(%d %s)", {static_cast<int>(more), _("more...")});
    return " * " + Format(_("Lines %s are damaged: their missing or unreadable values were filled in."), {lines});
}

} // namespace

std::string RecordingErrorText(const TRecordingReadResult& result)
{
    std::string text = _("Invalid recorder file") + ": " + "\r\n\r\n" + " * " + result.Error;
    if (result.Line > 0) text += "\r\n" + Format(_("Line %d"), {result.Line});
    if (result.DamagedCount > 0) text += "\r\n" + DamagedLinesItem(result);
    return text;
}

std::string UnrecognizedNamesText(const std::vector<std::string>& names, size_t count)
{
    return _("Invalid recorder file") + "." + "\r\n\r\n" + UnrecognizedNamesItem(names, count);
}

std::string RecordingWarningText(const TRecordingReadResult& result)
{
    std::string items;
    if (result.UnrecognizedCount > 0) items = UnrecognizedNamesItem(result.Unrecognized, result.UnrecognizedCount);
    if (result.DamagedCount > 0) items += (items.empty() ? "" : "\r\n") + DamagedLinesItem(result);
    return items.empty() ? items : _("Invalid recorder file") + "." + "\r\n\r\n" + items;
}

} // namespace tesk
