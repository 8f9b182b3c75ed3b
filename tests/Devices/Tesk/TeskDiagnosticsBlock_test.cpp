// Diagnostic parameters, error records, freeze frames, the list of changes and the test
// readings against the simulated controller, by release.
#include <gtest/gtest.h>

#include <functional>

#include "Tesk/TeskDiagnosticsBlock.h"
#include "TeskMemoryRig.h"

using namespace tesk;
using Bytes = std::vector<uint8_t>;

namespace {


// An error-records block of the newest layout: actual bytes 0x01, 0x00, 0x41, 0x00, record k's
// first byte k + 1 (occurrences in bits 3-6), its time 100 + k, actual byte 4 = 0x0F.
Bytes ErrorsBlock() {
    // Seventy-seven bytes is the newest layout's full block. Only the width-2 fields of
    // TeskEepromErrorsLayout are filled, so every other byte not set here stays 0.
    Bytes b(77, 0);
    b[0] = 0x01, b[2] = 0x41;
    for (const TeskBlockField& f : TeskEepromErrorsLayout().fields)
        if (f.width == 2) {
            // The record index is read from the field name after its first 12 characters, and
            // std::stoi stops at the first non-digit.
            const int k = std::stoi(f.name.substr(12));
            b[f.offset] = static_cast<uint8_t>(k + 1);
            b[f.offset + 1u] = static_cast<uint8_t>(100 + k);
        }
    b[68] = 0x0F;
    return b;
}

} // namespace

TEST(TeskDiagnosticsBlock, ErrorRecordBits) {
    // 0x3D is 0011 1101 in binary, giving recordingActive 1, action 2 and occurrences (0x3D >> 3)
    // & 0xF = 7. Bit 7 is the time overflow, as 0x80 shows. The settings byte is built
    // differently: (1, 2) gives 0x12.
    const TeskErrorRecordBits bits = DecodeTeskErrorRecord(0x3D);
    EXPECT_EQ(bits.recordingActive, 1);
    EXPECT_EQ(bits.action, 2);
    EXPECT_EQ(bits.occursCount, 7);
    EXPECT_EQ(bits.timeOverflow, 0);
    EXPECT_EQ(DecodeTeskErrorRecord(0x80).timeOverflow, 1);
    EXPECT_EQ(TeskErrorSettingsByte(1, 2), 0x12);
    // A stray value stays in its own bits.
    EXPECT_EQ(TeskErrorSettingsByte(3, 0x1F), 0x1F);
}

TEST(TeskDiagnosticsBlock, DiagnosticParamsByRelease) {
    for (char release : {'I', 'J'}) {
        TeskMemoryRig rig;
        rig.Connect(release);
        rig.UI("DiagnosticBitOptions").SetIntValue(1);
        rig.UI("MaxEmergencyStarts").SetIntValue(70);
        ASSERT_TRUE(rig.module->WriteDiagnosticParams(TeskDiagnosticSections()));
        const Bytes request = rig.Sent(cmdTeskWriteDiagnosticParams).at(0);
        ASSERT_EQ(request.size(), 6u);
        EXPECT_EQ(TeskMemoryRig::Payload(request), (Bytes{1, static_cast<uint8_t>(release == 'J' ? 70 : 0)})) << release;

        // The simulated block {0, 90} clears the option bits and offers 90 for the second
        // parameter.
        rig.Sim().SetBlock(cmdTeskReadDiagnosticParams, 0, {0, 90});
        ASSERT_TRUE(rig.module->ReadDiagnosticParams(TeskDiagnosticSections()));
        EXPECT_EQ(rig.UI("DiagnosticBitOptions").IntValue(), 0);
        EXPECT_EQ(rig.UI("MaxEmergencyStarts").IntValue(), release == 'J' ? 90 : 70) << release;
        EXPECT_TRUE(rig.Errors().empty());
    }
}

