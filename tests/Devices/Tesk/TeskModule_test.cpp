// The controller module's life cycle against the simulated controller on an in-memory port: the
// initial read by release, the polling step by options and change flags, the bootloader mode,
// the write of all parameters and the factory settings, the settings-file sections, the recorder
// channels and the gas times the model drives.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeLogicServices.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "Tesk/TeskReadingsBlock.h"
#include "TeskMemoryRig.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;
using Codes = std::vector<int>;

// Each test starts with the simulated engine stopped. The module member refers to the rig's
// module, so tests drive the same object the rig connects.
class TeskModuleLifeCycle : public ::testing::Test, public TeskMemoryRig {
protected:
    TeskModuleLifeCycle() : module(*TeskMemoryRig::module) { Sim().engine.running = false; }
    // After the rig's connect, the manager is also marked compatible, so the manager and the
    // module agree before any step.
    void Connect(char release) {
        TeskMemoryRig::Connect(release);
        ASSERT_TRUE(module.ModuleCompatible());
        manager.SetDeviceCompatible(true);
    }
    // The command codes sent, each once, in the order of their first request.
    Codes Sequence() const {
        // Byte 2 of each request is its command code, and shorter frames are skipped. A code sent
        // twice appears once, at its first request; the calibration write that SetFactorySettings
        // sends twice is listed once.
        Codes codes;
        for (const Bytes& r : sent)
            if (r.size() > 2 && std::find(codes.begin(), codes.end(), r[2]) == codes.end()) codes.push_back(r[2]);
        return codes;
    }
    // The actions sent, in order.
    Codes Actions() const {
        Codes actions;
        // Byte 3 of each DoAction request is the action code; unlike Sequence, repeats are kept.
        for (const Bytes& r : Sent(cmdTeskDoAction))
            if (r.size() > 3) actions.push_back(r[3]);
        return actions;
    }
    // The controller's readings from now on carry these bits.
    void Raise(const char* byteName, uint8_t mask) {
        // The mask is ORed into the named byte of the simulated readings, keeping its other bits.
        // Every later readings poll carries it until the block is replaced.
        Bytes readings = Sim().Block(cmdTeskGetReadings);
        readings[FindTeskField(TeskReadingsLayout(), byteName)->offset] |= mask;
        Sim().SetBlock(cmdTeskGetReadings, 0, readings);
    }
    // One polling step with these options.
    void Step(TThreadOptions options) {
        // The refresh flags are queried and the sent log is cleared before the step, so the checks
        // after it concern this step alone.
        manager.SetThreadOptions(options);
        manager.ForceRefreshUIRequired();
        manager.UpdateUIRequired();
        sent.clear();
        module.TimerThreadWorkStep();
    }

    TModuleTesk& module;
};

} // namespace

TEST_F(TeskModuleLifeCycle, InitialReadTakesTheBlocksOfTheRelease) {
    const Codes common = {cmdTeskGetInfo,          cmdTeskGetSessionVariables,    cmdTeskGetReadings,
                          cmdTeskReadConfiguration, cmdTeskReadCalibrationParams, cmdTeskReadModel,
                          cmdTeskReadMapPetrolBlock, cmdTeskGetMapGasBlock,       cmdTeskReadCorrectionBlock,
                          cmdTeskReadDiagnosticParams, cmdTeskReadActualEepromErrors, cmdTeskGetFreezeFrames,
                          cmdTeskReadRpmMapPetrolBlock, cmdTeskGetRpmMapGasBlock, cmdTeskReadAdaptCorrsB1,
                          cmdTeskGetChangesList};
    // Each release adds its blocks to those of the releases before it; the character comparison
    // makes 'C' include the 'B' set.
    const Codes releaseB = {cmdTeskGetGasInjEffTestReadings, cmdTeskReadMapCorrsRanges, cmdTeskReadMapCorrsValuesB1Block,
                            cmdTeskReadMapCorrsValuesB2Block};
    const Codes releaseC = {cmdTeskReadOBDAdaptTableB1, cmdTeskReadOBDAdaptTableB2};
    for (char release : {'A', 'B', 'C'}) {
        Connect(release);
        // Set beforehand so the expectation below shows that the initial read clears it.
        module.WriteSettingsPerformed = true;
        module.ReadInitParameters();
        Codes expected = common;
        if (release >= 'B') expected.insert(expected.end(), releaseB.begin(), releaseB.end());
        if (release >= 'C') expected.insert(expected.end(), releaseC.begin(), releaseC.end());
        EXPECT_EQ(Sequence(), expected) << release;
        EXPECT_FALSE(module.WriteSettingsPerformed) << release;
        EXPECT_TRUE(Errors().empty()) << release;
    }
    // The tester reads the identity and the session only.
    Connect('K');
    // With the tester skipping execution, only the identity and the session variables are read.
    manager.SetTesterSkipExecute(true);
    module.ReadInitParameters();
    EXPECT_EQ(Sequence(), (Codes{cmdTeskGetInfo, cmdTeskGetSessionVariables}));
}

