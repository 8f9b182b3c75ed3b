#include "Simulator/SimControl.h"
#include "Simulator/SimTesk.h"
#include "Simulator/Simulator.h"
#include "Tesk/TeskBlockLayout.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskReadingsBlock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tesk;
using namespace tesk::sim;

namespace {

struct SimTeskFixture : ::testing::Test {
    Simulator sim;
    SimTeskController& tesk() { return *sim.Controller().tesk; }
    Bytes Ask(uint8_t code, Bytes payload = {}) { return sim.Exchange(BuildRequest(ControllerFraming(), code, payload)); }
    // The answer's payload after the command code, or empty for anything but an answer to code.
    Bytes Payload(const Bytes& answer, uint8_t code) {
        if (answer.size() < 4 || answer[0] != 0xD3 || answer[2] != code || answer[1] != answer.size()) return {};
        return Bytes(answer.begin() + 3, answer.end() - 1);
    }
};

} // namespace

TEST_F(SimTeskFixture, AWrittenBlockIsReadBack) {
    Bytes block{2};
    for (int i = 0; i < 81; ++i) block.push_back(static_cast<uint8_t>(i));
    Bytes written = Payload(Ask(cmdTeskWriteMapPetrolBlock, block), cmdTeskWriteMapPetrolBlock);
    // The answer carries the block and its 20 records; the request's count byte is not stored.
    ASSERT_EQ(written.size(), 81u);
    EXPECT_EQ(written[0], 2);
    EXPECT_EQ(Payload(Ask(cmdTeskReadMapPetrolBlock, {2}), cmdTeskReadMapPetrolBlock), written);
    // Another block is untouched; a block outside the enumeration is refused.
    EXPECT_EQ(Payload(Ask(cmdTeskReadMapPetrolBlock, {1}), cmdTeskReadMapPetrolBlock).size(), 81u);
    EXPECT_EQ(Ask(cmdTeskReadMapPetrolBlock, {4})[2], 0xEE);

    Bytes model(68, 7);
    Ask(cmdTeskWriteModel, model);
    EXPECT_EQ(Payload(Ask(cmdTeskReadModel), cmdTeskReadModel), model);
}

TEST_F(SimTeskFixture, CommandsOfNewerReleasesAreUnknownToOlderFirmware) {
    sim.Controller().identity.release = 'E';
    EXPECT_EQ(Ask(cmdTeskChangeBaudRate, {4})[2], 0xEE);
    EXPECT_EQ(Ask(cmdTeskReadConfigRGBPanel)[2], 0xEE);
    sim.Controller().identity.release = 'F';
    EXPECT_EQ(Payload(Ask(cmdTeskChangeBaudRate, {4}), cmdTeskChangeBaudRate), Bytes{0xA5});
    EXPECT_EQ(tesk().acceptedBaudRate, 4);
    EXPECT_EQ(Payload(Ask(cmdTeskChangeBaudRate, {9}), cmdTeskChangeBaudRate), Bytes{0x00});
}

TEST_F(SimTeskFixture, ActionsChangeTheState) {
    tesk().SetBlock(cmdTeskReadMapPetrolBlock, 1, Bytes(80, 9));
    EXPECT_EQ(Payload(Ask(cmdTeskDoAction, {doACT_APP_clearMapPetrol}), cmdTeskDoAction), Bytes{doACT_APP_clearMapPetrol});
    EXPECT_EQ(tesk().Block(cmdTeskReadMapPetrolBlock, 1), Bytes(80, 0));

    EXPECT_EQ(Payload(Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_START, 0x0F}), cmdTeskDoAction),
              (Bytes{doACT_APP_gasInjectorsTest_START, 0xA5}));
    EXPECT_EQ(tesk().workType, 3);
    EXPECT_EQ(Payload(Ask(cmdTeskGetGasInjEffTestReadings), cmdTeskGetGasInjEffTestReadings).size(), 63u);

    Ask(cmdTeskDoAction, {doACT_APP_lockDevice, 0x04, 0xD2});
    EXPECT_TRUE(tesk().locked);
    EXPECT_EQ(Payload(Ask(cmdTeskDoAction, {doACT_APP_unLockDevice, 0, 1}), cmdTeskDoAction), (Bytes{doACT_APP_unLockDevice, 1}));
    EXPECT_EQ(Payload(Ask(cmdTeskDoAction, {doACT_APP_unLockDevice, 0x04, 0xD2}), cmdTeskDoAction), (Bytes{doACT_APP_unLockDevice, 0}));
    EXPECT_FALSE(tesk().locked);

    // The next inspection lands in the list of changes; the counters' clear lands in the readings.
    Ask(cmdTeskDoAction, {doACT_APP_setNextInspection, 3, 0x27, 0x10});
    const Bytes changes = Payload(Ask(cmdTeskGetChangesList), cmdTeskGetChangesList);
    ASSERT_EQ(changes.size(), 52u);
    EXPECT_EQ(Bytes(changes.begin() + 49, changes.end()), (Bytes{3, 0x27, 0x10}));
    tesk().engine.running = false; // the stored readings, not the moving engine's
    tesk().SetBlock(cmdTeskGetReadings, 0, Bytes(161, 9));
    Ask(cmdTeskDoAction, {doACT_APP_clearNumberOfResets});
    Ask(cmdTeskDoAction, {doACT_APP_clearRealHighestTempPCBerature});
    const Bytes readings = Payload(Ask(cmdTeskGetReadings, Bytes(8, 0)), cmdTeskGetReadings);
    EXPECT_EQ(std::count(readings.begin(), readings.end(), 0), 3);
}

