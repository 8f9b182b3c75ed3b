/*
 * Builds the UI-side OBD variable list on top of the device-side layout it inherits, and derives
 * what the status controls show. The constructor adds the UI-only variables: masked bit views over
 * the flag, PID, allow and option bytes, local values, and the handlers that tie them together.
 * After each copy from the device twin, CopyExtraFromDevState checks whether any derived state can
 * have moved. It then refreshes fetched sections and gated texts, sets the connection status and
 * hands a finished detection to TakeDetectedProtocol. The remaining methods only read variables
 * and return texts and colours.
 */
#include "OBD/OBDUIState.h"

#include <stdexcept>

#include "Model/DevState.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Services/TranslationContext.h"
#include "Services/TranslationMark.h"

namespace tesk {

namespace {

// Packs red into the low byte, green into the next byte and blue into bits 16-23: Rgb(170, 170, 0)
// is 0x00AAAA.
constexpr TColor Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (static_cast<TColor>(b) << 16); }

constexpr TColor kGrey = Rgb(192, 192, 192);
constexpr TColor kLight = Rgb(240, 240, 240);
constexpr TColor kLighter = Rgb(250, 250, 250);
constexpr TColor kOlive = Rgb(170, 170, 0);

// Adds a variable over the bits of source selected by mask, named with the source's section and a
// colon before the given name.
TBoolByteVariable* View(TUIStateOBD& state, TBoolByteVariable& source, const std::string& name, uint32_t mask)
{
    return state.NewVariable<TBoolByteVariable>(kMasked, source.Section() + ":" + name, "", source, mask);
}

// Entry 0 of the flag and PID tables names no bit: a view that is never set.
TBoolByteVariable* NeverSet(TUIStateOBD& state, TSectionName section, const std::string& name)
{
    // Not tied to any byte, so entry 0 of each view array still holds a variable and indexed
    // access needs no special case for it.
    return state.NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(section, name));
}

} // namespace

TUIStateOBD::TUIStateOBD(TGlobalUIState* parent, TDevStateOBD& devState)
    : TDevStateOBD(parent), FDevState(&devState)
{
    // Every pointer field is set here, so the accessors can be used as soon as construction
    // returns.
    DataModuleCreate();
}

