/*
 * Every journal operation holds the mutex; each module call bumps its counter and, given a
 * journal, appends "name.Init" or "name.Step" before any test hook runs, so even replaced
 * behaviour is recorded.
 */
#include "FakeModule.h"

#include <algorithm>

namespace tesk::test {

void CallJournal::Add(std::string entry)
{
    std::lock_guard lock(FLock);
    FEntries.push_back(std::move(entry));
}

std::vector<std::string> CallJournal::Entries() const
{
    std::lock_guard lock(FLock);
    return FEntries;
}

void CallJournal::Clear()
{
    std::lock_guard lock(FLock);
    FEntries.clear();
}

FakeModule::FakeModule(TManager& manager, std::string name, TBaseModule* parent, TBaseProtocol* protocol,
                       CallJournal* journal)
    : TBaseModule(manager, protocol), FName(std::move(name)), FJournal(journal)
{
    SetParent(parent);
}

void FakeModule::AddRecorderVariables(TVariableRecList& recList)
{
    if (!recorderCategory.empty()) recList.SetCategory(recorderCategory);
    // The category is set only when a test gave one; every variable is added with the same fixed
    // arguments.
    for (TVariable* variable : recorderVariables) recList.Add(variable, 0, 100, 0, true, true, false);
}

void FakeModule::IsVariableRecordable(const TVariable& variable, bool& available)
{
    // Only ever clears available, so a name not listed keeps the caller's answer.
    if (std::find(unrecordable.begin(), unrecordable.end(), variable.Name()) != unrecordable.end()) available = false;
}

void FakeModule::InitCommunication()
{
    ++initCount;
    if (FJournal) FJournal->Add(FName + ".Init");
    if (onInit) {
        onInit(*this);
        return;
    }
    // An answering module is marked present and compatible; a silent one is marked incompatible
    // with its presence left unchanged.
    if (answers) SetPresentInSession(true);
    SetModuleCompatible(answers);
}

void FakeModule::TimerThreadWorkStep()
{
    ++stepCount;
    if (FJournal) FJournal->Add(FName + ".Step");
    if (onStep) onStep(*this);
}

void FakeModule::WriteAllParameters(TDataTransferOptions dataOptions)
{
    ++writeAllCount;
    lastWriteOptions = dataOptions;
}

} // namespace tesk::test
