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
};

// Never records.
class TNullDataRecorder final : public IDataRecorder {
public:
    bool Recording() const override { return false; }
    void AddSample() override {}
};

} // namespace tesk
