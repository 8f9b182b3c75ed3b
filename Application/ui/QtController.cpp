#include "Application/ui/QtController.h"

#include "Services/Translation.h"
#include "Widgets/ActionSet.h"

#include <QActionGroup>
#include <QKeySequence>
#include <QSignalBlocker>

namespace tesk {

namespace {
QString Tr(const std::string& text) { return text.empty() ? QString() : QString::fromStdString(Translate(text.c_str())); }
} // namespace

TQtController::TQtController(TController& controller, QObject* parent) : QObject(parent), FController(controller) {
    const TControllerActions& actions = FController.Actions();
    // Groups where more than one command checks itself are exclusive (languages, views).
    std::map<int, int> autoCheckInGroup;
    for (const TActionState& a : actions.All())
        if (a.AutoCheck && a.GroupIndex > 0) ++autoCheckInGroup[a.GroupIndex];
    for (const TActionState& a : actions.All()) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromStdString(a.Name));
        action->setCheckable(a.AutoCheck || a.PageCommand());
        if (a.AutoCheck && autoCheckInGroup[a.GroupIndex] > 1) {
            QActionGroup*& group = FGroups[a.GroupIndex];
            if (!group) group = new QActionGroup(this);
            group->addAction(action);
        }
        const std::string name = a.Name;
        connect(action, &QAction::triggered, this, [this, name] { OnTriggered(name); });
        FActions.emplace(name, action);
        Mirror(name);
    }
    FController.Actions().SetOnChange([this](const std::string& name) { Mirror(name); });

    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TQtController::OnTimeout);
    FController.SetOnTimerMainChanged([this] { FollowTimer(); });
    FollowTimer();
    FController.SetSingleShot([this](std::chrono::milliseconds delay, std::function<void()> action) {
        QTimer::singleShot(delay, this, std::move(action));
    });
}

TQtController::~TQtController() {
    FController.Actions().SetOnChange({});
    FController.SetOnTimerMainChanged({});
    FController.SetSingleShot({});
}

QAction* TQtController::Action(const std::string& name) const {
    if (auto it = FActions.find(name); it != FActions.end()) return it->second;
    auto it = FOperations.find(name);
    return it == FOperations.end() ? nullptr : it->second;
}

QAction* TQtController::AddOperation(const std::string& name, std::function<void()> handler) {
    QAction*& action = FOperations[name];
    if (!action) {
        action = new QAction(this);
        action->setObjectName(QString::fromStdString(name));
    }
    action->disconnect(this);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

void TQtController::Retranslate() {
    for (const auto& [name, action] : FActions) Mirror(name);
}

void TQtController::Mirror(const std::string& name) {
    QAction* action = Action(name);
    if (!action) return;
    const TActionState& a = FController.Actions().Get(name);
    {
        // The program's own updates never come back as the user's triggers.
        QSignalBlocker block(action);
        MirrorState(action, a);
    }
    // Widgets that follow the action (the ribbon's check boxes) learn of the change all the same.
    emit action->changed();
}

void TQtController::MirrorState(QAction* action, const TActionState& a) {
    action->setText(Tr(a.Caption));
    const auto bar = a.Hint.find('|');
    action->setToolTip(Tr(a.Hint.substr(0, bar)));
    action->setStatusTip(bar == std::string::npos ? Tr(a.Hint) : Tr(a.Hint.substr(bar + 1)));
    action->setShortcut(QKeySequence::fromString(QString::fromStdString(a.ShortCut), QKeySequence::PortableText));
    action->setShortcutVisibleInContextMenu(!a.CaptionShowsShortCut());
    action->setEnabled(a.Enabled);
    // A hidden command keeps its shortcut: the ribbon and menus leave it out, the key still works.
    SetActionShown(action, a.Visible);
    if (action->isCheckable()) action->setChecked(a.Checked);
    action->setData(a.ImageIndex);
}

void TQtController::OnTriggered(const std::string& name) {
    QAction* action = Action(name);
    const bool pageCommand = FController.Actions().Get(name).PageCommand();
    if (action && action->isCheckable() && !pageCommand) FController.Actions().SetChecked(name, action->isChecked());
    FController.Execute(name);
    // The page change checks a page command, not the click: a refused one leaves the check as it was.
    if (action && pageCommand) Mirror(name);
}

void TQtController::FollowTimer() {
    FTimer.setInterval(static_cast<int>(FController.TimerMainInterval().count()));
    if (FController.TimerMainEnabled()) {
        if (!FTimer.isActive()) FTimer.start();
    } else {
        FTimer.stop();
    }
}

void TQtController::OnTimeout() {
    // Qt never fires a timer again while its own timeout runs, so the tick runs from the event
    // queue: a modal question of the tick spins the event loop, the timer fires there and the
    // next tick runs inside it (the controller guards each question on its own). One tick waits
    // in the queue at the most.
    if (FTickQueued) return;
    FTickQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FTickQueued = false;
            // Stopped meanwhile (a command that talks to the device): no tick.
            if (FController.TimerMainEnabled()) FController.TimerMainFire();
        },
        Qt::QueuedConnection);
}

} // namespace tesk
