// Maps, corrections, OBD adaptation tables and the service operations against the simulated
// controller on an in-memory port.
#include <gtest/gtest.h>

#include <algorithm>

#include "Bootloader/ModuleBootloader.h"
#include "Simulator/SimTesk.h"
#include "TeskMemoryRig.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskMaps.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskOBDAdaptBlock.h"
#include "Tesk/TeskStandardValues.h"

using namespace tesk;

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that joins gtest with TeskMemoryRig, which holds the simulated controller, the recorded
// requests in sent and the UI and Dev variable lookups. module is bound to the rig's module. The
// simulated engine starts stopped, and tests feed map points through Learn.
class TeskMapsFixture : public ::testing::Test, public TeskMemoryRig {
protected:
    TeskMapsFixture() : module(*TeskMemoryRig::module) { Sim().engine.running = false; }
    sim::SimTeskController& tesk() { return Sim(); }
    // Connects at the given release, which defaults to K, and then marks the device compatible in
    // the manager. A failed ASSERT inside this void helper returns only from the helper, so the
    // calling test goes on.
    void Connect(char release = 'K') {
        TeskMemoryRig::Connect(release);
        ASSERT_TRUE(module.ModuleCompatible());
        manager.SetDeviceCompatible(true);
    }
    // Block numbers of the requests of a code, in order.
    std::vector<int> Blocks(uint8_t code) const {
        std::vector<int> blocks;
        // Byte 2 of a request is its command code and byte 3 its block number; requests of three
        // bytes or fewer carry no block and are skipped.
        for (const Bytes& r : Sent(code))
            if (r.size() > 3) blocks.push_back(r[3]);
        return blocks;
    }
    // Scans sent from the end for the newest request with the code and returns null when none was
    // sent. The pointer points into sent, so clearing or growing sent leaves it dangling.
    const Bytes* Last(uint8_t code) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if ((*it)[2] == code) return &*it;
        return nullptr;
    }
    void Learn(int points) {
        // Advances the simulator one DriveStep per point.
        for (int i = 0; i < points; ++i) tesk().DriveStep();
    }
    // Wraps the payload in an answer frame for the code and hands it to the rig, so that code is
    // answered with this payload rather than with the simulator's block.
    void Script(uint8_t code, const Bytes& payload) { TeskMemoryRig::Script(code, Answer(code, payload)); }

    TModuleTesk& module;
};

} // namespace

// ---- maps

TEST_F(TeskMapsFixture, IncrementalMapReadFollowsTheDevicesLastPoint) {
    Connect();
    Learn(60);
    TVariable& real = UI("RealLastPetrolMapPointIdx");
    TVariable& local = UI("LocalLastPetrolMapPointIdx");

    // With the device's last point count at 25 and nothing read yet, points 0..19 lie in block 0
    // and 20..24 in block 1, so two blocks are read.
    real.SetIntValue(25);
    ASSERT_TRUE(module.ReadMapPetrol()); // the first read after connecting reads all it needs
    EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), (std::vector<int>{0, 1}));
    EXPECT_EQ(local.IntValue(), 25);
    // Tb is the first two bytes of a point's four-byte record.
    const Bytes rec24 = sim::SimTeskController::MapRecord(false, 24);
    EXPECT_EQ(GetMapPetrol(module.UIState(), 24).Tb().RawData(), Bytes(rec24.begin(), rec24.begin() + 2));
    for (int p : {25, 26, 39, 79}) EXPECT_EQ(GetMapPetrol(module.UIState(), p).Tb().IntValue(), 0) << p;

    sent.clear();
    ASSERT_TRUE(module.ReadMapPetrol());
    EXPECT_TRUE(sent.empty()); // nothing new

    // Growing to 45 reads from the block holding point 25 (block 1) to the one holding point 44
    // (block 2), and skips block 0.
    real.SetIntValue(45);
    ASSERT_TRUE(module.ReadMapPetrol());
    EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), (std::vector<int>{1, 2}));
    EXPECT_EQ(local.IntValue(), 45);
    EXPECT_GT(GetMapPetrol(module.UIState(), 44).Tb().DoubleValue(), 0);

    // The map restarted on the device: read again from block 0.
    sent.clear();
    real.SetIntValue(10);
    ASSERT_TRUE(module.ReadMapPetrol());
    EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), (std::vector<int>{0}));
    EXPECT_EQ(local.IntValue(), 10);
    // Point 10 now lies past the count of 10 and is zeroed.
    EXPECT_EQ(GetMapPetrol(module.UIState(), 10).Tb().IntValue(), 0);

    // Read-all with an empty map: block 0 only, everything cleared.
    sent.clear();
    real.SetIntValue(0);
    module.ReadAllPetrolMapBlocks = true;
    ASSERT_TRUE(module.ReadMapPetrol());
    EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), (std::vector<int>{0}));
    for (int p : {0, 1, 9}) EXPECT_EQ(GetMapPetrol(module.UIState(), p).Tb().IntValue(), 0) << p;
}

