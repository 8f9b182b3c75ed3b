#pragma once
// Whole-file reads and writes for the program's own files (INI, settings, recordings). They work
// on the descriptor, so nothing throws for a folder or an unreadable file: every failure comes
// back as a reason the caller shows. Writes go to a temporary file beside the target and are
// renamed over it, so a failure never destroys the old file.
#include <cstddef>
#include <string>
#include <string_view>

namespace tesk {

enum class TFileRead { Ok, Missing, Failed };

// Reads the whole file into bytes when it holds at most maxBytes. Missing: there is no such file
// (bytes empty), or a part of its path is not a folder. Failed: error says why ("Cannot open F: Is a directory", "F is too large ...").
TFileRead ReadFileBytes(const std::string& fileName, size_t maxBytes, std::string& bytes, std::string& error);

// The reason text for a file without any write permission bit, which no writer replaces.
std::string ReadOnlyFileText(const std::string& fileName);

// A file's new contents written a piece at a time to a temporary file beside it, and renamed
// over it by Commit; a link is followed, the file it leads to keeps its permissions. A read-only
// file is refused. Until Commit succeeds the old file is as it was; a replacement not committed
// leaves no temporary file behind. The first failure is kept as the reason the caller shows.
class TFileReplacement {
public:
    explicit TFileReplacement(const std::string& fileName);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    bool Ok() const { return FError.empty(); }
    const std::string& Error() const { return FError; }
    // Nothing is written after a failure.
    bool Write(std::string_view data);
    // Renames the written file over the target; false with the reason in Error.
    bool Commit();

private:
    bool Fail(std::string reason);
    std::string FFileName;
    std::string FTarget;
    std::string FTemp;
    int FFd = -1;
    unsigned FMode = 0644;
    std::string FError;
};

// Writes data through a TFileReplacement. False, with the reason in error, when the file was not
// written: the old file is then as it was.
bool ReplaceFileContents(const std::string& fileName, std::string_view data, std::string& error);

} // namespace tesk
