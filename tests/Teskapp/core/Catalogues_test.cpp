// The translation catalogues: every text the program hands to a translation has an entry in each
// shipped catalogue of its text domain (locale/<domain>/*.po), and every catalogue passes msgfmt's
// checks (format specifiers included). Texts come from the sources (the translation calls, the
// helpers that translate their argument, the texts marked N_ for a later translation) and from the
// program's own tables (actions, ribbon, menus, variables, long descriptions). A failure names the
// place of each missing text and the catalogue; TESK_DUMP_TEXTS=<file> writes them as templates.
#include "TestPaths.h"
#include "AIO/AIOUIState.h"
#include "Application/core/ControllerHelpers.h"
#include "Application/core/MainWindowLayout.h"
#include "OBD/OBDUIState.h"
#include "Teskapp/core/ColorSession.h"
#include "Teskapp/core/ExtraHints.h"
#include "Teskapp/core/StatusRules.h"
#include "Tesk/TeskCatalogues.h"
#include "Tesk/TeskUIState.h"
#include "Widgets/core/LinearCorrections.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = TESK_SOURCE_DIR;

std::string Unescape(const std::string& quoted) {
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\' || i + 1 == quoted.size()) {
            out += quoted[i];
            continue;
        }
        const char c = quoted[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// One entry of a .po or .pot file: its translation and the first place it comes from (a .pot's
// "#: file:line" reference).
struct TCatalogueEntry {
    std::string str;
    std::string where;
};

// msgid -> entry of a .po or .pot file (header and fuzzy entries left out); an entry with a
// context is keyed as gettext keys it, context EOT msgid.
std::map<std::string, TCatalogueEntry> ReadCatalogue(const fs::path& path) {
    std::map<std::string, TCatalogueEntry> entries;
    std::ifstream in(path);
    std::string line, context, id, str, where, * into = nullptr;
    bool fuzzy = false;
    auto flush = [&] {
        if (!id.empty() && !fuzzy) entries[context.empty() ? id : context + '\004' + id] = {str, where};
        context.clear();
        id.clear();
        str.clear();
        where.clear();
        into = nullptr;
        fuzzy = false;
    };
    auto start = [&](std::string* field) {
        const bool wasFuzzy = fuzzy;
        const std::string wasWhere = where;
        // A msgid right after its msgctxt belongs to the same entry.
        if (!(field == &id && into == &context)) flush();
        fuzzy = wasFuzzy;
        where = wasWhere;
        into = field;
    };
    while (std::getline(in, line)) {
        if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) fuzzy = true;
        if (line.rfind("#: ", 0) == 0 && where.empty()) where = line.substr(3, line.find(' ', 3) - 3);
        if (line.rfind("msgctxt ", 0) == 0) {
            start(&context);
            line = line.substr(8);
        } else if (line.rfind("msgid ", 0) == 0) {
            start(&id);
            line = line.substr(6);
        } else if (line.rfind("msgstr ", 0) == 0) {
            into = &str;
            line = line.substr(7);
        } else if (line.empty() || line[0] != '"') {
            if (line.empty() && into == &str) flush();
            continue;
        }
        if (into && line.size() >= 2) *into += Unescape(line.substr(1, line.size() - 2));
    }
    flush();
    return entries;
}

// Text -> where it comes from (file:line of the source, or the table it is taken from).
using TTexts = std::map<std::string, std::string>;

void AddText(TTexts& texts, const std::string& text, const std::string& where) { texts.emplace(text, where); }

