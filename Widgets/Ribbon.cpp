#include "Widgets/Ribbon.h"

#include "Widgets/ActionSet.h"
#include "Widgets/QtText.h"
#include "Services/Translation.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tesk {

namespace {

// A check box that mirrors a checkable action both ways: a click triggers the action (which
// flips its check mark), and the action's changes show on the box.
void TieCheckBox(QCheckBox* box, QAction* action) {
    auto sync = [box, action] {
        const QSignalBlocker block(box);
        box->setText(action->text());
        box->setToolTip(action->toolTip());
        box->setChecked(action->isChecked());
        box->setEnabled(action->isEnabled());
        box->setVisible(IsActionShown(action));
    };
    sync();
    WatchActionShown(action, box, sync);
    QObject::connect(action, &QAction::toggled, box, sync);
    QObject::connect(box, &QCheckBox::clicked, action, [action, sync] {
        action->trigger();
        sync();
    });
}

// Buttons follow their action's visibility too (QToolButton takes text, check and enabled state
// from its default action, but not whether it is shown).
void TieVisibility(QWidget* widget, QAction* action) {
    widget->setVisible(IsActionShown(action));
    WatchActionShown(action, widget, [widget, action] { widget->setVisible(IsActionShown(action)); });
}

// Captions over eight characters go on two lines, broken at the blank nearest the middle, so a
// tab's groups fit the designed window; the button keeps following its action's caption.
class TRibbonButton : public QToolButton {
public:
    TRibbonButton(bool wrap, QWidget* parent) : QToolButton(parent), FWrap(wrap) {}

protected:
    void actionEvent(QActionEvent* event) override {
        QToolButton::actionEvent(event);
        Wrap();
    }

    // One arrow: the small menu mark of a drop-down would stand beside it.
    void initStyleOption(QStyleOptionToolButton* option) const override {
        QToolButton::initStyleOption(option);
        if (arrowType() != Qt::NoArrow) option->features &= ~QStyleOptionToolButton::HasMenu;
    }

public:
    // A drop-down named by the label before it: the arrow alone, the caption as its hint.
    void ShowArrowOnly() {
        setArrowType(Qt::DownArrow);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    void Wrap() {
        QString caption = text();
        if (!FWrap || caption.size() <= 8 || caption.contains('\n')) return;
        int best = -1;
        for (int i = 0; i < caption.size(); ++i)
            if (caption[i] == ' ' && (best < 0 || std::abs(i - caption.size() / 2) < std::abs(best - caption.size() / 2)))
                best = i;
        if (best < 0) return;
        caption[best] = '\n';
        setText(caption);
    }

private:
    bool FWrap; // small buttons keep their caption on one line
};

// The smaller font of a compact group.
QFont CompactFont(QFont font) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.8);
    else
        font.setPixelSize(std::max(6, font.pixelSize() * 4 / 5));
    return font;
}

// The text on two lines, broken at the blank nearest the middle (one line when it has none).
QString TwoLines(QString text) {
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == ' ' && (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2))) best = i;
    if (best >= 0) text[best] = '\n';
    return text;
}

// A group's caption; compact, it draws its text on two lines in the smaller font. The label's
// own text stays as it is, so a retranslation still finds it. A caption wider than its group's
// buttons keeps some room from the group's frame: a last letter against the frame line, in the
// same muted grey, reads as a word cut short.
class TGroupCaption : public QLabel {
public:
    TGroupCaption(const QString& text, QWidget* parent) : QLabel(text, parent) { setContentsMargins(4, 0, 4, 0); }
    bool Compact() const { return FCompact; }
    void SetCompact(bool compact) {
        if (FCompact == compact) return;
        FCompact = compact;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        if (!FCompact) return QLabel::sizeHint();
        const QFontMetrics metrics(CompactFont(font()));
        const QSize size = metrics.size(0, TwoLines(text()));
        const QMargins margins = contentsMargins();
        return {size.width() + margins.left() + margins.right(), size.height()};
    }
    QSize minimumSizeHint() const override { return FCompact ? sizeHint() : QLabel::minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!FCompact) return QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setFont(CompactFont(font()));
        style()->drawItemText(&painter, contentsRect(), Qt::AlignCenter, palette(), isEnabled(), TwoLines(text()),
                              foregroundRole());
    }

