#pragma once
// The base of every device module (controller, adapter, OBD, analog in/out, first-generation
// adapter, bootloader), and the recorder channels through which modules offer their variables to
// the data recorder.
//
// A module talks to its device through one protocol object, may run under a parent module whose
// compatibility gates its own, and is driven by the device manager: initialised after each
// connection and polled on every worker step.
#include "Link/ComMultiPort.h"
#include "Link/Protocol.h"
#include "Model/DevState.h"
#include "Services/EnumSet.h"
#include "Model/SectionNames.h"
#include "Model/Variables.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesk {

class TBaseProtocol;
class TManager;

// Module names: the application logic compares them and the manager passes them as the sender of
// a re-planning.
inline constexpr const char* kModuleNameTesk = "Tesk";
inline constexpr const char* kModuleNameAdapter = "Adapter";
inline constexpr const char* kModuleNameOBD = "OBD";
inline constexpr const char* kModuleNameAIO = "AIO";
inline constexpr const char* kModuleNameAdapterV1 = "AdapterV1";
inline constexpr const char* kModuleNameBootloader = "Bootloader";

// What kinds of device data a transfer covers; the controller module decides what each writes.
enum TDataTransferOption : int { dtoSettings, dtoModel, dtoPetrolMaps, dtoAllOptions };
using TDataTransferOptions = TEnumSet<TDataTransferOption, 4>;

// One recorder channel.
struct TVariableRec {
    TVariable* Source = nullptr; // the device-side variable; not owned
    double RangeMin = 0;
    double RangeMax = 0;
    TColor Color = 0;
    bool Recorded = false;
    bool Visible = false;
    bool Permanent = false;
    std::string Category;

    // Same source, exactly equal ranges and equal other fields.
    bool Equals(const TVariableRec& other) const;
};

// The ordered list of recorder channels; owns them.
class TVariableRecList {
public:
    // Appends a channel stamped with the list's current Category; returns its index.
    int Add(TVariable* variable, double rangeMin, double rangeMax, TColor color, bool recorded, bool visible,
            bool permanent);
    // Appends a channel as it is (its own category kept).
    int Add(TVariableRec rec);
    // Replaces the content with copies of other's channels when they differ (or a difference is
    // still unread in Changed); no other empties the list.
    void Assign(const TVariableRecList* other);
    void Clear() { FList.clear(); }
    // A channel whose variable has that Name (the part after the colon).
    bool Contains(const std::string& variableName) const;

    int Count() const { return static_cast<int>(FList.size()); }
    // 0-based; a position outside the list throws std::out_of_range.
    const TVariableRec& Item(int index) const;
    TVariableRec& Item(int index);

    // Reading returns the flag and clears it.
    bool Changed();
    void SetChanged(bool value) { FChanged = value; }
    // The category given to channels added next.
    const std::string& Category() const { return FCategory; }
    void SetCategory(std::string value) { FCategory = std::move(value); }

private:
    std::vector<TVariableRec> FList;
    bool FChanged = false;
    std::string FCategory;
};

class TBaseModule {
public:
    // Binds the protocol (when given) and registers with the manager, which polls modules in
    // creation order. Derived constructors create their device-side state under the manager's
    // global device state and their UI-side state under the logic's UI state, and fill
    // FInternalUIStates.
    TBaseModule(TManager& manager, TBaseProtocol* protocol);
    virtual ~TBaseModule();
    TBaseModule(const TBaseModule&) = delete;
    TBaseModule& operator=(const TBaseModule&) = delete;

    TManager& Manager() const { return FManager; }

    TBaseModule* Parent() const { return FParent.load(); }
    void SetParent(TBaseModule* value) { FParent = value; }

    TBaseProtocol* Protocol() const { return FProtocol; }
    // Binds the protocol's SetDeviceCompatible to this module's SetModuleCompatible and, unless it
    // has one, its session errors to the manager. Null changes
    // nothing; a protocol already bound to another module raises std::runtime_error "Unable to use
    // a protocol with initialized SetDeviceCompatible (protocol used in another module)".
    void SetProtocol(TBaseProtocol* value);

    // The module's own flag, whatever its parent and the manager say.
    bool InternalModuleCompatible() const { return FModuleCompatible.load(); }
    bool ModuleWasCompatibleAfterConnect() const { return FModuleWasCompatibleAfterConnect.load(); }
    void SetModuleWasCompatibleAfterConnect(bool value) { FModuleWasCompatibleAfterConnect = value; }
    // The module's device answered during the current connection.
    bool PresentInSession() const { return FPresentInSession.load(); }
    void SetPresentInSession(bool value) { FPresentInSession = value; }
    bool Enabled() const { return FEnabled.load(); }
    void SetEnabled(bool value) { FEnabled = value; }

