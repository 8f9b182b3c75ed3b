/*
 * Parses arbitrary bytes as an INI file, reads every key as integer and boolean, and returns true
 * only if reparsing the text gives the same text and values and writing one key changes no other
 * value.
 */
#include "FuzzIniFile.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "Services/IniFile.h"

namespace tesk {

namespace {

// Every value as the reader sees it, by lower-cased section and key.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::map<std::pair<std::string, std::string>, std::string> Values(const TIniFile& ini) {
    std::map<std::pair<std::string, std::string>, std::string> values;
    for (const auto& section : ini.Sections())
        for (const auto& key : ini.Keys(section))
            values.emplace(std::make_pair(Lower(section), Lower(key)), ini.ReadString(section, key, "\x01" "default"));
    return values;
}

} // namespace

bool FuzzIniFile(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    TIniFile ini;
    ini.SetText(input);
    for (const auto& section : ini.Sections())
        for (const auto& key : ini.Keys(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
        }

    TIniFile again;
    again.SetText(ini.Text());
    if (again.Text() != ini.Text() || Values(again) != Values(ini)) return false;

    auto before = Values(ini);
    const auto sections = ini.Sections();
    // Falls back to Fuzz when there is no section or the first one has an empty name.
    std::string section = sections.empty() || sections.front().empty() ? std::string("Fuzz") : sections.front();
    const std::string value = input.substr(0, 16);
    try {
        ini.WriteString(section, "FuzzKey", value);
    } catch (const std::invalid_argument&) {
        // A section name that could never be written (a CR inside it): write a plain one.
        section = "Fuzz";
        ini.WriteString(section, "FuzzKey", value);
    }
    TIniFile written;
    written.SetText(ini.Text());
    // Different defaults on each side keep a key missing from both from comparing equal.
    if (written.ReadString(section, "FuzzKey", "\x01" "missing") != ini.ReadString(section, "FuzzKey", "\x02" "missing"))
        return false;
    auto after = Values(written);
    const auto target = std::make_pair(Lower(section), std::string("fuzzkey"));
    // Dropping the written key from both snapshots makes the comparison check that every other
    // value survived the write.
    before.erase(target);
    after.erase(target);
    return after == before;
}

} // namespace tesk
