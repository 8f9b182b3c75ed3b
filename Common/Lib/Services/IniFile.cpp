/*
 * Holds an INI file as its lines, so that a rewrite reproduces every line it did not change.
 * SetText splits the text into a preamble and sections of raw lines, parses key lines, then builds
 * two lower-case indexes: section name to its first place in FSections, and key to its first line
 * in each section. All lookups go through those indexes, so the first of any duplicate wins.
 * WriteString, DeleteKey and EraseSection edit the lines and keep the indexes in step, and Text
 * joins the raw lines back with the line end the text was read with.
 */
#include "Services/IniFile.h"

#include "Services/Conversions.h"
#include "Services/FileAccess.h"
#include "Services/Format.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tesk {

namespace {

// Blanks and control characters, as the platform's own Trim.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Folds only ASCII letters, like LowerCase below, so both agree on which names match.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) { LoadFromFile(fileName); }

// Content is cleared before the read, so both a missing and an unreadable file leave an empty
// object, with FFileName still set for UpdateFile.
bool TIniFile::LoadFromFile(const std::string& fileName, std::string* error) {
    FFileName = fileName;
    SetText({});
    std::string bytes;
    std::string reason;
    switch (ReadFileBytes(fileName, kMaxIniFileBytes, bytes, reason)) {
    case TFileRead::Missing:
        return true;
    case TFileRead::Failed:
        if (error) *error = reason;
        return false;
    case TFileRead::Ok:
        break;
    }
    SetText(bytes);
    return true;
}

// Every line is kept whole in Raw. A final line without a line end is still read, and text ending
// in a line end adds no empty last line, so Text() gives back the same text.
void TIniFile::SetText(std::string_view text) {
    FPreamble.clear();
    FSections.clear();
    FCrLf = false;
    // A mark written twice would come back as a first line's junk after a rewrite.
    while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // One CR-ended line is enough to switch the whole file to CR LF on output.
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            FCrLf = true;
        }
        std::string_view body = Trimmed(raw);
        // Only the text between the bracket and the first ']' names the section, trimmed: "[ Port
        // ] ; x" names "Port", and the rest survives only in Header. A '[' line without ']' falls
        // through as an ordinary line.
        if (body.size() >= 2 && body.front() == '[') {
            size_t close = body.find(']');
            if (close != std::string_view::npos) {
                FSections.push_back(Section{std::string(Trimmed(body.substr(1, close - 1))), {}, std::string(raw), {}});
                continue;
            }
        }
        Line line{std::string(raw), {}, {}};
        size_t eq = body.find('=');
        // A line such as "=x" gets an empty Key, so the indexes, Keys and the writers all treat it
        // as a plain line.
        if (eq != std::string_view::npos && body.front() != ';' && body.front() != '#') {
            line.Key = std::string(Trimmed(body.substr(0, eq)));
            line.Value = std::string(Trimmed(body.substr(eq + 1)));
        }
        (FSections.empty() ? FPreamble : FSections.back().Lines).push_back(std::move(line));
    }
    // Indexes are built only after every line is placed, because building them during the parse
    // would hold positions that later pushes could still shift.
    for (Section& section : FSections) section.IndexKeys();
    IndexSections();
}

void TIniFile::Section::IndexKeys() {
    KeyIndex.clear();
    for (size_t i = 0; i < Lines.size(); ++i)
        if (!Lines[i].Key.empty()) KeyIndex.try_emplace(LowerCase(Lines[i].Key), i);
}

void TIniFile::IndexSections() {
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i) FSectionIndex.try_emplace(LowerCase(FSections[i].Name), i);
}

std::string TIniFile::Text() const {
    const char* eol = FCrLf ? "\r\n" : "\n";
    std::string out;
    // Every line, the last included, gets a line end, matching the splitting in SetText.
    for (const Line& l : FPreamble) out.append(l.Raw).append(eol);
    for (const Section& s : FSections) {
        out.append(s.Header).append(eol);
        for (const Line& l : s.Lines) out.append(l.Raw).append(eol);
    }
    return out;
}

