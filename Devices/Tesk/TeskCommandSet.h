#pragma once
// The controller's command routines: one Command_ routine per code that builds the request,
// exchanges it through the controller's protocol and decodes the answer, and the public
// operations around them with their compatibility test, release gates and section copies.
//
// The controller module (TModuleTesk) derives from this class and answers the host operations
// from its module base, its variable lists and the application logic. The blocks of the
// settings, maps, corrections and diagnostics plug in as codecs (SetBlockDecoder and
// SetBlockEncoder): the exchange, the gates and the copies stay here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Link/ComMultiPort.h"
#include "Device/DeviceIdentity.h"
#include "Link/Protocol.h"
#include "Tesk/TeskAnswers.h"
#include "Tesk/TeskCommands.h"

namespace tesk {

// Parameters of the auto-calibration start actions; the auto-setup dialog keeps its own object
// and assigns it to the module's before it starts a calibration.
struct TAutoCalibrationParams {
    uint8_t GasInjectorType = 0;       // chosen for the calibration, not sent
    double InitialOffset = 0;          // milliseconds
    bool OptionAllCylinders = false;
    bool OptionMazdaCar = false;
    double MinInjTime = 0;             // milliseconds
    bool WriteFactorySettingsBeforeCalibr = false; // not sent
    void Assign(const TAutoCalibrationParams& other) { *this = other; }
};

// Where a decoded answer field goes: a device-side variable of the controller, or a variable of
// the identity object (section DevInfo).
enum class TeskFieldTarget { DeviceState, DeviceInfo };

// Section words (the section's name without "sn") as the copies name them.
using TeskSections = std::vector<std::string>;

class TTeskCommandSet {
public:
    // Decodes a block answer: the whole answer, its length, the payload offset (3, or 4 for
    // block commands) and the block number echoed by the device (-1 for plain commands).
    using BlockDecoder = std::function<void(const TAnswerArray& answer, int len, int offset, int block)>;
    // Fills a write request from the device-side variables; may resize it (byte 1 follows).
    using BlockEncoder = std::function<void(TCommandArray& request, int block)>;

    explicit TTeskCommandSet(TTeskProtocol& protocol);
    virtual ~TTeskCommandSet() = default;
    TTeskCommandSet(const TTeskCommandSet&) = delete;
    TTeskCommandSet& operator=(const TTeskCommandSet&) = delete;

    // Decoders by the code whose answer they read (the read code; writes share it), encoders by
    // write code.
    void SetBlockDecoder(uint8_t readCode, BlockDecoder decoder);
    void SetBlockEncoder(uint8_t writeCode, BlockEncoder encoder);

    // The computer code and the clock the readings request carries; replaceable for tests.
    std::function<uint32_t()> ComputerCode;
    std::function<std::chrono::system_clock::time_point()> Now;

    // ---- fields that requests carry or answers fill (set by the pages before DoAction)
    uint16_t DeviceLockCode = 0;
    uint8_t GasInjsTestSelectedCylindersMask = 255;
    uint8_t RelayEmulatorOnOffMask = 0;
    uint16_t RpmWithoutAverage = 0;
    uint16_t SetRpmFromCamshaft = 0;
    uint8_t TestModeInitResult = 0;
    bool IsTestModeRequest = false;
    bool IsTestModeInit = false;
    bool IsTestModeInitCanErr = false;
    bool IsTestModeActive = false;
    bool IsNormalModeActive = false;
    bool WriteSettingsPerformed = false;
    TAutoCalibrationParams AutoCalibrationParams;

    // ---- public operations: True only when the exchange succeeded and (GetTest excepted) the
    // module was compatible. Writes copy their sections to the device side first, always.
    bool GetTest(bool repeatCommandIfError);
    bool GetInfo();
    bool GoToBootloader();
    bool DoAction(int action);
    bool GetSessionVariables();
    bool GetReadings();
    bool ReadConfiguration(const TeskSections& sections);
    bool WriteConfiguration(const TeskSections& sections);
    bool ReadCalibrationParams(const TeskSections& sections);
    bool WriteCalibrationParams(const TeskSections& sections);
    bool ReadModel();
    bool WriteModel();
    bool ReadMapPetrolBlock(TMapBlockTesk block);
    bool WriteMapPetrolBlock(TMapBlockTesk block);
    bool WriteMapPetrol();
    bool GetMapGasBlock(TMapBlockTesk block);
    bool TestWriteMapGasBlock(TMapBlockTesk block);
    bool TestWriteMapGas();
    bool ReadCorrectionBlock(TCorrectionBlockTesk block);
    bool ReadCorrections();
    bool WriteCorrectionBlock(TCorrectionBlockTesk block);
    bool WriteCorrections();
    bool ReadMapCorrsRanges();
    bool WriteMapCorrsRanges();
    bool ReadMapCorrsValuesB1Block(TCorrsMapBlockTesk block);
    bool ReadMapCorrsValuesB1();
    bool WriteMapCorrsValuesB1Block(TCorrsMapBlockTesk block);
    bool WriteMapCorrsValuesB1();
    bool ReadMapCorrsValuesB2Block(TCorrsMapBlockTesk block);
    bool ReadMapCorrsValuesB2();
    bool WriteMapCorrsValuesB2Block(TCorrsMapBlockTesk block);
    bool WriteMapCorrsValuesB2();
    bool ReadDiagnosticParams(const TeskSections& sections);
    bool WriteDiagnosticParams(const TeskSections& sections);
    bool ReadActualEepromErrors();
    bool WriteEepromErrors();
    bool GetFreezeFrames();
    bool ReadRpmMapPetrolBlock(TRpmMapBlockTesk block);
    bool ReadRpmMapPetrol();
    bool WriteRpmMapPetrolBlock(TRpmMapBlockTesk block);
    bool WriteRpmMapPetrol();
    bool GetRpmMapGasBlock(TRpmMapBlockTesk block);
    bool GetRpmMapGas();
    bool TestWriteRpmMapGasBlock(TRpmMapBlockTesk block);
    bool TestWriteRpmMapGas();
    bool GetATDreadings();
    bool ReadAdaptCorrsB1();
    bool WriteAdaptCorrsB1();
    bool GetChangesList();
    bool GetGasInjEffTestReadings();
    bool ReadOBDAdaptTableB1();
    bool ReadOBDAdaptTableB2();
    bool WriteOBDAdaptTableB1();
    bool WriteOBDAdaptTableB2();
    bool ChangeBaudRate(TBaudRateType baudRate);

