#pragma once
// The controller's command set beyond its identity: settings blocks that writes store and reads
// return, the readings and test answers, the actions with their effect on the simulated state,
// and the baud-rate change. Installed into the controller's command table when it is created.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Simulator/SimDevice.h"
#include "Simulator/SimTeskEngine.h"
#include "Tesk/TeskBlockLayout.h"

namespace tesk::sim {

class SimController;

class SimTeskController {
public:
    explicit SimTeskController(SimController& controller);

    // The stored data of a block (without the block number), by the read code that returns it.
    // A block never written reads as zeros of the length the controller's release answers with.
    Bytes Block(uint8_t readCode, int block = 0) const;
    void SetBlock(uint8_t readCode, int block, Bytes data);
    // Payload length the controller answers a read with, by release (block number excluded).
    size_t DefaultBlockLength(uint8_t readCode) const;

    // State the actions and test answers show; tests set and read it directly.
    uint8_t workType = 0;              // RealSystemWorkType: 1 calibration, 2 auto-setup, 3 injector test, 4 both
    uint8_t systemState = 5;
    uint16_t rpm = 850;
    bool locked = false;
    uint16_t lockCode = 0;
    uint8_t softwareMarkers = 0;
    uint8_t relayEmulatorMask = 0;
    uint8_t emulatorsMask = 0;
    uint8_t valvePin = 0;
    uint8_t transistorEmulatorMask = 0;
    uint8_t injectorTestCylinders = 0;
    uint16_t camshaftRpm = 0;
    uint8_t testModeResult = 0;        // answer byte 4 of the test-mode actions
    Bytes testModeState = Bytes(10, 0); // answer bytes 4..13 of GET_STATE (byte 7 = global result)
    Bytes panelInfo = Bytes(11, 0);    // answer bytes 4..14 of the panel information
    Bytes atdValues = Bytes(24, 0);    // answer bytes 3..26 of the analog raw values
    Bytes gasInjTestTail = Bytes(53, 0); // answer bytes 13..65 of the injector test readings
    // The injector efficiency test the start action runs: every test readings answer moves it on
    // by stepPerAnswer per cent, testing the selected injectors one after another; at the end it
    // reports counts (for the selected injectors) and leaves the finished flag set.
    // Until the first start the stored tail is answered as it is.
    struct InjectorTest {
        bool started = false;
        int progress = 0;
        int stepPerAnswer = 5;
        // Above 0: the test takes this long on the engine's clock instead of stepPerAnswer.
        double seconds = 0;
        double startedAt = 0;
        bool finished = false;
        uint8_t activeInjector = 0;
        std::array<uint16_t, 8> counts{100, 100, 100, 100, 100, 100, 100, 100};
        uint16_t pcolHundredths = 45;
        uint16_t tredHundredths = 6000;
    } injectorTest;
    uint8_t acceptAnswer = 0xA5;       // answer byte 4 of start/stop actions
    uint8_t acceptedBaudRate = 0;      // the last baud-rate code accepted, 0 none
    uint32_t lastComputerCode = 0;     // what the last readings request carried
    uint32_t lastDateTime = 0;
    std::vector<int> actions;          // every action received, in order
    // The RGB panel's LED test the last test action started (0x04 bright, 0x08 dark, bits of
    // RealPanelRGBhelper1), shown for this many more readings answers.
    uint8_t panelLedTest = 0;
    int panelLedTestReadings = 0;
    static constexpr int kPanelLedTestReadings = 20;
    SimTeskEngine engine;              // moves the readings while running
    // The auto-setup and auto-calibration the start actions begin: each readings answer moves
    // them on by themselves until the work type is back to 0.
    struct Procedure {
        int readingsPerPhase = 10;        // readings answers the configuration or calibration phase takes
        double secondsPerPhase = 0;       // above 0: each phase takes this long on the engine's clock instead
        double phaseStartedAt = 0;
        uint8_t setupEndStatus = 1;       // RealAutoSetupStatus at the end (1 OK, 2 calibration error)
        uint8_t calibrationEndStatus = 1; // RealCalibrationStatus at the end (1 OK, 3..6 the errors)
        bool stalled = false;             // the steps stand still (the work type stays)
        bool refuseConfiguration = false; // configuration writes are answered with an error
        bool shown = false;               // a procedure ran: its fields are in the readings
        int setupStep = 0, calibrationStep = 0;
        uint8_t setupState = 0, setupStatus = 0, calibrationState = 0, calibrationStatus = 0;
        int readings = 0;                 // readings answers in the current phase
    } procedure;
    bool recordChanges = true;         // settings writes enter the list of changes
    // Procedures of a real car's length: a few minutes of auto-setup, calibration and injector test.
    void UseRealDurations();
    // Every write request received, by write code (tests count how often a block was written).
    std::map<uint8_t, int> writes;

