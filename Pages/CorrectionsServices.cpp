/*
 * Fills a TCorrectionsServices record with lambdas that forward to the application logic and its
 * controller module. Every lambda captures the logic or the module by reference, so the record may
 * be used only while both outlive it.
 */
#include "Pages/CorrectionsServices.h"

#include "Application/core/Logic.h"
#include "Model/UserWrite.h"
#include "Tesk/TeskIdentity.h"
#include "Tesk/TeskModule.h"

namespace tesk {

TCorrectionsServices CorrectionsServicesOf(TLogic& logic) {
    TModuleTesk& tesk = logic.Setup().Tesk();
    TCorrectionsServices s;
    s.Authorized = [&logic] { return logic.AuthorizedStandardAction(); };
    s.Compatible = [&logic] { return logic.DeviceCompatible(); };
    s.Release = [&tesk] { return tesk.DeviceReleaseText(); };
    s.HasIdentity = [&tesk] { return tesk.Info().HasInfoData(); };
    s.SetStandardPsys = [&logic] { logic.SetStandardSettings(TSectionNames{snAppCorrPsys}); };
    s.CalculatePsys = [&tesk](double pressure) { tesk.CalculateStandardPsysInt(pressure); };
    // The injectors' options are UI-side variables the polling thread copies into.
    s.BankCaption = [&tesk](int bank) { return UserRead([&] { return tesk.GetBankInjectorsString(bank); }); };
    // Always refreshes through the module's own UI state, passing true for every section.
    s.RefreshSection = [&logic, &tesk](TSectionName section) { logic.RefreshVariables(tesk.UIState(), true, section); };
    return s;
}

} // namespace tesk