    // ---- release tests: the release text upper-cased compared with letters[0]
    bool CheckTestMinReleaseVersion(std::string_view letter) const;
    bool CheckMinReleaseVersion(std::string_view letter) const;
    bool CheckMaxReleaseVersion(std::string_view letter) const;
    bool CheckFastCommunicationAvailable() const;

    // Section of a block's curve or RPM map.
    static std::string CorrectionSection(TCorrectionBlockTesk block);
    static std::string RpmMapPetrolSection(TRpmMapBlockTesk block);
    static std::string RpmMapGasSection(TRpmMapBlockTesk block);

protected:
    // ---- what the module supplies
    virtual bool HostModuleCompatible() const = 0;
    // The module base's verdict after an exchange (an error frame counts as a failure).
    virtual bool HostSkipBecauseOfError(bool& readResult, bool isErrorFrame) = 0;
    virtual void HostCopyToDevice(const std::string& section) = 0;
    virtual void HostCopyToUI(const std::string& section) = 0;
    // Writes an answer field's bytes as the raw image of the named variable (with notification).
    virtual void HostSetRaw(TeskFieldTarget target, const std::string& name, std::span<const uint8_t> raw) = 0;
    // The raw image of a device-side variable (action payloads).
    virtual std::vector<uint8_t> HostGetRaw(const std::string& name) const = 0;
    // The release bytes of the test answer (device side) and of the information answer.
    virtual uint8_t HostTestRelease() const = 0;
    virtual uint8_t HostInfoRelease() const = 0;
    virtual void HostAnswered() {}              // PresentInSession := True; re-plan the modules
    virtual void HostRefreshHardwareLock() {}   // the manager's RefreshHardwareLockRequired
    virtual void HostCheckDecodedLength(const std::string& /*decoder*/, const TAnswerArray& /*answer*/,
                                        int /*decodedCount*/) {}
    // The manager's communication error list.
    virtual void RegisterSessionCommandError(const std::string& line);

    TTeskProtocol& Protocol() const { return FProtocol; }

    // The two identity exchanges without their checks and consequences: the test answer decoded
    // and copied to the UI side (no HostAnswered), the information answer without the
    // compatibility test. For the connection's identification, before the module is compatible.
    TDeviceReply ReadTestAnswer(bool repeatCommandIfError);
    TDeviceReply ReadInfoAnswer();

private:
    struct Exchange {
        bool ok = false;
        bool skipped = true;
        bool errorFrame = false; // a verified error frame came
        TAnswerArray answer;
        TDeviceReply Reply() const;
    };
    // Steps 1 to 5 of every Command_ routine; payload filled by prepare when given.
    Exchange Run(uint8_t code, int block = -1, const std::function<bool(TCommandArray&)>& prepare = {});
    bool Command(uint8_t code, int block = -1);
    bool ReadSections(uint8_t code, const TeskSections& sections);
    bool ReadBlock(uint8_t code, int block, const std::string& section);
    bool WriteSections(uint8_t code, const TeskSections& sections, int block = -1);
    void CopyToUI(const TeskSections& sections);
    void CopyToDevice(const TeskSections& sections);
    template <class Op>
    bool Sequence(int count, Op op);
    void Decode(uint8_t readCode, const TAnswerArray& answer, int block);
    bool DecodeFields(const std::string& decoder, const std::vector<TeskAnswerField>& fields,
                      const TAnswerArray& answer, uint8_t release);
    void ApplyFields(const std::vector<TeskAnswerField>& fields, const TAnswerArray& answer, uint8_t release,
                     TeskFieldTarget target);
    void DecodeGetInfo(const TAnswerArray& answer);
    bool PrepareDoAction(int action, TCommandArray& request);
    bool DecodeDoAction(int action, const TAnswerArray& answer);

    TTeskProtocol& FProtocol;
    std::map<uint8_t, BlockDecoder> FDecoders;
    std::map<uint8_t, BlockEncoder> FEncoders;
};

} // namespace tesk
