#pragma once
// Device variables: one value with its fixed raw byte image (as the device sends it), its typed
// value and its formatted text, kept consistent, with descriptive texts and change events.
//
// Raw layouts without conversion handlers: integers big-endian; the two-byte flag words of
// TBoolVariable low byte first; TSingleVariable and the 8-byte double conversion IEEE
// little-endian; texts UTF-8, zero-padded.
#include "Model/Handler.h"
#include "Services/LockOrder.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tesk {

class TVariable;
class TBoolVariable;

using TBytes = std::vector<uint8_t>;
using TVariables = std::vector<TVariable*>;
// 0x00BBGGRR, red in the low byte.
using TColor = uint32_t;

class EVariableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TVariableType { vtypeReadOnly, vtypeIntParam, vtypeDoubleParam, vtypeStringParam, vtypeIntConst, vtypeDoubleConst };
enum TVariableReasonChange { vcInternal, vcValue, vcRawData, vcCopyData, vcCopyRefresh };
enum TVariableStringChange { vstrDesc, vstrHint, vstrExtra, vstrDblStr };

// The handler receives the variable's own raw image and may change its bytes (not its length).
using TRawValueConversion = THandler<void(TVariable& sender, TBytes& data)>;
using TValueToStringConversion = THandler<void(TVariable& sender, std::string& text)>;
using TVariableReasonEvent = THandler<void(TVariable& sender, TVariableReasonChange reason)>;
// Sender may be null where the event says so (the UI state's "no variable" notification).
using TVariableEvent = THandler<void(TVariable* sender)>;
using TVariableStringEvent = THandler<void(TVariable& sender, TVariableStringChange change)>;
using TValueToColorConversion = THandler<void(TVariable& sender, TColor& color)>;
using TValueVersionValidation = THandler<bool(TVariable& sender)>;

// The untranslated texts of one variable.
struct TVariableTranslation {
    std::string VarUnit, VarDesc, VarHint, VarExtra, DblUnit, DblDesc, DblHint, DblExtra;
};

// Constructor tags: CreateLocal, CreateParam and CreateMasked.
struct TLocalTag {};
struct TParamTag {};
struct TMaskedTag {};
inline constexpr TLocalTag kLocal{};
inline constexpr TParamTag kParam{};
inline constexpr TMaskedTag kMasked{};

// The variables' global lock: one re-entrant lock of the process, taken per variable around every
// copy between twins and around every write of a UI-side variable with its change notification
// (UserWrite.h). Order: the device manager's lock before this one before the serial port's lock
// (LockOrder.h).
TRankedMutex& VariablesLock();
using TVariablesLockGuard = std::lock_guard<TRankedMutex>;

// Change marks. Every change of a variable's raw image or of its Dirty mark takes the next number
// of one program-wide count and leaves it on the mark of the variable's section (shared by both
// twins). A copy or a derived value that noted the count when it last looked knows, from a mark
// no higher than that, that nothing of the section changed since, on either side.
using TChangeMark = std::atomic<uint64_t>;
// The count now: a change made after this call leaves a higher number.
uint64_t ChangeCountNow();
// The mark of a section word; the same object for the whole run of the program.
TChangeMark& SectionChangeMark(std::string_view section);

// Whether two raw images hold the same bytes; the short images of most variables are compared
// in place rather than through a library call.
inline bool SameRawBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    if (a.size() != b.size()) return false;
    if (a.size() > 8) return std::memcmp(a.data(), b.data(), a.size()) == 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

class TVariable {
public:
    virtual ~TVariable();
    TVariable(const TVariable&) = delete;
    TVariable& operator=(const TVariable&) = delete;

