// libFuzzer entry: cmake -DTESK_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ builds PageRules_fuzz.
#include "FuzzPageRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tesk::FuzzPageRules(data, size);
    return 0;
}
