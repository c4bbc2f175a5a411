// Files written by the library are read by mido (the Python MIDI library) as the library reads
// them: the same header, the same events per track, about the same length.

#include "SmfTestSupport.h"

#include "smf/ESMF.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace {

const std::string kPython = LORIMBEL_MIDO_PYTHON;
const std::string kScript = LORIMBEL_MIDO_SCRIPT;

// Makes one shell word. Within single quotes nothing is special but the quote itself, which is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool midoAvailable() {
    // The exit status is 0 when the import works; a missing interpreter and a missing module both
    // give another value.
    return std::system((quoted(kPython) + " -c 'import mido' >/dev/null 2>&1").c_str()) == 0;
}

// mido's reading of each file: path -> lines.
std::map<std::string, std::vector<std::string>>
readWithMido(const std::vector<std::string>& files) {
    // One process reads the whole list, which saves starting Python once per file.
    std::string command = quoted(kPython) + " " + quoted(kScript);
    for (const std::string& f : files)
        command += " " + quoted(f);
    std::map<std::string, std::vector<std::string>> out;
    // The deleter closes the pipe on every return. If the pipe cannot be opened the map stays
    // empty, and the caller's lookup of the first path fails.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::string current;
    char buffer[4096];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        // fgets returns at most 4095 characters, so a long SysEx line comes in pieces; they are
        // joined until the newline arrives.
        line += buffer;
        if (line.empty() || line.back() != '\n')
            continue;
        line.pop_back();
        // A FILE line opens a section, and its path becomes the map key. It must match the path
        // passed on the command line exactly, or the lookup in the test misses it.
        if (line.rfind("FILE ", 0) == 0)
            current = line.substr(5);
        else
            out[current].push_back(line);
        line.clear();
    }
    return out;
}

std::string hex(const std::uint8_t* data, std::size_t n) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// The library's reading in the script's form (without the length line).
std::vector<std::string> ourLines(const TSMF& smf) {
    std::vector<std::string> lines;
    lines.push_back("HEADER " + std::to_string(smf.Format()) + " " +
                    std::to_string(smf.Division()) + " " + std::to_string(smf.TrackCount()));
    for (int t = 0; t < smf.TrackCount(); ++t) {
        lines.push_back("TRACK " + std::to_string(t));
        // Time is the absolute tick from the start of the track, not the delta stored in the file.
        for (const TTrackEvent* e = smf.GetTrack(t)->Head(); e; e = e->Next) {
            std::string line = std::to_string(e->Time);
            if (e->Status < 0xF0) {
                // Data2 is left out for messages with one data byte, so a leftover value there
                // cannot cause a difference.
                const std::uint8_t bytes[] = {e->Status, e->Data1, e->Data2};
                line += " ch " + hex(bytes, hasOneDataByte(e->Status) ? 2 : 3);
            } else if (e->Status == 0xFF) {
                // The meta type is held in Data1, apart from the payload.
                line += " meta " + hex(&e->Data1, 1) + " " + hex(e->DataPtr, e->Length);
            } else {
                // The payload without the stored status byte, an inner F0 and the final F7.
                const std::uint8_t* p = e->DataPtr + 1;
                // Stored bytes F0 7E 7F 09 01 F7 have length 6: without the status byte 5 remain,
                // without the final F7 4, giving "sysex 7E7F0901". Each later step checks n first,
                // so a payload of nothing prints as empty.
                std::size_t n = e->Length - 1;
                if (n > 0 && p[0] == 0xF0) {
                    ++p;
                    --n;
                }
                if (n > 0 && p[n - 1] == 0xF7)
                    --n;
                line += " sysex " + hex(p, n);
            }
            lines.push_back(line);
        }
    }
    return lines;
}

