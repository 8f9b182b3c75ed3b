/*
 * Reads, writes and checks settings files through TIniFile. SaveConfig empties whatever the file
 * held, lets the logic write the "Info" header, then writes each persistable variable of the
 * chosen sections as text and saves. LoadConfig reads the file and lets the logic check the
 * header. It then resets standard values, sets each found key from its text, reports corrected and
 * unknown keys, and writes the result toward the device when allowed. ValueText and SetFromText
 * are the two directions of one text form per variable class, and the logic's hooks run in a fixed
 * order around both operations.
 */
#include "Application/core/SettingsFile.h"

#include "Model/UserWrite.h"
#include "Recorder/RecordingFile.h"
#include "Services/Common.h"
#include "Services/Conversions.h"
#include "Services/FileAccess.h"
#include "Services/Format.h"
#include "Services/Translation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ctime>
#include <iomanip>
#include <langinfo.h>
#include <locale>
#include <locale.h>
#include <sstream>
#include <stdexcept>

namespace tesk {

namespace {

// The one section name that writing, listing and checking the header all use.
const char* const kInfo = "Info";

// Shows the wait cursor for the guard's lifetime.
class TWaitCursor {
public:
    // Copying is deleted so the cursor is restored exactly once, with the value ShowWaitCursor
    // returned.
    explicit TWaitCursor(TCommon& common) : FUi(common.UserInterface()), FSaved(FUi.ShowWaitCursor()) {}
    ~TWaitCursor() { FUi.RestoreCursor(FSaved); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    IUserInterface& FUi;
    int FSaved;
};

// The section of a word, or snUnknown when the word names none.
TSectionName SectionOfWord(std::string_view word) {
    // Index 0 is skipped, so a word that matches only that entry also gives snUnknown.
    for (size_t i = 1; i < kSectionNameCount; ++i)
        if (SectionNameTexts[i] == word) return static_cast<TSectionName>(i);
    return snUnknown;
}

// A bool variable with masked variables is stored as its integer value rather than as a bool, in
// both directions.
bool IsMaskedSource(const TBoolVariable* b) { return b && b->HasMaskedVariables(); }

// The tests run in order: double, then bool, then the integer base. For example, a masked bool
// whose integer value is 5 is written "5", while an unmasked one is written as its BoolAsString
// text.
std::string ValueText(const TVariable& v) {
    if (dynamic_cast<const TDoubleVariable*>(&v)) return DoubleAsString(v.DoubleValue());
    if (const auto* b = dynamic_cast<const TBoolVariable*>(&v))
        return IsMaskedSource(b) ? std::to_string(v.IntValue()) : BoolAsString(b->Enabled());
    if (dynamic_cast<const TIntegerVariableBase*>(&v)) return std::to_string(v.IntValue());
    throw std::logic_error(Format("Unhandled variable type while saving: %s (%s)", {v.ClassName(), v.Name()}));
}

// The setter is chosen with the same class tests as ValueText, so a value reads back into the form
// it was written in. A class none of them covers throws before anything is written.
void SetFromText(TVariable& v, const std::string& text) {
    auto* b = dynamic_cast<TBoolVariable*>(&v);
    std::function<void()> set;
    if (dynamic_cast<TDoubleVariable*>(&v))
        set = [&] { v.SetDoubleValue(StringAsDouble(text)); };
    else if (b && !IsMaskedSource(b))
        set = [&] { b->SetEnabled(StringAsBool(text)); };
    else if (b || dynamic_cast<TIntegerVariableBase*>(&v))
        set = [&] { v.SetIntValue(StringToInt(text)); };
    else
        throw std::logic_error(Format("Unhandled variable type while reading: %s (%s)", {v.ClassName(), v.Name()}));
    // Only EVariableError is turned into 0. Any other exception from the conversion or setter
    // leaves SetFromText and ends the load.
    ProgramWrite(v, [&](TVariable&) {
        try {
            set();
        } catch (const EVariableError&) {
            // A number out of the variable's range is as broken as one that is no number.
            v.SetIntValue(0);
        }
    });
}

std::string Upper(std::string s) {
    // Going through unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The second-to-last word, upper-cased; empty when there are fewer than two.
std::string SecondToLast(const TStringList& words) {
    // For example, the words {"A", "b", "c1"} give "B".
    return words.size() >= 2 ? Upper(words[words.size() - 2]) : std::string();
}

// An empty text gives no words, whatever StringSplit would make of an empty string.
TStringList Words(const std::string& text) { return text.empty() ? TStringList{} : StringSplit(' ', text); }

// Up to ten entries, each after a line break, then how many more.
std::string ListOfTen(const TStringList& entries) {
    std::string text;
    // For example, 13 entries give ten lines followed by "(3 more...)"; 10 or fewer entries add no
    // count.
    const size_t shown = std::min<size_t>(entries.size(), 10);
    for (size_t i = 0; i < shown; ++i) text += "\r\n" + entries[i];
    if (entries.size() > shown)
        text += "\r\n" + Format("(%d %s)", {static_cast<int>(entries.size() - shown), _("more...")});
    return text;
}

// The identity sections keep what the file or the device gave them.
const TSectionNames kIdentitySections{snDevInfo, snAppTest, snAppInfo, snAdapterTest, snAdapterInfo};

bool LoadsPartOnly(TDataTransferOptions options) {
    // Only exactly the petrol-maps option or exactly the model option counts as a partial load;
    // any other set, combinations included, is a full load.
    return options == TDataTransferOptions{dtoPetrolMaps} || options == TDataTransferOptions{dtoModel};
}

} // namespace

// Index 0, "SaveDate", is written from the clock; the other eleven pair in order with
// TConfigInfo's fields in WriteConfigInfoSection.
const std::array<const char*, 12> ConfigInfoKeys{
    "SaveDate", "Device", "Version", "CompileDate", "CompileTime", "Product", "SoftVersion", "VersionSoftware",
    "VersionFirmware", "FirmwareInfo", "VersionAdapter", "AdapterInfo"};

bool ReadSettingsFile(const std::string& fileName, TIniFile& ini, std::string* error) {
    // Clearing first means that every return leaves ini either empty or holding this file only.
    ini.SetText("");
    std::string bytes;
    std::string reason;
    // The size cap goes to ReadFileBytes; a refusal by it comes back as Failed, with its reason
    // passed on through error when one is given.
    switch (ReadFileBytes(fileName, kMaxSettingsFileBytes, bytes, reason)) {
    case TFileRead::Missing:
        return true;
    case TFileRead::Failed:
        if (error) *error = reason;
        return false;
    case TFileRead::Ok:
        break;
    }
    // Text in either encoding has no NUL byte; UTF-16 has one in every other byte of ASCII.
    if (bytes.find('\0') != std::string::npos) {
        if (error) *error = Format(_("%s is not text in UTF-8 or Windows-1252"), {fileName});
        return false;
    }
    ini.SetText(DecodeRecordingBytes(bytes));
    return true;
}

bool SaveConfig(ISettingsFileLogic& logic, TCommon& common, const std::string& fileName,
                const TSectionNames& sections, const TConfigVersions& versions, std::string* error) {
    // The cursor is restored on every return, including when a logic_error is thrown below.
    TWaitCursor cursor(common);
    logic.BeforeSaveConfig();
    // Built in memory and written in one go: whatever fails before the rename leaves the old file.
    TIniFile ini;
    // An existing file that cannot be read, or is no text, stops the save before anything is
    // written. Its sections are then all erased, so nothing from the old file is written back.
    if (!ReadSettingsFile(fileName, ini, error)) return false;
    for (const std::string& section : ini.Sections()) ini.EraseSection(section);
    logic.WriteConfigInfo(ini);

    // A variable is skipped when it is not persistable, is in the local section, is in a section
    // not asked for, or is refused by SkipVariableWhileSaving. An empty or unknown section throws
    // before SaveToFile runs, so the file on disk stays as it was.
    for (TVariable* v : logic.SettingsUIState().Variables()) {
        if (!v->Persistable()) continue;
        const std::string& word = v->Section();
        if (word == GetSectionName(snLocal)) continue;
        if (word.empty())
            throw std::logic_error(Format("Found variable %s with empty section while saving", {v->Name()}));
        const TSectionName section = SectionOfWord(word);
        if (section == snUnknown)
            throw std::logic_error(
                Format("Found variable %s with unrecognized section %s while saving", {v->Name(), word}));
        if (!sections.Contains(section) || logic.SkipVariableWhileSaving(versions, *v)) continue;
        ini.WriteString(word, v->Name(), ValueText(*v));
    }
    return ini.SaveToFile(fileName, error);
}

bool LoadConfig(ISettingsFileLogic& logic, TCommon& common, const std::string& fileName,
                const TLoadConfigRequest& request) {
    // The guard turns UI-state change notices back on after any return or exception; they stay off
    // for the whole load.
    TWaitCursor cursor(common);
    struct SendChangeGuard {
        ISettingsFileLogic& logic;
        ~SendChangeGuard() { logic.SetSendUIStateChange(true); }
    } sendChange{logic};
    logic.SetSendUIStateChange(false);

    TGlobalUIState& ui = logic.SettingsUIState();
    TIniFile ini;
    // A file that does not exist reads as empty: the header's checks refuse it. One that exists
    // and cannot be read says why.
    if (std::string error; !ReadSettingsFile(fileName, ini, &error)) {
        common.WarningMessage(_("Error while reading configuration file.") + "\r\n\r\n" + error);
        return false;
    }
    // Off-line, the identity sections go back to standard values before the header checks run.
    if (logic.OffLineMode()) logic.SetStandardSettings(kIdentitySections);

    TConfigInfoWords words;
    TStringList unknown;
    TStringList corrected;
    // A header refused here skips all loading and ends in the generic reading warning at the end.
    bool goOn = logic.CheckConfigInfo(ini, words);
    if (goOn) {
        // Keys the file lacks, whole sections too, keep their standard values.
        if (!LoadsPartOnly(request.Options)) {
            logic.SetStandardSettings(TSectionNames::All() - kIdentitySections -
                                      TSectionNames{snUnknown, snBootInfo, snAppSession});
            for (TVariable* v : ui.Variables()) v->SetLoaded(false);
        }
        // Only the requested sections are read. A key is looked up by name in the whole UI state,
        // and a key with no variable is collected as unknown rather than stopping the load.
        for (TSectionName section : request.Sections) {
            if (section == snUnknown) continue;
            const std::string& word = GetSectionName(section);
            for (const std::string& key : ini.Keys(word)) {
                TVariable* v = ui.FindVariable(key);
                if (!v) {
                    unknown.push_back(key);
                    continue;
                }
                v->SetLoaded(true);
                (void)logic.SkipVariableWhileLoading(request.Versions, *v);
                SetFromText(*v, ini.ReadString(word, key, ""));
                // Validation runs only with a compatible device. A validator that returns true
                // adds the key and its new formatted value to the list of corrections.
                if (logic.DeviceCompatible() && v->OnValidateValue() && v->OnValidateValue()(*v))
                    corrected.push_back(" " + key + " => " + UserReadFormatted(*v));
            }
        }

        if (!corrected.empty()) {
            // The firmware named in the warning is the second-to-last word of this program's
            // "Device" words.
            const std::string head = Format("%s [%s]\r\n", {_("Found unsupported values of parameters for firmware:"),
                                                            SecondToLast(words.Device)});
            if (corrected.size() == 1)
                common.WarningMessage(head + _("Corrected setting:") + "\r\n\r\n" + corrected.front());
            else
                common.WarningMessage(head + _("Corrected settings:") + "\r\n" + ListOfTen(corrected));
        }
        // A single unknown key is named inline, and several are shown as a list of at most ten.
        // The user's answer becomes goOn.
        if (unknown.size() == 1)
            goOn = common.YesNoQuestion(_("Unrecognized or obsolete parameter found:") + " " + unknown.front() +
                                            "\r\n\r\n" + _("Continue?"),
                                        {}, true, true);
        else if (unknown.size() > 1)
            goOn = common.YesNoQuestion(_("Unrecognized or obsolete parameters found:") + "\r\n" + ListOfTen(unknown) +
                                            "\r\n\r\n" + _("Continue?"),
                                        {}, true, true);
    }

    if (goOn) {
        logic.CheckLoadedConfig();
        // Without a compatible device, the writable values are copied to the device state,
        // together with the read-only values of the four test and info sections, so that the
        // device state shows the file.
        const bool connected = logic.DeviceCompatible();
        if (!connected) {
            ui.CopyToDevState(TVariableCopyOptions{vcopyWriteOnly});
            for (TSectionName s : {snAppTest, snAppInfo, snAdapterTest, snAdapterInfo})
                ui.CopyToDevState(GetSectionName(s), TVariableCopyOptions{vcopyReadOnly});
        }
        logic.AfterLoadConfig();
        bool write = true;
        // Connected, either flag skips the question and otherwise the warranty question decides.
        // Not connected, write stays true after the message, so the copy and
        // WriteAllSettingsToDevice still run.
        if (connected) {
            if (!request.WriteWithoutQuestion && !request.WriteWithoutQuestion2)
                write = common.WarrantyYesNoQuestion(
                    request.Question.empty() ? _("Load configuration into device?") : request.Question, {}, true, false);
        } else {
            common.InformationMessage(_("Configuration is loaded into Off-line mode") + "\r\n\r\n" +
                                      _("Configuration WILL NOT be loaded into device!"));
        }
        if (write) {
            // The modified flag is cleared before the copy, so the loaded values do not count as
            // user changes.
            ui.SetModified(false);
            ui.CopyToDevState(TVariableCopyOptions{vcopyWriteOnly});
            if (!logic.WriteAllSettingsToDevice(request.Options)) {
                // The file was read; the device did not take it: say so rather than report success.
                common.WarningMessage(_("Configuration could not be written into device!"));
                return false;
            }
        } else {
            // "Cancel" makes unknown non-empty, so a declined write does not also show the generic
            // reading warning.
            unknown.push_back("Cancel");
            goOn = false;
        }
    }

    if (!goOn) {
        // When unknown keys led the user to stop, the generic warning is not shown either;
        // ForceRefreshUI still brings the UI back to the device state.
        logic.ForceRefreshUI();
        if (unknown.empty()) common.WarningMessage(_("Error while reading configuration file."));
    }
    return goOn;
}

std::string FormatSaveDate(std::chrono::system_clock::time_point time, const std::locale& forms,
                           std::string_view codeset) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // localtime_r fills the caller's struct, so no shared static buffer is involved.
    localtime_r(&t, &local);
    const auto format = [&local](const std::locale& locale) {
        std::ostringstream text;
        text.imbue(locale);
        // "%x %X" gives the locale's date form followed by its time form.
        text << std::put_time(&local, "%x %X");
        return text.str();
    };
    std::string text = format(forms);
    // A settings file reads back as UTF-8 only when the whole of it is; a date in another
    // character set would have all its text read as Windows-1252.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string set(codeset);
    std::transform(set.begin(), set.end(), set.begin(), [](unsigned char c) { return std::tolower(c); });
    // The codeset is compared lower-cased. For example, a non-ASCII date under "UTF-8" is kept,
    // while under any other codeset the date is formatted again in the classic forms.
    if (ascii || set == "utf-8" || set == "utf8") return text;
    return format(std::locale::classic());
}

std::string FormatSaveDate(std::chrono::system_clock::time_point time) {
    // The classic locale is the fallback when the environment's locale cannot be built.
    std::locale forms = std::locale::classic();
    try {
        forms = std::locale("");
    } catch (const std::runtime_error&) {
        // The environment names a locale the system lacks: the C library's own forms.
    }
    std::string codeset;
    // The codeset comes from the environment's LC_TIME category. If newlocale fails, it stays
    // empty and only an ASCII date keeps the user's forms.
    if (locale_t environment = newlocale(LC_TIME_MASK, "", locale_t{})) {
        codeset = nl_langinfo_l(_NL_TIME_CODESET, environment);
        freelocale(environment);
    }
    return FormatSaveDate(time, forms, codeset);
}

void WriteConfigInfoSection(TIniFile& ini, const TConfigInfo& info, std::chrono::system_clock::time_point saved) {
    const std::array<const std::string*, 11> values{&info.Device, &info.Version, &info.CompileDate,
                                                    &info.CompileTime, &info.Product, &info.SoftVersion,
                                                    &info.VersionSoftware, &info.VersionFirmware, &info.FirmwareInfo,
                                                    &info.VersionAdapter, &info.AdapterInfo};
    // SaveDate goes first, then values[i] under key i+1, so both arrays must keep the same order.
    ini.WriteString(kInfo, ConfigInfoKeys[0], FormatSaveDate(saved));
    for (size_t i = 0; i < values.size(); ++i) ini.WriteString(kInfo, ConfigInfoKeys[i + 1], *values[i]);
}

TStringList ConfigInfoLines(const TIniFile& ini) {
    TStringList lines;
    // The lines follow the order in which ini.Keys returns the keys.
    for (const std::string& key : ini.Keys(kInfo)) lines.push_back(key + "=" + ini.ReadString(kInfo, key, ""));
    return lines;
}

bool CheckConfigInfoSection(const TIniFile& ini, TConfigInfoWords& words, const TConfigInfoCheckContext& context,
                            TCommon& common) {
    // It shows the reason and returns false, so each "return invalid(...)" refuses the file.
    const auto invalid = [&](const std::string& reason) {
        common.WarningMessage(Format("%s\r\n\r\n%s", {_("Invalid configuration file format:"), reason}));
        return false;
    };
    words.Device = Words(context.ConnectedDevice);
    const std::string& product = context.ProgramProductVersion;
    const size_t firstDot = product.find('.');
    const size_t secondDot = firstDot == std::string::npos ? firstDot : product.find('.', firstDot + 1);
    words.Supported = Words(context.ProgramFileDescription + " " + product.substr(0, secondDot) + "K" + " r*");
    // Whatever the file holds, a reader of its word list finds three entries.
    const auto padFile = [&words] {
        if (words.File.size() < 3) words.File.resize(3);
    };
    words.File.clear();
    padFile();
    std::string fileDevice;
    if (ini.ValueExists(kInfo, "Device")) {
        fileDevice = ini.ReadString(kInfo, "Device", "");
        words.File = Words(fileDevice);
        // The length is measured before padding. A two-word value such as "D 1.0" is refused even
        // though words.File is padded to three entries for later readers.
        const bool tooShort = words.File.size() < 3;
        padFile();
        if (tooShort) return invalid(_("Incorrect device info."));
    } else {
        // Without "Device", a file with neither "SaveDate" nor "Product" is refused, and one with
        // "SaveDate" but no "Product" asks the user. Otherwise the program's own description
        // stands in for the file's, so the next check passes.
        const bool product = ini.ValueExists(kInfo, "Product");
        if (!ini.ValueExists(kInfo, "SaveDate") && !product) return invalid(_("Missing product and device info."));
        if (!product &&
            !common.YesNoQuestion(Format("%s\r\n\r\n%s\r\n%s", {_("Found configuration file for unknown product."),
                                                                 _("It may contain incompatible settings."),
                                                                 _("Continue?")}),
                                  {}, true, false))
            return false;
        fileDevice = context.ProgramFileDescription;
    }

    // A "Device" value that does not start with this program's description asks the user whether
    // to go on.
    if (!fileDevice.starts_with(context.ProgramFileDescription) &&
        !common.YesNoQuestion(Format("%s\r\n\r\n  %s\r\n\r\n%s\r\n%s",
                                     {_("Found configuration file for different product:"), fileDevice,
                                      _("It may contain incompatible settings."), _("Continue?")}),
                              {}, false, true))
        return false;

    // "SoftVersion" is split at its first blank; for example, "2.3 b" gives version "2.3" and
    // internal name "b", and with no blank the name is empty. The internal names are compared as
    // strings.
    const std::string softVersion = ini.ReadString(kInfo, "SoftVersion", "");
    const size_t blank = softVersion.find(' ');
    const std::string version = softVersion.substr(0, blank);
    const std::string internalName = blank == std::string::npos ? std::string() : softVersion.substr(blank + 1);
    // A version that cannot be compared is not taken for a newer one.
    const bool newer = TrySoftwareVersionCompare(version, context.ProgramFileVersion).value_or(0) > 0 ||
                       internalName > context.ProgramInternalName;
    if (newer &&
        !common.YesNoQuestion(Format("%s [%s %s]\r\n\r\n%s\r\n%s",
                                     {_("* Selected file contains settings saved in newer program:"), version,
                                      internalName,
                                      _("Some settings might not be loaded correctly and may not be supported by this "
                                        "program."),
                                      _("Continue?")}),
                              {}, true, true))
        return false;

    // Only a file the user accepted may change the device identity the program works with.
    if (context.OffLine && context.RestoreIdentity) context.RestoreIdentity(ini);

    // The firmware words are compared only with a device connected and both words non-empty. A
    // file that looks newer produces a warning but is never refused here.
    if (context.DeviceConnected) {
        const std::string fileWord = SecondToLast(words.File);
        const std::string deviceWord = SecondToLast(words.Device);
        if (!fileWord.empty() && !deviceWord.empty() && (fileWord > deviceWord || fileWord.back() > deviceWord.back()))
            common.WarningMessage(Format("%s [%s]\r\n%s [%s]\r\n\r\n%s",
                                         {_("* Selected file contains settings for newer version of device:"),
                                          fileWord, _("* This device has firmware in version:"), deviceWord,
                                          _("Some settings might not be loaded correctly and may not be supported.")}));
    }
    // Everything past the refusals is a warning, so reaching this point means the file is
    // accepted.
    return true;
}

} // namespace tesk
