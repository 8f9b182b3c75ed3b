#pragma once
// The built-in list of trouble codes that automatic clearing may be set up for.
#include <span>

namespace tesk {

inline constexpr int kOBDBuiltinCodeCount = 195;

std::span<const char* const> OBDBuiltinCodes();

} // namespace tesk