TEST_F(TeskMapsFixture, DeviceCountsBeyondTheMapsAreClamped) {
    Connect();
    Learn(80);
    // A device count of 200 is clamped to the 80 points that the four 20-point blocks hold.
    UI("RealLastGasMapPointIdx").SetIntValue(200);
    ASSERT_TRUE(module.GetMapGas());
    EXPECT_EQ(Blocks(cmdTeskGetMapGasBlock), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(UI("LocalLastGasMapPointIdx").IntValue(), 80);
    EXPECT_GT(GetMapGas(module.UIState(), 79).Tb().DoubleValue(), 0);

    // An RPM map count above ten decodes the ten points; zero clears the map.
    tesk().rpm = 2000;
    Learn(3);
    Dev("RealPetrolMapPointsCount2000").SetIntValue(250);
    // Each call reads one rpm block. A count of 250 still fills point 0, and a count of 0 clears
    // it.
    ASSERT_TRUE(module.ReadRpmMapPetrolBlock(RPM_MAP_BLOCK_2000));
    EXPECT_GT(GetRpmMapPoint(module.UIState(), false, RPM_MAP_BLOCK_2000, 0).Tb().DoubleValue(), 0);
    Dev("RealPetrolMapPointsCount2000").SetIntValue(0);
    ASSERT_TRUE(module.ReadRpmMapPetrolBlock(RPM_MAP_BLOCK_2000));
    EXPECT_EQ(GetRpmMapPoint(module.UIState(), false, RPM_MAP_BLOCK_2000, 0).Tb().IntValue(), 0);
}

TEST_F(TeskMapsFixture, RotationReadsOneBlockPerCallInItsSystemState) {
    Connect();
    UI("RealSystemState").SetIntValue(5);
    // Outside system state 3 the petrol rotation refuses and sends nothing. In state 3 each call
    // reads the next block and wraps from 3 back to 0.
    EXPECT_FALSE(module.GetRotateMapPetrol());
    EXPECT_TRUE(sent.empty());
    UI("RealSystemState").SetIntValue(3);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(module.GetRotateMapPetrol());
    EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), (std::vector<int>{0, 1, 2, 3, 0}));
    // The gas map rotates on gas (state 5); the block holding the last point sets the local index.
    UI("RealSystemState").SetIntValue(5);
    UI("RealLastGasMapPointIdx").SetIntValue(21);
    // With 21 points the last one, index 20, sits in block 1. The first gas rotation reads block
    // 0, so the local index stays 0; the second reads block 1 and copies 21.
    EXPECT_TRUE(module.GetRotateMapGas());
    EXPECT_EQ(UI("LocalLastGasMapPointIdx").IntValue(), 0);
    EXPECT_TRUE(module.GetRotateMapGas());
    EXPECT_EQ(UI("LocalLastGasMapPointIdx").IntValue(), 21);
    EXPECT_FALSE(IsLastPointInMapBlock(1, 20));
    EXPECT_TRUE(IsLastPointInMapBlock(1, 21));
}

TEST_F(TeskMapsFixture, MapDecodingAndWriting) {
    Connect();
    // The local values come from the session's class steps.
    UI("SessionMinInterestingRpm").SetDoubleValue(1000);
    UI("SessionRpmClassStep").SetDoubleValue(250);
    UI("SessionMinInterestingPcol").SetDoubleValue(0.2);
    UI("SessionPcolClassStep").SetDoubleValue(0.1);
    // Block 0 is 0xAA filler with a first record of 01 00 03 04, so points 0..4 read the filler
    // and point 5 lies past the count of 5.
    tesk().SetBlock(cmdTeskReadMapPetrolBlock, 0, [] {
        Bytes b(80, 0xAA);
        b[0] = 0x01, b[1] = 0x00, b[2] = 3, b[3] = 4;
        return b;
    }());
    UI("RealLastPetrolMapPointIdx").SetIntValue(5);
    ASSERT_TRUE(module.ReadMapPetrolBlock(MAP_BLOCK_0));
    const TMapPoint p0 = GetMapPetrol(module.UIState(), 0);
    // Local rpm is the minimum plus class times step, 1000 + 3 * 250 = 1750, from byte 2. Local
    // pcol is 0.2 + 4 * 0.1 = 0.6, from byte 3.
    EXPECT_FLOAT_EQ(p0.LocalRpm().DoubleValue(), 1750);
    EXPECT_NEAR(p0.LocalPcol().DoubleValue(), 0.6, 1e-6);
    EXPECT_EQ(GetMapPetrol(module.UIState(), 4).RpmClass().IntValue(), 0xAA);
    EXPECT_EQ(GetMapPetrol(module.UIState(), 5).RpmClass().IntValue(), 0); // beyond the last point

    // Writing: records of four zero bytes are not counted, one with only RpmClass 1 is.
    for (int p = 0; p < 20; ++p) GetMapPetrol(module.UIState(), p).Clear();
    GetMapPetrol(module.UIState(), 3).RpmClass().SetIntValue(1);
    GetMapPetrol(module.UIState(), 7).Tb().SetDoubleValue(2.0);
    // The write frame is 86 bytes, and byte 84 holds the count of non-empty records: here 2, for
    // points 3 and 7.
    ASSERT_TRUE(module.WriteMapPetrolBlock(MAP_BLOCK_0));
    const Bytes* w = Last(cmdTeskWriteMapPetrolBlock);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->size(), 86u);
    EXPECT_EQ((*w)[84], 2);
    // Point 3's rpm class sits at byte 3 * 4 + 2 of the simulator's block, which shows the write
    // reached the device.
    EXPECT_EQ(tesk().Block(cmdTeskReadMapPetrolBlock, 0)[3 * 4 + 2], 1);

    // A short answer names its block and changes nothing.
    Bytes shortAnswer(80, 0x11); // the block number and 79 bytes: an 84-byte frame
    shortAnswer[0] = 0;
    Script(cmdTeskReadMapPetrolBlock, shortAnswer);
    // A wrong-length answer still returns true. The fault is logged with the block and the frame
    // length, and point 3 keeps its class 1.
    EXPECT_TRUE(module.ReadMapPetrolBlock(MAP_BLOCK_0));
    const auto errors = manager.SessionCommandErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Decode_ReadMapPetrol: Block = 0, [Answer] = 84"), std::string::npos) << errors.back();
    EXPECT_EQ(GetMapPetrol(module.UIState(), 3).RpmClass().IntValue(), 1);
}