    bool ModuleCompatible() const { return GetModuleCompatible(); }
    std::string ModuleName() const { return GetModuleName(); }

    // Enabled, own flag set, and the parent compatible (the manager's DeviceCompatible for a
    // top-level module).
    virtual bool GetModuleCompatible() const;
    // Stores a changed flag; a top-level module also sets the manager's DeviceCompatible while
    // the manager is on-line.
    virtual void SetModuleCompatible(bool value);
    // Asks the application logic to re-plan the modules for this module.
    virtual void Reconfigure();
    virtual bool ChangeCompatiblityAllowed() const { return true; }
    // A module that programs firmware says so here, so others can ask the manager without knowing it.
    virtual bool ProgramsFirmware() const { return false; }
    virtual bool FirmwareUpdateInProgress() const { return false; }
    // Whether the bootloader behind the module takes the fast line speed for updates.
    virtual bool FastFirmwareUpdateAvailable() const { return false; }
    // After an exchange: whether to abandon the current operation. An error frame counts as a
    // failed read (readResult becomes false). While no device is compatible the receive buffer
    // is purged as well.
    virtual bool SkipBecauseOfError(bool& readResult, bool isErrorFrame);

    virtual void AddRecorderVariables(TVariableRecList& recList) = 0;
    // Clears available when the variable may not be recorded now.
    virtual void IsVariableRecordable(const TVariable& variable, bool& available) = 0;
    virtual std::string GetModuleName() const = 0;
    // The module's UI-side states (normally one).
    virtual TBaseDevStateArray InternalUIStates() const { return FInternalUIStates; }
    // Identifies the device after a connection and, when compatible, reads the initial parameters.
    virtual void InitCommunication() = 0;
    // Adds the sections the module stores in a settings file.
    virtual void PrepareFileSections(TSectionNames& sections) = 0;
    virtual void ReadInitParameters() = 0;
    virtual void SetFactorySettings() {}
    virtual void SetStandardSettings(const TSectionNames& /*sections*/) {}
    // One polling step on the worker thread.
    virtual void TimerThreadWorkStep() = 0;
    virtual void WriteAllParameters(TDataTransferOptions dataOptions) = 0;

    // Called by every answer decoder after decoding; no effect (a place to watch decoders from).
    void CheckDecodedLength(const std::string& /*decoderName*/, const TAnswerArray& /*answer*/,
                            const std::string& /*latestRelease*/, const std::string& /*deviceRelease*/,
                            int /*decodedCount*/)
    {
    }

protected:
    // Stores the module's own flag without the manager's side effects (for modules whose
    // compatibility drives another manager mode).
    void StoreModuleCompatible(bool value) { FModuleCompatible = value; }
    // Reads the device's test answer, then its identity, and sets the module's flag to whether
    // the device met both: a device that answers its test but not its identity is never shown as
    // connected, not even for the length of the identity's time-out. An error frame is a reply:
    // the device is there and the connection goes on. Gives the test's reply.
    TDeviceReply ReadTestAndIdentity(const std::function<TDeviceReply()>& readTest,
                                     const std::function<TDeviceReply()>& readIdentity);
    // Copies one section between the module's two lists as the program is wired: through the
    // application logic (bindings refreshed when toward the UI), else through the global UI
    // state the lists are merged into, else directly between the pair (tests).
    void CopySection(TSectionName section, bool toUI, TGlobalUIState* parentUIState, TBaseDevState& uiState,
                     TBaseDevState& devState);

    TBaseDevStateArray FInternalUIStates;

private:
    // While one lives, the outcomes of the module's exchanges leave its compatibility alone.
    class TCompatibilityHold {
    public:
        explicit TCompatibilityHold(TBaseModule& module) : FModule(module) { FModule.FCompatibilityHeld = true; }
        ~TCompatibilityHold() { FModule.FCompatibilityHeld = false; }
        TCompatibilityHold(const TCompatibilityHold&) = delete;
        TCompatibilityHold& operator=(const TCompatibilityHold&) = delete;

    private:
        TBaseModule& FModule;
    };

    TManager& FManager;
    std::atomic<TBaseModule*> FParent{nullptr};
    TBaseProtocol* FProtocol = nullptr;
    // Plain flags shared by the worker and the UI thread.
    std::atomic<bool> FModuleCompatible{false};
    std::atomic<bool> FModuleWasCompatibleAfterConnect{true};
    std::atomic<bool> FPresentInSession{false};
    std::atomic<bool> FEnabled{true};
    std::atomic<bool> FCompatibilityHeld{false};
};

} // namespace tesk
