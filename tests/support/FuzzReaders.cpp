/*
 * Splits the input into a selector byte, a parameter byte and the remaining bytes as a device
 * answer, hands the answer to the identity-record reader, then runs one of three protocols'
 * exchanges over an in-memory port that replies to each write with that answer. Afterwards the
 * port lock must not be held, or the process traps.
 */
#include "FuzzReaders.h"

#include <memory>

#include "Link/AdapterProtocol.h"
#include "Device/DeviceIdentity.h"
#include "MemoryPort.h"

namespace tesk {

void FuzzAnswerReaders(const uint8_t* data, size_t size)
{
    // Without both leading bytes there is nothing to select, so nothing runs.
    if (size < 2)
        return;
    const uint8_t selector = data[0];
    const uint8_t parameter = data[1];
    const std::span<const uint8_t> answer(data + 2, size - 2);
    ReadIdentityRecord(answer);

    auto memory = std::make_shared<MemoryPort>();
    TComMultiPort port(memory);
    port.SetThreadSafe(true);
    port.SetLockingStrategy(lsReadDataWithControl);
    port.SetBaudRate(comBR9600);
    port.Open();
    // Every write, including a protocol's repeat, is answered with the same bytes; the lambda
    // holds answer by reference, so the port must not outlive this call.
    memory->SetOnWrite([&](MemoryPort& m, std::span<const uint8_t>) { m.Feed(answer); });

    uint32_t written = 0;
    bool isErrorFrame = false;
    switch (selector % 3) {
    case 0: {
        TTeskProtocol p(port, 0xC3, 0xD3, 0xEE, 6);
        p.SetPreambleDetectExtraBytes(parameter);
        std::vector<uint8_t> command{0xC3, 0x04, 0x01, 0x00};
        TAnswerArray out;
        p.SendAndReceive(command, 4, written, out, isErrorFrame);
        break;
    }
    case 1: {
        TAdapterProtocol p(port, 0xC4, 0xD4, 0xEE, 6);
        std::vector<uint8_t> command{0xC4, 0x05, 0x02, 0x07, 0x00};
        TAnswerArray out;
        p.SendAndReceive(command, 5, written, out, isErrorFrame);
        break;
    }
    default: {
        TAdapterTesterProtocol p(port, 0xC2, 0xD2, 0xEE, 4);
        p.SetPreambleDetectExtraBytes(parameter % 4);
        std::vector<uint8_t> request{0xC2, 0x01, 0x01, 0x00};
        // Parameter 0 gives a 2-byte read, parameter 11 or 23 a 13-byte one.
        const uint32_t length = 2 + parameter % 12;
        std::vector<uint8_t> buffer(length);
        // The read runs only after a successful write; otherwise the lock is released directly, so
        // both paths reach the check below.
        if (p.WriteData(std::span<uint8_t>(request), 3, 4, written))
            p.ReadDataWithControl(std::span<uint8_t>(buffer), length, isErrorFrame);
        else
            p.ReleaseExchangeLock();
        break;
    }
    }
    if (port.LockHeldByCaller() != 0)
        __builtin_trap();  // an exchange left the port lock held
}

} // namespace tesk