// ---- corrections

TEST_F(TeskMapsFixture, CorrectionCurvesCarryNineteenRangesAndSignedValues) {
    Connect();
    TCorrectionPoint last = GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Tgas, 19);
    // Point 19's range is not part of the 44-byte frame. Byte 3 is the block, bytes 4..22 carry
    // the nineteen ranges of points 0..18, and the values start at byte 23.
    last.Range().SetDoubleValue(33);
    GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Tgas, 0).Value().SetDoubleValue(-5);
    GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Tgas, 18).Range().SetDoubleValue(-12);
    ASSERT_TRUE(module.WriteCorrectionBlock(CORRECTION_BLOCK_Tgas));
    const Bytes* w = Last(cmdTeskWriteCorrectionBlock);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->size(), 44u);
    EXPECT_EQ((*w)[3], CORRECTION_BLOCK_Tgas);
    // -12 and -5 go out as their signed bytes 0xF4 and 0xFB.
    EXPECT_EQ((*w)[4 + 18], 0xF4);  // range of point 18
    EXPECT_EQ((*w)[4 + 19], 0xFB);  // value of point 0
    EXPECT_DOUBLE_EQ(last.Range().DoubleValue(), 33); // neither sent nor overwritten
    EXPECT_DOUBLE_EQ(GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Tgas, 0).Value().DoubleValue(), -5);

    // The 39-byte read block is 19 ranges followed by the values, so byte 19 is point 0's value.
    // 0x80 decodes as signed -128.
    Bytes block(39, 0);
    block[19] = 0x80;
    tesk().SetBlock(cmdTeskReadCorrectionBlock, CORRECTION_BLOCK_Psys, block);
    ASSERT_TRUE(module.ReadCorrectionBlock(CORRECTION_BLOCK_Psys));
    EXPECT_DOUBLE_EQ(GetCorrectionPsys(module.UIState(), 0).Value().DoubleValue(), -128);
}

TEST(TeskMapCorrs, StandardRangesStepsAndVariants) {
    TDevStateTesk list(nullptr);
    const TMapCorrs map = ConfigMapCorrsBank1(list);
    // In the default variant, column i has x = 20 * i and y = 5 * (i + 1). Variant 1 changes x, so
    // x of column 11 becomes 44.
    map.SetStandardMapCorrRanges();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(map.GetRangeX(i).IntValue(), 20 * i) << i;
        EXPECT_EQ(map.GetRangeY(i).IntValue(), 5 * (i + 1)) << i;
    }
    map.CorrsVariant().SetIntValue(1);
    map.SetStandardMapCorrRanges();
    EXPECT_EQ(map.GetRangeX(11).IntValue(), 44);
    // Type 3 with variant 1: vacuum rows of 0.01 bar, rpm columns of 100.
    map.CorrsType().SetIntValue(3);
    EXPECT_DOUBLE_EQ(map.RangeXStep().DoubleValue(), 0.01);
    EXPECT_DOUBLE_EQ(map.RangeYStep().DoubleValue(), 100);
    // While the type is 3, writing variant 0 reads back as 3, and the x step becomes 0.02.
    map.CorrsVariant().SetIntValue(0);
    EXPECT_EQ(map.CorrsVariant().IntValue(), 3);
    EXPECT_DOUBLE_EQ(map.RangeXStep().DoubleValue(), 0.02);
    EXPECT_EQ(map.GetMapRowType(), "Vacuum");
    EXPECT_EQ(map.GetMapColumnType(), "Rpm");
    map.CorrsType().SetIntValue(9);
    EXPECT_EQ(map.GetMapRowType(), "Unknown");
}