// Songs made through the track operations: SysEx and continuation packets, every kind of
// channel message, running status after meta and SysEx events, several formats.
std::vector<std::unique_ptr<TSMF>> madeSongs() {
    std::vector<std::unique_ptr<TSMF>> songs;
    for (std::uint16_t format : {0, 1}) {
        auto smf = std::make_unique<TSMF>(format, 480);
        auto track = std::make_unique<TTrack>();
        track->AddTrackName(0, "made");
        track->AddTempo(0, 133.3);
        const std::uint8_t gm[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        track->AddSysEx(0, gm, 6);
        // The first packet has no closing F7; the message goes on in a packet that starts with F7
        // five ticks later and ends there.
        const std::uint8_t first[] = {0xF0, 0x43, 0x10, 0x4C};
        const std::uint8_t rest[] = {0xF7, 0x00, 0x00, 0x7E, 0x00, 0xF7};
        track->AddSysEx(10, first, 4);
        track->AddSysEx(5, rest, 6);
        // Seven statuses on three channels, two messages each, make 42 events. The second of a
        // pair repeats the status, which allows running status; the change to the next pair needs
        // a new status byte.
        for (std::uint8_t status : {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0})
            for (std::uint8_t channel : {0, 9, 15}) {
                track->AddShortMsg(7, static_cast<std::uint8_t>(status | channel), 60, 100);
                track->AddShortMsg(0, static_cast<std::uint8_t>(status | channel), 61, 0);
            }
        track->AddMarker(100000, "far");
        track->AddShortMsg(0, 0x90, 1, 2);
        smf->AddTrack(std::move(track));
        if (format == 1) {
            auto second = std::make_unique<TTrack>();
            second->AddShortMsg(3, 0x95, 70, 80);
            second->AddTempo(960, 90);
            smf->AddTrack(std::move(second));
        }
        songs.push_back(std::move(smf));
    }
    return songs;
}

TEST(MidoAgreement, MidoReadsOurFilesAsWeDo) {
    if (!midoAvailable())
        GTEST_SKIP() << "mido is not importable by " << kPython
                     << " (Debian package python3-mido): no peer to compare with";
    smftest::TempDir dir;
    std::vector<std::string> written;
    std::map<std::string, std::unique_ptr<TSMF>> ours;
    int n = 0;
    // Saves the song and reads it back into a new object. What is compared later is the library's
    // reading of the very file mido gets, not the object that was saved.
    auto add = [&](std::unique_ptr<TSMF> smf) {
        const std::string path = dir.file("f" + std::to_string(n++) + ".mid");
        smf->SaveToFile(path);
        auto again = std::make_unique<TSMF>();
        again->LoadFromFile(path);
        written.push_back(path);
        ours[path] = std::move(again);
    };
    for (const auto& file : smftest::corpusFiles()) {
        auto smf = std::make_unique<TSMF>();
        try {
            smf->LoadFromFile(file.string());
        } catch (const ESMF&) {
            continue; // the broken conformance files
        }
        add(std::move(smf));
    }
    for (auto& song : madeSongs())
        add(std::move(song));
    // Without this, a missing corpus would leave the loop below with little to compare and the
    // test would pass.
    ASSERT_GT(written.size(), 100u);

    const auto mido = readWithMido(written);
    for (const std::string& path : written) {
        TSMF& smf = *ours[path];
        auto it = mido.find(path);
        // A path without lines means the script stopped early or never ran.
        ASSERT_NE(it, mido.end()) << path;
        std::vector<std::string> lines = it->second;
        ASSERT_FALSE(lines.empty()) << path;
        ASSERT_NE(lines[0].rfind("ERROR", 0), 0u) << path << ": " << lines[0];
        std::string length;
        // The length line is optional and comes last. It is taken off before the comparison
        // because ourLines does not produce one.
        if (lines.back().rfind("LENGTH ", 0) == 0) {
            length = lines.back().substr(7);
            lines.pop_back();
        }
        EXPECT_EQ(lines, ourLines(smf)) << path;
        // mido plays 120 bpm until the first tempo change; compare lengths where both agree on
        // the start. Each of our segments is rounded to whole milliseconds.
        const auto& tempos = (smf.BuildTempoMap(), smf.TempoList());
        // stod reads seconds, hence the factor 1000. The tolerance is half a millisecond per tempo
        // entry plus one: three entries allow 2.5 ms.
        if (!length.empty() && !tempos.empty() && tempos.front()->Time == 0) {
            const double midoMs = std::stod(length) * 1000.0;
            EXPECT_NEAR(smf.LengthMs(), midoMs, 0.5 * static_cast<double>(tempos.size()) + 1.0)
                << path;
        }
    }
}

} // namespace
