// End to end over a pseudo-terminal: connect to the simulated controller, read everything, then
// change one setting of each block through the UI-side state with auto-save on. Each change must
// reach the controller in exactly one write, read back, and leave every other block as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "Simulator/SimTesk.h"
#include "Tesk/TeskCalibrationBlock.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskSessionBlock.h"
#include "Services/Translation.h"
#include "TeskRig.h"

using namespace tesk;
using namespace std::chrono_literals;

namespace {

// A settings page: what the flush of a pending write calls.
struct Page {
    // The flush calls the target, the target calls this, and the test points it at the block write
    // of the change being made. The target's lambda captures this, so a Page must stay where it
    // was built: a copy's target would still call the original's write.
    std::function<void()> write;
    TPendingWriteTarget target{[this] { write(); }};
};

// One setting to change: its block's write, the block the controller stores it in, and the read
// that brings it back.
struct Change {
    // Matched against the name of the variable in each change notification, so only an edit of
    // this setting queues the page.
    const char* variable;
    double value;
    // Key for the simulator's per-command write counter, read before and after the flush to check
    // for exactly one write.
    uint8_t writeCode;
    // Together with block, names the one snapshot entry the write is allowed to change.
    uint8_t readCode;
    int block;
    // Runs on the worker through the flush, while polling is on.
    std::function<bool(TModuleTesk&)> write;
    // Runs on the test thread only after polling has stopped, and must fill both the UI side and
    // the device state.
    std::function<bool(TModuleTesk&)> read;
};

using Snapshot = std::map<std::pair<uint8_t, int>, sim::Bytes>;

// Every settings block the controller stores (readings, identity and the list of changes move
// on their own).
Snapshot Blocks(TeskPtyRig& rig) {
    // The whole snapshot is taken under the simulator's lock, so no exchange can change a block
    // partway through the copy.
    return rig.sim.Locked([](sim::Simulator& s) {
        Snapshot out;
        for (const TeskCommandInfo& entry : kTeskCommands) {
            // Write commands and commands that decode as another code are skipped, so each stored
            // block is taken once, under its own read code.
            if (entry.isWrite || entry.code != entry.decodesAs) continue;
            switch (entry.code) {
            // These blocks move on their own or are not stored settings; comparing them would fail
            // for reasons unrelated to the write under test.
            case cmdTeskGetTest: case cmdTeskGetInfo: case cmdTeskGoToBootloader: case cmdTeskDoAction:
            case cmdTeskGetReadings: case cmdTeskGetATDreadings: case cmdTeskGetChangesList:
            case cmdTeskGetGasInjEffTestReadings: case cmdTeskChangeBaudRate: continue;
            default: break;
            }
            // Commands without a block kind store one block, index 0; the others copy each of
            // BlockCount blocks.
            const int count = entry.block == TeskBlockKind::None ? 1 : BlockCount(entry.block);
            for (int b = 0; b < count; ++b) out[{entry.code, b}] = s.Controller().tesk->Block(entry.code, b);
        }
        return out;
    });
}

// Reads the simulator's count of writes received for this command, under its lock, since the
// worker may be writing.
int Writes(TeskPtyRig& rig, uint8_t code) {
    return rig.sim.Locked([code](sim::Simulator& s) { return s.Controller().tesk->writes[code]; });
}

} // namespace

