/*
 * Three framings share one base, which holds the start and error-frame bytes, the pauses and the
 * repeat settings, and tells each outcome to the owning module's handler and to the session error
 * sink. TDataProtocol ties the base to a TComMultiPort: port exceptions become false results, the
 * exchange lock is given back when a read ends, and the start byte is searched for.
 * TTeskProtocol's SendAndReceive first drops an answer a past repeat left coming, then runs write
 * and read, and repeats once after clearing the receive buffer. Its read learns each command's
 * answer length so the next answer can be waited for in one go. TKestaProtocol reads answers of a
 * fixed length into the caller's buffer and refuses the variable-length calls.
 */
#include "Link/Protocol.h"
#include "Link/TimerThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Link/Crc16.h"
#include "Services/Format.h"

namespace tesk {

// ---- TBaseProtocol

TBaseProtocol::TBaseProtocol(uint8_t preambPC, uint8_t preambMK, uint8_t errFrameByte, uint8_t errFrameLen)
    : FPreambPC(preambPC), FPreambMK(preambMK), FErrFrameByte(errFrameByte), FErrFrameLen(errFrameLen)
{
}

void TBaseProtocol::SetPreamble(uint8_t preambPC, uint8_t preambMK)
{
    FPreambPC = preambPC;
    FPreambMK = preambMK;
}

void TBaseProtocol::SetSetDeviceCompatible(TSetDeviceCompatibleEvent handler, const void* owner)
{
    FSetDeviceCompatible = std::move(handler);
    // The owner is kept only while a handler is set, so clearing the handler also clears the owner
    // that a module checks against.
    FSetDeviceCompatibleOwner = FSetDeviceCompatible ? owner : nullptr;
}

bool TBaseProtocol::SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                                   TAnswerArray& answer, bool& isErrorFrame)
{
    // Here the read runs whatever the write answered; TDataProtocol overrides this to skip the
    // read after a failed write.
    WriteData(command, dataLength, writtenNum);
    return ReadDataWithControl(answer, isErrorFrame);
}

void TBaseProtocol::ReportCompatible(bool value) const
{
    if (FSetDeviceCompatible)
        FSetDeviceCompatible(value);
}

void TBaseProtocol::RegisterError(const std::string& error) const
{
    if (FSessionErrors)
        FSessionErrors->RegisterSessionCommandError(error);
}

void TBaseProtocol::RegisterRepeat() const
{
    if (FSessionErrors)
        FSessionErrors->RegisterSessionCommandRepeat();
}

void TBaseProtocol::RegisterCrcError() const
{
    if (FSessionErrors)
        FSessionErrors->RegisterSessionCommandCrcError();
}

void TBaseProtocol::Pause(uint32_t milliseconds) const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---- TDataProtocol

TDataProtocol::TDataProtocol(TComMultiPort& comPort, uint8_t preambPC, uint8_t preambMK,
                             uint8_t errFrameByte, uint8_t errFrameLen)
    : TBaseProtocol(preambPC, preambMK, errFrameByte, errFrameLen), FComPort(comPort)
{
}

bool TDataProtocol::SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                                   TAnswerArray& answer, bool& isErrorFrame)
{
    // A polling step that another thread stops ends here, before its next request is sent.
    TTimerThread::EndStepIfStopAsked();
    // The read runs after a good write, or after a failed one when SkipReadOnWriteError is off.
    // Otherwise no read's TExchangeLockRelease will run, so the lock is given back here and the
    // module is told of the failure.
    if (WriteData(command, dataLength, writtenNum) || !SkipReadOnWriteError())
        return ReadDataWithControl(answer, isErrorFrame);
    ReleaseExchangeLock();
    ReportCompatible(false);
    return false;
}

bool TDataProtocol::PortWrite(std::span<const uint8_t> data, uint32_t count, uint32_t& written)
{
    // Zeroed first so that a write which throws before the port sets the count reports 0 bytes,
    // and the send-once check in TTeskProtocol::SendAndReceive reads that as nothing on the line.
    written = 0;
    try {
        return FComPort.WriteData(data, count, written);
    } catch (const EComPortError&) {
        return false;
    }
}

