/*
 * Fills TVersionInfo from the version block compiled into the program, but only when ExeName is
 * empty or names the running program; for any other file Execute returns without changing
 * anything. IsRunningProgram decides this by comparing canonical paths, so a link or a relative
 * name that leads to the same program file still matches.
 */
#include "Services/VersionInfo.h"

#include "Services/Common.h"
#include "Services/Resources.h"

#include <filesystem>

namespace tesk {

namespace {

bool IsRunningProgram(const std::string& file) {
    if (file.empty()) return true;
    std::error_code ec;
    const auto self = std::filesystem::canonical(ExecutableDir() + ExecutableName(), ec);
    // If the program's own path cannot be resolved, no file counts as the running one.
    if (ec) return false;
    const auto other = std::filesystem::canonical(file, ec);
    return !ec && other == self;
}

} // namespace

void TVersionInfo::Execute() {
    if (!IsRunningProgram(ExeName)) return;
    const TProgramVersionInfo& block = ProgramVersionInfo();
    *this = TVersionInfo{};
    ExeName = ExecutableDir() + ExecutableName();
    FileDescription = block.FileDescription;
    FileVersion = block.FileVersion;
    InternalName = block.InternalName;
    ProductName = block.ProductName;
    ProductVersion = block.ProductVersion;
}

} // namespace tesk