TEST(TeskEndToEndPty, EachSettingChangeIsWrittenOnceAndReadsBack) {
    TeskPtyRig rig('K');
    // Locked returns what the lambda returns, so the seeding lambda returns a dummy 0.
    rig.sim.Locked([](sim::Simulator& s) {
        // The car has driven a while: 40 points of each map, the 3000 rpm maps full.
        auto& t = *s.Controller().tesk;
        t.rpm = 3000;
        for (int i = 0; i < 40; ++i) t.DriveStep();
        return 0;
    });
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
    // Everything was read: a learned map point, the standard corrections-map variant of "K".
    EXPECT_GT(rig.UI("MapPetrolPoint_39_Tb").DoubleValue(), 0);
    EXPECT_EQ(rig.UI("ConfigMapCorrsBank1MapCorrsVariant").IntValue(), 3);
    EXPECT_NEAR(rig.UI("ConfigMapCorrsBank2LocalRangeX_11").DoubleValue(), 22, 1e-9);

    using M = TModuleTesk;
    const std::vector<Change> changes = {
        {"ConfigSwitchingRpm", 1300, cmdTeskWriteConfiguration, cmdTeskReadConfiguration, 0,
         [](M& m) { return m.WriteConfiguration(TeskConfigurationSections()); },
         [](M& m) { return m.ReadConfiguration(TeskConfigurationSections()); }},
        {"MinRpmForMap", 1600, cmdTeskWriteCalibrationParams, cmdTeskReadCalibrationParams, 0,
         [](M& m) { return m.WriteCalibrationParams(TeskCalibrationSections()); },
         [](M& m) { return m.ReadCalibrationParams(TeskCalibrationSections()); }},
        {"ModelPoint_3_Tg", 9.5, cmdTeskWriteModel, cmdTeskReadModel, 0, [](M& m) { return m.WriteModel(); },
         [](M& m) { return m.ReadModel(); }},
        {"MapPetrolPoint_2_RpmClass", 7, cmdTeskWriteMapPetrolBlock, cmdTeskReadMapPetrolBlock, 0,
         [](M& m) { return m.WriteMapPetrolBlock(MAP_BLOCK_0); }, [](M& m) { return m.ReadMapPetrolBlock(MAP_BLOCK_0); }},
        {"MapGasPoint_22_PcolClass", 9, cmdTeskTestWriteMapGasBlock, cmdTeskGetMapGasBlock, 1,
         [](M& m) { return m.TestWriteMapGasBlock(MAP_BLOCK_1); }, [](M& m) { return m.GetMapGasBlock(MAP_BLOCK_1); }},
        {"MapPetrolPoint3000_1_RpmClass", 3, cmdTeskWriteRpmMapPetrolBlock, cmdTeskReadRpmMapPetrolBlock, 1,
         [](M& m) { return m.WriteRpmMapPetrolBlock(RPM_MAP_BLOCK_3000); },
         [](M& m) { return m.ReadRpmMapPetrolBlock(RPM_MAP_BLOCK_3000); }},
        {"MapGasPoint3000_6_Tb", 4.0, cmdTeskTestWriteRpmMapGasBlock, cmdTeskGetRpmMapGasBlock, 1,
         [](M& m) { return m.TestWriteRpmMapGasBlock(RPM_MAP_BLOCK_3000); },
         [](M& m) { return m.GetRpmMapGasBlock(RPM_MAP_BLOCK_3000); }},
        {"CorrTgas_4_Value", -7, cmdTeskWriteCorrectionBlock, cmdTeskReadCorrectionBlock, CORRECTION_BLOCK_Tgas,
         [](M& m) { return m.WriteCorrectionBlock(CORRECTION_BLOCK_Tgas); },
         [](M& m) { return m.ReadCorrectionBlock(CORRECTION_BLOCK_Tgas); }},
        {"ConfigMapCorrsBank1LocalRangeY_11", 6500, cmdTeskWriteMapCorrsRanges, cmdTeskReadMapCorrsRanges, 0,
         [](M& m) { return m.WriteMapCorrsRanges(); }, [](M& m) { return m.ReadMapCorrsRanges(); }},
        {"ConfigMapCorrsBank2MapCorrValue_8_1", 4, cmdTeskWriteMapCorrsValuesB2Block, cmdTeskReadMapCorrsValuesB2Block, 1,
         [](M& m) { return m.WriteMapCorrsValuesB2Block(CORRS_MAP_BLOCK_1); },
         [](M& m) { return m.ReadMapCorrsValuesB2Block(CORRS_MAP_BLOCK_1); }},
        {"AdaptCorrsB1_22", -3, cmdTeskWriteAdaptCorrsB1, cmdTeskReadAdaptCorrsB1, 0,
         [](M& m) { return m.WriteAdaptCorrsB1(); }, [](M& m) { return m.ReadAdaptCorrsB1(); }},
        {"OBDAdaptTableB1_13", 6, cmdTeskWriteOBDAdaptTableB1, cmdTeskReadOBDAdaptTableB1, 0,
         [](M& m) { return m.WriteOBDAdaptTableB1(); }, [](M& m) { return m.ReadOBDAdaptTableB1(); }},
        {"OBDAdaptTableB2_40", -2, cmdTeskWriteOBDAdaptTableB2, cmdTeskReadOBDAdaptTableB2, 0,
         [](M& m) { return m.WriteOBDAdaptTableB2(); }, [](M& m) { return m.ReadOBDAdaptTableB2(); }},
        {"MaxEmergencyStarts", 40, cmdTeskWriteDiagnosticParams, cmdTeskReadDiagnosticParams, 0,
         [](M& m) { return m.WriteDiagnosticParams(TeskDiagnosticSections()); },
         [](M& m) { return m.ReadDiagnosticParams(TeskDiagnosticSections()); }},
        {"EepromError_5_Action", 2, cmdTeskWriteEepromErrors, cmdTeskReadActualEepromErrors, 0,
         [](M& m) { return m.WriteEepromErrors(); }, [](M& m) { return m.ReadActualEepromErrors(); }},
    };

    // Auto-save as the application does it: a change of the UI state queues the page of the
    // changed setting, written 500 ms after the last change.
    Page page;
    // While this is null the handler queues nothing; it is set under the variables' lock before
    // each edit.
    const Change* current = nullptr;
    page.write = [&] { current->write(*rig.module); };
    // Monitoring changes, with a filter that accepts every variable, makes each SetDoubleValue
    // reach the OnModified handler with the changed variable.
    rig.ui.SetMonitorChanges(true);
    rig.ui.SetCheckNotifyVariableChange([](bool, TVariable*) { return true; });
    // Other variables reported in the same notification, or a null variable, do not queue, so each
    // flush writes only the changed setting's block.
    rig.ui.SetOnModified([&](const TUIStateChange& change) {
        if (change.Variable && current && change.Variable->Name() == current->variable)
            rig.manager.AddPendingSettingsWrite(page.target, 1);
    });
    rig.StartPolling();

    for (const Change& c : changes) {
        SCOPED_TRACE(c.variable);
        const Snapshot before = Blocks(rig);
        const int writesBefore = Writes(rig, c.writeCode);
        {
            // current is set before the value, under the same lock, so the handler called by
            // SetDoubleValue already sees the new change.
            TVariablesLockGuard lock(VariablesLock());
            current = &c;
            rig.UI(c.variable).SetDoubleValue(c.value);
        }
        ASSERT_TRUE(WaitFor([&] { return rig.manager.WritingSettingsFinished(); }));
        // A difference of exactly 1 catches both a lost write and a second flush of the same page.
        EXPECT_EQ(Writes(rig, c.writeCode) - writesBefore, 1);
        const Snapshot after = Blocks(rig);
        // Every block except the changed setting's own must be byte for byte as before the flush.
        for (const auto& [key, data] : after) {
            if (key == std::pair<uint8_t, int>{c.readCode, c.block}) continue;
            EXPECT_EQ(data, before.at(key)) << "block " << int(key.first) << "/" << key.second;
        }
        // The changed block must differ, so a flush that wrote the old values back would fail
        // here.
        EXPECT_NE(after.at({c.readCode, c.block}), before.at({c.readCode, c.block}));

        // Read back from the controller into both sides.
        rig.StopPolling();
        ASSERT_TRUE(c.read(*rig.module));
        EXPECT_NEAR(rig.UI(c.variable).DoubleValue(), c.value, 1e-9);
        EXPECT_NEAR(rig.module->DevState().Var(c.variable).DoubleValue(), c.value, 1e-9);
        // StopPolling leaves the timer thread disabled; re-enabling it lets the next change's
        // auto-save flush run.
        rig.manager.TimerThread().SetEnabled(true);
    }
    rig.StopPolling();
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
}

