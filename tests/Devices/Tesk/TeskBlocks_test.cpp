// The readings and configuration blocks: layouts by release, encoder and decoder edge cases,
// the model-driven gas times, and the twins of the UI side.
#include <algorithm>
#include <gtest/gtest.h>

#include "Services/Format.h"
#include "Simulator/SimTesk.h"
#include "Tesk/TeskConfigBlock.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskReadingsBlock.h"
#include "TeskMemoryRig.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a release test that holds for every letter up to r: Release('C') accepts 'A', 'B' and 'C'
// and rejects 'D'.
TeskReleaseTest Release(char r) {
    return [r](char letter) { return letter <= r; };
}

// The module on an in-memory line to the simulator, its engine standing still.
class TeskModuleFixture : public ::testing::Test, protected TeskMemoryRig {
protected:
    // The simulated controller's engine is set to stand still before any test connects.
    TeskModuleFixture() { sim.Controller().tesk->engine.running = false; }
    // A failed ASSERT here returns only from this helper, so the calling test goes on after a
    // failed connection.
    void Connect(char release) {
        ASSERT_TRUE(TeskMemoryRig::Connect(release));
        ASSERT_TRUE(module->ModuleCompatible());
    }
    // Gives the bytes of the newest configuration write, or an empty vector if none was sent. The
    // tests index it with byte 1 holding the total length and the configuration fields starting at
    // index 3.
    Bytes LastWritePayload() const {
        const auto writes = Sent(cmdTeskWriteConfiguration);
        return writes.empty() ? Bytes{} : writes.back();
    }
};

} // namespace

// Readings lengths are whole frames; configuration lengths are bare payloads.
TEST(TeskBlockLayouts, LengthsByRelease) {
    const std::vector<std::pair<char, int>> readings = {{'A', 115}, {'B', 119}, {'C', 123}, {'D', 123}, {'E', 124},
                                                        {'F', 129}, {'G', 135}, {'H', 135}, {'I', 155}, {'J', 165},
                                                        {'K', 165}};
    for (auto [r, frame] : readings) EXPECT_EQ(TeskReadingsFrameLength(Release(r)), frame) << r;
    const std::vector<std::pair<char, int>> config = {{'A', 95}, {'B', 108}, {'C', 116}, {'D', 118}, {'E', 120},
                                                      {'F', 128}, {'G', 128}, {'H', 128}, {'I', 140}, {'J', 156},
                                                      {'K', 162}};
    for (auto [r, payload] : config) EXPECT_EQ(TeskPayloadLength(TeskConfigLayout(), Release(r)), payload) << r;
    // Fields follow each other without gaps or overlaps.
    for (const TeskBlockLayout* l : {&TeskReadingsLayout(), &TeskConfigLayout()}) {
        int end = 0;
        for (const auto& f : l->fields) {
            EXPECT_EQ(f.offset, end) << f.name;
            end = f.offset + f.width;
        }
    }
    // The simulator answers with the same lengths.
    sim::Simulator s;
    for (auto [r, frame] : readings) {
        s.Controller().identity.release = r;
        // The simulator's block is the payload alone, and four bytes frame it: for 'A' a 111-byte
        // block makes the 115-byte frame.
        EXPECT_EQ(s.Controller().tesk->DefaultBlockLength(cmdTeskGetReadings) + 4, static_cast<size_t>(frame)) << r;
    }
}

