/*
 * Provides the bootloader test rig. TFakeMainModule is a minimal main module: it sends the
 * protocol's test, info and bootloader commands and reads the identity record. MakeUpdateTrailer,
 * MakeUpdateFile and WriteBytes build update images with a checksummed trailer. BootRig owns a
 * test folder and the line. Its Program runs the bootloader in order: prepare, an optional baud
 * change, an optional erase, then start. It then polls until the update finishes, recording the
 * steps it sees.
 */
#include "BootRig.h"

#include <fstream>
#include <thread>

#include "TestFolder.h"

namespace tesk {

// ---- TFakeMainModule

TFakeMainModule::TFakeMainModule(TManager& manager, TTeskProtocol& protocol)
    : TBaseModule(manager, &protocol), FProtocol(protocol)
{
    // The identity record that GetInfo reads is stored into FInfoList through FInfo.
    FInfo = std::make_unique<TDeviceInfo>(*this, FInfoList);
}

// From the identity's variables: the identity forwards these calls back to its module.
std::string TFakeMainModule::GetAppFirmwareVersion(TVersionAppFormatOption option)
{
    // The version text is formatted from the identity's three application version bytes.
    return FormatAppFirmwareVersion(FInfo->AppMainVersion().ByteValue(), FInfo->AppReleaseVersion().ByteValue(),
                                    FInfo->AppRevisionVersion().ByteValue(), option);
}

std::string TFakeMainModule::GetBootFirmwareVersion(TVersionBootFormatOption option)
{
    return FormatBootFirmwareVersion(FInfo->BootMainVersion().ByteValue(), FInfo->BootReleaseVersion().ByteValue(),
                                     FInfo->BootRevisionVersion().ByteValue(), option);
}

bool TFakeMainModule::Command(uint8_t code, TAnswerArray& answer)
{
    // A four-byte request with the code in its third byte. The result is true only when the
    // exchange succeeded and SkipBecauseOfError does not ask to skip.
    TCommandArray request{FProtocol.PreambPC(), 4, code, 0};
    uint32_t written = 0;
    bool errorFrame = false;
    bool ok = FProtocol.SendAndReceive(request, 4, written, answer, errorFrame);
    return !SkipBecauseOfError(ok, errorFrame) && ok;
}

bool TFakeMainModule::GetTest(bool repeatCommandIfError)
{
    // The repeat flag is saved and restored so GetTest's choice does not carry over to later
    // commands.
    const bool saved = FProtocol.RepeatCommandIfError();
    FProtocol.SetRepeatCommandIfError(repeatCommandIfError);
    TAnswerArray answer;
    const bool ok = Command(1, answer);
    FProtocol.SetRepeatCommandIfError(saved);
    return ok;
}

bool TFakeMainModule::GetInfo()
{
    TAnswerArray answer;
    // Short-circuit: no command is sent when the module is not compatible.
    return ModuleCompatible() && Command(2, answer) && FInfo->ReadIdentityRecord(answer);
}

bool TFakeMainModule::GoToBootloader()
{
    TAnswerArray answer;
    // Succeeds only when the answer has a fourth byte and that byte is 0xA5.
    return ModuleCompatible() && Command(3, answer) && answer.size() > 3 && answer[3] == 0xA5;
}

void TFakeMainModule::InitCommunication()
{
    // The test command runs without repeats. Init parameters are read only when it left the module
    // compatible.
    GetTest(false);
    if (ModuleCompatible()) ReadInitParameters();
}

// ---- update files

std::vector<uint8_t> MakeUpdateTrailer(size_t fileSize, const UpdateFileLayout& entry)
{
    // Layout: "###" and five identity bytes make 8, then up to 21 bytes of time/date text, padded
    // with spaces to 29. Next comes the sum of bytes 3..28 modulo 256, then the size's low byte,
    // for 31 bytes. A 300-byte size stores 44.
    std::vector<uint8_t> t{'#', '#', '#', entry.device, entry.bootloader, entry.mainVersion,
                           static_cast<uint8_t>(entry.release), entry.revision};
    const std::string text = (entry.time + " " + entry.date + " ").substr(0, 21);
    t.insert(t.end(), text.begin(), text.end());
    t.resize(29, ' ');
    uint8_t sum = 0;
    for (size_t i = 3; i < 29; ++i) sum = static_cast<uint8_t>(sum + t[i]);
    t.push_back(sum);
    t.push_back(static_cast<uint8_t>(fileSize));
    return t;
}

std::vector<uint8_t> MakeUpdateFile(size_t imageSize, const UpdateFileLayout& entry)
{
    std::vector<uint8_t> file(imageSize);
    // A deterministic filler, so every run builds the same image.
    for (size_t i = 0; i < imageSize; ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // The size byte counts the image and the trailer together.
    const auto trailer = MakeUpdateTrailer(imageSize + kUpdateTrailerSize, entry);
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- BootRig

namespace {

// Maps the bootloader's rate to the port's rate; any other value gives comBRUnknown.
TComBaudRate ComRateOf(TBaudRateType rate)
{
    switch (rate) {
    case BR_9600: return comBR9600;
    case BR_19200: return comBR19200;
    case BR_38400: return comBR38400;
    case BR_57600: return comBR57600;
    case BR_115200: return comBR115200;
    default: return comBRUnknown;
    }
}

} // namespace

BootRig::BootRig()
{
    // Same order as the program's set-up: merge the variables, create the local ones, then sync
    // events. The line's port is closed before OpenLine attaches it to the manager's port.
    FDir = NewTestFolder("tesk-bootrig-");
    manager.MergeVariables();
    logic.uiState.CreateLocalVariables();
    logic.uiState.SyncEvents(manager.InternalDevState());
    boot.SetDevice(&controller.Info());
    line.port.Close();
    OpenLine();
}

BootRig::~BootRig()
{
    // Cancels any running update before the port closes and the folder with its files is removed.
    boot.CancelUpdate();
    manager.ComPort().Close();
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
}

std::string BootRig::WriteUpdateFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const auto path = FDir / name;
    WriteBytes(path, bytes);
    return path.string();
}

void BootRig::OpenLine() { line.OpenPortOn(manager.ComPort()); }

bool BootRig::WaitUpdateFinished(std::chrono::milliseconds limit)
{
    // The limit is multiplied by TESK_TIMEOUT_FACTOR. Every 2 ms the step is recorded when it
    // differs from the last one. A timeout returns false and leaves the update running.
    const auto end = std::chrono::steady_clock::now() + limit * TESK_TIMEOUT_FACTOR;
    while (!boot.UpdateFinished()) {
        const int step = boot.UpdateStep();
        if (progress.empty() || progress.back() != step) progress.push_back(step);
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The final step is appended even when it equals the last recorded one.
    progress.push_back(boot.UpdateStep());
    return true;
}

std::string BootRig::Program(const TUpdateFile& file, const ProgramOptions& options)
{
    // The finished and in-progress flags are set before preparing. A failed preparation stops the
    // update and returns its error text.
    boot.SetUpdateFinished(false);
    boot.SetUpdateInProgress(true);
    std::string error;
    if (!boot.PrepareBootloader(error)) {
        boot.StopUpdate();
        return error;
    }
    // The host port follows the faster rate only when one was asked for and the bootloader
    // accepted it.
    const bool fast = options.fast != BR_UNKNOWN && boot.ChangeBaudRate(options.fast);
    if (fast) manager.ComPort().SetBaudRate(ComRateOf(options.fast));
    if (options.erase) {
        bool failed = false;
        uint8_t status = 0;
        if (!boot.FlashMassErase(failed, status) || !boot.EepromSetFirstTimeFlag(failed, status)) {
            boot.StopUpdate();
            return "erase failed";
        }
    }
    // Cleared just before the start, so progress holds only this update's steps.
    progress.clear();
    boot.StartUpdate(file);
    if (!WaitUpdateFinished(options.limit)) return "update did not finish";
    // Both sides return to 9600 only after a finished update.
    if (fast) {
        boot.ChangeBaudRate(BR_9600);
        manager.ComPort().SetBaudRate(comBR9600);
    }
    // The result is the update's own error text.
    return boot.UpdateError();
}

} // namespace tesk
