// The translation catalogues: every text the program shows has an Italian and a Greek entry in
// its text domain, and every catalogue passes msgfmt's checks (format specifiers included).
// Texts come from the sources (the translation calls) and from the program's own tables (actions,
// ribbon, menus, variables, long descriptions). TESK_DUMP_TEXTS=<file> writes the missing ones
// as a catalogue template.
#include "TestPaths.h"
#include "AIO/AIOUIState.h"
#include "Application/core/ControllerHelpers.h"
#include "Application/core/MainWindowLayout.h"
#include "OBD/OBDUIState.h"
#include "Teskapp/core/ExtraHints.h"
#include "Teskapp/core/StatusRules.h"
#include "Tesk/TeskUIState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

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

// msgid -> msgstr of a .po or .pot file (header and fuzzy entries left out); an entry with a
// context is keyed as gettext keys it, context EOT msgid.
std::map<std::string, std::string> ReadCatalogue(const fs::path& path) {
    std::map<std::string, std::string> entries;
    std::ifstream in(path);
    std::string line, context, id, str, * into = nullptr;
    bool fuzzy = false;
    auto flush = [&] {
        if (!id.empty() && !fuzzy) entries[context.empty() ? id : context + '\004' + id] = str;
        context.clear();
        id.clear();
        str.clear();
        into = nullptr;
        fuzzy = false;
    };
    auto start = [&](std::string* field) {
        const bool wasFuzzy = fuzzy;
        // A msgid right after its msgctxt belongs to the same entry.
        if (!(field == &id && into == &context)) flush();
        fuzzy = wasFuzzy;
        into = field;
    };
    while (std::getline(in, line)) {
        if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) fuzzy = true;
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

std::set<std::string> SourceTexts() {
    std::set<std::string> texts;
    // The pages also translate through a local T(); elsewhere T() is no translation call.
    const std::pair<const char*, const char*> runs[] = {
        {"Common Devices Application Teskapp Pages Widgets TeskKova", ""}, {"Pages", " -kT"}};
    for (const auto& [folders, extra] : runs) {
        const fs::path pot = fs::temp_directory_path() / ("tesk-texts-" + std::to_string(::getpid()) + ".pot");
        std::string command = "cd '" + kSource.string() + "' && find " + folders +
                              " -name '*.cpp' -o -name '*.h' 2>/dev/null | sort | xgettext --from-code=UTF-8 -C -k_" +
                              extra + " -kTranslate -kTr -kTranslateContext:1c,2 -f - -o '" + pot.string() +
                              "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) return {};
        for (const auto& [id, str] : ReadCatalogue(pot)) texts.insert(id);
        fs::remove(pot);
    }
    return texts;
}

void AddVariableTexts(TVariableList& list, std::set<std::string>& texts) {
    for (const auto& variable : list.Variables()) {
        TVariableTranslation t;
        variable->PrepareTranslation(t);
        for (const std::string* s : {&t.VarUnit, &t.VarDesc, &t.VarHint, &t.DblUnit, &t.DblDesc, &t.DblHint})
            if (!s->empty()) texts.insert(*s);
    }
}

void AddMenu(const std::vector<TMenuEntry>& entries, std::set<std::string>& texts);

// The messages of the sources and the main window's own texts.
std::set<std::string> ProgramTexts() {
    std::set<std::string> texts = SourceTexts();
    for (const TActionSpec& a : MainWindowActionSpecs())
        for (const std::string* s : {&a.Caption, &a.Hint})
            if (!s->empty()) texts.insert(*s);
    for (const TRibbonTabSpec& tab : RibbonTabs) texts.insert(tab.Caption);
    for (const TRibbonToolBar& bar : RibbonToolBars()) {
        texts.insert(bar.Caption);
        for (const TRibbonControl& c : bar.Controls) {
            for (const std::string* s : {&c.Caption, &c.Hint})
                if (!s->empty()) texts.insert(*s);
            for (const std::string& item : c.Items) texts.insert(item);
        }
    }
    for (const TLanguageAction& l : LanguageActions) texts.insert(l.Caption);
    for (const char* item : OBDProtocolItems) texts.insert(item);
    for (const char* item : OBDAutoConnectItems) texts.insert(item);
    AddMenu(ApplicationMenuLeft(), texts);
    texts.insert(kQuickStartCaption);
    for (int code = 0; code <= 5; ++code) texts.insert(DriverPanelName(code)); // English: no language is chosen here
    // The status and system-state labels keep their texts in tables.
    for (auto styles : {StatusLabelStyles(), SystemStateStyles()})
        for (const TLabelStyle& style : styles)
            for (const char* s : {style.Caption, style.Hint})
                if (*s) texts.insert(s);
    return texts;
}

// The descriptions, hints and units of the modules' variables.
std::set<std::string> VariableTexts() {
    std::set<std::string> texts;
    TDevStateTesk teskDev(nullptr);
    TUIStateTesk tesk(nullptr, teskDev);
    TDevStateOBD obdDev(nullptr);
    TUIStateOBD obd(nullptr, obdDev);
    TDevStateAIO aioDev(nullptr);
    TUIStateAIO aio(nullptr, aioDev);
    for (TVariableList* list : {static_cast<TVariableList*>(&tesk), static_cast<TVariableList*>(&obd),
                                static_cast<TVariableList*>(&aio)})
        AddVariableTexts(*list, texts);
    // Texts that only carry numbers, units or names stay as they are in every language.
    std::erase_if(texts, [](const std::string& s) {
        return std::none_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c); });
    });
    return texts;
}