TEST_F(SimTeskFixture, ReadingsRecordTheComputerCodeAndDateTime) {
    Bytes answer = Payload(Ask(cmdTeskGetReadings, {0x12, 0x34, 0x56, 0x78, 0x7E, 0x4A, 0xD3, 0x9E}), cmdTeskGetReadings);
    EXPECT_EQ(answer.size(), 161u);
    EXPECT_EQ(tesk().lastComputerCode, 0x12345678u);
    EXPECT_EQ(tesk().lastDateTime, 0x7E4AD39Eu);
    sim.Controller().identity.release = 'A';
    EXPECT_EQ(Payload(Ask(cmdTeskGetReadings, Bytes(8, 0)), cmdTeskGetReadings).size(), 111u);
    EXPECT_EQ(Payload(Ask(cmdTeskGetATDreadings), cmdTeskGetATDreadings).size(), 14u);
}

// The driving car: the controller learns the map of the fuel in use, a point a second, and
// reports the points learned and its state (3 on petrol with the conditions for gas met, 5 on gas).
TEST_F(SimTeskFixture, ADrivingCarLearnsTheMapOfItsFuel) {
    double now = 60; // warm, the conditions for gas met
    tesk().engine.clock = [&now] { return now; };
    tesk().driving = true;
    struct Reading {
        int state, petrolPoints, gasPoints;
        bool operator==(const Reading&) const = default;
    };
    auto readings = [this] {
        const Bytes p = Payload(Ask(cmdTeskGetReadings, Bytes(8, 0)), cmdTeskGetReadings);
        auto at = [&p](const char* name) {
            const TeskBlockField* f = FindTeskField(TeskReadingsLayout(), name);
            return f && f->offset < p.size() ? p[f->offset] : -1;
        };
        return Reading{at("RealSystemState"), at("RealLastPetrolMapPointIdx"), at("RealLastGasMapPointIdx")};
    };
    tesk().engine.forcePetrol = true;
    EXPECT_EQ(readings(), (Reading{3, 0, 0})); // the first readings start the learning
    now = 65.5;
    EXPECT_EQ(readings(), (Reading{3, 5, 0}));
    EXPECT_EQ(tesk().Block(cmdTeskReadMapPetrolBlock, 0)[4 * 4 + 2], SimTeskController::MapRecord(false, 4)[2]);

    // The time up to the switch was driven on petrol: it fills the petrol map, not the gas map.
    tesk().engine.forcePetrol = false;
    now = 68;
    EXPECT_EQ(readings(), (Reading{5, 8, 0}));
    now = 71;
    EXPECT_EQ(readings(), (Reading{5, 8, 3}));
    now = 10000; // a clock far ahead learns no more than the map holds
    EXPECT_EQ(readings(), (Reading{5, 8, 80}));
}

