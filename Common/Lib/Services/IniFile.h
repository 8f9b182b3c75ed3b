#pragma once
// The one INI reader and writer of the program: its own settings, the settings files and the port
// table's store. Sections and keys are found without regard to case and values are trimmed. A
// rewrite keeps everything it did not change where it was: the text before the first section,
// the order of sections and keys, comments and lines it cannot read. Reading accepts CR LF line
// ends and a UTF-8 byte-order mark; files are written as UTF-8 with the line ends they were read
// with, always through a temporary file in the same folder, so a failed write leaves the old file.
// Sections and keys are indexed by their lower-case names, so reading and writing are linear in
// the size of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesk {

// Any INI file the program writes stays far below this; a larger one is refused unread.
inline constexpr size_t kMaxIniFileBytes = size_t{4} << 20;

class TIniFile {
public:
    TIniFile() = default;
    // Reads the file; a missing file reads as empty.
    explicit TIniFile(const std::string& fileName);

    // Replaces the content with the file's (empty when it is missing). False, with the reason in
    // error, when an existing file cannot be read (a folder, no permission, larger than
    // kMaxIniFileBytes); the content is then empty. Never throws for a file it cannot read.
    bool LoadFromFile(const std::string& fileName, std::string* error = nullptr);
    void SetText(std::string_view text);
    std::string Text() const;
    // Writes Text() to a temporary file beside fileName and renames it over fileName. A file
    // without any write permission bit is read-only and is not replaced. False, with the reason
    // in error, when the file could not be written; the old file is then as it was.
    bool SaveToFile(const std::string& fileName, std::string* error = nullptr) const;
    // The file of the constructor or of the last LoadFromFile.
    const std::string& FileName() const { return FFileName; }
    // SaveToFile(FileName()).
    bool UpdateFile(std::string* error = nullptr) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Section names in file order; a name that appears twice is listed once.
    std::vector<std::string> Sections() const;
    // The keys of a section in file order.
    std::vector<std::string> Keys(std::string_view section) const;

    // A key given more than once in a section reads as its first value.
    std::string ReadString(std::string_view section, std::string_view key, const std::string& defaultValue) const;
    // Decimal, or hexadecimal after "$"; anything else, or a number out of range, gives the
    // default.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // Not zero is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Changes the key's first value, else adds the key at the end of the section, else adds the
    // section at the end. Line breaks in a value become blanks, so the file's structure holds.
    // Throws std::invalid_argument for a section or key name that could not be read back.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // Written as 1 and 0.
    void WriteBool(std::string_view section, std::string_view key, bool value);

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

private:
    struct Line {
        std::string Raw;   // the line as read (without its line end), or as composed
        std::string Key;   // empty: not a key line (comment, blank, junk)
        std::string Value;
    };
    struct Section {
        std::string Name;
        std::vector<Line> Lines; // the header line is not among them
        std::string Header;      // the header as read
        // Lower-case key -> its first line in Lines.
        std::unordered_map<std::string, size_t> KeyIndex;
        void IndexKeys();
    };

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    const Line* FindKey(std::string_view section, std::string_view key) const;
    void IndexSections();

    // Lower-case section name -> its first place in FSections.
    std::unordered_map<std::string, size_t> FSectionIndex;
    std::string FFileName;
    std::vector<Line> FPreamble; // text before the first section
    std::vector<Section> FSections;
    bool FCrLf = false;
};

} // namespace tesk
