#pragma once
// Turns SIGTERM into a close of the main window, so a scripted run ends the program the way a
// person closing the window does (the close checks run and the settings are saved).
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tesk {

class TTerminateWatch : public QObject {
    Q_OBJECT
public:
    // terminate runs on the UI thread after the signal came; the previous handler is given back
    // when the watch goes.
    explicit TTerminateWatch(std::function<void()> terminate, QObject* parent = nullptr);
    ~TTerminateWatch() override;

private:
    std::function<void()> FTerminate;
    std::unique_ptr<QSocketNotifier> FNotifier;
    bool FInstalled = false;
};

} // namespace tesk
