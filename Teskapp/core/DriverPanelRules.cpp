/*
 * Chooses the panel design from its type and the design's inner page, and holds the fixed shape
 * tables of each design. ShapeStates turns one set of binding inputs into the shown flag and
 * colours of the lit shapes of all designs at once, whichever design is in use. A caller therefore
 * matches its shapes by name. All tables are static and never change.
 */
#include "Teskapp/core/DriverPanelRules.h"

namespace tesk {

TPanelDesign DesignOfPanelType(int32_t panelType) {
    // Masking drops the top bit: 0x82 and 2 both give RoundQVY, while 0, 1 and 6 to 127 give
    // Square.
    switch (panelType & 0x7F) {
    case 2: return TPanelDesign::RoundQVY;
    case 3:
    case 5: return TPanelDesign::RoundOem;
    case 4: return TPanelDesign::RoundRgb;
    default: return TPanelDesign::Square;
    }
}

const char* DesignInnerPage(TPanelDesign design) {
    switch (design) {
    case TPanelDesign::RoundQVY: return "QVY";
    case TPanelDesign::RoundOem: return "..QVn";
    case TPanelDesign::RoundRgb: return "QVWrgb";
    default: return "";
    }
}

TStateLedShown StateLedShown(bool stateLit, bool colorBit) {
    // The two flags are never both true, and with stateLit false both are false.
    return {stateLit && !colorBit, stateLit && colorBit};
}

} // namespace tesk

namespace tesk {

namespace {

// 0x00BBGGRR values: kRed is the low byte and kBlue the high one.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kLime = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
using K = TShapeKind;

// Each Lit LED has an Unlit white shape with the same centre and diameter. The four threshold LEDs
// share x 74, with y going from 70 for threshold 0 up to 28 for threshold 3 in steps of 14.
constexpr TShapePlace kSquare[] = {
    {"ShpLedWhiteThreshold0", K::Unlit, 74, 70, 9, kWhite},  {"ShpLedWhiteThreshold1", K::Unlit, 74, 56, 9, kWhite},
    {"ShpLedWhiteThreshold2", K::Unlit, 74, 42, 9, kWhite},  {"ShpLedWhiteThreshold3", K::Unlit, 74, 28, 9, kWhite},
    {"ShpLedWhiteStateBlue", K::Unlit, 14, 14, 9, kWhite},   {"ShpLedWhiteStateRed", K::Unlit, 28, 14, 9, kWhite},
    {"ShpLedStateThreshold0", K::Lit, 74, 70, 9, kRed},      {"ShpLedStateThreshold1", K::Lit, 74, 56, 9, kLime},
    {"ShpLedStateThreshold2", K::Lit, 74, 42, 9, kLime},     {"ShpLedStateThreshold3", K::Lit, 74, 28, 9, kLime},
    {"ShpLedStateBlue", K::Lit, 14, 14, 9, kBlue},           {"ShpLedStateRed", K::Lit, 28, 14, 9, kRed},
};

// Round designs: level LEDs "a" (top) to "e" (reserve, bottom) on the right arc, the state LED on
// the left.
#define TESK_ROUND(P)                                                                                      \
    {"ImgLedState" P "_a_R", K::Lit, 72, 22, 8, kLime}, {"ImgLedState" P "_b_R", K::Lit, 79, 34, 8, kLime},   \
    {"ImgLedState" P "_c_R", K::Lit, 81, 47, 8, kLime}, {"ImgLedState" P "_d_R", K::Lit, 79, 60, 8, kLime},   \
    {"ImgLedState" P "_e_R", K::Lit, 72, 72, 8, kRed}, {"ImgLedState" P "_b_L", K::Lit, 14, 47, 9, kBlue},     \
    {"ImgLedState" P "_c_L", K::Lit, 14, 47, 9, kRed}
// The Def and Oem tables hold the same places under different names. Their "b_L" and "c_L" state
// overlays sit on the same point, and StateLedShown lets at most one of them show.
constexpr TShapePlace kRoundDef[] = {TESK_ROUND("Def")};
constexpr TShapePlace kRoundOem[] = {TESK_ROUND("Oem")};
#undef TESK_ROUND

// Each RGB LED expands to an Unlit grey "Empty" shape and a LitRgb shape at the same place, so the
// seven LEDs give kRoundRgb 14 entries.
#define TESK_RGB(N, X, Y, D) {N "Empty", K::Unlit, X, Y, D, kRgbLedUnlit}, {N, K::LitRgb, X, Y, D, kLime}
constexpr TShapePlace kRoundRgb[] = {
    TESK_RGB("QvwRgbShpLedSwitchColor", 45, 47, 40),     TESK_RGB("QvwRgbShpLedStateThreshold4", 72, 22, 8),
    TESK_RGB("QvwRgbShpLedStateThreshold3", 79, 34, 8),  TESK_RGB("QvwRgbShpLedStateThreshold2", 81, 47, 8),
    TESK_RGB("QvwRgbShpLedStateThreshold1", 79, 60, 8),  TESK_RGB("QvwRgbShpLedStateThreshold0", 72, 72, 8),
    TESK_RGB("QvwRgbShpLedStateColor", 14, 47, 9),
};
#undef TESK_RGB

} // namespace

// The span views static arrays and stays valid for the program's life; any design not listed falls
// back to the square table.
std::span<const TShapePlace> DesignShapes(TPanelDesign design) {
    switch (design) {
    case TPanelDesign::RoundQVY: return kRoundDef;
    case TPanelDesign::RoundOem: return kRoundOem;
    case TPanelDesign::RoundRgb: return kRoundRgb;
    default: return kSquare;
    }
}

} // namespace tesk