void TUIStateOBD::DataModuleCreate()
{
    // The As lookups need these byte variables to be present already in the inherited list; the
    // views are made over them.
    auto& helper = As<TBoolByteVariable>("OBDhelper1");
    View(*this, helper, "IsOBDSimActive", 0x01);
    View(*this, helper, "IsOBDTestPIDsActive", 0x02);
    View(*this, helper, "IsOBDSimCompiled", 0x04);

    auto& config1 = As<TBoolByteVariable>("OBDConfig_1_EE");
    const char* const config1Views[] = {"isAutoConnect",    "isAdaptationEnabled", "isCorrectionsInverted",
                                        "isAdaptControlLtFt", "isAutoConnectOnGas", "isAdaptUseMinTRed",
                                        "isAdaptUseMinRPM", "isNotUseDivCorrs"};
    std::array<TBoolByteVariable*, 8> c1{};
    // View b covers bit b: isAutoConnect is 0x01 and isAutoConnectOnGas 0x10, the two bits the
    // automatic-connection type is written to.
    for (size_t b = 0; b < 8; ++b) c1[b] = View(*this, config1, std::string("OBDConfig_1_EE_") + config1Views[b], 1u << b);
    c1[1]->SetVarDesc("EZU*");
    c1[1]->SetVarHint("EZU - OBD System Adaptation");
    c1[5]->SetMinimumVersion(kOBDRelJD.Text());
    FAutoConnect = c1[0];
    FAutoConnectOnGas = c1[4];

    auto& config2 = As<TBoolByteVariable>("OBDConfig_2_EE");
    // Bits 0-2 get placeholder names and bit 7 gets OBDWaitIfError; bits 3-6 get no view.
    for (int b = 0; b < 3; ++b) View(*this, config2, Format("OBDConfig_2_EE_unused%d", {b + 1}), 1u << b);
    View(*this, config2, "OBDWaitIfError", 0x80);

    // Flag n of 1..32 sits in byte OBDFlags((n-1)/8+1), lowest bit first: flag 13 is OBDFlags2
    // mask 0x10, and flag 32 is OBDFlags4 mask 0x80.
    FOBDFlag[0] = NeverSet(*this, snOBDReadings, "OBD_flg_" + OBDFlagNames()[0]);
    for (int n = 1; n < kOBDFlagCount; ++n) {
        auto& source = As<TBoolByteVariable>("OBDFlags" + std::to_string((n - 1) / 8 + 1));
        FOBDFlag[n] = View(*this, source, "OBD_flg_" + OBDFlagNames()[n], 1u << ((n - 1) % 8));
    }
    // PID maps count from the top bit instead (OBDPidBit): PID 0x0C is byte 1, OBDPIDs09to10, mask
    // 0x10; PID 0x60 is byte 11, 59to60, mask 0x01.
    const auto pidViews = [this](std::array<TBoolByteVariable*, kOBDPidCount>& views, TSectionName section,
                                 const char* bytePrefix, const char* viewPrefix) {
        views[0] = NeverSet(*this, section, viewPrefix + OBDPidNames()[0]);
        for (int pid = 1; pid < kOBDPidCount; ++pid) {
            const TOBDPidBit bit = OBDPidBit(pid);
            auto& source = As<TBoolByteVariable>(bytePrefix + OBDPidByteSuffixes()[bit.byteIndex]);
            views[pid] = View(*this, source, viewPrefix + OBDPidNames()[pid], bit.mask);
        }
    };
    pidViews(FOBDPID, snOBDReadings, "OBDPIDs", "OBD_pid_");
    pidViews(FOBDAllow, snOBDAllows, "OBDAllows", "OBD_alw_");

    auto& aceFlags = As<TBoolByteVariable>("OBDAutoClrErrsFlags");
    // Kept so AutoClrErrsFlags reads the whole byte; the views below name its bits 0-7 in the same
    // positions as the kAce constants.
    FAutoClrErrsFlags = &aceFlags;
    const char* const aceViews[] = {"InProgress", "NoCodes", "NoTables", "Ignition",
                                    "ReadErr",    "ClearErr", "OK",      "Flags_b7"};
    for (size_t b = 0; b < 8; ++b) View(*this, aceFlags, std::string("OBDErrFlag_isOBDautoClrErrs") + aceViews[b], 1u << b);

    const auto local = [this](const char* name) {
        return NewVariable<TByteVariable>(kLocal, MakeVariableName(snLocal, name));
    };
    FConnectionStatus = local("OBDConnectionStatus");
    local("OBDExtraLiveDataType");
    local("OBDUegoType");
    FAutoConnectType = local("OBDAutoConnectType");
    auto* active = NewVariable<TBoolByteVariable>(MakeVariableName(snLocal, "LocalOBDAutoClrErrsActive"));
    active->SetVarDesc("CLR*");
    active->SetVarHint("Automatically clear OBD errors");
    FAutoClrErrsActive = active;
    FACEinfoInProgress = NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "OBDACEinfoInProgress"));
    FACEinfoNotice = NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "OBDACEinfoNotice"));
    FACEinfoWarning = NewVariable<TBoolByteVariable>(kLocal, MakeVariableName(snLocal, "OBDACEinfoWarning"));

    // Handlers are bound last, once every variable they read exists. Both option views share one
    // handler, so a change of either bit recomputes the type.
    FAutoConnect->SetOnAfterChange(BindHandler<&TUIStateOBD::OBDAutoConnectMaskedAfterChange>(this));
    FAutoConnectOnGas->SetOnAfterChange(BindHandler<&TUIStateOBD::OBDAutoConnectMaskedAfterChange>(this));
    FAutoConnectType->SetOnAfterChange(BindHandler<&TUIStateOBD::OBDAutoConnectValueAfterChange>(this));
    FACEinfoNotice->SetOnValueToString(BindHandler<&TUIStateOBD::ACENoticeText>(this));
    FACEinfoWarning->SetOnValueToString(BindHandler<&TUIStateOBD::ACEWarningText>(this));
}

void TUIStateOBD::Merge(bool devStateOnly) { TBaseDevState::Merge(devStateOnly, *FDevState, *this); }

// ---- indexed access

