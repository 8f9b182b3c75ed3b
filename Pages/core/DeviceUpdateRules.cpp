/*
 * Works out the firmware update page's texts, file-list rows and control states as plain functions
 * of their inputs, so no widget is needed to decide them. The file list puts the additional files
 * ahead of the data folder's files that exist. AddExtraUpdateFile keeps one additional entry per
 * full path. Rows hold raw pointers into the lists' unique_ptr-owned files, so a row stays usable
 * only while its list keeps that element. Message texts join translated phrases with "\r\n"
 * breaks.
 */
#include "Pages/core/DeviceUpdateRules.h"

#include <algorithm>

#include "Services/Format.h"
#include "Services/Translation.h"

namespace tesk {

std::string UpdateFileDialogFilter()
{
    // The same translated caption labels all three GAS ECU extensions; each entry is "caption
    // (mask)|mask", and entries are joined by "|".
    const std::string gas = _("GAS ECU update files");
    return gas + " (*.uqa)|*.uqa|" + gas + " (*.uqb)|*.uqb|" + gas + " (*.uqc)|*.uqc|" + _("Adapter update files") +
           " (*.uqd)|*.uqd|" + _("All files") + " (*.*)|*.*";
}

TFileDialogRequest UpdateFileDialogRequest(const std::string& folder, const std::string& mask)
{
    // The filters are parsed from the same string UpdateFileDialogFilter returns, so the dialog
    // and the filter text cannot drift apart; SelectDefaultFileFilter is then given the mask.
    TFileDialogRequest request{folder, "", ParseFileFilters(UpdateFileDialogFilter()), 0, ""};
    SelectDefaultFileFilter(request, mask);
    return request;
}

std::vector<TUpdateFileRow> UpdateFileRows(const TUpdateFileList& extra, const TUpdateFileList& data,
                                           const std::function<std::string(int)>& familyText)
{
    std::vector<TUpdateFileRow> rows;
    // An additional file's info starts with "* ". A missing or invalid file gets an extra space
    // before its note, so an additional missing file reads "*  file not found!" and a folder file
    // " file not found!".
    auto add = [&](TUpdateFile& file, bool additional) {
        const std::string prefix = additional ? "* " : "";
        std::string info;
        if (file.Valid)
            info = prefix + file.Info;
        else if (!file.Exists)
            info = prefix + " " + _("file not found!");
        else
            info = prefix + " " + _("invalid file!");
        // The row points at the list's own object, not a copy.
        rows.push_back({{familyText(file.Device), file.ReleaseDate, file.Firmware, info}, &file, additional});
    };
    for (const auto& file : extra) add(*file, true);
    // Folder files that do not exist are dropped, while additional files are listed even when
    // gone, so their not-found state shows.
    for (const auto& file : data)
        if (file->Exists) add(*file, false);
    // One default row with a null File keeps the grid from being empty.
    if (rows.empty()) rows.emplace_back();
    return rows;
}

std::string UpdateFileHint(const TUpdateFile* file, bool fullPath) {
    if (file == nullptr) return {};
    return fullPath ? file->FullPath : file->Name();
}

TUpdateFile* AddExtraUpdateFile(TUpdateFileList& extra, std::unique_ptr<TUpdateFile> file)
{
    TUpdateFile* added = file.get();
    // Only an identical FullPath string counts as the same file.
    auto same = std::find_if(extra.begin(), extra.end(), [&](const auto& f) { return f->FullPath == added->FullPath; });
    // A replacement keeps the old entry's position, and a new file goes to the front. The replaced
    // object is destroyed here, so rows built earlier that pointed at it must be rebuilt.
    if (same != extra.end())
        *same = std::move(file);
    else
        extra.insert(extra.begin(), std::move(file));
    // The pointer was taken before the move; moving the unique_ptr leaves the object where it is.
    return added;
}

std::string IncorrectUpdateFileText(const std::string& selectedFamily, const std::string& fileFamily)
{
    return _("Selected device:") + "\r\n * " + selectedFamily + "\r\n\r\n" +
           _("This update file is for different device:") + "\r\n * " + fileFamily;
}

std::string InvalidUpdateFileText(bool exists)
{
    if (!exists) return _("The selected update file no longer exists.");
    return _("The selected update file cannot be used with the connected device: it is damaged, made for "
             "another bootloader, or older than the lowest firmware allowed.");
}

std::string UpdateQuestionText(const TUpdateQuestionInput& input)
{
    return _("Update the device using selected firmware?") +
           Format("\r\n[%s %s]", {_("Communication speed:"), input.BaudRate}) + "\r\n\r\n" + input.Device + "\r\n\r\n" +
           Format("%s:  %s", {_("Release"), input.ReleaseDate}) + "\r\n" +
           Format("%s:  %s", {_("Version"), input.Firmware});
}

std::string UpdateStepErrorText(const std::string& what, bool error, uint8_t status)
{
    // Result always reads FALSE, because this text is built only after a step was refused; the
    // status prints as two hex digits, e.g. status 7 with error set gives "Status=0x07".
    return what + "\r\n" +
           Format("[Result=%s, Error=%s, Status=0x%.2X]", {"FALSE", error ? "TRUE" : "FALSE", static_cast<int>(status)});
}

std::string UpdatePercentText(int position, int maximum)
{
    // The 64-bit product keeps position * 100 from overflowing int. Division truncates, so 999 of
    // 1000 shows 99%; a maximum of 0 or below shows 0.
    const int percent = maximum > 0 ? static_cast<int>(static_cast<int64_t>(position) * 100 / maximum) : 0;
    return Format("(%d%%)", {percent});
}

std::string UpdateElapsedText(uint64_t elapsedMs)
{
    // 3,725,000 ms gives 3725000 / 60000 = 62 minutes and 3725 % 60 = 5 seconds, shown as "62:05".
    return _("Elapsed time:") + " " + Format("%.2d:%.2d", {elapsedMs / 60000, (elapsedMs / 1000) % 60});
}

std::string UpdateRepeatText(int actual, int previous, int sum)
{
    return Format("a:%d/p:%d/s:%d", {actual, previous, sum});
}

// Bootloader mode alone is enough, even without authorisation.
bool UpdateMayStart(bool authorised, bool bootloaderMode) { return authorised || bootloaderMode; }

TUpdateRadioState UpdateRadioRules(const TUpdateRadioInput& in)
{
    TUpdateRadioState s;
    // In bootloader mode, only the device kind named by the bootloader's information is enabled,
    // even when that device has not answered normally.
    const bool bootGas = in.BootloaderMode && !in.BootInfoIsAdapter;
    const bool bootAdapter = in.BootloaderMode && in.BootInfoIsAdapter;
    s.GasEcuVisible = !in.AdapterOnly;
    // A running update disables both radios; off-line enables both when no update runs.
    s.GasEcuEnabled = !in.UpdateRunning && (in.ControllerPresent || in.OffLine || bootGas);
    s.AdapterEnabled = !in.UpdateRunning && (in.AdapterPresent || in.OffLine || bootAdapter);
    // Checking the adapter does not depend on it being enabled.
    s.AdapterChecked = in.BootInfoIsAdapter || in.AdapterOnly;
    return s;
}

TFastUpdateButton FastUpdateButton(bool adapterOnly, bool possible, const std::string& reason)
{
    TFastUpdateButton b;
    b.Visible = !adapterOnly;
    b.Warning = !possible;
    b.Hint = possible ? _("Perform fast update") : reason;
    return b;
}

std::string FastUpdateRefusalReason(bool adapterChosen)
{
    return adapterChosen ? _("No OBD Adapter connected") : _("Detected OBD Adapter, which prevents fast connection");
}

std::vector<std::string> UpdateDeviceRow(const TUpdateDeviceRowInput& in)
{
    // A compatible device always shows all four cells. Otherwise, in bootloader mode, an emergency
    // state masks release and firmware with "*", and a running update returns empty to leave the
    // row untouched. Outside bootloader mode the row shows dashes.
    if (in.Compatible) return {in.Device, in.ReleaseDate, in.Firmware, in.Bootloader};
    if (in.BootloaderMode) {
        if (in.UpdateRunning) return {};
        if (in.Emergency) return {in.Device, "*", "*", in.Bootloader};
        return {in.Device, in.ReleaseDate, in.Firmware, in.Bootloader};
    }
    return {"-", "-", "-", "-"};
}

} // namespace tesk
