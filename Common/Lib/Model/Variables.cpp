/*
 * Implements the variables: a base TVariable holding a fixed-length raw byte image, section word,
 * name, texts and conversion handlers, and integer, double, single, flag and string types that
 * decode that image into a value and encode a value back. A raw write (SetRawData) stores the
 * bytes, takes a new number from a global change count onto the section's shared mark, decodes
 * through the type's DecodeRawData (a handler or a built-in conversion), marks the text outdated
 * and notifies; value setters go the other way through an encode handler or the type's own byte
 * layout. Bit views of a flag variable read and write their source's word. A text without a
 * handler is rebuilt lazily under a per-variable lock.
 */
#include "Model/Variables.h"

#include "Services/StackTrace.h"

#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tesk {

namespace {

// Restores a flag when a handler throws.
class FlagScope {
public:
    // The destructor sets the flag to false whether the scope ends normally or by an exception.
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// An encode handler that writes nothing; WriteDefault installs it while a default is written.
void NoRawConversion(TVariable&, TBytes&) {}

// Round half to even, refusing values no integer variable can take.
int64_t RoundChecked(double value, const std::string& name) {
    // NaN, infinities and magnitudes at or above 9.0e15 throw with the variable's name; anything
    // smaller goes on to RoundHalfEven.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e15)
        throw EVariableError(Format("Value (%s) of variable \"%s\" is not a usable number",
                                    {std::to_string(value), name}));
    return RoundHalfEven(value);
}

// The lead byte fixes the sequence length (2, 3 or 4 bytes) and its payload bits, and each
// continuation byte must be 10xxxxxx and adds six bits. For example, C3 A9 gives code point 0xE9,
// which is valid, while C0 80 gives 0, an overlong form, and fails.
bool ValidUtf8(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        size_t len;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            // A stray continuation byte used as a lead, or any byte from F8 up, ends the check as
            // invalid.
            return false;
        }
        // A sequence cut off by the end of the range is invalid.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not text.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

// The longest prefix of at most limit bytes that does not end inside a multi-byte character.
size_t Utf8CutLength(const std::string& text, size_t limit) {
    // For example, "aé" (61 C3 A9) with limit 2: text[2] is continuation byte A9, so start steps
    // back to 1 (lead byte C3) and only "a" is kept. When the limit lands on a lead byte,
    // everything before it is kept.
    if (text.size() <= limit) return text.size();
    size_t start = limit;
    // Step back to the first byte of the character that the cut falls into (or after).
    while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

} // namespace

// A function-local static, so there is one lock for all variables, built on first use; its rank
// sets its place in the lock order.
TRankedMutex& VariablesLock() {
    static TRankedMutex lock(TLockRank::Variables, "variables' lock");
    return lock;
}

// ---------------------------------------------------------------- change marks

namespace {
// Each NoteChange takes the next number, so a change always gets a number above every earlier one.
std::atomic<uint64_t> gChangeCount{0};
} // namespace

uint64_t ChangeCountNow() { return gChangeCount.load(); }

// The mutex lets variables created on different threads share one mark per word. The map holds
// marks through unique_ptr, so a rehash moves only the pointers and the references handed out stay
// valid.
TChangeMark& SectionChangeMark(std::string_view section) {
    // Made once per section word (at variable creation), never freed: the marks' addresses stay.
    static std::mutex lock;
    static std::unordered_map<std::string, std::unique_ptr<TChangeMark>> marks;
    std::lock_guard guard(lock);
    auto it = marks.find(std::string(section));
    if (it == marks.end()) it = marks.emplace(std::string(section), std::make_unique<TChangeMark>(0)).first;
    return *it->second;
}

void TVariable::NoteChange() const {
    // The raw write comes before the count, so a copy that reads a count at least this number
    // also sees the bytes. The mark only grows: a late store of a lower number cannot hide a
    // higher one.
    const uint64_t number = gChangeCount.fetch_add(1) + 1;
    // On a failed exchange, seen is reloaded, and the loop ends once the mark is at least number.
    // For example, if two writers draw 7 and 8 and 8 is stored first, the writer with 7 sees 8 and
    // stores nothing.
    uint64_t seen = FSectionMark->load();
    while (seen < number && !FSectionMark->compare_exchange_weak(seen, number)) {
    }
}

// ---------------------------------------------------------------- TVariable

TVariable::TVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength,
                     std::string_view displayFormat) {
    // Only the first colon splits: "AppBasic:X" gives section "AppBasic" and name "X", and "A:B:C"
    // gives section "A" and name "B:C". A name without a colon has the empty section word and
    // shares that word's mark.
    const auto colon = name.find(':');
    if (colon == std::string_view::npos) {
        FName = name;
    } else {
        FSection = name.substr(0, colon);
        FName = name.substr(colon + 1);
    }
    FVarUnit = varUnit;
    // The description starts as the bare name and the double unit as the unit.
    FVarDesc = FName;
    FDblUnit = FVarUnit;
    // A zero length throws here; TBoolVariable passes 0 through so that this check reports it.
    if (dataLength == 0) throw EVariableError(Format("DataLength too low: %d", {static_cast<int>(dataLength)}));
    FRawData.assign(dataLength, 0);
    FDisplayFormat = displayFormat;
    // The mark must be set before NoteChange, which writes through it.
    FSectionMark = &SectionChangeMark(FSection);
    // A new variable may differ from a twin that a copy found equal before.
    NoteChange();
}

TVariable::~TVariable() = default;

// With lock checks on, this records the thread of the last write, for ReadBesideWriter to test an
// unlocked read against.
void TVariable::NoteWriter() {
    if constexpr (kLockChecks) FWriter.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void TVariable::ReadBesideWriter(std::thread::id writer) const {
    // A read is let through when the caller holds the variables' lock or when the last writer is
    // not the running worker; otherwise the report carries the reader's stack to LockRuleBroken.
    if (VariablesLock().HeldByCaller() || !lockorder::RunningWorker(writer)) return;
    // The race shows now and then only: the reader's stack names the read to mend.
    std::string message = "UI variable \"" + Name() +
                          "\" read without the variables' lock while the polling thread writes it (read it through "
                          "UserWrite.h); read at:";
    for (const std::string& frame : DescribeStack(CaptureStack())) message += "\n  " + frame;
    LockRuleBroken(message);
}

// An equal text does nothing, so OnStringChange sees only real changes; all four Dbl setters
// report vstrDblStr.
void TVariable::SetText(std::string& field, const std::string& value, TVariableStringChange change) {
    if (field == value) return;
    field = value;
    if (FOnStringChange) FOnStringChange(*this, change);
}

void TVariable::SetVarDesc(const std::string& value) { SetText(FVarDesc, value, vstrDesc); }
void TVariable::SetVarHint(const std::string& value) { SetText(FVarHint, value, vstrHint); }
void TVariable::SetVarExtra(const std::string& value) { SetText(FVarExtra, value, vstrExtra); }
void TVariable::SetDblUnit(const std::string& value) { SetText(FDblUnit, value, vstrDblStr); }
void TVariable::SetDblDesc(const std::string& value) { SetText(FDblDesc, value, vstrDblStr); }
void TVariable::SetDblHint(const std::string& value) { SetText(FDblHint, value, vstrDblStr); }
void TVariable::SetDblExtra(const std::string& value) { SetText(FDblExtra, value, vstrDblStr); }

// A new format rebuilds the text at once.
void TVariable::SetDisplayFormat(const std::string& value) {
    if (value == FDisplayFormat) return;
    FDisplayFormat = value;
    UpdateFormatted();
}

void TVariable::SetCustomFormatting(const std::string& displayFormat, TValueToStringConversion handler) {
    // changed is computed from the old format and handler before either is replaced; the text is
    // rebuilt only when the format differs or the handler's code is not the same per SameCode.
    const bool changed = displayFormat != FDisplayFormat || !handler.SameCode(FOnValueToString);
    FDisplayFormat = displayFormat;
    FOnValueToString = std::move(handler);
    if (changed) UpdateFormatted();
}

// A byte read with a bounds check: an index at or past DataLength throws with the name and length.
uint8_t TVariable::GetRawData(size_t index) const {
    if (index >= FRawData.size())
        throw EVariableError(Format("Raw data index (%d) out of range of variable \"%s\" (DataLength %d)",
                                    {index, FName, FRawData.size()}));
    return FRawData[index];
}

// The image length is fixed, so a span of another size throws. Unchanged bytes return early unless
// the reason is vcCopyRefresh, which still decodes, rebuilds the text and notifies. For example,
// writing the same bytes with vcCopyData does nothing, and with vcCopyRefresh it notifies as
// vcCopyData.
void TVariable::SetRawData(std::span<const uint8_t> value, bool notify, TVariableReasonChange reason) {
    if (value.size() != FRawData.size())
        throw EVariableError(Format("Internal data size (%d) and passed data size (%d) do not match",
                                    {FRawData.size(), value.size()}));
    const bool changed = !SameRawBytes(FRawData, value);
    if (!changed && reason != vcCopyRefresh) return;
    if (changed) {
        std::memcpy(FRawData.data(), value.data(), value.size());
        // Only bytes that really changed take a change number.
        NoteChange();
    }
    // A copy's change reaches the handlers once, when image, value and text agree: the value's
    // own notice from within the decode would only come a moment earlier.
    const bool held = FCopyNoticeHeld;
    // Holding the notice silences NotifyChange during the decode of a notified copy; held is saved
    // and restored, even on a throw, so a nested raw write keeps an outer hold.
    FCopyNoticeHeld = held || (notify && (reason == vcCopyData || reason == vcCopyRefresh));
    try {
        DecodeRawData();
    } catch (...) {
        FCopyNoticeHeld = held;
        throw;
    }
    FCopyNoticeHeld = held;
    TextOutdated();
    // A refresh reaches handlers as vcCopyData, so both kinds of copy report one reason.
    if (notify) NotifyChange(reason == vcCopyRefresh ? vcCopyData : reason);
}

bool TVariable::RawDataContainsOnly(uint8_t pattern) const {
    // Every byte of the image must equal pattern.
    return std::all_of(FRawData.begin(), FRawData.end(), [pattern](uint8_t b) { return b == pattern; });
}

// Goes through SetRawData with notify, so the image is decoded, the text outdated and handlers
// told.
void TVariable::RawDataFillWith(uint8_t pattern) {
    const TBytes bytes(FRawData.size(), pattern);
    SetRawData(bytes, true);
}

// The handler works on the live image. A change number is taken after each call outside a decode,
// even when the handler left the bytes as they were.
void TVariable::CallRawHandler(const TRawValueConversion& handler) {
    const size_t length = FRawData.size();
    handler(*this, FRawData);
    // An encode may write the image; a decode from SetRawData is marked there.
    if (!FDecoding) NoteChange();
    // The length is put back (cut, or padded with zeros) before the throw, so the image keeps its
    // DataLength.
    if (FRawData.size() != length) {
        FRawData.resize(length);
        throw EVariableError(Format("Conversion handler of variable \"%s\" changed its DataLength", {FName}));
    }
}

// FDecoding is true only while the decoder runs and is restored on a throw; value setters test
// Decoding(), so a decoder's SetIntValue or SetDoubleValue does not encode back into the image it
// is reading.
void TVariable::DecodeThroughHandler() {
    const bool outer = FDecoding;
    FDecoding = true;
    try {
        CallRawHandler(FOnRawToValue);
    } catch (...) {
        FDecoding = outer;
        throw;
    }
    FDecoding = outer;
}

// Silent while a copy's notice is held; otherwise OnChange runs, then OnAfterChange.
void TVariable::NotifyChange(TVariableReasonChange reason) {
    if (FCopyNoticeHeld) return;
    if (FOnChange) FOnChange(*this, reason);
    if (FOnAfterChange) FOnAfterChange(this);
}

// Makes the variable a persistable parameter and stores its default without writing the value.
void TVariable::MakeIntParam(int32_t defaultValue) {
    FVariableType = vtypeIntParam;
    FPersistable = true;
    FDefaultInt = defaultValue;
}

void TVariable::MakeDoubleParam(double defaultValue) {
    FVariableType = vtypeDoubleParam;
    FPersistable = true;
    FDefaultDouble = defaultValue;
}

// With standardConversion false, write runs while the encode handler is NoRawConversion, so the
// setter neither throws for lack of an encoder nor uses its own encoding. Putting back the
// previous handler, on success or on a throw, runs that handler once if it is set, encoding the
// value then.
template <class Write>
void TVariable::WriteDefault(bool standardConversion, Write write) {
    if (standardConversion) {
        write();
        return;
    }
    TRawValueConversion previous = FOnValueToRaw;
    SetOnValueToRaw(MakeHandler<&NoRawConversion>());
    try {
        write();
    } catch (...) {
        SetOnValueToRaw(previous);
        throw;
    }
    SetOnValueToRaw(previous);
}

// A constant is not persistable, and its default is written at once.
void TVariable::SetConstDefaultIntValue(int32_t defaultValue, bool standardConversion) {
    FVariableType = vtypeIntConst;
    FPersistable = false;
    FDefaultInt = defaultValue;
    WriteDefault(standardConversion, [&] { SetIntValue(defaultValue); });
}

void TVariable::SetConstDefaultDoubleValue(double defaultValue, bool standardConversion) {
    FVariableType = vtypeDoubleConst;
    FPersistable = false;
    FDefaultDouble = defaultValue;
    WriteDefault(standardConversion, [&] { SetDoubleValue(defaultValue); });
}

// The zero image is written without a notice, Dirty is cleared, and then at most one vcInternal
// notice follows.
void TVariable::Clear(bool notify) {
    const TBytes zeros(FRawData.size(), 0);
    SetRawData(zeros, false);
    SetDirty(false);
    if (notify) NotifyChange(vcInternal);
}

// Writes the stored default through the value setter of the matching kind. Read-only variables
// throw, which is why ResetDefaultValues clears them instead.
void TVariable::ResetDefault(bool notify) {
    switch (FVariableType) {
    case vtypeReadOnly:
        throw EVariableError(Format("Variable \"%s\" has no default data, use CreateParam constructor first", {FName}));
    case vtypeIntParam:
    case vtypeIntConst:
        SetIntValue(FDefaultInt);
        break;
    case vtypeDoubleParam:
    case vtypeDoubleConst:
        SetDoubleValue(FDefaultDouble);
        break;
    default:
        throw EVariableError(Format("Variable \"%s\" has unknown VariableType (%d)",
                                    {FName, static_cast<int>(FVariableType)}));
    }
    SetDirty(false);
    if (notify) NotifyChange(vcInternal);
}

void TVariable::Refresh(bool notify) {
    // A text without a handler follows its value and format already (or is rebuilt at its next
    // read): only a handler's text can depend on something else and need building again.
    if (FOnValueToString) UpdateFormatted();
    if (notify) NotifyChange(vcInternal);
}

// Compares the current value with the default through DoubleValue, within 0.001; an int default of
// 5 matches 5.0005.
bool TVariable::IsDefaultValue() const {
    switch (FVariableType) {
    case vtypeReadOnly:
        throw EVariableError(Format("Variable \"%s\" has no default data, use CreateParam constructor first", {FName}));
    case vtypeIntParam:
    case vtypeIntConst:
        return EqualTo(FDefaultInt, 0.001);
    case vtypeDoubleParam:
    case vtypeDoubleConst:
        return EqualTo(FDefaultDouble, 0.001);
    default:
        throw EVariableError(Format("Variable \"%s\" has unknown VariableType (%d)",
                                    {FName, static_cast<int>(FVariableType)}));
    }
}

// Values within epsilon count as equal for every comparison. For example, with value 10 and
// epsilon 0.001, 10.0005 is not GreatherThan, and 9.9995 is not LessThan, since LessThan is the
// complement of GreatherOrEqual.
bool TVariable::EqualTo(double value, double epsilon) const { return std::fabs(DoubleValue() - value) <= epsilon; }
bool TVariable::Diffrent(double value, double epsilon) const { return !EqualTo(value, epsilon); }
bool TVariable::GreatherThan(double value, double epsilon) const {
    return DoubleValue() > value && !EqualTo(value, epsilon);
}
bool TVariable::GreatherOrEqual(double value, double epsilon) const {
    return DoubleValue() > value || EqualTo(value, epsilon);
}
bool TVariable::LessThan(double value, double epsilon) const { return !GreatherOrEqual(value, epsilon); }
bool TVariable::LessOrEqual(double value, double epsilon) const { return !GreatherThan(value, epsilon); }

// The colour starts as stdColor, and a handler may replace it.
TColor TVariable::GetColor(TColor stdColor) {
    TColor color = stdColor;
    if (FOnValueToColor) FOnValueToColor(*this, color);
    return color;
}

// DblHint falls back to VarHint when it is empty.
void TVariable::PrepareTranslation(TVariableTranslation& trans) const {
    trans.VarUnit = FVarUnit;
    trans.VarDesc = FVarDesc;
    trans.VarHint = FVarHint;
    trans.VarExtra = FVarExtra;
    trans.DblUnit = FDblUnit;
    trans.DblDesc = FDblDesc;
    trans.DblHint = FDblHint.empty() ? FVarHint : FDblHint;
    trans.DblExtra = FDblExtra;
}

// Only non-empty originals are translated, and empty ones leave the field as it stands. Because
// trans holds the texts PrepareTranslation took, each translation starts from those texts, not
// from an earlier translation.
void TVariable::Translate(const TVariableTranslation& trans) {
    const auto tr = [](std::string& field, const std::string& original) {
        if (!original.empty()) field = tesk::Translate(original.c_str());
    };
    tr(FVarUnit, trans.VarUnit);
    tr(FVarDesc, trans.VarDesc);
    tr(FVarHint, trans.VarHint);
    tr(FVarExtra, trans.VarExtra);
    tr(FDblUnit, trans.DblUnit);
    tr(FDblDesc, trans.DblDesc);
    tr(FDblHint, trans.DblHint);
    tr(FDblExtra, trans.DblExtra);
    // A text without a handler is the value in its format, the same in every language.
    if (FOnValueToString) UpdateFormatted();
}

void TVariable::SetOnRawToValue(TRawValueConversion handler) {
    if (handler.SameCode(FOnRawToValue)) return;
    {
        // While the flag is set, the Double type's decode and set do not throw for a missing
        // counterpart handler. The new decoder runs over the current image at once, and the text
        // is built inside the scope and again once the flag is false.
        FlagScope inProgress(FChangeInProgress);
        FOnRawToValue = std::move(handler);
        if (FOnRawToValue) DecodeThroughHandler();
        UpdateFormatted();
    }
    UpdateFormatted();
}

// Installing an encoder runs it at once under the in-progress flag, writing the current value into
// the image.
void TVariable::SetOnValueToRaw(TRawValueConversion handler) {
    if (handler.SameCode(FOnValueToRaw)) return;
    FlagScope inProgress(FChangeInProgress);
    FOnValueToRaw = std::move(handler);
    if (FOnValueToRaw) CallRawHandler(FOnValueToRaw);
    UpdateFormatted();
}

// The text is rebuilt with the new handler, or without one.
void TVariable::SetOnValueToString(TValueToStringConversion handler) {
    if (handler.SameCode(FOnValueToString)) return;
    FOnValueToString = std::move(handler);
    UpdateFormatted();
}

// A colour handler affects only GetColor, so no text is rebuilt.
void TVariable::SetOnValueToColor(TValueToColorConversion handler) {
    if (handler.SameCode(FOnValueToColor)) return;
    FOnValueToColor = std::move(handler);
}

// The value goes through FDisplayFormat; for example, "%d" with 42 gives "42".
std::string TVariable::FormatValue(int64_t value) const { return Format(FDisplayFormat, {value}); }
std::string TVariable::FormatValue(double value) const { return Format(FDisplayFormat, {value}); }
std::string TVariable::FormatValue(const std::string& value) const { return Format(FDisplayFormat, {value}); }

void TVariable::UpdateFormatted() {
    if (FOnValueToString) {
        // The handler gets the text it would have got had it been built at each change.
        if (FFormattedStale.load(std::memory_order_relaxed)) FFormatted = FallbackText();
        FFormattedStale.store(false, std::memory_order_relaxed);
        FOnValueToString(*this, FFormatted);
    } else {
        FFormatted = FallbackText();
        // The release store pairs with a reader that sees the flag false, so that reader also sees
        // the text.
        FFormattedStale.store(false, std::memory_order_release);
    }
}

// Handler texts are built at once, while plain texts are only marked stale and are built at their
// next read by RebuildStaleText.
void TVariable::TextOutdated() {
    if (FOnValueToString)
        UpdateFormatted();
    else
        FFormattedStale.store(true, std::memory_order_release);
}

void TVariable::RebuildStaleText() const {
    // The flag is tested again under FFormatLock, so const readers on several threads rebuild the
    // text once, and the others return when they find it fresh.
    std::lock_guard guard(FFormatLock);
    if (!FFormattedStale.load(std::memory_order_relaxed)) return;
    FFormatted = FallbackText();
    FFormattedStale.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------- integer types

TIntegerVariableBase::TIntegerVariableBase(const TIntegerTraits& traits, std::string_view name,
                                           std::string_view varUnit)
    : TVariable(name, varUnit, traits.length, "%d"), FTraits(traits) {
    // Called here, not in the TVariable constructor, so that this type's FallbackText builds the
    // first text.
    UpdateFormatted();
}

TIntegerVariableBase::TIntegerVariableBase(const TIntegerTraits& traits, TLocalTag, std::string_view name,
                                           std::string_view varUnit)
    : TIntegerVariableBase(traits, name, varUnit) {
    MakeLocal();
}

TIntegerVariableBase::TIntegerVariableBase(const TIntegerTraits& traits, TParamTag, std::string_view name,
                                           int32_t defaultValue, std::string_view varUnit)
    : TIntegerVariableBase(traits, name, varUnit) {
    // The default is written with the standard conversion, so the image holds it encoded.
    MakeIntParam(defaultValue);
    WriteDefault(true, [&] { SetIntValue(defaultValue); });
}

TIntegerVariableBase::TIntegerVariableBase(const TIntegerTraits& traits, TParamTag, std::string_view name,
                                           double defaultValue, std::string_view varUnit)
    : TIntegerVariableBase(traits, name, varUnit) {
    MakeDoubleParam(defaultValue);
    WriteDefault(true, [&] { SetDoubleValue(defaultValue); });
}

void TIntegerVariableBase::CheckRange(int64_t value) const {
    // The limits and the error text both come from the traits.
    if (value < FTraits.min || value > FTraits.max) throw EVariableError(Format(FTraits.rangeError, {value}));
}

// The first byte is the most significant. For example, 01 02 gives 258, and for a signed 2-byte
// type FF FE gives -2.
int32_t TIntegerVariableBase::FromRaw() const {
    uint32_t u = 0;
    for (uint8_t b : FRawData) u = (u << 8) | b;
    // Only SmallInt is a signed type shorter than 32 bits.
    if (FTraits.min < 0 && FRawData.size() == 2) return static_cast<int16_t>(u);
    return static_cast<int32_t>(u);
}

std::string TIntegerVariableBase::FallbackText() const { return FormatValue(static_cast<int64_t>(FValue)); }

void TIntegerVariableBase::DecodeRawData() {
    if (OnRawToValue())
        DecodeThroughHandler();
    else
        FValue = FromRaw();
}

// The range check comes before the equality test, and an equal value does nothing. An encoder runs
// if one is set (not during a decode); otherwise, only when there is no decoder, the built-in
// encoding writes the image without a notice. A decoder without an encoder leaves the image
// untouched, and then the text and one vcValue notice follow.
void TIntegerVariableBase::SetIntValue(int32_t value) {
    CheckRange(value);
    if (value == FValue) return;
    FValue = value;
    if (OnValueToRaw()) {
        if (!Decoding()) CallRawHandler(OnValueToRaw());
    } else if (!OnRawToValue()) {
        uint8_t bytes[4];
        const size_t n = FRawData.size();
        auto u = static_cast<uint32_t>(value);
        // Big-endian, like FromRaw: value 258 in 2 bytes gives bytes[0]=0x01 and bytes[1]=0x02.
        for (size_t i = 0; i < n; ++i) bytes[n - 1 - i] = static_cast<uint8_t>(u >> (8 * i));
        SetRawData(std::span<const uint8_t>(bytes, n), false);
    }
    TextOutdated();
    NotifyChange(vcValue);
}

void TIntegerVariableBase::SetDoubleValue(double value) {
    const int64_t rounded = RoundChecked(value, Name());
    // The range is checked on the 64-bit result before narrowing, so an out-of-range double throws
    // instead of wrapping.
    CheckRange(rounded);
    SetIntValue(static_cast<int32_t>(rounded));
}

// ---------------------------------------------------------------- TDoubleVariable

TDoubleVariable::TDoubleVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength)
    : TVariable(name, varUnit, dataLength, "%f") {
    // The text is built here so this type's FallbackText, with "%f", is used.
    UpdateFormatted();
}
TDoubleVariable::TDoubleVariable(TLocalTag, std::string_view name, std::string_view varUnit, uint16_t dataLength)
    : TDoubleVariable(name, varUnit, dataLength) {
    MakeLocal();
}
TDoubleVariable::TDoubleVariable(TParamTag, std::string_view name, int32_t defaultValue, std::string_view varUnit,
                                 uint16_t dataLength)
    : TDoubleVariable(name, varUnit, dataLength) {
    MakeIntParam(defaultValue);
    // Written with the encoder swapped out, so a double variable without a handler takes its
    // default without throwing.
    WriteDefault(false, [&] { SetIntValue(defaultValue); });
}
TDoubleVariable::TDoubleVariable(TParamTag, std::string_view name, double defaultValue, std::string_view varUnit,
                                 uint16_t dataLength)
    : TDoubleVariable(name, varUnit, dataLength) {
    MakeDoubleParam(defaultValue);
    WriteDefault(false, [&] { SetDoubleValue(defaultValue); });
}

std::string TDoubleVariable::FallbackText() const { return FormatValue(FDoubleValue); }

// There is no built-in decoding: without a decoder this throws, except while a handler is being
// installed.
void TDoubleVariable::DecodeRawData() {
    if (OnRawToValue())
        DecodeThroughHandler();
    else if (!ChangeInProgress())
        throw EVariableError(Format(
            "Uncertain how to convert array of bytes to Double, please set OnRawToValue event handler for variable: %s",
            {Name()}));
}

int32_t TDoubleVariable::GetIntValue() const {
    // NaN gives 0, and other values are clamped to the int32 range before rounding, so 3e10 gives
    // 2147483647.
    if (std::isnan(FDoubleValue)) return 0;
    const double clamped = std::clamp(FDoubleValue, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(RoundHalfEven(clamped));
}

void TDoubleVariable::SetDoubleValue(double value) {
    // ValueDiffers decides equality, and TSingleVariable overrides it with a tolerance.
    if (!ValueDiffers(value)) return;
    FDoubleValue = value;
    if (OnValueToRaw()) {
        if (!Decoding()) CallRawHandler(OnValueToRaw());
    } else if (!ReadOnly() && !Decoding()) {
        if (ChangeInProgress()) return;
        throw EVariableError(
            "Uncertain how to convert Double to array of bytes, please set OnValueToRaw event handler for variable: " +
            Name());
    }
    TextOutdated();
    NotifyChange(vcValue);
}

// Reads 8 bytes little-endian (byte 0 lowest) into the double's bits, and sets the value through
// sender, so a decode does not encode back.
void TDoubleVariable::DoubleRawToValue(TVariable& sender, TBytes& data) {
    if (data.size() != sizeof(double))
        throw EVariableError("Pointer conversion raw bytes to double can be performed only, when raw data length is "
                             "equal to SizeOf(Double)");
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) bits |= uint64_t{data[i]} << (8 * i);
    sender.SetDoubleValue(std::bit_cast<double>(bits));
}

// The mirror of DoubleRawToValue: the value's bits are written little-endian into the 8 bytes.
void TDoubleVariable::DoubleValueToRaw(TVariable& sender, TBytes& data) {
    if (data.size() != sizeof(double))
        throw EVariableError("Pointer conversion double to raw bytes can be performed only, when raw data length is "
                             "equal to SizeOf(Double)");
    const auto bits = std::bit_cast<uint64_t>(sender.DoubleValue());
    for (size_t i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// ---------------------------------------------------------------- TSingleVariable

TSingleVariable::TSingleVariable(std::string_view name, std::string_view varUnit) : TDoubleVariable(name, varUnit, 4) {
    // Installed after the base is built; the single's image is 4 bytes holding a float's bits.
    InstallSingleHandlers();
}
TSingleVariable::TSingleVariable(TLocalTag, std::string_view name, std::string_view varUnit)
    : TDoubleVariable(name, varUnit, 4) {
    MakeLocal();
    InstallSingleHandlers();
}

void TSingleVariable::InstallSingleHandlers() {
    SetOnRawToValue(MakeHandler<&TSingleVariable::SingleRawToValue>());
    SetOnValueToRaw(MakeHandler<&TSingleVariable::SingleValueToRaw>());
}

// An absolute tolerance of 1e-5: 1.000001 against 1.0 counts as no change, so nothing is written
// or notified.
bool TSingleVariable::ValueDiffers(double value) const { return std::fabs(value - FDoubleValue) > 1e-5; }

void TSingleVariable::SingleRawToValue(TVariable& sender, TBytes& data) {
    if (data.size() != sizeof(float))
        throw EVariableError("Pointer conversion raw bytes to single can be performed only, when raw data length is "
                             "equal to SizeOf(Single)");
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i) bits |= uint32_t{data[i]} << (8 * i);
    // The 4 bytes are read little-endian, reinterpreted as a float and widened to double.
    sender.SetDoubleValue(static_cast<double>(std::bit_cast<float>(bits)));
}

void TSingleVariable::SingleValueToRaw(TVariable& sender, TBytes& data) {
    if (data.size() != sizeof(float))
        throw EVariableError("Pointer conversion single to raw bytes can be performed only, when raw data length is "
                             "equal to SizeOf(Single)");
    // The value is narrowed to float first, so precision beyond a float's is lost in the image.
    const auto bits = std::bit_cast<uint32_t>(static_cast<float>(sender.DoubleValue()));
    for (size_t i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// ---------------------------------------------------------------- TBoolVariable

namespace {
// A flag word is one or two bytes.
uint16_t CheckedBoolLength(uint16_t dataLength) {
    if (dataLength != 1 && dataLength != 2)
        throw EVariableError(Format("Unsupported DataLength (%d)", {static_cast<int>(dataLength)}));
    return dataLength;
}
uint16_t CheckedMask(uint32_t mask, std::string_view name) {
    // The mask may hold several bits, from 1 to 0xFF; for example, 0x05 selects bits 0 and 2.
    if (mask == 0 || mask > 0xFF)
        throw EVariableError(
            Format("Mask (%d) of masked variable \"%s\" must select bits 0 to 7", {mask, std::string(name)}));
    return static_cast<uint16_t>(mask);
}
} // namespace

TBoolVariable::TBoolVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength)
    : TVariable(name, varUnit, dataLength == 0 ? 0 : CheckedBoolLength(dataLength), "%d") {
    UpdateFormatted();
}

// A bool default becomes the int 1 or 0.
TBoolVariable::TBoolVariable(TParamTag, std::string_view name, bool defaultValue, std::string_view varUnit,
                             uint16_t dataLength)
    : TBoolVariable(kParam, name, static_cast<int32_t>(defaultValue ? 1 : 0), varUnit, dataLength) {}

TBoolVariable::TBoolVariable(TParamTag, std::string_view name, int32_t defaultValue, std::string_view varUnit,
                             uint16_t dataLength)
    : TBoolVariable(name, varUnit, dataLength) {
    MakeIntParam(defaultValue);
    WriteDefault(true, [&] { SetIntValue(defaultValue); });
}

TBoolVariable::TBoolVariable(TMaskedTag, std::string_view name, std::string_view varUnit, TBoolVariable& source,
                             uint32_t mask)
    : TVariable(name, varUnit, source.DataLength(), "%d") {
    // In a view, FValue holds the mask, not a value. The view's image is as long as its source's,
    // and it registers itself with the source at most once.
    FValue = CheckedMask(mask, name);
    FSource = &source;
    if (std::find(source.FMaskedVars.begin(), source.FMaskedVars.end(), this) == source.FMaskedVars.end())
        source.FMaskedVars.push_back(this);
    UpdateFormatted();
}

TBoolVariable::~TBoolVariable() {
    // Source and views may be freed in either order; neither keeps a dangling pointer.
    if (FSource) {
        auto& views = FSource->FMaskedVars;
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }
    // Views left behind become detached, so their FSource is null afterwards.
    for (TBoolVariable* view : FMaskedVars) view->FSource = nullptr;
}

uint16_t TBoolVariable::WordFromRaw() const {
    // Little-endian, unlike the integer types: 34 12 gives 0x1234.
    return FRawData.size() == 1 ? FRawData[0] : static_cast<uint16_t>(FRawData[0] | (FRawData[1] << 8));
}

void TBoolVariable::SetRawData(std::span<const uint8_t> value, bool notify, TVariableReasonChange reason) {
    // A nested call keeps the outer capture, since SetIntValue has already stored the old word.
    if (FOldValueValid) {
        TVariable::SetRawData(value, notify, reason);
        return;
    }
    // The word before the write is kept, so DecodeRawData can compare against it.
    FOldValue = FValue;
    FOldValueValid = true;
    try {
        TVariable::SetRawData(value, notify, reason);
    } catch (...) {
        FOldValueValid = false;
        throw;
    }
    FOldValueValid = false;
}

void TBoolVariable::DecodeRawData() {
    // A bit view keeps its mask; its bits live in the source.
    if (FSource) return;
    // The changed bits are the XOR of the old and new words. For example, old 0x03 and new 0x01
    // give changed 0x02, so a view with mask 0x02 is notified and one with mask 0x01 is not.
    const uint16_t previous = FOldValueValid ? FOldValue : FValue;
    FValue = WordFromRaw();
    const uint16_t changed = previous ^ FValue;
    if (changed == 0) return;
    // Copy: a handler may attach or free views.
    const auto views = FMaskedVars;
    for (TBoolVariable* view : views) {
        if (view->FValue & changed) {
            view->TextOutdated();
            view->NotifyChange(vcRawData);
        }
    }
}

// A view yields the source's bits under its mask as they stand, not 0 or 1: mask 0x04 with source
// 0x05 gives 4.
int32_t TBoolVariable::GetIntValue() const { return FSource ? (FValue & FSource->GetIntValue()) : FValue; }

void TBoolVariable::SetIntValue(int32_t value) {
    if (FSource) {
        // Writing a view sets its bits when non-zero and clears them when zero.
        SetEnabled(value != 0);
        return;
    }
    // A one-byte word keeps 8 bits, so value and raw image always agree.
    const auto word = static_cast<uint16_t>(FRawData.size() == 1 ? (value & 0xFF) : (value & 0xFFFF));
    if (word == FValue) return;
    // The old word is recorded before FValue changes, so the decode inside SetRawData notifies the
    // views of the bits that changed, and SetRawData's own capture is skipped.
    FOldValue = FValue;
    FOldValueValid = true;
    try {
        FValue = word;
        if (OnValueToRaw()) {
            if (!Decoding()) CallRawHandler(OnValueToRaw());
        } else if (!Decoding()) {
            // Little-endian; a one-byte variable takes only bytes[0].
            const uint8_t bytes[2] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
            SetRawData(std::span<const uint8_t>(bytes, FRawData.size()), false);
        }
        TextOutdated();
        NotifyChange(vcValue);
    } catch (...) {
        FOldValueValid = false;
        throw;
    }
    FOldValueValid = false;
}

void TBoolVariable::SetDoubleValue(double value) {
    const int64_t rounded = RoundChecked(value, Name());
    // Only the low 16 bits are kept: 65537.0 gives 1.
    SetIntValue(static_cast<int32_t>(rounded & 0xFFFF));
}

// A view is enabled when any of its mask bits is set in the source; a plain flag is enabled when
// its word is non-zero.
bool TBoolVariable::GetEnabled() const { return FSource ? (FSource->GetIntValue() & FValue) != 0 : FValue != 0; }

void TBoolVariable::SetEnabled(bool value) {
    if (!FSource) {
        SetIntValue(value ? 1 : 0);
        return;
    }
    const int32_t source = FSource->GetIntValue();
    // Read, change, write back through the source: source 0x01 with mask 0x04 set to true gives
    // 0x05, and the source's decode then notifies the views whose bits changed.
    FSource->SetIntValue(value ? (source | FValue) : (source & ~static_cast<int32_t>(FValue)));
}

std::string TBoolVariable::FallbackText() const {
    // A source with views shows its whole word, while a view or a plain flag shows 0 or 1, so a
    // plain flag holding 2 shows 1.
    if (!FMaskedVars.empty()) return FormatValue(static_cast<int64_t>(FValue));
    // A view shows its own bit, a plain flag whether it is set.
    return FormatValue(static_cast<int64_t>(GetEnabled() ? 1 : 0));
}

size_t GetMaskedVariablesCount(const TBoolVariable& variable) { return variable.MaskedVariables().size(); }

TVariables GetMaskedVariables(const TBoolVariable& variable, bool reverse) {
    // A copy of the view list, in reverse order when asked.
    TVariables result(variable.MaskedVariables().begin(), variable.MaskedVariables().end());
    if (reverse) std::reverse(result.begin(), result.end());
    return result;
}

// A flag fixed at one byte, so its word keeps 8 bits.
TBoolByteVariable::TBoolByteVariable(std::string_view name, std::string_view varUnit) : TBoolVariable(name, varUnit, 1) {}
TBoolByteVariable::TBoolByteVariable(TLocalTag, std::string_view name, std::string_view varUnit)
    : TBoolVariable(name, varUnit, 1) {
    MakeLocal();
}
TBoolByteVariable::TBoolByteVariable(TParamTag, std::string_view name, int32_t defaultValue, std::string_view varUnit)
    : TBoolVariable(kParam, name, defaultValue, varUnit, 1) {}
TBoolByteVariable::TBoolByteVariable(TParamTag, std::string_view name, bool defaultValue, std::string_view varUnit)
    : TBoolVariable(kParam, name, defaultValue, varUnit, 1) {}
TBoolByteVariable::TBoolByteVariable(TMaskedTag, std::string_view name, std::string_view varUnit, TBoolVariable& source,
                                     uint32_t mask)
    : TBoolVariable(kMasked, name, varUnit, source, mask) {}

// ---------------------------------------------------------------- TStringVariable

TStringVariable::TStringVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength)
    : TVariable(name, varUnit, dataLength, "%s") {
    UpdateFormatted();
}
TStringVariable::TStringVariable(TLocalTag, std::string_view name, std::string_view varUnit, uint16_t dataLength)
    : TStringVariable(name, varUnit, dataLength) {
    MakeLocal();
}
TStringVariable::TStringVariable(TParamTag, std::string_view name, const std::string& defaultValue,
                                 std::string_view varUnit, uint16_t dataLength)
    : TStringVariable(name, varUnit, dataLength) {
    // The default is written with the encoder swapped out, so the text is stored straight into the
    // image.
    MakeStringParam();
    FDefaultString = defaultValue;
    WriteDefault(false, [&] { SetStringValue(defaultValue); });
}

std::string TStringVariable::GetStringValue() const {
    const auto* begin = FRawData.data();
    // The text ends at the first zero byte, or at the end of the image; invalid UTF-8 gives an
    // empty string.
    const auto* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, FRawData.size()));
    const size_t n = zero ? static_cast<size_t>(zero - begin) : FRawData.size();
    if (!ValidUtf8(begin, n)) return {};
    return std::string(reinterpret_cast<const char*>(begin), n);
}

void TStringVariable::SetStringValue(const std::string& text) {
    // An equal text writes nothing. Otherwise the image is zero-filled and the text cut at a
    // character boundary: "abcd" in 3 bytes becomes "abc". The write then notifies with the
    // default reason.
    if (text == GetStringValue()) return;
    TBytes bytes(FRawData.size(), 0);
    std::memcpy(bytes.data(), text.data(), Utf8CutLength(text, bytes.size()));
    SetRawData(bytes, true);
}

void TStringVariable::DecodeRawData() {
    // Without a decoder the value is read from the image on demand, so only the text is marked
    // outdated.
    if (OnRawToValue())
        DecodeThroughHandler();
    else
        TextOutdated();
}

std::string TStringVariable::FallbackText() const { return FormatValue(GetStringValue()); }

// The int value is the length in bytes of the formatted text.
int32_t TStringVariable::GetIntValue() const { return static_cast<int32_t>(Formatted().size()); }

void TStringVariable::ResetDefault(bool notify) {
    // Any type other than a string parameter goes through the base reset, where a read-only
    // variable throws. A string parameter writes nothing here and only notifies when asked.
    if (VariableType() != vtypeStringParam) {
        TVariable::ResetDefault(notify);
        return;
    }
    if (notify) NotifyChange(vcInternal);
}

} // namespace tesk
