#include "TeskModule.h"

namespace tesk {

// Whole-map reads; the incremental reads by last point come with the map blocks.
bool TModuleTesk::ReadMapPetrol() {
    bool ok = true;
    for (int b = 0; b < kMapBlockCount && ok; ++b) ok = ReadMapPetrolBlock(static_cast<TMapBlockTesk>(b));
    ReadAllPetrolMapBlocks = !ok;
    return ok;
}

bool TModuleTesk::GetMapGas() {
    bool ok = true;
    for (int b = 0; b < kMapBlockCount && ok; ++b) ok = GetMapGasBlock(static_cast<TMapBlockTesk>(b));
    ReadAllGasMapBlocks = !ok;
    return ok;
}

bool TModuleTesk::GetRotateMapPetrol() {
    const bool ok = ReadMapPetrolBlock(RotatePetrolMapIdx);
    RotatePetrolMapIdx = static_cast<TMapBlockTesk>((RotatePetrolMapIdx + 1) % kMapBlockCount);
    return ok;
}

bool TModuleTesk::GetRotateMapGas() {
    const bool ok = GetMapGasBlock(RotateGasMapIdx);
    RotateGasMapIdx = static_cast<TMapBlockTesk>((RotateGasMapIdx + 1) % kMapBlockCount);
    return ok;
}

bool TModuleTesk::ReadParametersAfterAutoVerify() { return false; }

} // namespace tesk