// The translation functions and the helpers that hand their argument to one, as xgettext keywords
// ("name:argument", "c" for a message context). A helper whose name means something else
// elsewhere is read only in the sources that define it.
struct TKeywords {
    const char* sources; // folders or files, relative to the source tree
    std::vector<std::string> keywords;
};
const TKeywords kKeywords[] = {
    {"Common Devices Application Teskapp Pages Widgets TeskKova",
     {"_", "N_", "Translate", "Tr", "TranslateContext:1c,2"}},
    // The pages' own short forms.
    {"Pages", {"T"}},
    {"Pages/core/AutoSetupRules.cpp", {"Unrecognized"}},
    {"Pages/PageOBDAdaptation.cpp Pages/core/OBDAdaptationRules.cpp", {"MakeGrid:2", "OBDAdaptRangeText"}},
    {"Pages/PageModel.cpp Pages/PageWorkshop.cpp", {"Label:2"}},
    {"Pages/PageConfig.cpp", {"label", "row", "catalogueRow", "pictureButton:2"}},
    {"Pages/PageDiagnosticOtherTests.cpp", {"ResetCounter:2"}},
    {"Pages/PageMap.cpp", {"Check:2"}},
    {"Pages/PageOBDLiveData.cpp", {"group:2"}},
    {"Pages/PageOBDTroubleCodes.cpp", {"memo:2"}},
    {"Application/ui/QtViewDialog.cpp Pages/SettingsDialog.cpp Pages/DlgAutoSetup.cpp", {"button:2"}},
    {"Teskapp/core/StatusRules.cpp", {"OnPort"}},
    {"Teskapp/source/DlgReadings.cpp", {"Group:2"}},
    {"Teskapp/source/DlgPanelConfig.cpp", {"text:2", "label:2", "emplace_back:2"}},
    {"Widgets/CtlCorrectionsMap.cpp", {"Text"}},
};

