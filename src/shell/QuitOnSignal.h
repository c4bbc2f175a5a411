#pragma once
// Ends the program cleanly on SIGTERM, SIGINT or SIGHUP, whenever it comes: the main window is
// closed as if the user had closed it, so the settings are written and the ports released.
// From the moment the signal arrives no box or dialog waits for an answer any more; one that
// is open is closed as if cancelled. A signal during start-up ends the program once start-up
// has run its course (Program::Run asks `requested`).

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace shell {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    // Takes the signals; call as early as possible, before the application object exists, so
    // that a signal in the first moments is not lost. Safe to call more than once.
    static void installHandlers();
    // True once a signal asked the program to end.
    static bool requested();
    // Forgets a request (for tests that run the program again in the same process).
    static void reset();

    // Watches for the signals from the event loop: needs the application object.
    QuitOnSignal();
    ~QuitOnSignal() override;

private:
    void quit();
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace shell
