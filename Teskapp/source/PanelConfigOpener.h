#pragma once
// Opens the driver panel configuration dialog as the controller's dialog operation does: made
// through the logic (at most one at a time), Read / Standard / Write on the view twins of the
// settings commands (Read and Write hidden while writing is automatic), centred over the window,
// maximised when that window is, shown modally, and closed through the logic also after an
// exception.
#include "Application/core/FormFactory.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;

namespace tesk {

class TCommon;
class TConfig;
class TCustom;
class TDlgPanelConfig;
class TLogic;

class TPanelConfigOpener {
public:
    using TActionLookup = std::function<QAction*(const std::string&)>;
    // actions: the controller's commands by name (may be empty: the buttons then run the logic's
    // settings actions themselves); window: the owner the dialog stands over.
    TPanelConfigOpener(TLogic& logic, TCommon& common, TConfig* config, TActionLookup actions, QWidget* window);
    ~TPanelConfigOpener();

    // The form the logic's factory makes for "TDlgPanelConfig".
    IForm* NewForm();
    bool IsOpen() const { return FForm != nullptr; }
    TDlgPanelConfig* Dialog() const;
    void Show();
    // The controller's close check, set on every dialog this opener shows.
    void SetCloseQuery(std::function<bool()> query) { FCloseQuery = std::move(query); }

private:
    TLogic& FLogic;
    TCommon& FCommon;
    TConfig* FConfig;
    TActionLookup FActions;
    QPointer<QWidget> FWindow;
    IForm* FForm = nullptr;
    std::function<bool()> FCloseQuery;
    // The build's edition, when the logic was given none.
    std::unique_ptr<TCustom> FOwnCustom;
};

} // namespace tesk
