#include "library/Recorder.h"

#include "cs1x/files/ReplacingFile.h"

#include <QDateTime>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace library {
namespace {

std::string timeText(std::int64_t ms) {
    // The date and time as the user's clock shows them.
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        .toStdString();
}

// Restores the engine's stores and selection when the undo ends, however it ends.
class StoresBack {
public:
    // SendStores holds references, so the old values are copied here, before UndoLast redirects
    // them, and the destructor's assignments reach the caller's own variables.
    explicit StoresBack(Recorder::SendStores stores)
        : m_stores(stores), m_bank(stores.bank), m_current(stores.current),
          m_selected(stores.selected) {}
    ~StoresBack() {
        m_stores.bank = m_bank;
        m_stores.current = m_current;
        m_stores.selected = m_selected;
    }
    StoresBack(const StoresBack&) = delete;
    StoresBack& operator=(const StoresBack&) = delete;

private:
    Recorder::SendStores m_stores;
    cs1x::TBank* m_bank;
    cs1x::TPerformanceImage* m_current;
    std::array<bool, cs1x::ItemCount> m_selected;
};

} // namespace

void Recorder::keep(Entry entry) {
    // Nothing is kept for a library that is off for the run.
    if (m_library.CurrentState() == Library::State::Off)
        return;
    entry.when = QDateTime::currentMSecsSinceEpoch();
    m_kept.push_back(std::move(entry));
    Flush();
}

void Recorder::Flush() {
    if (!m_library.IsOpen()) {
        if (m_library.CurrentState() == Library::State::Off)
            m_kept.clear();
        return;
    }
    while (!m_kept.empty()) {
        if (!write(m_kept.front())) {
            m_failing = true;
            if (!m_told) {
                m_told = true;
                if (WriteFailed)
                    WriteFailed(m_library.WriteProblem());
            }
            return;
        }
        m_kept.pop_front();
    }
    m_failing = false;
}

bool Recorder::write(const Entry& entry) {
    switch (entry.kind) {
    case Entry::Kind::SendStarting:
        return m_library.NoteSynthesizerOverwrite(entry.userSlots, entry.when) !=
               Library::Noted::Failed;
    case Entry::Kind::FileContents:
        return m_library.NoteFileOverwrite(entry.text, entry.contents, entry.when);
    case Entry::Kind::Items:
        break;
    }
    return m_library.WriteAll([&] {
        std::vector<std::pair<int, std::int64_t>> bank;
        for (const Entry::Item& item : entry.items) {
            if (item.utility) {
                if (m_library.RecordUtility(*item.utility, entry.source, entry.text, entry.when) ==
                    0)
                    return false;
            } else if (item.performance) {
                const auto id = m_library.RecordPerformance(*item.performance, entry.source,
                                                            entry.text, item.item, entry.when);
                if (id == 0)
                    return false;
                if (item.item < cs1x::PerformanceCount)
                    bank.emplace_back(item.item, id);
            }
        }
        // Several user performances at once are a bank.
        return bank.size() <= 1 ||
               m_library.RecordBank(entry.source, entry.text, bank, entry.when) != 0;
    });
}

void Recorder::record(Source source, const std::string& text,
                      std::span<const cs1x::CarriedItem> items) {
    Entry entry;
    entry.kind = Entry::Kind::Items;
    entry.source = source;
    entry.text = text;
    for (const cs1x::CarriedItem& item : items) {
        Entry::Item copy;
        copy.item = item.item;
        if (item.utility)
            copy.utility = *item.utility;
        else if (item.performance)
            copy.performance = *item.performance;
        else
            continue;
        entry.items.push_back(std::move(copy));
    }
    keep(std::move(entry));
}

void Recorder::Received(std::span<const cs1x::CarriedItem> items) {
    record(Source::Received, "CS1x", items);
}

void Recorder::Opened(const std::string& path, std::span<const cs1x::CarriedItem> items) {
    record(Source::File, path, items);
}

void Recorder::Made(Source source, const cs1x::TBank& bank, int count) {
    std::vector<cs1x::CarriedItem> items;
    for (int p = 0; p < std::clamp(count, 0, cs1x::PerformanceCount); ++p)
        items.push_back({p, &bank[static_cast<std::size_t>(p)], nullptr});
    record(source, source == Source::Randomizer ? "Randomizer" : "Bank Compiler", items);
}

