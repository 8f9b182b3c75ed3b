#pragma once
// Request/answer frame protocols over the serial port. One protocol object serves one device
// module: it completes a request's check bytes, writes it, searches for and reads the answer,
// verifies length and check byte, recognises error frames and repeats a failed command once.
// Communication faults never raise: the operations answer false, tell the owning module through
// SetDeviceCompatible and count into the session error list.
//
// Tesk framing: [start][total length][command][payload][8-bit sum], answers of any length.
// Kesta framing: [start][payload][8-bit sum], answers of a length fixed by the command.
#include <cstdint>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Link/ComMultiPort.h"
#include "Link/SessionErrors.h"

namespace tesk {

using TCommandArray = std::vector<uint8_t>;
using TSetDeviceCompatibleEvent = std::function<void(bool)>;

// How a device met one request: nothing verified came, it refused with an error frame (it is
// there all the same), or it gave its answer.
enum class TDeviceReply { None, ErrorFrame, Answer };
// The reply of an exchange the host skipped or not, after a verified error frame or not.
inline TDeviceReply DeviceReplyOf(bool skipped, bool errorFrame) {
    if (!skipped) return TDeviceReply::Answer;
    return errorFrame ? TDeviceReply::ErrorFrame : TDeviceReply::None;
}

class TBaseProtocol {
public:
    TBaseProtocol(uint8_t preambPC, uint8_t preambMK, uint8_t errFrameByte, uint8_t errFrameLen);
    virtual ~TBaseProtocol() = default;
    TBaseProtocol(const TBaseProtocol&) = delete;
    TBaseProtocol& operator=(const TBaseProtocol&) = delete;

    uint8_t PreambPC() const { return FPreambPC; }
    uint8_t PreambMK() const { return FPreambMK; }
    uint8_t ErrFrameByte() const { return FErrFrameByte; }
    uint8_t ErrFrameLen() const { return FErrFrameLen; }
    void SetPreamble(uint8_t preambPC, uint8_t preambMK);

    // Milliseconds; 0 = no pause.
    uint32_t CommandDelay() const { return FCommandDelay; }
    void SetCommandDelay(uint32_t value) { FCommandDelay = value; }
    uint32_t AnswerDelay() const { return FAnswerDelay; }
    void SetAnswerDelay(uint32_t value) { FAnswerDelay = value; }
    bool SkipReadOnWriteError() const { return FSkipReadOnWriteError; }
    void SetSkipReadOnWriteError(bool value) { FSkipReadOnWriteError = value; }
    bool RepeatCommandIfError() const { return FRepeatCommandIfError; }
    void SetRepeatCommandIfError(bool value) { FRepeatCommandIfError = value; }
    uint8_t PreambleDetectExtraBytes() const { return FPreambleDetectExtraBytes; }
    void SetPreambleDetectExtraBytes(uint8_t value) { FPreambleDetectExtraBytes = value; }
    // For a request that the device acts on once per copy it receives (a firmware record, which
    // the device appends where the last one ended): it is written a second time only when the
    // first write put nothing on the line, and an answer that has not begun by the time-out is
    // waited for longer instead. A failure after the request went out is final.
    bool SendOnce() const { return FSendOnce; }
    void SetSendOnce(bool value) { FSendOnce = value; }

    // The outcome of exchanges goes to the owning module. Handlers cannot be compared, so the
    // binder names itself as owner: a module refuses a protocol already owned by another.
    const TSetDeviceCompatibleEvent& SetDeviceCompatible() const { return FSetDeviceCompatible; }
    const void* SetDeviceCompatibleOwner() const { return FSetDeviceCompatibleOwner; }
    void SetSetDeviceCompatible(TSetDeviceCompatibleEvent handler, const void* owner = nullptr);

    // Where session errors, repeats and check failures are counted (the device manager); none
    // until set.
    ISessionErrorSink* SessionErrors() const { return FSessionErrors; }
    void SetSessionErrors(ISessionErrorSink* sink) { FSessionErrors = sink; }

    // Writes the request (DataLength bytes, check byte completed here).
    virtual bool WriteData(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum) = 0;
    // Reads and verifies one answer.
    virtual bool ReadDataWithControl(TAnswerArray& answer, bool& isErrorFrame) = 0;
    // One complete exchange; true when a verified answer was received.
    virtual bool SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                                TAnswerArray& answer, bool& isErrorFrame);

protected:
    void ReportCompatible(bool value) const;
    void RegisterError(const std::string& error) const;
    void RegisterRepeat() const;
    void RegisterCrcError() const;
    // Sleeps; callers pass only a delay that is set (tests record the pauses instead).
    virtual void Pause(uint32_t milliseconds) const;

private:
    uint8_t FPreambPC;
    uint8_t FPreambMK;
    uint8_t FErrFrameByte;
    uint8_t FErrFrameLen;
    uint32_t FCommandDelay = 0;
    uint32_t FAnswerDelay = 0;
    TSetDeviceCompatibleEvent FSetDeviceCompatible;
    const void* FSetDeviceCompatibleOwner = nullptr;
    bool FSkipReadOnWriteError = true;
    bool FRepeatCommandIfError = true;
    bool FSendOnce = false;
    uint8_t FPreambleDetectExtraBytes = 0;
    ISessionErrorSink* FSessionErrors = nullptr;
};

