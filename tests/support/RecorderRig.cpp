/*
 * Builds a recorder over a manager whose module offers five channels backed by device-side
 * doubles. The recorder reads its time from now, which Sample advances after each sample, and the
 * test folder is removed on destruction.
 */
#include "RecorderRig.h"

#include "TestFolder.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace tesk::test {

using namespace std::chrono;

void ChannelModule::AddRecorderVariables(TVariableRecList& list)
{
    for (const auto& channel : channels) list.Add(channel);
}

TRecTime RecTimeOf(int hour, int minute, int second, int millisecond)
{
    // A fixed local day's midnight plus the given parts; RecTimeOf(10, 0, 0, 60) lies 60 ms after
    // the rig's starting now.
    return TRecTime(local_days(year(2024) / March / 1).time_since_epoch() + hours(hour) + minutes(minute) +
                    seconds(second) + milliseconds(millisecond));
}

void CountingView::RefreshView(bool, bool)
{
    ++refreshView;
    // Only with a recorder set, noting whether each refresh came during a clear.
    if (recorder != nullptr) clearingSeen.push_back(recorder->Clearing());
}

RecorderRig::RecorderRig() : folder(NewTestFolder("tesk-recorder-"))
{
    common.SetUserInterface(&ui);
    struct Channel {
        const char* name;
        const char* unit;
        double lo, hi;
        bool recorded, visible, permanent;
    };
    const Channel channels[] = {
        {"RealSystemState", "", 0, 5, true, false, true}, {"RealRPM", "rpm", 0, 10000, true, true, false},
        {"RealTgas", "°C", -30, 120, true, true, false},  {"RealPcol", "bar", 0, 3, true, true, false},
        {"RealDebug", "", 0, 255, false, true, false},
    };
    for (const Channel& c : channels) {
        TVariable* v = device.NewVariable<TDoubleVariable>(std::string("AppReadings:") + c.name, c.unit, 8);
        // Every channel gets colour 0x00FF00 and the "Readings" category; device owns the
        // variables, module.channels holds records pointing at them.
        module.channels.push_back(TVariableRec{v, c.lo, c.hi, 0x00FF00, c.recorded, c.visible, c.permanent, "Readings"});
    }
    recorder.SetManager(&manager);
    // The clock captures this, so tests move time just by changing now.
    recorder.SetClock([this] { return now; });
    recorder.SetDecimalSeparator('.');
    recorder.PrepareSettings(false);
}

RecorderRig::~RecorderRig()
{
    std::error_code ec;
    // The error_code overload does not throw, so a missing folder is ignored.
    std::filesystem::remove_all(folder, ec);
}

void RecorderRig::Sample(std::vector<double> values, milliseconds step)
{
    static const char* const kDefaults[] = {"RealSystemState", "RealRPM", "RealTgas", "RealPcol"};
    // Values past the four defaults are ignored and omitted channels keep their values: Sample({1,
    // 2000}) sets RealSystemState to 1 and RealRPM to 2000, samples at now, then moves now on by
    // 60 ms.
    for (size_t i = 0; i < values.size() && i < std::size(kDefaults); ++i) Device(kDefaults[i]).SetDoubleValue(values[i]);
    recorder.AddSample();
    now += step;
}

void RecorderRig::AddInvalidTwin(const std::string& name)
{
    // uiTwins owns the twin; logic.uiState only gets its address.
    TVariable* twin = uiTwins.NewVariable<TDoubleVariable>("AppReadings:" + name, "", 8);
    twin->SetOnValueToString([](TVariable&, std::string& text) { text = "-----"; });
    logic.uiState.Add(twin);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream truncates the file and closes at the end of the statement; a failed
    // open goes unreported.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace tesk::test
