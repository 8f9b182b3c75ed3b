/*
 * Builds a text report of the OBD function's internal state from the variables of a TDevStateOBD.
 * OBDDebugReport reads named variables through the small Report helper and formats one line per
 * item. The free helpers decode a CAN identifier from four register bytes, count the set bits of a
 * PID or allow bitmap, and list which PIDs a bitmap marks. Report keeps a reference to the state,
 * so the state must outlive the call. Only the returned lines are produced; nothing is written
 * back.
 */
#include "OBD/OBDDebugReport.h"

#include <bit>

#include "OBD/OBDDevState.h"
#include "Services/Format.h"

namespace tesk {

// With bit 0x08 of r1 clear, the 11-bit id is r0 times 8 plus the top three bits of r1; for
// example r0=0xFD, r1=0x00 gives 0x7E8. Otherwise a 29-bit id is assembled: r0 in bits 28-21, r1
// bits 7-5 in 20-18, r1 bits 2-0 in 17-15, r2 in 14-7 and the top seven bits of r3 in 6-0.
uint32_t CalculateCANid(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3)
{
    if (!(r1 & 0x08)) return r0 * 8u + (r1 >> 5);
    return (static_cast<uint32_t>(r0) << 21) | (static_cast<uint32_t>((r1 >> 5) & 0x07) << 18) |
           (static_cast<uint32_t>(r1 & 0x07) << 15) | (static_cast<uint32_t>(r2) << 7) | (r3 >> 1);
}

// Numbers 0 to 7 map to 0x7E0 to 0x7E7 (for example 2 gives 0x7E2); any larger number gives 0.
uint32_t ConvertNumbertToCANid(uint8_t n) { return n <= 7 ? 0x7E0u + n : 0; }

// Sums the set bits of all four bytes; for example 0xFF 0x00 0x01 0x00 gives 9.
int CalculateNumberOfPIDsOrAllows(const std::array<uint8_t, 4>& bytes)
{
    int n = 0;
    for (uint8_t b : bytes) n += std::popcount(b);
    return n;
}

// Walks the 32 bits most significant first. Bit b of byte k stands for PID base+8k+b+1, printed as
// two hex digits, and an unset bit prints "xx". For example, base 0x20 with byte 0 equal to 0x80
// starts with "21".
std::string DecodePIDsOrAllows(uint8_t base, const std::array<uint8_t, 4>& bytes)
{
    std::string text;
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 8; ++b)
            text += (bytes[static_cast<size_t>(k)] & (0x80 >> b)) ? Format("%.2X ", {base + 8 * k + b + 1}) : "xx ";
    return text;
}

namespace {

// Returns the name at position value, or "UNHANDLED" for a negative or too large value.
const char* Named(int value, std::initializer_list<const char*> names)
{
    return value >= 0 && value < static_cast<int>(names.size()) ? names.begin()[value] : "UNHANDLED";
}

class Report {
public:
    explicit Report(const TDevStateOBD& state) : FState(state) {}
    std::vector<std::string> lines;

    int V(const std::string& name) const { return FState.Var(name).IntValue(); }
    std::string T(const std::string& name) const { return FState.Var(name).Formatted(); }
    void Add(std::string_view pattern, std::initializer_list<FormatArg> args = {}) { lines.push_back(Format(pattern, args)); }
    void Empty(int count = 1) { lines.insert(lines.end(), static_cast<size_t>(count), std::string()); }
    // Byte i of the group comes from the variable named prefix plus suffix 4*group+i of
    // OBDPidByteSuffixes, truncated to eight bits.
    std::array<uint8_t, 4> Bytes(const char* prefix, int group) const
    {
        std::array<uint8_t, 4> b{};
        for (int i = 0; i < 4; ++i)
            b[static_cast<size_t>(i)] = static_cast<uint8_t>(V(prefix + OBDPidByteSuffixes()[static_cast<size_t>(4 * group + i)]));
        return b;
    }

private:
    const TDevStateOBD& FState;
};

} // namespace

