#pragma once
// The petrol and gas maps the controller learns while the car runs: the base maps of 80 points
// (four blocks of 20, commands 13, 14, 15, 38) and the five RPM maps of 10 points per fuel
// (commands 29, 30, 31, 39). A point record on the wire is Tb (2 bytes), RpmClass, PcolClass.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Tesk/TeskCommands.h"
#include "Model/Variables.h"

namespace tesk {

class TDevStateTesk;
class TVariableList;

inline constexpr int kTeskMapPoints = 80;
inline constexpr int kTeskRpmMapPoints = 10;
inline constexpr int kTeskMapRecordBytes = 4;
inline constexpr int kTeskMapWriteFrame = 86;    // header, block, 20 records, count, check
inline constexpr int kTeskRpmMapWriteFrame = 46; // header, block, 10 records, count, check
inline constexpr int kTeskMapMinFrame = 85;
inline constexpr int kTeskRpmMapMinFrame = 45;

// One map point: a view of its five variables in the list that owns them.
class TMapPoint {
public:
    // The point of that name prefix ("MapPetrolPoint_5_") in the list; a missing variable is a
    // programming error (std::logic_error).
    TMapPoint(const TVariableList& list, const std::string& varName);
    // Creates the point's variables in the list.
    static void Create(TVariableList& list, const std::string& varName);

    TDoubleVariable& Tb() const { return *FTb; }
    TByteVariable& RpmClass() const { return *FRpmClass; }
    TByteVariable& PcolClass() const { return *FPcolClass; }
    TSingleVariable& LocalRpm() const { return *FLocalRpm; }
    TSingleVariable& LocalPcol() const { return *FLocalPcol; }
    // The controller's points carry no fuel pressure.
    bool WithFuelPressure() const { return false; }

    // All five to zero, with notification.
    void Clear() const;
    // From a 4-byte record; the local values from the session's class steps.
    void Decode(const uint8_t* record, const struct TeskMapSession& session) const;
    // The 4-byte record; true when any byte is not zero.
    bool Encode(uint8_t* record) const;

private:
    TDoubleVariable* FTb;
    TByteVariable* FRpmClass;
    TByteVariable* FPcolClass;
    TSingleVariable* FLocalRpm;
    TSingleVariable* FLocalPcol;
};

// The session values that turn classes into engine speed and manifold pressure.
struct TeskMapSession {
    double minInterestingRpm = 0;
    double rpmClassStep = 0;
    double minInterestingPcol = 0;
    double pcolClassStep = 0;
};
// The session values as the list holds them (0 for those it does not have).
TeskMapSession TeskMapSessionOf(const TVariableList& list);

// Point names: "MapPetrolPoint_%d_", "MapGasPoint2000_%d_" and so on.
std::string TeskMapPointName(bool gas, int point);
std::string TeskRpmMapPointName(bool gas, TRpmMapBlockTesk block, int point);

// Accessors (0-based points); an index outside the map throws std::out_of_range.
TMapPoint GetMapPetrol(const TVariableList& list, int point);
TMapPoint GetMapGas(const TVariableList& list, int point);
TMapPoint GetRpmMapPoint(const TVariableList& list, bool gas, TRpmMapBlockTesk block, int point);

// A device index or count clamped to what the arrays hold.
int ClampTeskMapCount(int value, int size);

// True when the last learned point of a map (its count of points, last index + 1) lies in the
// block: 20 b < last <= 20 b + 20.
bool IsLastPointInMapBlock(int block, int lastPoint);

} // namespace tesk