// xgettext takes only the first text of a choice, _(low ? "LOW Pcol" : "HIGH Pcol"): this reads
// every text of a choice that is a keyword's argument (at its own level, not inside a nested call).
void AddChoiceTexts(const fs::path& root, const std::string& rel, const std::vector<std::string>& keywords,
                    TTexts& texts) {
    std::ifstream in(root / rel);
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, int> argumentOf;
    for (const std::string& k : keywords) {
        if (k.find('c') != std::string::npos) continue; // a context's texts are never chosen
        const size_t colon = k.find(':');
        argumentOf[k.substr(0, colon)] = colon == std::string::npos ? 1 : std::stoi(k.substr(colon + 1));
    }
    auto lineAt = [&](size_t pos) { return 1 + std::count(src.begin(), src.begin() + static_cast<long>(pos), '\n'); };
    // Skips a comment or a string or character literal at i (returns false when there is none).
    auto skip = [&](size_t& i, std::string* literal) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) i = src.size();
            return true;
        }
        if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            i = i == std::string::npos ? src.size() : i + 2;
            return true;
        }
        if (src[i] != '"' && src[i] != '\'') return false;
        const char quote = src[i];
        size_t j = i + 1;
        while (j < src.size() && src[j] != quote) j += src[j] == '\\' ? 2 : 1;
        if (literal && quote == '"') *literal += Unescape(src.substr(i + 1, j - i - 1));
        i = std::min(j + 1, src.size());
        return true;
    };
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i < src.size();) {
        if (skip(i, nullptr)) continue;
        if (!isWord(src[i]) || (i > 0 && isWord(src[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < src.size() && isWord(src[end])) ++end;
        const std::string word = src.substr(i, end - i);
        const bool member = i > 0 && (src[i - 1] == '.' || src[i - 1] == '>');
        i = end;
        const auto keyword = argumentOf.find(word);
        if (keyword == argumentOf.end() || member) continue;
        while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
        if (i == src.size() || src[i] != '(') continue;
        // The argument's texts at its own level, each run of adjacent literals one text.
        int depth = 0, argument = 1;
        bool choice = false, joined = false;
        std::vector<std::pair<std::string, size_t>> found;
        for (++i; i < src.size(); ) {
            std::string literal;
            const size_t at = i;
            if (skip(i, &literal)) {
                if (depth != 0 || argument != keyword->second || src[at] != '"') continue;
                if (joined) found.back().first += literal;
                else found.emplace_back(literal, at);
                joined = true;
                continue;
            }
            const char c = src[i++];
            if (!std::isspace(static_cast<unsigned char>(c))) joined = false;
            if (c == '(' || c == '[' || c == '{') ++depth;
            else if ((c == ')' || c == ']' || c == '}') && depth-- == 0) break;
            else if (c == ',' && depth == 0) ++argument;
            else if (c == '?' && depth == 0 && argument == keyword->second) choice = true;
        }
        if (choice)
            for (const auto& [text, at] : found) AddText(texts, text, rel + ":" + std::to_string(lineAt(at)));
    }
}

// The texts the sources hand to a translation, with the place of each.
TTexts SourceTexts() {
    TTexts texts;
    for (const TKeywords& run : kKeywords) {
        const fs::path pot = fs::temp_directory_path() / ("tesk-texts-" + std::to_string(::getpid()) + ".pot");
        const fs::path list = fs::temp_directory_path() / ("tesk-texts-" + std::to_string(::getpid()) + ".list");
        std::string keywords;
        for (const std::string& k : run.keywords) keywords += " -k" + k;
        std::string command = "cd '" + kSource.string() + "' && find " + run.sources +
                              " \\( -name '*.cpp' -o -name '*.h' \\) 2>/dev/null | sort > '" + list.string() +
                              "' && xgettext --from-code=UTF-8 -C --no-wrap" + keywords + " -f '" + list.string() +
                              "' -o '" + pot.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "xgettext failed (is gettext installed?): " << command;
            return {};
        }
        for (const auto& [id, entry] : ReadCatalogue(pot)) AddText(texts, id, entry.where);
        std::ifstream files(list);
        for (std::string rel; std::getline(files, rel);) AddChoiceTexts(kSource, rel, run.keywords, texts);
        fs::remove(pot);
        fs::remove(list);
    }
    return texts;
}

void AddVariableTexts(TVariableList& list, TTexts& texts, const std::string& where) {
    for (const auto& variable : list.Variables()) {
        TVariableTranslation t;
        variable->PrepareTranslation(t);
        for (const std::string* s : {&t.VarUnit, &t.VarDesc, &t.VarHint, &t.DblUnit, &t.DblDesc, &t.DblHint})
            if (!s->empty()) AddText(texts, *s, where + " variable " + variable->Name());
    }
}

void AddMenu(const std::vector<TMenuEntry>& entries, TTexts& texts);

// The messages of the sources and the main window's own texts.
TTexts ProgramTexts() {
    TTexts texts = SourceTexts();
    for (const TActionSpec& a : MainWindowActionSpecs())
        for (const std::string* s : {&a.Caption, &a.Hint})
            if (!s->empty()) AddText(texts, *s, "MainWindowActionSpecs()");
    for (const TRibbonTabSpec& tab : RibbonTabs) AddText(texts, tab.Caption, "RibbonTabs");
    for (const TRibbonToolBar& bar : RibbonToolBars()) {
        AddText(texts, bar.Caption, "RibbonToolBars()");
        for (const TRibbonControl& c : bar.Controls) {
            for (const std::string* s : {&c.Caption, &c.Hint})
                if (!s->empty()) AddText(texts, *s, "RibbonToolBars()");
            for (const std::string& item : c.Items) AddText(texts, item, "RibbonToolBars()");
        }
    }
    for (const TLanguageAction& l : LanguageActions) AddText(texts, l.Caption, "LanguageActions");
    for (const char* item : OBDProtocolItems) AddText(texts, item, "OBDProtocolItems");
    for (const char* item : OBDAutoConnectItems) AddText(texts, item, "OBDAutoConnectItems");
    AddMenu(ApplicationMenuLeft(), texts);
    AddText(texts, kQuickStartCaption, "kQuickStartCaption");
    for (int code = 0; code <= 5; ++code) AddText(texts, DriverPanelName(code), "DriverPanelName()"); // English: no language is chosen here
    // The status and system-state labels keep their texts in tables.
    for (auto styles : {StatusLabelStyles(), SystemStateStyles()})
        for (const TLabelStyle& style : styles)
            for (const char* s : {style.Caption, style.Hint})
                if (*s) AddText(texts, s, "StatusLabelStyles()/SystemStateStyles()");
    for (TCorrectionCurve curve : kCorrectionCurves) {
        const TCorrectionCurveInfo& info = CurveInfo(curve);
        for (const char* s : {info.label, info.disabledCaption, info.checkCaption, info.hint})
            if (*s) AddText(texts, s, std::string("CurveInfo() ") + info.key);
        for (const char* s : info.buttons) AddText(texts, s, std::string("CurveInfo() ") + info.key);
    }
    for (const TPresetColor& preset : PresetColors()) AddText(texts, preset.Hint, "PresetColors()");
    // The catalogue lists show their names through the translation too (device names read the same).
    using C = TTeskCatalogue;
    for (C catalogue : {C::GasLevelSensor, C::ReducerTempSensor, C::PressureSensor, C::DriverPanel, C::EngineType_DI,
                        C::GasInjector})
        for (std::string_view name : CatalogueNames(catalogue))
            AddText(texts, std::string(name), "CatalogueNames(" + std::to_string(static_cast<int>(catalogue)) + ")");
    return texts;
}

// The descriptions, hints and units of the modules' variables.
TTexts VariableTexts() {
    TTexts texts;
    TDevStateTesk teskDev(nullptr);
    TUIStateTesk tesk(nullptr, teskDev);
    TDevStateOBD obdDev(nullptr);
    TUIStateOBD obd(nullptr, obdDev);
    TDevStateAIO aioDev(nullptr);
    TUIStateAIO aio(nullptr, aioDev);
    AddVariableTexts(tesk, texts, "controller");
    AddVariableTexts(obd, texts, "OBD");
    AddVariableTexts(aio, texts, "analog in/out");
    // Texts that only carry numbers, units or names stay as they are in every language.
    std::erase_if(texts, [](const auto& text) {
        return std::none_of(text.first.begin(), text.first.end(), [](unsigned char c) { return std::isalpha(c); });
    });
    return texts;
}

void AddMenu(const std::vector<TMenuEntry>& entries, TTexts& texts) {
    for (const TMenuEntry& e : entries) {
        for (const std::string* s : {&e.Note, &e.SubCaption})
            if (!s->empty()) AddText(texts, *s, "ApplicationMenuLeft()");
        AddMenu(e.SubItems, texts);
    }
}

std::string EscapePo(const std::string& s) {
    std::string escaped;
    for (char c : s) escaped += c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return escaped;
}

// The missing texts as catalogue entries to fill, each with the place it comes from.
std::string AsPot(const TTexts& missing) {
    std::string out;
    for (const auto& [s, where] : missing) {
        out += "#: " + where + "\n";
        const size_t eot = s.find('\004');
        if (eot != std::string::npos) out += "msgctxt \"" + EscapePo(s.substr(0, eot)) + "\"\n";
        out += "msgid \"" + EscapePo(eot == std::string::npos ? s : s.substr(eot + 1)) + "\"\nmsgstr \"\"\n\n";
    }
    return out;
}

// Every shipped catalogue of the domain (locale/<domain>/*.po) has a translation of every text.
void ExpectAllIn(const TTexts& texts, const char* domain) {
    std::vector<fs::path> catalogues;
    for (const auto& entry : fs::directory_iterator(kSource / "locale" / domain))
        if (entry.path().extension() == ".po") catalogues.push_back(entry.path());
    std::sort(catalogues.begin(), catalogues.end());
    ASSERT_FALSE(catalogues.empty()) << "no catalogue in locale/" << domain;
    for (const fs::path& po : catalogues) {
        const std::string name = fs::relative(po, kSource).string();
        const auto catalogue = ReadCatalogue(po);
        TTexts missing;
        std::string list;
        for (const auto& [text, where] : texts) {
            // A text without a letter (a placeholder such as "000/000") reads the same everywhere.
            if (std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); })) continue;
            const auto found = catalogue.find(text);
            if (found != catalogue.end() && !found->second.str.empty()) continue;
            missing.emplace(text, where);
            if (list.size() < 6000) list += where + ": \"" + EscapePo(text) + "\" is missing from " + name + "\n";
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " texts have no entry in " << name << ":\n" << list
                                     << "(TESK_DUMP_TEXTS=<file> writes them as a catalogue template)";
        if (const char* dump = std::getenv("TESK_DUMP_TEXTS"); dump && !missing.empty())
            std::ofstream(std::string(dump) + "." + domain + "." + po.stem().string() + ".pot") << AsPot(missing);
    }
}