// The program follows the petrol map only on petrol with the conditions for gas met (state 3):
// petrol points learned before them raise the petrol map's flag once, when the car leaves petrol.
// The emulators and the valve follow the fuel, and what the program sets shows in the readings.
TEST_F(SimTeskFixture, ReadingsTellTheMapsFlagsTheEmulatorsAndTheValve) {
    double now = 0; // cold: on petrol before the conditions for gas
    tesk().engine.clock = [&now] { return now; };
    tesk().driving = true;
    auto at = [this](const char* name) {
        const Bytes p = Payload(Ask(cmdTeskGetReadings, Bytes(8, 0)), cmdTeskGetReadings);
        const TeskBlockField* f = FindTeskField(TeskReadingsLayout(), name);
        return f && f->offset < p.size() ? p[f->offset] : -1;
    };
    EXPECT_EQ(at("RealSystemState"), 1);
    EXPECT_EQ(at("RealEmulatorsOnOffMask"), 0);
    EXPECT_EQ(at("RealValvePin"), 0);
    now = 5;
    EXPECT_EQ(at("RealBitsInfoToSoft") & 0x03, 0);
    EXPECT_GT(tesk().mapPoints[0], 0);
    now = 120; // warm: on gas
    EXPECT_EQ(at("RealBitsInfoToSoft") & 0x03, 0x02);
    EXPECT_EQ(at("RealBitsInfoToSoft") & 0x03, 0); // once
    EXPECT_EQ(at("RealSystemState"), 5);
    EXPECT_EQ(at("RealEmulatorsOnOffMask"), 0xFF);
    EXPECT_EQ(at("RealValvePin"), 1);
    // The other tests' actions: cylinder 2 on petrol, the valve closed.
    Ask(cmdTeskDoAction, {doACT_APP_setGasEmulatorState, 0xFD});
    Ask(cmdTeskDoAction, {doACT_APP_setGasValveState, 0});
    EXPECT_EQ(at("RealEmulatorsOnOffMask"), 0xFD);
    EXPECT_EQ(at("RealValvePin"), 0);
}

TEST_F(SimTeskFixture, TheEngineSwitchesToGasByTheStoredConfigurationAndBackOnRequest) {
    double t = 0;
    tesk().engine.clock = [&t] { return t; };
    auto reading = [&](const char* name) {
        const Bytes p = Payload(Ask(cmdTeskGetReadings, Bytes(8, 0)), cmdTeskGetReadings);
        const TeskBlockField* f = FindTeskField(TeskReadingsLayout(), name);
        int v = 0;
        for (int i = 0; i < f->width; ++i) v = v << 8 | p.at(f->offset + i);
        return v;
    };
    // A cold start runs on petrol; warm, past the delay and above the speed, it switches to gas.
    EXPECT_EQ(reading("RealSystemState"), 1);
    EXPECT_EQ(reading("RealTimeLPG_1"), 0);
    EXPECT_GT(reading("RealTimePetrol_1"), 0);
    const int coldTred = reading("RealTred");
    t = 200;
    EXPECT_GT(reading("RealTred"), coldTred);
    EXPECT_EQ(reading("RealSystemState"), 5);
    EXPECT_GT(reading("RealTimeLPG_1"), 0);
    EXPECT_GT(reading("RealWorkTimeOnGas"), 0);
    // Cylinders beyond the configured four stay silent.
    EXPECT_EQ(reading("RealTimePetrol_5"), 0);

    // To petrol on request, back to gas when the conditions are asked for again.
    Ask(cmdTeskDoAction, {doACT_APP_toPetrolImmediately});
    EXPECT_EQ(reading("RealSystemState"), 3) << "on petrol with the conditions for gas met";
    Ask(cmdTeskDoAction, {doACT_APP_toGasWithConditions});
    EXPECT_EQ(reading("RealSystemState"), 5);
    // Petrol asked for before a settings write or a firmware update does not outlast them: the
    // written configuration and the restarted firmware switch over by the stored conditions again.
    Ask(cmdTeskDoAction, {doACT_APP_toPetrolImmediately});
    Ask(cmdTeskWriteConfiguration, tesk().Block(cmdTeskReadConfiguration));
    EXPECT_EQ(reading("RealSystemState"), 5);
    Ask(cmdTeskDoAction, {doACT_APP_toPetrolImmediately});
    sim.Controller().inBootloader = true;
    sim.Exchange(BuildRequest(BootloaderFraming(), kCmdGoToBootloader));
    ASSERT_FALSE(sim.Controller().inBootloader);
    EXPECT_EQ(reading("RealSystemState"), 5);
    // A started injector test shows as the work type.
    Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_START, 0x0F});
    EXPECT_EQ(reading("RealSystemWorkType"), 3);
    Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_STOP});
    EXPECT_EQ(reading("RealSystemWorkType"), 0);

    // A switching temperature the vaporizer never reaches, written and stored: petrol from the start.
    Bytes config = tesk().Block(cmdTeskReadConfiguration);
    const TeskBlockField* temp = FindTeskField(TeskConfigLayout(), "ConfigSwitchingTemp");
    config[temp->offset] = 0x27; // 100.00 C.deg
    config[temp->offset + 1] = 0x10;
    config.resize(kTeskConfigPayload, 0);
    Ask(cmdTeskWriteConfiguration, config);
    tesk().engine = SimTeskEngine{};
    tesk().engine.clock = [&t] { return t; };
    EXPECT_EQ(reading("RealSystemState"), 1);
}

