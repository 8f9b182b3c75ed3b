#pragma once
// The readings side panel's decisions: which reading groups a set of build options builds, in
// which order, with which variables, texts, colour schemas and layouts; the colour rule of a value;
// which group shows for which hardware; the cylinder rows and buttons, the valve button, the
// injector-correction label and the recolouring of the custom slots. The widgets only show these.
#include "Application/core/ControllerInterfaces.h"
#include "Services/EnumSet.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesk {

class TVariable;

using TReadingsColor = uint32_t; // 0x00BBGGRR

struct TReadingsColorSchema {
    TReadingsColor HeaderPanelColor;
    TReadingsColor HeaderLabelFontColor;
    TReadingsColor ValuePanelColor;
    TReadingsColor ValueLabelFontColor;
    TReadingsColor DescPanelColor;
    TReadingsColor DescLabelFontColor;
    bool operator==(const TReadingsColorSchema&) const = default;
};

enum class TReadingsSchemaId { Controller, OBD, InOut, Debug, DebugRow };
const TReadingsColorSchema& ReadingsSchema(TReadingsSchemaId id);
// A custom slot's schema by the category of its channel (categories are stored untranslated).
TReadingsSchemaId SchemaForCategory(const std::string& category);

enum TReadingsBuilderOption {
    rboCylSwitch,
    rboRowInjTime,
    rboSmallInjTIme,
    rboTrueTimePetrol_DI,
    rboRPM,
    rboP_col_sys,
    rboTemps,
    rboLoad,
    rboCustom,
    rboObdCorrs,
    rboObdLambdaI,
    rboObdLambdaV,
    rboObdCustom,
    rboAioInput,
    rboAioOutput,
    rboDebugReadings,
    rboDummy,
};
using TReadingsBuilderOptions = TEnumSet<TReadingsBuilderOption, 17>;
// Every option but the petrol true-time and the debug readings.
inline constexpr uint64_t kStandardReadingsBits = 0x17FF7;
inline TReadingsBuilderOptions StandardReadingsOptions() {
    return TReadingsBuilderOptions::FromBits(kStandardReadingsBits);
}

enum class TReadingsLayout {
    SingleRow,  // title at the left, one value filling the rest
    Columns,    // N equal columns of header over value
    Table,      // rows x columns of values beside a column of row descriptions
    BarTable,   // rows x columns of injection bars
    PairedBars, // one row per cylinder: petrol bar beside gas bar
    CustomSlot, // one value whose channel the user picks
    Container,  // a title line over the groups nested in it
    DebugRows,  // a container with one nested row per variable: a bit row or a single value
};

// How a group's readings are bound beyond the standard text-and-colour rule.
enum class TReadingsBinding {
    Standard,
    FuelStatus, // the first two description cells show the fuel-system status colours
    AnalogCells, // each value cell is painted by its variable's colour
    Bars,       // injection bars: position and hints
    Slot,       // not bound: the hidden recorder panel writes it
};

// A column text: "%s [%s]" of Text and Unit when a unit is given, else Text; both translated.
struct TReadingsText {
    const char* Text = "";
    const char* Unit = nullptr;
};
std::string ReadingsText(const TReadingsText& text);

struct TReadingsGroupDef {
    std::string Name;
    TReadingsBuilderOption Option;
    TReadingsSchemaId Schema;
    TReadingsLayout Layout;
    TReadingsBinding Binding;
    std::vector<std::string> Variables; // full names "Section:Name", in reading order
    std::string Title;                  // untranslated; empty: no title line
    std::vector<TReadingsText> Columns; // column texts (Columns layout; Table without a title)
    std::string Corner;                 // Table without a title: the top-left text
    int Rows = 1;
    int Cols = 1;
    TReadingsColor BarColor = 0;
    // The small injection groups inside the paired group when that is built too.
    std::string SubGroupOf;
};

// The groups the options build, in build order. The controller custom slot is left out when the
// program runs for the adapter alone.
std::vector<TReadingsGroupDef> ReadingsGroupCatalogue(TReadingsBuilderOptions options, bool adapterStandalone);
// Every variable the options bind (the groups' and the cylinder bar's), full names, no repeats.
std::vector<std::string> ReadingsVariableNames(TReadingsBuilderOptions options, bool adapterStandalone);
// "Section:Name" -> "Name".
std::string ReadingsShortName(const std::string& fullName);

