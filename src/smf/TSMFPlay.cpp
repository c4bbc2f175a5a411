// The playback side of TSMF: the play list and SysEx headers the timer callback reads, the
// shared block, the timer, and the callback's reports turned into events on the GUI thread.

#include "smf/TSMF.h"

#include "callbacks/TimerHandler.h"
#include "midi/SharedMemory.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/MmTimer.h"
#include "platform/mmsystem.h"
#include "smf/EventMask.h"
#include "smf/Rounding.h"
#include "smf/THugeArray.h"

#include <algorithm>
#include <new>

namespace {

// Upper bound in milliseconds on each wait for the device or the timer callback; once it has
// passed, the waiting code goes on regardless.
constexpr DWORD kStopWaitMs = 3000;
constexpr WORD kInitialPeriod = 4;

TPlayEntry* entryAt(const THugeArray& list, std::int32_t index) noexcept {
    return reinterpret_cast<TPlayEntry*>(list.ItemPtr(index));
}

MIDIHDR* headerAt(const THugeArray& headers, std::int32_t index) noexcept {
    return reinterpret_cast<MIDIHDR*>(headers.ItemPtr(index));
}

// The flags are read atomically because the output side may change them while this thread looks.
bool headerQueued(const MIDIHDR* header) noexcept {
    return std::atomic_ref<const DWORD>(header->dwFlags).load() & MHDR_INQUEUE;
}

} // namespace

// The timer limits are read before SetPeriod, which clamps to them. The block is built by
// placement new in shared memory, so teardownPlayback has to run its destructor by hand before
// freeing the memory.
void TSMF::initPlayback() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
        // The caps are wider than WORD. Without the limit, 65536 would be stored as 0.
        m_periodMin = WORD(std::min<UINT>(caps.wPeriodMin, 0xFFFF));
        m_periodMax = WORD(std::min<UINT>(caps.wPeriodMax, 0xFFFF));
    }
    void* memory = AllocShared(sizeof(PlayerBlock), m_blockHandle);
    if (!memory)
        throw platform::Error("Out of memory");
    m_block = new (memory) PlayerBlock{};
    m_block->BlockHandle = m_blockHandle;
    m_block->TempoFactor = 100.0;
    SetPeriod(kInitialPeriod);
    m_resolution = 1;
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM w, LPARAM l) { onMessage(message, w, l); });
    m_block->Window = m_window->handle();
}

