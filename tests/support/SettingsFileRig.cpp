/*
 * Supports settings-file tests: TestSettingsLogic plays the program's side of a load, logging each
 * step it is asked for in calls and checking headers against a fixed program context. The demo
 * device and UI states hold variables of several types across several sections, SettingsDemoWorld
 * ties them together around a fake user interface, and the two fuzz entry points feed arbitrary
 * bytes to the loader and the header resolver.
 */
#include "SettingsFileRig.h"

#include "Application/core/HeaderResolver.h"
#include "Model/UserWrite.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tesk::test {

TestSettingsLogic::TestSettingsLogic(TGlobalUIState& ui, TCommon& common) : FUI(ui), FCommon(common) {
    context.ProgramFileDescription = "Kova";
    context.ProgramFileVersion = "1.2.3.4";
    context.ProgramProductVersion = "1.2.3.4";
    context.ProgramInternalName = "tesk";
}

int TestSettingsLogic::Count(const std::string& call) const {
    // Counts exact matches, so Count("SetStandardSettings") after two resets is 2.
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

void TestSettingsLogic::SetStandardSettings(const TSectionNames& sections) {
    calls.push_back("SetStandardSettings");
    TVariablesLockGuard lock(VariablesLock());
    // Holding the variables' lock and a program write scope makes these resets program writes
    // rather than user changes.
    TProgramWriteScope program;
    // No sections means all of them: the empty name resets every default.
    if (sections.Empty()) {
        FUI.ResetDefaultValues("");
        return;
    }
    for (TSectionName s : sections)
        if (s != snUnknown) FUI.ResetDefaultValues(GetSectionName(s));
}

void TestSettingsLogic::ForceRefreshUI() {
    calls.push_back("ForceRefreshUI");
    // Copies device state into the UI with the read-only and write-only copy options, then clears
    // the modified flag so the refresh itself does not count as an edit.
    FUI.CopyFromDevState(TVariableCopyOptions{vcopyReadOnly, vcopyWriteOnly});
    FUI.SetModified(false);
}

void TestSettingsLogic::WriteConfigInfo(TIniFile& ini) {
    TConfigInfo info;
    info.Device = "Kova 4.0K r3";
    info.Version = "12345-01-0620";
    info.CompileDate = "Oct 26 2020";
    info.CompileTime = "12:00:00";
    info.Product = "Kova";
    info.SoftVersion = "1.2.3.4 tesk";
    info.VersionSoftware = "Kova - 1.2.3.4, tesk";
    info.VersionFirmware = "(not connected)";
    info.VersionAdapter = "(not connected)";
    // saveTime is a field the test sets, so the written header's time is under its control.
    WriteConfigInfoSection(ini, info, saveTime);
}

bool TestSettingsLogic::CheckConfigInfo(const TIniFile& ini, TConfigInfoWords& words) {
    // offLine is copied in at each check, so a test may change it between loads.
    context.OffLine = offLine;
    return CheckConfigInfoSection(ini, words, context, FCommon);
}

bool TestSettingsLogic::WriteAllSettingsToDevice(TDataTransferOptions) {
    calls.push_back("WriteAllSettingsToDevice");
    // No transfer happens; the test picks the outcome through writeResult.
    return writeResult;
}

namespace {

// An 8-byte IEEE double image, as some device values travel.
void UseIeeeRaw(TDoubleVariable& v) {
    v.SetOnValueToRaw(MakeHandler<&TDoubleVariable::DoubleValueToRaw>());
    v.SetOnRawToValue(MakeHandler<&TDoubleVariable::DoubleRawToValue>());
    // Runs after both handlers are set, so the default is applied through the new conversion.
    v.ResetDefault(false);
}

} // namespace

SettingsDemoDev::SettingsDemoDev(TGlobalDevState* parent) : TBaseDevState(parent) {
    Cyls = NewVariable<TByteVariable>(kParam, "AppBasic:Cyls", 4, "");
    Offset = NewVariable<TSmallIntVariable>(kParam, "AppBasic:Offset", -5, "");
    Ratio = NewVariable<TDoubleVariable>(kParam, "AppBasic:Ratio", 1.5, "", 8);
    UseIeeeRaw(*Ratio);
    Enabled = NewVariable<TBoolVariable>(kParam, "AppBasic:Enabled", true, "", 2);
    Rpm = NewVariable<TWordVariable>("AppReadings:Rpm");
    Options = NewVariable<TBoolByteVariable>(kParam, "AppStrategies:Options", 0, "");
    Gain = NewVariable<TIntVariable>(kParam, "AppModel:Gain", 100000, "");
}

SettingsDemoUI::SettingsDemoUI(TGlobalDevState* parent, SettingsDemoDev& devTwin)
    : SettingsDemoDev(parent), FDevTwin(devTwin) {
    // Bit is tied to Options through mask 0x02u and exists only on the UI side; Kept lives in the
    // Local section.
    Bit = NewVariable<TBoolByteVariable>(kMasked, "AppStrategies:Bit", "", *Options, 0x02u);
    Kept = NewVariable<TByteVariable>(kParam, "Local:Kept", 7, "");
}

SettingsDemoWorld::SettingsDemoWorld() {
    common.SetUserInterface(&fakeUi);
    ui.Merge(true);
    ui.Merge(false);
    globalUI.SyncEvents(globalDev);
}

// Clears common's pointer to fakeUi before the world's members go away.
SettingsDemoWorld::~SettingsDemoWorld() { common.SetUserInterface(nullptr); }

std::vector<std::string> SettingsDemoWorld::Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : fakeUi.boxes) texts.push_back(box.text);
    return texts;
}