inline constexpr const char* kInjectionGroup = "PanelMainInjectionTime";
inline constexpr const char* kControllerSlotGroup = "PanelMainReadingsCustom";
inline constexpr const char* kOBDSlotGroup = "PanelMainOBDCustom";
inline constexpr const char* kDebugGroup = "PanelMainOrvanDebug";

// A flag variable with bit views: the debug group shows it as a row of bit cells.
bool IsDebugBitField(const TVariable& variable);
// A nested row of the debug group: a bit row for a flag variable with bit views, else a single value.
TReadingsGroupDef DebugRowGroup(const std::string& fullName, bool bitField, const std::string& owner);
// A bit cell of a debug bit row: "1" or "0", and the bit's description with its number.
struct TBitCellLook {
    std::string Text;
    std::string Hint;
    bool operator==(const TBitCellLook&) const = default;
};
TBitCellLook DebugBitCellLook(bool set, const std::string& description, uint32_t mask);

// ---- Colour and text of a value.
inline constexpr TReadingsColor kNoColorMarker = 0x123456;
inline constexpr TReadingsColor kValueFontColor = 0x6E1500; // #00156E
// The variable's colour, none when its colour handler leaves the marker. The caller holds the
// variables' lock.
std::optional<TReadingsColor> ReadingColor(TVariable& variable);
struct TReadingValue {
    std::string Text;
    std::optional<TReadingsColor> Color;
    double Value = 0;
    int32_t Int = 0;
};
// Takes the variables' lock for the read.
TReadingValue ReadReading(TVariable& variable);

// What an injection bar of this width shows of a time: the time printed with two decimals and
// the filled pixels (the time's share of the maximum; none for a time that is not a number). A
// new time that shows alike needs no repaint.
struct TInjectionBarLook {
    std::string Text;
    int Filled = 0;
    bool operator==(const TInjectionBarLook&) const = default;
};
TInjectionBarLook InjectionBarLook(double value, double maximum, int width);

// Description cell i of cells takes its hint from this reading; always a reading of the group.
size_t DescriptionReadingIndex(size_t cell, size_t readings, size_t cells);

// The expand button's glyph: 0 collapsed, 2 expanded, one more while the pointer is over a header.
int ExpandGlyph(bool expanded, bool mouseInHeader);

// A custom slot's marker while the pointer is over it or over the slot's value: highlighted in
// this colour; otherwise none (the slot's own colour).
std::optional<TReadingsColor> SlotMarkerBack(bool highlighted);

// ---- Cylinders.
// Which of the eight rows and bars show for a cylinder count; none below one (nothing changes).
std::optional<std::array<bool, 8>> ActiveCylinderRows(int cylinderCount);

struct TButtonLook {
    std::string Hint;
    bool Down = false;
    bool Enabled = false;
    bool operator==(const TButtonLook&) const = default;
};
TButtonLook ValveButtonLook(bool deviceCompatible, int valvePin);
// Button n (1..8) of the cylinder bar.
TButtonLook CylinderButtonLook(int n, bool deviceCompatible, bool onGas, bool active);

// The gas label of a paired row with the injector correction of its cylinder.
struct TCorrectionLook {
    bool Opaque = false; // painted yellow
    std::string Hint;
    bool operator==(const TCorrectionLook&) const = default;
};
TCorrectionLook CorrectionLabelLook(const std::string& gasDescription, bool correctionNonZero,
                                    const std::string& correctionText);

// ---- Visibility.
struct TGroupVisibility {
    const char* Group;
    bool Visible;
};
std::vector<TGroupVisibility> ReadingsGroupVisibility(const TUIActiveFlags& flags);
// The groups hidden when the program runs for the adapter alone.
std::span<const char* const> StandaloneHiddenGroups();
// The OBD feature buttons follow the OBD tab.
std::span<const char* const> OBDFeatureButtonVariables();

// Scroll lines of a wheel turn: up (-1) for a positive delta, else down.
inline int WheelScrollLines(int wheelDelta) { return wheelDelta > 0 ? -1 : 1; }

} // namespace tesk