TEST(Catalogues, EveryProgramTextIsInEveryCatalogue) {
    const TTexts texts = ProgramTexts();
    ASSERT_GT(texts.size(), 100u) << "xgettext or the tables gave nothing";
    ExpectAllIn(texts, "Teskapp");
}

// Single-word texts (names such as " Psys" or "Tgas", units) read the same in every language;
// the leading and trailing blanks of the short labels don't make them worded.
TEST(Catalogues, EveryWordedVariableDescriptionIsInEveryCatalogue) {
    TTexts texts;
    for (const auto& [s, where] : VariableTexts()) {
        const size_t first = s.find_first_not_of(' ');
        if (first != std::string::npos && s.find(' ', first) < s.find_last_not_of(' ')) texts.emplace(s, where);
    }
    ASSERT_GT(texts.size(), 100u) << "the modules' variables gave no worded texts";
    ExpectAllIn(texts, "Teskapp");
}

TEST(Catalogues, EveryLongDescriptionIsInEveryCatalogue) {
    TTexts texts;
    for (const TExtraHint& hint : ExtraHintsTable()) AddText(texts, hint.Text, "ExtraHintsTable()");
    ExpectAllIn(texts, "Vevavured");
}

// A bank's short name ("B1", "B2") is the OBD's own and reads alike in every language, and the
// Greek catalogue has one word for a bank ("σειρά", as "Bank 1" reads).
TEST(Catalogues, EveryCatalogueNamesTheBanksOneWay) {
    const std::regex shortName("\\bB[12]\\b"), bank("\\bbanks?\\b", std::regex::icase);
    int checked = 0;
    for (const auto& file : fs::recursive_directory_iterator(kSource / "locale")) {
        if (file.path().extension() != ".po") continue;
        const bool greek = file.path().stem() == "el";
        for (const auto& [id, entry] : ReadCatalogue(file.path())) {
            if (entry.str.empty()) continue;
            for (auto m = std::sregex_iterator(id.begin(), id.end(), shortName); m != std::sregex_iterator(); ++m) {
                ++checked;
                EXPECT_TRUE(std::regex_search(entry.str, std::regex("\\b" + m->str() + "\\b")))
                    << file.path().filename() << ": \"" << id << "\" -> \"" << entry.str << "\"";
            }
            if (greek && std::regex_search(id, bank)) {
                ++checked;
                EXPECT_TRUE(std::regex_search(entry.str, std::regex("σειρ|Σειρ|ΣΕΙΡ")))
                    << file.path().filename() << ": \"" << id << "\" -> \"" << entry.str << "\"";
            }
        }
    }
    EXPECT_GT(checked, 50);
}

TEST(Catalogues, EveryCataloguePassesMsgfmtCheck) {
    if (std::system("command -v msgfmt > /dev/null") != 0) GTEST_SKIP() << "msgfmt is not installed";
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "locale")) {
        if (entry.path().extension() != ".po") continue;
        const std::string command = "msgfmt --check -o /dev/null '" + entry.path().string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << entry.path();
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}

} // namespace
} // namespace tesk
