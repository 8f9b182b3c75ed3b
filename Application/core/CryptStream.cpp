/*
 * Reads a scrambled text file whole into memory, unscrambles it with CryptStream, and hands the
 * bytes to SplitTextLines, which cuts the text into lines at each line end.
 */
#include "Application/core/CryptStream.h"

#include "Services/Resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tesk {

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        size_t next = end + 1;
        // CR LF counts as a single line end, but two CRs in a row do not: "a\r\nb" gives "a", "b",
        // while "a\r\rb" gives "a", "", "b".
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.remove_prefix(next);
    }
    return lines;
}

bool LoadCryptedStringList(const std::string& fileName, std::vector<std::string>& lines) {
    lines.clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    // A missing file, or one whose size cannot be read, fails here before any read; lines was
    // already cleared.
    if (ec || size > kMaxCryptedFileSize) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a read error after opening fails; reaching the end of the file is the normal way out of
    // the read.
    if (in.bad()) return false;
    CryptStream(data);
    lines = SplitTextLines(data);
    return true;
}

} // namespace tesk