// ---- untouched settings travel byte for byte

namespace {

// A block as the controller stores it, and the bytes of the one field a change may move.
struct StoredBlock {
    uint8_t readCode;
    int block;
    // Offset of the one field a change may move; with changedWidth 0 nothing is excepted and the
    // whole block must match.
    uint16_t changedAt;
    uint8_t changedWidth;
};

// Every named field of a layout block gets awkward images: odd tick counts and signed values that
// a lossy conversion moves. Bytes a request always carries as 1 are 1.
void SeedLayoutBlock(sim::SimTeskController& t, uint8_t readCode, const TeskBlockLayout& layout, std::mt19937& random) {
    sim::Bytes data = t.Block(readCode);
    for (const TeskBlockField& f : layout.fields) {
        // Fields reaching past the stored block are left out; there is nothing to seed.
        if (f.offset + f.width > data.size()) continue;
        for (int k = 0; k < f.width; ++k)
            data[f.offset + k] = f.kind == TeskFieldKind::WrittenAsOne ? 1 : static_cast<uint8_t>(random() | 1);
    }
    // Layout blocks are stored as block 0 only.
    t.SetBlock(readCode, 0, data);
}

void SeedBlock(sim::SimTeskController& t, uint8_t readCode, int block, std::mt19937& random) {
    sim::Bytes data = t.Block(readCode, block);
    // Without a layout, every byte of the block is seeded, each made odd by the OR with 1.
    for (uint8_t& b : data) b = static_cast<uint8_t>(random() | 1);
    t.SetBlock(readCode, block, data);
}

sim::Bytes Stored(TeskPtyRig& rig, const StoredBlock& b) {
    return rig.sim.Locked([&b](sim::Simulator& s) { return s.Controller().tesk->Block(b.readCode, b.block); });
}

// The bytes of before the controller's release exchanges, the changed field excepted, are in after.
void ExpectUntouched(const sim::Bytes& before, const sim::Bytes& after, size_t length, const StoredBlock& b) {
    // The stored block must hold at least the bytes the release exchanges. Bytes past before's
    // size are not compared.
    ASSERT_GE(after.size(), length);
    for (size_t i = 0; i < length && i < before.size(); ++i) {
        // For example, with changedAt 10 and changedWidth 1, only byte 10 may differ.
        if (i >= b.changedAt && i < size_t(b.changedAt) + b.changedWidth) continue;
        EXPECT_EQ(int(after[i]), int(before[i])) << "byte " << i << " of block " << int(b.readCode) << "/" << b.block;
    }
}

uint16_t Offset(const TeskBlockLayout& layout, const char* name) { return FindTeskField(layout, name)->offset; }

// The parameter is the controller release letter.
class TeskUntouchedPty : public testing::TestWithParam<char> {};

} // namespace

