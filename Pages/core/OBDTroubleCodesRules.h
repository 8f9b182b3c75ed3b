#pragma once
// The OBD trouble codes page's texts: the stored and pending codes, the freeze frame and the
// result of clearing, written as lines from the OBD UI state's values, and the info panels.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesk {

class TUIStateOBD;

inline constexpr int kOBDStoredCodes = 7;

// The read and clear states share one scheme.
enum TOBDCodesState : int {
    obdcsInProgress = 2,
    obdcsNothing = 3,
    obdcsFound = 4,
    obdcsError = 5,
    obdcsProtocolError = 6,
};

// The formatted explanation of a code text ("P0133 (description)" or "P0133").
using TExplainOBDCode = std::function<std::string(const std::string& code)>;

struct TOBDFreezeFrameValues {
    uint16_t errorCode = 0;
    // Formatted text of each member, in the order of the frame's lines: FuelSysStatB1,
    // FuelSysStatB2, Load, CoolantTemp, StFtB1, LtFtB1, StFtB2, LtFtB2, MAP, RPM, Speed.
    std::array<std::string, 11> members;
};

struct TOBDCodesInput {
    int stateStored = 0;
    int statePending = 0;
    int stateFreeze = 0;
    int stateClear = 0;
    int protocolError = 0;
    std::array<uint16_t, kOBDStoredCodes> stored{};
    std::array<uint16_t, kOBDStoredCodes> pending{};
    TOBDFreezeFrameValues freeze;
    std::function<bool(int pid)> pidSupported;
    TExplainOBDCode explain;
};

// The values the texts are made of, read from the OBD UI state (under the variables' lock).
TOBDCodesInput OBDCodesInputOf(const TUIStateOBD& ui, TExplainOBDCode explain);

// "P0133" from a stored word (first code byte in the high half).
std::string OBDCodeText(uint16_t word);

// The "Recorded / Pending trouble codes" box.
std::vector<std::string> OBDTroubleCodesLines(const TOBDCodesInput& in);
// The "Freeze frame" box.
std::vector<std::string> OBDFreezeFrameLines(const TOBDCodesInput& in);
// What both boxes show after a clear.
std::vector<std::string> OBDClearErrorsLines(const TOBDCodesInput& in);

// The info panels; "-----" while the OBD system is not connected.
std::string OBDTroubleNumText(bool connected, const std::string& formattedCount);
std::string OBDFreezeInfoText(bool connected, bool freezeFrame);
struct TOBDCheckEngineLook {
    int picture = 0; // 0 lamp off, 1 on
    bool distanceVisible = false;
};
TOBDCheckEngineLook OBDCheckEngineLook(bool connected, bool checkEngine, bool pid21Supported, int distance);

} // namespace tesk
