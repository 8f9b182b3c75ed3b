/*
 * Holds the answer layouts as static tables and turns them into the frame length a release needs.
 * Each row gives an offset, a length, a variable name and the first release that carries it. Each
 * table function builds its vector on the first call and then returns a reference to that same
 * vector, so a caller may keep the reference. RequiredAnswerLength walks a table with a release
 * predicate. The line builders give the exact session text for a short or unknown answer.
 * JudgeActionAnswer combines the action lookup, a length check and the answer kind into one
 * verdict.
 */
#include "Tesk/TeskAnswers.h"

#include "Services/Format.h"

#include <algorithm>

namespace tesk {

namespace {

// Copies the braced list into a vector so that a table can be extended afterwards, as the ATD and
// gas-injector tables are.
std::vector<TeskAnswerField> Build(std::initializer_list<TeskAnswerField> fields) { return fields; }

} // namespace

const std::vector<TeskAnswerField>& IdentityRecordFields() {
    // A function-local static is initialised once, on the first call, even with concurrent
    // callers. Every row here keeps the default minRelease 'A', so all of them count for any
    // release.
    static const auto fields = Build({
        {3, 1, "AppProductFamilyName"},
        {4, 1, "AppCompatBootVersion"},
        {5, 1, "AppMainVersion"},
        {6, 1, "AppReleaseVersion"},
        {7, 1, "AppRevisionVersion"},
        {8, 8, "AppTimeCompilation"},
        {16, 11, "AppDateCompilation"},
        {27, 1, "BootProductFamilyName"},
        {28, 1, "BootCompatAppFamily"},
        {29, 1, "BootMainVersion"},
        {30, 1, "BootReleaseVersion"},
        {31, 1, "BootRevisionVersion"},
        {32, 8, "BootTimeCompilation"},
        {40, 11, "BootDateCompilation"},
        {51, 1, "TesterProductName"},
        {52, 1, "TesterKitType"},
        {53, 1, "TesterApplicationType"},
        {54, 1, "TesterHardwareCylinders"},
        {55, 1, "TesterEmulatorType"},
        {56, 4, "TesterSerialNumber"},
        {60, 1, "TesterProductionYear"},
        {61, 1, "TesterProductionMonth"},
        {62, 1, "TesterProductionDay"},
    });
    return fields;
}

const std::vector<TeskAnswerField>& TestAnswerFields() {
    // With only release A accepted, the last counted field ends at 6, so RequiredAnswerLength
    // gives 7. With 'B' accepted, it ends at 15 and gives 16.
    static const auto fields = Build({
        {3, 1, "TestAppMainVersion"},
        {4, 1, "TestAppReleaseVersion"},
        {5, 1, "TestAppCompatBootVersion"},
        {6, 1, "TestAppProductFamilyName", 'B'},
        {7, 1, "TestAppApplicationType", 'B'},
        {8, 1, "TestAppSupportedModules", 'B'},
        {9, 1, "TestAppOBDMainVersion", 'B'},
        {10, 1, "TestAppOBDReleaseVersion", 'B'},
        {11, 1, "TestAppOBDRevisionVersion", 'B'},
        {12, 1, "TestAppAIOMainVersion", 'B'},
        {13, 1, "TestAppAIOReleaseVersion", 'B'},
        {14, 1, "TestAppAIORevisionVersion", 'B'},
    });
    return fields;
}

const std::vector<TeskAnswerField>& InfoAnswerTailFields() {
    static const auto fields = Build({
        {63, 1, "AppDeviceType"},
        {64, 1, "AppSoftOptions"},
        {65, 1, "AppHardwareOptions"},
        {66, 1, "AppHardwareVersion"},
        {67, 1, "TesterServiceMode", 'D'},
        {68, 1, "MinSoftVer_Major", 'D'},
        {69, 1, "MinSoftVer_Minor", 'D'},
        {70, 1, "MinSoftVer_Release", 'D'},
        {71, 1, "MinSoftVer_Build", 'D'},
        {72, 1, "TesterNoPetrolAdd", 'F'},
    });
    return fields;
}

const std::vector<TeskAnswerField>& AtdAnswerFields() {
    // A lambda is needed because the list alone cannot hold the looped entries; it runs once,
    // inside the static's initialisation.
    static const auto fields = [] {
        std::vector<TeskAnswerField> f = Build({
            {5, 1, "SupplyVoltageATD"},
            {7, 1, "TankLevelATD"},
            {11, 1, "LinPcolATD"},
            {12, 1, "LinPredATD"},
            {13, 1, "LinTgasATD"},
            {14, 1, "LinTredATD"},
            {15, 1, "AnalogIn1ATD"},
            {16, 1, "AnalogIn2ATD"},
            {17, 1, "AnalogIn3ATD", 'C'},
            {18, 1, "AnalogIn4ATD", 'C'},
        });
        // Appends DetectGasInj1ATD..DetectGasInj8ATD at bytes 19..26, all from release 'C'. For
        // example, i=1 gives offset 19 and i=8 gives 26.
        for (int i = 1; i <= 8; ++i)
            f.push_back({static_cast<uint8_t>(18 + i), 1, Format("DetectGasInj%dATD", {i}), 'C'});
        return f;
    }();
    return fields;
}

const std::vector<TeskAnswerField>& GasInjTestAnswerFields() {
    static const auto fields = [] {
        std::vector<TeskAnswerField> f = Build({
            {3, 1, "RealSystemWorkType"},
            {4, 1, "RealSystemState"},
            {5, 2, "RealRPM"},
            {7, 2, "RealPcol"},
            {9, 2, "RealPsys"},
            {11, 2, "RealTred"},
            {13, 1, "GasInjsTestState"},
            {14, 1, "GasInjsTestActiveGasInj"},
            {15, 1, "GasInjsTestASelectedCylindersMask"},
            {16, 1, "GasInjsTestFinished"},
            {17, 1, "GasInjTestProgress"},
        });
        // Eight four-byte result entries at 18, 22, …, 46. The entry for i=7 covers 46..49, so the
        // entries end exactly where the cycle counts begin.
        for (int i = 0; i < 8; ++i)
            f.push_back({static_cast<uint8_t>(18 + 4 * i), 4, Format("GasInjsTestResultTable%d_", {i})});
        // Eight two-byte counts at 50, 52, …, 64. The last ends at 66, so the whole table needs 67
        // bytes.
        for (int i = 0; i < 8; ++i)
            f.push_back({static_cast<uint8_t>(50 + 2 * i), 2, Format("GasInjsTestCyclesCountTable%d_", {i})});
        return f;
    }();
    return fields;
}

const std::vector<TeskAnswerField>& GetStateAnswerFields() {
    static const auto fields = Build({
        {7, 1, "TeskTestModeGlobalResult"},
        {8, 1, "TeskTestModeStatus"},
        {9, 1, "TeskTestModeNrOfCanErr"},
        {10, 1, "TeskTestModeKlineResult"},
        {11, 1, "TeskTestModeCanResult"},
        {12, 1, "TeskTestModeLlineResult"},
        {13, 1, "TeskTestModeAioResult"},
    });
    return fields;
}

const std::vector<TeskAnswerField>& PanelInfoAnswerFields() {
    // dPanelTimeBreak is two bytes at 13 and ends at 15, so this table needs 16 bytes.
    static const auto fields = Build({
        {4, 1, "dPanelRgbInfoValue"},
        {5, 1, "dPanelMainVersion"},
        {6, 1, "dPanelReleaseVersion"},
        {7, 1, "dPanelRevisionVersion"},
        {8, 1, "dPanelHelperResponse"},
        {9, 1, "dPanelFactoryTrimC3byte"},
        {10, 1, "dPanelProgrammedTrimC3byte"},
        {11, 1, "dPanelCrcErrorsCounter"},
        {12, 1, "dPanelRequestsCounter"},
        {13, 2, "dPanelTimeBreak"},
    });
    return fields;
}

// A null releaseHas counts every field. The trailing +1 is the check byte. For the information
// tail with 'F' accepted, the end is 73 and the result 74; with only 'A', the end is 67 and the
// result 68. An empty table gives 1.
int RequiredAnswerLength(const std::vector<TeskAnswerField>& fields, const std::function<bool(char)>& releaseHas) {
    int end = 0;
    for (const auto& f : fields)
        if (!releaseHas || releaseHas(f.minRelease)) end = std::max(end, f.offset + f.length);
    return end + 1;
}

std::string TeskDecodeErrorLine(const std::string& decoderName, int answerSize, int offset, int len, int expected,
                                std::optional<int> block) {
    std::string line = "[Tesk] Decode_" + decoderName + ": ";
    // The block part is inserted only when a block number is given, between the decoder name and
    // "[Answer]".
    if (block) line += Format("Block = %d, ", {*block});
    return line + Format("[Answer] = %d, Offset = %d, Len = %d, Expected = %d", {answerSize, offset, len, expected});
}

std::string TeskDoActionErrorLine(const char* tag, int action, int answerSize, int expected) {
    // Offset is passed as the constant 4, the byte where JudgeActionAnswer reads action data, and
    // Len repeats answerSize.
    return Format("[Tesk] Decode_DoAction {%s}: Param = %d, [Answer] = %d, Offset = %d, Len = %d, Expected = %d",
                  {tag, action, answerSize, 4, answerSize, expected});
}

std::string TeskPrepareDoActionCaseLine(int action) { return Format("[Tesk] Prepare_DoAction {case}: Param = %d", {action}); }
std::string TeskDecodeDoActionCaseLine(int action) { return Format("[Tesk] Decode_DoAction {case}: Param = %d", {action}); }

// Returns early, with decoded and result false, for an unknown echoed code or a short answer.
// Otherwise it sets the result from the entry's answer kind and then withdraws it all when the
// echo is not the requested action.
TeskActionVerdict JudgeActionAnswer(int requested, AnswerBytes answer) {
    TeskActionVerdict v;
    const int size = static_cast<int>(answer.size());
    // Without data the answer's byte 3 is its check byte, not an echo: judged as the action sent.
    const int echoed = size > 4 ? answer[3] : requested;
    // A null entry means the echoed code has no action; only the "{case}" line is set.
    v.entry = FindTeskAction(echoed);
    if (!v.entry) {
        v.errorLine = TeskDecodeDoActionCaseLine(echoed);
        return v;
    }
    // answerMinLength comes from the action's entry, so each action has its own minimum.
    if (size < v.entry->answerMinLength) {
        v.errorLine = TeskDoActionErrorLine(v.entry->errorTag, echoed, size, v.entry->answerMinLength);
        return v;
    }
    v.decoded = true;
    switch (v.entry->answer) {
    // Accepted compares byte 4 with kTeskAccepted. Unlock succeeds only on a 0 in byte 4. Lock
    // always succeeds. Both Lock and Unlock raise the lock refresh; other kinds succeed without
    // reading data.
    case TeskActionAnswer::Accepted: v.result = answer[4] == kTeskAccepted; break;
    case TeskActionAnswer::Lock: v.lockRefresh = true; v.result = true; break;
    case TeskActionAnswer::Unlock: v.lockRefresh = true; v.result = answer[4] == 0; break;
    default: v.result = true; break;
    }
    // An echo of another action answers some other request: nothing of it is taken over.
    if (echoed != requested) {
        // entry stays set to the echoed action. For echo 7 to request 5, the line ends "Param = 7,
        // …, Expected = …" followed by " (requested 5)".
        v.decoded = false;
        v.result = false;
        v.lockRefresh = false;
        v.errorLine = TeskDoActionErrorLine(v.entry->errorTag, echoed, size, v.entry->answerMinLength) +
                      Format(" (requested %d)", {requested});
    }
    return v;
}

} // namespace tesk
