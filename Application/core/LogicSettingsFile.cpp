// The application logic's settings-file hooks: the "Info" header, the release filter, the
// checks of a loaded file and the write of a loaded file into the device.
#include "Application/core/Logic.h"

#include "AIO/AIOBlocks.h"
#include "AIO/ModuleAIO.h"
#include "Adapter/ModuleAdapter.h"
#include "Adapter/ModuleAdapterV1.h"
#include "Application/core/AccessoryHosts.h"
#include "Application/core/Config.h"
#include "Application/core/ControllerHelpers.h"
#include "Application/core/HeaderResolver.h"
#include "Bootloader/ModuleBootloader.h"
#include "Device/Manager.h"
#include "Model/UserWrite.h"
#include "OBD/ModuleOBD.h"
#include "OBD/OBDTypes.h"
#include "Services/Common.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Tesk/TeskCommands.h"
#include "Tesk/TeskCorrections.h"
#include "Tesk/TeskModule.h"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace tesk {

namespace {

// Strips only leading and trailing spaces, not tabs; an empty or all-space string gives an empty
// result. This lets callers join a product name and a possibly empty type word: "Zelt" + " " + ""
// becomes "Zelt" with no trailing space.
std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "<family> - <product and type>: <version>, <date>, <time> | Bootloader: <boot>, <date>, <time>":
// the header resolver reads the identity back from this line.
std::string VersionLine(const TDeviceInfo& info, const std::string& productAndType, const std::string& appVersion,
                        const std::string& bootVersion) {
    // The identity is the polling thread's to write: one hold of the variables' lock.
    return UserRead([&] {
        // The nine arguments fill the nine %s slots in order. "Bootloader:" goes in as a fixed
        // argument and does not pass through _(), unlike the label in BootloaderLine.
        return Format("%s - %s: %s, %s, %s | %s %s, %s, %s",
                      {GetProductFamilyString(info.BootCompatAppFamily().IntValue()), productAndType, appVersion,
                       info.AppDateCompilation().StringValue(), info.AppTimeCompilation().StringValue(),
                       "Bootloader:", bootVersion, info.BootDateCompilation().StringValue(),
                       info.BootTimeCompilation().StringValue()});
    });
}

// Used only in bootloader mode. The label is translated, the version comes from the caller, and
// the boot date and time are read in one hold of the variables' lock.
std::string BootloaderLine(const TDeviceInfo& info, const std::string& bootVersion) {
    return _("Bootloader:") + " " + bootVersion + ", " +
           UserRead([&info] { return info.BootDateCompilation().StringValue() + ", " + info.BootTimeCompilation().StringValue(); });
}

// Holds both emulators' points against reordering for its lifetime.
class TAIOLoadScope {
public:
    // A null state leaves both optionals empty, so the object does nothing, for example when there
    // is no AIO module. Emulator 1's scope is built before emulator 2's.
    explicit TAIOLoadScope(TUIStateAIO* state) {
        if (!state) return;
        FFirst.emplace(*state, 1);
        FSecond.emplace(*state, 2);
    }

private:
    // std::optional lets the scopes be built only when a state exists. As members of one
    // declaration they are destroyed in reverse order, FSecond before FFirst.
    std::optional<TUIStateAIO::TRangeChangingScope> FFirst, FSecond;
};

// The "Device" text: the program's description and the controller's firmware, the file's when
// off-line.
std::string DeviceText(const TProgramVersionInfo& program, TModuleTesk& tesk) {
    // HasInfoData picks the source: the live firmware version when the controller's identity is
    // known, otherwise the off-line version.
    return program.FileDescription + " " +
           (tesk.Info().HasInfoData() ? tesk.GetAppFirmwareVersion(foFull) : tesk.GetOfflineAppFirmwareVersion());
}

} // namespace