private:
    bool FCompact = false;
};

// A full-height button with its caption under the picture, or a small one-line button that
// stacks with its neighbours.
TRibbonButton* ActionButton(QAction* action, QWidget* parent, bool small) {
    auto* button = new TRibbonButton(!small, parent);
    button->setDefaultAction(action);
    button->Wrap();
    button->setToolButtonStyle(small ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // Keys belong to the window's shortcuts, not to a focused ribbon button.
    button->setFocusPolicy(Qt::NoFocus);
    if (!small) button->setMinimumHeight(44);
    TieVisibility(button, action);
    return button;
}

} // namespace

// ---- TRibbonTabBar

TRibbonTabBar::TRibbonTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setExpanding(false);
    setFocusPolicy(Qt::NoFocus);
}

bool TRibbonTabBar::Allowed(int index) {
    return index < 0 || index == currentIndex() || !CanChange || CanChange(index);
}

void TRibbonTabBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !Allowed(tabAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TRibbonTabBar::keyPressEvent(QKeyEvent* event) {
    // Keyboard walks between tabs are not offered: every change must pass the question.
    event->ignore();
}

void TRibbonTabBar::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

namespace {
// The style's own check box (or radio button, for one choice among several), on or off, as an
// item's icon. The style draws the mark out to the edges of the rectangle it is given: a pixel of
// room all round keeps its outline whole wherever the picture is placed or scaled.
QIcon MenuCheckGlyph(QWidget* w, bool on, bool radio = false) {
    const int size = w->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
    constexpr int room = 1;
    QPixmap pixmap(size + 2 * room, size + 2 * room);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.initFrom(w);
    option.rect = QRect(room, room, size, size);
    option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    w->style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &option, &painter, w);
    return QIcon(pixmap);
}
} // namespace

// ---- TRibbonApplicationMenu

