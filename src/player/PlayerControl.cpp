#include "player/PlayerControl.h"

#include "player/ScrollingMessage.h"
#include "player/SongFile.h"

#include <charconv>
#include <cmath>
#include <exception>

namespace {

// RAII: the view's hourglass while it lives.
class BusyScope {
public:
    explicit BusyScope(PlayerView& view) : m_view(view) { m_view.Busy(true); }
    ~BusyScope() { m_view.Busy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    PlayerView& m_view;
};

bool isChannelStatus(BYTE status) noexcept {
    return status >= 0x80 && status <= 0xEF;
}

} // namespace

PlayerControl::PlayerControl(PlayerView& view) : m_view(view) {}

PlayerControl::~PlayerControl() {
    m_recording = false;
    destroySMF();
}

// Errors of the commands go to the status line; nothing leaves them.
template <typename Command> void PlayerControl::command(Command&& run) {
    try {
        run();
    } catch (const std::exception& e) {
        m_view.ShowStatus(e.what());
    }
}

void PlayerControl::createSMF() {
    m_smf = std::make_unique<TSMF>();
    TSMF& smf = *m_smf;
    smf.OnStop = [this](TSMF& sender) { handleStop(sender); };
    smf.OnTempo = [this](TSMF&, double bpm) {
        if (!m_scrolling)
            m_view.ShowTempo(bpm);
    };
    smf.OnPosition = [this](TSMF&, std::int32_t ms, std::int32_t ticks) {
        if (!m_scrolling)
            m_view.ShowPosition(ms, ticks);
    };
    smf.OnNotesOff = [this](TSMF&) { m_view.ClearIncomingNotes(); };
    smf.OnFileNameChange = [this](TSMF& sender) { m_view.FileNameChanged(sender.FileName()); };
    smf.OnDestroy = [this](TSMF&) { m_view.ResetDisplay(); };
    smf.OnError = [this](TSMF&, const std::string& message) { m_view.ShowStatus(message); };
    smf.SetOnMidiEvent(
        [this](TSMF&, BYTE status, BYTE d1, BYTE d2) { virtualPlay(status, d1, d2); });
    smf.OnSysEx = [this](TSMF&, const BYTE* data, WORD length) {
        if (OnSysEx)
            OnSysEx(data, length);
    };
    smf.NotifyPosition();
    smf.SetMidiOut(m_outHandle);
    smf.SetLoop(m_loopBox);
    smf.SetSendClock(m_clockEnabled);
    smf.SetChase(m_chase);
    smf.SetPeriod(m_accuracy);
    smf.SetTempoFactor(m_pendingFactor);
}

void PlayerControl::destroySMF() noexcept {
    if (!m_smf)
        return;
    try {
        m_smf.reset(); // stops and waits for the timer first
    } catch (...) {
    }
    m_view.FileNameChanged("");
}

bool PlayerControl::HasUnsavedRecording() const noexcept {
    return m_smf && m_smf->TrackCount() > m_loadedTrackCount;
}

void PlayerControl::SaveAs(const std::string& path) {
    if (!m_smf)
        return;
    player::SaveSongFile(*m_smf, path);
    m_loadedTrackCount = m_smf->TrackCount();
}

bool PlayerControl::Load(const std::string& path) {
    struct LoadingScope {
        bool& loading;
        bool before;
        explicit LoadingScope(bool& flag) : loading(flag), before(flag) { flag = true; }
        ~LoadingScope() { loading = before; }
    } loading(m_loading);
    try {
        if (HasUnsavedRecording())
            m_view.OfferToSave(m_smf->FileName());
        m_view.ResetDisplay();
        m_view.ShowStatus("Loading Midifile...");
        if (!m_smf)
            createSMF();
        {
            BusyScope busy(m_view);
            m_smf->LoadFromFile(path);
        }
        if (OnFileLoaded) {
            try {
                OnFileLoaded(*m_smf);
            } catch (const std::exception& e) {
                m_view.ShowError(e.what());
            }
        }
        m_smf->Rewind();
        m_smf->NotifyPosition();
        m_smf->SetLoop(m_loopBox);
        m_recordTarget = m_smf->TrackCount();
        m_loadedTrackCount = m_smf->TrackCount();
        m_view.FileLoaded(path);
        m_view.ShowStatus("Loaded " + m_smf->FileName() + " succesfully.");
        return true;
    } catch (const std::exception& e) {
        // The file object goes first: its going resets the display, status line included.
        const std::string message = e.what();
        destroySMF();
        m_view.ShowStatus(message);
        return false;
    }
}

void PlayerControl::Close() {
    if (HasUnsavedRecording())
        m_view.OfferToSave(m_smf->FileName());
    m_recording = false;
    destroySMF();
    m_recordTrack.reset();
    m_loadedTrackCount = 0;
}

void PlayerControl::Release() noexcept {
    m_recording = false;
    destroySMF();
    m_recordTrack.reset();
    m_loadedTrackCount = 0;
}

bool PlayerControl::RecoverTake(const std::string& path) {
    if (!m_smf)
        return false;
    if (m_recording) {
        struct Keep {
            bool& flag;
            explicit Keep(bool& f) : flag(f) { flag = true; }
            ~Keep() { flag = false; }
        } keep(m_keepTake);
        // The stop merges the take (handleStop), without asking.
        m_smf->StopAndWait();
    }
    if (!HasUnsavedRecording())
        return false;
    player::SaveSongFile(*m_smf, path);
    m_loadedTrackCount = m_smf->TrackCount();
    return true;
}

void PlayerControl::PlayPressed() {
    if (!m_smf)
        return;
    m_view.PlayStarted(false);
    command([this] { m_smf->Play(); });
}

void PlayerControl::StopClicked() {
    if (!m_smf)
        return;
    command([this] { m_smf->StopPlaying(); });
}

void PlayerControl::RecordPressed() {
    if (!m_smf)
        return;
    command([this] {
        startRecordTrack();
        m_view.PlayStarted(true);
        m_recording = true;
        m_smf->SetLoop(false);
        m_smf->Play();
    });
}

void PlayerControl::startRecordTrack() {
    m_recordTrack.reset();
    m_recordTrack = std::make_unique<TTrack>();
    m_recordedEvents = 0;
    // Every recording after a load goes into one new track; the first one creates it.
    if (m_smf && m_recordTarget == m_smf->TrackCount())
        m_recordTrack->AddTrackName(0, kRecordTrackName);
}

void PlayerControl::handleStop(TSMF& sender) {
    if (&sender != m_smf.get())
        return;
    m_view.ClearIncomingNotes();
    if (m_recording) {
        m_recording = false;
        // A recording of events at tick 0 only has length 0 and is still worth keeping, so
        // what counts is whether anything was recorded.
        if (m_recordTrack && m_recordedEvents > 0 && (m_keepTake || m_view.AskKeepRecording())) {
            BusyScope busy(m_view);
            m_view.ShowStatus("Merging Track...");
            try {
                m_smf->MergeTrack(m_recordTrack, m_recordTarget);
                m_smf->RebuildPlayList();
                m_view.ShowStatus("");
            } catch (const std::exception& e) {
                m_view.ShowStatus(e.what());
            }
            m_view.RecordingMerged();
        }
        // Taken over as a new track it is gone already; copied into a track it is dropped.
        m_recordTrack.reset();
    }
    m_view.PlayStopped();
    m_smf->SetLoop(m_loopBox);
}

void PlayerControl::RecordShort(BYTE status, BYTE data1, BYTE data2) {
    // Only channel messages belong in a track; real-time and common messages are left out.
    if (!m_recording || !m_recordTrack || !m_smf || !isChannelStatus(status))
        return;
    try {
        if (m_recordTrack->AddShortMsg(m_smf->GetPosTicks() - m_recordTrack->Length(), status,
                                       data1, data2))
            ++m_recordedEvents;
    } catch (...) {
    }
}

void PlayerControl::RecordSysEx(const BYTE* data, WORD length) {
    if (!m_recording || !m_recordTrack || !m_smf || !data || length == 0)
        return;
    try {
        if (m_recordTrack->AddSysEx(m_smf->GetPosTicks() - m_recordTrack->Length(), data, length))
            ++m_recordedEvents;
    } catch (...) {
    }
}

void PlayerControl::WriteScrollingMessage(int messageTrack, bool overwrite, const std::string& text,
                                          std::int32_t start, std::int32_t step) {
    if (!m_smf)
        return;
    const bool beforeRecordings = messageTrack < 0 && m_smf->TrackCount() == m_loadedTrackCount;
    if (player::PutScrollingMessage(*m_smf, messageTrack, overwrite, text, start, step) &&
        beforeRecordings)
        ++m_recordTarget;
}

void PlayerControl::SetMidiOut(HMIDIOUT handle) {
    m_outHandle = handle;
    if (m_smf)
        m_smf->SetMidiOut(handle);
}

void PlayerControl::SetClockEnabled(bool on) {
    m_clockEnabled = on;
    if (m_smf)
        m_smf->SetSendClock(on);
}

void PlayerControl::SetChase(bool on) {
    m_chase = on;
    if (m_smf)
        m_smf->SetChase(on);
}

void PlayerControl::SetAccuracy(WORD ms) {
    m_accuracy = ms;
    if (m_smf)
        m_smf->SetPeriod(ms);
}

void PlayerControl::SetLoopBox(bool ticked) {
    m_loopBox = ticked;
    if (m_smf && !m_recording)
        m_smf->SetLoop(ticked);
}

double PlayerControl::TempoFactor() const noexcept {
    return m_smf ? m_smf->GetTempoFactor() : m_pendingFactor;
}

void PlayerControl::SetTempoFactor(double factor) {
    if (m_smf) {
        command([&] { m_smf->SetTempoFactor(factor); });
        return;
    }
    if (factor > 0.0 && factor < 1000.0)
        m_pendingFactor = factor;
}

bool PlayerControl::SetTempoFactorText(const std::string& text) {
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos)
        return false;
    double value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    auto [ptr, error] = std::from_chars(first, last, value);
    if (error != std::errc() || ptr != last || !std::isfinite(value))
        return false;
    SetTempoFactor(value);
    return true;
}

