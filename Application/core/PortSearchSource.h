#pragma once
// The logic's port search as the "Device connection" dialog reads it: the dialog lives in the
// user-interface library below the logic, so it sees the search only through this.
#include <functional>
#include <string>

#include "Widgets/core/ConnectionView.h"

namespace tesk {

class TBaseLogic;

class TLogicPortSearchSource : public IPortSearchSource {
public:
    // showSearchLabel puts a text into the main window's search label (none: no label).
    explicit TLogicPortSearchSource(TBaseLogic& logic,
                                    std::function<void(const std::string&)> showSearchLabel = {});

    TPortSearchSnapshot PortSearchSnapshot() const override;
    void EnablePortSearch() override;
    void ShowSearchLabel(const std::string& text) override;

private:
    TBaseLogic& FLogic;
    std::function<void(const std::string&)> FShowSearchLabel;
};

} // namespace tesk
