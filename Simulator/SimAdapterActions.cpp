/*
 * Simulates the adapter's do-action command. Each action code is logged and echoed first in the
 * answer, followed by whatever that action reports from the public fields that tests set.
 */
#include "Simulator/SimAdapterActions.h"

#include "Simulator/SimDevices.h"

namespace tesk::sim {

SimAdapterActions::SimAdapterActions(SimAdapter& adapter) : adapter_(adapter)
{
    adapter_.App().SetCommand(kCmdDoAction, [this](const Request& r) { return Action(r); });
}

Reply SimAdapterActions::Action(const Request& request)
{
    if (request.payload.empty())
        return Reply::Error(kCmdDoAction, 0);
    const uint8_t action = request.payload[0];
    actions.push_back(action);
    Bytes answer{action};
    switch (action) {
    case 1:
    case 2:
        if (action == 1) {
            ++allows;
            // Bit 0 of helper1 tracks allow (set) and block (clear); both are counted and both
            // answer with acceptAnswer.
            helper1 |= 0x01;
        } else {
            ++blocks;
            helper1 &= static_cast<uint8_t>(~0x01);
        }
        answer.push_back(acceptAnswer);
        break;
    case 3:
        answer.insert(answer.end(), {helper1, helper2, detections, globalResult});
        // The test-mode results are padded or cut to six bytes in place, so the status answer is
        // always 11 bytes.
        testModeResults.resize(6, 0);
        answer.insert(answer.end(), testModeResults.begin(), testModeResults.end());
        break;
    case 4: case 5: case 6: case 7: case 8:
        answer.push_back(testModeResult);
        break;
    case 9: ++eepromResets; break;
    case 10: uartReturnTo9600 = false; break;
    case 11: uartReturnTo9600 = true; break;
    // Unknown codes return an error whose code is the action itself.
    default: return Reply::Error(kCmdDoAction, action);
    }
    return Reply::Answer(kCmdDoAction, answer);
}

} // namespace tesk::sim
