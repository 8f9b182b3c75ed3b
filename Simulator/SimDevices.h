#pragma once
// The stand-in devices: the controller and the OBD adapter (each an application and a
// bootloader sharing one identity) and the first-generation adapter.
#include <functional>
#include <memory>

#include "Simulator/SimDevice.h"
#include "Simulator/SimIdentity.h"

namespace tesk::sim {

class SimAIO;
class SimAdapterActions;
class SimBootloader;
class SimTeskController;

// Command codes the stand-ins answer so far.
inline constexpr uint8_t kCmdGetTest = 1;
inline constexpr uint8_t kCmdGetInfo = 2;
inline constexpr uint8_t kCmdGoToBootloader = 3;  // bootloader: ResetECU
inline constexpr uint8_t kAccepted = 0xA5;

// True when the bootloader's main version is 5, 7, 8 or 9 and its release reaches the one given
// for that main version.
bool BootAtLeast(const SimIdentity& id, uint8_t r5, uint8_t r7, uint8_t r8, uint8_t r9);

// A device with application firmware and a bootloader on one line. While the bootloader runs,
// the application endpoint is silent and the bootloader endpoint answers.
class SimProgrammable {
public:
    SimProgrammable(std::string name, Framing appFraming, SimIdentity identity);
    virtual ~SimProgrammable() = default;
    SimProgrammable(const SimProgrammable&) = delete;
    SimProgrammable& operator=(const SimProgrammable&) = delete;

    bool present = true;
    bool inBootloader = false;
    SimIdentity identity;

    SimDevice& App() { return app_; }
    SimDevice& Boot() { return boot_; }

    // The information answers' payload after the command code, by release.
    virtual Bytes TestPayload() const = 0;
    virtual Bytes InfoPayload() const = 0;
    Bytes BootTestPayload() const;
    Bytes BootInfoPayload() const;

    // The bootloader's commands beyond its identity (SimBootloader.h).
    std::shared_ptr<SimBootloader> bootloader;
    // Called when the bootloader starts the application: the firmware comes up fresh.
    std::function<void()> onApplicationStart;

private:
    SimDevice app_;
    SimDevice boot_;
};

// The gas injection controller: C3/D3. Test answer grows at "B", information answer at "D"
// and "F".
class SimController : public SimProgrammable {
public:
    SimController();
    Bytes TestPayload() const override;
    Bytes InfoPayload() const override;

    // The command set beyond the identity (SimTesk.h).
    std::shared_ptr<SimTeskController> tesk;
    // The analog in/out extension behind it (SimAIO.h).
    std::shared_ptr<SimAIO> aio;
};

// The OBD adapter: CRC-16 requests C4, answers D4. Information answer grows at "B" and "C".
class SimAdapter : public SimProgrammable {
public:
    SimAdapter();
    Bytes TestPayload() const override;
    Bytes InfoPayload() const override;

    // The actions beyond the identity (SimAdapterActions.h).
    std::shared_ptr<SimAdapterActions> actions;
};

// The first-generation adapter: one fixed answer to its probe C2 01 01 CRC.
class SimAdapterV1 {
public:
    SimAdapterV1();
    bool present = false;
    uint8_t answer1 = 0x11;
    uint8_t answer2 = 0x22;
    SimDevice& Probe() { return probe_; }

private:
    SimDevice probe_;
};

} // namespace tesk::sim
