#include "library/search/PlayThrough.h"

namespace library {

PlayThrough::PlayThrough(Library& library, Hooks hooks, QObject* parent)
    : QObject(parent), m_library(library), m_hooks(std::move(hooks)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PlayThrough::step);
}

PlayThrough::~PlayThrough() {
    // A note must not hang on when the window goes.
    noteOff();
}

void PlayThrough::Start(std::vector<std::int64_t> ids) {
    Stop();
    m_ids = std::move(ids);
    if (m_ids.empty())
        return;
    m_running = true;
    m_index = 0;
    m_step = 0;
    m_timer.start(0);
}

void PlayThrough::Stop() {
    if (!m_running)
        return;
    m_timer.stop();
    finish();
}

void PlayThrough::finish() {
    noteOff();
    m_running = false;
    m_index = -1;
    emit Finished();
}

void PlayThrough::noteOff() {
    if (m_sounding < 0)
        return;
    const int note = m_sounding;
    m_sounding = -1;
    try {
        if (m_hooks.sendShort)
            m_hooks.sendShort(static_cast<BYTE>(0x80 | m_channel), static_cast<BYTE>(note), 0);
    } catch (const std::exception&) {
        // The port is gone: nothing is sounding through it any more.
    }
}

void PlayThrough::step() {
    // Runs from the event loop: a failing send ends the play-through instead of escaping.
    try {
        constexpr int Notes = static_cast<int>(PhraseNotes.size());
        if (m_step == 0) {
            if (m_index >= static_cast<int>(m_ids.size())) {
                finish();
                return;
            }
            const auto entry = m_library.Performance(m_ids[static_cast<std::size_t>(m_index)]);
            if (entry && m_hooks.toEditBuffer)
                m_hooks.toEditBuffer(ImageOf(entry->data));
            // A send may run the event loop while it waits: a Stop clicked meanwhile holds.
            if (!m_running)
                return;
            m_channel = m_hooks.channel ? (m_hooks.channel() & 0x0F) : 0;
            emit HitStarted(m_index);
            m_step = 1;
            m_timer.start(m_hooks.settleMs);
            return;
        }
        const int note = (m_step - 1) / 2;
        if ((m_step - 1) % 2 == 0) {
            m_sounding = PhraseNotes[static_cast<std::size_t>(note)];
            if (m_hooks.sendShort)
                m_hooks.sendShort(static_cast<BYTE>(0x90 | m_channel),
                                  static_cast<BYTE>(m_sounding), PhraseVelocity);
        } else {
            noteOff();
        }
        if (++m_step > 2 * Notes) {
            m_step = 0;
            ++m_index;
        }
        m_timer.start(m_hooks.noteMs);
    } catch (const std::exception& e) {
        m_timer.stop();
        noteOff();
        m_running = false;
        m_index = -1;
        emit Failed(QString::fromUtf8(e.what()));
    }
}

} // namespace library
