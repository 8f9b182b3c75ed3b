/*
 * Turns a snapshot of the OBD UI state into the text lines of the trouble codes page.
 * OBDCodesInputOf copies the read states, the stored and pending code words, the freeze frame
 * values and PID support under the variables lock. The line builders then work only on that copy.
 * An optional explain callback turns a decoded code into its display text. Each builder switches
 * on an obdcs state and starts its message with an empty separator line; unknown states add
 * nothing.
 */
#include "Pages/core/OBDTroubleCodesRules.h"

#include "Application/core/Custom.h"
#include "Model/UserWrite.h"
#include "OBD/OBDUIState.h"
#include "Services/Format.h"
#include "Services/Translation.h"
#include "Services/TranslationMark.h"

namespace tesk {

namespace {

std::string Explain(const TOBDCodesInput& in, uint16_t word) {
    const std::string code = OBDCodeText(word);
    // Without an explain callback, the decoded code itself is shown.
    return in.explain ? in.explain(code) : code;
}

// Only the low byte is printed, as two upper-case hex digits: protocol error 0x1A3 prints "***
// [A3] ".
std::string ProtocolPrefix(int code) { return Format("*** [%.02X] ", {code & 0xFF}); }

void CodesPart(std::vector<std::string>& lines, const TOBDCodesInput& in, int state,
               const std::array<uint16_t, kOBDStoredCodes>& words, const char* header, const char* none,
               const char* error) {
    switch (state) {
    case obdcsNothing:
        lines.emplace_back();
        lines.push_back(_(none));
        break;
    case obdcsFound: {
        // Zero words are empty slots and are skipped, so numbering has no gaps: {0, A, 0, B}
        // prints Error 1 and Error 2. The header comes only before the first non-zero word, so a
        // found state with all zeros prints nothing.
        int counter = 1;
        for (uint16_t word : words) {
            if (word == 0) continue;
            if (counter == 1) {
                lines.emplace_back();
                lines.push_back(_(header));
            }
            lines.push_back("   " + _("Error") + Format(" %d: %s", {counter, Explain(in, word)}));
            ++counter;
        }
        break;
    }
    case obdcsError:
        lines.emplace_back();
        lines.push_back("*** " + _(none) + " / " + _(error));
        break;
    case obdcsProtocolError:
        lines.emplace_back();
        lines.push_back(ProtocolPrefix(in.protocolError) + _(none) + " / " + _(error));
        break;
    default:
        break;
    }
}

// Rows match kMembers in OBDCodesInputOf by index, so both lists must keep the same order and
// length of 11.
struct TFreezeRow {
    int pid;
    const char* label;
    const char* separator;
    const char* unit; // translated unless "[%]"
};

constexpr TFreezeRow kFreezeRows[] = {
    {0x03, N_("Fuel System Status B1"), ": %s", ""},
    {0x03, N_("Fuel System Status B2"), ": %s", ""},
    {0x04, N_("Load"), ": %s ", "[%]"},
    {0x05, N_("Coolant Temperature"), ": %s ", N_("[C.deg]")},
    {0x06, N_("ShortTermFuelTrim B1"), ": %s ", "[%]"},
    {0x07, N_("LongTermFuelTrim B1"), ": %s ", "[%]"},
    {0x08, N_("ShortTermFuelTrim B2"), ": %s ", "[%]"},
    {0x09, N_("LongTermFuelTrim B2"), ": %s ", "[%]"},
    {0x0B, N_("MAP"), ": %s ", N_("[bar]")},
    {0x0C, N_("RPM"), ": %s ", N_("[r.p.m.]")},
    {0x0D, N_("Speed"), ": %s ", N_("[km/h]")},
};

} // namespace

TOBDCodesInput OBDCodesInputOf(const TUIStateOBD& ui, TExplainOBDCode explain) {
    static const char* const kMembers[] = {"FuelSysStatB1", "FuelSysStatB2", "Load", "CoolantTemp", "StFtB1", "LtFtB1",
                                           "StFtB2", "LtFtB2", "MAP", "RPM", "Speed"};
    TOBDCodesInput in;
    {
        TVariablesLockGuard lock(VariablesLock());
        in.stateStored = ui.IntValueOf("OBDstateReadTroubleCodes");
        in.statePending = ui.IntValueOf("OBDstateReadPendingTroubleCodes");
        in.stateFreeze = ui.IntValueOf("OBDstateReadFreezeFrame");
        in.stateClear = ui.IntValueOf("OBDstateClearErrors");
        in.protocolError = ui.IntValueOf("OBDerrorProtocolCode");
        for (int i = 0; i < kOBDStoredCodes; ++i) {
            // Codes are kept as 16-bit words, and the cast drops any higher bits of the variable's
            // value.
            in.stored[static_cast<size_t>(i)] = static_cast<uint16_t>(ui.IntValueOf(Format("OBDRecordedError_%d", {i})));
            in.pending[static_cast<size_t>(i)] = static_cast<uint16_t>(ui.IntValueOf(Format("OBDPendingError_%d", {i})));
        }
        in.freeze.errorCode = static_cast<uint16_t>(ui.IntValueOf("OBDFreezeFrame_0_ErrorCode"));
        for (size_t i = 0; i < in.freeze.members.size(); ++i)
            if (const TVariable* v = ui.FindVariable(std::string("OBDFreezeFrame_0_") + kMembers[i]))
                in.freeze.members[i] = v->Formatted();
        std::array<bool, 0x0E> supported{};
        // Support for PIDs 0 to 0x0D is copied into the lambda, so it can be asked after the lock
        // is released; any other PID reads as unsupported.
        for (int pid = 0; pid < 0x0E; ++pid) supported[static_cast<size_t>(pid)] = ui.GetOBDPIDSupported(pid);
        in.pidSupported = [supported](int pid) { return pid >= 0 && pid < 0x0E && supported[static_cast<size_t>(pid)]; };
    }
    in.explain = std::move(explain);
    return in;
}

std::string OBDCodeText(uint16_t word) {
    // The high byte is passed first and the low byte second: word 0x0133 is decoded from 0x01 and
    // 0x33.
    return TCustom::DecodeOBDTroubleCodes(static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF));
}

