// libFuzzer entry: cmake -DTESK_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ builds HeaderResolver_fuzz.
#include "SettingsFileRig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!tesk::test::FuzzHeaderResolver(data, size)) std::abort();
    return 0;
}