TEST_F(TeskModuleLifeCycle, InitialReadRaisesTheWrongPanelWarning) {
    Connect('K');
    // Bit 0x01 of this readings byte raises the wrong-panel flag during the initial read; exchange
    // reads it and clears it in one step.
    Raise("RealPanelRGBhelper1", 0x01);
    module.ReadInitParameters();
    EXPECT_TRUE(module.ShowWrongPanelDialog.exchange(false));
}

TEST_F(TeskModuleLifeCycle, PollingStepReadsWhatOptionsAndFlagsAsk) {
    enum Refresh { None, Force, Update };
    struct Case {
        const char* what;
        char release;
        TThreadOptions options;
        const char* flagByte; // raised in the readings, or none
        uint8_t mask;
        Codes codes;
        Refresh refresh;
    };
    // The configuration flag 0x40 reads the configuration and, from release J, the RGB panel
    // configuration, asking for a forced refresh. The errors flag 0x20 reads errors only when the
    // errors option is on, asking for an update instead. The pressure-corrections flag reads its
    // block without any refresh.
    const TThreadOptions readings{optRealVariables};
    const Case cases[] = {
        {"readings alone", 'K', readings, nullptr, 0, {cmdTeskGetReadings}, None},
        {"no option, no flag", 'K', {}, nullptr, 0, {}, None},
        {"configuration changed", 'K', readings, "RealBitsInfoToSoft", 0x40,
         {cmdTeskGetReadings, cmdTeskReadConfiguration, cmdTeskReadConfigRGBPanel}, Force},
        {"configuration changed before J", 'E', readings, "RealBitsInfoToSoft", 0x40,
         {cmdTeskGetReadings, cmdTeskReadConfiguration}, Force},
        {"model changed", 'K', readings, "RealBitsInfoToSoft", 0x04, {cmdTeskGetReadings, cmdTeskReadModel}, Force},
        {"errors changed, page not showing them", 'K', readings, "RealBitsInfoToSoft", 0x20, {cmdTeskGetReadings}, None},
        {"errors changed", 'K', {optRealVariables, optErrorsCodes}, "RealBitsInfoToSoft", 0x20,
         {cmdTeskGetReadings, cmdTeskReadActualEepromErrors, cmdTeskGetFreezeFrames}, Update},
        {"map adaptation changed", 'K', readings, "RealBitsInfoToSoft", 0x80,
         {cmdTeskGetReadings, cmdTeskReadCalibrationParams, cmdTeskReadAdaptCorrsB1}, Force},
        {"OBD adaptation changed", 'C', readings, "RealBitsInfoToSoft2", 0x40,
         {cmdTeskGetReadings, cmdTeskReadCalibrationParams, cmdTeskReadOBDAdaptTableB1, cmdTeskReadOBDAdaptTableB2},
         Force},
        {"pressure corrections changed", 'K', readings, "RealBitsInfoToSoft", 0x08,
         {cmdTeskGetReadings, cmdTeskReadCorrectionBlock}, None},
        {"panel information", 'J', {optRealVariables, optLinPanelInfo}, nullptr, 0,
         {cmdTeskGetReadings, cmdTeskDoAction}, None},
        {"panel information before J", 'I', {optRealVariables, optLinPanelInfo}, nullptr, 0, {cmdTeskGetReadings}, None},
        {"RPM map blocks", 'K', {optMapPetrol3000, optMapGas5000}, nullptr, 0,
         {cmdTeskReadRpmMapPetrolBlock, cmdTeskGetRpmMapGasBlock}, None},
        {"OBD adaptation tables", 'C', {optOBDAdaptTableB1, optOBDAdaptTableB2}, nullptr, 0,
         {cmdTeskReadOBDAdaptTableB1, cmdTeskReadOBDAdaptTableB2}, None},
        {"OBD adaptation tables before C", 'B', {optOBDAdaptTableB1, optOBDAdaptTableB2}, nullptr, 0, {}, None},
        {"map adaptation corrections", 'K', {optMapAdaptCorrs}, nullptr, 0, {cmdTeskReadAdaptCorrsB1}, None},
    };
    for (const Case& c : cases) {
        Connect(c.release);
        // Zeroed readings clear every change flag, so only the bit raised below can trigger reads.
        Sim().SetBlock(cmdTeskGetReadings, 0, Bytes(Sim().DefaultBlockLength(cmdTeskGetReadings), 0));
        // The readings of the step before brought the flag to the UI side.
        if (c.flagByte) Raise(c.flagByte, c.mask);
        // The poll carries the flag into the module before the step that acts on it.
        ASSERT_TRUE(module.GetReadings());
        Step(c.options);
        EXPECT_EQ(Sequence(), c.codes) << c.what;
        EXPECT_EQ(manager.ForceRefreshUIRequired(), c.refresh == Force) << c.what;
        EXPECT_EQ(manager.UpdateUIRequired(), c.refresh == Update) << c.what;
        EXPECT_TRUE(Errors().empty()) << c.what;
    }
    // Each RPM map option reads its own block.
    Connect('K');
    // Both RPM map options in one step each read their own block, with byte 3 selecting it: 1 for
    // optMapPetrol3000 and 3 for optMapGas5000.
    Step({optMapPetrol3000, optMapGas5000});
    ASSERT_EQ(Sent(cmdTeskReadRpmMapPetrolBlock).size(), 1u);
    EXPECT_EQ(Sent(cmdTeskReadRpmMapPetrolBlock)[0][3], 1);
    ASSERT_EQ(Sent(cmdTeskGetRpmMapGasBlock).size(), 1u);
    EXPECT_EQ(Sent(cmdTeskGetRpmMapGasBlock)[0][3], 3);
}

