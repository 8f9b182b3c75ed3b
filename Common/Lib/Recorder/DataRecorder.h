#pragma once
// The data recorder: the program's recording buffer of timed samples of the chosen channels, the
// catalogue of every channel the device modules offer (AllVariables), the current selection
// (CurrentVariables), the views that draw the buffer, and saving and loading recording files.
//
// Threads. AddSample runs on the polling thread (inside the worker step, under the device
// manager's lock); RefreshRequired may run there too. Everything else runs on the UI thread.
// One lock of the recorder guards the buffer and Position; it is a leaf: nothing is called out
// (variables, views, the user) while it is held, so it fits under any other lock. Views get
// copies taken under it, so a drawing never sees a half-appended sample.
#include "Device/DataRecorderInterface.h"
#include "Recorder/RecorderBuffer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tesk {

class TCommon;
class TManager;

// What the recorder asks of every view that draws its buffer.
class IRecorderView {
public:
    virtual ~IRecorderView() = default;
    virtual void RefreshView(bool fullRepaint, bool canChangePos) = 0;
    virtual void RefreshValues() = 0;
    // Called on the polling thread too: only raise a flag that the UI tick reads.
    virtual void RequireRefresh() = 0;
    virtual void GetVariablesOrder(TOrderArray& order) = 0;
    virtual void SetVariablesOrder(const TOrderArray& order) = 0;
};

// Where a block lies, as a view needs it.
struct TRecorderBlockInfo {
    int SetIndex = 0;
    int BlockIndex = 0;
    int StartIndex = 0;
    int DataCount = 0;
};

// One sample of a consistent window of the buffer.
struct TRecorderSample {
    int Position = 0;
    int SetIndex = 0;
    bool BlockStart = false; // the first sample of its block
    TRecDataArray Data;
};

class TDataRecorder final : public IDataRecorder {
public:
    explicit TDataRecorder(TCommon* common = nullptr);
    ~TDataRecorder() override;
    TDataRecorder(const TDataRecorder&) = delete;
    TDataRecorder& operator=(const TDataRecorder&) = delete;

    // The device manager whose modules offer the channels and whose logic's UI state tells which
    // readings are invalid; the recorder installs itself as its recorder (null detaches, which
    // must happen before that manager goes).
    void SetManager(TManager* manager);
    // The messages' services; Common() unless set.
    void SetCommon(TCommon* common) { FCommon = common; }
    // Time seam for tests: the time stamp of each sample.
    void SetClock(std::function<TRecTime()> clock);
    // The decimal separator files are written with; the user's number format unless set.
    void SetDecimalSeparator(char separator) { FDecimalSeparator = separator; }
    char DecimalSeparator() const { return FDecimalSeparator; }

    // ---- Channels (UI thread)
    // Unless isReset, refills AllVariables from the modules; then the default list becomes the
    // current selection (raising its Changed flag when it differs).
    void PrepareSettings(bool isReset);
    // Copies of the Permanent channels, then of the Recorded ones not yet listed, in catalogue
    // order. A Permanent channel that is not Recorded is a programming error (std::logic_error).
    void GetDefaultRecList(TVariableRecList& list) const;
    void ResetSettings();
    TVariableRecList& AllVariables() { return FAllVariables; }
    const TVariableRecList& AllVariables() const { return FAllVariables; }
    TVariableRecList& CurrentVariables() { return FBuffer.CurrentVariables(); }
    const TVariableRecList& CurrentVariables() const { return FBuffer.CurrentVariables(); }

    // ---- Recording
    // Removes every set; fullClear then starts one with the current selection and lets the views
    // scroll back (Clearing is set meanwhile).
    void ClearBuffer(bool fullClear);
    // Opens a new block at Position, in a new set when there is none or the selection changed.
    // Without room for them and one sample within the limits, recording does not start and
    // StoppedAtLimit tells it, as a stop at the limits.
    bool StartRecording();
    void StopRecording();
    bool Recording() const override { return FRecording.load(); }
    // One sample of the last set's channels (polling thread). A channel whose UI-side twin shows
    // no valid reading ("---") is recorded as 0. A sample that would take the buffer past the
    // limits is not taken: recording stops there, and StoppedAtLimit tells it once.
    void AddSample() override;
    // Recording stopped at the limits since the last call (UI thread: the user is told).
    bool TakeStoppedAtLimit() { return FStoppedAtLimit.exchange(false); }
    // What a recording may hold, recorded or loaded; the defaults unless a test sets smaller ones
    // (before recording).
    void SetLimits(const TRecordingLimits& limits) { FLimits = limits; }
    bool Clearing() const { return FClearing; }
    // Samples were taken since the buffer was last saved, loaded or cleared: closing would lose them.
    bool Unsaved() const;
    bool Replaying() const { return false; }
    void PlayReplay() {}
    void PauseReplay() {}

