#pragma once
// Listens for the system's suspend announcement (logind's PrepareForSleep on the system bus).
// Without a system bus (containers, CI) it listens to nothing and says so in the history.
#include <QObject>

#include <functional>

namespace tesk {

class TSuspendWatch : public QObject {
    Q_OBJECT
public:
    // start is true just before the system sleeps and false after it wakes up.
    TSuspendWatch(std::function<void(bool start)> handler, QObject* parent = nullptr);
    bool Listening() const { return FListening; }

private slots:
    void PrepareForSleep(bool start);

private:
    std::function<void(bool)> FHandler;
    bool FListening = false;
};

} // namespace tesk