TEST_P(TeskUntouchedPty, AWriteChangesOnlyTheChangedSetting) {
    const char release = GetParam();
    TeskPtyRig rig(release);
    // A release has a field introduced in release r when r is not later than it. Release 'F' has
    // 'E' fields but not 'J' fields.
    const auto releaseHas = [release](char r) { return r <= release; };
    rig.sim.Locked([](sim::Simulator& s) {
        auto& t = *s.Controller().tesk;
        // A fixed seed gives the same awkward images on every run.
        std::mt19937 random(14);
        SeedLayoutBlock(t, cmdTeskReadConfiguration, TeskConfigLayout(), random);
        SeedLayoutBlock(t, cmdTeskReadCalibrationParams, TeskCalibrationLayout(), random);
        SeedLayoutBlock(t, cmdTeskReadModel, TeskModelLayout(), random);
        SeedLayoutBlock(t, cmdTeskReadConfigRGBPanel, TeskRgbPanelLayout(), random);
        SeedBlock(t, cmdTeskReadMapPetrolBlock, MAP_BLOCK_0, random);
        SeedBlock(t, cmdTeskReadCorrectionBlock, CORRECTION_BLOCK_Tgas, random);
        // With all 80 points learned, the whole 80-byte petrol map block is compared below.
        t.mapPoints[0] = 80; // every point of the petrol map learned
        return 0;
    });
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());

    using M = TModuleTesk;
    struct Case {
        Change change;
        StoredBlock stored;
        size_t length; // payload bytes the release exchanges
    };
    // The payload length counts only the fields the release has, so bytes a release does not
    // exchange are not compared.
    const auto layoutLength = [&](const TeskBlockLayout& l) { return size_t(TeskPayloadLength(l, releaseHas)); };
    const std::vector<Case> cases = {
        {{"ConfigSwitchingRpm", 1300, cmdTeskWriteConfiguration, cmdTeskReadConfiguration, 0,
          [](M& m) { return m.WriteConfiguration(TeskConfigurationSections()); },
          [](M& m) { return m.ReadConfiguration(TeskConfigurationSections()); }},
         {cmdTeskReadConfiguration, 0, Offset(TeskConfigLayout(), "ConfigSwitchingRpm"), 2},
         layoutLength(TeskConfigLayout())},
        {{"MinRpmForMap", 1600, cmdTeskWriteCalibrationParams, cmdTeskReadCalibrationParams, 0,
          [](M& m) { return m.WriteCalibrationParams(TeskCalibrationSections()); },
          [](M& m) { return m.ReadCalibrationParams(TeskCalibrationSections()); }},
         {cmdTeskReadCalibrationParams, 0, Offset(TeskCalibrationLayout(), "MinRpmForMap"), 2},
         layoutLength(TeskCalibrationLayout())},
        {{"ModelPoint_3_Tg", 9.5, cmdTeskWriteModel, cmdTeskReadModel, 0, [](M& m) { return m.WriteModel(); },
          [](M& m) { return m.ReadModel(); }},
         {cmdTeskReadModel, 0, Offset(TeskModelLayout(), "ModelPoint_3_Tg"), 2},
         layoutLength(TeskModelLayout())},
        {{"MapPetrolPoint_2_RpmClass", 7, cmdTeskWriteMapPetrolBlock, cmdTeskReadMapPetrolBlock, 0,
          [](M& m) { return m.WriteMapPetrolBlock(MAP_BLOCK_0); }, [](M& m) { return m.ReadMapPetrolBlock(MAP_BLOCK_0); }},
         {cmdTeskReadMapPetrolBlock, MAP_BLOCK_0, 4 * 2 + 2, 1},
         80},
        {{"CorrTgas_4_Value", -7, cmdTeskWriteCorrectionBlock, cmdTeskReadCorrectionBlock, CORRECTION_BLOCK_Tgas,
          [](M& m) { return m.WriteCorrectionBlock(CORRECTION_BLOCK_Tgas); },
          [](M& m) { return m.ReadCorrectionBlock(CORRECTION_BLOCK_Tgas); }},
         {cmdTeskReadCorrectionBlock, CORRECTION_BLOCK_Tgas, kTeskCorrectionPoints - 1 + 4, 1},
         2 * kTeskCorrectionPoints - 1},
    };
    // From "J" on the configuration write carries the RGB panel block too: nothing in it changes.
    const StoredBlock panel{cmdTeskReadConfigRGBPanel, 0, 0, 0};
    // Taken before any write, to check after every case that the configuration writes left the
    // panel block unchanged.
    const sim::Bytes panelSeeded = Stored(rig, panel);

    Page page;
    const Change* current = nullptr;
    page.write = [&] { current->write(*rig.module); };
    rig.ui.SetMonitorChanges(true);
    rig.ui.SetCheckNotifyVariableChange([](bool, TVariable*) { return true; });
    rig.ui.SetOnModified([&](const TUIStateChange& change) {
        if (change.Variable && current && change.Variable->Name() == current->variable)
            rig.manager.AddPendingSettingsWrite(page.target, 1);
    });
    // These options force the device state to be copied back into the UI side.
    const TVariableCopyOptions refresh{vcopyReadOnly, vcopyWriteOnly, vcopyRefreshVariables, vcopyFromDevState};
    rig.StartPolling();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.variable);
        // Taken after the previous case's write, so earlier changes are part of this case's
        // baseline.
        const sim::Bytes seeded = Stored(rig, c.stored);
        // Auto-save writes the change.
        rig.manager.TimerThread().SetEnabled(true);
        {
            TVariablesLockGuard lock(VariablesLock());
            current = &c.change;
            rig.UI(c.change.variable).SetDoubleValue(c.change.value);
        }
        ASSERT_TRUE(WaitFor([&] { return rig.manager.WritingSettingsFinished(); }));
        rig.StopPolling();
        const sim::Bytes written = Stored(rig, c.stored);
        ExpectUntouched(seeded, written, c.length, c.stored);
        // The bytes of the changed field must differ from the seed, so a write that kept the old
        // value fails.
        EXPECT_NE(sim::Bytes(written.begin() + c.stored.changedAt, written.begin() + c.stored.changedAt + c.stored.changedWidth),
                  sim::Bytes(seeded.begin() + c.stored.changedAt, seeded.begin() + c.stored.changedAt + c.stored.changedWidth));

        // A forced refresh, a language change, then the Read and Write actions: nothing moves.
        rig.ui.CopyFromDevState(refresh);
        // Switching language and back must not re-encode any variable's stored value.
        SetTranslationLanguage("it");
        rig.ui.TranslateVariables();
        SetTranslationLanguage("en");
        // A read followed by a write, as the Read and Write actions do, must send back exactly the
        // bytes it received.
        ASSERT_TRUE(c.change.read(*rig.module));
        ASSERT_TRUE(c.change.write(*rig.module));
        // With changedWidth 0, every exchanged byte must equal what the auto-save wrote.
        ExpectUntouched(written, Stored(rig, c.stored), c.length, {c.stored.readCode, c.stored.block, 0, 0});
        EXPECT_NEAR(rig.UI(c.change.variable).DoubleValue(), c.change.value, 1e-9);
    }
    // Only releases from 'J' on write the panel block with the configuration; of the releases
    // instantiated, only 'K' checks it.
    if (release >= 'J') ExpectUntouched(panelSeeded, Stored(rig, panel), layoutLength(TeskRgbPanelLayout()), panel);
    EXPECT_TRUE(rig.manager.SessionCommandErrors().empty());
}