TEST_F(TeskModuleLifeCycle, InjectorTestPollsItsReadingsAlone) {
    Connect('K');
    // Work type 3, with every change flag raised and many options on, still leaves the
    // injector-test readings as the single request of the step.
    Raise("RealSystemWorkType", 3);
    Raise("RealBitsInfoToSoft", 0xFF);
    ASSERT_TRUE(module.GetReadings());
    Step({optRealVariables, optMapPetrol, optErrorsCodes, optGetChangesList, optMapAdaptCorrs, optLinPanelInfo});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][2], cmdTeskGetGasInjEffTestReadings);
}

TEST_F(TeskModuleLifeCycle, ShortExitReadsOnlyReadingsPanelAndAChangedConfiguration) {
    Connect('K');
    // Four change flags are raised, but a short exit reads only the readings, the panel action and
    // the changed configuration. The write flag stays set, so the changes list is read on a later
    // full step.
    Raise("RealBitsInfoToSoft", 0x40 | 0x04 | 0x08 | 0x80);
    ASSERT_TRUE(module.GetReadings());
    module.WriteSettingsPerformed = true;
    manager.SetTimerThreadShortExit(true);
    Step({optRealVariables, optLinPanelInfo, optMapAdaptCorrs, optGetChangesList, optMapPetrol});
    EXPECT_EQ(Sequence(),
              (Codes{cmdTeskGetReadings, cmdTeskDoAction, cmdTeskReadConfiguration, cmdTeskReadConfigRGBPanel}));
    EXPECT_TRUE(module.WriteSettingsPerformed);
}

