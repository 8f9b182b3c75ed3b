/*
 * Keeps recorded samples in a buffer of sets, each holding blocks of samples, and lets views and
 * files read that buffer. StartRecording and StopRecording open and trim blocks. The polling side
 * calls AddSample, which copies channel sources under FLock, reads the values under the variables
 * lock, and stores them under FLock again. FGeneration is bumped by every clear, start and load,
 * so a sample read across one of these is dropped. FSamplesTaken against FSamplesKept tells
 * whether the buffer holds unsaved data. SaveBuffer and ReadBuffer hold FLock only briefly, in
 * pieces, because recording may go on meanwhile.
 */
#include "Recorder/DataRecorder.h"

#include "Services/Common.h"
#include "Model/DevState.h"
#include "Services/FileAccess.h"
#include "Services/Format.h"
#include "Device/Manager.h"
#include "Recorder/RecordingFile.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace tesk {

namespace {

// Turns an errno value into message text for the open, seek and read failures below.
std::string SystemErrorText(int error)
{
    return std::strerror(error);
}

// A recording file read a chunk at a time. The first failure is kept as the text the user is shown.
class TRecordingFileSource : public IRecordingSource {
public:
    // A failed open does not throw: the text is kept, and Rewind and Read then fail, so callers
    // check Error() afterwards. O_CLOEXEC keeps the descriptor out of programs started by exec.
    explicit TRecordingFileSource(const std::string& path)
    {
        FFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0) FError = SystemErrorText(errno);
    }
    ~TRecordingFileSource() override
    {
        if (FFd >= 0) ::close(FFd);
    }
    TRecordingFileSource(const TRecordingFileSource&) = delete;
    TRecordingFileSource& operator=(const TRecordingFileSource&) = delete;

    // Stays empty until the first failure. ReadBuffer uses it to tell a file problem from a
    // content problem.
    const std::string& Error() const { return FError; }

    // Fails at once after any earlier failure. lseek returns the new offset, which is 0 on success
    // here.
    bool Rewind() override
    {
        if (!FError.empty()) return false;
        if (::lseek(FFd, 0, SEEK_SET) != 0) {
            FError = SystemErrorText(errno);
            return false;
        }
        return true;
    }

    // Returns the bytes read, 0 at end of file, or -1 on failure. A read interrupted by a signal
    // is retried rather than reported. After a failure every call returns -1 without touching the
    // descriptor.
    std::ptrdiff_t Read(std::span<char> buffer) override
    {
        if (!FError.empty()) return -1;
        for (;;) {
            const ssize_t n = ::read(FFd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                FError = SystemErrorText(errno);
                return -1;
            }
            return n;
        }
    }

private:
    int FFd = -1;
    std::string FError;
};

} // namespace

// The decimal separator is taken once here and is used by every later save.
TDataRecorder::TDataRecorder(TCommon* common) : FCommon(common), FDecimalSeparator(SystemDecimalSeparator()) {}

// Detaches from the manager so that it does not keep a pointer to a destroyed recorder.
TDataRecorder::~TDataRecorder()
{
    SetManager(nullptr);
}

// The old manager's recorder is cleared only while it still points at this one, so another
// recorder's registration is left alone. Passing the current manager does nothing.
void TDataRecorder::SetManager(TManager* manager)
{
    if (FManager == manager) return;
    if (FManager != nullptr && &FManager->DataRecorder() == this) FManager->SetDataRecorder(nullptr);
    FManager = manager;
    if (FManager != nullptr) FManager->SetDataRecorder(this);
}

// AddSample stamps samples with this clock, or with RecNow while the function is empty.
void TDataRecorder::SetClock(std::function<TRecTime()> clock)
{
    FClock = std::move(clock);
}

// Falls back to the global services when none were given at construction.
TCommon& TDataRecorder::CommonServices() const
{
    return FCommon != nullptr ? *FCommon : Common();
}

// ---- Channels

void TDataRecorder::PrepareSettings(bool isReset)
{
    // On a reset the catalogue is kept. Otherwise, when there is a manager, the catalogue is
    // rebuilt from the manager's variables. Either way the current selection becomes the default
    // list.
    if (!isReset && FManager != nullptr) {
        FAllVariables.Clear();
        FManager->AddRecorderVariables(FAllVariables);
    }
    TVariableRecList defaults;
    GetDefaultRecList(defaults);
    CurrentVariables().Assign(&defaults);
}

