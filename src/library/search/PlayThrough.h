#pragma once
// "Play through results": each hit of a search goes to the edit buffer in turn and a short
// phrase is played on the transmit channel, so a list of candidates can be heard hands-free.
// It runs on the program's event loop (a timer), can be stopped at any moment, and never
// leaves a note sounding. No windows: the Library window starts it and shows the hit playing.

#include "cs1x/TPerformanceImage.h"
#include "library/Library.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace library {

class PlayThrough : public QObject {
    Q_OBJECT
public:
    // The phrase: a rising arpeggio, each note held NoteMs, after SettleMs for the
    // performance to arrive.
    static constexpr std::array<BYTE, 4> PhraseNotes{60, 64, 67, 72};
    static constexpr BYTE PhraseVelocity = 100;
    static constexpr int SettleMs = 400;
    static constexpr int NoteMs = 220;

    struct Hooks {
        // Sends a performance to the synthesizer's edit buffer (and shows it in the editor).
        std::function<void(const cs1x::TPerformanceImage&)> toEditBuffer;
        // Sends one channel message of three bytes.
        std::function<void(BYTE status, BYTE data1, BYTE data2)> sendShort;
        // The transmit channel 0..15.
        std::function<int()> channel;
        // Time for the performance to arrive before the phrase, and each note's length.
        int settleMs = SettleMs;
        int noteMs = NoteMs;
    };
    // The phrase: a rising arpeggio, each note held NoteMs, after SettleMs for the
    // performance to arrive.
    PlayThrough(Library& library, Hooks hooks, QObject* parent = nullptr);
    ~PlayThrough() override;

    // Plays the performances `ids` in order (a running play-through starts over).
    void Start(std::vector<std::int64_t> ids);
    // Stops at once; a sounding note is released.
    void Stop();
    bool Running() const { return m_running; }
    // The position in the list of the hit playing, -1 when stopped.
    int Current() const { return m_running ? m_index : -1; }

signals:
    // Hit `index` of the list has gone to the edit buffer.
    void HitStarted(int index);
    void Finished();
    // A send failed: the play-through has stopped; the text says why.
    void Failed(const QString& message);

private:
    void step();
    void finish();
    void noteOff();

    Library& m_library;
    Hooks m_hooks;
    QTimer m_timer;
    std::vector<std::int64_t> m_ids;
    bool m_running = false;
    int m_index = -1;
    int m_step = 0;      // 0: send the performance; then note on, note off in turn
    int m_sounding = -1; // the note held, -1 none
    int m_channel = 0;
};

} // namespace library
