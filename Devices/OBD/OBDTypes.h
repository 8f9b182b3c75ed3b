#pragma once
// The OBD function's codes and name tables: actions, connection states, release pairs, and the
// names of its status flags, mode-01 PIDs and protocols.
#include <array>
#include <cstdint>
#include <string>

namespace tesk {

// Command codes of the OBD function, the same in the controller's and the adapter's framing.
inline constexpr uint8_t cmdOBDDoAction = 0xB0;
inline constexpr uint8_t cmdOBDGetReadings = 0xB1;
inline constexpr uint8_t cmdOBDGetAllErrorsTables = 0xB2;
inline constexpr uint8_t cmdOBDReadConfig = 0xB3;
inline constexpr uint8_t cmdOBDWriteConfig = 0xB4;
inline constexpr uint8_t cmdOBDGetExtdReadings = 0xB6;
inline constexpr uint8_t cmdOBDGetDebugState = 0xB7;

// Minimum whole answer frames.
inline constexpr int kOBDActionAnswerLength = 6;
inline constexpr int kOBDActionShortAnswerLength = 5; // actions 10 to 14
inline constexpr int kOBDReadingsAnswerLength = 66;
inline constexpr int kOBDErrorsAnswerLength = 46;
inline constexpr int kOBDConfigAnswerLength = 23;
inline constexpr int kOBDExtdReadingsAnswerLength = 67;
inline constexpr int kOBDDebugAnswerLength = 108;
// The byte an accepting action answer carries at offset 4.
inline constexpr uint8_t kOBDAccepted = 0xA5;

enum TDoActionOBD : uint8_t {
    doACT_OBD_UNKNOWN,
    doACT_OBD_DETECT_PROTOCOL,
    doACT_OBD_CANCEL_DETECT_PROTOCOL,
    doACT_OBD_CONNECT,
    doACT_OBD_DISCONNECT,
    doACT_OBD_CLEAR_ERRORS,
    doACT_OBD_READ_TROUBLE_CODES,
    doACT_OBD_READ_PENDING_TROUBLE_CODES,
    doACT_OBD_READ_FREEZE_FRAME,
    doACT_OBD_READ_ALL_ERRORS,
    doACT_OBD_SIM_ENABLE,
    doACT_OBD_SIM_DISABLE,
    doACT_OBD_TestPIDs_INACTIVE,
    doACT_OBD_TestPIDs_ACTIVE,
    doACT_OBD_ACE_ClearCodesAndCounters,
};
inline constexpr int kOBDLastAction = doACT_OBD_ACE_ClearCodesAndCounters;

enum TOBDErrorCodesAction { obdUI_ACTION_UNKNOWN, obdUI_ACTION_READ_TROUBLE_CODES, obdUI_ACTION_CLEAR_TROUBLE_CODES };

enum TOBDAppReleaseStatus {
    obdAppRel_PASS,
    obdAppRel_Tesk_PASS_ADAPTER_FAIL,
    obdAppRel_Tesk_FAIL_ADAPTER_PASS,
    obdAppRel_Tesk_FAIL_ADAPTER_FAIL,
    obdAppRel_ADAPTER_STANDALONE_FAIL,
};

enum TOBDConnectionStatus : uint8_t {
    obdconn_HIDDEN,
    obdconn_DISCONNECTING,
    obdconn_DELAY_CONNECT,
    obdconn_DETECTING_WAIT,
    obdconn_DETECTING,
    obdconn_CONNECTING_WAIT,
    obdconn_CONNECTING,
    obdconn_CONNECTING_ERRORS,
    obdconn_CLEARING_ERRORS,
    obdconn_READING_TROUBLE_CODES,
    obdconn_READING_PENDING_TROUBLE_CODES,
    obdconn_READING_FREEZE_FRAME,
    obdconn_DISCONNECTED,
};

// A capability's minimum firmware: the controller's release letter and the adapter's. The
// OBD function's features are gated by the device that serves it.
struct TOBDRelease {
    char tesk = 'A';
    char adapter = 'A';
    // "D/B": the minimum-version text the gated variables carry.
    std::string Text() const { return tesk <= 'A' ? std::string("A") : std::string{tesk, '/', adapter}; }
};
inline constexpr TOBDRelease kOBDAny{'A', 'A'};
inline constexpr TOBDRelease kOBDRelDB{'D', 'B'};
inline constexpr TOBDRelease kOBDRelKE{'K', 'E'};
inline constexpr TOBDRelease kOBDRelJD{'J', 'D'};
inline constexpr TOBDRelease kOBDRelFC{'F', 'C'};
inline constexpr TOBDRelease kOBDRelHC{'H', 'C'};
// The newest releases whose layouts the decoders know.
inline constexpr TOBDRelease kOBDNewest{'K', 'E'};

// Status flags of the OBD function (entry n of the flag table) that the module reacts to.
inline constexpr int kOBDFlagReadErrorsFinished = 13;
inline constexpr int kOBDFlagConnectionResumed = 22;
inline constexpr int kOBDFlagClearErrorsFinished = 25;
inline constexpr int kOBDFlagConnectionBroken = 31;
inline constexpr int kOBDFlagSystemConnected = 6;

inline constexpr int kOBDFlagCount = 33;   // entry 0 has no bit
inline constexpr int kOBDPidCount = 97;    // PIDs 0x00 .. 0x60; 0x00 has no bit
inline constexpr int kOBDProtocolCount = 8;

// The flag table: "INVALID_00", "isAllowToUse" .. "isDelayConnect".
const std::array<std::string, kOBDFlagCount>& OBDFlagNames();
// The PID table by PID.
const std::array<std::string, kOBDPidCount>& OBDPidNames();
// "UNKNOWN", "ISO9141" .. "CAN_29_250k".
const std::array<std::string, kOBDProtocolCount>& OBDProtocolNames();

// Where a PID lives in a 96-bit PID map: byte k covers PIDs 8k+1 .. 8k+8, most significant
// bit first. PID 0 and PIDs past 0x60 have no bit (mask 0).
struct TOBDPidBit {
    int byteIndex = 0;
    uint8_t mask = 0;
};
constexpr TOBDPidBit OBDPidBit(int pid)
{
    if (pid < 1 || pid >= kOBDPidCount) return {};
    return {(pid - 1) / 8, static_cast<uint8_t>(0x80u >> ((pid - 1) % 8))};
}
// The twelve byte names of a map: "01to08", "09to10", "11to18" .. "59to60".
const std::array<std::string, 12>& OBDPidByteSuffixes();

// The trouble-code answer holds seven stored and seven pending codes and one freeze frame.
inline constexpr int kOBDTroubleCodeCount = 7;
inline constexpr int kOBDFreezeFrameCount = 1;

// The SAE J2012 text of a trouble code word as the OBD function sends it (first byte high):
// letter P, C, B or U from bits 15-14, then four hexadecimal digits ("P0133", "U0100").
// The word 0 is no code and gives an empty text.
std::string OBDTroubleCodeText(uint16_t code);

} // namespace tesk
