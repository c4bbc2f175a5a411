#include "callbacks/TimerHandler.h"

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/MmTimer.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int kFailureLimit = 21;
constexpr DWORD kTimingClock = 0xF8;
constexpr DWORD kStart = 0xFA;
constexpr DWORD kStop = 0xFC;
constexpr BYTE kResetAllControllers = 121;

MMRESULT systemShort(HMIDIOUT handle, DWORD message, const platform::MidiDue& due) {
    return platform::outputShortAt(handle, message, due);
}
MMRESULT systemLong(HMIDIOUT handle, MIDIHDR* header, UINT size, const platform::MidiDue& due) {
    return platform::outputLongAt(handle, header, size, due);
}
MMRESULT systemKill(UINT id) {
    return timeKillEvent(id);
}

const KestrilTimerServices kSystemServices{systemShort, systemLong, systemKill};
std::atomic<const KestrilTimerServices*> g_services{&kSystemServices};

// The library's own data, shared by every user. Only the tick that holds Busy touches the note
// table and the failure counters; LastClock and ClockRunning are also used by a tick that
// overlaps a running one, so they are atomics.
WORD g_noteTable[128][16];
WORD g_shortFailures = 0;
WORD g_longFailures = 0;
std::atomic<bool> g_busy{false};
std::atomic<std::int32_t> g_lastClock{0};
std::atomic<bool> g_clockRunning{false};

// Beyond the timer's period, what a message may be late when it is handed on: the millisecond
// step of the clock the ticks read (a song starts within a millisecond that has begun) and the
// timer's waking.
constexpr std::int32_t kSendAllowanceUs = 1500;

// The ideal schedule of the song: the moment of every tick on the monotonic clock, by the
// file's tempo map, from the moment the position was last set (play, seek, a new tempo
// factor). The position of a tick follows the timer as its algorithm says (a tempo change
// counts from the tick that applies it); the due time the messages carry follows this, so
// that each event is placed at its own moment. Written by the tick that holds Busy; read also
// by a tick that overlaps it (the timing clock), hence atomics.
struct IdealSchedule {
    std::atomic<bool> valid{false};
    std::atomic<double> tick{0};
    std::atomic<double> us{0};
    std::atomic<double> usPerTick{0};

    double at(double t) const noexcept { return us.load() + (t - tick.load()) * usPerTick.load(); }
};
IdealSchedule g_schedule;
// The unscaled tempo a passed set-tempo event left for the next tick (the schedule has already
// moved on with it); 0: none. Only the tick that holds Busy.
std::int32_t g_eventTempo = 0;

// The scaled tempo (µs per quarter) for an unscaled one at the block's factor.
std::int32_t scaledTempo(std::int32_t tempo, double factor) noexcept;