bool TDataProtocol::PortRead(TAnswerArray& data, uint32_t offset, uint32_t length, uint32_t& readNum,
                             uint32_t ahead)
{
    readNum = 0;
    try {
        return FComPort.ReadDataEx(data, offset, length, readNum, ahead);
    } catch (const EComPortError&) {
        return false;
    }
}

void TDataProtocol::ReleaseExchangeLock()
{
    // The check on the caller's hold keeps a path that never reached the write (a port
    // exception before locking) from releasing a lock it does not own.
    if (FComPort.ThreadSafe() && FComPort.LockingStrategy() == lsReadDataWithControl &&
        FComPort.LockHeldByCaller() > 0)
        FComPort.ReleaseLock();
}

TDataProtocol::TExchangeLockRelease::~TExchangeLockRelease()
{
    try {
        FProtocol.ReleaseExchangeLock();
    } catch (...) {
        // Only a port that is being torn down can fail here; nothing is left to release.
    }
}

bool TDataProtocol::FindStartByte(TAnswerArray& target, uint32_t ahead, bool* silent)
{
    // With PreambleDetectExtraBytes 2 there are up to three single-byte reads. readNum starts at 1
    // so the first read always runs; after that, a read that delivered nothing ends the search.
    const int attempts = PreambleDetectExtraBytes() + 1;
    uint32_t readNum = 1;
    bool heard = false;
    for (int i = 0; i < attempts; ++i) {
        if (i > 0 && readNum == 0)
            break;
        const bool ok = PortRead(target, 0, 1, readNum, ahead);
        // Any byte at all counts as heard, even one that is not the start byte, so silent is set
        // only for a quiet line.
        heard = heard || readNum > 0;
        if (ok && readNum == 1 && target[0] == PreambMK())
            return true;
    }
    if (silent)
        *silent = !heard;
    return false;
}

// ---- TTeskProtocol

void TTeskProtocol::AddChecksum(TCommandArray& command)
{
    if (command.empty())
        return;
    // Example: {0xA5, 4, 0x10, 0} gets 0xA5+4+0x10 = 0xB9 in its last byte.
    command.back() = Sum8(std::span<const uint8_t>(command).first(command.size() - 1));
}

bool TTeskProtocol::CheckChecksum(TAnswerArray& answer, size_t len)
{
    // A length under 2 leaves no check byte, and one beyond the buffer cannot be read; either way
    // the whole answer is zeroed.
    if (len < 2 || len > answer.size()) {
        RegisterCrcError();
        std::fill(answer.begin(), answer.end(), uint8_t{0});
        return false;
    }
    // The sum starts from PreambMK rather than answer[0]; for len 5 it covers the length, command
    // and payload bytes 1..3 and is compared with byte 4.
    const uint8_t sum = static_cast<uint8_t>(PreambMK() + Sum8(std::span<const uint8_t>(answer).subspan(1, len - 2)));
    if (answer[len - 1] == sum)
        return true;
    RegisterCrcError();
    std::fill(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(len), uint8_t{0});
    return false;
}

bool TTeskProtocol::WriteAndDelay(const TCommandArray& frame, uint32_t dataLength, uint32_t& writtenNum)
{
    const bool ok = PortWrite(frame, dataLength, writtenNum);
    if (ok && CommandDelay() > 0)
        Pause(CommandDelay());
    return ok;
}

bool TTeskProtocol::WriteData(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum)
{
    // A length of 0, or one beyond the array, is a caller's mistake and throws, unlike
    // communication faults.
    if (dataLength == 0 || dataLength > command.size())
        throw std::logic_error(Format("Request of %d bytes written with length %d",
                                      {command.size(), dataLength}));
    AddChecksum(command);
    return WriteAndDelay(command, dataLength, writtenNum);
}

