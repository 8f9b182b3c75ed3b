#pragma once
// The application's hint switches on Qt: tool tips on or off for the whole program, and the
// handler that may rewrite a hint before it shows (the long descriptions' rich hint window
// installs one). One per application.
#include "Application/core/Config.h"

#include <QObject>

namespace tesk {

class TQtApplicationHints : public QObject, public IApplicationHints {
    Q_OBJECT
public:
    // Made on first use, a child of the application, watching every widget's tool tip.
    static TQtApplicationHints& Instance();

    void SetShowHint(bool show) override;
    bool ShowHint() const { return FShow; }
    THintShowHandler HintShowHandler() const override { return FHandler; }
    void SetHintShowHandler(THintShowHandler handler) override { FHandler = std::move(handler); }
    // How long a hint the handler rewrote stays up (ms); -1 leaves it to Qt.
    void SetHidePause(int ms) { FHidePauseMs = ms; }
    int HidePause() const { return FHidePauseMs; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQtApplicationHints();

    bool FShow = true;
    THintShowHandler FHandler;
    int FHidePauseMs = -1;
};

} // namespace tesk