// Nearest 32-bit integer, halves to even; out-of-range results are limited to the range.
std::int32_t roundLong(double value) noexcept {
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (value <= lo)
        return std::numeric_limits<std::int32_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// A block that was never given a factor plays at 100 percent instead of dividing by zero.
double factorOf(const PlayerBlock& block) noexcept {
    double factor = block.TempoFactor.load();
    return factor > 0 ? factor : 100.0;
}

std::int32_t scaledTempo(std::int32_t tempo, double factor) noexcept {
    return roundLong(tempo / factor * 100.0);
}

// The schedule taken from the block: tick 0 lies at StartTime + StartRemainder ms.
void resyncSchedule(const PlayerBlock& b) noexcept {
    const WORD division = b.Division.load();
    const std::int32_t tempo = b.Tempo.load();
    g_schedule.tick.store(0);
    g_schedule.us.store(double(platform::msToMonotonicUs(DWORD(b.StartTime.load()))) +
                        b.StartRemainder.load() * 1000.0);
    g_schedule.usPerTick.store(division > 0 && tempo > 0 ? double(tempo) / division : 0.0);
    g_schedule.valid.store(true);
}

// What the timer that runs this tick hands on late at most.
std::int32_t sendSlackUs() noexcept {
    return std::int32_t(platform::currentTimerPeriodMs()) * 1000 + kSendAllowanceUs;
}

std::int32_t quarterClocks(WORD division) noexcept {
    WORD perClock = division / 24;
    return perClock ? perClock : 1;
}

class Tick {
public:
    Tick(UINT id, PlayerBlock& block) noexcept
        : m_id(id), m_block(block), m_out(*g_services.load()), m_window(block.Window.load()) {}

    void run() noexcept;

private:
    void post(UINT message, WPARAM w = 0, LPARAM l = 0) noexcept {
        PostMessage(m_window, message, w, l);
    }
    // An event of the song (or a timing clock) at the moment of its tick.
    platform::MidiDue dueAt(double tick) const noexcept {
        return platform::MidiDue{std::int64_t(std::llround(g_schedule.at(tick))), m_slackUs,
                                 platform::MidiDue::Kind::Scheduled};
    }
    void sendShort(HMIDIOUT out, DWORD message, const platform::MidiDue& due) noexcept {
        if (out)
            m_out.shortMessage(out, message, due);
    }
    // The timing clock number `clock`, at the moment of its tick.
    void sendClock(HMIDIOUT out, DWORD message, std::int32_t clock, WORD division) noexcept {
        sendShort(out, message, dueAt(double(clock) * quarterClocks(division)));
    }
    void silence() noexcept;
    void applyPending() noexcept;
    // False when the event is to be tried again on the next tick.
    bool sendEvent(const TPlayEntry& entry) noexcept;

    UINT m_id;
    PlayerBlock& m_block;
    // The position of this tick before it is rounded to a whole tick.
    double m_exactTicks = 0;
    const KestrilTimerServices& m_out;
    HWND m_window;
    const std::int32_t m_slackUs = sendSlackUs();
};

void Tick::run() noexcept {
    PlayerBlock& b = m_block;
    const WORD division = b.Division.load();

    // Steps 1-4: the position and the running clock, also while another tick holds Busy.
    const std::int32_t e0 = b.Elapsed.load() / 100;
    const std::int32_t elapsed = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(timeGetTime()) - static_cast<std::uint32_t>(b.StartTime.load()));
    b.Elapsed.store(elapsed);
    const std::int32_t tempo = b.Tempo.load();
    if (tempo > 0) {
        // In floating point: a 32-bit product would wrap after 37 minutes at 960 ticks per
        // quarter. The elapsed time counts from the exact time of tick 0.
        const double exactElapsed = double(elapsed) - b.StartRemainder.load();
        m_exactTicks = double(division) * exactElapsed / tempo * 1000.0;
        b.PosTicks.store(roundLong(m_exactTicks));
    } else {
        m_exactTicks = b.PosTicks.load();
    }
    if (g_clockRunning.load()) {
        const std::int32_t c = b.PosTicks.load() / quarterClocks(division);
        if (g_lastClock.exchange(c) != c)
            sendClock(b.MidiOut.load(), kTimingClock, c, division);
    }

    // Step 5: the rest belongs to one tick at a time.
    if (g_busy.exchange(true))
        return;
    if (!g_schedule.valid.load())
        resyncSchedule(b);

    if (b.Pending.load())
        applyPending();
    if (!g_schedule.valid.load())
        resyncSchedule(b);

    if (b.Elapsed.load() / 100 != e0)
        post(pmPosition, 0, b.PosTicks.load());

    // Step 8: what is due.
    TPlayEntry* current = b.Current.load();
    while (current && current->Event && current->Event->Time <= b.PosTicks.load() &&
           b.Playing.load() == 1) {
        if (!sendEvent(*current))
            break;
        current = current->NextEntry;
        b.Current.store(current);
    }
    if (current && !current->Event) // an entry without an event ends the list
        current = nullptr;

    // Steps 9-10.
    bool playing = b.Playing.load() == 1;
    if (!current && playing) {
        b.Playing.store(0);
        playing = false;
    }
    if (!playing) {
        silence();
        post(pmStopped);
        m_out.killEvent(m_id);
        g_schedule.valid.store(false); // the next play sets it anew
    }
    g_busy.store(false);
}