bool TTeskProtocol::ReadDataWithControl(TAnswerArray& answer, bool& isErrorFrame)
{
    const TExchangeLockRelease release(*this);
    isErrorFrame = false;
    bool result = false;
    // The smallest frame is 5 bytes, so a length byte below 5 still reads 5.
    answer.assign(5, 0);
    size_t expected = 5;
    uint32_t readNum = 0;

    // Start and length byte come in one wait, the rest in another; an answer as long as the
    // command's last one comes in a single wait. A shorter one (an error frame) costs no more
    // than the line time of the bytes that were hoped for.
    const int code = FExchangeCode;
    const uint8_t hinted = code >= 0 ? FAnswerLengths[static_cast<size_t>(code)] : 0;
    // Example: the last good answer to this command was 12 bytes, so ahead is 11 and the
    // start-byte read also collects the 11 bytes after it. With no length learned yet, or one of 2
    // or less, only the length byte is collected.
    const uint32_t ahead = hinted > 2 ? hinted - 1u : 1u;
    bool silent = false;
    bool started = FindStartByte(answer, ahead, &silent);
    // A send-once request is not written again: an answer that is merely late is still taken.
    for (int i = 0; !started && silent && SendOnce() && i < kLateAnswerWaits; ++i)
        started = FindStartByte(answer, ahead, &silent);
    // SendAndReceive reads this after the first attempt to tell a silent device from a wrong
    // answer.
    FAnswerStarted = started;
    if (started && PortRead(answer, 1, 1, readNum)) {
        if (answer[1] != expected) {
            // Example: a length byte of 8 grows the answer to 8 and leaves 6 bytes to read.
            expected = std::max<size_t>(answer[1], 5);
            answer.resize(expected, 0);
        }
        const auto rest = static_cast<uint32_t>(expected - 2);
        if (PortRead(answer, 2, rest, readNum) && readNum == rest) {
            // An error frame still goes through the check byte, and it counts as a result only
            // when that check passes.
            if (expected == ErrFrameLen() && answer[2] == ErrFrameByte()) {
                isErrorFrame = true;
                RegisterError(Format("ErrorFrame: [%.02X, %.02X, %.02X, %.02X, %.02X]",
                                     {answer[0], answer[1], answer[2], answer[3], answer[4]}));
            }
            result = CheckChecksum(answer, expected);
            // Only a verified, non-error answer whose command byte matches the request's sets that
            // command's length, so a stray frame cannot set the hint of another command.
            if (result && !isErrorFrame && code >= 0 && answer[2] == code)
                FAnswerLengths[static_cast<size_t>(code)] = static_cast<uint8_t>(expected);
        }
    }

    if (result) {
        ReportCompatible(true);
    } else if (FCommandRepeated) {
        FCommandRepeated = false;
        ReportCompatible(false);
    } else if (!RepeatCommandIfError() || SendOnce()) {
        ReportCompatible(false);
    }
    if (result && AnswerDelay() > 0)
        Pause(AnswerDelay());
    return result;
}

bool TTeskProtocol::SendAndReceive(TCommandArray& command, uint32_t dataLength, uint32_t& writtenNum,
                                   TAnswerArray& answer, bool& isErrorFrame)
{
    FCommandRepeated = false;
    // Any answer that a previous repeat left on its way is drained before this request is written.
    DropLateAnswer();
    struct CodeScope {
        int& code;
        ~CodeScope() { code = -1; }
    } codeScope{FExchangeCode};
    // Byte 2 is the command byte; CodeScope sets the code back to -1 on every way out.
    FExchangeCode = command.size() > 2 ? command[2] : -1;
    // The repeat sends the request exactly as the module built it, whatever a framing did to
    // the array in place during the first attempt.
    const TCommandArray request = command;
    auto attempt = [&] {
        const bool ok = TDataProtocol::SendAndReceive(command, dataLength, writtenNum, answer, isErrorFrame);
        // A verified answer still fails when it echoes another command, for example 0x11 for a
        // 0x10 request, and that failure leads to the repeat.
        return ok && (isErrorFrame || (answer.size() > 2 && request.size() > 2 && answer[2] == request[2]));
    };
    const bool ok = attempt();
    if (ok || !RepeatCommandIfError())
        return ok;
    // Bytes on the line may have reached the device, which would act on a second copy as well.
    if (SendOnce() && writtenNum > 0)
        return false;
    // Taken before the repeat's read overwrites FAnswerStarted.
    const bool firstHeardNothing = !FAnswerStarted;
    FCommandRepeated = true;
    RegisterRepeat();
    try {
        // Only the receive side is cleared, so bytes from the first attempt cannot start the
        // second read.
        ComPort().ClearBuffer(cbRxOnly);
    } catch (const EComPortError&) {
        // A port that cannot purge fails the second attempt by itself.
    }
    command = request;
    const bool repeated = attempt();
    if (!repeated)
        FCommandRepeated = false;
    // The silent first request may still be answered after the repeat's answer. Example: a 12-byte
    // answer with ErrFrameLen 5 keeps 12 bytes to drop before the next exchange.
    if (firstHeardNothing && repeated)
        FLateAnswerLength = static_cast<uint32_t>(std::max<size_t>(answer.size(), ErrFrameLen()));
    return repeated;
}

