#pragma once
// A folder of a test's own for its links and files.
#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace tesk {

// A new folder under the temporary folder, named by the prefix, the process and a counter, so
// that tests running side by side never share one.
inline std::filesystem::path NewTestFolder(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    auto folder = std::filesystem::temp_directory_path() /
                  (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace tesk
