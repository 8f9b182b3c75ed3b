#pragma once
// A device module for tests of the manager and the module base: answers or not on
// InitCommunication as told, counts its calls and writes them to a shared journal.
#include "Device/BaseModule.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tesk::test {

// The order in which modules were called across a test ("Tesk.Init", "OBD.Step", ...).
class CallJournal {
public:
    void Add(std::string entry);
    std::vector<std::string> Entries() const;
    void Clear();

private:
    mutable std::mutex FLock;
    std::vector<std::string> FEntries;
};

class FakeModule : public TBaseModule {
public:
    FakeModule(TManager& manager, std::string name, TBaseModule* parent = nullptr, TBaseProtocol* protocol = nullptr,
               CallJournal* journal = nullptr);

    // Whether the device answers the identification (default: yes).
    std::atomic<bool> answers{true};
    // Replaces the default identification when set.
    std::function<void(FakeModule&)> onInit;
    std::function<void(FakeModule&)> onStep;
    bool changeCompatibilityAllowed = true;
    TSectionNames fileSections;

    std::atomic<int> initCount{0};
    std::atomic<int> stepCount{0};
    std::atomic<int> readInitCount{0};
    std::atomic<int> factoryCount{0};
    TSectionNames lastStandardSections;
    TDataTransferOptions lastWriteOptions;
    std::atomic<int> writeAllCount{0};

    void SetUIStates(TBaseDevStateArray states) { FInternalUIStates = std::move(states); }

    std::string GetModuleName() const override { return FName; }
    bool ChangeCompatiblityAllowed() const override { return changeCompatibilityAllowed; }
    void AddRecorderVariables(TVariableRecList& recList) override;
    void IsVariableRecordable(const TVariable& variable, bool& available) override;
    void InitCommunication() override;
    void PrepareFileSections(TSectionNames& sections) override { sections |= fileSections; }
    void ReadInitParameters() override { ++readInitCount; }
    void SetFactorySettings() override { ++factoryCount; }
    void SetStandardSettings(const TSectionNames& sections) override { lastStandardSections = sections; }
    void TimerThreadWorkStep() override;
    void WriteAllParameters(TDataTransferOptions dataOptions) override;

    // Recorder behaviour: channels added under the module's category, variables refused.
    std::vector<TVariable*> recorderVariables;
    std::string recorderCategory;
    std::vector<std::string> unrecordable;

private:
    std::string FName;
    CallJournal* FJournal;
};

} // namespace tesk::test