TEST(TeskDiagnosticsBlock, ErrorRecordsByRelease) {
    struct Case {
        char release;
        int lastRecord; // the last record the release fills
        bool byte4;
    };
    // Each release fills records only up to its last index, and only G also fills actual byte 4.
    for (const Case& c : {Case{'A', 28, false}, Case{'B', 30, false}, Case{'E', 31, false}, Case{'G', 35, true}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        rig.Sim().SetBlock(cmdTeskReadActualEepromErrors, 0, ErrorsBlock());
        ASSERT_TRUE(rig.module->ReadActualEepromErrors());
        TDevStateTesk& ui = rig.module->UIState();
        for (int k = 0; k < kTeskErrorRecords; ++k) {
            const TEepromError e = GetEepromErrors(ui, k);
            const bool filled = k <= c.lastRecord;
            const TeskErrorRecordBits bits = DecodeTeskErrorRecord(static_cast<uint8_t>(k + 1));
            // Records past the release's range keep their defaults: recording active 1, and
            // action, count and time 0.
            EXPECT_EQ(e.RecordingActive->IntValue(), filled ? bits.recordingActive : 1) << c.release << k;
            EXPECT_EQ(e.Action->IntValue(), filled ? bits.action : 0) << c.release << k;
            EXPECT_EQ(e.OccursCount->IntValue(), filled ? bits.occursCount : 0) << c.release << k;
            EXPECT_EQ(e.TimeOfLastOccur->IntValue(), filled ? 100 + k : 0) << c.release << k;
        }
        EXPECT_EQ(GetActualErrorsByte(ui, 2).IntValue(), 0x41);
        EXPECT_EQ(GetActualErrorsByte(ui, 4).IntValue(), c.byte4 ? 0x0F : 0) << c.release;
        EXPECT_TRUE(rig.Errors().empty());
    }
}

TEST(TeskDiagnosticsBlock, ErrorSettingsWriteKeepsTheControllersCounts) {
    TeskMemoryRig rig;
    rig.Connect('G');
    rig.Sim().SetBlock(cmdTeskReadActualEepromErrors, 0, ErrorsBlock());
    ASSERT_TRUE(rig.module->ReadActualEepromErrors());
    // Record 4 gets action 2 with recording on, while record 35 has its recording turned off.
    GetEepromErrors(rig.module->UIState(), 4).Action->SetIntValue(2);
    GetEepromErrors(rig.module->UIState(), 4).RecordingActive->SetIntValue(1);
    GetEepromErrors(rig.module->UIState(), 35).RecordingActive->SetIntValue(0);
    ASSERT_TRUE(rig.module->WriteEepromErrors());
    const Bytes request = rig.Sent(cmdTeskWriteEepromErrors).at(0);
    // The request is a 3-byte header followed by the records, so request[3 + k] is record k's
    // settings byte. Record 4 gives 0x12, the same as TeskErrorSettingsByte(1, 2).
    ASSERT_EQ(request.size(), 40u);
    EXPECT_EQ(request[3 + 4], 0x12);
    // With recording off, only the action read from record byte 36 (0x24, action 2) is left in
    // record 35's byte.
    EXPECT_EQ(request[3 + 35], DecodeTeskErrorRecord(36).action);
    // The answer is the stored block: settings taken, counts and times kept.
    const TEepromError e4 = GetEepromErrors(rig.module->UIState(), 4);
    EXPECT_EQ(e4.Action->IntValue(), 2);
    EXPECT_EQ(e4.OccursCount->IntValue(), DecodeTeskErrorRecord(5).occursCount);
    EXPECT_EQ(e4.TimeOfLastOccur->IntValue(), 104);
    EXPECT_EQ(GetEepromErrors(rig.module->UIState(), 35).RecordingActive->IntValue(), 0);

    // Clearing the errors empties occurrences and actual errors, not the settings.
    ASSERT_TRUE(rig.module->DoAction(doACT_APP_clearAllErrors));
    ASSERT_TRUE(rig.module->ReadActualEepromErrors());
    EXPECT_EQ(e4.Action->IntValue(), 2);
    EXPECT_EQ(e4.OccursCount->IntValue(), 0);
    EXPECT_EQ(e4.TimeOfLastOccur->IntValue(), 0);
    EXPECT_EQ(GetActualErrorsByte(rig.module->UIState(), 2).IntValue(), 0);
}

// Each payload is below its release's length: release A needs 66 bytes received but gets 61 + 4.
// Nothing is decoded, so the values stay 0 and the single error line names both lengths.
TEST(TeskDiagnosticsBlock, ShortErrorAnswers) {
    struct Case {
        char release;
        size_t payload;
        int expected;
    };
    for (const Case& c : {Case{'A', 61, 66}, Case{'G', 62, 81}, Case{'E', 66, 72}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        rig.Script(cmdTeskReadActualEepromErrors, TeskMemoryRig::Answer(cmdTeskReadActualEepromErrors, Bytes(c.payload, 0xFF)));
        rig.module->ReadActualEepromErrors();
        EXPECT_EQ(GetActualErrorsByte(rig.module->DevState(), 0).IntValue(), 0) << c.release;
        EXPECT_EQ(GetEepromErrors(rig.module->DevState(), 0).Action->IntValue(), 0) << c.release;
        EXPECT_EQ(rig.Errors(), TeskMemoryRig::ShortAnswerLine("ReadActualEepromErrors", c.payload + 4, c.expected));
    }
}

// Answers without the whole layout of the controller's release are refused: the line names the
// length that was missing, and nothing is decoded (a refused list of changes with zero codes does
// not mark the controller as never configured).
TEST(TeskDiagnosticsBlock, ShortAnswersOfTheOtherBlocks) {
    struct Case {
        uint8_t code;
        char release;
        size_t payload;
        const char* decoder;
        int expected;
        const char* kept; // set to 1 before, must stay
    };
    // The received length is the payload plus 4 bytes, so release A's 47-byte changes list arrives
    // as 51 of the 52 it needs.
    for (const Case& c : {Case{cmdTeskReadDiagnosticParams, 'J', 1, "ReadDiagnosticParams", 6, "DiagnosticBitOptions"},
                          Case{cmdTeskGetFreezeFrames, 'A', 55, "GetFreezeFrames", 60, "FreezeFrame_0_ErrorCode"},
                          Case{cmdTeskGetFreezeFrames, 'C', 79, "GetFreezeFrames", 84, "FreezeFrame_0_ErrorCode"},
                          Case{cmdTeskGetFreezeFrames, 'K', 80, "GetFreezeFrames", 88, "FreezeFrame_3_Tgas"},
                          Case{cmdTeskGetChangesList, 'A', 47, "GetChangesList", 52, "FirstPCcomputerCode"},
                          Case{cmdTeskGetChangesList, 'B', 48, "GetChangesList", 56, "FirstPCcomputerCode"}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        TModuleTesk& m = *rig.module;
        // The variable is preset to 1, so any partial decode of the zero payload would show up as
        // a change to 0.
        rig.Dev(c.kept).SetIntValue(1);
        rig.Script(c.code, TeskMemoryRig::Answer(c.code, Bytes(c.payload, 0)));
        if (c.code == cmdTeskReadDiagnosticParams) m.ReadDiagnosticParams(TeskDiagnosticSections());
        else if (c.code == cmdTeskGetFreezeFrames) m.GetFreezeFrames();
        else m.GetChangesList();
        EXPECT_EQ(rig.Dev(c.kept).IntValue(), 1) << c.decoder << c.release;
        // The manager's EmptyDevice query must stay false, because the refused answer must not set
        // the never-configured mark.
        EXPECT_FALSE(rig.manager.EmptyDevice()) << c.decoder << c.release;
        EXPECT_EQ(rig.Errors(), TeskMemoryRig::ShortAnswerLine(c.decoder, c.payload + 4, c.expected));
    }
}

TEST(TeskDiagnosticsBlock, FreezeFramesByRelease) {
    // The block has four 14-byte frames at 0–55, four 6-byte second groups at 56–79 and four tank
    // bytes at 80–83. Tb 374 / 187 gives 2.0 ms, Psys 150 / 100 gives 1.5, Tgas 2000 / 100 gives
    // 20.0, and Tred 5000 / 100 gives 50.0.
    Bytes block(84, 0);
    for (int f = 0; f < kTeskFreezeFrames; ++f) {
        const size_t a = 14u * f;
        block[a] = static_cast<uint8_t>(23 + f);         // error code
        block[a + 1] = 0x03, block[a + 2] = 0x20;         // 800 r/min
        block[a + 3] = 0x01, block[a + 4] = 0x76;         // Tb 374 ticks = 2.0 ms
        block[a + 7] = 0x00, block[a + 8] = 0x96;         // Psys 1.50 bar
        block[a + 13] = 3;                                // occurrences
        const size_t c = 56u + 6 * f;
        block[c] = 0x07, block[c + 1] = 0xD0;             // Tgas 20.00
        block[c + 2] = 0x13, block[c + 3] = 0x88;         // Tred 50.00
        block[c + 4] = 40, block[c + 5] = 45;
        block[80u + f] = 255;                             // 5 V
    }
    struct Case {
        char release;
        bool second;
        bool tank;
    };
    // B decodes only the first frames, J adds the second groups, and K adds the tank level too.
    // Missing parts read 0.
    for (const Case& c : {Case{'B', false, false}, Case{'J', true, false}, Case{'K', true, true}}) {
        TeskMemoryRig rig;
        rig.Connect(c.release);
        rig.Sim().SetBlock(cmdTeskGetFreezeFrames, 0, block);
        ASSERT_TRUE(rig.module->GetFreezeFrames());
        for (int f = 0; f < kTeskFreezeFrames; ++f) {
            const TFreezeFrame fr = GetFreezeFrames(rig.module->UIState(), f);
            EXPECT_EQ(fr.ErrorCode->IntValue(), 23 + f);
            EXPECT_EQ(fr.Rpm->IntValue(), 800);
            EXPECT_DOUBLE_EQ(fr.Tb->DoubleValue(), 2.0);
            EXPECT_DOUBLE_EQ(fr.Psys->DoubleValue(), 1.5);
            EXPECT_EQ(fr.OccursCount->IntValue(), 3);
            EXPECT_DOUBLE_EQ(fr.Tgas->DoubleValue(), c.second ? 20.0 : 0.0) << c.release;
            EXPECT_DOUBLE_EQ(fr.Tred->DoubleValue(), c.second ? 50.0 : 0.0) << c.release;
            // LoadTg comes from the group's sixth byte (45), not from the fifth (40).
            EXPECT_EQ(fr.LoadTg->IntValue(), c.second ? 45 : 0) << c.release;
            EXPECT_DOUBLE_EQ(fr.TankLevel->DoubleValue(), c.tank ? 5.0 : 0.0) << c.release;
        }
        EXPECT_EQ(GetFreezeFrames(rig.module->UIState(), 2).Tred->Formatted(), c.second ? "50.0" : "0.0");
        EXPECT_TRUE(rig.Errors().empty());
    }
}

TEST(TeskDiagnosticsBlock, ChangesListAndTheEmptyDeviceMark) {
    TeskMemoryRig rig;
    rig.Connect('B');
    // Bytes 48–51 hold the inspection ratio 60 and the distance 0x07D0 = 2000.
    Bytes list(52, 0);
    list[3] = 0x01;                                       // first computer code set ...
    list[8] = 0x12, list[9] = 0x34, list[10] = 0x56, list[11] = 0x78;
    list[48] = 0, list[49] = 60, list[50] = 0x07, list[51] = 0xD0;
    // Turning off change recording keeps the simulator from altering the stored list, so the
    // answer holds exactly these bytes.
    rig.Sim().recordChanges = false;
    rig.Sim().SetBlock(cmdTeskGetChangesList, 0, list); // ... its date-time not
    ASSERT_TRUE(rig.module->GetChangesList());
    // The empty-device mark is reported once and then reset, as the second query shows.
    EXPECT_TRUE(rig.manager.EmptyDevice());
    EXPECT_FALSE(rig.manager.EmptyDevice()); // read once
    EXPECT_EQ(GetLastChangesPCcomputerCode(rig.module->UIState(), 0).Formatted(), "1234-5678");
    EXPECT_EQ(rig.UI("InspectionTimeDistRatio").IntValue(), 60);
    EXPECT_EQ(rig.UI("NextInspectionDistance").IntValue(), 2000);

    // Once the date-time byte is set as well, the controller no longer counts as never configured.
    list[7] = 0x01;
    rig.Sim().SetBlock(cmdTeskGetChangesList, 0, list);
    ASSERT_TRUE(rig.module->GetChangesList());
    EXPECT_FALSE(rig.manager.EmptyDevice());

    // A release-A answer of 48 payload bytes leaves the inspection values.
    rig.Connect('A');
    // The inspection ratio is changed to 70, but release A's shorter answer leaves the earlier 60
    // in place.
    list[49] = 70;
    rig.Sim().SetBlock(cmdTeskGetChangesList, 0, list);
    ASSERT_TRUE(rig.module->GetChangesList());
    EXPECT_EQ(rig.UI("InspectionTimeDistRatio").IntValue(), 60);
    EXPECT_TRUE(rig.Errors().empty());
}

// The simulated controller notes each settings write with the computer and time of the last
// readings request, first configuration included.
TEST(TeskDiagnosticsBlock, SimulatorNotesSettingsWrites) {
    TeskMemoryRig rig;
    rig.Connect('K');
    // Each request now carries this code, and the simulator pairs it with the time of the last
    // readings request.
    rig.module->ComputerCode = [] { return 0xCAFE0001u; };
    // A readings request comes first, because the simulator takes the computer and time it notes
    // for writes from that request.
    ASSERT_TRUE(rig.module->GetReadings());
    ASSERT_TRUE(rig.module->GetChangesList());
    EXPECT_TRUE(rig.manager.EmptyDevice());
    ASSERT_TRUE(rig.module->WriteDiagnosticParams(TeskDiagnosticSections()));
    ASSERT_TRUE(rig.module->WriteCalibrationParams(TeskCalibrationSections()));
    ASSERT_TRUE(rig.module->GetChangesList());
    EXPECT_FALSE(rig.manager.EmptyDevice());
    EXPECT_EQ(rig.UI("FirstPCcomputerCode").Formatted(), "CAFE-0001");
    // After two settings writes the list's last index is 1, and that entry carries the code and
    // the simulator's lastDateTime.
    EXPECT_EQ(rig.UI("LastModificationIdx").IntValue(), 1);
    EXPECT_EQ(GetLastChangesPCcomputerCode(rig.module->UIState(), 1).Formatted(), "CAFE-0001");
    EXPECT_EQ(GetLastChangesPCtimeAndDate(rig.module->UIState(), 1).IntValue(),
              static_cast<int32_t>(rig.Sim().lastDateTime));
}

TEST(TeskDiagnosticsBlock, AnalogAndInjectorTestValues) {
    TeskMemoryRig rig;
    rig.Connect('C');
    // atdValues[i] is i + 1, so the first value lands at answer byte 3, which is why byte 5
    // decodes as 3.
    for (size_t i = 0; i < rig.Sim().atdValues.size(); ++i) rig.Sim().atdValues[i] = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(rig.module->GetATDreadings());
    EXPECT_EQ(rig.UI("SupplyVoltageATD").IntValue(), 3);   // answer byte 5
    EXPECT_EQ(rig.UI("AnalogIn4ATD").IntValue(), 16);      // answer byte 18
    EXPECT_EQ(rig.UI("DetectGasInj8ATD").IntValue(), 24);  // answer byte 26

    Bytes& tail = rig.Sim().gasInjTestTail; // answer bytes 13..
    tail[0] = 2, tail[1] = 5, tail[2] = 0x0F, tail[3] = 0x03, tail[4] = 77;
    // Each cylinder takes 4 bytes starting at tail byte 5, and its result is the fourth of them.
    tail[5 + 4 * 7 + 3] = 99;           // result of cylinder 8
    // Cycle counts are big-endian words from tail byte 37, so a high byte of 1 for cylinder 3
    // gives 256.
    tail[37 + 2 * 2] = 0x01;            // cycles of cylinder 3: 256
    ASSERT_TRUE(rig.module->GetGasInjEffTestReadings());
    EXPECT_EQ(rig.UI("GasInjsTestState").IntValue(), 2);
    EXPECT_EQ(rig.UI("GasInjsTestActiveGasInj").IntValue(), 5);
    EXPECT_EQ(rig.UI("GasInjsTestASelectedCylindersMask").IntValue(), 0x0F);
    EXPECT_EQ(rig.UI("GasInjTestProgress").IntValue(), 77);
    EXPECT_EQ(GetGasInjsTestResultTable(rig.module->UIState(), 7).IntValue(), 99);
    EXPECT_EQ(GetGasInjsTestCyclesCountTable(rig.module->UIState(), 2).IntValue(), 256);
}

TEST(TeskDiagnosticsBlock, PanelPatternsAndNames) {
    // Codes 0, 30 and 36, and anything outside the table including -1, give "----". Every pattern
    // is four characters long.
    EXPECT_STREQ(ErrorCodePanelPattern(0), "----");
    EXPECT_STREQ(ErrorCodePanelPattern(1), "RGgg");
    EXPECT_STREQ(ErrorCodePanelPattern(16), "RgGg");
    EXPECT_STREQ(ErrorCodePanelPattern(23), "Rggg");
    EXPECT_STREQ(ErrorCodePanelPattern(26), "rgGg");
    EXPECT_STREQ(ErrorCodePanelPattern(30), "----");
    EXPECT_STREQ(ErrorCodePanelPattern(36), "----");
    EXPECT_STREQ(ErrorCodePanelPattern(37), "----");
    EXPECT_STREQ(ErrorCodePanelPattern(-1), "----");
    for (const char* p : ErrorCodePanelPatterns) EXPECT_EQ(std::string(p).size(), 4u);
    EXPECT_EQ(TeskErrorName(16), "ERR_T_RED_SENSOR_SHORT");
    EXPECT_EQ(TeskErrorName(22), "ERR_LOW_GAS_PRESSURE");
    EXPECT_EQ(TeskErrorName(35), "ERR_EEPROM_SECTOR_SKIP_POV");
    // TeskErrorName reaches code 35 only, and 36 throws std::out_of_range.
    EXPECT_THROW(TeskErrorName(36), std::out_of_range);
}

TEST(TeskDiagnosticsBlock, IndexedAccessIsChecked) {
    TeskMemoryRig rig;
    const TDevStateTesk& d = rig.module->DevState();
    // The accessor bounds are 36 records, 4 frames, 5 actual bytes and 8 cylinder entries, and a
    // negative index throws as well.
    EXPECT_THROW(GetEepromErrors(d, 36), std::out_of_range);
    EXPECT_THROW(GetFreezeFrames(d, 4), std::out_of_range);
    EXPECT_THROW(GetActualErrorsByte(d, 5), std::out_of_range);
    EXPECT_THROW(GetLastChangesPCcomputerCode(d, -1), std::out_of_range);
    EXPECT_THROW(GetGasInjsTestCyclesCountTable(d, 8), std::out_of_range);
    EXPECT_EQ(GetEepromErrors(d, 5).TimeOfLastOccur->Name(), "EepromError_5_TimeOfLastOccur");
    EXPECT_EQ(GetEepromErrors(d, 31).Action->MinimumVersion(), "E");
    EXPECT_EQ(GetFreezeFrames(d, 2).TankLevel->Name(), "FreezeFrame_2_TankLevel");
    // The variables' releases, apart from the answer groups that fill them.
    EXPECT_EQ(GetFreezeFrames(d, 2).Tred->MinimumVersion(), "C");
    EXPECT_EQ(GetFreezeFrames(d, 2).TankLevel->MinimumVersion(), "A");
}

// Answers of every length with arbitrary bytes: each is decoded whole or refused with its line,
// never read past its end (run under the sanitizers too).
TEST(TeskDiagnosticsBlock, HostileAnswersOfEveryLength) {
    TeskMemoryRig rig;
    rig.Connect('K');
    TModuleTesk& m = *rig.module;
    const std::pair<uint8_t, std::function<void()>> reads[] = {
        {cmdTeskGetSessionVariables, [&] { m.GetSessionVariables(); }},
        {cmdTeskReadCalibrationParams, [&] { m.ReadCalibrationParams(TeskCalibrationSections()); }},
        {cmdTeskReadModel, [&] { m.ReadModel(); }},
        {cmdTeskReadDiagnosticParams, [&] { m.ReadDiagnosticParams(TeskDiagnosticSections()); }},
        {cmdTeskReadActualEepromErrors, [&] { m.ReadActualEepromErrors(); }},
        {cmdTeskGetFreezeFrames, [&] { m.GetFreezeFrames(); }},
        {cmdTeskGetChangesList, [&] { m.GetChangesList(); }},
        {cmdTeskReadConfigRGBPanel, [&] { m.ReadConfiguration(TeskConfigurationSections()); }},
    };
    // A fixed seed gives the same pseudo-random bytes on every run, so a failing length can be
    // reproduced.
    uint32_t seed = 12345;
    for (const auto& [code, read] : reads)
        for (size_t length = 0; length <= 90; ++length) {
            Bytes payload(length);
            for (uint8_t& b : payload) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
            rig.Script(code, TeskMemoryRig::Answer(code, payload));
            // Clearing the error lines before each read keeps one length's refusals from counting
            // against the next.
            rig.manager.ClearSessionErrors();
            ASSERT_NO_THROW(read()) << int(code) << " " << length;
            const auto errors = rig.Errors();
            // The only error line allowed is a short-answer refusal, which contains "Expected = ".
            for (const auto& e : errors) EXPECT_NE(e.find("Expected = "), std::string::npos) << e;
        }
}