TEST_F(TeskModuleLifeCycle, ChangesListIsReadOnceAfterAWrite) {
    Connect('K');
    const TThreadOptions options{optRealVariables, optGetChangesList};
    // Without a preceding write, the changes-list option alone requests nothing beyond the
    // readings.
    Step(options);
    EXPECT_EQ(Sequence(), Codes{cmdTeskGetReadings});
    module.WriteSettingsPerformed = true;
    // After a write one step reads the changes list, clears the flag and asks the UI for an
    // update; the next step no longer reads it.
    Step(options);
    EXPECT_EQ(Sequence(), (Codes{cmdTeskGetReadings, cmdTeskGetChangesList}));
    EXPECT_FALSE(module.WriteSettingsPerformed);
    EXPECT_TRUE(manager.UpdateUIRequired());
    Step(options);
    EXPECT_EQ(Sequence(), Codes{cmdTeskGetReadings});
}

TEST_F(TeskModuleLifeCycle, BootloaderModeSendsNothingAndKeepsTheModuleAside) {
    Connect('K');
    manager.SetBootloaderMode(true);
    sent.clear();
    // In bootloader mode neither initialisation nor a polling step sends a frame. The module and
    // the device lose compatibility while the manager stays in bootloader mode.
    module.InitCommunication();
    module.TimerThreadWorkStep();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(module.InternalModuleCompatible());
    EXPECT_TRUE(manager.BootloaderMode());
    EXPECT_FALSE(manager.DeviceCompatible());
}

TEST_F(TeskModuleLifeCycle, WriteAllParametersAndFactorySettings) {
    Connect('K');
    const Codes settings = {cmdTeskWriteConfiguration,    cmdTeskWriteConfigRGBPanel,      cmdTeskWriteCalibrationParams,
                            cmdTeskWriteCorrectionBlock,  cmdTeskWriteDiagnosticParams,    cmdTeskWriteEepromErrors,
                            cmdTeskWriteAdaptCorrsB1,     cmdTeskWriteMapCorrsRanges,      cmdTeskWriteMapCorrsValuesB1Block,
                            cmdTeskWriteMapCorrsValuesB2Block, cmdTeskWriteOBDAdaptTableB1, cmdTeskWriteOBDAdaptTableB2};
    auto writes = [this] {
        Codes codes = Sequence();
        // Actions are checked on their own through Actions, so they are taken out of the write
        // sequence.
        std::erase(codes, cmdTeskDoAction);
        return codes;
    };

    sent.clear();
    module.SetFactorySettings();
    // The factory settings write every settings block, then the model, and the calibration block a
    // second time, while the actions clear the petrol and gas maps and all RPM maps.
    Codes expected = settings;
    expected.push_back(cmdTeskWriteModel); // then the calibration block again, with the model section
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(Sent(cmdTeskWriteCalibrationParams).size(), 2u);
    EXPECT_EQ(Actions(), (Codes{doACT_APP_clearMapPetrol, doACT_APP_clearMapGas, doACT_APP_clearAllPetrolRpmMaps,
                                doACT_APP_clearAllGasRpmMaps}));

    sent.clear();
    module.WriteAllParameters(TDataTransferOptions{dtoAllOptions});
    // Writing all parameters adds the petrol map and petrol RPM map blocks, and the actions clear
    // only the gas maps.
    expected.push_back(cmdTeskWriteMapPetrolBlock);
    expected.push_back(cmdTeskWriteRpmMapPetrolBlock);
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(Actions(), (Codes{doACT_APP_clearMapGas, doACT_APP_clearAllGasRpmMaps}));

    // A release "A" controller gets neither the corrections maps nor the OBD tables.
    Connect('A');
    // Settings alone send no actions. On release A the configuration is still written once, but
    // the corrections maps, OBD tables and RGB panel configuration are not.
    module.WriteAllParameters(TDataTransferOptions{dtoSettings});
    for (int code : {cmdTeskWriteMapCorrsRanges, cmdTeskWriteOBDAdaptTableB1, cmdTeskWriteConfigRGBPanel})
        EXPECT_TRUE(Sent(static_cast<uint8_t>(code)).empty()) << code;
    EXPECT_EQ(Sent(cmdTeskWriteConfiguration).size(), 1u);
    EXPECT_TRUE(Actions().empty());
}

