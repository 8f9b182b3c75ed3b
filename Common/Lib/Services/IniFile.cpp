#include "Services/IniFile.h"

#include "Services/Conversions.h"
#include "Services/Format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tesk {

namespace {

namespace fs = std::filesystem;

// Blanks and control characters, as the platform's own Trim.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string ErrnoText(const std::string& what, const std::string& file) {
    return Format("%s %s: %s", {what, file, std::strerror(errno)});
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) { LoadFromFile(fileName); }

bool TIniFile::LoadFromFile(const std::string& fileName, std::string* error) {
    FFileName = fileName;
    SetText({});
    std::error_code ec;
    if (!fs::exists(fileName, ec)) return true;
    std::ifstream in(fileName, std::ios::binary);
    if (!in.is_open()) {
        if (error) *error = ErrnoText("Cannot open", fileName);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = Format("Cannot read %s", {fileName});
        return false;
    }
    SetText(text);
    return true;
}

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
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            FCrLf = true;
        }
        std::string_view body = Trimmed(raw);
        if (body.size() >= 2 && body.front() == '[') {
            size_t close = body.find(']');
            if (close != std::string_view::npos) {
                FSections.push_back(Section{std::string(Trimmed(body.substr(1, close - 1))), {}, std::string(raw)});
                continue;
            }
        }
        Line line{std::string(raw), {}, {}};
        size_t eq = body.find('=');
        if (eq != std::string_view::npos && body.front() != ';' && body.front() != '#') {
            line.Key = std::string(Trimmed(body.substr(0, eq)));
            line.Value = std::string(Trimmed(body.substr(eq + 1)));
        }
        (FSections.empty() ? FPreamble : FSections.back().Lines).push_back(std::move(line));
    }
}

std::string TIniFile::Text() const {
    const char* eol = FCrLf ? "\r\n" : "\n";
    std::string out;
    for (const Line& l : FPreamble) out.append(l.Raw).append(eol);
    for (const Section& s : FSections) {
        out.append(s.Header).append(eol);
        for (const Line& l : s.Lines) out.append(l.Raw).append(eol);
    }
    return out;
}

bool TIniFile::SaveToFile(const std::string& fileName, std::string* error) const {
    std::string reason;
    auto fail = [&reason](std::string text) {
        if (reason.empty()) reason = std::move(text);
        return false;
    };
    // Through a link the file it leads to is replaced, not the link.
    std::error_code ec;
    std::string target = fs::is_symlink(fileName, ec) ? fs::weakly_canonical(fileName, ec).string() : fileName;
    if (target.empty()) target = fileName;
    mode_t mode = 0644;
    struct stat old {};
    bool ok = true;
    if (::stat(target.c_str(), &old) == 0) {
        // Renaming would replace a read-only file even where writing it is refused.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ok = fail(Format("%s is read-only", {fileName}));
        mode = old.st_mode & 07777;
    }
    std::string temp = target + ".XXXXXX";
    int fd = ok ? ::mkstemp(temp.data()) : -1;
    if (ok && fd < 0) ok = fail(ErrnoText("Cannot create a temporary file for", fileName));
    if (fd >= 0) {
        if (!WriteAll(fd, Text())) ok = fail(ErrnoText("Cannot write", temp));
        if (ok && ::fchmod(fd, mode) != 0) ok = fail(ErrnoText("Cannot set the permissions of", temp));
        if (ok && ::fsync(fd) != 0) ok = fail(ErrnoText("Cannot write", temp));
        if (::close(fd) != 0 && ok) ok = fail(ErrnoText("Cannot write", temp));
        if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = fail(ErrnoText("Cannot replace", fileName));
        if (!ok) ::unlink(temp.c_str());
    }
    if (!ok && error) *error = reason;
    return ok;
}

bool TIniFile::UpdateFile(std::string* error) const { return SaveToFile(FFileName, error); }

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// A section given twice is read and written in its first place; the later ones stay as they are.
const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    name = Trimmed(name);
    for (const Section& s : FSections)
        if (SameText(s.Name, name)) return &s;
    return nullptr;
}

const TIniFile::Line* TIniFile::FindKey(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    key = Trimmed(key);
    for (const Line& l : s->Lines)
        if (!l.Key.empty() && SameText(l.Key, key)) return &l;
    return nullptr;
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
    return TryStringToInt(l->Value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trimmed(section);
    key = Trimmed(key);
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
        FSections.push_back(Section{std::string(section), {}, "[" + std::string(section) + "]"});
        s = &FSections.back();
    }
    for (Line& l : s->Lines)
        if (!l.Key.empty() && SameText(l.Key, key)) {
            l.Raw = l.Key + "=" + clean; // keeps the key's spelling as the file has it
            l.Value = clean;
            return;
        }
    // After the section's last key, so trailing blank lines keep separating the sections.
    auto last = std::find_if(s->Lines.rbegin(), s->Lines.rend(), [](const Line& l) { return !Trimmed(l.Raw).empty(); });
    s->Lines.insert(last.base(), std::move(line));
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
    std::erase_if(s->Lines, [key](const Line& l) { return !l.Key.empty() && SameText(l.Key, key); });
}

void TIniFile::EraseSection(std::string_view section) {
    section = Trimmed(section);
    std::erase_if(FSections, [section](const Section& s) { return SameText(s.Name, section); });
}

} // namespace tesk
