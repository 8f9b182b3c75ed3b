/*
 * Connects to logind's PrepareForSleep signal on the system bus and passes each announcement to
 * the handler given at construction. When the connection fails, the only effects are that
 * Listening() stays false and one history line is written.
 */
#include "SuspendWatch.h"

#include "Services/History.h"

#include <QDBusConnection>

namespace tesk {

TSuspendWatch::TSuspendWatch(std::function<void(bool)> handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // isConnected() is checked first, so without a bus connect() is never tried; the slot takes
    // the signal's single bool argument.
    FListening = bus.isConnected() &&
                 bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                             "PrepareForSleep", this, SLOT(PrepareForSleep(bool)));
    if (!FListening) LogHistoryFrom("SuspendWatch", "No system bus: suspend is not watched");
}

void TSuspendWatch::PrepareForSleep(bool start) {
    // An empty handler is allowed: the signal is then received and dropped.
    if (FHandler) FHandler(start);
}

} // namespace tesk