    // ---- identity and texts
    // The class name, as error messages name the variable's kind.
    virtual const char* ClassName() const { return "TVariable"; }
    const std::string& Section() const { return FSection; }
    const std::string& Name() const { return FName; }
    const std::string& VarUnit() const { return FVarUnit; }
    const std::string& VarDesc() const { return FVarDesc; }
    const std::string& VarHint() const { return FVarHint; }
    const std::string& VarExtra() const { return FVarExtra; }
    const std::string& DblUnit() const { return FDblUnit; }
    const std::string& DblDesc() const { return FDblDesc; }
    const std::string& DblHint() const { return FDblHint; }
    const std::string& DblExtra() const { return FDblExtra; }
    void SetVarDesc(const std::string& value);
    void SetVarHint(const std::string& value);
    void SetVarExtra(const std::string& value);
    void SetDblUnit(const std::string& value);
    void SetDblDesc(const std::string& value);
    void SetDblHint(const std::string& value);
    void SetDblExtra(const std::string& value);

    // The text is built when it is read after a change, not on every change: most changes of a
    // polled reading are never shown.
    const std::string& Formatted() const {
        CheckRead();
        if (FFormattedStale.load(std::memory_order_acquire)) RebuildStaleText();
        return FFormatted;
    }
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& value);
    // Replaces format and text handler; rebuilds the text once when either changed.
    void SetCustomFormatting(const std::string& displayFormat, TValueToStringConversion handler);

    // ---- raw image
    uint16_t DataLength() const { return static_cast<uint16_t>(FRawData.size()); }
    const TBytes& RawData() const { return FRawData; }
    // The raw byte at a 0-based index; an index outside the image throws EVariableError.
    uint8_t GetRawData(size_t index) const;
    // Writes the raw image (exactly DataLength bytes). Unchanged bytes do nothing unless the
    // reason is vcCopyRefresh, which decodes and notifies as vcCopyData.
    virtual void SetRawData(std::span<const uint8_t> value, bool notify, TVariableReasonChange reason);
    void SetRawData(std::span<const uint8_t> value, bool notify) { SetRawData(value, notify, vcRawData); }
    virtual bool RawDataContainsOnly(uint8_t pattern) const;
    virtual void RawDataFillWith(uint8_t pattern);

    // ---- typed value
    // Rebuilds the text now, through the text handler when one is set.
    void UpdateFormatted();
    virtual void DecodeRawData() = 0;
    virtual int32_t GetIntValue() const = 0;
    virtual void SetIntValue(int32_t value) = 0;
    virtual double GetDoubleValue() const = 0;
    virtual void SetDoubleValue(double value) = 0;
    int32_t IntValue() const {
        CheckRead();
        return GetIntValue();
    }
    double DoubleValue() const {
        CheckRead();
        return GetDoubleValue();
    }

    // ---- thread checks (lock checks only)
    // Records the calling thread as the variable's last writer (a UI-side variable's change).
    void NoteWriter();
    // A read on another thread than a running worker that last wrote the variable holds the
    // variables' lock (UserWrite.h); without it the lock rules fail.
    void CheckRead() const {
        if constexpr (kLockChecks) {
            const std::thread::id writer = FWriter.load(std::memory_order_relaxed);
            if (writer != std::thread::id{} && writer != std::this_thread::get_id()) ReadBesideWriter(writer);
        }
    }

    // ---- kind, defaults, flags
    TVariableType VariableType() const { return FVariableType; }
    bool ReadOnly() const { return FVariableType == vtypeReadOnly; }
    bool Persistable() const { return FPersistable; }
    void SetPersistable(bool value) { FPersistable = value; }
    bool LocalVariable() const { return FLocalVariable; }
    bool Dirty() const { return FDirty.load(std::memory_order_relaxed); }
    void SetDirty(bool value) {
        if (FDirty.exchange(value, std::memory_order_relaxed) != value) NoteChange();
    }
    // The mark of the variable's section (see TChangeMark).
    TChangeMark& SectionMark() const { return *FSectionMark; }
    // Leaves a new change number on the section's mark; called by every change of the raw image.
    void NoteChange() const;
    bool Loaded() const { return FLoaded; }
    void SetLoaded(bool value) { FLoaded = value; }
    const std::string& MinimumVersion() const { return FMinimumVersion; }
    void SetMinimumVersion(const std::string& value) { FMinimumVersion = value; }
    int32_t DefaultInt() const { return FDefaultInt; }
    double DefaultDouble() const { return FDefaultDouble; }

    // Turn the variable into a constant and write the default as its value.
    void SetConstDefaultIntValue(int32_t defaultValue, bool standardConversion);
    void SetConstDefaultDoubleValue(double defaultValue, bool standardConversion);

    void Clear(bool notify);
    virtual void ResetDefault(bool notify);
    virtual void Refresh(bool notify);
    bool IsDefaultValue() const;

    // Compare DoubleValue with a value; differences up to epsilon count as equal.
    bool EqualTo(double value, double epsilon = 0.001) const;
    bool Diffrent(double value, double epsilon = 0.001) const;
    bool GreatherThan(double value, double epsilon = 0.001) const;
    bool GreatherOrEqual(double value, double epsilon = 0.001) const;
    bool LessThan(double value, double epsilon = 0.001) const;
    bool LessOrEqual(double value, double epsilon = 0.001) const;
    bool GreatherOrEqual(const TVariable& other, double epsilon = 0.001) const {
        return GreatherOrEqual(other.DoubleValue(), epsilon);
    }
    bool LessOrEqual(const TVariable& other, double epsilon = 0.001) const {
        return LessOrEqual(other.DoubleValue(), epsilon);
    }

    // stdColor, passed through OnValueToColor when assigned.
    TColor GetColor(TColor stdColor);

    void PrepareTranslation(TVariableTranslation& trans) const;
    // The texts in the language now in force, the value's text among them: a text handler made it
    // in the language of the last change.
    void Translate(const TVariableTranslation& trans);

    // OnChange (Sender, Reason), then OnAfterChange (Sender).
    void NotifyChange(TVariableReasonChange reason);

    // ---- events
    const TRawValueConversion& OnRawToValue() const { return FOnRawToValue; }
    const TRawValueConversion& OnValueToRaw() const { return FOnValueToRaw; }
    const TValueToStringConversion& OnValueToString() const { return FOnValueToString; }
    const TValueToColorConversion& OnValueToColor() const { return FOnValueToColor; }
    const TVariableReasonEvent& OnChange() const { return FOnChange; }
    const TVariableEvent& OnAfterChange() const { return FOnAfterChange; }
    const TVariableStringEvent& OnStringChange() const { return FOnStringChange; }
    const TValueVersionValidation& OnValidateValue() const { return FOnValidateValue; }
    // Installing a different raw handler re-decodes (or re-encodes) the current image at once.
    void SetOnRawToValue(TRawValueConversion handler);
    void SetOnValueToRaw(TRawValueConversion handler);
    void SetOnValueToString(TValueToStringConversion handler);
    void SetOnValueToColor(TValueToColorConversion handler);
    void SetOnChange(TVariableReasonEvent handler) { FOnChange = std::move(handler); }
    void SetOnAfterChange(TVariableEvent handler) { FOnAfterChange = std::move(handler); }
    void SetOnStringChange(TVariableStringEvent handler) { FOnStringChange = std::move(handler); }
    void SetOnValidateValue(TValueVersionValidation handler) { FOnValidateValue = std::move(handler); }