bool TUIStateOBD::IsOBDFlagSet(int n) const { return n >= 0 && n < kOBDFlagCount && FOBDFlag[n]->IntValue() != 0; }

TBoolByteVariable& TUIStateOBD::GetOBDFlag(int n) const
{
    // IsOBDFlagSet answers false outside 0..32, but this reference accessor throws instead.
    if (n < 0 || n >= kOBDFlagCount) throw std::out_of_range("GetOBDFlag: entry " + std::to_string(n) + " outside 0..32");
    return *FOBDFlag[n];
}

bool TUIStateOBD::GetOBDPIDSupported(int pid) const
{
    // A PID outside 0..96 counts as unsupported rather than throwing.
    return pid >= 0 && pid < kOBDPidCount && FOBDPID[pid]->IntValue() != 0;
}

TBoolByteVariable& TUIStateOBD::GetOBDAllow(int pid) const
{
    if (pid < 0 || pid >= kOBDPidCount) throw std::out_of_range("GetOBDAllow: PID " + std::to_string(pid) + " outside 0..96");
    return *FOBDAllow[pid];
}

// ---- copies

void TUIStateOBD::RefreshSection(TSectionName section)
{
    // An installed refresher decides what is refreshed. Without one, each variable whose section
    // word matches is refreshed with notification.
    if (RefreshVariables) {
        RefreshVariables(*this, true, section);
        return;
    }
    const std::string& word = GetSectionName(section);
    for (TVariable* v : Variables())
        if (v->Section() == word) v->Refresh(true);
}

TUIStateOBD::TExtraInputs TUIStateOBD::ExtraInputs() const
{
    return {TranslationGeneration(), ModuleOn(), ClearErrorsShown && ClearErrorsShown(),
            ReadErrorsShown && ReadErrorsShown()};
}

void TUIStateOBD::CopyExtraFromDevState()
{
    TVariablesLockGuard lock(VariablesLock());
    // Every copy of the poll ends here, most of them of other modules' sections. Unless a section
    // of this module was just fetched, nothing below changes while none of this list's values
    // (and twins), the language, the module's compatibility and the shown error actions changed.
    const bool fetched = FsnOBDReadingsChanged || FsnOBDErrorsChanged || FsnOBDAllowsChanged ||
                         FsnOBDSettingsChanged || FsnOBDExtdReadingsChanged || FsnOBDDebugChanged;
    const TExtraInputs inputs = ExtraInputs();
    // Moved means one of three things: nothing has been derived yet, a non-value input differs, or
    // some value changed after the count taken at the last derivation.
    const bool moved = FExtraDerivedAt == 0 || inputs != FExtraInputs || ChangeStamp() > FExtraDerivedAt;
    // With no fetched section and nothing moved, the derived state would come out the same, so the
    // copy ends here.
    if (!fetched && !moved) return;
    if (moved) {
        // Recorded before any value below is set, so the next comparison is against the count as
        // it stood when this derivation began.
        FExtraDerivedAt = ChangeCountNow();
        FExtraInputs = inputs;
    }
    // A polled value's change has rebuilt its own text and the copy has notified it. A gated text
    // changes without its value only when its gate does: then, on whichever copy sees it first,
    // the gated texts are rebuilt and those that changed notified. Rebuilding and comparing them
    // all on every copy would cost more than the rest of the poll's copies together.
    if (moved && TextGateMoved()) {
        // Texts are snapshotted before the rebuild and compared after it, so only gated variables
        // whose text actually changed are notified.
        const std::vector<TVariable*>& gated = GatedTextVariables();
        std::vector<std::string> before;
        before.reserve(gated.size());
        for (TVariable* v : gated) before.push_back(v->Formatted());
        RefreshGatedTexts();
        for (size_t k = 0; k < gated.size(); ++k)
            if (gated[k]->Formatted() != before[k]) gated[k]->NotifyChange(vcInternal);
    }
    // Pairs each section's changed flag with its refresh flag, so one loop handles all six
    // sections.
    const struct {
        bool TDevStateOBD::*changed;
        std::atomic<bool> TDevStateOBD::*refresh;
        TSectionName section;
    } sections[] = {
        {&TDevStateOBD::FsnOBDReadingsChanged, &TDevStateOBD::FsnOBDReadingsRefresh, snOBDReadings},
        {&TDevStateOBD::FsnOBDErrorsChanged, &TDevStateOBD::FsnOBDErrorsRefresh, snOBDErrors},
        {&TDevStateOBD::FsnOBDAllowsChanged, &TDevStateOBD::FsnOBDAllowsRefresh, snOBDAllows},
        {&TDevStateOBD::FsnOBDSettingsChanged, &TDevStateOBD::FsnOBDSettingsRefresh, snOBDSettings},
        {&TDevStateOBD::FsnOBDExtdReadingsChanged, &TDevStateOBD::FsnOBDExtdReadingsRefresh, snOBDExtdReadings},
        {&TDevStateOBD::FsnOBDDebugChanged, &TDevStateOBD::FsnOBDDebugRefresh, snOBDDebug},
    };
    // A bound control may show more than its own variable (the main state shows the protocol
    // being tried): every fetched section, the readings too, redraws all its bound controls.
    for (const auto& s : sections) {
        if (!(this->*s.changed)) continue;
        // The section's refresh flag is cleared only after the section has been redrawn.
        RefreshSection(s.section);
        (this->*s.refresh) = false;
    }
    // The status panel shows the countdown, the protocol and the error counts besides the
    // status number: redrawn on every copy that brought anything of this list.
    // A new number notifies by itself; the same one is refreshed, so the panel hears of it once.
    if (const int status = OBDSystemConnectionStatus(); status != FConnectionStatus->IntValue())
        FConnectionStatus->SetIntValue(status);
    else
        FConnectionStatus->Refresh(true);
    // Rebuilt only when moved, which covers changes of the ACE flags, the indicators' values and
    // the language these texts depend on.
    if (moved) {
        FACEinfoNotice->UpdateFormatted();
        FACEinfoWarning->UpdateFormatted();
    }
    // Only fresh readings tell how a detection went.
    if (FsnOBDReadingsChanged) TakeDetectedProtocol();
}

