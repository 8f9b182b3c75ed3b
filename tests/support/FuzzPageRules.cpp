/*
 * Turns the input into a stream of bytes, ints and doubles and drives the map and model page rules
 * with them in a fixed order, so one input always reaches the same calls with the same values.
 * TFuzzInput holds the only state, a read position that only moves forward. Point vectors are
 * filled from the stream, while the counts, indices and last positions passed beside them are
 * drawn on their own and may be negative or larger than the vectors. Results are discarded; a
 * finding is a hang, a crash or a read out of range.
 */
#include "FuzzPageRules.h"

#include <cstring>
#include <vector>

#include "Pages/core/MapRules.h"
#include "Pages/core/ModelCalculation.h"
#include "Pages/core/ModelChartRules.h"

namespace tesk {

namespace {

// Takes values from the input front to back; past its end every value is 0.
class TFuzzInput {
public:
    TFuzzInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    // Past the end it returns 0 without advancing FAt, so a short input gives zeros instead of
    // reading beyond size.
    uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    int Int() {
        int32_t v = 0;
        // Four bytes, first one highest: 0x01 0x02 0x03 0x04 give 0x01020304. Shifting through
        // uint32_t keeps the sign bit from overflowing a signed value, so four 0xFF bytes give -1.
        for (int i = 0; i < 4; ++i) v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | Byte());
        return v;
    }
    // Mostly plausible values; one selector in eight takes the next eight bytes as they are.
    double Double() {
        const uint8_t kind = Byte();
        // Raw bit patterns reach NaN, infinity and denormals, which the plausible branch below
        // never makes.
        if (kind % 8 == 0) {
            uint8_t raw[8];
            for (uint8_t& b : raw) b = Byte();
            double v;
            std::memcpy(&v, raw, sizeof v);
            return v;
        }
        // A signed 16-bit value from the next two bytes; selector 9 (9 % 8 == 1) keeps it whole,
        // other selectors scale it, so 1234 becomes 1.234.
        return (static_cast<int16_t>(Byte() << 8 | Byte())) / (kind % 8 == 1 ? 1.0 : 1000.0);
    }

private:
    const uint8_t* FData;
    size_t FSize;
    // Read position; only Byte moves it.
    size_t FAt = 0;
};

std::vector<TMapXY> MapPoints(TFuzzInput& in, size_t count) {
    std::vector<TMapXY> points(count);
    // Braced initialisers evaluate left to right, so x is always read before y.
    for (TMapXY& p : points) p = {in.Double(), in.Double()};
    return points;
}

std::vector<TModelMapPoint> ModelMapPoints(TFuzzInput& in, size_t count) {
    std::vector<TModelMapPoint> points(count);
    // The middle field runs from -8 to 247, reaching negative values as well.
    for (TModelMapPoint& p : points) p = {in.Double(), static_cast<int>(in.Byte()) - 8, in.Double()};
    return points;
}

} // namespace

void FuzzPageRules(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);

    // ---- map chart and page
    const int petrolCount = in.Int();
    const int gasCount = in.Int();
    // The count is taken modulo kBaseMapSize + 1, so both an empty map and a full one are
    // reachable.
    const std::vector<TMapXY> petrol = MapPoints(in, in.Byte() % (kBaseMapSize + 1));
    const std::vector<TMapXY> gas = MapPoints(in, in.Byte() % (kBaseMapSize + 1));
    const auto petrolDrawn = DrawnMapPoints(petrol, petrolCount);
    const auto gasDrawn = DrawnMapPoints(gas, gasCount);
    (void)MapFillPercent(petrolCount, kBaseMapSize);
    (void)CompareMapTrends(petrolDrawn, petrolCount, gasDrawn, gasCount);
    (void)CompareMapTrends(petrol, petrolCount, gas, gasCount); // as given, not drawn first
    (void)FollowMaxRpm(in.Int(), in.Int());
    (void)FollowMinRpm(in.Int(), in.Int());
    // The column of the returned cell is fed straight into ZeraColumnRpm.
    const TZeraCell cell = ZeraPresentCell(in.Int(), in.Double());
    (void)ZeraColumnRpm(cell.column);
    // Always exactly kRpmMapSize points, whatever the count read for the maps above.
    const std::vector<TMapXY> rpmMap = MapPoints(in, kRpmMapSize);
    for (bool low : {false, true}) {
        // The computed point count and, on the next line, an arbitrary int both go through
        // ZeraColourIndex for each of the two tables.
        const int points = ZeraCellPoints(rpmMap, in.Int(), low);
        (void)ZeraColour(ZeraColourIndex(points, low));
        (void)ZeraColour(ZeraColourIndex(in.Int(), low));
        (void)ZeraHint(low, points, in.Byte() & 1);
    }
    const TMapSessionValues session =
        MapSessionWithDefaults({in.Double(), in.Double(), in.Double(), in.Double()});
    (void)RecountMapPoint(in.Int(), in.Int(), session);
    (void)MapRpmBeep({true, in.Double(), true, (in.Byte() & 1) != 0, in.Double(), in.Double(), in.Double()});

    // ---- model calculation and chart
    const std::vector<TModelMapPoint> petrolMap = ModelMapPoints(in, in.Byte() % (kMapPointCount + 1));
    const std::vector<TModelMapPoint> gasMap = ModelMapPoints(in, in.Byte() % (kMapPointCount + 1));
    TModelCalcInput calc;
    // Every snapshot point is overwritten; lastIdx and both counts are arbitrary ints.
    for (TModelXY& p : calc.snapshot.points) p = {in.Double(), in.Double()};
    calc.snapshot.lastIdx = in.Int();
    calc.petrol = petrolMap;
    calc.petrolCount = in.Int();
    calc.gas = gasMap;
    calc.gasCount = in.Int();
    (void)CalculateAndSetModel2(calc, false);
    // Calculated once with each flag value; only this second result is kept for the chart calls
    // below.
    const TModelCalcResult set = CalculateAndSetModel2(calc, true);
    (void)PetrolClassMarks(gasMap, in.Int());
    (void)ModelLeftAxisMax(in.Double());

    // The edit calls below work on a copy of the snapshot points, not on the calculation input.
    std::vector<TModelXY> model(calc.snapshot.points.begin(), calc.snapshot.points.end());
    const std::vector<TModelXY> workingCopy = set.workingCopy;
    (void)FindLastPointForModelChart(model, workingCopy);
    (void)LocateExact(model, in.Double(), in.Double());
    (void)LocateNearest(model, in.Double());
    (void)ModelSlopeLine(model, in.Int(), in.Double());
    (void)ModelMultiplier(model);
    const int last = in.Int();
    // Modulo 3 keeps the button among three values, as modulo 9 does for the key below.
    const auto button = static_cast<TUpDownButton>(in.Byte() % 3);
    (void)MoveModel(model, last, button, in.Byte() & 1);
    (void)TiltModel(model, last, button, in.Byte() & 1);
    TModelKeyState keys;
    keys.shift = in.Byte() & 1;
    keys.ctrl = in.Byte() & 1;
    (void)ApplyModelKey(model, in.Int(), static_cast<TModelKey>(in.Byte() % 9), keys, in.Double());
    (void)DragModelPoint(model, in.Int(), in.Double(), in.Double());
    (void)InsertModelPointAt(model, in.Double(), in.Double());
    (void)DeleteModelPoint(model, in.Int());
}

} // namespace tesk