TEST_F(TeskModuleLifeCycle, FileSectionsAndRecorderChannels) {
    TSectionNames sections;
    module.PrepareFileSections(sections);
    // The section list has 35 entries, covering the maps, corrections, errors and OBD tables;
    // readings and diagnostic tests are left out.
    EXPECT_EQ(sections.Count(), 35u);
    for (TSectionName s : {snAppBasic, snAppMapCorrsValuesB2, snAppDiagnInjsTest, snAppErrors, snAppMapGas6000,
                           snAppAdaptCorrsB1, snAppOBDAdaptTableB2})
        EXPECT_TRUE(sections.Contains(s)) << GetSectionName(s);
    for (TSectionName s : {snAppReadings, snAppDiagnTests}) EXPECT_FALSE(sections.Contains(s)) << GetSectionName(s);

    TVariableRecList channels;
    module.AddRecorderVariables(channels);
    // Each of the 70 channels is recorded. The sampled indexes show the category, visibility and
    // permanence change along the list, from hidden permanent state channels to hidden debug
    // counters at the end.
    ASSERT_EQ(channels.Count(), 70);
    struct Expect {
        int index;
        const char* name;
        const char* category;
        bool visible;
        bool permanent;
    };
    for (const Expect& e : {Expect{0, "RealSystemState", "Readings", false, true},
                            Expect{2, "RealAvgTb", "Readings", true, false},
                            Expect{28, "RealTimePetrol_1", "Readings (petrol)", true, false},
                            Expect{36, "RealTimeLPG_1", "Readings (gas)", true, false},
                            Expect{44, "RealActualPsysCorrVal", "Actual corrections", true, false},
                            Expect{54, "RealDebugCounters1_1", "debugCnts1", false, false},
                            Expect{69, "RealDebugCounters2_8", "debugCnts2", false, false}}) {
        const TVariableRec& rec = channels.Item(e.index);
        EXPECT_EQ(rec.Source->Name(), e.name) << e.index;
        EXPECT_EQ(rec.Category, e.category) << e.index;
        EXPECT_EQ(rec.Visible, e.visible) << e.index;
        EXPECT_EQ(rec.Permanent, e.permanent) << e.index;
        EXPECT_TRUE(rec.Recorded) << e.index;
    }

    // For the adapter alone only the two state channels.
    test::FakeLogicServices logic(manager);
    // With the fake logic services marking the adapter standalone, the same call adds only two
    // channels.
    logic.adapterStandalone = true;
    TVariableRecList adapterOnly;
    module.AddRecorderVariables(adapterOnly);
    EXPECT_EQ(adapterOnly.Count(), 2);
}

TEST_F(TeskModuleLifeCycle, GasTimesFollowTheModelWhileItDrivesGas) {
    Connect('K');
    TDevStateTesk& dev = module.DevState();
    // (0 ms, 1.00 ms), (2.00 ms, 2.50 ms), (4.00 ms, 5.00 ms); the rest switched off.
    for (int i = 0; i < 3; ++i) {
        // Model points (petrol time, gas time) are (0, 1.0), (2.0, 2.5) and (4.0, 5.0) ms, and the
        // remaining points are switched off.
        GetModelPoints(dev, i).Tb->SetDoubleValue(2.0 * i);
        GetModelPoints(dev, i).Tg->SetDoubleValue(i == 0 ? 1.0 : 2.5 * i);
    }
    dev.Var("ModelBitOptions").SetIntValue(0x02);
    dev.Var("IdlePointIsReady").SetIntValue(1);

    Bytes readings(Sim().DefaultBlockLength(cmdTeskGetReadings), 0);
    auto put = [&](const char* name, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), readings.begin() + FindTeskField(TeskReadingsLayout(), name)->offset);
    };
    put("RealSystemState", {3});
    put("RealPanelOutputs", {0x02});
    // Raw times count 187 ticks per ms, so the modelled 2.25 ms is 420.75 ticks, stored as 421
    // (0x01A5).
    put("RealTimePetrol_1", {0x00, 187});  // 1.0 ms: 1.0 x 2.5 / 2.0 + 1.0 = 2.25 ms, 420.75 ticks
    // The raw 0x05D8 is 1496 ticks, or 8.0 ms; the extrapolated 11.0 ms gives 11 x 187 = 2057
    // ticks (0x0809).
    put("RealTimePetrol_2", {0x05, 0xD8}); // 8.0 ms, beyond the model: 8.0 x 5.0 / 4.0 + 1.0 = 11.0 ms
    put("RealTimeLPG_1", {0x01, 0x00});
    put("RealTimeLPG_2", {0x01, 0x00});
    Sim().SetBlock(cmdTeskGetReadings, 0, readings);
    ASSERT_TRUE(module.GetReadings());
    // The controller's own gas times (0x0100) are replaced by the modelled ones, on the device
    // side and the UI side alike.
    EXPECT_EQ(dev.GetRealTimeGas(1).RawData(), (Bytes{0x01, 0xA5}));   // 421
    EXPECT_EQ(dev.GetRealTimeGas(2).RawData(), (Bytes{0x08, 0x09}));   // 2057
    EXPECT_EQ(module.UIState().GetRealTimeGas(1).RawData(), (Bytes{0x01, 0xA5}));

    // The controller back on petrol: its own gas times again.
    put("RealSystemState", {1});
    Sim().SetBlock(cmdTeskGetReadings, 0, readings);
    ASSERT_TRUE(module.GetReadings());
    EXPECT_EQ(dev.GetRealTimeGas(1).RawData(), (Bytes{0x01, 0x00}));
    EXPECT_EQ(dev.GetRealTimeGas(2).RawData(), (Bytes{0x01, 0x00}));
}