bool TUIStateOBD::TakeDetectedProtocol()
{
    // With the module off, no detection is tracked and nothing is taken.
    if (!ModuleOn()) return false;
    // Bit 7 is masked off. States 2..7 are the detecting states and 8 is detected, matching
    // OBDActionDetectChanged.
    const int detect = FActionDetect->IntValue() & 0x7F;
    if (detect >= 2 && detect <= 7) OBDProtocolDetectionStarted = true;
    // Any other state leaves a pending start for a later call: a reading of 0x83 marks the start,
    // and a later reading of 8 takes it.
    if (detect != 8) return false;
    // Taken once, whichever thread gets here first.
    if (!OBDProtocolDetectionStarted.exchange(false)) return false;
    {
        // The lock spans only the write of the setting; the callback below runs after this scope
        // ends.
        TVariablesLockGuard lock(VariablesLock());
        Var("OBDProtocol_EE").SetIntValue(FActualProtocol->IntValue());
    }
    // Only the call that won the exchange gets here, so the connect is requested once per started
    // detection.
    if (OnOBDConnectInvokeLater) OnOBDConnectInvokeLater();
    return true;
}

// ---- automatic connection

void TUIStateOBD::OBDAutoConnectMaskedAfterChange(TVariable* /*sender*/)
{
    // A change made by the type handler below must not be written back into the type.
    if (FAutoConnectSyncing) return;
    // Indexed by autoConnect + 2*onGas: auto alone gives 1, both give 2, and onGas alone or
    // neither give 0.
    static constexpr int kType[4] = {0, 1, 0, 2};
    const int a = FAutoConnect->IntValue() ? 1 : 0;
    const int b = FAutoConnectOnGas->IntValue() ? 1 : 0;
    FAutoConnectSyncing = true;
    FAutoConnectType->SetIntValue(kType[a + 2 * b]);
    FAutoConnectSyncing = false;
}

