/*
 * Builds the program's folder paths from the /proc/self/exe link and the XDG environment
 * variables, and scrambles buffers in place. The resource paths stack up: the executable folder,
 * then "Resource/", then an underscore-prefixed file name. The scrambler XORs each byte with a
 * mask chosen by the byte's position in its block.
 */
#include "Services/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tesk {

std::string ExecutableDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link can't be read, the fallback "./" makes every resource path relative to the
    // working folder instead.
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

std::string ExecutableName() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("TeskKova") : exe.filename().string();
}

namespace {

std::string XdgHome(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // A relative or empty variable is ignored. Without HOME the fallback starts at ".", giving
    // e.g. "./.config".
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + fallbackBelowHome;
}

} // namespace

std::string UserConfigHome() { return XdgHome("XDG_CONFIG_HOME", "/.config"); }

std::string UserDataHome() { return XdgHome("XDG_DATA_HOME", "/.local/share"); }

std::string ProgramConfigDir(const std::string& productName) { return UserConfigHome() + "/" + productName + "/"; }

std::string AppRelativeResourcesDir() {
    return ExecutableDir() + "Resource/";
}

std::string AppRelativeResourcePath(const std::string& fileName) {
    return AppRelativeResourcesDir() + "_" + fileName;
}

std::string LangImagePath(const std::string& languageCode, const std::string& fileNamePart,
                          const std::string& fileExt) {
    // LangImagePath("it", "Logo", ".png") gives "<exe dir>Resource/_it_Logo.png", and an empty
    // language code gives "<exe dir>Resource/__Logo.png".
    return AppRelativeResourcePath(languageCode + "_" + fileNamePart + fileExt);
}

namespace {

constexpr size_t kCryptBlockSize = 1024;

uint8_t CryptMask(size_t position) {
    auto p = static_cast<uint32_t>(position);
    return static_cast<uint8_t>((p * 0x9Du + 0x3Bu) ^ (p >> 3) ^ 0xA5u);
}

} // namespace

void CryptStream(std::span<uint8_t> data) {
    // The mask repeats per block: byte 1030 gets the same mask as byte 6 (1030 % 1024).
    for (size_t i = 0; i < data.size(); ++i) data[i] ^= CryptMask(i % kCryptBlockSize);
}

void CryptStream(std::string& data) {
    CryptStream(std::span<uint8_t>(reinterpret_cast<uint8_t*>(data.data()), data.size()));
}

} // namespace tesk