TRibbonApplicationMenu::TRibbonApplicationMenu(const TRibbonLayout& layout, const TActionLookup& lookup, QWidget* parent)
    : QFrame(parent, Qt::Popup), FLookup(lookup) {
    setObjectName("MainPreviewMenu");
    setFrameShape(QFrame::StyledPanel);
    auto* columns = new QHBoxLayout(this);
    FLeft = new QVBoxLayout;
    FRight = new QVBoxLayout;
    columns->addLayout(FLeft);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    columns->addWidget(line);
    columns->addLayout(FRight);

    for (const TMenuEntry& entry : layout.MenuLeft) {
        QAction* action = FLookup(entry.ActionName);
        if (!action) continue;
        QToolButton* button = AddItem(FLeft, action);
        if (entry.SubItems.empty()) continue;
        auto* sub = new QMenu(button);
        sub->setTitle(Q(entry.SubCaption));
        sub->addSection(Q(entry.SubCaption));
        std::vector<std::pair<QAction*, QAction*>> items;
        for (const TMenuEntry& item : entry.SubItems) {
            QAction* target = FLookup(item.ActionName);
            if (!target) continue;
            if (item.Note.empty()) {
                items.emplace_back(target, target);
                continue;
            }
            // A caption with its note under it.
            auto* noted = new QWidgetAction(sub);
            auto* face = new QToolButton(sub);
            face->setAutoRaise(true);
            face->setToolButtonStyle(target->isCheckable() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
            face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // Run again on every change of the command, a change of language included: the note
            // in the language in force, and the mark of a command that is on (the language in
            // force), as the menu's plain items show theirs.
            auto label = [face, target, note = item.Note] {
                face->setText(target->text() + "\n" + QString::fromStdString(Translate(note)));
                face->setEnabled(target->isEnabled());
                if (target->isCheckable()) {
                    const QActionGroup* group = target->actionGroup();
                    face->setIcon(MenuCheckGlyph(face, target->isChecked(), group && group->isExclusive()));
                }
            };
            label();
            connect(target, &QAction::changed, face, label);
            connect(face, &QToolButton::clicked, target, [this, sub, target] {
                sub->close();
                close();
                target->trigger();
            });
            noted->setDefaultWidget(face);
            items.emplace_back(target, noted);
        }
        // Commands the program does not offer (languages without their texts) are left out.
        ListShownActions(sub, std::move(items));
        button->setMenu(sub);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    FLeft->addStretch();

    auto* title = new QLabel(Q(kQuickStartCaption), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    FRight->addWidget(title);
    for (const std::string& name : layout.QuickStart) {
        QAction* action = FLookup(name);
        if (action) FQuickItems.push_back(AddItem(FRight, action));
    }
    FRight->addStretch();
}

QToolButton* TRibbonApplicationMenu::AddItem(QVBoxLayout* column, QAction* action) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus);
    // Running an item closes the menu first, as a menu does.
    connect(button, &QToolButton::triggered, this, [this](QAction* chosen) {
        if (!chosen->menu()) close();
    });
    column->addWidget(button);
    if (column == FLeft) TieVisibility(button, action);
    ShowCheckState(button);
    return button;
}

void TRibbonApplicationMenu::ShowCheckState(QToolButton* item) {
    if (auto old = FCheckWatch.find(item); old != FCheckWatch.end()) {
        QObject::disconnect(old->second);
        FCheckWatch.erase(old);
    }
    QAction* action = item->defaultAction();
    if (action == nullptr || !action->isCheckable()) return;
    // After the item took the action's own (empty) icon on each change.
    auto paint = [item, action] {
        if (item->defaultAction() == action) item->setIcon(MenuCheckGlyph(item, action->isChecked()));
    };
    FCheckWatch[item] = connect(action, &QAction::changed, item, paint);
    paint();
}

void TRibbonApplicationMenu::SetQuickStart(const std::vector<std::string>& actionNames) {
    for (size_t i = 0; i < FQuickItems.size(); ++i) {
        QAction* action = i < actionNames.size() ? FLookup(actionNames[i]) : nullptr;
        QToolButton* item = FQuickItems[i];
        item->setVisible(action != nullptr);
        if (!action) continue;
        // One action per item: a second one would give the item a drop-down arrow.
        for (QAction* old : item->actions()) item->removeAction(old);
        item->setDefaultAction(action);
        ShowCheckState(item);
    }
}

void TRibbonApplicationMenu::SetItemSpacing(int spacing) {
    FLeft->setSpacing(spacing);
    FRight->setSpacing(spacing);
}

int TRibbonApplicationMenu::ItemSpacing() const { return FLeft->spacing(); }

void TRibbonApplicationMenu::Popup(const QPoint& globalPos) {
    adjustSize();
    move(globalPos);
    show();
}

void TRibbonApplicationMenu::showEvent(QShowEvent* event) {
    emit AboutToShow();
    QFrame::showEvent(event);
}

// ---- TRibbon

TRibbon::TRibbon(TRibbonLayout layout, TActionLookup lookup, QWidget* parent)
    : QWidget(parent), FLayout(std::move(layout)), FLookup(std::move(lookup)) {
    setObjectName("MainPager");
    Build();
}

void TRibbon::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FHeaderRow = new QWidget(this);
    auto* header = new QHBoxLayout(FHeaderRow);
    header->setContentsMargins(2, 2, 2, 0);
    FMenuButton = new QToolButton(FHeaderRow);
    FMenuButton->setObjectName("MainMenuShapeButton");
    FMenuButton->setText(QStringLiteral("\u2630"));
    FMenuButton->setFocusPolicy(Qt::NoFocus);
    header->addWidget(FMenuButton);
    FTabBar = new TRibbonTabBar(FHeaderRow);
    header->addWidget(FTabBar);
    header->addStretch();
    outer->addWidget(FHeaderRow);

    FPages = new QStackedWidget(this);
    FPages->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(FPages);

    // Each tab's row of tool bars scrolls sideways rather than squeezing its buttons.
    std::vector<QHBoxLayout*> rows;
    for (const TRibbonTabSpec& tab : FLayout.Tabs) {
        FTabBar->addTab(Q(tab.Caption));
        auto* scroll = new QScrollArea(FPages);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* page = new QWidget;
        page->setObjectName(Q(tab.Name));
        auto* row = new QHBoxLayout(page);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
        scroll->setWidget(page);
        rows.push_back(row);
        FPages->addWidget(scroll);
    }
    for (const TRibbonToolBar& bar : FLayout.ToolBars) rows.at(static_cast<size_t>(bar.Tab))->addWidget(BuildToolBar(bar));
    int height = 0;
    for (QHBoxLayout* row : rows) {
        row->addStretch();
        height = std::max(height, row->sizeHint().height());
    }
    // No room is kept for the sideways scroll bar: a tab that fits the window never shows one, and
    // one that does not lets the bar cover its group captions rather than take the page's height.
    // A compact group's two caption lines may stand higher than its full one: room is kept for them.
    for (const auto& [name, group] : FToolBars) {
        SetCompact(group, true);
        height = std::max(height, group->sizeHint().height() + 4);
        SetCompact(group, false);
    }
    FPages->setFixedHeight(height + 2);
    FTabGroups.resize(FLayout.Tabs.size());
    for (const TRibbonToolBar& bar : FLayout.ToolBars) {
        QWidget* group = FToolBars.at(bar.Name);
        FTabGroups.at(static_cast<size_t>(bar.Tab)).push_back(group);
        group->installEventFilter(this);
    }
    FPages->installEventFilter(this);

    FTabBar->CanChange = [this](int index) { return !OnTabChanging || OnTabChanging(FTabBar->currentIndex(), index); };
    connect(FTabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) FPages->setCurrentIndex(index);
        MarkStale();
        emit TabChanged(index);
    });

    FMenu = new TRibbonApplicationMenu(FLayout, FLookup, this);
    connect(FMenuButton, &QToolButton::clicked, this, [this] {
        emit MenuButtonClicked();
        FMenu->Popup(FMenuButton->mapToGlobal(QPoint(0, FMenuButton->height())));
    });
}

