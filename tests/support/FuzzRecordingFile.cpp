/*
 * Parses the input as a recording against one catalogue of five double variables, built once per
 * process. A failed parse must carry an error text and a line from 1 up, may keep sets only when
 * they hold samples, and must list no more damaged lines than it counted or than
 * kListedDamagedLines. Whatever holds samples is written back as text with '.' and then ',' as
 * separator and parsed again, aborting when that fails or the shape differs.
 */
#include "FuzzRecordingFile.h"

#include "Recorder/RecordingFile.h"
#include "Model/VariableList.h"

#include <cstdlib>
#include <string_view>

namespace tesk {

namespace {

struct Catalogue {
    TVariableList variables;
    TVariableRecList all;
    TVariableRecList defaults;
    Catalogue()
    {
        const char* names[] = {"RealSystemState", "RealRPM", "RealTgas", "RealPcol", "RealDebug"};
        for (int i = 0; i < 5; ++i) {
            TVariable* v = variables.NewVariable<TDoubleVariable>(std::string("AppReadings:") + names[i], "", 8);
            all.Add(v, 0, 100, 0, i < 4, i > 0, i == 0);
            // defaults gets the first four entries of all, which are the same objects.
            if (i < 4) defaults.Add(all.Item(i));
        }
    }
};

// What must survive a write and a second read.
bool SameShape(const TRecorderBuffer& a, const TRecorderBuffer& b)
{
    // Shape is the number of sets, of samples and of blocks per set; values themselves are not
    // compared.
    if (a.SetsCount() != b.SetsCount() || a.DataCount() != b.DataCount()) return false;
    for (int s = 0; s < a.SetsCount(); ++s)
        if (a.Sets()[static_cast<size_t>(s)]->BlocksCount() != b.Sets()[static_cast<size_t>(s)]->BlocksCount()) return false;
    return true;
}

} // namespace

void FuzzRecordingReader(const uint8_t* data, size_t size)
{
    static const Catalogue catalogue;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TRecordingReadResult first = ParseRecording(bytes, catalogue.all, catalogue.defaults, TOrderArray{});
    if (!first.Ok && (first.Error.empty() || first.Line < 1)) std::abort();
    // What was read before an error is kept only when it holds samples.
    if (!first.Ok && first.Sets.DataCount() == 0 && first.Sets.SetsCount() != 0) std::abort();
    if (first.DamagedLines.size() > first.DamagedCount || first.DamagedLines.size() > kListedDamagedLines) std::abort();
    // Without samples there is nothing to write back.
    if (first.Sets.DataCount() == 0) return;
    for (char separator : {'.', ','}) {
        const std::string text = RecordingText(first.Sets, first.Order, separator);
        // Read again with an empty order array, as the first read was.
        const TRecordingReadResult second = ParseRecording(text, catalogue.all, catalogue.defaults, TOrderArray{});
        if (!second.Ok || !SameShape(first.Sets, second.Sets)) std::abort();
    }
}

} // namespace tesk