namespace tesk {

std::vector<TShapeState> ShapeStates(const TLedInputs& in) {
    std::vector<TShapeState> out;
    out.reserve(26);
    const TStateLedShown state = StateLedShown(in.State, in.StateColor);
    static const char* const square[4] = {"ShpLedStateThreshold0", "ShpLedStateThreshold1", "ShpLedStateThreshold2",
                                          "ShpLedStateThreshold3"};
    // The square model has four level LEDs, so Level[4] has no square shape.
    for (int i = 0; i < 4; ++i) out.push_back({square[i], in.Level[i], 0, 0});
    out.push_back({"ShpLedStateBlue", state.First, 0, 0});
    out.push_back({"ShpLedStateRed", state.Second, 0, 0});
    // Overlay "a" is level 4, "e" the reserve.
    static const char* const round[2][5] = {
        {"ImgLedStateDef_e_R", "ImgLedStateDef_d_R", "ImgLedStateDef_c_R", "ImgLedStateDef_b_R", "ImgLedStateDef_a_R"},
        {"ImgLedStateOem_e_R", "ImgLedStateOem_d_R", "ImgLedStateOem_c_R", "ImgLedStateOem_b_R", "ImgLedStateOem_a_R"}};
    // Element i of each round row is level i: "e" (reserve) takes Level[0] and "a" takes Level[4].
    for (const auto& design : round)
        for (int i = 0; i < 5; ++i) out.push_back({design[i], in.Level[i], 0, 0});
    // Def and Oem overlays get the same value; the non-RGB entries carry 0 for brush and pen.
    out.push_back({"ImgLedStateDef_b_L", state.First, 0, 0});
    out.push_back({"ImgLedStateOem_b_L", state.First, 0, 0});
    out.push_back({"ImgLedStateDef_c_L", state.Second, 0, 0});
    out.push_back({"ImgLedStateOem_c_L", state.Second, 0, 0});
    static const char* const rgb[5] = {"QvwRgbShpLedStateThreshold0", "QvwRgbShpLedStateThreshold1",
                                       "QvwRgbShpLedStateThreshold2", "QvwRgbShpLedStateThreshold3",
                                       "QvwRgbShpLedStateThreshold4"};
    // RGB levels take their fill and border colours from the inputs, index for index.
    for (int i = 0; i < 5; ++i) out.push_back({rgb[i], in.Level[i], in.Fill[i], in.Border[i]});
    // The RGB state LED shows from in.State alone, without StateLedShown, because its colour comes
    // from StateFill and StateBorder.
    out.push_back({"QvwRgbShpLedStateColor", in.State, in.StateFill, in.StateBorder});
    // The switch backlight uses one colour for both brush and pen, and through RgbSwitchShown it
    // also shows while off-line.
    out.push_back({"QvwRgbShpLedSwitchColor", RgbSwitchShown(in.SwitchActive, in.OffLine), in.Switch, in.Switch});
    return out;
}

} // namespace tesk
