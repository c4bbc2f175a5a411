#pragma once
// A JACK client of the tests (and benchmarks) own that sees time as JACK does: every message
// that arrives at its input port "in" is kept with the moment of its frame, and a message
// queued for its output port "out" is written at the frame of the moment asked for. Moments
// are microseconds of the program's monotonic clock (platform::monotonicUs), converted from
// JACK's clock on each period. The client registers its ports before it starts and is closed
// whole.

#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/JackClientOpen.h"
#include "platform/Types.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class JackTimedPeer {
public:
    struct Arrival {
        std::vector<BYTE> bytes;
        std::int64_t timeUs; // the moment of its frame
    };

    // Throws platform::Error when the client or its ports cannot be made.
    explicit JackTimedPeer(const std::string& client, std::size_t capacity = 1 << 20)
        : m_slots(capacity), m_client(platform::internal::openJackClient(client)),
          m_out(jack_ringbuffer_create(1 << 20)) {
        if (!m_client || !m_out) {
            if (m_client)
                jack_client_close(m_client);
            if (m_out)
                jack_ringbuffer_free(m_out);
            throw platform::Error("no JACK client " + client);
        }
        m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_outPort =
            jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_xrun_callback(
            m_client,
            [](void* arg) {
                static_cast<JackTimedPeer*>(arg)->m_xruns.fetch_add(1);
                return 0;
            },
            this);
        if (!m_in || !m_outPort || jack_set_process_callback(m_client, &process, this) != 0 ||
            jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            jack_ringbuffer_free(m_out);
            throw platform::Error("the JACK client " + client + " cannot start");
        }
        m_name = jack_get_client_name(m_client);
    }
    ~JackTimedPeer() {
        jack_client_close(m_client);
        jack_ringbuffer_free(m_out);
    }
    JackTimedPeer(const JackTimedPeer&) = delete;
    JackTimedPeer& operator=(const JackTimedPeer&) = delete;

    std::string inName() const { return m_name + ":in"; }
    std::string outName() const { return m_name + ":out"; }
    // One period in microseconds.
    double periodUs() const {
        return 1e6 * jack_get_buffer_size(m_client) / jack_get_sample_rate(m_client);
    }
    // Connects a port of another client to ours, or ours to it.
    bool connect(const std::string& from, const std::string& to) {
        return jack_connect(m_client, from.c_str(), to.c_str()) == 0;
    }

    // Everything that arrived so far, in order.
    std::vector<Arrival> arrivals() const {
        const std::size_t n = m_count.load(std::memory_order_acquire);
        std::vector<Arrival> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Slot& s = m_slots[i];
            out.push_back({std::vector<BYTE>(s.bytes, s.bytes + s.length), s.timeUs});
        }
        return out;
    }
    std::size_t count() const { return m_count.load(std::memory_order_acquire); }
    // Waits (up to `ms`) until `n` messages in all have arrived.
    bool waitFor(std::size_t n, int ms) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (count() < n) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    void clear() { m_count.store(0, std::memory_order_release); }
    // Periods the server reported late (xruns) since the client started.
    int xruns() const { return m_xruns.load(); }

    // Queues a message of up to 3 bytes for the output, to go at the frame of `atUs` (a moment
    // already past: the period's first frame). One thread at a time.
    bool send(const std::vector<BYTE>& bytes, std::int64_t atUs) {
        Outgoing m{atUs, BYTE(bytes.size()), {}};
        std::copy(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 3), m.bytes);
        if (jack_ringbuffer_write_space(m_out) < sizeof m)
            return false;
        jack_ringbuffer_write(m_out, reinterpret_cast<const char*>(&m), sizeof m);
        return true;
    }
    // The moment of the current period's first frame and of the next one's (a client that
    // plans what it sends by periods).
    std::int64_t periodStartUs() const { return m_periodStartUs.load(); }

private:
    struct Slot {
        std::int64_t timeUs;
        std::size_t length;
        BYTE bytes[64];
    };
    struct Outgoing {
        std::int64_t atUs;
        BYTE length;
        BYTE bytes[3];
    };

    static int process(jack_nframes_t frames, void* arg) noexcept {
        auto* self = static_cast<JackTimedPeer*>(arg);
        jack_nframes_t startFrame = 0;
        jack_time_t startUs = 0, nextUs = 0;
        float periodUs = 0;
        jack_get_cycle_times(self->m_client, &startFrame, &startUs, &nextUs, &periodUs);
        const std::int64_t offset = std::int64_t(jack_get_time()) - platform::monotonicUs();
        const std::int64_t programStart = std::int64_t(startUs) - offset;
        self->m_periodStartUs.store(programStart);
        const double usPerFrame = double(nextUs - startUs) / frames;

        void* in = jack_port_get_buffer(self->m_in, frames);
        const jack_nframes_t count = jack_midi_get_event_count(in);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) != 0)
                continue;
            const std::size_t n = self->m_count.load(std::memory_order_relaxed);
            if (n >= self->m_slots.size())
                break;
            Slot& s = self->m_slots[n];
            s.timeUs = programStart + std::llround(event.time * usPerFrame);
            s.length = std::min<std::size_t>(event.size, sizeof s.bytes);
            std::memcpy(s.bytes, event.buffer, s.length);
            self->m_count.store(n + 1, std::memory_order_release);
        }

        void* out = jack_port_get_buffer(self->m_outPort, frames);
        jack_midi_clear_buffer(out);
        jack_nframes_t last = 0;
        Outgoing m{};
        while (jack_ringbuffer_peek(self->m_out, reinterpret_cast<char*>(&m), sizeof m) ==
               sizeof m) {
            const double at = std::floor(double(m.atUs - programStart) / usPerFrame);
            if (at >= frames)
                break;
            const auto frame = std::max(last, jack_nframes_t(std::max(0.0, at)));
            if (jack_midi_event_write(out, frame, m.bytes, m.length) != 0)
                break;
            last = frame;
            jack_ringbuffer_read_advance(self->m_out, sizeof m);
        }
        return 0;
    }

    std::vector<Slot> m_slots;
    std::atomic<std::size_t> m_count{0};
    std::atomic<std::int64_t> m_periodStartUs{0};
    std::atomic<int> m_xruns{0};
    jack_client_t* m_client;
    jack_ringbuffer_t* m_out;
    jack_port_t* m_in = nullptr;
    jack_port_t* m_outPort = nullptr;
    std::string m_name;
};

} // namespace testing_support