QWidget* TRibbon::BuildToolBar(const TRibbonToolBar& bar) {
    auto* group = new QFrame;
    group->setObjectName(Q(bar.Name));
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    group->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(1, 1, 1, 0);
    column->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    column->addLayout(row);
    // Small controls fill columns of a few rows; a row may hold several (a label and its list).
    QVBoxLayout* stack = nullptr;
    QHBoxLayout* smallRow = nullptr;
    std::vector<QVBoxLayout*> stacks;
    for (const TRibbonControl& control : bar.Controls) {
        QWidget* w = BuildControl(control, group);
        if (!w) continue;
        if (!IsSmallRibbonControl(control)) {
            stack = nullptr;
            smallRow = nullptr;
            row->addWidget(w);
            continue;
        }
        // Three rows stand as high as a full-height button and its caption's second line.
        w->setFixedHeight(std::max(w->sizeHint().height() - 4, fontMetrics().height() + 4));
        if (!(control.SameRow && smallRow)) {
            if (!stack || stack->count() >= kRibbonSmallRows) {
                stack = new QVBoxLayout;
                stack->setSpacing(0);
                row->addLayout(stack);
                stacks.push_back(stack);
            }
            smallRow = new QHBoxLayout;
            smallRow->setSpacing(3);
            stack->addLayout(smallRow);
        }
        // Lists and edits take the column's width; buttons, boxes and labels line up on the left.
        const bool field = control.Kind == TRibbonControlKind::ComboBox || control.Kind == TRibbonControlKind::Edit;
        smallRow->addWidget(w, field ? 1 : 0, field ? Qt::Alignment() : Qt::AlignLeft);
    }
    for (QVBoxLayout* s : stacks) s->addStretch();
    auto* caption = new TGroupCaption(Q(bar.Caption), group);
    caption->setAlignment(Qt::AlignCenter);
    caption->setEnabled(false); // drawn in the muted colour of a group caption
    column->addWidget(caption);
    FToolBars[bar.Name] = group;
    group->setVisible(!bar.HiddenAtStart);
    return group;
}

