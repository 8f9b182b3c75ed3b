/*
 * Runs the corrections page's Read, Write and Standard buttons as fixed sequences of controller
 * exchanges supplied through TCorrectionsPageOps, adding steps by release letter. It keeps the two
 * map banks' change marks in TMapBankFlags in step with what reached the device. A missing
 * callback counts as a failed exchange, and one failure does not stop the rest of the sequence.
 */
#include "Pages/core/CorrectionsPageRules.h"

namespace tesk {

namespace {

// An unset callback counts as failure, not success.
bool Call(const std::function<bool()>& f) { return f ? f() : false; }

} // namespace

bool CorrectionsSettingsAction(TSettingsButton button, bool perform, const TCorrectionsPageOps& ops,
                               TMapBankFlags& flags, bool* ok) {
    // Other buttons are not handled: the result is false and ok is left untouched.
    if (button != sbRead && button != sbWrite && button != sbStandard) return false;
    bool all = true;
    if (perform) {
        // Without a release check only the base blocks run.
        const auto atLeast = [&](std::string_view letter) { return ops.ReleaseAtLeast && ops.ReleaseAtLeast(letter); };
        const auto block = [&](const std::function<bool(TCorrectionBlockTesk)>& f, TCorrectionBlockTesk b) {
            return f ? f(b) : false;
        };
        if (button == sbRead) {
            // The call stands before "&& all" so every step runs even after an earlier failure;
            // reversed, short-circuiting would skip the remaining exchanges.
            all = Call(ops.ReadCalibrationParams) && all;
            all = block(ops.ReadCorrectionBlock, CORRECTION_BLOCK_Tgas) && all;
            all = block(ops.ReadCorrectionBlock, CORRECTION_BLOCK_Psys) && all;
            if (atLeast("B")) {
                all = Call(ops.ReadMapCorrsRanges) && all;
                for (int bank : {1, 2}) {
                    // A bank read from the device matches it again; one that failed keeps its mark.
                    if (ops.ReadMapCorrsValues && ops.ReadMapCorrsValues(bank))
                        flags.Take(bank);
                    else
                        all = false;
                }
            }
            if (atLeast("C")) all = block(ops.ReadCorrectionBlock, CORRECTION_BLOCK_Tred) && all;
        } else if (button == sbWrite) {
            all = Call(ops.WriteCalibrationParams) && all;
            all = block(ops.WriteCorrectionBlock, CORRECTION_BLOCK_Tgas) && all;
            all = block(ops.WriteCorrectionBlock, CORRECTION_BLOCK_Psys) && all;
            if (atLeast("B")) {
                all = Call(ops.WriteMapCorrsRanges) && all;
                for (int bank : {1, 2}) {
                    // Taken before the send so an edit made meanwhile marks the bank again; a
                    // failed send puts the mark back for the next write.
                    if (!flags.Take(bank)) continue;
                    if (!(ops.WriteMapCorrsValues && ops.WriteMapCorrsValues(bank))) {
                        flags.Set(bank);
                        all = false;
                    }
                }
            }
            if (atLeast("C")) all = block(ops.WriteCorrectionBlock, CORRECTION_BLOCK_Tred) && all;
        } else {
            // Marks both banks so the next Write sends them; ok stays true.
            if (ops.SetStandardSettings) ops.SetStandardSettings();
            flags.Set(1);
            flags.Set(2);
        }
    }
    // Without perform nothing runs and ok reports true.
    if (ok != nullptr) *ok = all;
    return true;
}

bool CorrectionsClearFlagsOnLeave(bool writePending) { return !writePending; }

} // namespace tesk
