#include "shell/QuitOnSignal.h"

#include "core/Core.h"
#include "platform/Messages.h"
#include "platform/ui/Dialogs.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/TForm1.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace shell {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int QuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int) {
    g_requested.store(true);
    platform::ui::setEnding(true);
    char byte = 1;
    [[maybe_unused]] auto n = write(g_pipe[1], &byte, 1);
}

// Closes the main window once no modal box runs its own loop, no wait lets the message loop run
// (a transfer's, a file's load, a refresh) and no operation of the core runs any more, so that
// the window's shut-down never pulls the ports or a file from under their caller.
void closeMainWindowWhenIdle() {
    core::Core* c = core::Core::find();
    if (QThread::currentThread()->loopLevel() > 1 || platform::messageWaitDepth() > 0 ||
        (c && c->Busy())) {
        if (c)
            c->CancelOperations();
        QTimer::singleShot(10, qApp, &closeMainWindowWhenIdle);
        return;
    }
    if (Form1 && Form1->isVisible())
        Form1->close();
}

} // namespace

void QuitOnSignal::installHandlers() {
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : QuitSignals)
        sigaction(sig, &action, nullptr);
}

bool QuitOnSignal::requested() {
    return g_requested.load();
}

void QuitOnSignal::reset() {
    g_requested.store(false);
    platform::ui::setEnding(false);
    char buffer[16];
    while (g_pipe[0] >= 0 && read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

QuitOnSignal::QuitOnSignal() {
    installHandlers();
    if (g_pipe[0] < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitOnSignal::quit);
}

QuitOnSignal::~QuitOnSignal() {
    for (int sig : QuitSignals)
        std::signal(sig, SIG_DFL);
    m_notifier.reset();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitOnSignal::quit() {
    char buffer[16];
    while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    // A box waiting for an answer is closed as if cancelled; its caller goes on and meets no
    // further box (they answer at once while the program ends).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !widget->isModal())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
    }
    // A transfer or the search for the synthesizer stops as if its Cancel had been pressed.
    if (core::Core* c = core::Core::find())
        c->CancelOperations();
    // During start-up the main window is not shown yet: start-up ends on its own and then
    // closes it (Program::Run).
    if (Form1 && Form1->isVisible())
        QTimer::singleShot(0, qApp, &closeMainWindowWhenIdle);
}

} // namespace shell
