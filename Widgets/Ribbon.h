#pragma once
// The main window's ribbon: a row of tab headers (a change can be refused before it happens),
// under it one row of captioned tool bars per tab, each a group of buttons on actions, plus the
// menu button that opens the two-column application menu. Built from the layout the application
// gives; the actions come from a lookup by name, so the ribbon owns none of them.
#include "Widgets/core/RibbonLayout.h"

#include <QFrame>
#include <QPointer>
#include <QTabBar>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tesk {

using TActionLookup = std::function<QAction*(const std::string& name)>;

// Tab headers that ask before a user's click or key changes the tab.
class TRibbonTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TRibbonTabBar(QWidget* parent = nullptr);
    // Asked with the tab the user chose; false keeps the current tab.
    std::function<bool(int index)> CanChange;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool Allowed(int index);
};

// The application menu: actions and sub-menus on the left, the "Quick start" column on the right.
class TRibbonApplicationMenu : public QFrame {
    Q_OBJECT
public:
    TRibbonApplicationMenu(const TRibbonLayout& layout, const TActionLookup& lookup, QWidget* parent = nullptr);
    // Puts the named actions on the first quick-start items, shows those and hides the rest.
    void SetQuickStart(const std::vector<std::string>& actionNames);
    // The gap between items, in pixels.
    void SetItemSpacing(int spacing);
    int ItemSpacing() const;
    int QuickStartItemCount() const { return static_cast<int>(FQuickItems.size()); }
    QToolButton* QuickStartItem(int index) const { return FQuickItems.at(static_cast<size_t>(index)); }
    void Popup(const QPoint& globalPos);

signals:
    void AboutToShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* AddItem(QVBoxLayout* column, QAction* action);
    // An item of an on/off action shows its state as a check box beside its text.
    void ShowCheckState(QToolButton* item);
    TActionLookup FLookup;
    QVBoxLayout* FLeft = nullptr;
    QVBoxLayout* FRight = nullptr;
    std::vector<QToolButton*> FQuickItems;
    std::map<QToolButton*, QMetaObject::Connection> FCheckWatch;
};

class TRibbon : public QWidget {
    Q_OBJECT
public:
    // Missing actions (a lookup answering nullptr) leave their control out.
    TRibbon(TRibbonLayout layout, TActionLookup lookup, QWidget* parent = nullptr);

    int CurrentTab() const;
    // A programmatic change: not asked, but reported through TabChanged.
    void SetCurrentTab(int index);
    void SetTabVisible(int index, bool visible);
    bool IsTabVisible(int index) const;
    void SetTabCaption(int index, const QString& caption);
    QString TabCaption(int index) const;
    TRibbonTabBar* TabBar() const { return FTabBar; }

    // Asked before a user's change of tab (MainPagerChanging); false keeps the tab.
    std::function<bool(int from, int to)> OnTabChanging;

    QWidget* ToolBar(const std::string& name) const;
    void SetToolBarVisible(const std::string& name, bool visible);
    bool IsToolBarVisible(const std::string& name) const;
    // A control by its object name (combo boxes, the status edit, drop-down buttons).
    QWidget* Control(const std::string& objectName) const;
    // The drop-down menu of a drop-down control ("AdvGwBDevicePort", "AdvGwBLanguageSelect").
    QMenu* DropDownMenu(const std::string& controlName) const;
    // Every button on the action, in ribbon order.
    std::vector<QToolButton*> ButtonsFor(const std::string& actionName) const;

    QToolButton* MenuButton() const { return FMenuButton; }
    TRibbonApplicationMenu* ApplicationMenu() const { return FMenu; }
    // A widget at the right end of the tab header row (the readings button).
    void SetCornerWidget(QWidget* widget);
    // Whether the group shows its captions on two lines in a smaller font to let its tab fit.
    bool IsToolBarCompact(const std::string& name) const;
    // Whether every tab's groups stand placed for their present captions and the ribbon's width.
    // After a change (of captions, size or tab) the ribbon places them before it paints again.
    bool IsLaidOut() const { return !FLayoutStale; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    void TabChanged(int index);
    void MenuButtonClicked();

private:
    void Build();
    QWidget* BuildToolBar(const TRibbonToolBar& bar);
    QWidget* BuildControl(const TRibbonControl& control, QWidget* parent);
    // Before a tab scrolls sideways its widest groups shrink their captions, one by one; a group
    // goes back to its full captions once there is room for them again.
    void FitTab(size_t tab, int room);
    // The width the tab's shown groups take side by side, with the row's margins and gaps.
    int TabNeed(size_t tab) const;
    // A caption, a size or the tab changed: the groups are placed again before the next paint.
    void MarkStale();
    // Places every tab's groups now: the widest groups of a tab too wide for it shrink their
    // captions, groups with room get their full ones back, and each row takes the new widths.
    void LayOut();
    void SetCompact(QWidget* group, bool compact);

    TRibbonLayout FLayout;
    TActionLookup FLookup;
    TRibbonTabBar* FTabBar = nullptr;
    QStackedWidget* FPages = nullptr;
    QToolButton* FMenuButton = nullptr;
    TRibbonApplicationMenu* FMenu = nullptr;
    QWidget* FHeaderRow = nullptr;
    std::map<std::string, QWidget*> FToolBars;
    std::map<std::string, QMenu*> FDropDowns;
    std::map<std::string, std::vector<QToolButton*>> FButtons;
    std::vector<std::vector<QWidget*>> FTabGroups;
    std::map<QWidget*, int> FFullWidth; // a compact group's width with its full captions
    bool FLayoutStale = true;
    bool FLayOutQueued = false;
    bool FLayingOut = false;
    QPointer<QWidget> FPaintedWindow; // the window whose paints wait for the groups' placing
};

} // namespace tesk
