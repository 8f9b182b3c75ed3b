#pragma once
// The probe for a first-generation OBD adapter behind the controller. Such an adapter cannot be
// configured; the program only needs to know whether one answers, to tell the user and to keep
// the fast baud rate off. A second-generation adapter that answered in the same connection takes
// precedence: the probe then stands aside for the rest of the connection.
#include <memory>
#include <string>

#include "Adapter/AdapterState.h"
#include "Device/BaseModule.h"
#include "Link/Protocol.h"

namespace tesk {

class TGlobalUIState;

class TModuleAdapterV1 : public TBaseModule {
public:
    // The probe's fixed-length answer: [0xD2][byte][byte][8-bit sum].
    static constexpr uint32_t kAnswerLength = 4;

    TModuleAdapterV1(TManager& manager, TKestaProtocol& protocol, TGlobalDevState* parentDevState,
                     TGlobalUIState* parentUIState);
    ~TModuleAdapterV1() override;

    // The second-generation adapter module whose answer switches the probe off; not owned.
    void SetAdapterModule(TBaseModule* adapter) { FAdapter = adapter; }

    TDevStateAdapterV1& DevState() const { return *FDevState; }
    TUIStateAdapterV1& UIState() const { return *FUIState; }

    // The probe; the argument has no effect in the fixed-length framing, which never repeats.
    bool GetTest(bool repeatCommandIfError);
    // "OBDv1" short, "OBD v1" long.
    std::string GetApplicationTypeString(bool shortText) const { return shortText ? "OBDv1" : "OBD v1"; }

    // ---- TBaseModule
    std::string GetModuleName() const override { return kModuleNameAdapterV1; }
    void InitCommunication() override;
    void ReadInitParameters() override {}
    void TimerThreadWorkStep() override {}
    void PrepareFileSections(TSectionNames& /*sections*/) override {}
    void AddRecorderVariables(TVariableRecList& /*recList*/) override {}
    void IsVariableRecordable(const TVariable& /*variable*/, bool& /*available*/) override {}
    void WriteAllParameters(TDataTransferOptions /*dataOptions*/) override {}

private:
    TKestaProtocol& FProtocol;
    TBaseModule* FAdapter = nullptr;
    std::unique_ptr<TDevStateAdapterV1> FDevState;
    std::unique_ptr<TUIStateAdapterV1> FUIState;
};

} // namespace tesk
