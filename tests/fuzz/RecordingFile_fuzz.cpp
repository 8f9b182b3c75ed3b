// libFuzzer entry: cmake -DTESK_BUILD_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ builds RecordingFile_fuzz.
// Seed it with tests/Common/Lib/Recorder/fixtures.
#include "FuzzRecordingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tesk::FuzzRecordingReader(data, size);
    return 0;
}