void TUIStateOBD::OBDAutoConnectValueAfterChange(TVariable* /*sender*/)
{
    if (FAutoConnectSyncing) return;
    const int type = FAutoConnectType->IntValue();
    // Type 0 clears both bits, 1 sets bit 0 only, and any other value sets bits 0 and 4 (0x11).
    const int bits = type == 0 ? 0 : type == 1 ? 0x01 : 0x11;
    // One write of the option byte, so the views never pass through a state that means another type.
    TVariable& config1 = Var("OBDConfig_1_EE");
    // The guard stops the views' handler, which this write triggers, from writing the type back.
    FAutoConnectSyncing = true;
    config1.SetIntValue((config1.IntValue() & ~0x11) | bits);
    FAutoConnectSyncing = false;
}

// ---- automatic-clearing indicator texts

void TUIStateOBD::ACENoticeText(TVariable& sender, std::string& text)
{
    // The indicator shows the notice only when it is set and the NoTables flag is raised;
    // otherwise it shows dashes.
    text = sender.IntValue() && (AutoClrErrsFlags() & kAceNoTables)
               ? _("Detected presence of OBD trouble codes which are not selected for automatic clearing.")
               : "-----";
}

void TUIStateOBD::ACEWarningText(TVariable& sender, std::string& text)
{
    text = "-----";
    if (!sender.IntValue()) return;
    const int flags = AutoClrErrsFlags();
    const char* warning = nullptr;
    // The checks run in order and each one overwrites the last, so a clear error wins over a read
    // error, which wins over the ignition notice. For example, flags 0x18 give the read-error
    // text.
    if (flags & kAceIgnition)
        warning = N_("Unable to automatically clear OBD trouble codes. Turn off the engine, turn on only the "
                     "ignition and wait min. 5-10 seconds before restarting the engine.");
    if (flags & kAceReadErr) warning = N_("Error while reading OBD trouble codes!");
    if (flags & kAceClearErr) warning = N_("Error while clearing OBD trouble codes!");
    // Marked with N_ above and translated only here, then prefixed with the protocol error code in
    // hexadecimal.
    if (warning) text = Format("[%.02X] ", {Var("OBDerrorProtocolCode").IntValue()}) + _(warning);
}

// ---- status controls

std::string TUIStateOBD::OBDActionConnectingChanged(int value) const
{
    if (!ModuleOn()) return _("Unknown state");
    // Bit 7 is ignored; values above 8 read UNHANDLED.
    const int v = value & 0x7F;
    const auto connecting = [this] {
        return Format("%s (%s)...", {_("Connecting"), Var("OBDactualProtocol").Formatted()});
    };
    if (v == 0) return _("Unknown state");
    if (v == 1) return TranslateContext("OBD state", "Idle");
    // State 2 adds a leading star to the same connecting text that states 3..7 show.
    if (v == 2) return "* " + connecting();
    if (v <= 7) return connecting();
    if (v == 8) return _("Error");
    return "UNHANDLED";
}

std::string TUIStateOBD::OBDActionDetectChanged(int value) const
{
    if (!ModuleOn()) return _("Unknown state");
    const int v = value & 0x7F;
    const std::string protocol = Var("OBDactualProtocol").Formatted();
    switch (v) {
    case 0: return _("Unknown state");
    case 1: return TranslateContext("OBD state", "Idle");
    case 2: return "* " + _("Detecting...");
    case 3: case 4: case 5: case 6: case 7: return Format("%s (%s)...", {_("Detecting"), protocol});
    case 8: return Format("%s (%s)", {_("Detected"), protocol});
    case 9: return _("Not detected");
    case 10: return _("Cancelled");
    case 11: return _("Error");
    default: return "UNHANDLED";
    }
}

TOBDMainStateLook TUIStateOBD::OBDActionMainChange(int value) const
{
    if (!ModuleOn()) return {_("Unknown state"), kGrey};
    const int v = value & 0x7F;
    // The default text comes from the current OBDactionMain variable, not from value; value only
    // picks the case and the colour.
    const std::string formatted = Var("OBDactionMain").Formatted();
    const int connecting = Var("OBDactionConnecting").IntValue();
    // Cases by masked value: 1 and 24 show the detection text, 2 and 3 the connecting text, 4-5
    // are yellow, 16-22 get a counter, and 0 or anything above 25 is grey.
    if (v == 0 || v > 25) return {formatted, kGrey};
    if (v == 1) return {OBDActionDetectChanged(Var("OBDactionDetect").IntValue()), kLight};
    if (v == 2) return {OBDActionConnectingChanged(connecting), kOlive};
    if (v == 3) return {OBDActionConnectingChanged(connecting) + " *", kOlive};
    if (v <= 5) return {formatted, Rgb(242, 242, 0)};
    // The counter is v - 14: 16 shows [2] and 22 shows [8].
    if (v >= 16 && v <= 22) return {formatted + Format(" [%d]", {v - 14}), kLight};
    if (v <= 23) return {formatted, kLight};
    if (v == 24) return {OBDActionDetectChanged(Var("OBDactionDetect").IntValue()), Rgb(0, 191, 0)};
    return {formatted, kOlive};
}