std::map<std::string, TBytes> SettingsDemoWorld::RawImages() const {
    std::map<std::string, TBytes> images;
    for (const TVariable* v : globalUI.Variables())
        if (v->Persistable()) images[v->Name()] = v->RawData();
    return images;
}

TBytes SettingsDemoWorld::RawOf(double value) {
    // A throwaway variable with Ratio's conversion, so a test can compare Ratio's raw image with
    // the image a given value would have.
    TDoubleVariable v(kParam, "AppBasic:Probe", value, "", 8);
    UseIeeeRaw(v);
    return v.RawData();
}

bool FuzzSettingsFile(const uint8_t* data, size_t size) {
    // One file per process, named with the pid, built once and overwritten on each call.
    static const std::string file =
        (std::filesystem::temp_directory_path() / ("fuzz-settings-" + std::to_string(::getpid()) + ".ddf")).string();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
    bool sound = true;
    // The same bytes load once offline and once as a connected, compatible device; a fresh world
    // per pass keeps state from carrying over.
    for (const bool offLine : {true, false}) {
        SettingsDemoWorld world;
        world.fakeUi.defaultAnswer = mrYes;
        world.logic.offLine = offLine;
        world.logic.compatible = !offLine;
        world.logic.context.DeviceConnected = !offLine;
        world.logic.context.ConnectedDevice = "Kova 4.0E r3";
        TLoadConfigRequest request;
        request.Sections = TSectionNames::All() - snUnknown;
        try {
            (void)LoadConfig(world.logic, world.common, file, request);
        } catch (...) {
            sound = false;
        }
        // A pass fails if the load threw, if the fake UI's cursor() is not back at 0, or if
        // sendUIStateChange is not set.
        sound = sound && world.fakeUi.cursor() == 0 && world.logic.sendUIStateChange;
    }
    TIniFile ini;
    (void)ReadSettingsFile(file, ini);
    THeaderResolver resolver;
    (void)resolver.ResolveHeader(ConfigInfoLines(ini));
    std::filesystem::remove(file);
    return sound;
}

bool FuzzHeaderResolver(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last piece is pushed even when empty, so empty input gives one empty line and "a\n"
    // gives "a" and "".
    lines.push_back(line);
    THeaderResolver first;
    THeaderResolver second;
    const bool a = first.ResolveHeader(lines);
    const bool b = second.ResolveHeader(lines);
    // Two fresh resolvers must agree on every answer, so any dependence on state outside a
    // resolver shows as a mismatch.
    return a == b && first.Controller() == second.Controller() && first.Adapter() == second.Adapter() &&
           first.AdapterCompatible() == second.AdapterCompatible() && first.OBDCompatible() == second.OBDCompatible();
}

} // namespace tesk::test