// Builds a model in which point 0 is {0, 1.0} and each point i after it is {2i, 2.5i}, so the gas
// time is 1.25 times the input plus 1 ms. The result is given in ticks of 1/187 ms.
TEST(TeskBlockLayouts, ModelGasTimes) {
    std::array<TeskModelPoint, kTeskModelPoints> model{};
    model[0] = {0, 1.0};
    for (int i = 1; i < kTeskModelPoints; ++i) model[i] = {2.0 * i, 2.5 * i};
    // 1.5 x 2.5 / 2.0 + 1.0 = 2.875 ms, Round(537.625) = 538 ticks.
    EXPECT_EQ(TeskModelGasTicks(1.5, model), 538);
    // Above every point the last one scales.
    EXPECT_EQ(TeskModelGasTicks(40, model), RoundHalfEven((40 * 35.0 / 28.0 + 1.0) * 187));
    // A value-initialised model yields no result.
    EXPECT_FALSE(TeskModelGasTicks(1.0, {}).has_value());
    // Switched-off points never scale; without point 0 the model gives nothing.
    auto partial = model;
    // Points 3 and up are set to 65535, which switches them off, so 8.0 lies above point 2 {4,
    // 5.0} and is scaled by that point's ratio.
    for (int i = 3; i < kTeskModelPoints; ++i) partial[i] = {65535, 65535};
    // 11.0 ms times 187 gives 2057 ticks.
    EXPECT_EQ(TeskModelGasTicks(8.0, partial), 2057); // 8.0 x 5.0 / 4.0 + 1.0 = 11.0 ms
    // With point 0 switched off there is no offset point, and the model yields no value.
    partial[0].tg = 65535;
    EXPECT_FALSE(TeskModelGasTicks(1.0, partial).has_value());
    // This drive is model-driven. With systemStateFlags3 set to 0x10, or with 0x01 in the place of
    // 0x02, it is not.
    TeskModelDrive d{3, true, 1, 0x02, 0};
    EXPECT_TRUE(TeskGasDrivenByModel(d));
    d.systemStateFlags3 = 0x10;
    EXPECT_FALSE(TeskGasDrivenByModel(d));
    d = {3, true, 1, 0x01, 0};
    EXPECT_FALSE(TeskGasDrivenByModel(d));
}

// No Connect is made here, so the two states are compared as they were built.
TEST_F(TeskModuleFixture, UIStateHoldsTwinsInTheSameOrder) {
    const TDevStateTesk& dev = module->DevState();
    const TUIStateTesk& ui = module->UIState();
    // The UI state may hold extra variables after the twins. Each twin index must match in name,
    // class and raw bytes.
    ASSERT_GE(ui.VariableCount(), dev.VariableCount());
    for (int i = 0; i < dev.VariableCount(); ++i) {
        EXPECT_EQ(ui.GetVariable(i)->Name(), dev.GetVariable(i)->Name());
        EXPECT_STREQ(ui.GetVariable(i)->ClassName(), dev.GetVariable(i)->ClassName());
        EXPECT_EQ(ui.GetVariable(i)->RawData(), dev.GetVariable(i)->RawData()) << dev.GetVariable(i)->Name();
    }
    // This is a default value present before any controller answers.
    EXPECT_DOUBLE_EQ(dev.Var("ConfigGasInjFullOpenTime").DoubleValue(), 3.3);
}

// Even a release 'A' controller gets the 166-byte write sized for the newest layout: the 162-byte
// 'K' payload plus framing.
TEST_F(TeskModuleFixture, ConfigurationWriteAlwaysHasTheNewestLength) {
    Connect('A');
    ASSERT_TRUE(module->WriteConfiguration({"AppBasic"}));
    Bytes w = LastWritePayload();
    ASSERT_EQ(w.size(), 166u);
    EXPECT_EQ(w[1], 166);
    // Every byte past 'A''s 95-byte payload, up to 'K''s 162, goes out as zero.
    for (size_t i = 3 + 95; i < 3 + 162; ++i) EXPECT_EQ(w[i], 0) << i;

    // Both twins are set to 7, so the written 1 can only come from the encoder.
    Connect('H');
    module->DevState().Var("TankLevelInputType").SetIntValue(7);
    module->UIState().Var("TankLevelInputType").SetIntValue(7);
    ASSERT_TRUE(module->WriteConfiguration({"AppPanel"}));
    w = LastWritePayload();
    EXPECT_EQ(w[3 + 120], 1); // always written as 1
    for (size_t i = 3 + 128; i < 3 + 162; ++i) EXPECT_EQ(w[i], 0) << i;
    // After the write, the device state holds the value the simulator stored and sent back.
    EXPECT_EQ(Dev("TankLevelInputType").IntValue(), 1); // read back as the controller stored it
}