protected:
    // Name is "Section:Name" or a bare name; a zero DataLength throws.
    TVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength, std::string_view displayFormat);
    void MakeLocal() { FLocalVariable = true; }
    void MakeIntParam(int32_t defaultValue);
    void MakeDoubleParam(double defaultValue);
    void MakeStringParam() { FVariableType = vtypeStringParam; FPersistable = true; }
    // Writes a default through the variable's own path, or with StandardConversion false through
    // an empty OnValueToRaw, so value and text change but the raw image does not.
    template <class Write>
    void WriteDefault(bool standardConversion, Write write);
    // Calls OnRawToValue / OnValueToRaw on the own image and checks that the length is kept.
    void CallRawHandler(const TRawValueConversion& handler);
    // Decodes the own image through OnRawToValue. The image is what the device sent: while it is
    // decoded the typed setters store the value but never encode it back, so a value coarser than
    // its image (or one that converts back inexactly) cannot move bytes nobody changed.
    void DecodeThroughHandler();
    bool Decoding() const { return FDecoding; }
    bool ChangeInProgress() const { return FChangeInProgress; }
    std::string FormatValue(int64_t value) const;
    std::string FormatValue(double value) const;
    std::string FormatValue(const std::string& value) const;
    // The text without a text handler: the value in the display format.
    virtual std::string FallbackText() const = 0;
    // After a change of the value: a text handler builds the text at once, on the writer's side
    // of the locks, since it may read other variables; the plain text waits for its next read.
    void TextOutdated();

    TBytes FRawData;

