#include "JackPlayerRun.h"

#include "BenchSongs.h"
#include "CpuLoad.h"
#include "TimingFigures.h"

#include "platform/Clock.h"
#include "platform/JackMidiBackend.h"
#include "platform/Messages.h"
#include "platform/mmsystem.h"
#include "smf/EventMask.h"
#include "support/JackTimedPeer.h"

#include <cmath>
#include <stdexcept>

#include <unistd.h>

namespace bench {
namespace {

using Message = std::vector<unsigned char>;

// The output device with this product name, as the MIDI services list them.
UINT outputNamed(const std::string& name) {
    for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname)
            return i;
    }
    throw std::runtime_error("the benchmark's port " + name + " is not listed");
}

// The backend and the port, gone with the object.
class OpenPort {
public:
    OpenPort(bool stamped, const std::string& target)
        : m_backend(platform::makeJackMidiBackend(
              "Lorimbel", platform::JackMidiOptions{.frameStamping = stamped})) {
        platform::addMidiBackend(m_backend);
        if (midiOutOpen(&handle, outputNamed(target), nullptr, 0, 0) != MMSYSERR_NOERROR) {
            platform::removeMidiBackend(m_backend.get());
            throw std::runtime_error("cannot open " + target);
        }
    }
    ~OpenPort() {
        midiOutReset(handle);
        midiOutClose(handle);
        platform::removeMidiBackend(m_backend.get());
    }
    OpenPort(const OpenPort&) = delete;
    OpenPort& operator=(const OpenPort&) = delete;
    HMIDIOUT handle = 0;

private:
    std::shared_ptr<platform::MidiBackend> m_backend;
};

} // namespace

JackPlayerFigures runPlayerOnJack(const JackPlayerRun& run) {
    // The old writing went with the old spacing of short messages.
    platform::setShortMessagePacing(!run.stamped);
    testing_support::JackTimedPeer peer("bench-" + std::to_string(getpid()));
    OpenPort port(run.stamped, peer.inName());
    // One message through first: the port waits until its connection carries data.
    midiOutShortMsg(port.handle, 0xB0 | 0x7B << 8);
    if (!peer.waitFor(1, 10000))
        throw std::runtime_error("nothing arrives at the benchmark's port");
    platform::waitForMessages(50);
    peer.clear();

    Song song = makeChordSong(run.seconds, run.steady);
    TSMF& smf = *song.smf;
    smf.SetMidiOut(port.handle);
    smf.SetPeriod(WORD(run.accuracyMs));
    smf.SetSendClock(false);
    smf.RebuildPlayList();
    std::vector<Message> expected;
    std::vector<double> idealUs;
    for (PTrackEvent e = smf.FindFirst(emAll, 16); e; e = smf.FindNext(emAll, 16)) {
        if (e->Status >= 0x80 && e->Status <= 0xEF) {
            expected.push_back({e->Status, e->Data1, e->Data2});
            idealUs.push_back(song.idealUs(e->Time));
        }
    }

    const int xrunsBefore = peer.xruns();
    DWORD startMs = 0;
    {
        CpuLoad load(run.load);
        smf.Play();
        // Tick 0 of the song lies at the player's StartTime as Play sets it (tempo changes
        // move it on later).
        startMs = DWORD(smf.Block().StartTime.load());
        while (!smf.Stopped())
            platform::waitForMessages(20);
    }
    while (!platform::outputPlayedAll(port.handle))
        platform::waitForMessages(5);
    peer.waitFor(expected.size(), 2000);

    const double originUs = double(platform::msToMonotonicUs(startMs));
    std::vector<Message> arrived;
    std::vector<double> arrivedUs;
    for (const auto& a : peer.arrivals()) {
        // The stop's silencing: controller resets and note-ons of velocity 0 (the song's own
        // note-offs are 8n).
        const bool reset = a.bytes.size() == 3 && (a.bytes[0] & 0xF0) == 0xB0 && a.bytes[1] == 121;
        const bool stopOff = a.bytes.size() == 3 && (a.bytes[0] & 0xF0) == 0x90 && a.bytes[2] == 0;
        if (reset || stopOff)
            continue;
        arrived.push_back(a.bytes);
        arrivedUs.push_back(double(a.timeUs));
    }
    const Matching matching = matchInOrder(expected, arrived);

    JackPlayerFigures f;
    f.events = expected.size();
    f.lost = matching.lost;
    f.reordered = matching.reordered;
    f.xruns = peer.xruns() - xrunsBefore;
    std::vector<double> errorUs(expected.size(), 0);
    std::vector<double> found;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (matching.matched[i] >= 0) {
            errorUs[i] = arrivedUs[std::size_t(matching.matched[i])] - originUs - idealUs[i];
            found.push_back(errorUs[i]);
        }
    const double latency = percentiles(found).p50;
    std::vector<double> deviation, first, last;
    const double endUs = idealUs.empty() ? 0 : idealUs.back();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (matching.matched[i] < 0)
            continue;
        deviation.push_back(std::fabs(errorUs[i] - latency) / 1000.0);
        if (deviation.back() > 0.5 && f.outliers.size() < 8)
            f.outliers.emplace_back(idealUs[i] / 1e6, (errorUs[i] - latency) / 1000.0);
        if (idealUs[i] < 1e6)
            first.push_back(errorUs[i]);
        if (idealUs[i] > endUs - 1e6)
            last.push_back(errorUs[i]);
    }
    const Percentiles p = percentiles(deviation);
    f.p50 = p.p50;
    f.p99 = p.p99;
    f.max = p.max;
    f.latencyMs = latency / 1000.0;
    f.driftMs = (trimmedMean(last) - trimmedMean(first)) / 1000.0;
    platform::setShortMessagePacing(false);
    return f;
}

} // namespace bench
