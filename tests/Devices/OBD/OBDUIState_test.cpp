/*
 * Checks the UI state derived from OBD variables: bit views over the flag, PID and allow bytes,
 * automatic connection options that follow one another, texts and colours chosen from state
 * values, a detected protocol taken once per started detection, and the copy from the device state
 * that redraws changed sections and derives the connection status. The fixture gives the UI a
 * compatibility callback that reads the compatible field, so a test can flip compatibility between
 * calls. Most results rest on the order of calls: set values, then ask for a text, a look or a
 * copy.
 */
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "OBD/OBDUIState.h"
#include "Services/Translation.h"

namespace tesk {
namespace {

struct UIState : ::testing::Test {
    // Declared before ui, which is built with a reference to it; members are initialised in
    // declaration order.
    TDevStateOBD dev{nullptr};
    TUIStateOBD ui{nullptr, dev};
    bool compatible = true;
    // The callback reads the field on each call, so later changes to compatible take effect
    // without setting it again.
    void SetUp() override { ui.ModuleCompatible = [this] { return compatible; }; }
    void Set(const char* name, int value) { ui.Var(name).SetIntValue(value); }
};

TEST_F(UIState, BitViewsReadAndWriteTheirBits)
{
    Set("OBDFlags2", 0x10);
    // Flag 13 is bit (13 - 1) % 8 = 4 of byte (13 - 1) / 8 = 1, which is OBDFlags2 = 0x10.
    EXPECT_TRUE(ui.IsOBDFlagSet(13));
    EXPECT_EQ(ui.GetOBDFlag(13).Name(), "OBD_flg_isReadErrorsFinished");
    EXPECT_EQ(ui.GetOBDFlag(13).Section(), "OBDReadings");
    Set("OBDPIDs01to08", 0x20);
    // PID bytes are read from the most significant bit: 0x20 is the third bit down in the 01-08
    // byte, so PID 03.
    EXPECT_TRUE(ui.GetOBDPIDSupported(0x03));
    EXPECT_FALSE(ui.GetOBDPIDSupported(0x04));
    EXPECT_EQ(ui.Var("OBD_pid_getFuelSystemStatus").IntValue(), 0x20);
    EXPECT_EQ(ui.Var("OBD_pid_getCarPIDs_60").Name(), "OBD_pid_getCarPIDs_60");

    // Entry 0 of both tables names no bit: never set, whatever the bytes hold.
    for (const char* b : {"OBDFlags1", "OBDFlags2", "OBDFlags3", "OBDFlags4", "OBDPIDs01to08"}) Set(b, 0xFF);
    EXPECT_FALSE(ui.IsOBDFlagSet(0));
    EXPECT_FALSE(ui.GetOBDPIDSupported(0));
    EXPECT_EQ(ui.GetOBDFlag(0).Name(), "OBD_flg_INVALID_00");
    // Indexes past the allow table throw instead of wrapping around.
    EXPECT_THROW(ui.GetOBDAllow(97), std::out_of_range);

    // The byte starts at 0xB0, and setting bit 3 adds 0x08, giving 0xB8.
    ui.GetOBDAllow(0x0D).SetIntValue(1); // byte 09to10, bit 3
    EXPECT_EQ(ui.Var("OBDAllows09to10").IntValue(), 0xB8);
    EXPECT_EQ(ui.GetOBDAllow(0x0D).Section(), "OBDAllows");

    Set("OBDConfig_2_EE", 0x80);
    Set("OBDhelper1", 0x04);
    EXPECT_NE(ui.Var("OBDWaitIfError").IntValue(), 0);
    EXPECT_NE(ui.Var("IsOBDSimCompiled").IntValue(), 0);
    EXPECT_EQ(ui.Var("IsOBDSimActive").IntValue(), 0);
    EXPECT_EQ(ui.Var("OBDConfig_1_EE_isAdaptationEnabled").VarDesc(), "EZU*");
    EXPECT_EQ(ui.Var("OBDConfig_1_EE_isAdaptUseMinTRed").MinimumVersion(), "J/D");
    Set("OBDAutoClrErrsFlags", 0x08);
    EXPECT_NE(ui.Var("OBDErrFlag_isOBDautoClrErrsIgnition").IntValue(), 0);
}

TEST_F(UIState, AutoConnectTypeAndItsTwoOptionBitsFollowEachOther)
{
    // The auto-connect bit is 0x01 and the on-gas bit is 0x10; 0x08 is an unrelated bit that must
    // survive every write below.
    Set("OBDConfig_1_EE", 0x08);
    Set("OBDConfig_1_EE_isAutoConnectOnGas", 1);
    EXPECT_EQ(ui.OBDAutoConnectType().IntValue(), 0); // on gas alone is no automatic connection
    Set("OBDConfig_1_EE_isAutoConnect", 1);
    EXPECT_EQ(ui.OBDAutoConnectType().IntValue(), 2);
    Set("OBDConfig_1_EE_isAutoConnectOnGas", 0);
    EXPECT_EQ(ui.OBDAutoConnectType().IntValue(), 1);

    const struct {
        int type;
        int config;
    } cases[] = {{2, 0x19}, {1, 0x09}, {0, 0x08}, {7, 0x19}};
    for (const auto& c : cases) {
        ui.OBDAutoConnectType().SetIntValue(c.type);
        EXPECT_EQ(ui.Var("OBDConfig_1_EE").IntValue(), c.config) << c.type;
        EXPECT_EQ(ui.OBDAutoConnectType().IntValue(), c.type); // not rewritten by the bits
    }
}

TEST_F(UIState, AutoClearIndicatorTexts)
{
    Set("OBDerrorProtocolCode", 0x1A);
    // 0x2C combines the three flag bits for which both indicator texts exist.
    Set("OBDAutoClrErrsFlags", 0x04 | 0x08 | 0x20);
    // The notice shows ----- until the indicator itself is set, whatever the flags hold.
    EXPECT_EQ(ui.OBDACEinfoNotice().Formatted(), "-----"); // indicator not lit
    ui.OBDACEinfoNotice().SetIntValue(1);
    ui.OBDACEinfoWarning().SetIntValue(1);
    EXPECT_EQ(ui.OBDACEinfoNotice().Formatted(),
              "Detected presence of OBD trouble codes which are not selected for automatic clearing.");
    // The warning starts with the error protocol code in hex, [1A].
    EXPECT_EQ(ui.OBDACEinfoWarning().Formatted(), "[1A] Error while clearing OBD trouble codes!");
    Set("OBDAutoClrErrsFlags", 0x08);
    // After a flag change the text is remade only by the explicit UpdateFormatted.
    ui.OBDACEinfoWarning().UpdateFormatted();
    EXPECT_EQ(ui.OBDACEinfoWarning().Formatted(),
              "[1A] Unable to automatically clear OBD trouble codes. Turn off the engine, turn on only the ignition "
              "and wait min. 5-10 seconds before restarting the engine.");
    Set("OBDAutoClrErrsFlags", 0x40);
    ui.OBDACEinfoWarning().UpdateFormatted();
    EXPECT_EQ(ui.OBDACEinfoWarning().Formatted(), "-----");
}

TEST_F(UIState, DetectedProtocolIsTakenOncePerStartedDetection)
{
    int connects = 0;
    ui.OnOBDConnectInvokeLater = [&] { ++connects; };
    Set("OBDactualProtocol", 5);
    Set("OBDactionDetect", 8);
    // The detect state 8 counts only after OBDActionDetectChanged has recorded that a detection
    // was started.
    EXPECT_FALSE(ui.TakeDetectedProtocol()); // nobody started a detection
    EXPECT_EQ(ui.Var("OBDProtocol_EE").IntValue(), 0);

    Set("OBDactionDetect", 2);
    EXPECT_FALSE(ui.TakeDetectedProtocol());
    Set("OBDactionDetect", 8);
    // Showing the state changes nothing.
    EXPECT_EQ(ui.OBDActionDetectChanged(8), "Detected (CAN_29_500k)");
    EXPECT_TRUE(ui.OBDProtocolDetectionStarted);
    EXPECT_TRUE(ui.TakeDetectedProtocol());
    EXPECT_EQ(ui.Var("OBDProtocol_EE").IntValue(), 5);
    // A second take finds nothing, so the connect callback runs only once for each detection.
    EXPECT_FALSE(ui.TakeDetectedProtocol());
    EXPECT_EQ(connects, 1);
}

TEST_F(UIState, MainStateEditShowsTextAndColour)
{
    Set("OBDactualProtocol", 4);
    Set("OBDactionDetect", 9);
    const struct {
        int main, connecting;
        const char* text;
        TColor color;
    } cases[] = {
        {0, 0, "Unknown state", 0xC0C0C0},
        {1, 0, "Not detected", 0xF0F0F0},
        {2, 2, "* Connecting (CAN_11_500k)...", 0x00AAAA},
        {3, 3, "Connecting (CAN_11_500k)... *", 0x00AAAA},
        {5, 0, "Connected (CAN_11_500k)", 0x00F2F2},
        {18, 0, "Disconnected [4]", 0xF0F0F0},
        {23, 0, "Unable to connect to OBD", 0xF0F0F0},
        {24, 0, "Not detected", 0x00BF00},
        {0x80 | 26, 0, "UNHANDLED", 0xC0C0C0},
    };
    for (const auto& c : cases) {
        Set("OBDactionMain", c.main);
        Set("OBDactionConnecting", c.connecting);
        const TOBDMainStateLook look = ui.OBDActionMainChange(c.main);
        EXPECT_EQ(look.text, c.text) << c.main;
        EXPECT_EQ(look.color, c.color) << c.main;
    }
    EXPECT_EQ(ui.OBDActionConnectingChanged(8), "Error");
    // With the module incompatible, both texts fall back to Unknown state, whatever the value.
    compatible = false;
    EXPECT_EQ(ui.OBDActionMainChange(5).text, "Unknown state");
    EXPECT_EQ(ui.OBDActionConnectingChanged(2), "Unknown state");
}

// "Idle" of the OBD connection is not the engine's idle: its own catalogue entry in each language.
TEST_F(UIState, IdleConnectionStateHasItsOwnTranslation)
{
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    const struct {
        const char* language;
        const char* connection;
        const char* engine;
    } cases[] = {{"en", "Idle", "Idle"}, {"it", "Inattivo", "Minimo"}, {"gr", "Αδρανές", "Ρελαντί"}};
    for (const auto& c : cases) {
        SetTranslationLanguage(c.language);
        EXPECT_EQ(ui.OBDActionConnectingChanged(1), c.connection) << c.language;
        EXPECT_EQ(ui.OBDActionDetectChanged(1), c.connection) << c.language;
        // Setting 0 and then 1 makes the value change, so its text is remade in the new language.
        dev.Var("OBDactionMain").SetIntValue(0); // a new text for each language
        dev.Var("OBDactionMain").SetIntValue(1);
        EXPECT_EQ(dev.Var("OBDactionMain").Formatted(), c.connection) << c.language;
        // The engine's idle, looked up by the bare word, must translate differently from the
        // connection state.
        EXPECT_EQ(_("Idle"), c.engine) << c.language;
    }
    // The language is process-wide, so it is put back to English for the other tests.
    SetTranslationLanguage("en");
}

TEST_F(UIState, StatusPanelByConnectionStatus)
{
    Set("OBDnrOfInitErrors", 4);
    Set("OBDnrOfRecvControlFrameErrors", 1);
    ui.OBDConnectionStatus().SetIntValue(obdconn_CONNECTING_ERRORS);
    TOBDStatusPanelLook look = ui.OBDConnectionStatusChanged();
    EXPECT_EQ(look.caption, "Error!");
    // The counters in brackets include the 4 initialisation errors and the 1 control-frame error,
    // in that order, with 0 between them.
    EXPECT_EQ(look.label, "Unable to connect to OBD. Change the OBD protocol and/or check the wires to the OBD "
                          "connector.  [4/0/1]");
    EXPECT_EQ(look.fillA, 0xBFBFFFu);
    EXPECT_EQ(look.fillB, 0xAAAAF0u);
    EXPECT_TRUE(look.imageVisible);
    EXPECT_FALSE(look.progressVisible);

    ui.OBDConnectionStatus().SetIntValue(obdconn_READING_FREEZE_FRAME);
    look = ui.OBDConnectionStatusChanged();
    EXPECT_EQ(look.caption, "OBD Status");
    EXPECT_EQ(look.label, "Reading OBD trouble codes and freeze frame...");
    EXPECT_EQ(look.fillA, 0xFFFF00u);
    EXPECT_TRUE(look.progressVisible && look.panelVisible && !look.imageVisible);

    ui.OBDConnectionStatus().SetIntValue(obdconn_DISCONNECTED);
    EXPECT_TRUE(ui.OBDConnectionStatusChanged().imageVisible);
    ui.OBDConnectionStatus().SetIntValue(obdconn_HIDDEN);
    look = ui.OBDConnectionStatusChanged();
    // The hidden status hides the panel but still gives it a default label.
    EXPECT_FALSE(look.panelVisible);
    EXPECT_EQ(look.label, "OBD Connection");
}

TEST_F(UIState, FuelStatusColourOrNeutral)
{
    // Returns no colour unless connected (main action 4).
    EXPECT_FALSE(ui.OBDFuelSystemStatusChangeColor(2)); // not connected
    Set("OBDactionMain", 4);
    // Connected but PID 03 not supported: a fixed colour is returned instead of a status colour.
    EXPECT_EQ(ui.OBDFuelSystemStatusChangeColor(2), 0x0000F2u); // PID 03 not supported
    Set("OBDPIDs01to08", 0x20);
    EXPECT_EQ(ui.OBDFuelSystemStatusChangeColor(2), 0x00EA00u);
    EXPECT_EQ(ui.OBDFuelSystemStatusChangeColor(8), 0xAAAA00u);
    // Status 3 has no colour of its own, so none is returned.
    EXPECT_FALSE(ui.OBDFuelSystemStatusChangeColor(3));
    Set("OBDAllows01to08", 0x00);
    // Once PID 03 is no longer allowed, the colour is withdrawn as well.
    EXPECT_FALSE(ui.OBDFuelSystemStatusChangeColor(2));
}

TEST_F(UIState, CopyRedrawsChangedSectionsAndDerivesTheStatus)
{
    std::vector<TSectionName> redrawn;
    // Records which sections the copy redraws; each redraw must ask for notification.
    ui.RefreshVariables = [&](TVariableList&, bool notify, TSectionName s) {
        EXPECT_TRUE(notify);
        redrawn.push_back(s);
    };
    ui.FsnOBDErrorsChanged = true;
    ui.FsnOBDErrorsRefresh = true;
    ui.FsnOBDAllowsRefresh = true;
    Set("OBDactionMain", 16);
    ui.CopyExtraFromDevState();
    // Only the errors section is redrawn. The allows refresh flag stays set because its section
    // was not marked changed, while the errors refresh flag is cleared by the copy.
    EXPECT_EQ(redrawn, std::vector<TSectionName>{snOBDErrors});
    EXPECT_FALSE(ui.FsnOBDErrorsRefresh);
    EXPECT_TRUE(ui.FsnOBDAllowsRefresh); // not copied: still waiting
    // Main action 16 is derived as disconnected during the copy.
    EXPECT_EQ(ui.OBDConnectionStatus().IntValue(), obdconn_DISCONNECTED);
}


// The copy's derived state is made again only when something it shows changed: a value (also one
// back to an earlier value), the module's compatibility, the language, or a fetched section.
TEST_F(UIState, CopyAfterQuietCopiesStillShowsEachChange)
{
    SetCatalogueDir(TESK_LOCALE_BUILD_DIR);
    std::vector<TSectionName> redrawn;
    ui.RefreshVariables = [&](TVariableList&, bool, TSectionName s) { redrawn.push_back(s); };
    // The first copy does the work and the second has nothing new to do, so the next check shows
    // whether a later change is still noticed after a quiet copy.
    const auto quietThenCopy = [&] {
        ui.CopyExtraFromDevState();
        ui.CopyExtraFromDevState();
    };
    Set("OBDactionMain", 16);
    quietThenCopy();
    EXPECT_EQ(ui.OBDConnectionStatus().IntValue(), obdconn_DISCONNECTED);
    Set("OBDactionMain", 6);
    quietThenCopy();
    EXPECT_EQ(ui.OBDConnectionStatus().IntValue(), obdconn_DISCONNECTING);
    // Going back to a value that was already seen before must still count as a change.
    Set("OBDactionMain", 16);
    quietThenCopy();
    EXPECT_EQ(ui.OBDConnectionStatus().IntValue(), obdconn_DISCONNECTED);

    // A change in compatibility alone, with no value changed, makes the status hidden.
    compatible = false;
    quietThenCopy();
    EXPECT_EQ(ui.OBDConnectionStatus().IntValue(), obdconn_HIDDEN);
    compatible = true;
    quietThenCopy();
    EXPECT_EQ(ui.OBDConnectionStatus().IntValue(), obdconn_DISCONNECTED);

    Set("OBDactionMain", 1);
    quietThenCopy();
    EXPECT_EQ(ui.Var("OBDactionMain").Formatted(), "Idle");
    // A change of language alone remakes the texts on the next copy.
    SetTranslationLanguage("it");
    ui.CopyExtraFromDevState();
    EXPECT_EQ(ui.Var("OBDactionMain").Formatted(), "Inattivo");
    SetTranslationLanguage("en");
    ui.CopyExtraFromDevState();
    EXPECT_EQ(ui.Var("OBDactionMain").Formatted(), "Idle");

    // A fetched section is redrawn even when none of its values changed.
    ASSERT_TRUE(redrawn.empty());
    ui.FsnOBDSettingsChanged = true;
    ui.CopyExtraFromDevState();
    ui.FsnOBDSettingsChanged = false;
    EXPECT_EQ(redrawn, std::vector<TSectionName>{snOBDSettings});
}

} // namespace
} // namespace tesk
