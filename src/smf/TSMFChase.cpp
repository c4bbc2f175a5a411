// Controller chase of the playing side: the state at a seek's target as entries the timer
// plays before the song goes on.

#include "smf/ControllerChase.h"
#include "smf/TSMF.h"

#include <atomic>
#include <functional>

bool ChaseList::InUse() const noexcept {
    for (const MIDIHDR& header : Headers)
        if (std::atomic_ref<const DWORD>(header.dwFlags).load() & MHDR_INQUEUE)
            return true;
    return false;
}

TPlayEntry* TSMF::chaseInto(TPlayEntry* entry, std::int32_t target) {
    smf::ControllerChase chase;
    for (TPlayEntry* e = firstEntry(); e && e->Event && e->Event->Time < target; e = e->NextEntry)
        chase.Take(*e->Event);
    auto list = std::make_unique<ChaseList>();
    list->Messages = chase.Messages();
    if (list->Messages.empty())
        return entry;

    // The timer has taken the seek before (Seek waits for that), so it has left every list
    // older than the newest. The two newest stay all the same (the window may still be told of
    // a SysEx message of theirs); an older one while the timer's next or pending entry lies in
    // it (a seek not taken in time) or the device still plays one of its SysEx messages.
    const TPlayEntry* current = m_block->Current.load();
    const TPlayEntry* pending = m_block->SeekEntry.load();
    auto holds = [](const ChaseList& l, const TPlayEntry* e) {
        const std::less_equal<const TPlayEntry*> atMost; // a total order on any pointers
        return !l.Entries.empty() && atMost(&l.Entries.front(), e) && atMost(e, &l.Entries.back());
    };
    for (std::size_t i = 0; i + 2 < m_chaseLists.size();) {
        const ChaseList& old = *m_chaseLists[i];
        if (old.InUse() || holds(old, current) || holds(old, pending))
            ++i;
        else
            m_chaseLists.erase(m_chaseLists.begin() + std::ptrdiff_t(i));
    }

    const std::size_t n = list->Messages.size();
    std::size_t sysEx = 0;
    for (const auto& m : list->Messages)
        sysEx += m.front() == 0xF0;
    list->Events.resize(n);
    list->Entries.resize(n);
    list->Headers.resize(sysEx);
    const HMIDIOUT out = m_block->MidiOut.load();
    std::size_t header = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::uint8_t>& m = list->Messages[i];
        TTrackEvent& event = list->Events[i];
        event = TTrackEvent{nullptr, target, m[0], 0, 0, 0, nullptr};
        MIDIHDR* prepared = nullptr;
        if (m[0] == 0xF0) {
            event.Length = std::uint32_t(m.size());
            event.DataPtr = m.data();
            prepared = &list->Headers[header++];
            *prepared = MIDIHDR{};
            prepared->lpData = reinterpret_cast<char*>(m.data());
            prepared->dwBufferLength = DWORD(m.size());
            midiOutPrepareHeader(out, prepared, sizeof(MIDIHDR));
        } else {
            event.Data1 = m.size() > 1 ? m[1] : 0;
            event.Data2 = m.size() > 2 ? m[2] : 0;
        }
        list->Entries[i] = TPlayEntry{&event, prepared, i + 1 < n ? &list->Entries[i + 1] : entry};
    }
    TPlayEntry* first = &list->Entries.front();
    m_chaseLists.push_back(std::move(list));
    return first;
}
