#pragma once
// Layouts of the answers the controller module decodes itself (identity test answer, the
// information answer's own tail, analog raw values, gas-injector test readings, action answers)
// as field tables, with the length each release needs and the exact session-error lines of a
// short answer. One bounded reader serves them all: a field outside the answer is never read,
// and the check byte is never data.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Tesk/TeskCommands.h"

namespace tesk {

using AnswerBytes = std::span<const uint8_t>;

// One field of an answer: answer byte offset (from the start byte), length, the device-side
// variable it fills and the firmware release from which the answer carries it.
struct TeskAnswerField {
    uint8_t offset;
    uint8_t length;
    std::string name;
    char minRelease = 'A';
};

// The identity record of the information answers (bytes 3..62), by the identity object's
// field names.
const std::vector<TeskAnswerField>& IdentityRecordFields();
// The test answer (code 1): bytes 3..5 always, 6..14 from release "B".
const std::vector<TeskAnswerField>& TestAnswerFields();
// The information answer's fields after the identity record (bytes 63..72).
const std::vector<TeskAnswerField>& InfoAnswerTailFields();
// Analog raw values (code 32).
const std::vector<TeskAnswerField>& AtdAnswerFields();
// Gas-injector efficiency test readings (code 40); the first six are readings.
const std::vector<TeskAnswerField>& GasInjTestAnswerFields();
// Test-mode state of doACT_APP_GET_STATE (bytes 7..13) and the panel information (4..14).
const std::vector<TeskAnswerField>& GetStateAnswerFields();
const std::vector<TeskAnswerField>& PanelInfoAnswerFields();

// Whole-frame length an answer needs for the fields a release has: the last field's end plus
// the check byte.
int RequiredAnswerLength(const std::vector<TeskAnswerField>& fields, const std::function<bool(char)>& releaseHas);

// "[Tesk] Decode_<name>: [Answer] = %d, Offset = %d, Len = %d, Expected = %d", with
// "Block = %d, " before "[Answer]" when a block is given.
std::string TeskDecodeErrorLine(const std::string& decoderName, int answerSize, int offset, int len, int expected,
                                std::optional<int> block = std::nullopt);
// "[Tesk] Decode_DoAction {<tag>}: Param = %d, [Answer] = %d, Offset = 4, Len = %d, Expected = %d".
std::string TeskDoActionErrorLine(const char* tag, int action, int answerSize, int expected);
// "[Tesk] Prepare_DoAction {case}: Param = %d" and "[Tesk] Decode_DoAction {case}: Param = %d".
std::string TeskPrepareDoActionCaseLine(int action);
std::string TeskDecodeDoActionCaseLine(int action);

// The verdict on an action answer. The action judged is the one echoed in answer byte 3.
struct TeskActionVerdict {
    bool decoded = false;       // long enough, its action known and the one sent: apply its data
    bool result = false;        // DoAction's result
    bool lockRefresh = false;   // raise the manager's lock refresh
    std::string errorLine;      // registered when not empty
    const TeskActionInfo* entry = nullptr;
};
// requested: the action sent. An echo of another action is a failure with the decoder's line.
TeskActionVerdict JudgeActionAnswer(int requested, AnswerBytes answer);

} // namespace tesk
