/*
 * Checks the status bar rules that turn connection flags into a status label, a system-state line,
 * warning buttons with blinking glyphs, and the connection menu. ChooseStatusLabel is tested as an
 * ordered rule list: each case sets several flags at once, so the first rule that holds must win
 * over the later ones. StatusLabelText and the style tables then give each label its text, hint,
 * colours and actions, indexed directly by the label and state ids. TWarningBlinker takes its
 * clock as a function, so its test moves time by hand instead of waiting.
 */
#include "Teskapp/core/StatusRules.h"

#include <gtest/gtest.h>

using namespace tesk;
using namespace std::chrono_literals;

namespace {

// Most cases start from a compatible device, since the same flags without it give other labels, as
// the dialog cases show.
TStatusFlags Compatible() {
    TStatusFlags f;
    f.DeviceCompatible = true;
    return f;
}

// One row of the label table: a description printed on failure, the flags, and the label expected.
struct StatusCase {
    const char* what;
    TStatusFlags flags;
    TStatusLabelId label;
};

TEST(StatusRules, FirstRuleThatHoldsPicksTheLabel) {
    // Takes the flags by value, applies the change and returns the copy, so every case starts from
    // its own value.
    auto with = [](TStatusFlags f, auto change) {
        change(f);
        return f;
    };
    // Precedence read from the cases: off-line beats baud changes and the lock; fast baud beats
    // safe; the dialog shows Initializing only for a compatible device with initialization
    // running; initialization beats the lock, the lock beats writing, writing beats service and
    // service beats update advice; in bootloader mode the preparing flags beat plain updating.
    const StatusCase cases[] = {
        {"off-line beats everything", with(Compatible(), [](auto& f) { f.OffLineMode = f.ChangingBaudRateFast = f.DeviceLocked = true; }), slOffLine},
        {"fast baud before connection", with(Compatible(), [](auto& f) { f.ChangingBaudRateFast = f.ChangingBaudRateSafe = true; }), slBaudRateFast},
        {"safe baud", with(Compatible(), [](auto& f) { f.ChangingBaudRateSafe = true; }), slBaudRateSafe},
        {"dialog, nothing found yet", with({}, [](auto& f) { f.ConnectionDialogOpen = true; }), slSearching},
        {"dialog, device answered", with(Compatible(), [](auto& f) { f.ConnectionDialogOpen = f.InitCommunicationInProgress = true; }), slInitializing},
        {"dialog, compatible but idle", with(Compatible(), [](auto& f) { f.ConnectionDialogOpen = true; }), slSearching},
        {"initialising without device", with({}, [](auto& f) { f.InitCommunicationInProgress = true; }), slSearching},
        {"preparing bootloader", with(Compatible(), [](auto& f) { f.PrepareBootloaderInProgress = f.InitCommunicationInProgress = true; }), slPrepareBootloader},
        {"reading settings", with(Compatible(), [](auto& f) { f.InitCommunicationInProgress = f.DeviceLocked = true; }), slInitializing},
        {"locked beats writing", with(Compatible(), [](auto& f) { f.DeviceLocked = f.WritingSettingsToDevice = true; }), slLocked},
        {"writing", with(Compatible(), [](auto& f) { f.WritingSettingsToDevice = f.ServiceModeActive = true; }), slSending},
        {"service", with(Compatible(), [](auto& f) { f.ServiceModeActive = true; f.UpdateAdvice = "x"; }), slService},
        {"update advised", with(Compatible(), [](auto& f) { f.UpdateAdvice = "New firmware"; }), slUpdate},
        {"connected", Compatible(), slConnected},
        {"bootloader preparing", with({}, [](auto& f) { f.BootloaderMode = f.PrepareBootloaderInProgress = f.UpdateInProgress = true; }), slPrepareBootloader},
        {"bootloader preparing application", with({}, [](auto& f) { f.BootloaderMode = f.PrepareApplicationInProgress = f.UpdateInProgress = true; }), slPrepareApplication},
        {"bootloader updating", with({}, [](auto& f) { f.BootloaderMode = f.UpdateInProgress = true; }), slUpdating},
        {"bootloader idle, even initialising", with({}, [](auto& f) { f.BootloaderMode = f.InitCommunicationInProgress = true; }), slBootloader},
        {"polling keeps trying", with({}, [](auto& f) { f.PollingEnabled = true; }), slReconnecting},
        {"nothing", {}, slDisconnected},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseStatusLabel(c.flags), c.label) << c.what;
}

TEST(StatusRules, TextsCarryThePortAndTheFailureCount) {
    TStatusFlags f;
    // Texts carry the port as (COMn), and Reconnecting adds " / n" once the failure count is set,
    // 4 here.
    f.PortNumber = 2;
    EXPECT_EQ(StatusLabelText(slReconnecting, f).Text, "Connecting... (COM2)");
    f.InitCommunicationErrorCount = 4;
    EXPECT_EQ(StatusLabelText(slReconnecting, f).Text, "Connecting... (COM2) / 4");
    f.PortNumber = 5;
    EXPECT_EQ(StatusLabelText(slSearching, f).Text, "Searching for device (COM5)");
    f.PortNumber = 3;
    EXPECT_EQ(StatusLabelText(slService, f).Text, "Service device (COM3)");
    // The update label sets its hint from UpdateAdvice; the locked label leaves its text alone and
    // puts the port and the unlock help in its hint.
    f.UpdateAdvice = "Firmware 4.0J is available";
    const TStatusLabelText update = StatusLabelText(slUpdate, f);
    EXPECT_EQ(update.Text, "Old version (COM3)");
    EXPECT_TRUE(update.SetHint);
    EXPECT_EQ(update.Hint, "Firmware 4.0J is available");
    EXPECT_EQ(StatusLabelText(slConnected, f).Text, "Device connected (COM3)");
    EXPECT_FALSE(StatusLabelText(slLocked, f).SetText);
    EXPECT_EQ(StatusLabelText(slLocked, f).Hint, "Device locked (COM3) - Double-click to unlock");
}

TEST(StatusRules, LabelTableHoldsTheLooksAndTargets) {
    // The table has one entry per label id and is indexed by the label enum, so its order must
    // match TStatusLabelId.
    const auto labels = StatusLabelStyles();
    ASSERT_EQ(labels.size(), size_t(kStatusLabelCount));
    EXPECT_STREQ(labels[slOffLine].Name, "LblStatusDeviceOffLine");
    EXPECT_EQ(labels[slOffLine].Background, 0xC0C0A0u); // #A0C0C0
    EXPECT_EQ(labels[slOffLine].Font, 0x0000FFu);       // red
    EXPECT_STREQ(labels[slOffLine].DoubleClickAction, "ActDeviceConnect");
    EXPECT_EQ(labels[slSending].Background, 0xFFE000u); // #00E0FF
    EXPECT_EQ(labels[slBootloader].FontKind, TFontColor::Inherited);
    EXPECT_STREQ(labels[slBootloader].ClickAction, "ActUpdateDevice");
    EXPECT_STREQ(labels[slLocked].DoubleClickAction, "ActDeviceUnlock");
    // The locked label has an empty click action and only a double-click one; STREQ treats an
    // empty string and a null pointer as different.
    EXPECT_STREQ(labels[slLocked].ClickAction, "");
    EXPECT_STREQ(labels[slUpdate].DoubleClickAction, "ActDeviceUpdate");
    EXPECT_EQ(labels[slUpdating].FontKind, TFontColor::WindowText);
    EXPECT_STREQ(labels[slConnected].Name, "LblStatusDeviceConnected");
    EXPECT_STREQ(labels[slLocked].Name, "LblStatusDeviceLocked");
}

TEST(StatusRules, SystemStateLine) {
    struct Case {
        TSystemStateInputs in;
        TSystemStateId id;
    };
    // onModel gives ssRunGas by itself, and each case changes one or two of its fields.
    const TSystemStateInputs onModel{true, false, 3, true, 1, 0x08};
    auto with = [](TSystemStateInputs in, auto change) {
        change(in);
        return in;
    };
    // Rules read from the cases: an incompatible device is Off even with a malfunction; a
    // malfunction beats state 5; states 0, 1, 2 and 4 give Off, Ignition, Malfunction and RunWait;
    // state 3 gives RunPetrol when auto-verify is off, the idle point is not ready or PanelOutputs
    // is 0x21; states past 5 and negatives are Unknown.
    const Case cases[] = {
        {with(onModel, [](auto& i) { i.DeviceCompatible = false; i.Malfunction = true; }), ssOff},
        {with(onModel, [](auto& i) { i.SystemState = 5; i.Malfunction = true; }), ssMalfunction},
        {with(onModel, [](auto& i) { i.SystemState = 0; }), ssOff},
        {with(onModel, [](auto& i) { i.SystemState = 1; }), ssIgnition},
        {with(onModel, [](auto& i) { i.SystemState = 2; }), ssMalfunction},
        {onModel, ssRunGas},
        {with(onModel, [](auto& i) { i.AutoVerifyEnabled = false; }), ssRunPetrol},
        {with(onModel, [](auto& i) { i.IdlePointIsReady = 0; }), ssRunPetrol},
        {with(onModel, [](auto& i) { i.PanelOutputs = 0x21; }), ssRunPetrol}, // only bits outside the level LEDs
        {with(onModel, [](auto& i) { i.SystemState = 4; }), ssRunWait},
        {with(onModel, [](auto& i) { i.SystemState = 5; }), ssRunGas},
        {with(onModel, [](auto& i) { i.SystemState = 9; }), ssUnknown},
        {with(onModel, [](auto& i) { i.SystemState = -1; }), ssUnknown},
    };
    for (size_t n = 0; n < std::size(cases); ++n) EXPECT_EQ(ChooseSystemState(cases[n].in), cases[n].id) << "case " << n;
    // The Unknown text carries the raw state number after " : ".
    EXPECT_EQ(SystemStateText(ssUnknown, 9), "UNKNOWN : 9");
    EXPECT_EQ(SystemStateText(ssRunGas, 5), "GAS");
    EXPECT_EQ(SystemStateStyles()[ssRunWait].Background, 0x008080u); // olive
}

TEST(StatusRules, WarningButtons) {
    // The inputs are built up one at a time, so each check depends on the ones before it:
    // OBDSystemConnected turns all four outputs on, clearing OBDCompatible hides OBD, and OffLine
    // brings it back.
    TWarningInputs in;
    in.StoredErrors = 2;
    in.ActiveErrors = 1;
    in.OBDTroubleCodes = 3;
    in.OBDCompatible = true;
    // Stored codes show the button; active codes blink only with the controller (or off-line).
    EXPECT_EQ(WarningButtons(in), (TWarningState{true, false, false, false}));
    in.ControllerCompatible = true;
    EXPECT_TRUE(WarningButtons(in).FlashingErrors);
    // The car's codes count only while the OBD system is connected.
    in.OBDSystemConnected = true;
    EXPECT_EQ(WarningButtons(in), (TWarningState{true, true, true, true}));
    in.OBDCompatible = false;
    EXPECT_FALSE(WarningButtons(in).OBDVisible);
    in.OffLine = true;
    EXPECT_TRUE(WarningButtons(in).OBDVisible);
    // With no active errors nothing flashes, even off-line.
    in.ActiveErrors = 0;
    EXPECT_FALSE(WarningButtons(in).FlashingErrors);
}

TEST(StatusRules, GlyphRule) {
    TGlyphInputs in{1, true, false, false, ""};
    // From 0 the diagnostic button takes its normal image, and from the normal image it moves to
    // the warning one; the OBD button moves the same way.
    EXPECT_EQ(NextGlyph(wbDiagnostic, 0, in), kImageDiagnosticCodes);
    EXPECT_EQ(NextGlyph(wbDiagnostic, kImageDiagnosticCodes, in), kImageDiagnosticCodesWarning);
    EXPECT_EQ(NextGlyph(wbOBD, kImageOBDTroubleCodes, in), kImageOBDTroubleCodesWarning);
    // Steady on its own page, on the warning glyph when not blinking or off-line, untouched at 0.
    EXPECT_EQ(NextGlyph(wbDiagnostic, kImageDiagnosticCodes, {1, true, false, true, "PageDiagnosticCodes"}), kImageDiagnosticCodes);
    EXPECT_EQ(NextGlyph(wbOBD, kImageOBDTroubleCodes, {1, true, false, true, "PageDiagnosticCodes"}), kImageOBDTroubleCodesWarning);
    EXPECT_EQ(NextGlyph(wbDiagnostic, kImageDiagnosticCodes, {1, false, false, false, ""}), kImageDiagnosticCodesWarning);
    EXPECT_EQ(NextGlyph(wbDiagnostic, kImageDiagnosticCodes, {1, true, true, false, ""}), kImageDiagnosticCodesWarning);
    // With the first field 0 any glyph, here 7, is returned unchanged.
    EXPECT_EQ(NextGlyph(wbDiagnostic, 7, {0, true, false, false, ""}), 7);
}

TEST(StatusRules, BlinkerAlternatesEvery700msOnItsClock) {
    auto now = std::chrono::steady_clock::time_point{} + 1ms;
    // The blinker reads time only through this lambda, so changing now drives it.
    TWarningBlinker blinker([&] { return now; });
    const TGlyphInputs blinking{1, true, false, false, ""};
    const TGlyphInputs idle{};
    // The first Check reports a change at once and gives the diagnostic button its normal image.
    EXPECT_TRUE(blinker.Check(idle, blinking));
    EXPECT_EQ(blinker.Tag(wbDiagnostic), kImageDiagnosticCodes);
    // Exactly 700ms later nothing is due; 701ms is past the deadline, flips to the warning image,
    // and leaves nothing due again.
    now += 700ms;
    EXPECT_FALSE(blinker.Due());
    EXPECT_FALSE(blinker.Check(idle, blinking)) << "due only once the deadline is passed";
    now += 1ms;
    EXPECT_TRUE(blinker.Due());
    EXPECT_TRUE(blinker.Check(idle, blinking));
    EXPECT_FALSE(blinker.Due());
    EXPECT_EQ(blinker.Tag(wbDiagnostic), kImageDiagnosticCodesWarning);
    // The OBD tag stays 0 throughout with these inputs.
    EXPECT_EQ(blinker.Tag(wbOBD), 0);
    // Far in the future (a 32-bit millisecond count would have wrapped): still blinking.
    now += std::chrono::hours(24 * 60);
    EXPECT_TRUE(blinker.Check(idle, blinking));
    now += 701ms;
    EXPECT_TRUE(blinker.Check(idle, blinking));
    // Steady: due, but nothing changes.
    now += 701ms;
    const TGlyphInputs onPage{1, true, false, true, "PageDiagnosticCodes"};
    blinker.Check(idle, onPage);
    now += 701ms;
    EXPECT_FALSE(blinker.Check(idle, onPage));
}

TEST(StatusRules, ConnectionMenu) {
    // Advice enables the first item only together with the second argument; the first argument
    // alone sets the first two items.
    EXPECT_EQ(ConnectionMenu(true, false, ""), (TConnectionMenuState{true, true, false}));
    EXPECT_EQ(ConnectionMenu(false, true, ""), (TConnectionMenuState{false, false, true}));
    EXPECT_EQ(ConnectionMenu(false, true, "advice"), (TConnectionMenuState{true, false, true}));
    EXPECT_EQ(ConnectionMenu(false, false, "advice"), (TConnectionMenuState{false, false, false}));
    // The results match (first - second) / 2 with truncation: 101 and 90 give 11 / 2 = 5, and 81
    // and 90 give -9 / 2 = -4.
    EXPECT_EQ(CentredLeft(101, 90), 5);
    EXPECT_EQ(CentredLeft(81, 90), -4); // toward zero
}

} // namespace