// Returns true when the variable must be skipped. With no device identity, or no minimum version,
// every variable is kept.
bool SkipVariableForReleases(const TConfigVersions& releases, const std::string& minimumVersion,
                             const TReleaseFilter& filter) {
    if (!filter.HasIdentity || minimumVersion.empty()) return false;
    // A one-character minimum is compared only with the controller's release, releases[0],
    // whatever the OBD path.
    if (minimumVersion.size() == 1) return releases[0] < minimumVersion;
    // A longer minimum must hold exactly one '/': the part before it is for OBD through the
    // controller, the part after it is for OBD through the adapter. No slash or two slashes
    // throws.
    const size_t slash = minimumVersion.find('/');
    if (slash == std::string::npos || minimumVersion.find('/', slash + 1) != std::string::npos)
        throw std::logic_error("Unsupported length of AppRelease in SkipVariableWhileSaving");
    // The controller path is tested first, so when both flags are set only releases[0] is compared
    // with the part before the slash.
    if (filter.OBDThroughTesk) return releases[0] < minimumVersion.substr(0, slash);
    if (filter.OBDThroughAdapter) return releases[1] < minimumVersion.substr(slash + 1);
    // A split minimum with no OBD path known skips the variable.
    return true;
}

TConfigVersions TLogic::Releases() const {
    return SettingsFileReleases(*FSetup);
}

TReleaseFilter TLogic::ReleaseFilter() const {
    TReleaseFilter filter;
    // One identity is enough. If neither the controller nor the adapter has info data,
    // SkipVariableForReleases keeps everything.
    filter.HasIdentity = FSetup->Tesk().Info().HasInfoData() || FSetup->Adapter().Info().HasInfoData();
    // The cast is null when there is no OBD module or it is another type; then both OBD flags keep
    // the values TReleaseFilter starts with. The flags are atomics read once each.
    if (const auto* obd = dynamic_cast<const TModuleOBD*>(FSetup->OBD())) {
        filter.OBDThroughTesk = obd->UsedOBDwithTesk.load();
        filter.OBDThroughAdapter = obd->UsedOBDwithAdapter.load();
    }
    return filter;
}

TUIStateAIO* TLogic::AIOState() const {
    // Null when there is no setup or the AIO module is not a TModuleAIO. TAIOLoadScope then holds
    // nothing.
    auto* aio = FSetup ? dynamic_cast<TModuleAIO*>(FSetup->AIO()) : nullptr;
    return aio ? &aio->UIState() : nullptr;
}

// Fills five captions: software version, then version and info for the controller and for the
// adapter. PrepareConfigInfo copies them into the file header.
TProductInfoArray TLogic::PrepareProductInfo() const {
    TProductInfoArray info;
    const TProgramVersionInfo& program = ProgramVersionInfo();
    info[piSWVer].Caption = FormatProgramVersion(TProgramVersionFormatOption::pfoFull) + ", " + program.InternalName;

    TModuleTesk& tesk = FSetup->Tesk();
    TModuleAdapter& adapter = FSetup->Adapter();
    const TModuleBootloader& boot = FSetup->Bootloader();
    const bool bootloader = Manager().BootloaderMode();
    const std::string notConnected = _("(not connected)");

    // The bootloader branch needs both the manager's bootloader mode and the bootloader module
    // pointing at this exact info object, so it is the Tesk's own boot that is shown.
    if (bootloader && boot.Device() == &tesk.Info()) {
        info[piFWVer] = {BootloaderLine(tesk.Info(), tesk.GetBootFirmwareVersion(bfoFull)), true};
        info[piFWInfo] = {tesk.GetFullInfo(fitBootloader), true};
    } else if (!tesk.ModuleCompatible() && !tesk.Info().HasInfoData()) {
        info[piFWVer].Caption = notConnected;
        info[piFWInfo].Caption = tesk.GetFullInfo(fitUnknown);
    } else {
        const TDeviceInfo& t = tesk.Info();
        // Both numbers are read in one hold of the lock, so they come from the same state of the
        // polled identity.
        const auto [appType, productName] =
            UserRead([&t] { return std::pair{t.TesterApplicationType().IntValue(), t.TesterProductName().IntValue()}; });
        // The standard type has no word of its own: "Zelt: 4.0K ...".
        const std::string type = appType == 1 ? std::string() : tesk.GetApplicationTypeString(appType, true);
        const std::string product =
            Trimmed(tesk.GetProductNameString(productName, true) + " " + type);
        info[piFWVer].Caption = VersionLine(tesk.Info(), product, tesk.GetAppFirmwareVersion(foFull),
                                            tesk.GetBootFirmwareVersion(bfoFull));
        info[piFWInfo].Caption = tesk.GetFullInfo(fitApplication);
    }

    if (bootloader && boot.Device() == &adapter.Info()) {
        info[piADVer] = {BootloaderLine(adapter.Info(), adapter.GetBootFirmwareVersion(bfoFull)), true};
        info[piADInfo] = {adapter.GetFullInfo(fitBootloader), true};
    } else if (FSetup->AdapterV1().ModuleCompatible()) {
        info[piADVer] = {_("Adapter") + " " + FSetup->AdapterV1().GetApplicationTypeString(false), true};
        info[piADInfo] = {_("(unsupported version)"), true};
    } else if (adapter.ModuleCompatible() || adapter.Info().HasInfoData()) {
        const TDeviceInfo& a = adapter.Info();
        // Here the whole product string is built inside the lock, while the controller branch
        // reads only the two numbers under it.
        const std::string product = UserRead([&] {
            return Trimmed(adapter.GetProductNameString(a.TesterProductName().IntValue(), true) + " " +
                           adapter.GetApplicationTypeString(a.TesterApplicationType().IntValue(), true));
        });
        info[piADVer].Caption = VersionLine(a, product, adapter.GetAppFirmwareVersion(foFull),
                                            adapter.GetBootFirmwareVersion(bfoFull));
        info[piADInfo].Caption = adapter.GetFullInfo(fitApplication);
    } else {
        info[piADVer].Caption = notConnected;
        info[piADInfo].Caption = adapter.GetFullInfo(fitUnknown);
    }
    return info;
}