// Sets whether a failed command is repeated for the exchanges of a scope and restores the
// previous setting when the scope ends, also on exceptions.
class TRepeatCommandScope {
public:
    TRepeatCommandScope(TBaseProtocol& protocol, bool repeat)
        : FProtocol(protocol), FSaved(protocol.RepeatCommandIfError())
    {
        protocol.SetRepeatCommandIfError(repeat);
    }
    ~TRepeatCommandScope() { FProtocol.SetRepeatCommandIfError(FSaved); }
    TRepeatCommandScope(const TRepeatCommandScope&) = delete;
    TRepeatCommandScope& operator=(const TRepeatCommandScope&) = delete;

private:
    TBaseProtocol& FProtocol;
    bool FSaved;
};

// Marks the exchanges of a scope as send-once and restores the previous setting when it ends.
class TSendOnceScope {
public:
    explicit TSendOnceScope(TBaseProtocol& protocol) : FProtocol(protocol), FSaved(protocol.SendOnce())
    {
        protocol.SetSendOnce(true);
    }
    ~TSendOnceScope() { FProtocol.SetSendOnce(FSaved); }
    TSendOnceScope(const TSendOnceScope&) = delete;
    TSendOnceScope& operator=(const TSendOnceScope&) = delete;

private:
    TBaseProtocol& FProtocol;
    bool FSaved;
};

class TDataProtocol : public TBaseProtocol {
public:
    TDataProtocol(TComMultiPort& comPort, uint8_t preambPC, uint8_t preambMK, uint8_t errFrameByte,
                  uint8_t errFrameLen);

    TComMultiPort& ComPort() const { return FComPort; }

    bool SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                        TAnswerArray& answer, bool& isErrorFrame) override;

    // Releases the lock that the write kept, when the port is configured so (thread-safe with
    // lsReadDataWithControl). Kesta callers use it after a failed write.
    void ReleaseExchangeLock();

protected:
    // Port calls that turn a port exception into a failed result: a vanished or closed port is
    // a communication fault like any other.
    bool PortWrite(std::span<const uint8_t> data, uint32_t count, uint32_t& written);
    bool PortRead(TAnswerArray& data, uint32_t offset, uint32_t length, uint32_t& readNum, uint32_t ahead = 0);
    // Start-byte search: up to PreambleDetectExtraBytes + 1 single-byte reads into target[0],
    // stopping after a read that delivered nothing. ahead: the bytes that follow the start byte
    // and are read next, collected in the same wait. silent, when given: set when no byte at all
    // arrived.
    bool FindStartByte(TAnswerArray& target, uint32_t ahead = 0, bool* silent = nullptr);

    // Gives the exchange lock back when a read ends, whichever way it ends: a module handler or
    // a caller's mistake that throws must not leave the port locked for every other thread.
    class TExchangeLockRelease {
    public:
        explicit TExchangeLockRelease(TDataProtocol& protocol) : FProtocol(protocol) {}
        ~TExchangeLockRelease();
        TExchangeLockRelease(const TExchangeLockRelease&) = delete;
        TExchangeLockRelease& operator=(const TExchangeLockRelease&) = delete;

    private:
        TDataProtocol& FProtocol;
    };

private:
    TComMultiPort& FComPort;
};

class TTeskProtocol : public TDataProtocol {
public:
    using TDataProtocol::TDataProtocol;

    // True from the start of the repeat until the next exchange; cleared when the repeat failed.
    bool CommandRepeated() const { return FCommandRepeated; }

    bool WriteData(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum) override;
    bool ReadDataWithControl(TAnswerArray& answer, bool& isErrorFrame) override;
    bool SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                        TAnswerArray& answer, bool& isErrorFrame) override;

    // Last byte := 8-bit sum of the bytes before it.
    virtual void AddChecksum(TCommandArray& command);
    // Byte len-1 against the sum of PreambMK and bytes 1 .. len-2; on a mismatch counts a check
    // error and zeroes the answer.
    virtual bool CheckChecksum(TAnswerArray& answer, size_t len);

protected:
    // Writes the first dataLength bytes and pauses CommandDelay after a good write.
    bool WriteAndDelay(const TCommandArray& frame, uint32_t dataLength, uint32_t& writtenNum);

    // Further waits of the read time-out for the start of a send-once request's answer.
    static constexpr int kLateAnswerWaits = 5;

private:
    // Waits (one answer's time at most) for the answer a repeat left coming, and drops it.
    void DropLateAnswer();

    bool FCommandRepeated = false;
    // Whether the last read found an answer's start byte.
    bool FAnswerStarted = false;
    // Non-zero after a repeat whose first attempt heard nothing: that request's answer may only
    // have been late, and then one more answer (about this long) follows the one taken. Taken for
    // the next request's answer, it would pass for it whenever the command is the same.
    uint32_t FLateAnswerLength = 0;
    // The length of the last good answer to each command, 0 = none yet: an answer as long as the
    // last one is then waited for in one go rather than start, length byte and rest one by one.
    std::array<uint8_t, 256> FAnswerLengths{};
    // The command of the exchange under way, -1 outside SendAndReceive.
    int FExchangeCode = -1;
};

class TKestaProtocol : public TDataProtocol {
public:
    using TDataProtocol::TDataProtocol;

    // Buffer byte n := 8-bit sum of bytes 0 .. n-1; writes length bytes (callers pass n + 1).
    virtual bool WriteData(std::span<uint8_t> buffer, uint32_t n, uint32_t length, uint32_t& written);
    // Reads an answer of exactly length bytes (or an error frame) into buffer[0 .. length-1].
    virtual bool ReadDataWithControl(std::span<uint8_t> buffer, uint32_t length, bool& isErrorFrame);

    // The variable-length operations do not exist in this framing: calling them is a
    // programming error (std::logic_error).
    bool WriteData(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum) override;
    bool ReadDataWithControl(TAnswerArray& answer, bool& isErrorFrame) override;
};

} // namespace tesk
