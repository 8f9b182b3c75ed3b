#pragma once
// The firmware update page's decisions that need no widget: the texts of its questions and
// messages, the rows of its list of update files, the device check of a file, which device kind
// may be chosen, and how the fast update button looks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bootloader/UpdateFile.h"
#include "Services/UserInterface.h"

namespace tesk {

using TUpdateFileList = std::vector<std::unique_ptr<TUpdateFile>>;

// The filter of the additional-file dialog, and the dialog in folder with the entry of the
// current mask (such as "*.uqd") preselected.
std::string UpdateFileDialogFilter();
TFileDialogRequest UpdateFileDialogRequest(const std::string& folder, const std::string& mask);

// One data row of the file list; File is null for the empty row of an empty list.
struct TUpdateFileRow {
    std::array<std::string, 4> Cells;
    TUpdateFile* File = nullptr;
    bool Additional = false;
};

// Additional files first, then the data folder's files that exist; one empty row when there is
// none. familyText names a device's product family.
std::vector<TUpdateFileRow> UpdateFileRows(const TUpdateFileList& extra, const TUpdateFileList& data,
                                           const std::function<std::string(int)>& familyText);

// The file list's hint for a row's file: its full path while a mouse button is held, else its
// name; empty for the empty row.
std::string UpdateFileHint(const TUpdateFile* file, bool fullPath);

// Puts an additional file into the list: it replaces a file of exactly the same path where that
// one stood, else it goes on top. Returns the file as it now sits in the list.
TUpdateFile* AddExtraUpdateFile(TUpdateFileList& extra, std::unique_ptr<TUpdateFile> file);

// The warning for a file made for another device than the one selected.
std::string IncorrectUpdateFileText(const std::string& selectedFamily, const std::string& fileFamily);
// The refusal of a file that failed its last check: gone, or not fit for the connected device.
std::string InvalidUpdateFileText(bool exists);

// What the confirmation question shows.
struct TUpdateQuestionInput {
    bool Fast = false;
    std::string BaudRate;     // the line speed the update runs at, as text
    std::string Device;       // "family - product application"
    std::string ReleaseDate;  // of the file
    std::string Firmware;     // of the file
};
std::string UpdateQuestionText(const TUpdateQuestionInput& input);

// "FlashMassErase error.\r\n[Result=FALSE, Error=TRUE, Status=0x07]" and the like.
std::string UpdateStepErrorText(const std::string& what, bool error, uint8_t status);

// "(37%)"; a progress without a maximum shows 0 %.
std::string UpdatePercentText(int position, int maximum);
// "Elapsed time: 01:05"; the minutes are not wrapped at the hour.
std::string UpdateElapsedText(uint64_t elapsedMs);
// "a:1/p:4/s:9": the current, previous and summed resends of refused records.
std::string UpdateRepeatText(int actual, int previous, int sum);

// Whether an update may be asked for: a compatible device whose settings are not locked, or a
// device that answers only in its bootloader (the state an interrupted update leaves).
bool UpdateMayStart(bool authorised, bool bootloaderMode);

// The two device-kind radio buttons.
struct TUpdateRadioInput {
    bool UpdateRunning = false;
    bool OffLine = false;
    bool BootloaderMode = false;
    bool BootInfoIsAdapter = false;  // the bootloader's device information is the adapter's
    bool ControllerPresent = false;  // answered since communication was last initialised
    bool AdapterPresent = false;
    bool AdapterOnly = false;        // the program runs for the adapter alone
};
struct TUpdateRadioState {
    bool GasEcuVisible = true;
    bool GasEcuEnabled = false;
    bool AdapterEnabled = false;
    bool AdapterChecked = false;
};
TUpdateRadioState UpdateRadioRules(const TUpdateRadioInput& input);

// The fast update button: hidden in the adapter-alone program; with a warning sign and the reason
// as hint when the line does not allow it.
struct TFastUpdateButton {
    bool Visible = true;
    bool Warning = false;
    std::string Hint;
};
TFastUpdateButton FastUpdateButton(bool adapterOnly, bool possible, const std::string& reason);
// Why fast update is refused when none of the line's reasons holds: the adapter chosen without a
// compatible adapter, or the controller chosen with an adapter behind it.
std::string FastUpdateRefusalReason(bool adapterChosen);

// The device row: four cells.
struct TUpdateDeviceRowInput {
    bool Compatible = false;
    bool BootloaderMode = false;
    bool UpdateRunning = false;
    bool Emergency = false;  // the bootloader reports its emergency state
    std::string Device, ReleaseDate, Firmware, Bootloader;
};
// Empty when the row is to stay as it is (an update running in bootloader mode).
std::vector<std::string> UpdateDeviceRow(const TUpdateDeviceRowInput& input);

} // namespace tesk
