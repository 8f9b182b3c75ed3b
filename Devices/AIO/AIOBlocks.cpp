/*
 * Builds each analog in/out field table once, on first use, by laying named fields end to end from
 * offset 3, past the start, length and code bytes. Each table is checked to end just before the
 * check byte. Decoding and encoding walk a table in order and touch only fields that fit the given
 * frame, so one table serves both directions.
 */
#include "AIO/AIOBlocks.h"

#include <algorithm>
#include <stdexcept>

#include "AIO/AIODevState.h"
#include "Link/AnswerReader.h"
#include "Services/Format.h"

namespace tesk {

namespace {

// Appends fields one after another from offset.
class Builder {
public:
    // Each Add starts the field where the previous one ended and moves the offset past it by its
    // width.
    Builder(TAIOBlock& block, uint8_t offset) : FBlock(block), FOffset(offset) {}
    void Add(std::string name, uint8_t width) {
        FBlock.fields.push_back({FOffset, width, std::move(name)});
        FOffset = static_cast<uint8_t>(FOffset + width);
    }
    uint8_t Offset() const { return FOffset; }

private:
    TAIOBlock& FBlock;
    uint8_t FOffset;
};

// Worked layout: 3 + 4 ATD bytes + 4 words + 2 output words + 6 bytes = 25, so the check byte sits
// at 25 and the frame is 26 long.
TAIOBlock BuildReadings() {
    TAIOBlock block{"GetReadings", kAIOReadingsFrameLength, {}};
    Builder b(block, 3);
    for (int i = 1; i <= kAIOInputs; ++i) b.Add("AnalogInput" + std::to_string(i) + "ATD", 1);
    for (int i = 1; i <= kAIOInputs; ++i) b.Add("RealAnalogInput" + std::to_string(i), 2);
    b.Add("RealAnalogOutput1", 2);
    b.Add("RealAnalogOutput2", 2);
    for (const char* n : {"Out12vPin", "AnalogInput4PullUpPin", "AIORelayPin", "OutLambda1Pin", "OutLambda2Pin", "AIOhelper1"})
        b.Add(n, 1);
    // A table that does not end exactly before the check byte throws here, on the first call of
    // the accessor. This keeps the field list and the frame length constant from drifting apart.
    if (b.Offset() + 1 != block.frameLength) throw std::logic_error("Analog in/out readings layout");
    return block;
}

// Worked layout: 3 + 2 config bytes + 4 types + 4 bytes = 13, plus 2 emulators × 3 points × 2 axes
// × 2 bytes = 24 gives 37, plus 4 params = 41, so the frame is 42.
TAIOBlock BuildConfig() {
    TAIOBlock block{"ReadConfig", kAIOConfigFrameLength, {}};
    Builder b(block, 3);
    b.Add("AIOConfigs1", 1);
    b.Add("AIOConfigs2", 1);
    for (int i = 1; i <= kAIOInputs; ++i) b.Add("AnalogInputType" + std::to_string(i), 1);
    for (const char* n : {"Out12vType", "PanelLambdaInput", "Lam1EmulationType", "Lam2EmulationType"}) b.Add(n, 1);
    for (const char* lam : {"Lam1", "Lam2"})
        for (int p = 0; p < kAIOModelPoints; ++p)
            for (const char* axis : {"X", "Y"})
                b.Add(std::string(lam) + "EmuModelPoints_" + std::to_string(p) + "_" + axis, 2);
    for (int i = 1; i <= 4; ++i) b.Add("Out12vParam" + std::to_string(i), 1);
    if (b.Offset() + 1 != block.frameLength) throw std::logic_error("Analog in/out configuration layout");
    return block;
}

// Worked layout: 3 + Min + Max + 4 pressure ranges + 12 speed ranges + 4 × 12 thresholds = 69, so
// the frame is 70. Emulator 1 and 2 differ only in names.
TAIOBlock BuildRect(int emulator) {
    const std::string lam = "Lam" + std::to_string(emulator) + "EmuRect";
    TAIOBlock block{"ReadLam" + std::to_string(emulator) + "EmuRect", kAIORectFrameLength, {}};
    Builder b(block, 3);
    b.Add(lam + "Min", 1);
    b.Add(lam + "Max", 1);
    for (int r = 0; r < kAIORectRows; ++r) b.Add(lam + "MapRange_" + std::to_string(r), 1);
    for (int c = 0; c < kAIORectColumns; ++c) b.Add(lam + "RpmRange_" + std::to_string(c), 1);
    for (int r = 0; r < kAIORectRows; ++r)
        for (int c = 0; c < kAIORectColumns; ++c)
            b.Add(lam + "Threshold_" + std::to_string(r) + "_" + std::to_string(c), 1);
    if (b.Offset() + 1 != block.frameLength) throw std::logic_error("Analog in/out map layout");
    return block;
}

} // namespace

const TAIOBlock& AIOReadingsBlock() {
    // A function-local static: if building throws, the exception reaches this caller and the next
    // call tries again.
    static const TAIOBlock block = BuildReadings();
    return block;
}

const TAIOBlock& AIOConfigBlock() {
    static const TAIOBlock block = BuildConfig();
    return block;
}

const TAIOBlock& AIORectBlock(int emulator) {
    // Both tables are built on the first call, even when that call then fails the emulator check.
    static const TAIOBlock blocks[2] = {BuildRect(1), BuildRect(2)};
    if (emulator != 1 && emulator != 2) throw std::out_of_range("Lambda emulator " + std::to_string(emulator));
    return blocks[emulator - 1];
}

// Fields are handed over in table order. A short frame leaves the later fields out without any
// error, and set never sees a partial field.
void DecodeAIOBlock(const TAIOBlock& block, std::span<const uint8_t> frame,
                    const std::function<void(const TAIOField&, std::span<const uint8_t>)>& set) {
    const TAnswerReader reader(frame);
    for (const TAIOField& f : block.fields)
        if (reader.Has(f.offset, f.width)) set(f, reader.Bytes(f.offset, f.width));
}

// A get result of the wrong size, or a field running past the frame, is skipped silently. The
// check byte is not written here.
void EncodeAIOBlock(const TAIOBlock& block, std::span<uint8_t> frame,
                    const std::function<std::vector<uint8_t>(const TAIOField&)>& get) {
    for (const TAIOField& f : block.fields) {
        const std::vector<uint8_t> image = get(f);
        if (image.size() != f.width || f.offset + f.width > frame.size()) continue;
        std::copy(image.begin(), image.end(), frame.begin() + f.offset);
    }
}

// Offset is always 3 and Len repeats answerSize. For example, a 20-byte readings answer with
// expected 26 reads "[AIO] Decode_GetReadings: [Answer] = 20, Offset = 3, Len = 20, Expected =
// 26".
std::string AIODecodeErrorLine(const std::string& decoderName, int answerSize, int expected) {
    return Format("[AIO] Decode_%s: [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                  {decoderName, answerSize, 3, answerSize, expected});
}

} // namespace tesk
