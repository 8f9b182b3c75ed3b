#include "FuzzOBDCodeLists.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "Application/core/Custom.h"
#include "Services/Common.h"
#include "Services/Resources.h"
#include "TestFolder.h"

namespace tesk {

namespace {

void WriteScrambledFile(const std::filesystem::path& path, std::string text) {
    CryptStream(text);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

void FuzzOBDCodeLists(const uint8_t* data, size_t size) {
    // One folder for the process: the files are rewritten for every input.
    static const std::filesystem::path folder = NewTestFolder("tesk-fuzz-obd-");
    static TCommon common;
    common.SetLanguage("en");
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first byte splits the rest between the texts and the list.
    const size_t split = size > 0 ? std::min<size_t>(size - 1, data[0] * size / 256) : 0;
    WriteScrambledFile(folder / "OBD-Codes-en.lng", size > 0 ? input.substr(1, split) : std::string());
    WriteScrambledFile(folder / "OBD-Codes-List.lng", size > 0 ? input.substr(1 + split) : std::string());

    TCustom custom(common);
    custom.SetResourceDir(folder.string() + "/");
    custom.LoadOBDErrorCodes();
    for (const std::string& code : custom.OBDErrorCodesList()) {
        if (code.size() != 5) __builtin_trap(); // the list holds codes of five characters only
        (void)custom.ExplainOBDErrorCode(code, true);
        (void)custom.ExplainOBDErrorCode(code, false);
        const uint16_t encoded = TCustom::EncodeOBDTroubleCodes(code);
        const std::string decoded = TCustom::DecodeOBDTroubleCodes(static_cast<uint8_t>(encoded >> 8),
                                                                   static_cast<uint8_t>(encoded & 0xFF));
        // A code that encodes at all decodes back to itself.
        if (encoded != 0 && decoded != code) __builtin_trap();
    }
    // Any two bytes decode to a code that encodes back to them.
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const std::string code = TCustom::DecodeOBDTroubleCodes(data[i], data[i + 1]);
        (void)custom.ExplainOBDErrorCode(code, true);
        if (TCustom::EncodeOBDTroubleCodes(code) != (data[i] << 8 | data[i + 1]) && (data[i] | data[i + 1]) != 0)
            __builtin_trap();
    }
}

} // namespace tesk