void Recorder::SendStarting(std::span<const int> items) {
    if (m_undoing)
        return;
    Entry entry;
    entry.kind = Entry::Kind::SendStarting;
    entry.userSlots.assign(items.begin(), items.end());
    keep(std::move(entry));
}

void Recorder::Sent(std::span<const cs1x::CarriedItem> items) {
    // These marks are how UndoLast learns what went out. The sighting is still recorded, so
    // LastOnSynthesizer knows the restored slots.
    if (m_undoing)
        for (const cs1x::CarriedItem& item : items)
            m_sentDuringUndo[static_cast<std::size_t>(item.item)] = true;
    record(Source::Sent, "CS1x", items);
}

void Recorder::FileReplacing(const std::string& path) {
    if (m_undoing || m_library.CurrentState() == Library::State::Off)
        return;
    // The old contents are read now: the file is replaced as soon as this returns.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    Entry entry;
    entry.kind = Entry::Kind::FileContents;
    entry.text = path;
    entry.contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad())
        return;
    keep(std::move(entry));
}

std::string Recorder::UndoQuestion() {
    // The last overwrite may be among the entries still kept: then there is none to offer yet.
    Flush();
    if (!m_kept.empty())
        return {};
    const auto last = m_library.LastOverwrite();
    if (!last)
        return {};
    const std::string when = timeText(last->when);
    if (last->target == Overwrite::Target::File)
        return "Write back the contents " + last->path + " had before it was saved over at " +
               when + "?";
    std::string which;
    for (const auto& [slot, image] : last->entries) {
        if (!which.empty())
            which += ", ";
        which += slot == cs1x::ItemCurrent ? "Current" : std::to_string(slot + 1);
    }
    return "Send back to the CS1x the performances it held before the send at " + when + " (" +
           which + ")?";
}

Recorder::UndoResult Recorder::UndoLast(SendStores stores, const std::function<void()>& send) {
    if (m_library.CurrentState() == Library::State::Opening)
        return {false, "The library is still being opened; try again in a moment."};
    if (!m_library.IsOpen())
        return {false, "The library is off, so there is nothing to undo."};
    Flush();
    if (!m_kept.empty())
        return {false, "The library cannot be written at the moment (" + m_library.WriteProblem() +
                           "), so the last overwrite cannot be undone yet."};
    auto last = m_library.LastOverwrite();
    if (!last)
        return {false, "There is no overwrite to undo."};
    const std::string when = timeText(last->when);

    if (last->target == Overwrite::Target::File) {
        cs1x::ReplacingFile file(last->path);
        m_undoing = true;
        const bool written = file.created() &&
                             file.write(last->contents.data(), last->contents.size()) &&
                             file.replaceTarget();
        m_undoing = false;
        if (!written)
            return {false, "The old contents of " + last->path + " could not be written back."};
        m_library.MarkUndone(last->id);
        return {true, last->path + " has its contents of before " + when + " again."};
    }

    if (!stores.bank || !stores.current)
        return {false, "There is nothing to send the performances from."};
    cs1x::TBank bank = *stores.bank;
    cs1x::TPerformanceImage current = *stores.current;
    std::array<bool, cs1x::ItemCount> wanted{};
    for (const auto& [slot, image] : last->entries) {
        if (slot == cs1x::ItemCurrent)
            current = image;
        else if (slot >= 0 && slot < cs1x::PerformanceCount)
            bank[static_cast<std::size_t>(slot)] = image;
        else
            continue;
        wanted[static_cast<std::size_t>(slot)] = true;
    }
    {
        StoresBack back(stores);
        stores.bank = &bank;
        stores.current = &current;
        stores.selected = wanted;
        m_sentDuringUndo.fill(false);
        m_undoing = true;
        try {
            send();
        } catch (...) {
            m_undoing = false;
            throw;
        }
        m_undoing = false;
    }
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] && !m_sentDuringUndo[i])
            return {false, "The performances of before " + when +
                               " could not all be sent back to the CS1x."};
    m_library.MarkUndone(last->id);
    return {true, "The CS1x has its performances of before " + when + " again."};
}

} // namespace library