// Permanent channels come first, then the other Recorded ones, each group in catalogue order, and
// each name appears once. When names repeat, the first catalogue entry with that name is used. For
// example, catalogue [A recorded, B permanent, A2 recorded with A's name] gives [B, A].
void TDataRecorder::GetDefaultRecList(TVariableRecList& list) const
{
    list.Clear();
    auto firstNamed = [&](const std::string& name) -> const TVariableRec& {
        for (int i = 0; i < FAllVariables.Count(); ++i)
            if (RecChannelName(FAllVariables.Item(i)) == name) return FAllVariables.Item(i);
        // Names come from the catalogue itself, so this is reached only if that lookup finds no
        // entry.
        throw std::logic_error("Recorder channel vanished from the catalogue");
    };
    for (int i = 0; i < FAllVariables.Count(); ++i) {
        const TVariableRec& rec = FAllVariables.Item(i);
        if (!rec.Permanent) continue;
        const std::string name = RecChannelName(rec);
        if (!rec.Recorded)
            throw std::logic_error(Format("Programming error, variable %s must have Recorded set to True", {name}));
        if (!list.Contains(name)) list.Add(firstNamed(name));
    }
    for (int i = 0; i < FAllVariables.Count(); ++i) {
        const TVariableRec& rec = FAllVariables.Item(i);
        const std::string name = RecChannelName(rec);
        if (rec.Recorded && !list.Contains(name)) list.Add(firstNamed(name));
    }
}

// Marks the selection changed, so the next start opens a new set and the repaint refreshes values.
// It then keeps the catalogue, restores the defaults, and empties the buffer to a single fresh
// set.
void TDataRecorder::ResetSettings()
{
    CurrentVariables().SetChanged(true);
    PrepareSettings(true);
    ClearBuffer(true);
}

// ---- Recording

void TDataRecorder::ClearBuffer(bool fullClear)
{
    {
        // Bumping the generation makes an AddSample that is reading values meanwhile drop its
        // sample. Setting kept to taken leaves nothing unsaved.
        std::lock_guard lock(FLock);
        FBuffer.Clear();
        FPosition = 0;
        ++FGeneration;
        FSamplesKept = FSamplesTaken;
        if (fullClear) FBuffer.AddSet(true);
    }
    if (!fullClear) return;
    // FClearing is true only while the views repaint after a full clear. The guard resets it even
    // if a view throws.
    struct ClearingScope {
        bool& flag;
        explicit ClearingScope(bool& f) : flag(f) { flag = true; }
        ~ClearingScope() { flag = false; }
    } clearing(FClearing);
    RefreshAllViews(true, true, false);
}

// opened is the room charged for a new set or block. For example, with a limit of 1000, 990
// counted samples and opened 5: 990 + 5 + 1 = 996, which fits.
bool TDataRecorder::RoomForSample(size_t opened) const
{
    return FBuffer.LimitSamples() + opened + 1 <= FLimits.Samples;
}

// Callers hold FLock. The flag records why recording ended, and the block's spare room is
// released.
void TDataRecorder::StopAtLimit()
{
    FRecording = false;
    FStoppedAtLimit = true;
    TrimLastBlock();
}

void TDataRecorder::TrimLastBlock()
{
    if (TRecorderSet* set = FBuffer.LastSet())
        if (TRecorderBlock* block = set->LastBlock()) block->Trim();
}

bool TDataRecorder::StartRecording()
{
    {
        std::lock_guard lock(FLock);
        // A new set is needed when there is none or when the selection changed since the last set
        // was opened.
        const bool newSet = FBuffer.LastSet() == nullptr || CurrentVariables().Changed();
        // A start opens a block (and maybe a set) that loading counts even if no sample follows:
        // without room for them and a sample, recording does not start.
        if (!RoomForSample((newSet ? kRecordingSetSamples : 0) + kRecordingBlockSamples)) {
            StopAtLimit();
            return false;
        }
        if (newSet) FBuffer.AddSet(true);
        // The block starts at FPosition, the next position to be written.
        FBuffer.LastSet()->AddBlock(FPosition);
        ++FGeneration;
        FRecording = true;
    }
    // Views are refreshed outside FLock, since they may read the recorder back.
    RefreshAllViews(true, true, false);
    return true;
}

void TDataRecorder::StopRecording()
{
    {
        std::lock_guard lock(FLock);
        FRecording = false;
        // The block grows no more: its room beyond its samples goes back.
        TrimLastBlock();
    }
    RefreshAllViews(true, true, false);
}

