// The serial port search of the logic base: the ports are tried one per step of the search
// thread, the last used first, until a device or a bootloader answers.
#include "Application/core/BaseLogic.h"

#include "Device/Manager.h"
#include "Link/PortTable.h"
#include "Services/Conversions.h"

namespace tesk {

namespace {
// The number of "COM<n>"; 0 for any other text.
int PortNumberOf(const std::string& commPath) {
    if (commPath.size() <= 3) return 0;
    return TryStringToInt(std::string_view(commPath).substr(3)).value_or(0);
}
} // namespace

std::vector<std::string> OrderSearchPorts(std::vector<std::string> commPaths, int lastUsed) {
    for (size_t i = 0; i < commPaths.size(); ++i) {
        if (PortNumberOf(commPaths[i]) != lastUsed) continue;
        std::string first = std::move(commPaths[i]);
        commPaths.erase(commPaths.begin() + static_cast<std::ptrdiff_t>(i));
        commPaths.insert(commPaths.begin(), std::move(first));
        break;
    }
    return commPaths;
}

void TBaseLogic::ListAllCommPorts(std::vector<std::string>& commPaths, std::vector<std::string>& commNames) {
    commPaths.clear();
    commNames.clear();
    const std::vector<TSerialPortInfo> ports = FPortTable ? FPortTable->Refresh() : ListCommPorts();
    for (const TSerialPortInfo& port : ports) {
        commPaths.push_back(port.Name);
        commNames.push_back(port.DisplayText());
    }
    FSearchPortNoComPorts = commPaths.empty();
}

bool TBaseLogic::SearchPortInProgress() const {
    return FSearchDialog.load() != nullptr && FSearchPortThread.Enabled();
}

std::string TBaseLogic::SearchPortLabel() const {
    std::lock_guard lock(FSearchLock);
    return FSearchPortLabel;
}

void TBaseLogic::SearchPortStart(int32_t delay, const std::string& searchLabel) {
    if (SearchPortInProgress()) return;
    {
        std::lock_guard managerLock(FManager.AtomicSection());
        FSearchPortThread.SetInterval(delay);
        FSearchOrigComDevice = FManager.ComPort().ComDevice();
        std::vector<std::string> paths;
        std::vector<std::string> names;
        ListAllCommPorts(paths, names);
        paths = OrderSearchPorts(std::move(paths), FSearchOrigComDevice.load());
        std::lock_guard lock(FSearchLock);
        FSearchPortLabel = searchLabel;
        FSearchCommPaths = std::move(paths);
        FSearchCommNames = std::move(names);
        FSearchPortMax = static_cast<int>(FSearchCommPaths.size());
        FSearchPortStep = 0;
        FSearchPortCurrent = 0;
    }

    IForm* dialog = nullptr;
    CreateForm("TDlgConnection", dialog);
    if (!dialog) return;
    if (auto* connection = dynamic_cast<IConnectionDialog*>(dialog))
        connection->SetOnShowStatusLabels([this] {
            ShowStatusLabels();
            if (FOnSearchDialogTick) FOnSearchDialogTick();
        });
    FSearchDialog = dialog;
    // The dialog enables the search thread when it shows and closes once the search has ended.
    const int result = dialog->ShowModal();
    if (result == kSearchCancelled) {
        // A step may be changing the port right now: wait for it, then go off-line under the
        // manager's lock, so no step's outcome lands after the switch.
        FSearchPortThread.SetEnabled(false);
        std::lock_guard managerLock(FManager.AtomicSection());
        FManager.SetOffLineMode(true);
    }
}

void TBaseLogic::SearchPortStop() {
    FSearchPortThread.SetEnabled(false);
    FSearchPortThread.SetInterval(kSearchIdleInterval);
    IForm* dialog = FSearchDialog.exchange(nullptr);
    if (!dialog) return;
    dialog->SetModalResult(kSearchClosed);
    CloseForm(dialog);
}

void TBaseLogic::SearchPortThreadWorkStep() {
    const auto endSearch = [this] {
        // On the search thread itself: disabling does not wait for this step.
        FSearchPortThread.SetEnabled(false);
        FSearchPortThread.SetInterval(kSearchIdleInterval);
    };
    const int step = FSearchPortStep.load();
    if (step < FSearchPortMax.load()) {
        std::string path;
        {
            std::lock_guard lock(FSearchLock);
            path = FSearchCommPaths[static_cast<size_t>(step)];
        }
        FSearchPortStep = step + 1;
        const int number = PortNumberOf(path);
        if (number > 0 && number <= kHighestPortNumber) {
            FSearchPortCurrent = static_cast<uint8_t>(number);
            InitPort(static_cast<uint8_t>(number), true, true);
        }
        if (FManager.DeviceCompatible() || FManager.BootloaderMode()) endSearch();
        return;
    }
    if (!FManager.DeviceCompatible() && !FManager.BootloaderMode()) {
        // Nothing answered: the next automatic reconnection tries the last used port again.
        const uint8_t original = FSearchOrigComDevice.load();
        {
            std::lock_guard managerLock(FManager.AtomicSection());
            FManager.ComPort().SetComDevice(original);
        }
        NotePortChange(original);
    }
    endSearch();
}

} // namespace tesk