    // ---- Reading the buffer (consistent copies)
    int DataCount() const;
    int Position() const;
    int SetsCount() const;
    std::optional<TRecorderBlockInfo> FindBlock(int position) const;
    std::optional<TRecDataArray> FindSample(int position) const;
    // Up to count samples from firstPosition on, taken in one go.
    std::vector<TRecorderSample> Samples(int firstPosition, int count) const;
    // A copy of a set's channel list (empty for a set that does not exist).
    TVariableRecList SetVariables(int setIndex) const;
    // A copy of the whole buffer.
    TRecorderBuffer Snapshot() const;
    size_t MemoryBytes() const;

    // ---- Views (UI thread; RefreshRequired from any thread)
    void RegisterView(IRecorderView* view);
    void UnregisterView(IRecorderView* view);
    void RefreshAllViews(bool fullRepaint, bool canChangePos, bool forceRefreshValues);
    void RefreshRequired();
    // From or to the first registered view; nothing without one.
    void GetVariablesOrder(TOrderArray& order);
    void SetVariablesOrder(const TOrderArray& order);

    // ---- Files (UI thread)
    // Writes the buffer through a temporary file in the same folder, a piece at a time (neither
    // the buffer nor its text is copied whole), then renames it over path. Samples taken
    // meanwhile are not in it. An empty buffer or a failure is reported to the user and gives
    // false; an existing file is then left as it was.
    bool SaveBuffer(const std::string& path, const TOrderArray& order);
    // Replaces the buffer by the file's content and sets the slots the file names in order; true
    // when the buffer was replaced. Lines with missing or unreadable values load filled in and are
    // named in a warning, as are unknown channel names. A malformed file is reported (what and at
    // which line): the samples before the fault load, and without any the buffer, selection and
    // order stay as they were, as they do when the file cannot be read. The old buffer goes at
    // the file's first sample, so that a load never holds two recordings.
    bool ReadBuffer(const std::string& path, TOrderArray& order);

private:
    std::vector<IRecorderView*> ViewsCopy() const;
    TCommon& CommonServices() const;
    // Under FLock: one more sample, after the sets and blocks opened for it, stays within the
    // limits as loading counts them.
    bool RoomForSample(size_t opened) const;
    // Under FLock: recording stops at the limits (StoppedAtLimit tells it).
    void StopAtLimit();
    // Under FLock: the last block grows no more.
    void TrimLastBlock();

    TManager* FManager = nullptr;
    TCommon* FCommon = nullptr;
    std::function<TRecTime()> FClock;
    char FDecimalSeparator;

    TVariableRecList FAllVariables;
    mutable std::mutex FLock; // the buffer, Position and the generation
    TRecorderBuffer FBuffer;
    int FPosition = 0;
    // Raised by every change of the buffer's structure: a sample taken across one is dropped.
    unsigned FGeneration = 0;
    // Samples taken so far, and how many of them the last save, load or clear accounted for.
    uint64_t FSamplesTaken = 0;
    uint64_t FSamplesKept = 0;
    std::atomic<bool> FRecording{false};
    std::atomic<bool> FStoppedAtLimit{false};
    TRecordingLimits FLimits;
    bool FClearing = false;

    mutable std::mutex FViewsLock;
    std::vector<IRecorderView*> FViews;

    // Polling thread only: reused between samples.
    std::vector<TVariable*> FSampleSources;
    std::vector<double> FSampleValues;
};

// Stops recording for its lifetime and starts it again when it was on: for the commands that
// clear or save the buffer (a load leaves recording stopped).
class TRecordingPause {
public:
    explicit TRecordingPause(TDataRecorder& recorder);
    ~TRecordingPause();
    TRecordingPause(const TRecordingPause&) = delete;
    TRecordingPause& operator=(const TRecordingPause&) = delete;

private:
    TDataRecorder& FRecorder;
    bool FWasRecording;
};

// The program's one data recorder.
TDataRecorder& DataRecorder();

} // namespace tesk