private:
    void SetText(std::string& field, const std::string& value, TVariableStringChange change);
    void ReadBesideWriter(std::thread::id writer) const;
    // Builds an outdated plain text. Readers that may build it at once on different threads
    // (the worker and the UI thread under the variables' lock) build it one at a time.
    void RebuildStaleText() const;

    mutable std::string FFormatted;
    mutable std::atomic<bool> FFormattedStale{false};
    mutable std::mutex FFormatLock;

    std::string FSection;
    TChangeMark* FSectionMark = nullptr;
    std::string FName;
    std::string FVarUnit;
    std::string FVarDesc;
    std::string FVarHint;
    std::string FVarExtra;
    std::string FDblUnit;
    std::string FDblDesc;
    std::string FDblHint;
    std::string FDblExtra;
    std::string FDisplayFormat;
    TVariableType FVariableType = vtypeReadOnly;
    bool FPersistable = false;
    int32_t FDefaultInt = 0;
    double FDefaultDouble = 0;
    bool FLocalVariable = false;
    // Set by the UI thread, read and cleared by the worker's copies.
    std::atomic<bool> FDirty{false};
    std::atomic<std::thread::id> FWriter{};
    bool FLoaded = false;
    std::string FMinimumVersion = "A";
    bool FChangeInProgress = false;
    bool FDecoding = false;
    // Set while a copy decodes the image: the copy notifies the change once, afterwards.
    bool FCopyNoticeHeld = false;
    TRawValueConversion FOnRawToValue;
    TRawValueConversion FOnValueToRaw;
    TValueToStringConversion FOnValueToString;
    TVariableReasonEvent FOnChange;
    TVariableEvent FOnAfterChange;
    TVariableStringEvent FOnStringChange;
    TValueToColorConversion FOnValueToColor;
    TValueVersionValidation FOnValidateValue;
};

// The fixed traits of an integer type: raw length, value range and its range error.
struct TIntegerTraits {
    uint16_t length;
    int64_t min;
    int64_t max;
    const char* rangeError; // a pattern taking the value
};
inline constexpr TIntegerTraits kByteTraits{1, 0, 255, "Value (%d) out of Byte range"};
inline constexpr TIntegerTraits kWordTraits{2, 0, 65535, "Value (%d) out of Word range"};
inline constexpr TIntegerTraits kSmallIntTraits{2, -32768, 32767, "Value (%d) out of SmallInt range (-32768..32767)"};
inline constexpr TIntegerTraits kIntTraits{4, INT32_MIN, INT32_MAX, "Value (%d) out of Integer range"};

// Shared by the four integer types: raw image big-endian, value range checked on writing.
class TIntegerVariableBase : public TVariable {
public:
    std::string FallbackText() const override;
    void DecodeRawData() override;
    int32_t GetIntValue() const override { return FValue; }
    void SetIntValue(int32_t value) override;
    double GetDoubleValue() const override { return FValue; }
    void SetDoubleValue(double value) override;

protected:
    TIntegerVariableBase(const TIntegerTraits& traits, std::string_view name, std::string_view varUnit);
    TIntegerVariableBase(const TIntegerTraits& traits, TLocalTag, std::string_view name, std::string_view varUnit);
    TIntegerVariableBase(const TIntegerTraits& traits, TParamTag, std::string_view name, int32_t defaultValue,
                         std::string_view varUnit);
    TIntegerVariableBase(const TIntegerTraits& traits, TParamTag, std::string_view name, double defaultValue,
                         std::string_view varUnit);
    // Throws the type's range error.
    void CheckRange(int64_t value) const;
    int32_t FromRaw() const;