TEST(TeskMapCorrs, LoadedRangesAreCheckedAxisByAxis) {
    TDevStateTesk list(nullptr);
    const TMapCorrs map = ConfigMapCorrsBank1(list);
    map.CorrsVariant().SetIntValue(1); // rows step 0.5 ms, max 25
    // Resets the standard ranges, loads rows 0, 2 and 4, then 4 + i from row 3 (7..15), overwrites
    // rows from 3 with tail, and returns the check text. In variant 1 the step is 0.5, so 4 to 7
    // is six steps, while 4.25 is half a step, 2 falls below 4 and 26 exceeds the maximum of 25.
    auto rows = [&](std::vector<double> tail) {
        map.SetStandardMapCorrRanges();
        for (int i = 0; i < 12; ++i) map.LocalRangeX(i).SetDoubleValue(i < 3 ? 2.0 * i : 4 + i);
        for (size_t k = 0; k < tail.size(); ++k) map.LocalRangeX(3 + static_cast<int>(k)).SetDoubleValue(tail[k]);
        return map.CheckLoadedMapCorrs(false);
    };
    // 0, 2, 4 then 5 .. 15: every row a whole number of steps above the last.
    EXPECT_EQ(rows({}), "");
    const std::string mismatch = rows({4.25});
    EXPECT_EQ(mismatch, "  Corrections map ranges for rows do not match map step: Petrol injection time --> Setting default values");
    EXPECT_DOUBLE_EQ(map.LocalRangeX(11).DoubleValue(), 22); // the whole axis back to its standard values
    EXPECT_NE(rows({2}).find("set in wrong order"), std::string::npos);
    EXPECT_NE(rows({26}).find("Invalid corrections map rows ranges"), std::string::npos);

    // A column fault alone begins with CR LF; an invalid column has no leading blanks.
    map.SetStandardMapCorrRanges();
    map.LocalRangeY(5).SetDoubleValue(20000);
    EXPECT_EQ(map.CheckLoadedMapCorrs(false), "\r\nInvalid corrections map columns ranges: Rpm --> Setting default values");
    // With both axes faulty, the row text comes first and the column text follows after CR LF.
    // Equal neighbours, 0 after 0 and y2 equal to y1, count as wrong order.
    map.LocalRangeX(1).SetDoubleValue(0);
    map.LocalRangeY(2).SetDoubleValue(map.LocalRangeY(1).DoubleValue());
    const std::string both = map.CheckLoadedMapCorrs(false);
    EXPECT_EQ(both.find("  Corrections map ranges for rows are set in wrong order"), 0u) << both;
    EXPECT_NE(both.find("\r\n  Corrections map ranges for columns are set in wrong order"), std::string::npos) << both;

    // A step of zero ends the check with a fault instead of looping.
    map.SetStandardMapCorrRanges();
    map.RangeXStep().SetDoubleValue(0);
    EXPECT_NE(map.CheckLoadedMapCorrs(false).find("do not match map step"), std::string::npos);
}

TEST(TeskMapCorrs, LoadedVariantOffLineAndOnLine) {
    TDevStateTesk list(nullptr);
    const TMapCorrs map = ConfigMapCorrsBank2(list);
    // While the variant is not marked loaded, each check takes the variant passed in (2, then 1)
    // whatever the first flag is. Once marked loaded, a check with the unknown variant keeps 1.
    map.CorrsVariant().SetLoaded(false);
    map.CheckLoadedCorrsVariant(true, MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us);
    EXPECT_EQ(map.CorrsVariant().IntValue(), 2);
    map.CheckLoadedCorrsVariant(false, MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us);
    EXPECT_EQ(map.CorrsVariant().IntValue(), 1);
    map.CorrsVariant().SetLoaded(true);
    map.CheckLoadedCorrsVariant(true, MapCorrs_VARIANT_UNKNOWN);
    EXPECT_EQ(map.CorrsVariant().IntValue(), 1);
}

TEST_F(TeskMapsFixture, MapCorrsRangesAndValuesRoundTrip) {
    // Release F selects variant 2. Bank 1 gets type 2 with its ranges recomputed and bank 2 gets
    // type 5. The 29-byte write carries bank 1's type, and the read-back gives bank 2 bank 1's
    // type, variant and ranges.
    Connect('F'); // variant 2
    const TMapCorrs b1 = ConfigMapCorrsBank1(module.UIState());
    const TMapCorrs b2 = ConfigMapCorrsBank2(module.UIState());
    b1.CorrsType().SetIntValue(2);
    b1.UpdateMapCorrsRanges(true);
    b2.CorrsType().SetIntValue(5);
    ASSERT_TRUE(module.WriteMapCorrsRanges());
    const Bytes* w = Last(cmdTeskWriteMapCorrsRanges);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), 29u);
    EXPECT_EQ((*w)[3], 2); // bank 1's type
    ASSERT_TRUE(module.ReadMapCorrsRanges());
    EXPECT_EQ(b2.CorrsType().IntValue(), 2);
    EXPECT_EQ(b2.CorrsVariant().IntValue(), 2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(b2.GetRangeX(i).IntValue(), b1.GetRangeX(i).IntValue());
        EXPECT_DOUBLE_EQ(b2.LocalRangeY(i).DoubleValue(), b1.LocalRangeY(i).DoubleValue());
    }
    EXPECT_NEAR(b1.LocalRangeY(11).DoubleValue(), 2.2, 1e-9); // turbo vacuum columns

    // Rows 6..11 make block 1 at 12 bytes a row, so row 7 column 3 is byte (7 - 6) * 12 + 3 = 15,
    // and -5 is stored as 0xFB.
    b2.GetCorrValue(7, 3).SetIntValue(-5);
    ASSERT_TRUE(module.WriteMapCorrsValuesB2());
    EXPECT_EQ(tesk().Block(cmdTeskReadMapCorrsValuesB2Block, 1)[12 + 3], 0xFB);
    // A zero block with 9 in its first byte sets row 6 column 0 and clears row 7 column 3 of bank
    // 2. Bank 1 is untouched.
    Bytes rows(72, 0);
    rows[0] = 9;
    tesk().SetBlock(cmdTeskReadMapCorrsValuesB2Block, 1, rows);
    ASSERT_TRUE(module.ReadMapCorrsValuesB2Block(CORRS_MAP_BLOCK_1));
    EXPECT_EQ(b2.GetCorrValue(6, 0).IntValue(), 9);
    EXPECT_EQ(b2.GetCorrValue(7, 3).IntValue(), 0);
    EXPECT_EQ(b1.GetCorrValue(6, 0).IntValue(), 0);

    // An answer naming block 2 addresses rows the map does not have: refused.
    Bytes bad{2};
    bad.insert(bad.end(), 72, 0x05);
    Script(cmdTeskReadMapCorrsValuesB1Block, bad);
    // The read returns false, no row of bank 1 changes, and an error is logged.
    EXPECT_FALSE(module.ReadMapCorrsValuesB1Block(CORRS_MAP_BLOCK_1));
    for (int r = 0; r < 12; ++r) EXPECT_EQ(b1.GetCorrValue(r, 0).IntValue(), 0) << r;
    EXPECT_FALSE(manager.SessionCommandErrors().empty());
}