std::optional<TColor> TUIStateOBD::OBDFuelSystemStatusChangeColor(int value) const
{
    // No colour while disconnected. An unsupported PID 0x03 turns red even when it is not allowed,
    // because support is checked first.
    if (!OBDSystemConnected()) return std::nullopt;
    if (!PidSupported(0x03)) return Rgb(242, 0, 0);
    if (!PidAllowed(0x03)) return std::nullopt;
    switch (value) {
    case 1: case 4: case 8: return Rgb(0, 170, 170);
    case 2: case 16: case 18: return Rgb(0, 234, 0);
    default: return std::nullopt;
    }
}

TOBDStatusPanelLook TUIStateOBD::OBDConnectionStatusChanged() const
{
    // Asked for on every copy by each status panel: the protocol's text only where it is shown.
    const auto protocol = [this] { return FActualProtocol->Formatted(); };
    // Every busy look has the fixed caption, hides the image and shows both the progress indicator
    // and the panel.
    const auto busy = [](std::string label, TColor a, TColor b) {
        return TOBDStatusPanelLook{_("OBD Status"), std::move(label), a, b, false, true, true};
    };
    switch (FConnectionStatus->IntValue()) {
    case obdconn_DISCONNECTING: return busy(_("Disconnecting from OBD..."), kLight, kLighter);
    case obdconn_DELAY_CONNECT: {
        const TColor c = Rgb(240, 240, 64);
        return busy(Format("%s (%s)...", {_("DelayConnect"), Var("OBDdelayConnectCounter").Formatted()}), c, c);
    }
    case obdconn_DETECTING_WAIT: return busy(_("Detecting OBD protocol..."), Rgb(64, 240, 64), Rgb(64, 240, 64));
    case obdconn_DETECTING:
        return busy(Format("%s (%s)...", {_("Detecting OBD protocol"), protocol()}), Rgb(64, 240, 64), Rgb(64, 240, 64));
    case obdconn_CONNECTING_WAIT:
    case obdconn_CONNECTING:
        return busy(Format("%s (%s)...", {_("Connecting to OBD"), protocol()}), Rgb(240, 240, 0), Rgb(240, 240, 0));
    case obdconn_CONNECTING_ERRORS:
        // The error look shows the image, hides the progress indicator and appends the init, send
        // and receive error counts, as in [3/0/1].
        return {_("Error!"),
                Format("%s  [%d/%d/%d]",
                       {_("Unable to connect to OBD. Change the OBD protocol and/or check the wires to the OBD connector."),
                        Var("OBDnrOfInitErrors").IntValue(), Var("OBDnrOfSendControlFrameErrors").IntValue(),
                        Var("OBDnrOfRecvControlFrameErrors").IntValue()}),
                Rgb(255, 191, 191), Rgb(240, 170, 170), true, false, true};
    case obdconn_CLEARING_ERRORS: return busy(_("Clearing OBD errors..."), Rgb(255, 0, 255), Rgb(255, 0, 255));
    case obdconn_READING_TROUBLE_CODES:
    case obdconn_READING_PENDING_TROUBLE_CODES:
    case obdconn_READING_FREEZE_FRAME:
        return busy(_("Reading OBD trouble codes and freeze frame..."), Rgb(0, 255, 255), Rgb(0, 255, 255));
    case obdconn_DISCONNECTED:
        return {_("OBD Status"), _("No connection with OBD"), kLight, kLighter, true, false, true};
    // Any other status, obdconn_HIDDEN included, hides the panel.
    default: return {_("OBD Status"), _("OBD Connection"), kGrey, kGrey, false, false, false};
    }
}

} // namespace tesk