// Builds PrepareProductInfo once and copies its captions. Version is the controller's full serial
// number; the compile date and time are read under one lock hold.
TConfigInfo TLogic::PrepareConfigInfo() const {
    const TProgramVersionInfo& program = ProgramVersionInfo();
    TModuleTesk& tesk = FSetup->Tesk();
    const TProductInfoArray product = PrepareProductInfo();
    TConfigInfo info;
    info.Device = DeviceText(program, tesk);
    info.Version = tesk.GetFullSN(false);
    UserRead([&] {
        info.CompileDate = tesk.Info().AppDateCompilation().StringValue();
        info.CompileTime = tesk.Info().AppTimeCompilation().StringValue();
    });
    info.Product = program.ProductName;
    info.SoftVersion = program.FileVersion + " " + program.InternalName;
    info.VersionSoftware = product[piSWVer].Caption;
    info.VersionFirmware = product[piFWVer].Caption;
    info.FirmwareInfo = product[piFWInfo].Caption;
    info.VersionAdapter = product[piADVer].Caption;
    info.AdapterInfo = product[piADInfo].Caption;
    return info;
}

void TLogic::WriteConfigInfo(TIniFile& ini) {
    // The current wall-clock time is passed in as the header's timestamp.
    WriteConfigInfoSection(ini, PrepareConfigInfo(), std::chrono::system_clock::now());
}

bool TLogic::SkipVariableWhileSaving(const TConfigVersions& versions, const TVariable& variable) {
    return SkipVariableForReleases(versions, variable.MinimumVersion(), ReleaseFilter());
}

// Loading uses the same release rule as saving, with the device's current filter.
bool TLogic::SkipVariableWhileLoading(const TConfigVersions& versions, const TVariable& variable) {
    return SkipVariableWhileSaving(versions, variable);
}

