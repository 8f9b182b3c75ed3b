#pragma once
// What the ribbon and the action set are built from: tabs, tool bars and their controls, the
// application menu, and the actions with their captions, keys and groups. Plain data that the
// application's main-window layout fills; the widgets know no application.
#include <string>
#include <vector>

namespace tesk {

struct TRibbonTabSpec {
    const char* Name;    // "TbPageStart"
    const char* Caption; // "Start"
};

enum class TRibbonControlKind {
    Button,      // a button on the action
    CheckButton, // a button that stays lit while its action is checked
    CheckBox,    // a check box on a checkable action
    DropDown,    // a button with a drop-down menu (ports, languages, OBD protocol)
    Label,       // a plain caption
    ComboBox,    // a drop-down list with fixed items, bound by name
    Edit,        // a read-only text box, bound by name
};

struct TRibbonControl {
    TRibbonControlKind Kind;
    std::string ControlName; // object name; empty where the window gives none
    std::string ActionName;  // empty for controls without an action
    std::string Caption;     // the label's text; the action's caption otherwise
    std::vector<std::string> Items; // combo box items
    std::string Hint;
    // A small button, lit button or drop-down: one line, stacked with its small neighbours instead of standing full height.
    bool SmallButton = false;
    // A small control that shares the row of the small control before it.
    bool SameRow = false;
    // A drop-down whose whole button opens its menu: its command has nothing of its own to do.
    bool MenuOnly = false;
    // A drop-down that shows its arrow alone: the label before it says what it is, and its
    // caption stays its hint.
    bool ArrowOnly = false;
};

// A ribbon group stacks its small controls (check boxes, labels, lists, edits and small buttons)
// in columns of this many rows, so that a tab fits the designed window.
inline constexpr int kRibbonSmallRows = 3;
bool IsSmallRibbonControl(const TRibbonControl& control);

struct TRibbonToolBar {
    std::string Name;    // "AdvTbStartDevice"
    std::string Caption; // "Device"
    int Tab;
    bool HiddenAtStart;
    std::vector<TRibbonControl> Controls;
};

// ---- Application menu.
struct TMenuEntry {
    std::string ActionName;
    std::string Note; // a second line under the caption, empty for none
    std::vector<TMenuEntry> SubItems;
    std::string SubCaption; // the sub-menu's title
};
// The title of the menu's right column.
inline constexpr const char* kQuickStartCaption = "Quick start";

// ---- Actions the ribbon, the menu and the keyboard reach, with what a stand-in needs to look
// like the real one: caption, hint, shortcut (QKeySequence's portable text), exclusive group
// (0 none) and whether it carries a check mark.
struct TActionSpec {
    std::string Name;
    std::string Caption;
    std::string Hint;
    std::string Shortcut;
    int Group = 0; // exclusive group, 0 for none
    bool Checkable = false;
    bool Window = false; // the main window's own action rather than the controller's
};

// Everything the ribbon and its application menu show.
struct TRibbonLayout {
    std::vector<TRibbonTabSpec> Tabs;
    std::vector<TRibbonToolBar> ToolBars;
    std::vector<TMenuEntry> MenuLeft;   // left column, in order
    std::vector<std::string> QuickStart; // right column, in order
};

} // namespace tesk
