// libFuzzer entry: cmake -DTESK_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ builds SettingsFile_fuzz.
#include "SettingsFileRig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!tesk::test::FuzzSettingsFile(data, size)) std::abort();
    return 0;
}
