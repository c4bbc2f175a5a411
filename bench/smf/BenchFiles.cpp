/*
 * Builds Standard MIDI Files in memory from a seed. TrackBytes encodes the events of one track;
 * music fills such a track with one channel's notes up to a byte target, and song puts the filled
 * tracks behind a conductor track that carries the tempos. fileOf then adds the header and the
 * chunk lengths. The conductor is made after the note tracks, since its tempo changes must reach
 * as far as the longest of them.
 */
#include "BenchFiles.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace bench {
namespace {

constexpr std::uint16_t kDivision = 480;
constexpr std::uint32_t kBar = 4 * kDivision;

// One track chunk's events as bytes, with running status for channel messages.
class TrackBytes {
public:
    // Writes the status only when it differs from the previous one: after 90 3C 64, the same note
    // at velocity 0 adds just its delta, 3C and 00. A negative d2 stands for a message with one
    // data byte, such as a program change.
    void channel(std::uint32_t delta, std::uint8_t status, std::uint8_t d1, int d2) {
        time(delta);
        if (status != m_running)
            m_bytes.push_back(status);
        m_running = status;
        m_bytes.push_back(d1);
        if (d2 >= 0)
            m_bytes.push_back(static_cast<std::uint8_t>(d2));
    }
    void meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
        time(delta);
        m_bytes.insert(m_bytes.end(), {0xFF, type});
        vlq(static_cast<std::uint32_t>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        // Meta events and SysEx end running status, so the next channel message must carry its
        // status again; 0 never equals a channel status.
        m_running = 0;
    }
    // data begins with F0 or F7.
    void sysex(std::uint32_t delta, const Bytes& data) {
        time(delta);
        m_bytes.push_back(data[0]);
        // The first byte stands before the length and is not counted in it: a message of 9 bytes
        // becomes F0, the length 8 and the 8 bytes after F0. data must not be empty.
        vlq(static_cast<std::uint32_t>(data.size() - 1));
        m_bytes.insert(m_bytes.end(), data.begin() + 1, data.end());
        m_running = 0;
    }
    void tempo(std::uint32_t delta, std::uint32_t value) {
        meta(delta, 0x51,
             {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value)});
    }
    void end(std::uint32_t delta) { meta(delta, 0x2F, {}); }
    std::size_t size() const { return m_bytes.size(); }
    std::uint64_t now() const { return m_now; }
    const Bytes& bytes() const { return m_bytes; }

private:
    void time(std::uint32_t delta) {
        vlq(delta);
        m_now += delta;
    }
    // Seven bits a byte, highest group first, bit 7 set on each byte but the last: 200 splits into
    // 48 and 01 (hex) and is written as 81 48. Zero still gives one byte, and five groups hold any
    // 32-bit value.
    void vlq(std::uint32_t value) {
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value);
        while (n > 1)
            m_bytes.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
        m_bytes.push_back(groups[0]);
    }

    Bytes m_bytes;
    std::uint8_t m_running = 0;
    std::uint64_t m_now = 0;
};

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The division lands in bytes 12 and 13 of the 14-byte header, where tinySong replaces it. The
// track count has 16 bits and each chunk length 32, high byte first.
Bytes fileOf(std::uint16_t format, const std::vector<TrackBytes>& tracks) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format)};
    const auto count = static_cast<std::uint16_t>(tracks.size());
    out.insert(out.end(), {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count),
                           static_cast<std::uint8_t>(kDivision >> 8),
                           static_cast<std::uint8_t>(kDivision & 0xFF)});
    for (const TrackBytes& t : tracks) {
        const auto n = static_cast<std::uint32_t>(t.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24),
                               static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        out.insert(out.end(), t.bytes().begin(), t.bytes().end());
    }
    return out;
}

enum class Extra { None, SysEx, LongMeta };

