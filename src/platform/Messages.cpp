#include "platform/Messages.h"

#include "platform/BoundedQueue.h"
#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool notification;
};

constexpr std::size_t kSlots = 1024;        // hidden windows alive at once
constexpr std::size_t kQueueSize = 1 << 16; // posted messages waiting at once
// While notifications keep coming, the GUI thread collects them this often.
constexpr int kCollectMs = 10;

// The handle is the slot index in the low bits and the slot's generation above them, so a
// message for a destroyed window never reaches the window that reuses its slot.
constexpr HWND kSlotBits = 10;
static_assert((1u << kSlotBits) == kSlots);

struct Slot {
    HWND handle = 0; // 0 when free
    platform::MessageHandler handler;
    HWND generation = 0;
};

class Pump {
public:
    Pump() : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Pump() {
        if (m_wakeFd >= 0)
            close(m_wakeFd);
    }

    // A burst of posts (the player's timer posts one per event sent) signals the GUI thread
    // once: only the first post after a delivery round began writes the wake-up.
    bool post(const Posted& p) noexcept {
        if (p.window == 0 || !m_queue.push(p))
            return false;
        // Either this sees the collecting, or the GUI thread, when it stops collecting, sees
        // this message in the queue: both look through a read-modify-write of the one flag, so
        // one of them comes after the other and sees what it did.
        if (p.notification && m_collecting.fetch_or(0, std::memory_order_acq_rel))
            return true;
        if (!m_signalled.exchange(true))
            rearm();
        return true;
    }

    HWND add(platform::MessageHandler handler) {
        attachToEventLoop();
        for (std::size_t i = 1; i < kSlots; ++i) {
            Slot& s = m_slots[(m_nextSlot + i) % kSlots];
            std::size_t index = (m_nextSlot + i) % kSlots;
            if (index == 0 || s.handle != 0)
                continue;
            s.generation = (s.generation + 1) & ((1u << (32 - kSlotBits)) - 1);
            if (s.generation == 0)
                s.generation = 1;
            s.handle = (s.generation << kSlotBits) | static_cast<HWND>(index);
            s.handler = std::move(handler);
            m_nextSlot = index;
            return s.handle;
        }
        throw std::runtime_error("Too many hidden windows");
    }

    void remove(HWND handle) noexcept {
        Slot& s = m_slots[handle & (kSlots - 1)];
        if (s.handle == handle) {
            s.handle = 0;
            s.handler = nullptr;
        }
    }

    // Delivers the messages waiting now; messages posted by handlers meanwhile wait for the
    // next round, so one round always ends.
    void deliverWaiting(bool collecting = false) {
        // The wake-up is taken first, then the flag cleared, then the queue looked at: a post
        // that finds the flag cleared writes a wake-up that stays for the next round, and the
        // posts that found it set are seen by this round (the exchange reads what they wrote).
        std::uint64_t drained;
        [[maybe_unused]] auto n = read(m_wakeFd, &drained, sizeof drained);
        m_signalled.exchange(false);
        std::size_t budget = m_queue.size();
        bool notified = false;
        Posted p;
        while (budget-- > 0 && m_queue.pop(p)) {
            notified = notified || p.notification;
            Slot& s = m_slots[p.window & (kSlots - 1)];
            if (s.handle != p.window || !s.handler)
                continue;
            // Copy: the handler may destroy its own window.
            platform::MessageHandler handler = s.handler;
            handler(p.message, p.wParam, p.lParam);
        }
        if (notified)
            startCollecting();
        else if (collecting)
            stopCollecting();
        if (m_queue.size() > 0)
            rearm();
    }

    bool waitFd(int ms) noexcept {
        pollfd pfd{m_wakeFd, POLLIN, 0};
        return poll(&pfd, 1, ms) > 0;
    }

    std::size_t pending() const noexcept { return m_queue.size(); }

private:
    void rearm() noexcept {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = write(m_wakeFd, &one, sizeof one);
    }

    // Notifications keep coming: collect them on a timer of the GUI thread, so their posters
    // need not wake it. Only with an event loop to run the timer, and only on its thread.
    void startCollecting() {
        if (!m_collector || QThread::currentThread() != m_collector->thread())
            return;
        m_collecting.store(1, std::memory_order_relaxed);
        if (!m_collector->isActive())
            m_collector->start();
    }

    // A collecting round found none: the next notification wakes the GUI thread again. What
    // came in between is in the queue, and the caller's look at it rearms the wake-up.
    void stopCollecting() {
        m_collecting.exchange(0, std::memory_order_acq_rel);
        m_collector->stop();
    }

public:
    // With a Qt application, posted messages are delivered by its event loop too, so a modal
    // dialog's loop or QApplication::exec keeps them flowing.
    void attachToEventLoop() {
        if (m_notifier || !QCoreApplication::instance())
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { deliverWaiting(); });
        m_collector = std::make_unique<QTimer>();
        m_collector->setInterval(kCollectMs);
        QObject::connect(m_collector.get(), &QTimer::timeout, m_collector.get(),
                         [this] { deliverWaiting(true); });
        // Gone with the application; a later one gets its own.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] {
            m_collecting.store(0);
            m_collector.reset();
            m_notifier.reset();
        });
    }

private:
    int m_wakeFd;
    std::atomic<bool> m_signalled{false};  // the wake-up is written and not yet taken
    std::atomic<unsigned> m_collecting{0}; // notifications are collected without a wake-up
    platform::BoundedQueue<Posted, kQueueSize> m_queue;
    std::array<Slot, kSlots> m_slots{};
    std::size_t m_nextSlot = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_collector;
};

Pump& pump() {
    static Pump* instance = new Pump; // lives to the end of the process: callbacks may post late
    return *instance;
}

} // namespace

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return pump().post(Posted{window, message, wParam, lParam, false});
}

namespace platform {

bool postNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    return pump().post(Posted{window, message, wParam, lParam, true});
}

HiddenWindow::HiddenWindow(MessageHandler handler) : m_handle(pump().add(std::move(handler))) {}

HiddenWindow::~HiddenWindow() {
    pump().remove(m_handle);
}

namespace {

int g_waitDepth = 0;

} // namespace

ScopedMessageWait::ScopedMessageWait() noexcept {
    ++g_waitDepth;
}

ScopedMessageWait::~ScopedMessageWait() {
    --g_waitDepth;
}

int messageWaitDepth() noexcept {
    return g_waitDepth;
}

// The wait that follows counts one: one below zero makes it zero.
EventLoopTop::EventLoopTop() noexcept : m_depth(g_waitDepth) {
    g_waitDepth = -1;
}

EventLoopTop::~EventLoopTop() {
    g_waitDepth = m_depth;
}

void processMessagesOnce() {
    ScopedMessageWait depth;
    pump().attachToEventLoop();
    pump().deliverWaiting();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitForMessages(DWORD ms) {
    ScopedMessageWait depth;
    ManualClock* manual = manualClock();
    // With a manual clock the real wait is only long enough for other threads to answer.
    int realMs = manual ? static_cast<int>(std::min<DWORD>(ms, 20)) : static_cast<int>(ms);
    bool woke = false;
    if (pump().pending() == 0) {
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(realMs);
            loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
            woke = timer.isActive();
        } else {
            woke = pump().waitFd(realMs);
        }
    } else {
        woke = true;
    }
    if (manual && !woke && pump().pending() == 0)
        manual->advance(ms);
    processMessagesOnce();
}

std::size_t pendingMessages() noexcept {
    return pump().pending();
}

} // namespace platform