    const TIntegerTraits& FTraits;
    int32_t FValue = 0;
};

// The four creation forms of an integer type.
template <const TIntegerTraits& Traits>
class TIntegerVariableOf : public TIntegerVariableBase {
public:
    TIntegerVariableOf(std::string_view name, std::string_view varUnit = "")
        : TIntegerVariableBase(Traits, name, varUnit) {}
    TIntegerVariableOf(TLocalTag tag, std::string_view name, std::string_view varUnit = "")
        : TIntegerVariableBase(Traits, tag, name, varUnit) {}
    TIntegerVariableOf(TParamTag tag, std::string_view name, int32_t defaultValue, std::string_view varUnit = "")
        : TIntegerVariableBase(Traits, tag, name, defaultValue, varUnit) {}
    TIntegerVariableOf(TParamTag tag, std::string_view name, double defaultValue, std::string_view varUnit = "")
        : TIntegerVariableBase(Traits, tag, name, defaultValue, varUnit) {}
};

class TByteVariable : public TIntegerVariableOf<kByteTraits> {
public:
    const char* ClassName() const override { return "TByteVariable"; }
    using TIntegerVariableOf::TIntegerVariableOf;
    uint8_t ByteValue() const {
        CheckRead();
        return static_cast<uint8_t>(FValue);
    }
};

class TWordVariable : public TIntegerVariableOf<kWordTraits> {
public:
    const char* ClassName() const override { return "TWordVariable"; }
    using TIntegerVariableOf::TIntegerVariableOf;
    uint16_t WordValue() const {
        CheckRead();
        return static_cast<uint16_t>(FValue);
    }
};

class TSmallIntVariable : public TIntegerVariableOf<kSmallIntTraits> {
public:
    const char* ClassName() const override { return "TSmallIntVariable"; }
    using TIntegerVariableOf::TIntegerVariableOf;
    int16_t SmallIntValue() const {
        CheckRead();
        return static_cast<int16_t>(FValue);
    }
};

class TIntVariable : public TIntegerVariableOf<kIntTraits> {
public:
    const char* ClassName() const override { return "TIntVariable"; }
    using TIntegerVariableOf::TIntegerVariableOf;
};

// A floating-point value; its raw layout is left to conversion handlers.
class TDoubleVariable : public TVariable {
public:
    const char* ClassName() const override { return "TDoubleVariable"; }
    TDoubleVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength);
    TDoubleVariable(TLocalTag, std::string_view name, std::string_view varUnit, uint16_t dataLength);
    TDoubleVariable(TParamTag, std::string_view name, int32_t defaultValue, std::string_view varUnit, uint16_t dataLength);
    TDoubleVariable(TParamTag, std::string_view name, double defaultValue, std::string_view varUnit, uint16_t dataLength);

    std::string FallbackText() const override;
    void DecodeRawData() override;
    int32_t GetIntValue() const override;
    void SetIntValue(int32_t value) override { SetDoubleValue(value); }
    double GetDoubleValue() const override { return FDoubleValue; }
    void SetDoubleValue(double value) override;
    virtual bool ValueDiffers(double value) const { return value != FDoubleValue; }

    // Handlers for an 8-byte raw image holding the double itself (little-endian IEEE).
    static void DoubleRawToValue(TVariable& sender, TBytes& data);
    static void DoubleValueToRaw(TVariable& sender, TBytes& data);

protected:
    double FDoubleValue = 0;
};

// An IEEE single, little-endian, in 4 raw bytes; values within 1e-5 count as unchanged.
class TSingleVariable : public TDoubleVariable {
public:
    const char* ClassName() const override { return "TSingleVariable"; }
    TSingleVariable(std::string_view name, std::string_view varUnit = "");
    TSingleVariable(TLocalTag, std::string_view name, std::string_view varUnit = "");
    bool ValueDiffers(double value) const override;

    static void SingleRawToValue(TVariable& sender, TBytes& data);
    static void SingleValueToRaw(TVariable& sender, TBytes& data);

private:
    void InstallSingleHandlers();
};