// Music of one channel: notes with running status (note off as velocity 0), a few controller
// sweeps and pitch bends; with extras mixed in.
void music(TrackBytes& t, std::mt19937& random, int channel, std::size_t bytes, Extra extra) {
    // Track numbers from 16 up wrap round: track 17 shares channel 1.
    const auto ch = static_cast<std::uint8_t>(channel & 15);
    t.meta(0, 0x03, text("Track " + std::to_string(channel)));
    t.channel(0, static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(random() % 128),
              -1);
    t.channel(0, static_cast<std::uint8_t>(0xB0 | ch), 7, 100);
    t.channel(0, static_cast<std::uint8_t>(0xB0 | ch), 10, 64);
    std::uint64_t count = 0;
    // The size is checked once a round, so the track passes the target by up to one round, which
    // with a long text can be nearly 20 KB.
    while (t.size() < bytes) {
        ++count;
        const auto note = static_cast<std::uint8_t>(36 + random() % 60);
        const std::uint32_t gap = static_cast<std::uint32_t>(random() % 4) * 60;
        t.channel(gap, static_cast<std::uint8_t>(0x90 | ch), note,
                  static_cast<int>(40 + random() % 80));
        const unsigned kind = random() % 10;
        if (kind == 0) {
            for (int k = 0; k < 4; ++k)
                t.channel(10, static_cast<std::uint8_t>(0xB0 | ch), 1,
                          static_cast<int>(random() % 128));
        } else if (kind == 1) {
            t.channel(5, static_cast<std::uint8_t>(0xE0 | ch),
                      static_cast<std::uint8_t>(random() % 128), static_cast<int>(random() % 128));
        }
        if (extra == Extra::SysEx && random() % 2 == 0) {
            // A CS1x parameter change, now and then a bulk dump in two packets.
            Bytes change = {0xF0,
                            0x43,
                            0x10,
                            0x4B,
                            0x30,
                            0x00,
                            static_cast<std::uint8_t>(random() % 0x40),
                            static_cast<std::uint8_t>(random() % 128),
                            0xF7};
            t.sysex(0, change);
            // Inside the random branch, so only about half of the multiples of 200 get a dump. Its
            // first packet has no closing F7; the second begins with F7 as a continuation, one
            // tick later, and closes the message.
            if (count % 200 == 0) {
                Bytes dump = {0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E, 0x60, 0x00, 0x00};
                for (int k = 0; k < 46; ++k)
                    dump.push_back(static_cast<std::uint8_t>(random() % 128));
                Bytes rest = {0xF7};
                for (int k = 0; k < 120; ++k)
                    rest.push_back(static_cast<std::uint8_t>(random() % 128));
                rest.push_back(0xF7);
                t.sysex(0, dump);
                t.sysex(1, rest);
            }
        }
        if (extra == Extra::LongMeta && count % 150 == 0) {
            const std::size_t length = 1000 + random() % 19000;
            Bytes words(length);
            for (std::size_t k = 0; k < length; ++k)
                words[k] = static_cast<std::uint8_t>(k % 7 == 6 ? ' ' : 'a' + random() % 26);
            t.meta(0, static_cast<std::uint8_t>(count % 300 == 0 ? 0x01 : 0x05), words);
            t.meta(0, 0x06, text("Marker " + std::to_string(count)));
        }
        t.channel(static_cast<std::uint32_t>(30 + random() % 200),
                  static_cast<std::uint8_t>(0x90 | ch), note, 0);
    }
}

// tracks counts the conductor and must be at least 1. Each note track aims at bytes / tracks:
// 1,600,000 bytes in 16 tracks gives 15 note tracks of about 100,000. One generator serves the
// tracks in turn and then the tempos, so one more draw anywhere changes what comes after it.
Bytes song(std::size_t bytes, unsigned seed, int tracks, bool tempoEachBar, Extra extra) {
    std::mt19937 random(seed);
    std::vector<TrackBytes> music(static_cast<std::size_t>(tracks - 1));
    const std::size_t perTrack = bytes / static_cast<std::size_t>(tracks);
    std::uint64_t end = 0;
    for (int i = 0; i < tracks - 1; ++i) {
        bench::music(music[static_cast<std::size_t>(i)], random, i, perTrack, extra);
        end = std::max(end, music[static_cast<std::size_t>(i)].now());
    }
    TrackBytes conductor;
    conductor.meta(0, 0x03, text("Conductor"));
    conductor.meta(0, 0x58, {4, 2, 24, 8});
    conductor.tempo(0, 500000);
    // A tempo change every 64 bars, or at every bar.
    const std::uint32_t step = tempoEachBar ? kBar : 64 * kBar;
    // Each change lies one step after the last, counted from the tempo at tick 0, so step serves
    // as the delta. Values run from 300000 to 799999 microseconds a quarter, 200 down to about 75
    // quarters a minute.
    for (std::uint64_t at = step; at < end; at += step)
        conductor.tempo(step, 300000 + static_cast<std::uint32_t>(random() % 500000));
    conductor.end(0);
    for (TrackBytes& t : music)
        t.end(0);
    std::vector<TrackBytes> all;
    // Format 1 keeps the tempo map in the first track, so the conductor goes in front.
    all.push_back(std::move(conductor));
    for (TrackBytes& t : music)
        all.push_back(std::move(t));
    return fileOf(1, all);
}

} // namespace

Bytes typicalSong(std::size_t bytes, unsigned seed) {
    return song(bytes, seed, 16, false, Extra::None);
}
Bytes tempoEveryBar(std::size_t bytes, unsigned seed) {
    return song(bytes, seed, 16, true, Extra::None);
}
Bytes manyTracks(std::size_t bytes, int tracks, unsigned seed) {
    return song(bytes, seed, tracks, false, Extra::None);
}
Bytes heavySysEx(std::size_t bytes, unsigned seed) {
    return song(bytes, seed, 16, false, Extra::SysEx);
}
Bytes longMeta(std::size_t bytes, unsigned seed) {
    return song(bytes, seed, 16, false, Extra::LongMeta);
}

Bytes tinySong() {
    TrackBytes t;
    t.meta(0, 0x03, text("Hi"));
    t.tempo(0, 500000);
    t.channel(0, 0xC0, 5, -1);
    t.channel(0, 0x90, 60, 100);
    t.channel(96, 0x90, 60, 0);
    t.sysex(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    t.channel(0, 0x90, 62, 100);
    t.channel(96, 0xD0, 0x40, -1);
    t.channel(0, 0x80, 62, 0);
    t.end(0);
    Bytes out = fileOf(0, {t});
    // fileOf has written 480 as 01 E0; both bytes must change, or the division would read as 01
    // 60, which is 352.
    out[13] = 96; // division 96
    out[12] = 0;
    return out;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in the failed state too, so this one check covers it.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace bench