// The context describes this program and device. RestoreIdentity is handed to
// CheckConfigInfoSection, which decides whether to call it.
bool TLogic::CheckConfigInfo(const TIniFile& ini, TConfigInfoWords& words) {
    const TProgramVersionInfo& program = ProgramVersionInfo();
    TModuleTesk& tesk = FSetup->Tesk();
    TConfigInfoCheckContext context;
    context.ProgramFileDescription = program.FileDescription;
    context.ProgramFileVersion = program.FileVersion;
    context.ProgramInternalName = program.InternalName;
    context.OffLine = OffLineMode();
    context.DeviceConnected = DeviceCompatible();
    context.ProgramProductVersion = program.ProductVersion;
    context.ConnectedDevice = DeviceText(program, tesk);
    context.RestoreIdentity = [this, &tesk](const TIniFile& file) {
        THeaderResolver resolver;
        // An unresolvable header restores nothing: no identity, no flags and no window view
        // change.
        if (!resolver.ResolveHeader(ConfigInfoLines(file))) return;
        resolver.FillTeskInfoData(tesk.Info(), &tesk.UIState());
        // The view rises step by step: 0 by default, 1 with AIO, 2 with AIO plus OBD, and 3
        // whenever ProPlus holds. For example, OBD without AIO stays at 0.
        int view = 0; // wvDeviceStandard
        if (auto* aio = FSetup->AIO()) aio->SetModuleWasCompatibleAfterConnect(resolver.AIOCompatible());
        if (resolver.AIOCompatible()) view = 1; // wvDevicePlus
        auto* obd = dynamic_cast<TModuleOBD*>(FSetup->OBD());
        if (obd) {
            obd->SetModuleWasCompatibleAfterConnect(resolver.OBDCompatible());
            obd->UsedOBDwithTesk = resolver.OBDCompatible();
            // This is cleared first and set again only for a compatible adapter, so ReleaseFilter
            // reflects the file's OBD path instead of the previous connection's.
            obd->UsedOBDwithAdapter = false;
        }
        if (resolver.OBDCompatible() && view == 1) view = 2; // wvDevicePro_G
        if (resolver.AdapterCompatible()) {
            resolver.FillAdapterInfoData(FSetup->Adapter().Info(), &FSetup->Adapter().UIState());
            FSetup->Adapter().SetModuleWasCompatibleAfterConnect(true);
            if (obd) obd->UsedOBDwithAdapter = true;
        } else {
            FSetup->Adapter().SetModuleWasCompatibleAfterConnect(false);
        }
        if (resolver.ProPlus()) view = 3; // wvDevicePro_XDG
        // A registered callback takes the view. Otherwise it is written to the config and the
        // pages are updated.
        if (FOnSetWindowView) {
            FOnSetWindowView(view);
        } else {
            if (FConfig) FConfig->WindowView = view;
            AllPagesUpdateGUIToHardware();
        }
    };
    return CheckConfigInfoSection(ini, words, context, CommonServices());
}

// Checks both correction banks of a just-loaded file against the detected variant and the turbo
// option. Any range problems are gathered into one warning.
void TLogic::CheckLoadedConfig() {
    TModuleTesk& tesk = FSetup->Tesk();
    TVariableList& ui = tesk.UIState();
    const TMapCorrs bank1 = ConfigMapCorrsBank1(ui);
    const TMapCorrs bank2 = ConfigMapCorrsBank2(ui);
    std::string report1, report2;
    {
        // The corrections are the load's own, not the user's; the warning comes after the lock.
        TVariablesLockGuard lock(VariablesLock());
        TProgramWriteScope program;
        const TMapCorrsVariant detected = tesk.DetectMapCorrsVariant();
        bank1.CheckLoadedCorrsVariant(OffLineMode(), detected);
        bank2.CheckLoadedCorrsVariant(OffLineMode(), detected);
        const TVariable* turboOption = ui.FindVariable("OptionEngineTurbo");
        // A missing OptionEngineTurbo variable counts as not turbo.
        const bool turbo = turboOption && turboOption->IntValue() != 0;
        report1 = bank1.CheckLoadedMapCorrs(turbo);
        report2 = bank2.CheckLoadedMapCorrs(turbo);
    }
    std::string parts;
    if (!report1.empty()) parts += _("Bank1") + ":" + "\r\n" + report1 + "\r\n";
    // The leading line break separates Bank2 from a Bank1 block when both are present.
    if (!report2.empty()) parts += "\r\n" + _("Bank2") + ":" + "\r\n" + report2 + "\r\n";
    if (!parts.empty())
        CommonServices().WarningMessage(_("Invalid corrections map ranges detected:") + "\r\n\r\n" + parts + "\r\n" +
                                            _("Check manually other settings relevant to corrections map"),
                                        _("Corrections map"));
}