// Takes playback down in order of dependence: the stop needs the window for its message, and
// freeHeaders still reads MidiOut from the block, so the block goes last. A null block makes a
// repeated call do nothing.
void TSMF::teardownPlayback() noexcept {
    if (!m_block)
        return;
    // An exception from a handler run during the wait would end the program if it left this
    // noexcept function.
    try {
        StopAndWait();
    } catch (...) {
    }
    // A callback that did not answer must not outlive the memory it reads.
    if (m_timerId)
        timeKillEvent(m_timerId);
    // Cleared after the stop, so that OnStop can still be called while StopAndWait runs.
    OnStop = nullptr;
    OnTempo = nullptr;
    OnPosition = nullptr;
    OnNotesOff = nullptr;
    OnSysEx = nullptr;
    OnError = nullptr;
    m_onMidiEvent = nullptr;
    m_window.reset();
    freeHeaders();
    m_playList.reset();
    m_block->~PlayerBlock();
    FreeShared(m_blockHandle);
    m_block = nullptr;
    m_blockHandle = 0;
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
// A running timer keeps its period; Play passes the new one to timeSetEvent.
void TSMF::SetPeriod(WORD ms) noexcept {
    m_period = std::clamp(ms, m_periodMin, std::max(m_periodMin, m_periodMax));
}

void TSMF::SetOnMidiEvent(MidiEventHandler handler) {
    m_onMidiEvent = std::move(handler);
    m_block->NotifyEvents = m_onMidiEvent ? 1 : 0;
}

TPlayEntry* TSMF::firstEntry() const noexcept {
    return m_playList ? entryAt(*m_playList, 0) : nullptr;
}

void TSMF::freeHeaders() noexcept {
    if (m_sysExHeaders) {
        const HMIDIOUT out = m_block->MidiOut.load();
        // A SysEx still going out to the wire is waited for before its header goes.
        const DWORD start = timeGetTime();
        // The start time is taken once, so all headers share one time limit instead of each
        // getting its own.
        for (std::int32_t i = 0; i < m_sysExHeaders->Count(); ++i) {
            MIDIHDR* header = headerAt(*m_sysExHeaders, i);
            while (headerQueued(header) && timeGetTime() - start < kStopWaitMs)
                platform::sleepMs(1);
            midiOutUnprepareHeader(out, header, sizeof(MIDIHDR));
        }
    }
    m_sysExHeaders.reset();
    m_sysExCount = 0;
}

// Prepares the headers of an existing list that lack MHDR_PREPARED. Play and a backward Seek call
// it; a freshly built list has its headers prepared by RebuildPlayList.
void TSMF::prepareHeaders() noexcept {
    if (!m_sysExHeaders)
        return;
    const HMIDIOUT out = m_block->MidiOut.load();
    for (std::uint32_t i = 0; i < m_sysExCount; ++i) {
        MIDIHDR* header = headerAt(*m_sysExHeaders, std::int32_t(i));
        // A header that is prepared already is left alone: while playing, the output worker
        // may be changing its flags.
        if (!(std::atomic_ref<const DWORD>(header->dwFlags).load() & MHDR_PREPARED))
            midiOutPrepareHeader(out, header, sizeof(MIDIHDR));
    }
}

// Builds the list of all tracks' events in playing order, with one prepared header per SysEx
// event, then restores the position. Returns true only when it built a list, which tells callers
// that headers and position are already dealt with.
bool TSMF::RebuildPlayList() {
    if (!m_playListDirty && m_playList)
        return false;
    // Cleared before the work because Rewind and Seek below call this method again; with the flag
    // down and the list present they get false at once instead of recursing.
    m_playListDirty = false;
    freeHeaders();
    m_playList.reset();
    if (m_trackCount == 0)
        return false;

    std::int64_t total = 0;
    for (std::size_t i = 0; i < m_trackCount; ++i)
        total += m_tracks[i]->Count();
    // The sum is 64-bit and capped so that n + 1 below still fits in 32 bits.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX - 1));
    // The spare entry gives the last event's NextEntry a valid element to point at until it is set
    // to null after the loop.
    m_playList = std::make_unique<THugeArray>(n + 1, std::uint16_t(sizeof(TPlayEntry)));

    std::int32_t filled = 0;
    for (PTrackEvent event = FindFirst(emAll, 16); event && filled < n;
         event = FindNext(emAll, 16)) {
        TPlayEntry* entry = entryAt(*m_playList, filled);
        entry->Event = event;
        entry->Header = nullptr;
        entry->NextEntry = entryAt(*m_playList, filled + 1);
        ++filled;
    }
    if (filled > 0)
        entryAt(*m_playList, filled - 1)->NextEntry = nullptr;

    // Counted in a pass of its own, so that the header array gets its full size at once and the
    // addresses stored in the entries stay good.
    std::uint32_t sysEx = 0;
    for (std::int32_t i = 0; i < filled; ++i)
        if (entryAt(*m_playList, i)->Event->Status == 0xF0)
            ++sysEx;
    if (sysEx > 0) {
        m_sysExHeaders =
            std::make_unique<THugeArray>(std::int32_t(sysEx + 1), std::uint16_t(sizeof(MIDIHDR)));
        m_sysExCount = sysEx;
        const HMIDIOUT out = m_block->MidiOut.load();
        std::int32_t next = 0;
        for (std::int32_t i = 0; i < filled; ++i) {
            TPlayEntry* entry = entryAt(*m_playList, i);
            if (entry->Event->Status != 0xF0)
                continue;
            MIDIHDR* header = headerAt(*m_sysExHeaders, next++);
            *header = MIDIHDR{};
            header->lpData = reinterpret_cast<char*>(entry->Event->DataPtr);
            header->dwBufferLength = entry->Event->Length;
            midiOutPrepareHeader(out, header, sizeof(MIDIHDR));
            entry->Header = header;
        }
    }

    // Must be read before Rewind zeroes both. SeekTicks is the part of a seek not yet taken: at
    // 480 with a seek to 960 waiting, 480 + 480 gives 960.
    const std::int32_t p = m_block->PosTicks.load() + m_block->SeekTicks.load();
    Rewind();
    Seek(p);
    return true;
}

void TSMF::Rewind() {
    if (RebuildPlayList() || m_trackCount == 0)
        return;
    PlayerBlock& b = *m_block;
    // The request flag goes down before the values that belong to it are reset.
    b.Pending = 0;
    b.NewTempo = 0;
    b.StartTime = 0;
    b.StartRemainder = 0;
    b.ClockOrigin = 0;
    b.Current = firstEntry();
    b.Tempo = TempoAtScaled(0);
    b.Division = m_division;
    b.Playing = 0;
    b.Elapsed = 0;
    b.PosTicks = 0;
    b.SeekTicks = 0;
}

// GetLengthTicks gives at least 1, so position 0 does not count as the end, even in a song without
// length. A waiting seek counts as done.
bool TSMF::IsAtEnd() {
    if (IsPlaying())
        return false;
    return m_block->PosTicks.load() + m_block->SeekTicks.load() >= GetLengthTicks();
}

// m_stopped is set after the handler has returned, so the wait in StopAndWait does not end before
// OnStop has run.
void TSMF::stopHandling() {
    m_block->Playing = 0;
    if (OnStop)
        OnStop(*this);
    m_stopped = true;
}

void TSMF::Play() {
    m_stopped = false;
    PlayerBlock& b = *m_block;
    if (b.Playing.load() == 1)
        return;
    try {
        if (m_trackCount == 0) {
            stopHandling();
            return;
        }
        // A new list comes with prepared headers; an old one may have lost some since.
        if (!RebuildPlayList())
            prepareHeaders();
        // Starting at the end means starting over; looping relies on this too.
        if (IsAtEnd())
            Rewind();
        if (m_sendClock) {
            b.ClockState = b.Current.load() == firstEntry() ? csStartNow : csStartAtQuarter;
            b.Pending = 1;
        } else {
            b.ClockState = csIdle;
        }
        const auto now = static_cast<std::int32_t>(timeGetTime());
        // The pause does not count as played time.
        b.ClockOrigin = b.ClockOrigin.load() + now - b.Elapsed.load() - b.StartTime.load();
        b.StartTime = now - b.Elapsed.load();
        b.NotifyEvents = m_onMidiEvent ? 1 : 0;
        b.Elapsed = 0;
        b.PosTicks = 0;
        // The block is complete before the timer is created, since the callback may run before
        // timeSetEvent returns.
        b.Playing = 1;
        m_timerId = timeSetEvent(m_period, m_resolution, TIMERHANDLER,
                                 reinterpret_cast<DWORD_PTR>(m_block), TIME_PERIODIC);
        if (m_timerId == 0)
            throw platform::Error("Timer Error");
    } catch (...) {
        // Puts Playing back to 0 and tells OnStop before the caller sees the error.
        stopHandling();
        throw;
    }
}

// While playing this only asks for the stop; the end is reported later by pmStopped. When playback
// is already stopped, it rewinds and reports the position instead.
void TSMF::StopPlaying() {
    if (IsPlaying()) {
        m_block->Playing = 0;
        return;
    }
    Rewind();
    NotifyPosition();
}

void TSMF::StopAndWait() {
    if (!IsPlaying())
        return;
    m_stopped = false;
    StopPlaying();
    const DWORD start = timeGetTime();
    // Messages must be handled here, since m_stopped is set by onMessage on this same thread. The
    // unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it gives 32.
    while (!m_stopped && timeGetTime() - start < kStopWaitMs)
        platform::waitForMessages(5);
}

// Works out where playing goes on and leaves it in the block for the callback. Message handling
// and handlers called from here may ask for another seek; m_seeking makes such a nested call
// return without effect.
void TSMF::Seek(std::int32_t target) {
    if (m_seeking)
        return;
    m_seeking = true;
    // Lowers the flag on every way out, early returns and exceptions included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_seeking};
    if (m_trackCount == 0)
        return;
    // If this rebuilds the list, its own closing Seek is turned away by m_seeking. The position is
    // then the rewound one, and the code below seeks from there to target.
    RebuildPlayList();
    PlayerBlock& b = *m_block;
    // The callback takes a previous seek on its next tick.
    const DWORD start = timeGetTime();
    while (IsPlaying() && b.SeekTicks.load() != 0 && timeGetTime() - start < kStopWaitMs)
        platform::waitForMessages(1);

    const std::int32_t length = GetLengthTicks();
    target = std::clamp(target, 0, length);
    const std::int32_t pos = std::clamp(b.PosTicks.load(), 0, length);
    // Written back so that PosTicks + SeekTicks gives exactly target. With 1000 stored, a length
    // of 960 and target 480, the delta is -480, which fits 960 but not 1000.
    if (!IsPlaying())
        b.PosTicks = pos;
    const std::int32_t delta = target - pos;

    // Going forward, the search can begin at the current entry; otherwise it starts over. It stops
    // at the first entry not before target, so events at target itself are still played.
    TPlayEntry* entry = delta > 0 ? b.Current.load() : firstEntry();
    while (entry && entry->Event && entry->Event->Time < target)
        entry = entry->NextEntry;
    // Going back may bring round SysEx messages that were already played, and their headers must
    // be prepared again.
    if (delta < 0)
        prepareHeaders();

    b.NewTempo = TempoAt(target);
    // The chased entries lead into entry. Without movement there is no state to catch up on.
    b.SeekEntry = m_chase && delta != 0 ? chaseInto(entry, target) : entry;
    // The distance in song time converted to playing time: at a factor of 200, 2000 ms of song
    // take 2000 / 200 * 100 = 1000 ms. It is negative when going back.
    b.SeekMs = saturate32(roundHalfEven(
        static_cast<long double>(TicksToMs(target) - TicksToMs(pos)) / m_tempoFactor * 100.0L));
    b.SeekTicks = delta;
    if (m_sendClock)
        b.ClockState = csStartAtQuarter;
    // Raised last, after the values it announces are in place.
    b.Pending = 1;

    if (!IsPlaying())
        NotifyPosition();
    platform::processMessagesOnce();
}

void TSMF::SetTempoFactor(double factor) {
    // The negated comparisons also reject NaN. Values outside 0 to 1000, both ends excluded, are
    // ignored.
    if (factor == m_tempoFactor || !(factor > 0.0) || !(factor < 1000.0))
        return;
    m_tempoFactor = factor;
    PlayerBlock& b = *m_block;
    b.TempoFactor = factor;
    if (m_trackCount == 0)
        return;
    // Takes the tempo at the place a waiting seek leads to, not at the one being left.
    b.NewTempo = TempoAt(b.PosTicks.load() + b.SeekTicks.load());
    b.Pending = 1;
    // Moves the origin so that the shown time fits the new factor. With StartTime 1000, Elapsed
    // 4000 and a position worth 2000 ms at the new factor, the origin becomes 3000, and at clock
    // 5000 the time shown is 2000.
    b.ClockOrigin = b.StartTime.load() + b.Elapsed.load() - TicksToMsScaled(b.PosTicks.load());
    if (!IsPlaying())
        NotifyPosition();
}

void TSMF::NotifyPosition() {
    if (!OnPosition)
        return;
    RebuildPlayList();
    if (m_trackCount > 0) {
        PlayerBlock& b = *m_block;
        // While playing, time comes from the running clock; when stopped, it is worked out from
        // the position, waiting seek included.
        if (IsPlaying()) {
            OnPosition(*this, std::int32_t(timeGetTime()) - b.ClockOrigin.load(),
                       b.PosTicks.load());
        } else {
            const std::int32_t p = b.PosTicks.load() + b.SeekTicks.load();
            OnPosition(*this, TicksToMsScaled(p), p);
        }
    }
    if (OnTempo)
        OnTempo(*this, CurrentBPMScaled());
}

void TSMF::onMessage(UINT message, WPARAM w, LPARAM l) {
    PlayerBlock& b = *m_block;
    switch (message) {
    case pmShortFailed:
        if (OnShortError)
            OnShortError(*this);
        break;
    case pmLongFailed:
        if (OnLongError)
            OnLongError(*this);
        break;
    case pmStopped:
        // Cleared before Play is called, as Play stores the id of a new timer here.
        m_timerId = 0;
        if (m_loop && IsAtEnd()) {
            try {
                // Play has already run stopHandling when it throws, so only the message is left to
                // pass on. The exception itself must not travel out through the window procedure.
                Play();
            } catch (const std::exception& e) {
                if (OnError)
                    OnError(*this, e.what());
            }
        } else {
            stopHandling();
        }
        break;
    case pmShortSent:
        // Status is in the lowest byte, the data bytes above it: 0x00403C90 gives 0x90, 0x3C,
        // 0x40.
        if (m_onMidiEvent)
            m_onMidiEvent(*this, BYTE(l), BYTE(l >> 8), BYTE(l >> 16));
        break;
    case pmPosition:
        if (OnPosition)
            OnPosition(*this, std::int32_t(timeGetTime()) - b.ClockOrigin.load(),
                       b.PosTicks.load());
        break;
    case pmTempo:
        if (OnTempo)
            OnTempo(*this, TempoToBPM(std::int32_t(l)));
        break;
    case pmNotesOff:
        if (OnNotesOff)
            OnNotesOff(*this);
        break;
    case pmSysExSent:
        // l is the address of the message bytes, so they must still exist when this message is
        // handled.
        if (OnSysEx)
            OnSysEx(*this, reinterpret_cast<const BYTE*>(l), WORD(w));
        break;
    default:
        break;
    }
}