std::vector<std::string> OBDDebugReport(const TDevStateOBD& state, const std::tm& now)
{
    Report r(state);
    // std::tm counts months from zero and years from 1900, hence the +1 and +1900.
    r.Add("OBD info, date %.2d.%.2d.%.4d, time %.2d:%.2d:%.2d",
          {now.tm_mday, now.tm_mon + 1, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec});
    r.Empty();
    r.Add("| SndEr: %d | Tout: %d |", {r.V("OBDnumberOfSendingErrors"), r.V("OBDnumberOfTransmissionTimeout")});
    r.Add("| lastMODE: 0x%.2x | lastPID: 0x%.2x |", {r.V("OBDnrOfLastSentMODE"), r.V("OBDnrOfLastSentPID")});
    r.Add("| lCmdSz: %d | lCnt: %d | sRLvar: 0x%.2x |",
          {r.V("OBDliveCommandSize"), r.V("OBDliveCounter"), r.V("OBDstateReadLiveVar")});
    r.Add("| actPrt: %d | errCod: %d |", {r.V("OBDactualProtocol"), r.V("OBDerrorProtocolCode")});
    r.Add("| hV1: %d | hV2: %d | hV3: %d | hV4: %d | hV5: %d |",
          {r.V("OBDhelpVar1"), r.V("OBDhelpVar2"), r.V("OBDhelpVar3"), r.V("OBDhelpVar4"), r.V("OBDhelpVar5")});
    r.Add("| LEDs1: %d | LEDs2: %d |", {r.V("OBDLiveLEDs__[1]"), r.V("OBDLiveLEDs__[2]")});
    // Only the low seven bits select the name, so values 6 to 127 show as UNHANDLED whatever the
    // top bit is.
    r.lines.push_back(std::string("actionConnected: ") +
                      Named(r.V("OBDactionConnected") & 0x7F,
                            {"UNKNOWN", "Idle", "PrepLiveFrm", "SendLiveFrm", "wRecvLiveFrm", "Error"}));
    r.Empty(2);
    r.Add("KW1_ISO_KWP: 0x%.2x", {r.V("OBDkw1")});
    r.Add("KW2_ISO_KWP: 0x%.2x", {r.V("OBDkw2")});
    r.Add("numberOfControllers_OBD: %s", {r.T("OBDnumberOfControllers")});
    r.Add("addressing_OBD: %s --> %s",
          {r.T("OBDaddressing"), std::string(Named(r.V("OBDaddressing"), {"Unknown addressing", "Functional", "Physical"}))});
    r.Add("v_designOBDRequirements_OBD: %s --> %s",
          {r.T("OBDversion"),
           std::string(Named(r.V("OBDversion") & 0x7F,
                             {"Unknown version", "OBD II (California ARB)", "OBD (Federal ARB)", "OBD & OBD II", "OBD I",
                              "INCOMPATIBLE with OBD", "EOBD (Europe OBD)", "EOBD & OBD II"}))});
    r.Add("v_onBoardTestInfo_OBD[]: 0x%.2x 0x%.2x 0x%.2x",
          {r.V("OBDonBoardTestInfo__[1]"), r.V("OBDonBoardTestInfo__[2]"), r.V("OBDonBoardTestInfo__[3]")});
    r.Empty(2);
    // Groups 0 to 2 cover PIDs 01-20, 21-40 and 41-60. The label is 20*g in decimal ("00", "20",
    // "40") so it reads like the hex decode base 0x20*g.
    for (int g = 0; g < 3; ++g) {
        const std::string base = Format("%.2d", {20 * g});
        const auto pids = r.Bytes("OBDPIDs", g);
        const auto allows = r.Bytes("OBDAllows", g);
        r.Add("v_availablePIDs_" + base + "_OBD [hex]: %.2x %.2x %.2x %.2x (%d)",
              {pids[0], pids[1], pids[2], pids[3], CalculateNumberOfPIDsOrAllows(pids)});
        r.Add("    v_allowPIDs_" + base + "_OBD [hex]: %.2x %.2x %.2x %.2x (%d)",
              {allows[0], allows[1], allows[2], allows[3], CalculateNumberOfPIDsOrAllows(allows)});
        r.Add("DecodePIDs_" + base + " [hex]:   %s", {DecodePIDsOrAllows(static_cast<uint8_t>(0x20 * g), pids)});
        r.Add("DecodeAllows_" + base + " [hex]: %s", {DecodePIDsOrAllows(static_cast<uint8_t>(0x20 * g), allows)});
        r.Empty();
    }
    r.Empty();
    // Builds the variable name from the two indices and returns its formatted text; the "%.2s" in
    // the line keeps only its first two characters.
    const auto entry = [&r](const char* pattern, int i, int j) { return r.T(Format(pattern, {i, j})); };
    for (int i = 1; i <= 3; ++i)
        r.Add("TEMPavailablePIDs_00_OBD__%d [hex]: %.2s %.2s %.2s %.2s",
              {i, entry("OBDTEMPavailablePIDs_00__[%d][%d]", i - 1, 0), entry("OBDTEMPavailablePIDs_00__[%d][%d]", i - 1, 1),
               entry("OBDTEMPavailablePIDs_00__[%d][%d]", i - 1, 2), entry("OBDTEMPavailablePIDs_00__[%d][%d]", i - 1, 3)});
    r.Empty();
    for (int i = 1; i <= 3; ++i)
        r.Add("TEMPaddressOfControllers_ISO_KWP__%d [hex]: %.2s",
              {i, r.T(Format("OBDTEMPaddressOfControllers_ISO_KWP__[%d]", {i - 1}))});
    for (int i = 1; i <= 3; ++i)
        r.Add("  preferredAddresses_ISO_KWP__%d [hex]: %.2s", {i, r.T(Format("OBDpreferredAddresses_ISO_KWP__[%d]", {i - 1}))});
    r.Add("addressOfController_ISO_KWP [hex]: %.2s", {r.T("OBDaddressOfController_ISO_KWP")});
    r.Empty();
    // Reads each named byte variable, appends its formatted text after the lead arguments and puts
    // the computed id last. Names must hold exactly four entries, since b has four slots. One lead
    // argument makes five text arguments and none makes four, which the two branches below match.
    const auto canLine = [&r](const std::string& pattern, std::initializer_list<std::string> names, std::initializer_list<FormatArg> lead) {
        std::array<uint8_t, 4> b{};
        std::vector<FormatArg> args(lead);
        size_t k = 0;
        for (const std::string& n : names) {
            b[k++] = static_cast<uint8_t>(r.V(n));
            args.emplace_back(r.T(n));
        }
        const uint32_t id = CalculateCANid(b[0], b[1], b[2], b[3]);
        // Format takes an initializer list; the line has at most six arguments.
        if (args.size() == 5) r.Add(pattern, {args[0], args[1], args[2], args[3], args[4], id});
        else r.Add(pattern, {args[0], args[1], args[2], args[3], id});
    };
    for (int i = 1; i <= 3; ++i) {
        const std::string p = Format("OBDTEMPidOfControllers_CAN__[%d]", {i - 1});
        canLine("TEMPidOfControllers_CAN__%d [hex]: %.2s %.2s %.2s %.2s --> %x", {p + "[0]", p + "[1]", p + "[2]", p + "[3]"},
                {i});
    }
    for (int i = 1; i <= 2; ++i) {
        // Numbers above 7 show an id of 0 after conversion.
        const std::string n = Format("OBDpreferredNrOfIDstd_CAN__[%d]", {i - 1});
        r.Add("  preferredNrOfIDstd_CAN__%d [hex]: %.2s --> %x",
              {i, r.T(n), ConvertNumbertToCANid(static_cast<uint8_t>(r.V(n)))});
    }
    canLine("idOfController_CAN[hex]: %.2s %.2s %.2s %.2s --> %x",
            {"OBDidOfController_CAN__[0]", "OBDidOfController_CAN__[1]", "OBDidOfController_CAN__[2]",
             "OBDidOfController_CAN__[3]"},
            {});
    for (int i = 1; i <= 3; ++i)
        r.Add("  preferredAddresses29bit_CAN__%d [hex]: %.2s", {i, r.T(Format("OBDpreferredAddresses29bit_CAN__[%d]", {i - 1}))});
    r.Add("addressID29bit_CAN [hex]: %.2s", {r.T("OBDaddressID29bit_CAN")});
    r.Empty(2);
    r.Add("liveCommandSize_OBD: %d", {r.V("OBDliveCommandSize")});
    r.Add("liveCounter_OBD: %d", {r.V("OBDliveCounter")});
    r.Add("stateReadLiveVar_OBD: 0x%.2x", {r.V("OBDstateReadLiveVar")});
    // The table variable index runs one ahead of the printed index: entry 0 reads [1] and entry n
    // reads [n+1], so the 47 lines cover [1] to [47].
    r.Add("LiveCommand_OBD[0]: %d", {r.V("OBDLiveCommandTable__[1]")});
    for (int n = 1; n <= 46; ++n) r.Add("LiveCommand_OBD[%d]: 0x%.2x", {n, r.V(Format("OBDLiveCommandTable__[%d]", {n + 1}))});
    return r.lines;
}

} // namespace tesk
