/*
 * Creates the two banks of OBD adaptation cells as signed small-int variables, finds one cell by
 * bank, row and column, and installs the table read and write codecs for both banks. A cell's
 * variable is named OBDAdaptTableB<bank>_<row><column>, and the lookup builds that same name.
 * CreateTeskOBDAdaptVariables must therefore run before a codec touches a cell. Until then the
 * lookup throws.
 */
#include <stdexcept>

#include "Services/Format.h"
#include "Tesk/TeskBlocks.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskDevState.h"
#include "Tesk/TeskModule.h"
#include "Tesk/TeskOBDAdaptBlock.h"

namespace tesk {

TSmallIntVariable& GetOBDAdaptTable(const TVariableList& list, int bank, int row, int column) {
    // The range check comes before the name is built. For bank 3, or for row or column 5 when the
    // size is 5, it throws out_of_range and never looks anything up.
    if (bank < 1 || bank > 2 || row < 0 || row >= kTeskAdaptSize || column < 0 || column >= kTeskAdaptSize)
        throw std::out_of_range(Format("OBD adaptation table %d cell %d,%d", {bank, row, column}));
    // The name joins the row and column digits. For example, bank 1, row 2, column 3 gives
    // "OBDAdaptTableB1_23". The cast yields null both for a missing name and for a variable of
    // another type.
    auto* v = dynamic_cast<TSmallIntVariable*>(list.FindVariable(Format("OBDAdaptTableB%d_%d%d", {bank, row, column})));
    if (!v) throw std::logic_error("OBD adaptation table variables do not exist");
    return *v;
}

// Each cell starts at 0 with unit "%" and is marked as present only from release "C". The name
// before the colon repeats the bank, so bank 2 row 0 column 4 is
// "AppOBDAdaptTableB2:OBDAdaptTableB2_04".
void CreateTeskOBDAdaptVariables(TDevStateTesk& state) {
    for (int bank = 1; bank <= 2; ++bank)
        for (int row = 0; row < kTeskAdaptSize; ++row)
            for (int col = 0; col < kTeskAdaptSize; ++col)
                state
                    .NewVariable<TSmallIntVariable>(
                        kParam, Format("AppOBDAdaptTableB%d:OBDAdaptTableB%d_%d%d", {bank, bank, row, col}), 0, "%")
                    ->SetMinimumVersion("C");
}

// The cell lambdas keep a reference to module and look each cell up again on every call. The
// module must outlive both codecs.
void InstallTeskOBDAdaptCodecs(TModuleTesk& module) {
    InstallTeskSignedTableCodec(module, cmdTeskReadOBDAdaptTableB1, cmdTeskWriteOBDAdaptTableB1, "ReadOBDAdaptTableB1",
                                [&module](int r, int c) -> TVariable& { return GetOBDAdaptTable(module.DevState(), 1, r, c); });
    InstallTeskSignedTableCodec(module, cmdTeskReadOBDAdaptTableB2, cmdTeskWriteOBDAdaptTableB2, "ReadOBDAdaptTableB2",
                                [&module](int r, int c) -> TVariable& { return GetOBDAdaptTable(module.DevState(), 2, r, c); });
}

} // namespace tesk