    // ---- the maps a driving car fills: the controller learns points as the engine runs
    // Points learned so far of the petrol (0) and gas (1) base maps; the readings report them as
    // the last map points.
    int mapPoints[2] = {0, 0};
    // Points of the petrol (0) and gas (1) maps learned while the program does not follow that
    // map (it reads the petrol map on petrol with the conditions for gas met, state 3, and the
    // gas map on gas, state 5). Leaving the fuel with such points raises the map's flag in the
    // readings once (RealBitsInfoToSoft 0x02 petrol, 0x01 gas), which makes the program read the
    // whole map.
    int unseenPoints[2] = {0, 0};
    uint8_t mapFlags = 0; // raised in the next readings answer
    // Points learned of the RPM maps 2000 .. 6000 rpm, petrol (0) and gas (1).
    int rpmMapPoints[2][5] = {};
    // While set the car drives and the controller learns: with the engine running, one point a
    // second of the map of the fuel in use; with the engine stopped, one point of every map per
    // readings request.
    bool driving = false;
    // Learns the next point of both base maps and of both RPM maps of the engine speed; false
    // when those maps are full.
    bool DriveStep() { return DriveStep(true, true); }
    // The same for the petrol maps, the gas maps or both.
    bool DriveStep(bool learnPetrol, bool learnGas);
    // A map point record as the controller learns it (Tb ticks, rpm class, pcol class).
    static Bytes MapRecord(bool gas, int point);

private:
    Reply Read(const Request& r, uint8_t readCode);
    Reply Write(const Request& r, uint8_t readCode, bool hasBlock);
    Reply Readings(const Request& r);
    // The injector test readings answer (payload from byte 3); moves a running test on.
    Bytes InjectorTestReadings();
    Reply Action(const Request& r);
    void ClearBlocks(uint8_t readCode);
    // Stores one field of a block by its layout; a field the release's block lacks is left out.
    void PutField(uint8_t readCode, const TeskBlockLayout& layout, const std::string& name, int64_t value);
    // Calibration, model, diagnostics, session and RGB-panel blocks (SimTeskSettings.cpp): the
    // factory content (empty for other blocks), the answer of the release, what a write stores.
    Bytes FactoryBlock(uint8_t readCode) const;
    Bytes ReleaseAnswer(uint8_t readCode, Bytes stored) const;
    Bytes StoreWritten(uint8_t readCode, const Bytes& payload);
    void ClearErrors();   // occurrences and actual errors; the error settings stay
    void NoteChange();
    // The learned maps' last points and counts into a readings payload.
    void PutMapCounts(Bytes& readings) const;
    void StartProcedure(uint8_t type);
    void StopProcedure();
    void ProcedureStep();
    void PutProcedure(Bytes& readings) const;

    SimController& controller_;
    std::map<uint16_t, Bytes> blocks_;
    // Moves the learning of the running car on to the engine's time, on the fuel it ran on.
    void LearnWhileRunning(bool onGas, uint8_t state);
    // The emulators and the valve follow the fuel the engine switches to; the test actions set
    // them in between (outputsSet: reported even while the engine stands).
    void PutOutputs(Bytes& readings);
    double learnedUntil_ = -1; // engine time up to which the running car has learned; -1 not driving
    int lastFuel_ = -1;        // the engine's fuel at the last readings: 0 petrol, 1 gas, -1 none yet
    bool outputsSet_ = false;
};

} // namespace tesk::sim
