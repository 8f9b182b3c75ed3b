/*
 * TestLogic stands in for the application over the logic base: each hook it overrides records its
 * name in calls under callsLock, and the main and thread timers are plain flags that a Stop call
 * reports and clears and a Restore call sets back. FakeFormFactory hands out a new
 * FakeConnectionDialog for every form asked for and keeps ownership of all of them in forms. Each
 * dialog takes its cancelAfterStep and onTick from the factory at the moment it is created. Its
 * ShowModal enables the logic's port search thread and polls the search every 5 ms until it ends.
 */
#pragma once
// A small application logic over the logic base, a form factory whose connection dialog runs the
// search as the real one does, and a manager without a device.
#include "Application/core/BaseLogic.h"
#include "Device/Manager.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesk::test {

class TestLogic : public TBaseLogic {
public:
    using TBaseLogic::TBaseLogic;
    // Destroy runs here rather than in the base destructor, so the virtual hooks it reaches still
    // resolve to these overrides and get recorded.
    ~TestLogic() override { Destroy(); }

    std::function<void(uint8_t)> onInitPort;
    std::function<void()> onStopTimerMain;
    bool mainTimer = true;
    bool threadTimer = true;
    std::vector<std::string> calls;
    std::mutex callsLock;
    std::vector<uint8_t> portsChanged;

    // Record takes callsLock, so calls can be appended from more than one thread.
    void Record(std::string call) {
        std::lock_guard lock(callsLock);
        calls.push_back(std::move(call));
    }
    void Initialize() override { Record("Initialize"); }
    void Prepare() override { Record("Prepare"); }
    void Finalize() override { Record("Finalize"); }
    void SetNeutralDeviceState() override { Record("SetNeutralDeviceState"); }
    void InitPort(uint8_t num, bool, bool) override {
        Record("InitPort " + std::to_string(num));
        if (onInitPort) onInitPort(num);
    }
    void PortChanged(uint8_t num) override { portsChanged.push_back(num); }
    // Reports the timer's state before stopping it. The first call reports true, and every later
    // call reports false until a Restore call has set the flag again.
    void StopTimerThread(bool& running, const std::string& sender) override {
        Record("StopThread " + sender);
        running = threadTimer;
        threadTimer = false;
    }
    void StopTimerMain(bool& running, const std::string& sender) override {
        Record("StopMain " + sender);
        if (onStopTimerMain) onStopTimerMain();
        running = mainTimer;
        mainTimer = false;
    }
    // Writes back what the matching Stop call reported, so a Stop and Restore pair leaves the flag
    // as it found it.
    void RestoreTimerMain(bool running, const std::string& sender) override {
        Record("RestoreMain " + sender);
        mainTimer = running;
    }
    void RestoreTimerThread(bool running, const std::string& sender) override {
        Record("RestoreThread " + sender);
        threadTimer = running;
    }
};

// Shows like the real connection dialog: enables the search and waits until it has ended, or
// answers Cancel once cancelAfterStep steps have started. onTick runs at each of its 5 ms ticks.
class FakeConnectionDialog : public IConnectionDialog {
public:
    explicit FakeConnectionDialog(TBaseLogic& logic) : FLogic(logic) {}
    int cancelAfterStep = -1;
    int modalResult = 0;
    std::function<void()> onTick;
    // Returns 2 once a cancel step is reached, and 1 otherwise, including when the 60 s deadline
    // passes with the search still running. With the default cancelAfterStep of -1 it never
    // cancels. The cancel check comes before onTick on each pass.
    int ShowModal() override {
        FLogic.SearchPortThread().SetEnabled(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FLogic.SearchPortInProgress() && std::chrono::steady_clock::now() < deadline) {
            if (cancelAfterStep >= 0 && FLogic.SearchPortStep() >= cancelAfterStep) return 2;
            if (onTick) onTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 1;
    }
    void SetModalResult(int result) override { modalResult = result; }
    void SetOnShowStatusLabels(std::function<void()>) override {}

private:
    TBaseLogic& FLogic;
};

class FakeFormFactory : public IFormFactory {
public:
    explicit FakeFormFactory(TBaseLogic& logic) : FLogic(logic) {}
    int created = 0, translated = 0, untranslated = 0, released = 0;
    int cancelAfterStep = -1;
    std::function<void()> onTick; // given to every dialog
    std::vector<std::unique_ptr<IForm>> forms;
    // The form name is ignored. Changing cancelAfterStep or onTick later does not reach dialogs
    // already made. The pointer stays valid as long as the factory lives, because Release only
    // counts the call.
    IForm* NewForm(const std::string&) override {
        ++created;
        auto dialog = std::make_unique<FakeConnectionDialog>(FLogic);
        dialog->cancelAfterStep = cancelAfterStep;
        dialog->onTick = onTick;
        forms.push_back(std::move(dialog));
        return forms.back().get();
    }
    void Translate(IForm&) override { ++translated; }
    void UnTranslate(IForm&) override { ++untranslated; }
    void Release(IForm&) override { ++released; }
    // The embedding calls in order: "translate" with the control, "move" with both.
    std::vector<std::pair<std::string, std::vector<const IControl*>>> embeds;
    void TranslateParentForm(IControl& control) override { embeds.push_back({"translate", {&control}}); }
    void ChangeControlParent(IControl& destination, IControl& source) override {
        embeds.push_back({"move", {&destination, &source}});
    }

private:
    TBaseLogic& FLogic;
};

} // namespace tesk::test
