#include "Device/BaseModule.h"

#include "Services/History.h"
#include "Device/Manager.h"
#include "Link/Protocol.h"

#include <stdexcept>

namespace tesk {

// ---- TVariableRec / TVariableRecList

bool TVariableRec::Equals(const TVariableRec& other) const
{
    return Source == other.Source && RangeMin == other.RangeMin && RangeMax == other.RangeMax &&
           Color == other.Color && Recorded == other.Recorded && Visible == other.Visible &&
           Permanent == other.Permanent && Category == other.Category;
}

int TVariableRecList::Add(TVariable* variable, double rangeMin, double rangeMax, TColor color, bool recorded,
                          bool visible, bool permanent)
{
    return Add(TVariableRec{variable, rangeMin, rangeMax, color, recorded, visible, permanent, FCategory});
}

int TVariableRecList::Add(TVariableRec rec)
{
    FList.push_back(std::move(rec));
    return Count() - 1;
}

void TVariableRecList::Assign(const TVariableRecList* other)
{
    if (other == nullptr) {
        FChanged = true;
        FList.clear();
        return;
    }
    if (other->FList.size() != FList.size()) {
        FChanged = true;
    } else {
        for (size_t i = 0; i < FList.size(); ++i)
            if (!FList[i].Equals(other->FList[i])) {
                FChanged = true;
                break;
            }
    }
    // Also when a difference found earlier has not been read yet.
    if (FChanged && other != this) FList = other->FList;
}

bool TVariableRecList::Contains(const std::string& variableName) const
{
    for (const auto& rec : FList)
        if (rec.Source != nullptr && rec.Source->Name() == variableName) return true;
    return false;
}

const TVariableRec& TVariableRecList::Item(int index) const
{
    if (index < 0 || index >= Count()) throw std::out_of_range("Recorder channel index out of range");
    return FList[static_cast<size_t>(index)];
}

TVariableRec& TVariableRecList::Item(int index)
{
    return const_cast<TVariableRec&>(static_cast<const TVariableRecList&>(*this).Item(index));
}

bool TVariableRecList::Changed()
{
    const bool changed = FChanged;
    FChanged = false;
    return changed;
}

// ---- TBaseModule

TBaseModule::TBaseModule(TManager& manager, TBaseProtocol* protocol) : FManager(manager)
{
    SetProtocol(protocol);
    FManager.AddModule(this);
}

TBaseModule::~TBaseModule()
{
    FManager.RemoveModule(this);
    // The protocol outlives its module; it must not report to a module that is gone.
    if (FProtocol != nullptr && FProtocol->SetDeviceCompatibleOwner() == this)
        FProtocol->SetSetDeviceCompatible(nullptr, nullptr);
}

void TBaseModule::SetProtocol(TBaseProtocol* value)
{
    if (value == nullptr) return;
    const void* owner = value->SetDeviceCompatibleOwner();
    if ((owner != nullptr && owner != this) || (owner == nullptr && value->SetDeviceCompatible()))
        throw std::runtime_error(
            "Unable to use a protocol with initialized SetDeviceCompatible (protocol used in another module)");
    FProtocol = value;
    // Its error lines and counters belong to the manager's list of the current connection.
    if (value->SessionErrors() == nullptr) value->SetSessionErrors(&FManager);
    // Virtual dispatch: the most derived SetModuleCompatible receives every outcome.
    value->SetSetDeviceCompatible(
        [this](bool compatible) {
            if (!FCompatibilityHeld) SetModuleCompatible(compatible);
        },
        this);
}

bool TBaseModule::GetModuleCompatible() const
{
    if (!Enabled() || !InternalModuleCompatible()) return false;
    if (TBaseModule* parent = Parent()) return parent->ModuleCompatible();
    return FManager.DeviceCompatible();
}

void TBaseModule::SetModuleCompatible(bool value)
{
    if (FModuleCompatible.load() == value) return;
    FModuleCompatible = value;
    if (Parent() == nullptr && !FManager.OffLineMode()) FManager.SetDeviceCompatible(value);
}

TDeviceReply TBaseModule::ReadTestAndIdentity(const std::function<TDeviceReply()>& readTest,
                                              const std::function<TDeviceReply()>& readIdentity)
{
    TDeviceReply test = TDeviceReply::None;
    bool identified = false;
    {
        TCompatibilityHold hold(*this);
        test = readTest();
        identified = test != TDeviceReply::None && readIdentity() != TDeviceReply::None;
    }
    SetModuleCompatible(identified);
    return test;
}

void TBaseModule::Reconfigure()
{
    ILogicServices* logic = FManager.Logic();
    if (logic == nullptr) return;
    // A name the planner does not know is a programming error; it is recorded, but the identity
    // read that asked, and the worker step around it, go on.
    try {
        logic->ReconfigureModules(ModuleName(), false);
    } catch (const std::exception& e) {
        LogHistoryFrom("ReconfigureModules", e.what());
    }
}

void TBaseModule::CopySection(TSectionName section, bool toUI, TGlobalUIState* parentUIState,
                              TBaseDevState& uiState, TBaseDevState& devState)
{
    // No vcopyRefreshBindings: a copied value that changed marks its own bindings, so a copy that
    // found nothing new leaves the next UI tick nothing to draw.
    const TVariableCopyOptions options{vcopyReadOnly, vcopyWriteOnly};
    if (ILogicServices* logic = FManager.Logic()) {
        if (toUI)
            logic->CopyFromDevState(section, options);
        else
            logic->CopyToDevState(section, options);
        return;
    }
    const std::string& word = GetSectionName(section);
    if (parentUIState != nullptr && parentUIState->DevState() != nullptr) {
        if (toUI)
            parentUIState->CopyFromDevState(word, options);
        else
            parentUIState->CopyToDevState(word, options);
        return;
    }
    if (toUI) {
        uiState.CopyValues(devState, word, options);
        uiState.CopyExtraFromDevState();
    } else {
        devState.CopyValues(uiState, word, options);
    }
}

bool TBaseModule::SkipBecauseOfError(bool& readResult, bool isErrorFrame)
{
    if (readResult && isErrorFrame) readResult = false;
    if (readResult) return false;
    if (FManager.DeviceCompatible()) return true;
    try {
        FManager.ComPort().ClearBuffer(cbRxOnly);
    } catch (const std::exception&) {
        // A purge of a port that is gone changes nothing about skipping.
    }
    return true;
}

} // namespace tesk