// Checks encodings: a signed -5 becomes 0xFB, a nozzle size of 1.5 is sent as 150 hundredths, and
// 65535 and 255 fill their two-byte and one-byte fields.
TEST_F(TeskModuleFixture, ConfigurationSpecialFields) {
    Connect('H');
    auto& ui = module->UIState();
    ui.Var("ConfigInjectionSystemCorr").SetIntValue(-5);
    ui.Var("ConfigInjectorCorrection3").SetIntValue(-5);
    ui.Var("ConfigNozzleSize").SetDoubleValue(1.5);
    ui.Var("ConfigMicroInjectionTime").SetDoubleValue(65535);
    ui.Var("ConfigAutoRetPcolMin").SetDoubleValue(255);
    ASSERT_TRUE(module->WriteConfiguration(TeskConfigurationSections()));
    const Bytes w = LastWritePayload();
    const auto at = [&](const char* name) { return 3u + FindTeskField(TeskConfigLayout(), name)->offset; };
    EXPECT_EQ(w[at("ConfigInjectionSystemCorr")], 0xFB);
    EXPECT_EQ(w[at("ConfigInjectorCorrection3")], 0xFB);
    EXPECT_EQ(w[at("ConfigNozzleSize")], 150);
    EXPECT_EQ(w[at("ConfigMicroInjectionTime")], 0xFF);
    EXPECT_EQ(w[at("ConfigMicroInjectionTime") + 1], 0xFF);
    EXPECT_EQ(w[at("ConfigAutoRetPcolMin")], 0xFF);
    // Read back through the controller's answer.
    EXPECT_EQ(ui.Var("ConfigInjectionSystemCorr").IntValue(), -5);
    EXPECT_EQ(ui.Var("ConfigInjectorCorrection3").IntValue(), -5);
    EXPECT_DOUBLE_EQ(ui.Var("ConfigNozzleSize").DoubleValue(), 1.5);

    // Received 0x80 is -128, 255 as nozzle size is 2.55 mm.
    Bytes payload = sim.Controller().tesk->Block(cmdTeskReadConfiguration);
    // 0x80 read as a signed byte is -128, and 255 hundredths is 2.55.
    payload[FindTeskField(TeskConfigLayout(), "ConfigInjectorCorrection8")->offset] = 0x80;
    payload[FindTeskField(TeskConfigLayout(), "ConfigNozzleSize")->offset] = 255;
    Script(cmdTeskReadConfiguration, Answer(cmdTeskReadConfiguration, payload));
    ASSERT_TRUE(module->ReadConfiguration(TeskConfigurationSections()));
    EXPECT_EQ(Dev("ConfigInjectorCorrection8").IntValue(), -128);
    EXPECT_DOUBLE_EQ(Dev("ConfigNozzleSize").DoubleValue(), 2.55);
}

TEST_F(TeskModuleFixture, ReleaseKWritesHotStartTemperatureLast) {
    Connect('K');
    // The RGB panel block follows from "J" on; its encoder is not here, so only check command 8.
    module->WriteConfiguration({"AppBasic"});
    const Bytes w = LastWritePayload();
    ASSERT_EQ(w.size(), 166u);
    // The last two payload bytes hold 0x1388, which is 5000, high byte first.
    EXPECT_EQ(w[3 + 160], 0x13);
    EXPECT_EQ(w[3 + 161], 0x88);
}

// Each answer is filled with 0x77 and is shorter than the connected release needs. Decoding must
// log an error and change no variable.
TEST_F(TeskModuleFixture, ShortAnswersChangeNothing) {
    struct Case {
        char release;
        uint8_t code;
        size_t payload;
        const char* line;
    };
    // The logged Answer is the payload plus 4, and Expected is the connected release's frame. For
    // example, 94 bytes give 98 against 'A''s 95 + 4 = 99.
    const Case cases[] = {
        {'A', cmdTeskReadConfiguration, 94, "[Tesk] Decode_ReadConfiguration: [Answer] = 98, Offset = 3, Len = 98, Expected = 99"},
        // Long enough for release A but not for the connected release: not read past its end.
        {'K', cmdTeskReadConfiguration, 120, "[Tesk] Decode_ReadConfiguration: [Answer] = 124, Offset = 3, Len = 124, Expected = 166"},
        {'A', cmdTeskGetReadings, 110, "[Tesk] Decode_GetReadings: [Answer] = 114, Offset = 3, Len = 114, Expected = 115"},
        {'C', cmdTeskGetReadings, 111, "[Tesk] Decode_GetReadings: [Answer] = 115, Offset = 3, Len = 115, Expected = 123"},
    };
    for (const Case& c : cases) {
        Connect(c.release);
        manager.ClearSessionErrors();
        const Bytes before = Dev("ConfigFuelType").RawData();
        // The scripted answer replaces the simulator's own answer for this command.
        Script(c.code, Answer(c.code, Bytes(c.payload, 0x77)));
        if (c.code == cmdTeskGetReadings) module->GetReadings();
        else module->ReadConfiguration({"AppBasic"});
        ASSERT_EQ(manager.SessionCommandErrors(), std::vector<std::string>{c.line});
        EXPECT_EQ(Dev("ConfigFuelType").RawData(), before);
        // A decoded pair of filler bytes would read as 0x7777.
        EXPECT_NE(Dev("RealRPM").IntValue(), 0x7777);
    }
}