QWidget* TRibbon::BuildControl(const TRibbonControl& control, QWidget* parent) {
    using K = TRibbonControlKind;
    QAction* action = control.ActionName.empty() ? nullptr : FLookup(control.ActionName);
    QWidget* made = nullptr;
    switch (control.Kind) {
    case K::Button:
    case K::CheckButton:
    case K::DropDown: {
        if (!action) return nullptr;
        TRibbonButton* button = ActionButton(action, parent, control.SmallButton);
        if (control.Kind == K::DropDown) {
            auto* menu = new QMenu(button);
            menu->setObjectName(Q(control.ControlName) + "Menu");
            button->setMenu(menu);
            button->setPopupMode(control.MenuOnly ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
            if (control.ArrowOnly) button->ShowArrowOnly();
            FDropDowns[control.ControlName] = menu;
        }
        FButtons[control.ActionName].push_back(button);
        // A new caption is heard at once, before the button takes it.
        button->installEventFilter(this);
        made = button;
        break;
    }
    case K::CheckBox: {
        if (!action) return nullptr;
        auto* box = new QCheckBox(parent);
        box->setFocusPolicy(Qt::NoFocus);
        TieCheckBox(box, action);
        made = box;
        break;
    }
    case K::Label:
        made = new QLabel(Q(control.Caption), parent);
        break;
    case K::ComboBox: {
        auto* combo = new QComboBox(parent);
        for (const std::string& item : control.Items) combo->addItem(Q(item));
        made = combo;
        if (control.ControlName == "CmBOBDAutoConnect") {
            // The auto-connect choice sits on a panel that carries the same hint.
            auto* panel = new QWidget(parent);
            panel->setObjectName("PnlOBDAutoConnect");
            auto* layout = new QHBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
            combo->setParent(panel);
            combo->setObjectName(Q(control.ControlName));
            layout->addWidget(combo);
            return panel;
        }
        break;
    }
    case K::Edit: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(true);
        edit->setToolTip(Q(control.Hint));
        made = edit;
        break;
    }
    }
    if (!control.ControlName.empty()) made->setObjectName(Q(control.ControlName));
    return made;
}

int TRibbon::CurrentTab() const { return FTabBar->currentIndex(); }

void TRibbon::SetCurrentTab(int index) { FTabBar->setCurrentIndex(index); }

void TRibbon::SetTabVisible(int index, bool visible) { FTabBar->setTabVisible(index, visible); }

bool TRibbon::IsTabVisible(int index) const { return FTabBar->isTabVisible(index); }

void TRibbon::SetTabCaption(int index, const QString& caption) { FTabBar->setTabText(index, caption); }

QString TRibbon::TabCaption(int index) const { return FTabBar->tabText(index); }

QWidget* TRibbon::ToolBar(const std::string& name) const {
    auto it = FToolBars.find(name);
    return it == FToolBars.end() ? nullptr : it->second;
}

void TRibbon::SetToolBarVisible(const std::string& name, bool visible) {
    if (QWidget* bar = ToolBar(name)) bar->setVisible(visible);
}

bool TRibbon::IsToolBarVisible(const std::string& name) const {
    QWidget* bar = ToolBar(name);
    // Asked of the tool bar itself, whether or not its tab is the one shown now.
    return bar && !bar->isHidden();
}

QWidget* TRibbon::Control(const std::string& objectName) const {
    return findChild<QWidget*>(Q(objectName));
}

QMenu* TRibbon::DropDownMenu(const std::string& controlName) const {
    auto it = FDropDowns.find(controlName);
    return it == FDropDowns.end() ? nullptr : it->second;
}

std::vector<QToolButton*> TRibbon::ButtonsFor(const std::string& actionName) const {
    auto it = FButtons.find(actionName);
    return it == FButtons.end() ? std::vector<QToolButton*>{} : it->second;
}

bool TRibbon::IsToolBarCompact(const std::string& name) const {
    QWidget* group = ToolBar(name);
    return group && FFullWidth.count(group);
}

bool TRibbon::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::UpdateRequest:
        // The window is about to paint: the groups are placed first, so a paint never shows a
        // caption the layout has not measured yet.
        if (watched == FPaintedWindow && FLayoutStale) LayOut();
        break;
    case QEvent::ActionChanged:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        if (watched != FPaintedWindow) MarkStale();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TRibbon::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && FLayoutStale) LayOut();
    return QWidget::event(event);
}

