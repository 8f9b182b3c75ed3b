// libFuzzer entry: cmake -DTESK_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ builds OBDCodeLists_fuzz.
#include "FuzzOBDCodeLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tesk::FuzzOBDCodeLists(data, size);
    return 0;
}