void Tick::applyPending() noexcept {
    PlayerBlock& b = m_block;
    const WORD division = b.Division.load();

    // a. Seek.
    if (const std::int32_t seekTicks = b.SeekTicks.load()) {
        const bool restart = g_clockRunning.load() || b.ClockState.load() > csStartNow;
        silence();
        const std::int32_t now = b.Elapsed.load() + b.StartTime.load();
        const std::int32_t seekMs = b.SeekMs.load();
        b.StartTime.fetch_sub(seekMs);
        b.ClockOrigin.fetch_sub(seekMs);
        b.PosTicks.fetch_add(seekTicks);
        b.Elapsed.store(now - b.StartTime.load());
        b.Current.store(b.SeekEntry.load());
        b.SeekTicks.store(0);
        m_exactTicks = b.PosTicks.load(); // the jump lands on its tick
        if (restart)
            b.ClockState.store(csStartAtQuarter);
        g_schedule.valid.store(false);
    }

    // b. Tempo change: the new tempo counts from the present position, so it does not jump.
    // StartTime moves by whole milliseconds; what that rounding leaves out, and the part of the
    // position below a tick, go into StartRemainder, so the song time stays exact.
    if (const std::int32_t newTempo = b.NewTempo.load(); newTempo > 0) {
        const std::int32_t tempo = scaledTempo(newTempo, factorOf(b));
        b.Tempo.store(tempo);
        if (division > 0) {
            const std::int32_t m = roundLong(b.PosTicks.load() / 1000.0 * tempo / division);
            b.StartTime.store(b.Elapsed.load() + b.StartTime.load() - m);
            b.StartRemainder.store(m - m_exactTicks / 1000.0 * tempo / division);
        }
        b.NewTempo.store(0);
        // A tempo a passed event left moved the schedule at the event's own tick already; a
        // new factor (or a seek) sets the position, and the schedule follows it.
        if (newTempo != g_eventTempo)
            g_schedule.valid.store(false);
        g_eventTempo = 0;
        post(pmTempo, 0, tempo);
        if (b.ClockState.load() == csIdle)
            b.Pending.store(0);
    }

    // c. Clock start, at once or on the next quarter note.
    WORD state = b.ClockState.load();
    if (state == csIdle || division == 0)
        return;
    const std::int32_t remainder = b.PosTicks.load() % division;
    if (state == csStartAtQuarter) {
        g_lastClock.store(remainder);
        state = remainder == 0 ? csStartNow : csWaitingForQuarter;
        g_clockRunning.store(false);
        b.Pending.store(1);
    } else if (state == csWaitingForQuarter) {
        // A smaller remainder than on the previous tick: a quarter-note boundary was crossed.
        if (remainder < g_lastClock.load())
            state = csStartNow;
        else
            g_lastClock.store(remainder);
    }
    b.ClockState.store(state);
    if (state == csStartNow) {
        if (!g_schedule.valid.load())
            resyncSchedule(b);
        const HMIDIOUT out = b.MidiOut.load();
        const std::int32_t clock = b.PosTicks.load() / quarterClocks(division);
        sendClock(out, kStart, clock, division);
        sendClock(out, kTimingClock, clock, division);
        g_clockRunning.store(true);
        g_lastClock.store(b.PosTicks.load() / quarterClocks(division));
        b.ClockState.store(csIdle);
        b.Pending.store(0);
    }
}

