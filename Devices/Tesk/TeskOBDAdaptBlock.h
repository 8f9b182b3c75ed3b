#pragma once
// The OBD adaptation tables the controller learns from the car's fuel trims: 5 x 5 signed
// percentages per injector bank (commands 41 to 44, from release "C").
#include "Model/Variables.h"

namespace tesk {

class TVariableList;

// Cell (row, column) 0..4 of bank 1 or 2.
TSmallIntVariable& GetOBDAdaptTable(const TVariableList& list, int bank, int row, int column);

} // namespace tesk
