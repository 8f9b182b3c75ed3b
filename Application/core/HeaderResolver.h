#pragma once
// Turns the identification lines of a settings file's "Info" section back into the identity of
// the controller and of the OBD adapter that wrote it, so that a file opened off-line shows the
// features of its device. A pure function of the text: every token and character is read with
// bounds checks, and a line whose layout does not fit ends the resolution with False.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

class TDeviceInfo;
class TVariableList;

struct TControllerHeader {
    uint8_t BootCompatFamily = 0;
    uint8_t TesterProductName = 0;
    uint8_t TesterAppType = 0;
    uint8_t DeviceMainVer = 0;
    uint8_t DeviceReleaseVer = 0;
    uint8_t DeviceRevisionVer = 0;
    std::string CompilationDate;
    std::string CompilationTime;
    uint8_t DeviceBootMainVer = 0;
    uint8_t DeviceBootReleaseVer = 0;
    uint8_t DeviceBootRevisionVer = 0;
    std::string DeviceBootCompilationDate;
    std::string DeviceBootCompilationTime;
    int32_t TesterSerialNum = 0;
    int32_t TesterProdYear = 0;
    int32_t TesterProdMonth = 0;
    uint8_t HardwareType = 0;
    uint8_t TesterEmulatorType = 0;
    uint8_t TesterHardCyls = 0;
    uint8_t TesterProdDay = 0;
    uint8_t TesterOBDMainVer = 0;
    uint8_t TesterOBDRelVer = 0;
    uint8_t TesterOBDRevVer = 0;
    uint8_t TesterAIOMainVer = 0;
    uint8_t TesterAIORelVer = 0;
    uint8_t TesterAIORevVer = 0;
    uint8_t AppDeviceType = 0;
    uint8_t AppSoftOptions = 0;
    uint8_t AppHardOptions = 0;

    bool operator==(const TControllerHeader&) const = default;
};

// The adapter has no analog in/out function; the rest matches the controller's.
using TAdapterHeader = TControllerHeader;

class THeaderResolver {
public:
    // infoStrings: the "Info" section as name=value lines. Resets, then resolves. False when a
    // line's layout does not fit (a token position beyond the line); what was resolved before
    // stays, but callers use none of it then. Missing or short lines leave their values empty.
    bool ResolveHeader(const std::vector<std::string>& infoStrings);
    void ClearHeader();

    const TControllerHeader& Controller() const { return FController; }
    const TAdapterHeader& Adapter() const { return FAdapter; }
    bool AdapterCompatible() const { return FAdapterCompatible; }
    bool OBDCompatible() const { return FOBDCompatible; }
    bool AIOCompatible() const { return FAIOCompatible; }
    bool ProPlus() const { return FProPlus; }

    // Write the resolved identity into the device's identity variables and, when given, into
    // the UI state's function versions and options, as the program's own (not the user's) change.
    void FillTeskInfoData(TDeviceInfo& info, TVariableList* uiState) const;
    void FillAdapterInfoData(TDeviceInfo& info, TVariableList* uiState) const;

    // Word and token converters.
    static uint8_t ResolveBootCompatFamily(std::string_view token);
    // Drops a trailing ":" marker (then the application type is the standard one, 1).
    static uint8_t ResolveTesterProductName(std::string_view token, uint8_t& appType);
    // 1 when the product word already set it, else by the type word.
    static uint8_t ResolveTesterAppType(std::string_view token, uint8_t appTypeFromProduct);
    static uint8_t ResolveAdapterProductName(std::string_view token);
    static uint8_t ResolveAdapterAppType(std::string_view token);
    static uint8_t ResolveEmulatorType(std::string_view token);
    static uint8_t ResolveHardwareCylinders(std::string_view token);
    // "4.0E": main 0x40, release 'E'.
    static uint8_t ResolveDeviceMainVersion(std::string_view token);
    static uint8_t ResolveDeviceReleaseVersion(std::string_view token);
    // "r3," and "r12" give 3 and 12.
    static uint8_t ResolveDeviceRevisionVersion(std::string_view token);
    // "1.2r3": 1, 2 and 3.
    static uint8_t ResolveModuleMainVersion(std::string_view token);
    static uint8_t ResolveModuleRelVersion(std::string_view token);
    static uint8_t ResolveModuleRevVersion(std::string_view token);

private:
    using Tokens = std::vector<std::string>;
    // Both false when the layout does not fit.
    bool ResolveController(const Tokens& version, const Tokens& info);
    bool ResolveAdapter(const Tokens& version, const Tokens& info);
    static void ResolveBoot(const Tokens& tokens, TControllerHeader& header);
    static void ResolveSerial(std::string_view token, TControllerHeader& header);
    static void FillInfo(const TControllerHeader& header, TDeviceInfo& info);

    TControllerHeader FController;
    TAdapterHeader FAdapter;
    bool FAdapterCompatible = false;
    bool FOBDCompatible = false;
    bool FAIOCompatible = false;
    bool FProPlus = false;
};

} // namespace tesk
