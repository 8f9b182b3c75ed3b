#pragma once
// Reading the program's scrambled text files (the OBD trouble-code lists): the whole file is
// unscrambled with the common services' CryptStream and split into lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

// Larger files are not code lists; reading one would only eat memory.
inline constexpr size_t kMaxCryptedFileSize = 16u * 1024u * 1024u;

// The lines of an unscrambled text: LF, CR LF and lone CR end a line; a UTF-8 byte-order mark at
// the start is dropped; a last line without an end is kept, an empty last one is not.
std::vector<std::string> SplitTextLines(std::string_view text);

// Replaces lines with the lines of the unscrambled file. A missing, unreadable or oversized file
// clears lines and gives false.
bool LoadCryptedStringList(const std::string& fileName, std::vector<std::string>& lines);

} // namespace tesk