bool TIniFile::SaveToFile(const std::string& fileName, std::string* error) const {
    std::string reason;
    const bool ok = ReplaceFileContents(fileName, Text(), reason);
    if (!ok && error) *error = reason;
    return ok;
}

bool TIniFile::UpdateFile(std::string* error) const { return SaveToFile(FFileName, error); }

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
    // Forwards to the const lookup, so both overloads always agree.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// A section given twice is read and written in its first place; the later ones stay as they are.
const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    const auto it = FSectionIndex.find(LowerCase(Trimmed(name)));
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

const TIniFile::Line* TIniFile::FindKey(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const auto it = s->KeyIndex.find(LowerCase(Trimmed(key)));
    return it == s->KeyIndex.end() ? nullptr : &s->Lines[it->second];
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : FSections)
        if (FindSection(s.Name) == &s) names.push_back(s.Name);
    return names;
}

std::vector<std::string> TIniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->Lines)
            if (!l.Key.empty()) keys.push_back(l.Key);
    return keys;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string& defaultValue) const {
    const Line* l = FindKey(section, key);
    return l ? l->Value : defaultValue;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const Line* l = FindKey(section, key);
    if (!l) return defaultValue;
    // A value the conversion rejects gives the default, the same as a missing key.
    return TryStringToInt(l->Value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default goes through ReadInteger as 1 or 0, so ReadBool's result is decided by the
    // stored number, where any nonzero value is true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trimmed(section);
    key = Trimmed(key);
    // These checks reject names that SetText would parse differently. A ']' would cut the section
    // name short, and a key with '=' or a leading '[', ';' or '#' would not read back as this key.
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
        throw std::invalid_argument(Format("Invalid INI section name \"%s\"", {section}));
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';' || key.front() == '#')
        throw std::invalid_argument(Format("Invalid INI key \"%s\" in section %s", {key, section}));
    std::string clean(Trimmed(value));
    std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    Line line{std::string(key) + "=" + clean, std::string(key), clean};

    Section* s = FindSection(section);
    if (!s) {
        // The index gets the new entry's position, the current size, before the push, so the two
        // stay in step.
        FSectionIndex.try_emplace(LowerCase(section), FSections.size());
        FSections.push_back(Section{std::string(section), {}, "[" + std::string(section) + "]", {}});
        s = &FSections.back();
    }
    std::string lowerKey = LowerCase(key);
    if (const auto it = s->KeyIndex.find(lowerKey); it != s->KeyIndex.end()) {
        Line& l = s->Lines[it->second];
        // The whole line is rebuilt, so anything after the old value on that line is gone.
        l.Raw = l.Key + "=" + clean; // keeps the key's spelling as the file has it
        l.Value = clean;
        return;
    }
    // After the section's last key, so trailing blank lines keep separating the sections. Only
    // blank lines follow that place, so no indexed key moves.
    auto last = std::find_if(s->Lines.rbegin(), s->Lines.rend(), [](const Line& l) { return !Trimmed(l.Raw).empty(); });
    // Example: Lines "a=1", "", "" finds "a=1", so base() is index 1 and the new key lands at 1,
    // before the blanks. In an empty or all-blank section, base() is begin and the key goes first.
    const auto at = s->Lines.insert(last.base(), std::move(line));
    s->KeyIndex.emplace(std::move(lowerKey), static_cast<size_t>(at - s->Lines.begin()));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(section);
    if (!s) return;
    key = Trimmed(key);
    // Removes every line of that key, repeats included. Erasing shifts later positions, so the
    // whole key index is rebuilt.
    if (std::erase_if(s->Lines, [key](const Line& l) { return !l.Key.empty() && SameText(l.Key, key); }) > 0)
        s->IndexKeys();
}

void TIniFile::EraseSection(std::string_view section) {
    section = Trimmed(section);
    // Every section of that name goes, repeats included, and the section index is rebuilt because
    // positions shift.
    if (std::erase_if(FSections, [section](const Section& s) { return SameText(s.Name, section); }) > 0)
        IndexSections();
}

} // namespace tesk