TEST_F(TeskMapsFixture, SignedTablesOfAdaptationAndOBD) {
    Connect();
    // 200 lies beyond a signed byte and is held at 127 in both the device byte and the UI value.
    // -10 goes out as 0xF6 at byte 7.
    GetOBDAdaptTable(module.UIState(), 1, 0, 0).SetIntValue(200);
    GetOBDAdaptTable(module.UIState(), 1, 1, 2).SetIntValue(-10);
    ASSERT_TRUE(module.WriteOBDAdaptTableB1());
    EXPECT_EQ(tesk().Block(cmdTeskReadOBDAdaptTableB1)[0], 0x7F); // held to the byte, not wrapped
    EXPECT_EQ(tesk().Block(cmdTeskReadOBDAdaptTableB1)[7], 0xF6);
    EXPECT_EQ(GetOBDAdaptTable(module.UIState(), 1, 0, 0).IntValue(), 127);
    EXPECT_EQ(GetOBDAdaptTable(module.UIState(), 1, 1, 2).IntValue(), -10);

    Bytes table(25, 0);
    // The last of the 25 bytes, byte 24, is adaptation entry (4, 4).
    table[24] = 0x0A;
    tesk().SetBlock(cmdTeskReadAdaptCorrsB1, 0, table);
    ASSERT_TRUE(module.ReadAdaptCorrsB1());
    EXPECT_EQ(GetAdaptCorrsB1(module.UIState(), 4, 4).IntValue(), 10);

    Script(cmdTeskReadOBDAdaptTableB2, Bytes(24, 0x01)); // 28 bytes
    // The short frame still returns true, leaves entry (0, 0) at 0 and logs the decoder's name.
    EXPECT_TRUE(module.ReadOBDAdaptTableB2());
    EXPECT_EQ(GetOBDAdaptTable(module.UIState(), 2, 0, 0).IntValue(), 0);
    EXPECT_NE(manager.SessionCommandErrors().back().find("Decode_ReadOBDAdaptTableB2"), std::string::npos);
}

// ---- service operations

TEST_F(TeskMapsFixture, StandardPsysCurveFromTheWorkingPressure) {
    // The working pressure sets all twenty Psys values. At 1.0 the curve falls from 102 to -63
    // with ranges 2.5 and 1.44 at points 18 and 19. At 3.0 the first value is held at 127.
    module.CalculateStandardPsysInt(1.0);
    const int expected[20] = {102, 79, 61, 46, 33, 24, 15, 7, 0, -6, -10, -12, -15, -18, -21, -23, -25, -27, -36, -63};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetCorrectionPsys(module.UIState(), i).Value().IntValue(), expected[i]) << i;
    EXPECT_DOUBLE_EQ(GetCorrectionPsys(module.UIState(), 18).Range().DoubleValue(), 2.5);
    EXPECT_DOUBLE_EQ(GetCorrectionPsys(module.UIState(), 19).Range().DoubleValue(), 1.44);
    module.CalculateStandardPsysInt(3.0);
    EXPECT_EQ(GetCorrectionPsys(module.UIState(), 0).Value().IntValue(), 127);
}

TEST_F(TeskMapsFixture, IgnitionBankAndVariantTexts) {
    UI("ConfigCylindersCount").SetIntValue(4);
    // Each cylinder holds its 0-based position. Reading the cylinder at positions 0..3 gives 1, 3,
    // 4, 2.
    const int order[4] = {0, 3, 1, 2}; // 1 - 3 - 4 - 2
    for (int c = 1; c <= 4; ++c) UI("ConfigIgnitionSequence_" + std::to_string(c) + "_").SetIntValue(order[c - 1]);
    bool error = true, notYet = true;
    EXPECT_EQ(module.GetIgnitionSequenceString(error, notYet), "1 - 3 - 4 - 2");
    EXPECT_FALSE(error);
    UI("ConfigIgnitionSequence_4_").SetIntValue(1); // position 2 missing
    EXPECT_EQ(module.GetIgnitionSequenceString(error), "Invalid sequence");
    EXPECT_TRUE(error);
    // All cylinders at position 0 read as not yet detected, and notYet is set.
    for (int c = 1; c <= 4; ++c) UI("ConfigIgnitionSequence_" + std::to_string(c) + "_").SetIntValue(0);
    EXPECT_EQ(module.GetIgnitionSequenceString(error, notYet), "Not detected yet");
    EXPECT_TRUE(notYet);

    // BankInjectorBits 0x0C gives bank 1 injectors 1 and 2 and bank 2 injectors 3 and 4. With 0 a
    // bank reads None.
    UI("BankInjectorBits").SetIntValue(0x0C);
    EXPECT_EQ(module.GetBankInjectorsString(1), "BANK 1 (Inj: 1, 2)");
    EXPECT_EQ(module.GetBankInjectorsString(2), "BANK 2 (Inj: 3, 4)");
    UI("BankInjectorBits").SetIntValue(0);
    EXPECT_EQ(module.GetBankInjectorsString(2), "BANK 2 (None)");

    for (char r : {'A', 'D'}) {
        Connect(r);
        EXPECT_EQ(module.DetectMapCorrsVariant(), MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us) << r;
    }
    for (char r : {'E', 'I'}) {
        Connect(r);
        EXPECT_EQ(module.DetectMapCorrsVariant(), MapCorrs_VARIANT_40E_Pcol_2kPa_Tb_500us) << r;
    }
    Connect('J');
    EXPECT_EQ(module.DetectMapCorrsVariant(), MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us);
}