void AddMenu(const std::vector<TMenuEntry>& entries, std::set<std::string>& texts) {
    for (const TMenuEntry& e : entries) {
        for (const std::string* s : {&e.Note, &e.SubCaption})
            if (!s->empty()) texts.insert(*s);
        AddMenu(e.SubItems, texts);
    }
}

std::string AsPot(const std::set<std::string>& missing) {
    auto escape = [](const std::string& s) {
        std::string escaped;
        for (char c : s) escaped += c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
        return escaped;
    };
    std::string out;
    for (const std::string& s : missing) {
        const size_t eot = s.find('\004');
        if (eot != std::string::npos) out += "msgctxt \"" + escape(s.substr(0, eot)) + "\"\n";
        out += "msgid \"" + escape(eot == std::string::npos ? s : s.substr(eot + 1)) + "\"\nmsgstr \"\"\n\n";
    }
    return out;
}

void ExpectAllIn(const std::set<std::string>& texts, const char* domain) {
    for (const char* lang : {"it", "el"}) {
        const auto catalogue = ReadCatalogue(kSource / "locale" / domain / (std::string(lang) + ".po"));
        std::set<std::string> missing;
        for (const std::string& t : texts)
            if (!catalogue.count(t) || catalogue.at(t).empty()) missing.insert(t);
        EXPECT_TRUE(missing.empty()) << missing.size() << " texts missing from " << domain << "/" << lang
                                     << ".po:\n" << AsPot(missing).substr(0, 4000);
        if (const char* dump = std::getenv("TESK_DUMP_TEXTS"); dump && !missing.empty())
            std::ofstream(std::string(dump) + "." + domain + "." + lang + ".pot") << AsPot(missing);
    }
}

TEST(Catalogues, EveryProgramTextIsInTheItalianAndGreekCatalogues) {
    const std::set<std::string> texts = ProgramTexts();
    ASSERT_GT(texts.size(), 100u) << "xgettext or the tables gave nothing";
    ExpectAllIn(texts, "Teskapp");
}

// Single-word texts (names such as " Psys" or "Tgas", units) read the same in every language;
// the leading and trailing blanks of the short labels don't make them worded.
TEST(Catalogues, EveryWordedVariableDescriptionIsInTheItalianAndGreekCatalogues) {
    std::set<std::string> texts;
    for (const std::string& s : VariableTexts()) {
        const size_t first = s.find_first_not_of(' ');
        if (first != std::string::npos && s.find(' ', first) < s.find_last_not_of(' ')) texts.insert(s);
    }
    ASSERT_GT(texts.size(), 100u) << "the modules' variables gave no worded texts";
    ExpectAllIn(texts, "Teskapp");
}

TEST(Catalogues, EveryLongDescriptionIsInTheItalianAndGreekCatalogues) {
    std::set<std::string> texts;
    for (const TExtraHint& hint : ExtraHintsTable()) texts.insert(hint.Text);
    ExpectAllIn(texts, "Vevavured");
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
    EXPECT_EQ(checked, 4);
}

} // namespace
} // namespace tesk