// The standard settings written and read back come back as they were written.
TEST_P(TeskUntouchedPty, StandardSettingsReadBackAsWritten) {
    TeskPtyRig rig(GetParam());
    rig.Connect();
    ASSERT_TRUE(rig.manager.DeviceCompatible());
    // Called with an empty argument, it sets the UI side to standard values, and the two writes
    // below store them.
    rig.module->SetStandardSettings({});
    ASSERT_TRUE(rig.module->WriteConfiguration(TeskConfigurationSections()));
    ASSERT_TRUE(rig.module->WriteModel());
    const StoredBlock config{cmdTeskReadConfiguration, 0, 0, 0};
    const StoredBlock model{cmdTeskReadModel, 0, 0, 0};
    const sim::Bytes configWritten = Stored(rig, config);
    const sim::Bytes modelWritten = Stored(rig, model);
    std::vector<TBytes> images;
    // Raw images of every UI variable, in the same order as GetVariable(i), taken before the
    // read-back.
    for (TVariable* v : rig.module->UIState().Variables()) images.push_back(v->RawData());

    ASSERT_TRUE(rig.module->ReadConfiguration(TeskConfigurationSections()));
    ASSERT_TRUE(rig.module->ReadModel());
    EXPECT_NEAR(rig.UI("ConfigSwitchingRpm").DoubleValue(), 1200, 1e-9);
    EXPECT_NEAR(rig.UI("ConfigSwitchingTemp").DoubleValue(), 30.0, 1e-9);
    // Only variables of these sections are compared to their raw images.
    for (const std::string section : {"AppBasic", "AppStrategies", "AppModel"})
        for (size_t i = 0; i < images.size(); ++i) {
            const TVariable& v = *rig.module->UIState().GetVariable(static_cast<int>(i));
            if (v.Section() == section) {
                EXPECT_EQ(v.RawData(), images[i]) << v.Name();
            }
        }
    // A second write of the values read back must store the same bytes as the first.
    ASSERT_TRUE(rig.module->WriteConfiguration(TeskConfigurationSections()));
    ASSERT_TRUE(rig.module->WriteModel());
    EXPECT_EQ(Stored(rig, config), configWritten);
    EXPECT_EQ(Stored(rig, model), modelWritten);
}

// Each parameterised test runs once for each of the releases 'A', 'F' and 'K'.
INSTANTIATE_TEST_SUITE_P(Releases, TeskUntouchedPty, testing::Values('A', 'F', 'K'));