bool Tick::sendEvent(const TPlayEntry& entry) noexcept {
    PlayerBlock& b = m_block;
    const TTrackEvent& event = *entry.Event;
    const BYTE status = event.Status;
    const HMIDIOUT out = b.MidiOut.load();

    if (status >= 0x80 && status <= 0xEF) {
        const DWORD message = DWORD(status) | DWORD(event.Data1) << 8 | DWORD(event.Data2) << 16;
        if (out && m_out.shortMessage(out, message, dueAt(event.Time)) != MMSYSERR_NOERROR) {
            if (++g_shortFailures < kFailureLimit)
                return false;
            post(pmShortFailed);
            g_shortFailures = 0;
            return true;
        }
        g_shortFailures = 0;
        // Reported for the displays: the window thread collects these on its own timer.
        if (b.NotifyEvents.load() == 1)
            platform::postNotification(m_window, pmShortSent, 0, LPARAM(message));
        const BYTE kind = status & 0xF0;
        const BYTE channel = status & 0x0F;
        const BYTE key = event.Data1 & 0x7F;
        if (kind == 0x90)
            g_noteTable[key][channel] = event.Data2;
        else if (kind == 0x80)
            g_noteTable[key][channel] = 0;
        return true;
    }

    if (status == 0xF0) {
        MIDIHDR* header = entry.Header;
        if (!header) // not prepared: nothing can be sent
            return true;
        post(pmSysExSent, WPARAM(header->dwBufferLength & 0xFFFF),
             LPARAM(reinterpret_cast<std::intptr_t>(header->lpData)));
        if (out && m_out.longMessage(out, header, sizeof(MIDIHDR), dueAt(event.Time)) !=
                       MMSYSERR_NOERROR) {
            if (++g_longFailures < kFailureLimit)
                return false;
            post(pmLongFailed);
            g_longFailures = 0;
            return true;
        }
        g_longFailures = 0;
        return true;
    }

    if (status == 0xFF && event.Data1 == 0x51 && event.DataPtr && event.Length >= 3) {
        const BYTE* d = event.DataPtr;
        const std::int32_t tempo =
            std::int32_t(d[0]) << 16 | std::int32_t(d[1]) << 8 | std::int32_t(d[2]);
        // The schedule changes its tempo at the event's own tick; the position at the next
        // tick, as the algorithm says.
        const WORD division = b.Division.load();
        if (tempo > 0 && division > 0) {
            const double at = g_schedule.at(event.Time);
            g_schedule.tick.store(event.Time);
            g_schedule.us.store(at);
            g_schedule.usPerTick.store(double(scaledTempo(tempo, factorOf(b))) / division);
        }
        g_eventTempo = tempo;
        b.NewTempo.store(tempo);
        b.Pending.store(1);
    }
    return true;
}

// Note-offs for every sounding note, all controllers reset, the clock stopped: live, so they
// go at once after everything sent before them.
void Tick::silence() noexcept {
    const HMIDIOUT out = m_block.MidiOut.load();
    const platform::MidiDue now = platform::liveNow();
    for (int key = 0; key < 128; ++key) {
        for (int channel = 0; channel < 16; ++channel) {
            if (g_noteTable[key][channel] > 0) {
                sendShort(out, DWORD(0x90 + channel) | DWORD(key) << 8, now);
                g_noteTable[key][channel] = 0;
            }
        }
    }
    if (out) {
        for (int channel = 0; channel < 16; ++channel)
            sendShort(out, DWORD(0xB0 + channel) | DWORD(kResetAllControllers) << 8, now);
    }
    if (g_clockRunning.load() || m_block.ClockState.load() > csStartAtQuarter)
        sendShort(out, kStop, now);
    g_clockRunning.store(false);
    post(pmNotesOff);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void TIMERHANDLER(UINT id, UINT, DWORD_PTR user, DWORD_PTR,
                                                         DWORD_PTR) noexcept {
    if (auto* block = reinterpret_cast<PlayerBlock*>(user))
        Tick(id, *block).run();
}

__attribute__((visibility("default"))) void
KestrilUseTimerServices(const KestrilTimerServices* services) noexcept {
    g_services.store(services ? services : &kSystemServices);
}

__attribute__((visibility("default"))) void KestrilResetTimer() noexcept {
    for (auto& row : g_noteTable)
        for (WORD& velocity : row)
            velocity = 0;
    g_shortFailures = 0;
    g_longFailures = 0;
    g_busy.store(false);
    g_lastClock.store(0);
    g_clockRunning.store(false);
    g_schedule.valid.store(false);
    g_eventTempo = 0;
}
}
