#pragma once
// The application controller's Qt face: one QAction per command, mirroring the command's state
// in the core (caption, hint, shortcut, check, enabled, visible), and the UI timer that drives the
// core's tick. The main window places the actions by their command names.
#include "Application/core/Controller.h"

#include <QAction>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

class QActionGroup;

namespace tesk {

class TQtController : public QObject {
    Q_OBJECT
public:
    explicit TQtController(TController& controller, QObject* parent = nullptr);
    ~TQtController() override;

    // The action of the command ("ActDeviceConnect"); null for an unknown name.
    QAction* Action(const std::string& name) const;
    const QTimer& Timer() const { return FTimer; }
    // A dialog operation of the controller reached by name like a command ("ShowPanelConfigDialog");
    // it has no state of its own to mirror.
    QAction* AddOperation(const std::string& name, std::function<void()> handler);
    // Texts of the actions again in the current language.
    void Retranslate();

private:
    void Mirror(const std::string& name);
    static void MirrorState(QAction* action, const TActionState& state);
    void FollowTimer();
    void OnTimeout();
    void OnTriggered(const std::string& name);

    TController& FController;
    std::map<std::string, QAction*> FActions;
    std::map<std::string, QAction*> FOperations;
    std::map<int, QActionGroup*> FGroups;
    QTimer FTimer;
    bool FTickQueued = false;
};

} // namespace tesk