// A sample needs recording to be on and a set to exist. Without a block at the current position,
// it continues the last block of the last set, or opens one if the set has none.
void TDataRecorder::AddSample()
{
    TRecorderBlock* block = nullptr;
    int position = 0;
    unsigned generation = 0;
    {
        std::lock_guard lock(FLock);
        if (!FRecording) return;
        position = FPosition;
        block = FBuffer.FindBlock(position);
        if (block == nullptr) {
            TRecorderSet* set = FBuffer.LastSet();
            if (set == nullptr) return;
            // What is recorded must load back: recording stops where loading would.
            if (!RoomForSample(set->LastBlock() == nullptr ? kRecordingBlockSamples : 0)) {
                StopAtLimit();
                return;
            }
            // Recording on after a clear without a start: go on in a block of its own.
            block = set->LastBlock() != nullptr ? set->LastBlock() : &set->AddBlock(FPosition);
            // Resumes just after the last sample already in that block.
            position = block->StartIndex() + block->DataCount();
        }
        // The owning set's channels, which sized its samples, not the selection: that may have
        // changed since the set was opened.
        const TVariableRecList& channels = block->Owner()->RecList();
        FSampleSources.resize(static_cast<size_t>(channels.Count()));
        for (int i = 0; i < channels.Count(); ++i) FSampleSources[static_cast<size_t>(i)] = channels.Item(i).Source;
        generation = FGeneration;
    }

    // The readings are read outside the recorder's lock, as every other reader of variables does
    // it: under the variables' lock.
    ILogicServices* logic = FManager != nullptr ? FManager->Logic() : nullptr;
    TGlobalUIState* uiState = logic != nullptr ? logic->UIState() : nullptr;
    // Channels with no source, or whose displayed twin starts with "---", record 0.
    FSampleValues.assign(FSampleSources.size(), 0.0);
    {
        TVariablesLockGuard lock(VariablesLock());
        for (size_t i = 0; i < FSampleSources.size(); ++i) {
            const TVariable* source = FSampleSources[i];
            if (source == nullptr) continue;
            const TVariable* twin = uiState != nullptr ? uiState->FindVariable(source->Name()) : nullptr;
            if (twin != nullptr && twin->Formatted().starts_with("---")) continue;
            FSampleValues[i] = source->DoubleValue();
        }
    }
    // The time is taken after the readings, outside both locks.
    const TRecTime when = FClock ? FClock() : RecNow();

    std::lock_guard lock(FLock);
    // A clear, start or load since the first phase may have freed or replaced the block, so the
    // sample is dropped. The same happens if recording stopped meanwhile.
    if (generation != FGeneration || !FRecording) return;
    // RecordValues returns the position following the stored sample.
    FPosition = block->RecordValues(position, FSampleValues, when);
    ++FSamplesTaken;
}

// True when a sample was taken since the last save, clear or load and the buffer is not empty.
bool TDataRecorder::Unsaved() const
{
    std::lock_guard lock(FLock);
    return FSamplesTaken != FSamplesKept && FBuffer.DataCount() > 0;
}

// ---- Reading the buffer

int TDataRecorder::DataCount() const
{
    std::lock_guard lock(FLock);
    return FBuffer.DataCount();
}

int TDataRecorder::Position() const
{
    std::lock_guard lock(FLock);
    return FPosition;
}

int TDataRecorder::SetsCount() const
{
    std::lock_guard lock(FLock);
    return FBuffer.SetsCount();
}

// Finds the block whose samples cover position. For example, a block starting at 10 holding 5
// covers 10 to 14. It returns that block's set and block indexes with its start and count, or
// nothing.
std::optional<TRecorderBlockInfo> TDataRecorder::FindBlock(int position) const
{
    std::lock_guard lock(FLock);
    const auto& sets = FBuffer.Sets();
    for (size_t s = 0; s < sets.size(); ++s) {
        const auto& blocks = sets[s]->Blocks();
        for (size_t b = 0; b < blocks.size(); ++b) {
            const TRecorderBlock& block = *blocks[b];
            if (position >= block.StartIndex() && position < block.StartIndex() + block.DataCount())
                return TRecorderBlockInfo{static_cast<int>(s), static_cast<int>(b), block.StartIndex(),
                                          block.DataCount()};
        }
    }
    return std::nullopt;
}