TEST_F(TeskModuleFixture, ReadingsDecodeByRelease) {
    Connect('C');
    // 119 bytes is the 123-byte 'C' frame minus 4.
    Bytes p(119, 0);
    const auto put = [&](const char* name, Bytes v) {
        const TeskBlockField* f = FindTeskField(TeskReadingsLayout(), name);
        std::copy(v.begin(), v.end(), p.begin() + f->offset);
    };
    // 0x0352 is 850 rpm. 0xF6 decodes as a signed -10, and 0x0A as 10.
    put("RealRPM", {0x03, 0x52});
    put("RealActualPsysCorrVal", {0xF6});
    put("RealActualTredCorrVal", {0x0A});
    put("RealTimeLPG_2", {0x02, 0x1A});
    // This value is set before the read and must survive it, since its field lies beyond the 'C'
    // answer.
    Dev("RealSystemStateHelper1").SetIntValue(0x5A);
    // A "C" answer; a byte beyond it would be the next group's.
    Script(cmdTeskGetReadings, Answer(cmdTeskGetReadings, p));
    ASSERT_TRUE(module->GetReadings());
    EXPECT_EQ(module->UIState().Var("RealRPM").IntValue(), 850);
    EXPECT_EQ(Dev("RealActualPsysCorrVal").IntValue(), -10);
    EXPECT_EQ(Dev("RealActualTredCorrVal").IntValue(), 10);
    EXPECT_EQ(Dev("RealTimeLPG_2").RawData(), (Bytes{0x02, 0x1A}));
    EXPECT_EQ(Dev("RealSystemStateHelper1").IntValue(), 0x5A);
    EXPECT_TRUE(manager.SessionCommandErrors().empty());
    // The request carries the computer code and the device date-time.
    ASSERT_EQ(sent.back().size(), 12u);
}

// Release byte 0 fails every release test, yet the blocks keep the fields of the first layout:
// a write never goes out emptied of them.
TEST_F(TeskModuleFixture, ReleaseZeroKeepsTheFirstLayout) {
    // Connects at 'K' and then zeroes the stored release byte.
    Connect('K');
    module->Info().AppReleaseVersion().SetIntValue(0);
    const TeskReleaseTest has = module->ReleaseTest();
    EXPECT_TRUE(has('A'));
    EXPECT_FALSE(has('B'));
    // The configuration length drops to 'A''s 95 bytes instead of 0.
    EXPECT_EQ(TeskPayloadLength(TeskConfigLayout(), has), TeskPayloadLength(TeskConfigLayout(), Release('A')));
}