// The re-reads start the maps from block 0; the OBD tables only from release "C".
TEST_F(TeskMapsFixture, ReReadsAfterAutoSetupAndAutoVerify) {
    const std::vector<uint8_t> obdReads{cmdTeskReadOBDAdaptTableB1, cmdTeskReadOBDAdaptTableB2};
    auto codes = [this] {
        std::vector<uint8_t> out;
        for (const Bytes& r : sent) out.push_back(r[2]);
        return out;
    };
    auto has = [](const std::vector<uint8_t>& c, uint8_t code) { return std::find(c.begin(), c.end(), code) != c.end(); };
    // At both releases the program already holds 30 gas points. Auto setup still re-reads gas
    // blocks 0 and 1, leaves ReadAllGasMapBlocks false, skips the petrol map and requests the
    // readings last.
    for (char release : {'B', 'K'}) {
        SCOPED_TRACE(release);
        Connect(release);
        Learn(30);
        UI("RealLastGasMapPointIdx").SetIntValue(30);
        UI("LocalLastGasMapPointIdx").SetIntValue(30); // the program already holds them
        sent.clear();
        module.ReadParametersAfterAutoSetup();
        const std::vector<uint8_t> c = codes();
        EXPECT_EQ(Blocks(cmdTeskGetMapGasBlock), (std::vector<int>{0, 1}));
        EXPECT_FALSE(module.ReadAllGasMapBlocks);
        EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), std::vector<int>{});
        for (uint8_t code : {cmdTeskReadConfiguration, cmdTeskReadCalibrationParams, cmdTeskReadModel,
                             cmdTeskGetRpmMapGasBlock, cmdTeskReadAdaptCorrsB1, cmdTeskGetReadings})
            EXPECT_TRUE(has(c, code)) << int(code);
        for (uint8_t code : obdReads) EXPECT_EQ(has(c, code), release == 'K') << int(code);
        EXPECT_EQ(c.back(), cmdTeskGetReadings);
    }

    for (const char* last : {"RealLastPetrolMapPointIdx", "LocalLastPetrolMapPointIdx", "RealLastGasMapPointIdx",
                             "LocalLastGasMapPointIdx"})
        UI(last).SetIntValue(30);
    sent.clear();
    // After auto verify, both maps read blocks 0 and 1 and all five rpm blocks, though the counts
    // are already current. Neither the configuration nor the OBD tables are read.
    EXPECT_TRUE(module.ReadParametersAfterAutoVerify());
    EXPECT_EQ(Blocks(cmdTeskReadMapPetrolBlock), (std::vector<int>{0, 1}));
    EXPECT_EQ(Blocks(cmdTeskGetMapGasBlock), (std::vector<int>{0, 1}));
    EXPECT_EQ(Blocks(cmdTeskReadRpmMapPetrolBlock), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(has(codes(), cmdTeskReadConfiguration));
    EXPECT_FALSE(has(codes(), cmdTeskReadOBDAdaptTableB1));
}

// Detecting the ignition order needs the engine on petrol with every cylinder injecting.
TEST_F(TeskMapsFixture, IgnitionOrderDetectionNeedsEveryCylindersPetrolTime) {
    UI("ConfigCylindersCount").SetIntValue(3);
    UI("RealSystemState").SetIntValue(3);
    // Three cylinders in state 3 at 2.5 qualify. Cylinder 2 at 0.001 counts as not injecting, and
    // a refusing AuthorizedAction or state 5 also blocks detection.
    for (int c = 1; c <= 3; ++c) module.UIState().GetRealTimePetrol(c).SetDoubleValue(2.5);
    EXPECT_TRUE(module.CanDetectIgnitionSequence());
    module.UIState().GetRealTimePetrol(2).SetDoubleValue(0.001);
    EXPECT_FALSE(module.CanDetectIgnitionSequence());
    module.UIState().GetRealTimePetrol(2).SetDoubleValue(2.5);
    module.AuthorizedAction = [] { return false; };
    EXPECT_FALSE(module.CanDetectIgnitionSequence());
    module.AuthorizedAction = nullptr;
    UI("RealSystemState").SetIntValue(5);
    EXPECT_FALSE(module.CanDetectIgnitionSequence());
}