TEST_F(TeskModuleLifeCycle, AnswersOfEveryLengthAreReadWithinThem) {
    // Each payload length from 1 (a frame has at least five bytes) to one past the release's
    // block: shorter answers are refused with their line and change nothing, the others decode
    // (the sanitizer build watches the reads).
    for (char release : {'C', 'K'}) {
        Connect(release);
        for (uint8_t code : {cmdTeskGetReadings, cmdTeskReadConfiguration}) {
            const size_t full = Sim().DefaultBlockLength(code);
            const char* probe = code == cmdTeskGetReadings ? "RealRPM" : "ConfigSwitchingRpm";
            for (size_t length = 1; length <= full + 1; ++length) {
                // The probe is set to 0x1234 before each answer, so a decoded payload of 0x05
                // bytes shows as 0x0505 and a refused one leaves 0x1234.
                Dev(probe).SetIntValue(0x1234);
                manager.ClearSessionErrors();
                Script(code, Answer(code, Bytes(length, 0x05)));
                if (code == cmdTeskGetReadings) module.GetReadings();
                else module.ReadConfiguration({"AppBasic"});
                // Every length from the full block upward decodes, the one past it included;
                // anything shorter logs an error and changes nothing.
                const bool decoded = length >= full;
                EXPECT_EQ(Errors().empty(), decoded) << release << " " << int(code) << " " << length;
                EXPECT_EQ(Dev(probe).IntValue(), decoded ? 0x0505 : 0x1234) << release << " " << int(code) << " " << length;
            }
        }
    }
}

// A controller that answers every readings poll with an error frame: each frame is one line of
// the error list, which keeps only the lines its question shows.
TEST_F(TeskModuleLifeCycle, ErrorFrameFloodKeepsTheErrorListBounded) {
    Connect('K');
    // The controller answers every readings request with an error frame, so each call fails.
    sim.InjectFault({sim::FaultKind::ErrorFrame, -1, 0, 0xC3, cmdTeskGetReadings});
    for (int i = 0; i < 2000; ++i) EXPECT_FALSE(module.GetReadings());
    const size_t frames = Sent(cmdTeskGetReadings).size();
    // At least one frame is sent per call, and the command error count matches the frames sent
    // exactly, however many there are.
    EXPECT_GE(frames, 2000u);
    EXPECT_EQ(manager.SessionCommandErrorsCount(), static_cast<int>(frames));
    const std::vector<std::string> kept = Errors();
    // The error list keeps only kShownSessionErrors lines, and its first kept line is an
    // error-frame line.
    ASSERT_EQ(kept.size(), TManager::kShownSessionErrors);
    EXPECT_EQ(kept[0].rfind("ErrorFrame: [", 0), 0u) << kept[0];
}
