#pragma once
// The driver switch panel's decisions: the design for a panel type, which LEDs show, where a press
// goes, and the registry of live panels that deferred work asks before it touches one.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tesk {

enum class TPanelDesign { Square, RoundQVY, RoundOem, RoundRgb };
// The type's top bit is a flag of its own: only the low seven bits choose.
TPanelDesign DesignOfPanelType(int32_t panelType);
// The round notebook's inner page of a design; empty for the square design.
const char* DesignInnerPage(TPanelDesign design);

// The state LED in its two colours (blue and red on the square model, "b" and "c" overlays on the
// round ones): the second colour shows it with the colour bit set, the first without.
struct TStateLedShown {
    bool First = false;
    bool Second = false;
    bool operator==(const TStateLedShown&) const = default;
};
TStateLedShown StateLedShown(bool stateLit, bool colorBit);
// The RGB switch backlight always shows off-line, so a settings file's colour can be seen.
inline bool RgbSwitchShown(bool active, bool offLine) { return active || offLine; }

inline constexpr uint32_t kRgbLedUnlit = 0xA4A0A0; // grey (160, 160, 164), 0x00BBGGRR

// A press with the right button held opens the panel's menu instead of switching the fuel.
inline bool PressReachesSwitch(bool rightButtonHeld) { return !rightButtonHeld; }

// A press on a switch picture as the controller's switch command takes it.
enum TSwitchButton { sbLeft, sbRight, sbMiddle };
struct TSwitchPress {
    TSwitchButton Button = sbLeft;
    bool RightHeld = false; // the shift state holds the right button
    int X = 0;
    int Y = 0;
};

// Live instances of a component kind. UI thread only. Kept for the program's life (never
// destroyed), so a deferred call that runs after the last panel has gone can still ask it.
template <class T>
class TComponentLifetime {
public:
    void StoreComponent(T* c) {
        if (!Alive(c)) FItems.push_back(c);
    }
    void RemoveComponent(T* c) { std::erase(FItems, c); }
    bool Alive(const T* c) const { return std::find(FItems.begin(), FItems.end(), c) != FItems.end(); }
    size_t Count() const { return FItems.size(); }

private:
    std::vector<T*> FItems;
};

} // namespace tesk

namespace tesk {

// Where each shape of a design sits in the 90 x 90 picture. An Unlit shape always shows (in its
// fixed colour); a Lit one shows while its binding says so, in its fixed colour or, for the RGB
// model, in the colours its variables give.
enum class TShapeKind { Unlit, Lit, LitRgb };
struct TShapePlace {
    const char* Name;
    TShapeKind Kind;
    int X; // centre
    int Y;
    int Diameter;
    uint32_t Color; // 0x00BBGGRR; the default fill of an RGB shape
};
std::span<const TShapePlace> DesignShapes(TPanelDesign design);

} // namespace tesk

namespace tesk {

// What the LED bindings read.
struct TLedInputs {
    bool Level[5] = {};  // RealPanelLedLevel0 (reserve) to 4
    bool State = false;  // RealPanelLedState
    bool StateColor = false;
    bool SwitchActive = false; // RealPanelRgbLedSwitchActive
    bool OffLine = false;
    uint32_t Fill[5] = {};   // DisplayPanelRgbLedLevelR, G1 to G4
    uint32_t Border[5] = {}; // BorderPanelRgbLedLevelR, G1 to G4
    uint32_t StateFill = 0, StateBorder = 0, Switch = 0;
};
struct TShapeState {
    const char* Name;
    bool Shown;
    uint32_t Brush; // RGB shapes only
    uint32_t Pen;
    // Names compare by text: the same name can sit at two addresses.
    bool operator==(const TShapeState& o) const {
        return std::string_view(Name) == o.Name && Shown == o.Shown && Brush == o.Brush && Pen == o.Pen;
    }
};
// Every lit shape of every design.
std::vector<TShapeState> ShapeStates(const TLedInputs& in);

} // namespace tesk