TEST_F(TeskMapsFixture, AutoVerifyMessageAndMaxCorrection) {
    Connect('F');
    UI("MinRpmForMap").SetIntValue(1500);
    UI("MaxRpmForMap").SetIntValue(4000);
    // The message embeds the rpm limits 1500-4000 set just before.
    EXPECT_EQ(module.PrepareAutoVerifyMessage(),
              "Drive car in specific rpm range (1500-4000) and in specific high loads range (vacuum: 0.60-0.95) by "
              "minimum 1 minute.");

    Connect('K');
    GetAdaptCorrsB1(module.UIState(), 0, 0).SetIntValue(10);
    GetAdaptCorrsB1(module.UIState(), 0, 1).SetIntValue(12);
    GetAdaptCorrsB1(module.UIState(), 0, 2).SetIntValue(-15);
    // The limit of 10 is stored in MapAdaptMaxCorr, and the B1 entries are held to plus or minus
    // 10: 12 becomes 10 and -15 becomes -10 (0xF6) on the device, after one calibration write.
    module.UpdateZeraMaxCorr(10);
    EXPECT_EQ(UI("MapAdaptMaxCorr").IntValue(), 10);
    EXPECT_EQ(GetAdaptCorrsB1(module.UIState(), 0, 0).IntValue(), 10);
    EXPECT_EQ(tesk().Block(cmdTeskReadAdaptCorrsB1)[1], 10);
    EXPECT_EQ(tesk().Block(cmdTeskReadAdaptCorrsB1)[2], 0xF6);
    EXPECT_EQ(tesk().writes[cmdTeskWriteCalibrationParams], 1);
}

// ---- standard values and derived UI values

TEST_F(TeskMapsFixture, StandardSettingsBySection) {
    TVariable& temp = UI("ConfigSwitchingTemp");
    TVariable& threshold = UI("PanelLedThreshold1");
    temp.SetDoubleValue(50);
    threshold.SetIntValue(99);
    GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Rpm, 19).Range().SetDoubleValue(9900);
    // Only the panel section is reset: the threshold goes to 11, while the switching temperature
    // keeps 50.
    module.SetStandardSettings({snAppPanel});
    EXPECT_EQ(threshold.IntValue(), 11);
    EXPECT_DOUBLE_EQ(temp.DoubleValue(), 50);
    EXPECT_EQ(UI("ConfigGasLevelSensor").IntValue(), GetTeskEditionStandards().gasLevelSensor);
    EXPECT_TRUE(UI("OptionPanelSignalingSwitchingToGas").IntValue());

    // An empty list resets every section: the temperature becomes 30 and the injector type 26.
    module.SetStandardSettings({});
    EXPECT_DOUBLE_EQ(temp.DoubleValue(), 30);
    EXPECT_EQ(UI("ConfigGasInjectors").IntValue(), 26);
    // HANA 1.9 ohm: 561 ticks, 125, 38.
    EXPECT_EQ(UI("ConfigGasInjFullOpenTime").RawData(), (Bytes{0x02, 0x31}));
    EXPECT_EQ(UI("ConfigGasInjPwmDuty").IntValue(), 38);
    const TCorrectionPoint rpm19 = GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Rpm, 19);
    EXPECT_DOUBLE_EQ(rpm19.Value().DoubleValue(), 17);
    EXPECT_DOUBLE_EQ(rpm19.Range().DoubleValue(), 9900); // the 20th range stays
    EXPECT_DOUBLE_EQ(GetCorrectionPoint(module.UIState(), CORRECTION_BLOCK_Tgas, 3).Range().DoubleValue(), -5);
    EXPECT_EQ(UI("EepromError_24_Action").IntValue(), 2);
    EXPECT_TRUE(UI("OptionRotatingBaseMaps").IntValue());
    EXPECT_DOUBLE_EQ(UI("ModelPoint_6_Tg").DoubleValue(), 26.0);
    EXPECT_EQ(ConfigMapCorrsBank2(module.UIState()).GetRangeY(11).IntValue(), 60);
}

TEST_F(TeskMapsFixture, AfterChangeHandlersKeepTheDerivedValues) {
    // Injector type: full-open control type (AG) and a code outside the catalogue.
    UI("ConfigGasInjectors").SetIntValue(4);
    // Injector type 4 sets full-open 0x2486 and PWM frequency 0. Code 44 leaves the full-open time
    // as it was.
    EXPECT_EQ(UI("ConfigGasInjFullOpenTime").RawData(), (Bytes{0x24, 0x86}));
    EXPECT_EQ(UI("ConfigGasInjPwmFrequency").IntValue(), 0);
    UI("ConfigGasInjectors").SetIntValue(44);
    EXPECT_EQ(UI("ConfigGasInjFullOpenTime").RawData(), (Bytes{0x24, 0x86}));

    // Turbo: the correction count depends on the release.
    Connect('J');
    UI("OptionEngineTurbo").SetIntValue(1);
    // With turbo on, release J counts 20 pcol corrections with a 1.5 verify maximum.
    EXPECT_EQ(UI("LocalMapPcolCorrectCount").IntValue(), 20);
    EXPECT_DOUBLE_EQ(UI("LocalAutoVerifyPcolMax").DoubleValue(), 1.5);
    Connect('K');
    // Turbo is turned off before on, so a change is seen. Release K then counts 19, and turbo off
    // gives 10 with a 1.1 range and 18 rpm corrections.
    UI("OptionEngineTurbo").SetIntValue(0);
    UI("OptionEngineTurbo").SetIntValue(1);
    EXPECT_EQ(UI("LocalMapPcolCorrectCount").IntValue(), 19);
    UI("OptionEngineTurbo").SetIntValue(0);
    EXPECT_EQ(UI("LocalMapPcolCorrectCount").IntValue(), 10);
    EXPECT_NEAR(UI("LocalMapPcolRange").DoubleValue(), 1.1, 1e-6);
    EXPECT_EQ(UI("LocalMapRpmCorrectCount").IntValue(), 18);

    // Summary flags.
    for (const auto& [raw, active] : std::vector<std::pair<Bytes, bool>>{{{0xFF, 0xFF}, false}, {{0, 0}, false}, {{0x03, 0xE8}, true}}) {
        // Adding petrol is active only for a real minimum: 0xFFFF and 0 read inactive, and 1000
        // (0x03E8) reads active.
        UI("ConfigPetrolAddRpmMin").SetRawData(raw, true);
        EXPECT_EQ(UI("LocalAddingPetrolActive").IntValue() != 0, active);
    }
    UI("ConfigCylindersCount").SetIntValue(4);
    // With four cylinders, correction 5 is ignored; a non-zero correction 4 sets the flag.
    UI("ConfigInjectorCorrection5").SetIntValue(7);
    EXPECT_EQ(UI("LocalInjectorsCorrActive").IntValue(), 0);
    UI("ConfigInjectorCorrection4").SetIntValue(-3);
    EXPECT_NE(UI("LocalInjectorsCorrActive").IntValue(), 0);
}

