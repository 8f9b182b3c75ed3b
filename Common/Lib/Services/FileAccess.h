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

// Writes data to a temporary file beside fileName and renames it over fileName; a link is
// followed, the file it leads to keeps its permissions. A read-only file is refused. False, with
// the reason in error, when the file was not written: the old file is then as it was.
bool ReplaceFileContents(const std::string& fileName, std::string_view data, std::string& error);

} // namespace tesk
