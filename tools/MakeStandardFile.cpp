// Writes the standard settings file from the controller's standard values (run by the build).
#include <cstdio>
#include <string>

#include "Application/core/StandardFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!tesk::WriteStandardSettingsFile(argv[1], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