std::optional<TRecDataArray> TDataRecorder::FindSample(int position) const
{
    std::lock_guard lock(FLock);
    const TRecorderBlock* block = FBuffer.FindBlock(position);
    if (block == nullptr) return std::nullopt;
    const int index = position - block->StartIndex();
    const auto values = block->Values(index);
    // The values and time are copied under the lock, so the caller holds nothing inside the
    // buffer.
    return TRecDataArray{std::vector<double>(values.begin(), values.end()), block->When(index)};
}

// Collects the samples at positions from firstPosition up to firstPosition + count, flagging each
// block's first sample. For example, first 12 and count 5 against a block at 10 holding 5 yields
// 12, 13 and 14. Results follow set and block order.
std::vector<TRecorderSample> TDataRecorder::Samples(int firstPosition, int count) const
{
    std::vector<TRecorderSample> samples;
    if (count <= 0) return samples;
    std::lock_guard lock(FLock);
    const auto& sets = FBuffer.Sets();
    for (size_t s = 0; s < sets.size(); ++s) {
        for (const auto& block : sets[s]->Blocks()) {
            const int start = block->StartIndex();
            const int from = std::max(firstPosition, start);
            const int to = std::min(firstPosition + count, start + block->DataCount());
            for (int p = from; p < to; ++p) {
                const auto values = block->Values(p - start);
                samples.push_back(TRecorderSample{p, static_cast<int>(s), p == start,
                                                  TRecDataArray{{values.begin(), values.end()}, block->When(p - start)}});
            }
        }
    }
    return samples;
}

TVariableRecList TDataRecorder::SetVariables(int setIndex) const
{
    std::lock_guard lock(FLock);
    // An index outside the sets gives an empty list.
    if (setIndex < 0 || setIndex >= FBuffer.SetsCount()) return {};
    return FBuffer.Sets()[static_cast<size_t>(setIndex)]->RecList();
}

TRecorderBuffer TDataRecorder::Snapshot() const
{
    std::lock_guard lock(FLock);
    // The whole buffer is copied under the lock.
    return FBuffer;
}

size_t TDataRecorder::MemoryBytes() const
{
    std::lock_guard lock(FLock);
    return FBuffer.MemoryBytes();
}

// ---- Views

std::vector<IRecorderView*> TDataRecorder::ViewsCopy() const
{
    // Views are called on this copy without FViewsLock, so they may register or unregister during
    // a refresh.
    std::lock_guard lock(FViewsLock);
    return FViews;
}

void TDataRecorder::RegisterView(IRecorderView* view)
{
    if (view == nullptr) return;
    std::lock_guard lock(FViewsLock);
    // Null views and views already registered are ignored.
    if (std::find(FViews.begin(), FViews.end(), view) == FViews.end()) FViews.push_back(view);
}

void TDataRecorder::UnregisterView(IRecorderView* view)
{
    std::lock_guard lock(FViewsLock);
    FViews.erase(std::remove(FViews.begin(), FViews.end(), view), FViews.end());
}

void TDataRecorder::RefreshAllViews(bool fullRepaint, bool canChangePos, bool forceRefreshValues)
{
    // Values are refreshed only when the selection changed or on request. Every view is repainted.
    const bool changed = CurrentVariables().Changed();
    for (IRecorderView* view : ViewsCopy()) {
        if (forceRefreshValues || changed) view->RefreshValues();
        view->RefreshView(fullRepaint, canChangePos);
    }
}

void TDataRecorder::RefreshRequired()
{
    // Held while calling, so that a view cannot unregister and go away meanwhile; RequireRefresh
    // only raises a flag.
    std::lock_guard lock(FViewsLock);
    for (IRecorderView* view : FViews) view->RequireRefresh();
}

void TDataRecorder::GetVariablesOrder(TOrderArray& order)
{
    const auto views = ViewsCopy();
    // Only the first registered view's order is read or set.
    if (!views.empty()) views.front()->GetVariablesOrder(order);
}

void TDataRecorder::SetVariablesOrder(const TOrderArray& order)
{
    const auto views = ViewsCopy();
    if (!views.empty()) views.front()->SetVariablesOrder(order);
}

// ---- Files