void TRibbon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Standing alone, the ribbon hears its own update requests.
    QWidget* painted = window() == this ? nullptr : window();
    if (painted != FPaintedWindow) {
        if (FPaintedWindow) FPaintedWindow->removeEventFilter(this);
        FPaintedWindow = painted;
        if (painted) painted->installEventFilter(this);
    }
    MarkStale();
}

void TRibbon::MarkStale() {
    if (FLayingOut) return;
    FLayoutStale = true;
    if (FLayOutQueued) return;
    FLayOutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FLayOutQueued = false;
            if (FLayoutStale) LayOut();
        },
        Qt::QueuedConnection);
}

void TRibbon::SetCompact(QWidget* group, bool compact) {
    TGroupCaption* caption = nullptr;
    for (QObject* child : group->children())
        if (auto* c = dynamic_cast<TGroupCaption*>(child)) caption = c;
    if (caption && caption->Compact() == compact) return;
    if (compact)
        FFullWidth[group] = group->sizeHint().width();
    else
        FFullWidth.erase(group);
    // The buttons take the smaller font from their group; the caption draws its own.
    group->setFont(compact ? CompactFont(font()) : QFont());
    if (caption) caption->SetCompact(compact);
    // Measured again at once: the group's width in its new font is the next step's figure.
    group->layout()->activate();
}

void TRibbon::LayOut() {
    if (FLayingOut) return;
    FLayingOut = true;
    // Groups whose captions or controls changed measure them now, not when their own layout
    // request comes round in the event loop.
    for (const auto& [name, group] : FToolBars) group->layout()->activate();
    const int room = FPages->contentsRect().width();
    if (room > 0)
        for (size_t tab = 0; tab < FTabGroups.size(); ++tab) FitTab(tab, room);
    // Each tab's row places its groups at their new widths, and its scroll area sizes the row.
    for (int tab = 0; tab < FPages->count(); ++tab) {
        auto* scroll = static_cast<QScrollArea*>(FPages->widget(tab));
        scroll->widget()->layout()->activate();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll, &request);
    }
    FLayingOut = false;
    FLayoutStale = false;
}

int TRibbon::TabNeed(size_t tab) const {
    const QLayout* row = static_cast<QScrollArea*>(FPages->widget(static_cast<int>(tab)))->widget()->layout();
    const QMargins margins = row->contentsMargins();
    int need = margins.left() + margins.right() - row->spacing();
    for (QWidget* group : FTabGroups[tab])
        if (!group->isHidden()) need += group->sizeHint().width() + row->spacing();
    return need;
}

void TRibbon::FitTab(size_t tab, int room) {
    // One group changes per step, measured again before the next; a group's full width noted in
    // another language may be wrong, so a restored group may shrink again: the steps are bounded.
    const std::vector<QWidget*>& groups = FTabGroups[tab];
    for (size_t step = 0; step < 3 * groups.size() + 1; ++step) {
        const int need = TabNeed(tab);
        QWidget* widestFull = nullptr;
        for (QWidget* group : groups)
            if (!group->isHidden() && !FFullWidth.count(group) &&
                (!widestFull || group->sizeHint().width() > widestFull->sizeHint().width()))
                widestFull = group;
        if (need > room && widestFull) {
            SetCompact(widestFull, true);
            continue;
        }
        // A compact group whose full width fits again gets its full captions back.
        QWidget* restored = nullptr;
        for (QWidget* group : groups) {
            auto it = FFullWidth.find(group);
            if (it == FFullWidth.end() || (!group->isHidden() && need - group->sizeHint().width() + it->second > room)) continue;
            restored = group;
            break;
        }
        if (!restored) return;
        SetCompact(restored, false);
    }
}

void TRibbon::SetCornerWidget(QWidget* widget) {
    widget->setParent(FHeaderRow);
    static_cast<QHBoxLayout*>(FHeaderRow->layout())->addWidget(widget);
}

} // namespace tesk
