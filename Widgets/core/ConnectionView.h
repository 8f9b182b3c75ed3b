#pragma once
// What the "Device connection" dialog shows on each tick of a port search, decided from a
// snapshot of the search; and the source of that snapshot, which the application implements
// over its logic and device manager (the dialog sits below them and cannot see them).
#include <string>

namespace tesk {

struct TPortSearchSnapshot {
    bool inProgress = false;   // the search thread still runs
    int portNumber = 0;        // the port being tried ("COM<n>")
    int portCount = 0;         // ports to try
    int portsTried = 0;
    bool initialising = false; // the device manager is setting up a connection
    bool compatible = false;   // ... with a device that answered
    bool hasSearchLabel = false;
};

class IPortSearchSource {
public:
    virtual ~IPortSearchSource() = default;
    virtual TPortSearchSnapshot PortSearchSnapshot() const = 0;
    // The dialog is up: let the search thread run.
    virtual void EnablePortSearch() = 0;
    // Shows the text in the main window's search label at once.
    virtual void ShowSearchLabel(const std::string& text) = 0;
};

struct TConnectionView {
    enum class TLook {
        Unchanged, // keep the progress look of the last tick
        Searching, // percentage shown, "..." left-aligned
        Found,     // percentage hidden, "Reading settings..." bold and right-aligned
    };
    bool close = false; // the search is over: end the dialog, nothing else changes
    std::string status;
    int barMax = 0;
    int barPosition = 0;
    std::string percent;
    TLook look = TLook::Unchanged;
    std::string progressText;
    bool showSearchLabel = false;
    std::string searchLabel;
};

TConnectionView ConnectionDialogView(const TPortSearchSnapshot& search);

// "(n%)" of tried x 100 / count; "(0%)" with nothing to try.
std::string SearchPercentText(int tried, int count);

} // namespace tesk
