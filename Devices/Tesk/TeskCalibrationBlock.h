#pragma once
// The controller's calibration parameters (commands 9 and 10) and its injection model (commands
// 11 and 12): one field table each for the encoder, the decoder and the simulator, and the model
// points as pairs of variables.
#include "Tesk/TeskBlockLayout.h"
#include "Model/Variables.h"

namespace tesk {

class TDevStateTesk;

// The answer layout of commands 9 and 10: offsets 0..13 always, a byte skipped from "D", the
// adaptation limit from "K". The write request always carries all 16 bytes.
const TeskBlockLayout& TeskCalibrationLayout();
inline constexpr int kTeskCalibrationMinFrame = 18;
inline constexpr int kTeskCalibrationWriteFrame = 20;

// Tb of the idle points 0 and 1, their Tg, then Tb and Tg of the 15 model points.
const TeskBlockLayout& TeskModelLayout();
inline constexpr int kTeskModelFrame = 72;
inline constexpr int kTeskIdlePoints = 2;
inline constexpr int kTeskModelPointCount = 15;

// One point of the injection model: petrol time Tb and gas time Tg (variables "<prefix>Tb" and
// "<prefix>Tg" of the list).
struct TModelPoint {
    TDoubleVariable* Tb = nullptr;
    TDoubleVariable* Tg = nullptr;
};

// Idle point 0..1 and model point 0..14; an index outside is a programming error.
TModelPoint GetIdlePoints(const TDevStateTesk& state, int index);
TModelPoint GetModelPoints(const TDevStateTesk& state, int index);

} // namespace tesk