bool TDataRecorder::SaveBuffer(const std::string& path, const TOrderArray& order)
{
    // A piece of the text is made under the lock, then written without it: the polling thread
    // appends meanwhile. A piece is filled to half its room, which its last line never outgrows.
    constexpr size_t kPieceBytes = size_t{1} << 20;
    // The count is taken with the writer, so FSamplesKept later covers exactly what the file may
    // hold.
    uint64_t taken = 0;
    std::optional<TRecordingWriter> writer;
    {
        std::lock_guard lock(FLock);
        taken = FSamplesTaken;
        if (FBuffer.DataCount() > 0) writer.emplace(FBuffer, order, FDecimalSeparator);
    }
    if (!writer) {
        CommonServices().InformationMessage(_("The recorder buffer is empty: there is nothing to save."));
        return false;
    }
    TFileReplacement file(path);
    std::string text;
    text.reserve(kPieceBytes);
    // Writing stops at the end or at the first write failure. Commit then reports the failure.
    for (bool more = true; more && file.Ok();) {
        text.clear();
        {
            std::lock_guard lock(FLock);
            more = writer->Next(FBuffer, text, kPieceBytes / 2);
        }
        file.Write(text);
    }
    if (!file.Commit()) {
        CommonServices().WarningMessage(_("The recorder buffer could not be saved") + ":" + "\r\n\r\n" + " * " +
                                        file.Error() + "\r\n\r\n" + path);
        return false;
    }
    // Samples taken while the file was written are not in it.
    std::lock_guard lock(FLock);
    // Samples taken during the save leave Unsaved true.
    FSamplesKept = taken;
    return true;
}

bool TDataRecorder::ReadBuffer(const std::string& path, TOrderArray& order)
{
    // The parser reads through this source. Its error text separates an unreadable file from bad
    // content.
    TRecordingFileSource source(path);
    TVariableRecList defaults;
    GetDefaultRecList(defaults);
    // From the file's first sample on the buffer is the file's, whatever follows: the old one
    // goes then, not after the load, so that the two are never held together.
    bool replaced = false;
    // The old sets are swapped into a local under the lock and freed when the callback returns,
    // outside it.
    const auto dropOld = [this, &replaced] {
        TRecorderBuffer old;
        {
            std::lock_guard lock(FLock);
            FBuffer.SwapSets(old);
            FPosition = 0;
            ++FGeneration;
        }
        replaced = true;
    };
    TRecordingReadResult result = ParseRecording(source, FAllVariables, defaults, order, FLimits, dropOld);
    const auto unreadable = [&] {
        CommonServices().WarningMessage(_("The recorder file could not be read") + ":" + "\r\n\r\n" + " * " +
                                        source.Error() + "\r\n\r\n" + path);
    };
    // A file error before the first sample leaves the old buffer untouched.
    if (!source.Error().empty() && !replaced) {
        unreadable();
        return false;
    }
    // Samples read before an error are loaded as well: a file cut by a crash keeps what it holds.
    const bool loaded = result.Ok || replaced;
    if (loaded) {
        TVariableRecList lastSetChannels;
        bool anySet = false;
        {
            std::lock_guard lock(FLock);
            FBuffer.SwapSets(result.Sets);
            // Recording goes on after the loaded samples. Loaded data counts as saved.
            FPosition = FBuffer.DataCount();
            ++FGeneration;
            FSamplesKept = FSamplesTaken;
            if (TRecorderSet* last = FBuffer.LastSet()) {
                lastSetChannels = last->RecList();
                anySet = true;
            }
        }
        // The old sets go outside the lock: freeing a long recording takes a while.
        result.Sets.Clear();
        // The selection becomes the last set's channels, so a new start matches the loaded data.
        if (anySet) CurrentVariables().Assign(&lastSetChannels);
        order = result.Order;
    }
    // Errors are still reported when partial data was loaded. A file error takes priority, then
    // parse errors, then warnings.
    if (!source.Error().empty())
        unreadable();
    else if (!result.Ok)
        CommonServices().WarningMessage(RecordingErrorText(result) + "\r\n\r\n" + path);
    else if (const std::string warning = RecordingWarningText(result); !warning.empty())
        CommonServices().WarningMessage(warning);
    // Values are refreshed even if the selection was unchanged, since the channels may differ.
    RefreshAllViews(true, true, true);
    return loaded;
}

// ---- TRecordingPause

TRecordingPause::TRecordingPause(TDataRecorder& recorder) : FRecorder(recorder), FWasRecording(recorder.Recording())
{
    // Recording stops for this object's lifetime and is started again when it is destroyed.
    if (FWasRecording) FRecorder.StopRecording();
}

TRecordingPause::~TRecordingPause()
{
    if (FWasRecording) FRecorder.StartRecording();
}

TDataRecorder& DataRecorder()
{
    // Built on first use without services, so CommonServices falls back to the global ones.
    static TDataRecorder recorder;
    return recorder;
}

} // namespace tesk
