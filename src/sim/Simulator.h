#pragma once
// A virtual CS1x as a plain object: bytes go in as they come off the program's wire, the
// synthesizer's messages come out with the time they arrive at the program, after the reply
// latency, the faults and (optionally) the MIDI wire's speed. No threads: tests drive it with
// times of their own, and the in-process device and the cs1x-sim program run it on a thread.

#include "sim/MidiStreamParser.h"
#include "sim/ReplyFaults.h"
#include "sim/SimOptions.h"
#include "sim/VirtualSynth.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace sim {

class Simulator {
public:
    using Message = std::vector<BYTE>;

    explicit Simulator(SimOptions options = {});

    // Takes bytes from the program at time `nowMs` (pieces of messages are fine).
    void feed(std::span<const BYTE> bytes, std::int64_t nowMs = 0);
    // Works the synthesizer's panel (or looks at its memory) at time `nowMs`; what it sends
    // is queued like answers.
    template <typename Action> void panel(Action&& action, std::int64_t nowMs = 0) {
        action(m_synth);
        schedule(nowMs);
    }

    // The messages that have arrived at the program by `nowMs`, in order.
    std::vector<Message> takeArrived(std::int64_t nowMs);
    // Every queued message, whenever it would arrive.
    std::vector<Message> takeAll();
    // When the next queued message arrives; nothing when none is queued.
    std::optional<std::int64_t> nextArrival() const;

    VirtualSynth& synth() { return m_synth; }
    const VirtualSynth& synth() const { return m_synth; }
    SynthMemory& memory() { return m_synth.memory(); }
    const SimOptions& options() const { return m_options; }

private:
    struct Queued {
        Message bytes;
        std::int64_t arrivalUs;
    };
    void schedule(std::int64_t nowMs);

    SimOptions m_options;
    VirtualSynth m_synth;
    MidiStreamParser m_parser;
    ReplyFaults m_faults;
    std::deque<Queued> m_queue;
    std::int64_t m_wireFreeUs = 0;
    // A received message while the input's faults look at it.
    std::vector<BYTE> m_received;
};

} // namespace sim