// The colour rules are checked first while offline and then after connecting. The standard colour
// is an arbitrary value that shows when no rule applies.
TEST_F(TeskModuleFixture, ReadingsColoursNeedACompatibleController) {
    const TColor standard = 0x123456;
    TUIStateTesk& ui = module->UIState();
    ui.Var("RealRPM").SetIntValue(0);
    ui.Var("RealTgas").SetDoubleValue(95);
    ui.Var("RealPressureSensorInputValue").SetDoubleValue(0.7);
    ui.Var("ConfigPressureSensorInputType").SetIntValue(1);
    // Off-line nothing is coloured but the pressure-sensor input.
    EXPECT_EQ(ui.Var("RealRPM").GetColor(standard), standard);
    EXPECT_EQ(ui.Var("RealTgas").GetColor(standard), standard);
    // A pressure input of 0.7 with input type 1 is coloured even with no controller.
    EXPECT_EQ(ui.Var("RealPressureSensorInputValue").GetColor(standard), clRed);

    Connect('G');
    EXPECT_EQ(ui.Var("RealRPM").GetColor(standard), clRed);
    EXPECT_EQ(Dev("RealRPM").GetColor(standard), clRed);
    EXPECT_EQ(ui.Var("RealTgas").GetColor(standard), clRed);
    ui.Var("RealSupplyVoltage").SetDoubleValue(11.2);
    EXPECT_EQ(ui.Var("RealSupplyVoltage").GetColor(standard), clRed); // below 11.5 before "H"
    // The thresholds come from the list of the coloured variable.
    ui.Var("ConfigSwitchingTemp").SetDoubleValue(35);
    ui.Var("RealTred").SetDoubleValue(40);
    // Tred at 40 is above the switching temperature of 35, which gives olive and not red.
    EXPECT_EQ(ui.Var("RealTred").GetColor(standard), clOlive);
    ui.Var("RealSystemState").SetIntValue(1);
    ui.Var("RealPsys").SetDoubleValue(1.2);
    EXPECT_EQ(ui.Var("RealPsys").GetColor(standard), clRed);
    // The gas injector test running: no colours.
    ui.Var("RealSystemWorkType").SetIntValue(3);
    EXPECT_EQ(ui.Var("RealRPM").GetColor(standard), standard);
}

TEST_F(TeskModuleFixture, ReadingsTextsFollowReleaseAndInputType) {
    TUIStateTesk& ui = module->UIState();
    TVariable& switchTemp = ui.Var("RealCalcSwitchTemp");
    switchTemp.SetDoubleValue(35.25);
    // Before a controller connects, the calculated switch temperature is shown as dashes.
    EXPECT_EQ(switchTemp.Formatted(), "----");
    Connect('J');
    switchTemp.SetDoubleValue(36.5);
    EXPECT_EQ(switchTemp.Formatted(), "36.5");

    TVariable& sensor = ui.Var("RealPressureSensorInputValue");
    // Input type 255 makes the sensor reading show dashes.
    ui.Var("ConfigPressureSensorInputType").SetIntValue(255);
    sensor.SetDoubleValue(1.5);
    EXPECT_EQ(sensor.Formatted(), "----");
    // The input type's change rebuilds the reading's text.
    ui.Var("ConfigPressureSensorInputType").SetIntValue(2);
    EXPECT_NE(sensor.Formatted(), "----");
}

TEST_F(TeskModuleFixture, FuelTypeTextAndLoadValidators) {
    TUIStateTesk& ui = module->UIState();
    TVariable& fuel = ui.Var("ConfigFuelType");
    fuel.SetIntValue(1);
    // With no controller, any fuel code shows "?". Once connected, an unknown code shows "?" and
    // its number in brackets.
    EXPECT_EQ(fuel.Formatted(), "?"); // no controller yet
    Connect('C');
    fuel.SetIntValue(2);
    EXPECT_EQ(fuel.Formatted(), "CNG");
    fuel.SetIntValue(3);
    EXPECT_EQ(fuel.Formatted(), "? [3]");

    // A release "C" controller knows neither the camshaft source nor the RGB panels.
    struct Case {
        const char* name;
        int loaded;
        bool replaced;
        int kept;
    };
    // Each case gives the loaded value, whether the validator replaces it, and the value left. At
    // 'C', 4 becomes 1 as a camshaft source and 3 becomes 1 as a panel type.
    for (const Case& c : {Case{"ConfigRpmSource", 4, true, 1}, Case{"ConfigRpmSource", 3, false, 3},
                          Case{"DriverPanelType", 3, true, 1}, Case{"DriverPanelType", 2, false, 2}}) {
        TVariable& v = ui.Var(c.name);
        v.SetIntValue(c.loaded);
        ASSERT_TRUE(v.OnValidateValue()) << c.name;
        // The validator returns true only when it replaced the loaded value.
        EXPECT_EQ(v.OnValidateValue()(v), c.replaced) << c.name << " " << c.loaded;
        EXPECT_EQ(v.IntValue(), c.kept) << c.name;
    }
    // From 'J' on, the camshaft source 4 is accepted and kept.
    Connect('J');
    TVariable& source = ui.Var("ConfigRpmSource");
    source.SetIntValue(4);
    EXPECT_FALSE(source.OnValidateValue()(source));
    EXPECT_EQ(source.IntValue(), 4);
}