namespace {

struct ProcedureReading {
    int workType, setupState, setupStatus, setupStep, calibrationState, calibrationStatus, calibrationStep;
};

ProcedureReading ReadProcedure(const Bytes& readings) {
    auto get = [&readings](const char* name) {
        const TeskBlockField* f = FindTeskField(TeskReadingsLayout(), name);
        int v = 0;
        for (int i = 0; i < f->width; ++i) v = v << 8 | readings[f->offset + static_cast<size_t>(i)];
        return v;
    };
    return {get("RealSystemWorkType"),   get("RealAutoSetupState"),    get("RealAutoSetupStatus"),
            get("RealAutoSetupStep"),    get("RealCalibrationState"),  get("RealCalibrationStatus"),
            get("RealCalibrationStep")};
}

} // namespace

TEST_F(SimTeskFixture, AnAutoSetupWithCalibrationRunsByItselfToItsEnd) {
    tesk().procedure.readingsPerPhase = 4;
    Ask(cmdTeskDoAction, {doACT_APP_autoSetupWithAutoCalibration_START});
    std::vector<ProcedureReading> seen;
    for (int i = 0; i < 12; ++i) seen.push_back(ReadProcedure(Payload(Ask(cmdTeskGetReadings), cmdTeskGetReadings)));
    // The factory session has 20 configuration and 300 calibration steps.
    EXPECT_EQ(seen[0].workType, 4);
    EXPECT_EQ(seen[0].setupStep, 5);
    EXPECT_EQ(seen[3].setupState, 7); // the calibration phase follows the configuration
    EXPECT_EQ(seen[3].setupStep, 20);
    EXPECT_EQ(seen[4].calibrationStep, 75);
    EXPECT_EQ(seen[6].workType, 4);
    const ProcedureReading end = seen[7];
    EXPECT_EQ(end.workType, 0);
    EXPECT_EQ(end.setupState, 8);
    EXPECT_EQ(end.setupStatus, 1);
    EXPECT_EQ(end.calibrationState, 18);
    EXPECT_EQ(end.calibrationStatus, 1);
    EXPECT_EQ(end.calibrationStep, 300);
    EXPECT_EQ(seen[11].workType, 0);
}

TEST_F(SimTeskFixture, AProcedureEndsInTheChosenStatusStallsOrStopsOnRequest) {
    std::string reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "procedure calibration-status 4", reply)) << reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "procedure readings 2", reply)) << reply;
    EXPECT_FALSE(ApplyControlLine(sim, nullptr, "procedure colour 2", reply));
    Ask(cmdTeskDoAction, {doACT_APP_autoCalibration_START});
    Ask(cmdTeskGetReadings);
    ProcedureReading r = ReadProcedure(Payload(Ask(cmdTeskGetReadings), cmdTeskGetReadings));
    EXPECT_EQ(r.workType, 0);
    EXPECT_EQ(r.calibrationState, 19);
    EXPECT_EQ(r.calibrationStatus, 4);

    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "procedure stall 1", reply));
    Ask(cmdTeskDoAction, {doACT_APP_autoSetup_START});
    for (int i = 0; i < 5; ++i) Ask(cmdTeskGetReadings);
    r = ReadProcedure(Payload(Ask(cmdTeskGetReadings), cmdTeskGetReadings));
    EXPECT_EQ(r.workType, 2);
    EXPECT_EQ(r.setupStep, 0);
    Ask(cmdTeskDoAction, {doACT_APP_autoSetup_STOP});
    r = ReadProcedure(Payload(Ask(cmdTeskGetReadings), cmdTeskGetReadings));
    EXPECT_EQ(r.workType, 0);
    EXPECT_EQ(r.setupState, 9);

    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "procedure refuse-config 1", reply));
    EXPECT_EQ(Ask(cmdTeskWriteConfiguration, tesk().Block(cmdTeskReadConfiguration))[2], 0xEE);
}