TEST(TeskRgbPanel, ReplicaColours) {
    TeskRgbPanelInputs malf;
    malf.malfunction = true;
    malf.malfunctionSchema = 1;
    // A malfunction with schema 1 shows 0x0080FF on the state, white borders for levels 1..4, and
    // display colours equal to the borders.
    const TeskRgbPanelColors m = ComputeRgbPanelColors(malf);
    EXPECT_EQ(m.displayState, 0x0080FFu);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(m.borderG[i], 0xFFFFFFu);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.displayG[i], m.borderG[i]);

    TeskRgbPanelInputs g2;
    g2.levelUse = 0x08;
    // levelUse 0x08 gives each level border its own shade, while every level display reads
    // 0x00FFFF.
    const TeskRgbPanelColors c = ComputeRgbPanelColors(g2);
    const uint32_t border[5] = {0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF80, 0x00FF00};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c.borderG[i], border[i]) << i;
        EXPECT_EQ(c.displayG[i], 0x00FFFFu) << i;
    }
    EXPECT_EQ(FormatComBaudRateAsString(comBR14400, true, comBR9600, comBR38400), "???");
    EXPECT_EQ(FormatComBaudRateAsString(comBR38400, true, comBR9600, comBR38400), "FAST");
    EXPECT_EQ(FormatComBaudRateAsString(comBR57600, true, comBR9600, comBR38400), "57600");
}

TEST_F(TeskMapsFixture, RgbReplicaFollowsTheFirstChangeAndFreezesItsDefaults) {
    // The first schema change computes the replica colours, sets PanelRgbLocalVarsInitialized and
    // keeps the computed state colour as the default.
    UI("PanelRgbColorSchema").SetIntValue(2);
    EXPECT_EQ(UI("DisplayPanelRgbLedState").IntValue(), 0xFF0000);
    EXPECT_EQ(UI("BorderPanelRgbLedLevelG3").IntValue(), 0x00FF00);
    EXPECT_TRUE(module.PanelRgbLocalVarsInitialized);
    EXPECT_EQ(UI("DisplayPanelRgbLedState").DefaultInt(), 0xFF0000);
}

// The line speed is coloured where a faster line is possible: with the controller from release
// "F", or with an answering bootloader that takes the fast rate (then the fast rate has its own
// shade).
TEST_F(TeskMapsFixture, BaudRateColourFollowsControllerAndBootloader) {
    TVariable& rate = UI("LocalBaudRate");
    constexpr TColor kStd = 0x123456;
    auto colourOf = [&rate](TComBaudRate r) {
        rate.SetIntValue(r);
        return rate.GetColor(kStd);
    };
    EXPECT_EQ(colourOf(comBR38400), kStd); // nothing connected

    TModuleBootloader boot(manager, nullptr, nullptr);
    boot.SetDevice(&module.Info());
    // Writes the one-byte main and release versions of the bootloader into the module info.
    auto setBoot = [this](uint8_t main, uint8_t release) {
        module.Info().BootMainVersion().SetRawData(std::span(&main, 1), true);
        module.Info().BootReleaseVersion().SetRawData(std::span(&release, 1), true);
    };
    setBoot(7, 3);
    boot.SetModuleCompatible(true);
    EXPECT_EQ(colourOf(comBR38400), kStd); // bootloader 7.3 has no fast update
    setBoot(7, 4);
    // From bootloader 7.4, 9600, 38400 and 57600 each get a shade of their own.
    EXPECT_EQ(colourOf(comBR9600), 0xF8E0C8u);
    EXPECT_EQ(colourOf(comBR38400), 0x0EC9FFu);
    EXPECT_EQ(colourOf(comBR57600), 0xFF00FFu);

    // Once the bootloader is dropped the colour is standard again. Release K colours 9600 and its
    // fastest rate like the bootloader, but 38400 in another shade.
    boot.SetModuleCompatible(false);
    EXPECT_EQ(colourOf(comBR38400), kStd);
    Connect('K');
    EXPECT_EQ(colourOf(comBR9600), 0xF8E0C8u);
    EXPECT_EQ(colourOf(comBR38400), 0x10ACFFu);
    EXPECT_EQ(colourOf(comBR115200), 0xFF00FFu);
}