// Refreshes the bindings first, so the page update below sees the loaded values.
void TLogic::AfterLoadConfig() {
    RefreshBindings();
    {
        // Forces PreventCopyFromDevState on while the active page is updated, and restores the
        // previous value when the scope ends, including on an exception.
        struct Prevent {
            TGlobalUIState& ui;
            bool was;
            explicit Prevent(TGlobalUIState& state) : ui(state), was(state.PreventCopyFromDevState()) {
                ui.SetPreventCopyFromDevState(true);
            }
            ~Prevent() { ui.SetPreventCopyFromDevState(was); }
        } prevent{*UIState()};
        if (ActivePage()) UpdateActivePage(true);
    }
    // The cyclic values are refreshed after the flag has been restored.
    if (IBasePage* page = ActivePage()) page->UpdateCyclicValues();
    if (IBaseView* view = ActiveView()) view->UpdateCyclicValues();
    if (FOnAfterLoadConfig) FOnAfterLoadConfig();
}

// Shows a wait cursor and keeps the manager's writing flag set for the whole call. The guard
// clears the flag on any exit.
bool TLogic::WriteAllSettingsToDevice(TDataTransferOptions options) {
    WaitCursorGuard cursor(UserInterface());
    struct Writing {
        TManager& manager;
        explicit Writing(TManager& m) : manager(m) { manager.SetWritingSettingsToDevice(true); }
        ~Writing() { manager.SetWritingSettingsToDevice(false); }
    } writing{Manager()};
    ShowStatusLabels();
    // A write that did not reach the device leaves communication errors for this connection;
    // off-line the modules write nothing and the loaded file simply stays in the UI state.
    const bool connected = DeviceCompatible();
    // Errors are counted before the write, so only errors from this write affect the result. For
    // example, 3 before and 4 after returns false.
    const int errorsBefore = Manager().SessionCommandErrorsCount();
    // Puts the device into a neutral state before the parameters are written.
    SetNeutralDeviceState();
    Manager().WriteAllParameters(options);
    RefreshBindings();
    if (ActivePage()) UpdateActivePage(true);
    return !connected || (DeviceCompatible() && Manager().SessionCommandErrorsCount() == errorsBefore);
}

// Each step runs only for a compatible module: the controller goes to petrol and has its errors
// cleared, OBD is disconnected and the AIO PWM duty is stopped, with a pause after each action.
void TLogic::SetNeutralDeviceState() {
    TCommon& common = CommonServices();
    TModuleTesk& tesk = FSetup->Tesk();
    if (tesk.ModuleCompatible()) {
        tesk.DoAction(doACT_APP_toPetrolImmediately);
        common.Sleep(250, 50, false);
        tesk.DoAction(doACT_APP_clearAllErrors);
    }
    if (auto* obd = dynamic_cast<TModuleOBD*>(FSetup->OBD()); obd && obd->ModuleCompatible()) {
        obd->DoAction(doACT_OBD_DISCONNECT);
        common.Sleep(50, 50, false);
    }
    if (auto* aio = dynamic_cast<TModuleAIO*>(FSetup->AIO()); aio && aio->ModuleCompatible()) {
        aio->DoAction(doACT_AIO_STOP_XGATE_PWM_DUTY);
        common.Sleep(50, 50, false);
    }
}

bool TLogic::LoadConfig(const std::string& fileName, const TLoadConfigRequest& request) {
    // The file's points arrive one at a time: the ordering rule would clamp each against the
    // points not loaded yet.
    TAIOLoadScope points(AIOState());
    // The scope lives until the load returns, so the range hold covers the whole load.
    return tesk::LoadConfig(*this, CommonServices(), fileName, request);
}

bool TLogic::SaveConfig(const std::string& fileName, const TSectionNames& sections, std::string* error) {
    // The release versions are written alongside the settings.
    return tesk::SaveConfig(*this, CommonServices(), fileName, sections, Releases(), error);
}

} // namespace tesk
