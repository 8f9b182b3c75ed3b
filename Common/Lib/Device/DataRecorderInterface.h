#pragma once
// What the device manager's worker needs of the data recorder. The recorder engine implements
// it later; until one is installed the manager uses the do-nothing recorder below.

namespace tesk {

class IDataRecorder {
public:
    virtual ~IDataRecorder() = default;
    // True while recording.
    virtual bool Recording() const = 0;
    // Appends one sample of the recorder channels' current values. Called on the polling thread
    // under the device manager's lock, only while Recording() is true.
    virtual void AddSample() = 0;
    // Asks the recorder's views to re-label their channels on the UI thread's next tick (OBD
    // channels change meaning when the OBD connection breaks or resumes). Any thread.
    virtual void RefreshRequired() {}
};

// Never records.
class TNullDataRecorder final : public IDataRecorder {
public:
    bool Recording() const override { return false; }
    void AddSample() override {}
};

} // namespace tesk