// A flag word of 1 or 2 bytes (low byte first), or a masked bit view of another flag variable.
class TBoolVariable : public TVariable {
public:
    const char* ClassName() const override { return "TBoolVariable"; }
    TBoolVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength);
    TBoolVariable(TParamTag, std::string_view name, bool defaultValue, std::string_view varUnit, uint16_t dataLength);
    TBoolVariable(TParamTag, std::string_view name, int32_t defaultValue, std::string_view varUnit, uint16_t dataLength);
    // A read-only view of the bits of Mask (bits 0 to 7) in Source.
    TBoolVariable(TMaskedTag, std::string_view name, std::string_view varUnit, TBoolVariable& source, uint32_t mask);
    ~TBoolVariable() override;

    std::string FallbackText() const override;
    void DecodeRawData() override;
    int32_t GetIntValue() const override;
    void SetIntValue(int32_t value) override;
    double GetDoubleValue() const override { return GetIntValue(); }
    void SetDoubleValue(double value) override;
    void SetRawData(std::span<const uint8_t> value, bool notify, TVariableReasonChange reason) override;
    using TVariable::SetRawData;

    bool Enabled() const { return GetEnabled(); }
    bool GetEnabled() const;
    void SetEnabled(bool value);
    bool HasMaskedVariables() const { return !FMaskedVars.empty(); }
    TBoolVariable* Source() const { return FSource; }
    // The mask of a bit view (0 for a plain flag variable).
    uint16_t Mask() const { return FSource ? FValue : 0; }
    const std::vector<TBoolVariable*>& MaskedVariables() const { return FMaskedVars; }

protected:
    uint16_t WordFromRaw() const;

    uint16_t FValue = 0;
    uint16_t FOldValue = 0;
    bool FOldValueValid = false;
    TBoolVariable* FSource = nullptr;
    std::vector<TBoolVariable*> FMaskedVars;
};

// A one-byte flag variable, or a bit view of one.
class TBoolByteVariable : public TBoolVariable {
public:
    const char* ClassName() const override { return "TBoolByteVariable"; }
    TBoolByteVariable(std::string_view name, std::string_view varUnit = "");
    TBoolByteVariable(TLocalTag, std::string_view name, std::string_view varUnit = "");
    TBoolByteVariable(TParamTag, std::string_view name, int32_t defaultValue, std::string_view varUnit = "");
    TBoolByteVariable(TParamTag, std::string_view name, bool defaultValue, std::string_view varUnit = "");
    TBoolByteVariable(TMaskedTag, std::string_view name, std::string_view varUnit, TBoolVariable& source, uint32_t mask);
};

size_t GetMaskedVariablesCount(const TBoolVariable& variable);
// The bit views of a flag variable in the order they were attached, or last first.
TVariables GetMaskedVariables(const TBoolVariable& variable, bool reverse);

// UTF-8 text in a zero-padded raw image.
class TStringVariable : public TVariable {
public:
    const char* ClassName() const override { return "TStringVariable"; }
    TStringVariable(std::string_view name, std::string_view varUnit, uint16_t dataLength);
    TStringVariable(TLocalTag, std::string_view name, std::string_view varUnit, uint16_t dataLength);
    TStringVariable(TParamTag, std::string_view name, const std::string& defaultValue, std::string_view varUnit,
                    uint16_t dataLength);

    std::string FallbackText() const override;
    void DecodeRawData() override;
    // The length of the formatted text; writing does nothing.
    int32_t GetIntValue() const override;
    void SetIntValue(int32_t) override {}
    double GetDoubleValue() const override { return GetIntValue(); }
    void SetDoubleValue(double) override {}
    void ResetDefault(bool notify) override;

    // The bytes up to the first zero, or empty when they are not valid UTF-8.
    std::string StringValue() const {
        CheckRead();
        return GetStringValue();
    }
    std::string GetStringValue() const;
    // Cut at the last whole character that fits, zero-padded; notifies as vcRawData.
    void SetStringValue(const std::string& text);
    const std::string& DefaultString() const { return FDefaultString; }

private:
    std::string FDefaultString;
};

} // namespace tesk
