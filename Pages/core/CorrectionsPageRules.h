#pragma once
// The corrections page's settings actions as sequences over the controller module, by release,
// and the banks' "changed" flags: a flag is cleared only once its bank has been read or written,
// so a failed send is tried again by the next write. No widget here.
#include <functional>
#include <string_view>

#include "Application/core/BaseView.h"
#include "Tesk/TeskCommands.h"
#include "Widgets/core/CorrectionsMap.h"

namespace tesk {

// What the sequences call; the page fills them from TModuleTesk and the logic, tests with a log.
struct TCorrectionsPageOps {
    std::function<bool(std::string_view)> ReleaseAtLeast;
    std::function<bool()> ReadCalibrationParams, WriteCalibrationParams; // the corrections-map section
    std::function<bool(TCorrectionBlockTesk)> ReadCorrectionBlock, WriteCorrectionBlock;
    std::function<bool()> ReadMapCorrsRanges, WriteMapCorrsRanges;
    std::function<bool(int)> ReadMapCorrsValues, WriteMapCorrsValues; // bank 1 or 2
    std::function<void()> SetStandardSettings;                        // the page's sections
};

// True for Read, Write and Standard; with perform the sequence runs. ok (when given) receives
// whether every exchange succeeded, so a queued write that failed stays queued.
bool CorrectionsSettingsAction(TSettingsButton button, bool perform, const TCorrectionsPageOps& ops,
                               TMapBankFlags& flags, bool* ok = nullptr);

// Leaving the page forgets the edits' marks unless a queued write still has to send them.
bool CorrectionsClearFlagsOnLeave(bool writePending);

} // namespace tesk
