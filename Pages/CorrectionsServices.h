#pragma once
// What the correction controls' bindings ask of the application: authorization, the connected
// controller's release and identity, the Psys standard actions, the bank captions and the
// controller's dialogs. A function left unset answers "no" or does nothing, so tests fill only
// what they need.
#include <functional>
#include <string>

#include "Model/SectionNames.h"

namespace tesk {

class TLogic;

struct TCorrectionsServices {
    std::function<bool()> Authorized;                 // a standard action may run now
    std::function<bool()> Compatible;                 // a compatible controller is connected
    std::function<std::string()> Release;             // its release letter(s)
    std::function<bool()> HasIdentity;                // its identity has been read
    std::function<void()> SetStandardPsys;            // the standard Psys curve for 1 bar
    std::function<void(double)> CalculatePsys;        // the Psys curve for a working pressure
    std::function<std::string(int)> BankCaption;      // "BANK 1 (Inj: 1, 2, 3, 4)"
    std::function<void(TSectionName)> RefreshSection; // rewrite a section's bound controls
    std::function<void()> ShowBanksDialog, ShowMapConfigDialog;
};

// The logic's and the controller module's answers; the dialogs are left to the page.
TCorrectionsServices CorrectionsServicesOf(TLogic& logic);

} // namespace tesk