TEST_F(SimTeskFixture, TheInjectorTestRunsByItselfAndReportsTheChosenCounts) {
    std::string reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "injtest counts 100 100 110 90", reply)) << reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "injtest step 30", reply)) << reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "injtest pcol 0.62", reply)) << reply;
    EXPECT_FALSE(ApplyControlLine(sim, nullptr, "injtest counts 100 x", reply));
    Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_START, 0x0B}); // injectors 1, 2 and 4
    // Payload index = answer byte - 3.
    const auto test = [this] { return Payload(Ask(cmdTeskGetGasInjEffTestReadings), cmdTeskGetGasInjEffTestReadings); };
    const auto count = [](const Bytes& p, int i) { return p[static_cast<size_t>(47 + 2 * i)] << 8 | p[static_cast<size_t>(48 + 2 * i)]; };
    Bytes p = test();
    ASSERT_EQ(p.size(), 63u);
    EXPECT_EQ(p[0], 3);          // work type: injector test
    EXPECT_EQ(p[4] << 8 | p[5], 62);
    EXPECT_EQ(p[14], 30);        // progress
    EXPECT_EQ(p[11], 0);         // under test: injector 1 (a third of three)
    EXPECT_EQ(p[12], 0x0B);
    EXPECT_EQ(p[13], 0);         // not finished
    EXPECT_EQ(count(p, 0), 0);
    p = test();
    EXPECT_EQ(p[11], 1);         // 60 %: injector 2
    test();
    p = test();                  // 99 %: over
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[13], 1);
    EXPECT_EQ(p[14], 99);
    EXPECT_EQ(count(p, 0), 100);
    EXPECT_EQ(count(p, 1), 100);
    EXPECT_EQ(count(p, 2), 0);   // not selected
    EXPECT_EQ(count(p, 3), 90);
    EXPECT_EQ(tesk().actions.back(), doACT_APP_gasInjectorsTest_START);

    // A stop ends a running test without finishing it.
    Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_START, 0x01});
    test();
    Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_STOP});
    p = test();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[13], 0);
}

// As long as in a car: each procedure phase and the injector test take their seconds on the
// engine's clock, however often the program asks; at the test's end the car, put on petrol for
// it, goes back to gas.
TEST_F(SimTeskFixture, ProceduresOfRealDurationsRunOnTheClock) {
    double now = 120;
    tesk().engine.clock = [&now] { return now; };
    std::string reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "procedure seconds 60", reply)) << reply;
    ASSERT_TRUE(ApplyControlLine(sim, nullptr, "injtest seconds 40", reply)) << reply;
    Ask(cmdTeskDoAction, {doACT_APP_autoSetup_START});
    for (int i = 0; i < 50; ++i) Ask(cmdTeskGetReadings);
    now = 150;
    ProcedureReading r = ReadProcedure(Payload(Ask(cmdTeskGetReadings), cmdTeskGetReadings));
    EXPECT_EQ(r.workType, 2);
    EXPECT_EQ(r.setupStep, 10); // half of the 20 steps
    now = 180;
    r = ReadProcedure(Payload(Ask(cmdTeskGetReadings), cmdTeskGetReadings));
    EXPECT_EQ(r.workType, 0);
    EXPECT_EQ(r.setupStatus, 1);

    Ask(cmdTeskDoAction, {doACT_APP_toPetrolImmediately});
    Ask(cmdTeskDoAction, {doACT_APP_gasInjectorsTest_START, 0x0F});
    const auto test = [this] { return Payload(Ask(cmdTeskGetGasInjEffTestReadings), cmdTeskGetGasInjEffTestReadings); };
    for (int i = 0; i < 50; ++i) test();
    now = 200;
    EXPECT_EQ(test()[14], 50); // progress
    EXPECT_TRUE(tesk().engine.forcePetrol);
    now = 220;
    const Bytes end = test();
    EXPECT_EQ(end[0], 0);
    EXPECT_EQ(end[13], 1); // finished
    EXPECT_FALSE(tesk().engine.forcePetrol);
}
