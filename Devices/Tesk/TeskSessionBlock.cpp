/*
 * Field tables for the session-constants answer and the RGB panel block are built once and shared
 * by the decoders and the encoder installed at the end. The session variables, the software
 * markers, the test-mode bytes and the panel parameters are created in the device state under the
 * names the tables use. The RGB block goes through an access wrapper that reorders the three-byte
 * colours between the wire and the integer variables; all other fields use the plain device
 * access.
 */
#include "Tesk/TeskSessionBlock.h"

#include "Tesk/TeskBlockCodec.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"

namespace tesk {

namespace {

TeskBlockLayout BuildSessionLayout() {
    TeskBlockLayout l;
    l.decoderName = "GetSessionVariables";
    l.minFrameLength = kTeskSessionMinFrame;
    uint16_t o = 0;
    // Offsets are laid end to end from 0, so the order here is the wire order; the eleven fields
    // take 14 bytes, and no release is passed for any of them.
    for (const auto& [name, width] : {std::pair{"SessionInjectorsCountHW", 1}, {"SessionMinInterestingPcol", 1},
                                      {"SessionMaxInterestingPcol", 1}, {"SessionPcolClassStep", 1},
                                      {"SessionPcolClassCount", 1}, {"SessionMinInterestingRpm", 2},
                                      {"SessionMaxInterestingRpm", 2}, {"SessionRpmClassStep", 1},
                                      {"SessionRpmClassCount", 1}, {"SessionAutoSetupMaxStep", 1},
                                      {"SessionCalibrationMaxStep", 2}}) {
        l.fields.push_back({o, static_cast<uint8_t>(width), name});
        o = static_cast<uint16_t>(o + width);
    }
    return l;
}

TeskBlockLayout BuildRgbPanelLayout() {
    TeskBlockLayout l;
    l.decoderName = "ReadConfigRGBPanel";
    l.minFrameLength = kTeskRgbPanelMinFrame;
    uint16_t o = 0;
    // Fields are laid end to end and the release defaults to 'A'. Offsets: six colours at 0..17,
    // six bytes at 18..23, LedSwitch at 24..26, BitOptions at 27, Notify at 28 and BrightScale at
    // 29, the last only from release K.
    auto add = [&](const char* name, uint8_t width, char release = 'A') {
        l.fields.push_back({o, width, name, release});
        o = static_cast<uint16_t>(o + width);
    };
    for (const char* n : {"PanelRgbLedState", "PanelRgbLedLevelR", "PanelRgbLedLevelG1", "PanelRgbLedLevelG2",
                          "PanelRgbLedLevelG3", "PanelRgbLedLevelG4"})
        add(n, 3);
    for (const char* n : {"PanelRgbColorSchema", "PanelRgbDarkScale", "PanelRgbBuzzerPwm", "PanelRgbBuzzerFreq",
                          "PanelRgbMalfunctionColorSchema", "PanelRgbLevelDisplaySchema"})
        add(n, 1);
    // Three bytes wide, so IsTeskColourField treats LedSwitch as a colour too, as it does any
    // field of that width.
    add("PanelRgbLedSwitch", 3);
    add("PanelRgbBitOptions", 1);
    add("PanelRgbLedSwitchNotify", 1);
    add("PanelRgbBrightScale", 1, 'K');
    return l;
}

// The device-side access with the colours turned around: the wire has them low byte first, the
// variables keep the integer (raw image big-endian).
TeskFieldAccess RgbAccess(TDevStateTesk& state) {
    // The returned access holds state by reference and must not outlive it; non-colour fields go
    // through the copied plain access.
    TeskFieldAccess plain = TeskDeviceAccess(state);
    TeskFieldAccess a;
    a.set = [&state, plain](const TeskBlockField& f, std::span<const uint8_t> bytes) {
        if (IsTeskColourField(f)) state.Var(f.name).SetIntValue(TeskColourFromWire(bytes));
        else plain.set(f, bytes);
    };
    a.get = [&state, plain](const TeskBlockField& f) {
        if (!IsTeskColourField(f)) return plain.get(f);
        const auto wire = TeskColourToWire(state.Var(f.name).IntValue());
        return std::vector<uint8_t>(wire.begin(), wire.end());
    };
    return a;
}

// Creates a parameter variable named from section and name, and returns it by reference.
template <class V>
V& Param(TDevStateTesk& state, TSectionName section, std::string_view name, double def, std::string_view unit = "") {
    return *state.NewVariable<V>(kParam, MakeVariableName(section, name), def, unit);
}

} // namespace

const TeskBlockLayout& TeskSessionLayout() {
    // Built on first use; a function-local static is initialized once, even with concurrent
    // callers.
    static const TeskBlockLayout layout = BuildSessionLayout();
    return layout;
}

const TeskBlockLayout& TeskRgbPanelLayout() {
    static const TeskBlockLayout layout = BuildRgbPanelLayout();
    return layout;
}

// E.g. 0x00FF8000 (blue FF, green 80, red 00) goes out as 00 80 FF; the top byte is dropped.
std::array<uint8_t, 3> TeskColourToWire(int32_t colour) {
    const auto c = static_cast<uint32_t>(colour);
    return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
}

int32_t TeskColourFromWire(std::span<const uint8_t> bytes) {
    // Fewer than three bytes decode as 0; bytes past the third are ignored, so the result stays
    // within 0..0xFFFFFF.
    if (bytes.size() < 3) return 0;
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

// ---- variables

void CreateTeskSessionVariables(TDevStateTesk& state) {
    TeskVarBuilder session(state, snAppSession);
    // Applied to the three pressure fields below, so their raw bytes convert through
    // RawByteDiv100ToDoubleValue.
    const auto div100 = [](TDoubleVariable& v) { v.SetOnRawToValue(TeskRawToValue<&RawByteDiv100ToDoubleValue>()); };
    session.Byte("SessionInjectorsCountHW");
    div100(session.Double("SessionMinInterestingPcol", "bar", 1));
    div100(session.Double("SessionMaxInterestingPcol", "bar", 1));
    div100(session.Double("SessionPcolClassStep", "", 1));
    session.Byte("SessionPcolClassCount");
    session.Word("SessionMinInterestingRpm", "r/min");
    session.Word("SessionMaxInterestingRpm", "r/min");
    session.Byte("SessionRpmClassStep");
    session.Byte("SessionRpmClassCount");
    session.Byte("SessionAutoSetupMaxStep");
    session.Word("SessionCalibrationMaxStep");

    // Kept by this program in the controller, never in settings files.
    TeskVarBuilder(state, snSoftMarkers).BitsParam("SoftwareMarkers", 0).SetPersistable(false);

    TeskVarBuilder test(state, snTestMode);
    // The test-mode results are plain bytes in their own section.
    for (const char* n : {"TeskTestModeGlobalResult", "TeskTestModeStatus", "TeskTestModeNrOfCanErr",
                          "TeskTestModeKlineResult", "TeskTestModeCanResult", "TeskTestModeLlineResult",
                          "TeskTestModeAioResult"})
        test.Byte(n);

    // The RGB panel's colours are real parameters (0x00BBGGRR).
    const std::pair<const char*, double> colours[] = {
        {"PanelRgbLedState", 0xFF0000},   {"PanelRgbLedLevelR", 0x0000FF},  {"PanelRgbLedLevelG1", 0x00FF00},
        {"PanelRgbLedLevelG2", 0x00FF00}, {"PanelRgbLedLevelG3", 0x00FF00}, {"PanelRgbLedLevelG4", 0x00FF00},
        {"PanelRgbLedSwitch", 0xFFFFFF}};
    // Colours are int parameters with defaults in 0x00BBGGRR, e.g. 0xFF0000 for the state LED is
    // blue and 0x0000FF for the reserve level red; all exist from release J.
    for (const auto& [name, def] : colours) Since(Param<TIntVariable>(state, snAppPanel, name, def), 'J');
    TeskVarBuilder panel(state, snAppPanel);
    Since(panel.ByteParam("PanelRgbColorSchema", 6), 'J');
    Since(panel.ByteParam("PanelRgbDarkScale", 50, "%"), 'J');
    Since(panel.ByteParam("PanelRgbBuzzerPwm", 30), 'J');
    Since(panel.DoubleParam<&RawByteMult25ToValue, &ValueDiv25ToRawByte>("PanelRgbBuzzerFreq", 2800, "Hz", 1), 'J');
    Since(panel.ByteParam("PanelRgbMalfunctionColorSchema", 1), 'J');
    Since(panel.ByteParam("PanelRgbLevelDisplaySchema", 1), 'J');
    Since(panel.BitsParam("PanelRgbBitOptions", 0x1E), 'J');
    Since(panel.BitsParam("PanelRgbLedSwitchNotify", 0), 'J');
    // Only the brightness scale waits for release K, matching its field in the layout.
    Since(panel.ByteParam("PanelRgbBrightScale", 0, "%"), 'K');
}

// ---- codecs

void InstallTeskSessionCodec(TModuleTesk& module) {
    // Both decoders capture the module by reference, so the module must outlive them; their last
    // parameter is unused.
    module.SetBlockDecoder(cmdTeskGetSessionVariables, [&module](const TAnswerArray& answer, int len, int offset, int) {
        DecodeTeskAnswer(module, TeskSessionLayout(), answer, len, offset, TeskDeviceAccess(module.DevState()));
    });
    module.SetBlockDecoder(cmdTeskReadConfigRGBPanel, [&module](const TAnswerArray& answer, int len, int offset, int) {
        DecodeTeskAnswer(module, TeskRgbPanelLayout(), answer, len, offset, RgbAccess(module.DevState()));
    });
    // The frame length is fixed, while module.ReleaseTest() decides which fields get filled.
    module.SetBlockEncoder(cmdTeskWriteConfigRGBPanel, [&module](TCommandArray& request, int) {
        EncodeTeskRequest(request, kTeskRgbPanelWriteFrame, TeskRgbPanelLayout(), module.ReleaseTest(),
                          RgbAccess(module.DevState()));
    });
}

} // namespace tesk