void TTeskProtocol::DropLateAnswer()
{
    if (FLateAnswerLength == 0)
        return;
    TAnswerArray late(FLateAnswerLength, 0);
    // Cleared before the read, so the drain happens only once whatever the read brings.
    FLateAnswerLength = 0;
    uint32_t readNum = 0;
    PortRead(late, 0, static_cast<uint32_t>(late.size()), readNum);
    try {
        ComPort().ClearBuffer(cbRxOnly);
    } catch (const EComPortError&) {
        // A port that cannot purge fails the exchange that follows by itself.
    }
}

// ---- TKestaProtocol

bool TKestaProtocol::WriteData(std::span<uint8_t> buffer, uint32_t n, uint32_t length, uint32_t& written)
{
    // n must lie inside the buffer, since the sum is stored at buffer[n].
    if (n >= buffer.size() || length > buffer.size())
        throw std::logic_error(Format("Kesta request of %d bytes written with sum at %d and length %d",
                                      {buffer.size(), n, length}));
    buffer[n] = Sum8(buffer.first(n));
    return PortWrite(buffer, length, written);
}

bool TKestaProtocol::ReadDataWithControl(std::span<uint8_t> buffer, uint32_t length, bool& isErrorFrame)
{
    const TExchangeLockRelease release(*this);
    if (length < 2 || length > buffer.size())
        throw std::logic_error(Format("Kesta answer of %d bytes read into %d bytes", {length, buffer.size()}));
    isErrorFrame = false;
    bool result = false;
    // Zeroed first, so a failed read leaves none of an earlier answer in the caller's buffer.
    std::fill(buffer.begin(), buffer.begin() + length, uint8_t{0});

    TAnswerArray start(1, 0);
    // The length-1 bytes after the start byte are collected in the same wait as the start byte.
    if (FindStartByte(start, length - 1)) {
        TAnswerArray received(length - 1, 0);
        uint32_t readNum = 0;
        PortRead(received, 0, length - 1, readNum);
        size_t expected = length;
        // Example: length 10 and ErrFrameLen 5: if 4 bytes arrive and the first is ErrFrameByte,
        // the answer is taken as a 5-byte error frame.
        if ((readNum == length - 1 || readNum + 1 == ErrFrameLen()) && readNum > 0 &&
            received[0] == ErrFrameByte()) {
            isErrorFrame = true;
            expected = ErrFrameLen();
        }
        // An error frame longer than the answer asked for does not fit the caller's buffer.
        if (readNum + 1 == expected && expected >= 2 && expected <= length) {
            // Covers PreambMK and frame bytes 1..expected-2 (received 0..expected-3); it is
            // compared with the frame's last byte.
            const uint8_t sum = static_cast<uint8_t>(
                PreambMK() + Sum8(std::span<const uint8_t>(received).first(expected - 2)));
            buffer[0] = PreambMK();
            std::copy(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(expected - 1),
                      buffer.begin() + 1);
            if (buffer[expected - 1] == sum)
                result = true;
            else
                std::fill(buffer.begin(), buffer.begin() + length, uint8_t{0});
        }
    }
    // This framing has no repeat, so every result goes to the module at once.
    ReportCompatible(result);
    return result;
}

bool TKestaProtocol::WriteData(TCommandArray&, uint32_t, uint32_t&)
{
    throw std::logic_error("Fixed-length framing has no variable-length WriteData");
}

bool TKestaProtocol::ReadDataWithControl(TAnswerArray&, bool&)
{
    throw std::logic_error("Fixed-length framing has no variable-length ReadDataWithControl");
}

} // namespace tesk
