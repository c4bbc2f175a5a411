#pragma once
// Ends the program cleanly on SIGTERM, SIGINT or SIGHUP: the main window is closed as if the
// user had closed it, so the settings are written and the ports released.

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace shell {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    QuitOnSignal();
    ~QuitOnSignal() override;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace shell
