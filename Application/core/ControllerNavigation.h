#pragma once
// The commands that only lead somewhere, as plain data and decisions: which page each page
// command brings to the front, which command the quick-start and warning commands stand for, the
// modal view dialogs with their refusal rules, and the paths of the installed documents. The
// controller runs them (ControllerNavigation.cpp); the window and the dialogs show them.
#include "Application/core/FormFactory.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesk {

// A page command and the page it asks the main window for. Pages the window does not have are
// listed too: their commands change nothing.
struct TNavigationAction {
    const char* ActionName;
    const char* PageName;
};
const std::vector<TNavigationAction>& NavigationPageActions();
// The page of a page command, or an empty view.
std::string_view NavigationPageOf(std::string_view actionName);

// A command that runs another command's handler: the quick-start commands and the readings
// panel's warning buttons.
struct TForwardAction {
    const char* ActionName;
    const char* Target;
};
const std::vector<TForwardAction>& ForwardActions();
// The command a forwarding command runs, or an empty view.
std::string_view ForwardTargetOf(std::string_view actionName);

// Commands that exist and do nothing when run; StartOscilloscope only beeps.
bool ActionWithoutEffect(std::string_view actionName);

// ---- the modal view dialogs
enum class TControllerDialog { Banks, Panel, DiagnosticSettings, MapCorrConfig, LiveReadings, OBDAutoClear };
inline constexpr size_t kControllerDialogCount = 6;

struct TControllerDialogSpec {
    TControllerDialog Dialog;
    const char* Operation; // "ShowBanksConfigDialog"
    const char* FormClass; // "TDlgBanksConfig"
    bool SettingsButtons;  // Read / Standard / Write carry the view's settings commands
    bool Maximised;        // opens maximised when the window active at that moment is
};
const std::array<TControllerDialogSpec, kControllerDialogCount>& ControllerDialogs();
const TControllerDialogSpec& ControllerDialogSpecOf(TControllerDialog dialog);
// The dialog's caption, translated.
std::string ControllerDialogCaption(TControllerDialog dialog);

// What the refusals of the dialog operations look at.
struct TDialogRefusalInput {
    bool InjectorTestRunning = false;
    bool UpdateInProgress = false;
    bool OBDCompatible = false;
    bool OffLine = false;
};
// True when the operation only beeps.
bool ControllerDialogRefused(TControllerDialog dialog, const TDialogRefusalInput& in);

// A view dialog as the controller prepares it before its modal show. The user interface
// implements it beside IForm; a form without it is shown as it is.
class IControllerDialogForm {
public:
    virtual ~IControllerDialogForm() = default;
    // The Read, Standard and Write buttons carry the view twins of the settings commands;
    // readWriteShown false (automatic writing) detaches and hides Read and Write.
    virtual void AttachSettingsButtons(bool readWriteShown) = 0;
    // Centred over its owner; maximised when asked and the window active now is maximised.
    virtual void PlaceOverOwner(bool maximisedLikeActiveWindow) = 0;
    // Asked before the dialog closes; false keeps it open.
    virtual void SetOnCloseQuery(std::function<bool()> query) = 0;
};

// The five lines of the warning shown before every opening of the automatic clearing dialog.
std::string OBDAutoClearWarningText();

// ---- the installed documents (the folder "Docs/" beside the program file)
// Opens a folder or a document with the desktop's own application. The user interface implements
// it; tests record the paths.
class IDocumentOpener {
public:
    virtual ~IDocumentOpener() = default;
    // False with the system's reason when the document could not be opened.
    virtual bool OpenDocument(const std::string& path, std::string& reason) = 0;
};

// programDir ends with "/".
std::string ManualsFolder(const std::string& programDir);
// The connection schema of the language ("_" + code + "_schema.pdf", "_schemaAdapter.pdf" for the
// adapter alone); the English one, unchecked, when that file does not exist.
std::string SchemaDocumentPath(const std::string& programDir, const std::string& languageShort,
                               bool adapterStandalone, const std::function<bool(const std::string&)>& exists);
// The warning shown when a document could not be opened.
std::string DocumentOpenFailureText(const std::string& path, const std::string& reason);
// Empty when the path leads to a file or folder; else what the system says of it ("No such file or
// directory"). The desktop's opener starts a viewer without waiting for it, so it learns this too late.
std::string UnreachablePathReason(const std::string& path);

} // namespace tesk