std::vector<std::string> OBDTroubleCodesLines(const TOBDCodesInput& in) {
    std::vector<std::string> lines;
    // Stored codes come before pending ones, each block with its own leading empty line.
    CodesPart(lines, in, in.stateStored, in.stored, N_("Recorded trouble codes:"),
              N_("No recorded trouble codes found"), N_("Error while reading recorded trouble codes!"));
    CodesPart(lines, in, in.statePending, in.pending, N_("Pending trouble codes:"),
              N_("No pending trouble codes found"), N_("Error while reading pending trouble codes!"));
    return lines;
}

std::vector<std::string> OBDFreezeFrameLines(const TOBDCodesInput& in) {
    std::vector<std::string> lines;
    switch (in.stateFreeze) {
    case obdcsNothing:
        lines.emplace_back();
        lines.push_back(_("No freeze frame found"));
        break;
    case obdcsFound: {
        // A found state without an error code adds nothing, not even the separator line.
        if (in.freeze.errorCode == 0) break;
        lines.emplace_back();
        // Only freeze frame 0 is read, so the number shown is always 1.
        lines.push_back(_("Freeze Frame") + Format(" %d:", {1}));
        lines.push_back("   " + _("Code") + Format(": %s", {Explain(in, in.freeze.errorCode)}));
        for (size_t i = 0; i < std::size(kFreezeRows); ++i) {
            const TFreezeRow& row = kFreezeRows[i];
            // A row is printed only when its PID is supported; with no pidSupported callback,
            // every row is skipped.
            if (!in.pidSupported || !in.pidSupported(row.pid)) continue;
            // "[%]" and empty units are used as they stand; any other unit is translated.
            const std::string unit = std::string(row.unit) == "[%]" || !*row.unit ? row.unit : _(row.unit);
            lines.push_back("   " + _(row.label) + Format(row.separator, {in.freeze.members[i]}) + unit);
        }
        break;
    }
    case obdcsError:
        lines.emplace_back();
        lines.push_back("*** " + _("No freeze frame found") + " / " + _("Error while reading freeze frame!"));
        break;
    case obdcsProtocolError:
        lines.emplace_back();
        lines.push_back(ProtocolPrefix(in.protocolError) + _("No freeze frame found") + " / " +
                        _("Error while reading freeze frame!"));
        break;
    default:
        break;
    }
    return lines;
}

std::vector<std::string> OBDClearErrorsLines(const TOBDCodesInput& in) {
    std::vector<std::string> lines;
    switch (in.stateClear) {
    case obdcsFound:
        // States other than found, error and protocol error, nothing included, leave the list
        // empty.
        lines = {"", _("All errors have been cleared")};
        break;
    case obdcsError:
        lines = {"", "*** " + _("Error while clearing errors!")};
        break;
    case obdcsProtocolError:
        lines = {"", ProtocolPrefix(in.protocolError) + _("Error, turn off the engine, turn on ignition and retry!")};
        break;
    default:
        break;
    }
    return lines;
}

std::string OBDTroubleNumText(bool connected, const std::string& formattedCount) {
    // Off-line, this and the freeze info show "-----" in place of a value.
    return connected ? formattedCount : "-----";
}

std::string OBDFreezeInfoText(bool connected, bool freezeFrame) {
    if (!connected) return "-----";
    return freezeFrame ? _("PRESENT") : _("NONE");
}

TOBDCheckEngineLook OBDCheckEngineLook(bool connected, bool checkEngine, bool pid21Supported, int distance) {
    if (!connected || !checkEngine) return {};
    // Off-line or with the light off, the default look is returned; otherwise the first field is
    // 1, and the second is true only when PID 0x21 is supported and distance is above 0.
    return {1, pid21Supported && distance > 0};
}

} // namespace tesk
