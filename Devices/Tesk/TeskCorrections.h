#pragma once
// The controller's gas-time corrections: five correction curves of 20 points (commands 16, 17),
// the two corrections maps of 12 x 12 with their shared axis ranges (commands 18 to 23) and the
// 5 x 5 map adaptation corrections of bank 1 (commands 33, 35).
//
// The point and map classes are views: they find their variables in the list that owns them, so
// the device-side list and its UI-side twin each have their own.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Tesk/TeskCommands.h"
#include "Model/Variables.h"

namespace tesk {

class TVariableList;
class TDevStateTesk;

inline constexpr int kTeskCorrectionPoints = 20;
inline constexpr int kTeskCorrectionWriteFrame = 44;
inline constexpr int kTeskMapCorrsSize = 12;
inline constexpr int kTeskMapCorrsRangesFrame = 29;
inline constexpr int kTeskMapCorrsValuesFrame = 77;
inline constexpr int kTeskMapCorrsRowsPerBlock = 6;
inline constexpr int kTeskAdaptSize = 5;
inline constexpr int kTeskAdaptFrame = 29;

// One point of a correction curve: its input value (Range) and its correction in percent.
class TCorrectionPoint {
public:
    TCorrectionPoint(const TVariableList& list, const std::string& varName);
    TDoubleVariable& Range() const { return *FRange; }
    TDoubleVariable& Value() const { return *FValue; }

private:
    TDoubleVariable* FRange;
    TDoubleVariable* FValue;
};

// The curve of a block, point 0..19.
TCorrectionPoint GetCorrectionPoint(const TVariableList& list, TCorrectionBlockTesk curve, int point);
TCorrectionPoint GetCorrectionPsys(const TVariableList& list, int point);

enum TMapCorrsVariant : uint8_t {
    MapCorrs_VARIANT_UNKNOWN,
    MapCorrs_VARIANT_40A_Pcol_1kPa_Tb_500us,
    MapCorrs_VARIANT_40E_Pcol_2kPa_Tb_500us,
    MapCorrs_VARIANT_40J_Pcol_2kPa_Tb_100us,
};

struct TMapCorrsRange {
    double RangeStep = 0; // physical value of one raw step
    double RangeMax = 0;  // largest allowed physical axis value
    double RangeUnit = 0; // editing increment
};

// The kind of quantity on an axis.
enum class TMapCorrsAxis { Unknown, PetrolTime, Vacuum, Rpm };
TMapCorrsAxis MapCorrsRowAxis(int corrsType);
TMapCorrsAxis MapCorrsColumnAxis(int corrsType);
TMapCorrsRange MapCorrsAxisRange(TMapCorrsAxis axis, int variant);

// One corrections map (one injector bank): rows are the X axis, columns the Y axis.
class TMapCorrs {
public:
    // The map whose variables are named rangeSection + "MapCorrsType" ... and varName +
    // "MapCorrValue_r_c" (both "Section:Prefix").
    TMapCorrs(const TVariableList& list, const std::string& varName, const std::string& rangeSection);
    // Creates the variables in the list and makes type and variant changes update the steps; a
    // type change keeps the raw points and recomputes their physical values.
    static void Create(TVariableList& list, const std::string& varName, const std::string& rangeSection,
                       const std::string& minVer);

    TByteVariable& CorrsType() const { return *FCorrsType; }
    TByteVariable& CorrsVariant() const { return *FCorrsVariant; }
    TDoubleVariable& RangeXStep() const { return *FRangeXStep; }
    TDoubleVariable& RangeYStep() const { return *FRangeYStep; }
    TByteVariable& GetRangeX(int i) const { return *FRangeX.at(static_cast<size_t>(i)); }
    TByteVariable& GetRangeY(int i) const { return *FRangeY.at(static_cast<size_t>(i)); }
    TDoubleVariable& LocalRangeX(int i) const { return *FLocalRangeX.at(static_cast<size_t>(i)); }
    TDoubleVariable& LocalRangeY(int i) const { return *FLocalRangeY.at(static_cast<size_t>(i)); }
    TSmallIntVariable& GetCorrValue(int row, int column) const;

    void UpdateLocalValues() const;
    void UpdateRawValues() const;
    int RangeXRawValue(double value) const;
    int RangeYRawValue(double value) const;
    void ResetCorrValues() const;
    void UpdateRangeSteps() const;
    TMapCorrsRange CorrsRangeX() const;
    TMapCorrsRange CorrsRangeY() const;
    void UpdateMapCorrsRangesForRows(bool engineTurbo) const;
    void UpdateMapCorrsRangesForCols(bool engineTurbo) const;
    void UpdateMapCorrsRanges(bool engineTurbo) const;
    void SetStandardMapCorrRanges() const;
    // After a settings file was loaded: off-line a loaded variant only updates the steps and a
    // missing one becomes 2; on-line the variant follows the connected controller (detected).
    void CheckLoadedCorrsVariant(bool offLine, TMapCorrsVariant detected) const;
    // One line per faulty axis (empty when both are sound); a faulty axis gets its standard values.
    std::string CheckLoadedMapCorrs(bool engineTurbo) const;
    std::string GetMapRowType() const;
    std::string GetMapColumnType() const;

private:
    // After-change of the type: the steps of the new type, and the physical values of the
    // unchanged raw points of each axis whose step changed.
    void TypeChanged() const;

    TByteVariable* FCorrsType;
    std::array<TByteVariable*, kTeskMapCorrsSize> FRangeX{};
    std::array<TByteVariable*, kTeskMapCorrsSize> FRangeY{};
    TByteVariable* FCorrsVariant;
    TDoubleVariable* FRangeXStep;
    TDoubleVariable* FRangeYStep;
    std::vector<TSmallIntVariable*> FCorrValue; // row-major, 144
    std::array<TDoubleVariable*, kTeskMapCorrsSize> FLocalRangeX{};
    std::array<TDoubleVariable*, kTeskMapCorrsSize> FLocalRangeY{};
};

TMapCorrs ConfigMapCorrsBank1(const TVariableList& list);
TMapCorrs ConfigMapCorrsBank2(const TVariableList& list);

// The adaptation correction of bank 1 at row, column 0..4.
TSmallIntVariable& GetAdaptCorrsB1(const TVariableList& list, int row, int column);

// Signed one-byte cells of two-byte variables: decoding sign-extends, encoding takes the low byte.
void SetSignedByteCell(TVariable& cell, uint8_t wireByte);
uint8_t SignedByteCellOnWire(const TVariable& cell);

class TModuleTesk;
// Decoder and encoder of a 5 x 5 table of such cells at payload offset 3 (the adaptation
// corrections and the OBD adaptation tables); decoder names the error lines ("ReadAdaptCorrsB1").
void InstallTeskSignedTableCodec(TModuleTesk& module, uint8_t readCode, uint8_t writeCode, const char* decoder,
                                 std::function<TVariable&(int row, int column)> cell);

} // namespace tesk