std::int32_t PlayerControl::TickOfPosition(int position) {
    if (!m_smf)
        return 0;
    const double length = m_smf->GetLengthTicks();
    return static_cast<std::int32_t>(std::nearbyint(length * position / kPositionRange));
}

void PlayerControl::ScrollPosition(int position, bool ended) {
    if (!m_smf)
        return;
    const std::int32_t t = TickOfPosition(position);
    if (!ended) {
        m_scrolling = true;
        if (!m_recording)
            command([&] { m_view.ShowPreview(m_smf->TicksToMsScaled(t), t, m_smf->BPMAt(t)); });
        return;
    }
    if (!m_recording)
        command([&] { m_smf->Seek(t); });
    m_scrolling = false;
}

void PlayerControl::SetChannel(int channel) {
    m_channel = channel < 0 ? 0 : channel > 15 ? 15 : channel;
    m_view.ClearIncomingNotes();
}

void PlayerControl::SetVirtualPlay(bool on) {
    m_virtualPlay = on;
    m_view.ClearIncomingNotes();
}

void PlayerControl::SetAllChannels(bool on) {
    m_allChannels = on;
    m_view.ClearIncomingNotes();
}

void PlayerControl::virtualPlay(BYTE status, BYTE data1, BYTE data2) {
    if (m_virtualPlay) {
        // Only the chosen channel (or any, with All Channels) leaves a plain message kind.
        const BYTE kind = m_allChannels ? BYTE(status & 0xF0) : BYTE(status ^ m_channel);
        switch (kind) {
        case 0x90:
            m_view.MarkIncoming(data1, data2);
            break;
        case 0x80:
            m_view.MarkIncoming(data1, 0);
            break;
        case 0xE0:
            m_view.MovePitchLever(-(data1 + data2 * 128 - 8192));
            break;
        case 0xB0:
            if (!OnMidiEvent) {
                if (data1 == 1)
                    m_view.MoveModulationLever(127 - data2);
                else if (data1 == 16)
                    m_view.MoveFootLever(127 - data2);
            }
            break;
        default:
            break;
        }
    }
    if (OnMidiEvent)
        OnMidiEvent(status, data1, data2);
}
