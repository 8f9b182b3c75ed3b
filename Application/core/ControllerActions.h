#pragma once
// Every command of the user interface as plain state: caption, hint, image, shortcut, group,
// check and the enabled / visible switches. The controller decides the states; the Qt face shows
// one QAction per entry and mirrors every change (OnChange).
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tesk {

struct TActionState {
    std::string Name;      // "ActDeviceConnect"
    std::string Category;  // "Device"
    std::string Caption;   // untranslated
    std::string Hint;      // untranslated; "short|long" keeps both
    std::string ShortCut;  // portable text, "Ctrl+R", "Shift+Ctrl+F12"; empty for none
    int ImageIndex = -1;
    int GroupIndex = 0;
    bool AutoCheck = false;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    // A page command: checked while its page is the current one of its group's tab, by the page
    // change and never by the click itself.
    bool PageCommand() const { return GroupIndex > 0 && !AutoCheck; }
    // The caption already names the shortcut ("Connect [Ctrl+R]"): a menu must not add it again.
    bool CaptionShowsShortCut() const { return !ShortCut.empty() && Caption.find("[" + ShortCut + "]") != std::string::npos; }
};

class TControllerActions {
public:
    // The 147 actions in declaration order with their states at start.
    TControllerActions();

    // Throws std::out_of_range naming the action when it does not exist.
    const TActionState& Get(const std::string& name) const;
    bool Exists(const std::string& name) const { return FIndex.count(name) != 0; }
    const std::vector<TActionState>& All() const { return FActions; }

    // Each setter notifies only a real change. Commands that check themselves and share a group
    // are one choice (the languages, the window views): checking one unchecks the others.
    void SetEnabled(const std::string& name, bool value);
    void SetVisible(const std::string& name, bool value);
    void SetChecked(const std::string& name, bool value);
    void SetCaption(const std::string& name, const std::string& value);
    void SetHint(const std::string& name, const std::string& value);
    void SetImageIndex(const std::string& name, int value);
    void SetShortCut(const std::string& name, const std::string& value);
    // Shown and enabled together.
    void Show(const std::string& name, bool value);
    bool Enabled(const std::string& name) const { return Get(name).Enabled; }
    bool Visible(const std::string& name) const { return Get(name).Visible; }
    bool Checked(const std::string& name) const { return Get(name).Checked; }

    // Called with the action's name after any of its states changed.
    void SetOnChange(std::function<void(const std::string&)> handler) { FOnChange = std::move(handler); }

private:
    template <class T>
    void Set(const std::string& name, T TActionState::*field, const T& value);

    std::vector<TActionState> FActions;
    std::map<std::string, size_t> FIndex;
    std::function<void(const std::string&)> FOnChange;
};

} // namespace tesk
