#pragma once
// The control logic of the MIDI file player without a window: the file it plays, the play,
// stop and record commands, the recorder and its merge into the file, loading, the tempo
// factor, loop, clock and timer accuracy, and the virtual play onto the mouse keyboard. What the
// window shows and asks goes through PlayerView.

#include "midi/MidiRecorder.h"
#include "platform/Types.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What the player shows and asks. Every member has a default, so a program without a window
// overrides only what it uses.
class PlayerView {
public:
    virtual ~PlayerView() = default;
    // The status line.
    virtual void ShowStatus(const std::string& text) { static_cast<void>(text); }
    // An error box with an OK button (a complaint of the file-loaded hook).
    virtual void ShowError(const std::string& text) { static_cast<void>(text); }
    // The hourglass cursor from Busy(true) to Busy(false).
    virtual void Busy(bool on) { static_cast<void>(on); }
    // Position and tempo reports of the file (not while the position bar is dragged).
    virtual void ShowPosition(std::int32_t ms, std::int32_t ticks) {
        static_cast<void>(ms);
        static_cast<void>(ticks);
    }
    virtual void ShowTempo(double beatsPerMinute) { static_cast<void>(beatsPerMinute); }
    // While the position bar is dragged: the played time, position and tempo at a tick.
    virtual void ShowPreview(std::int32_t ms, std::int32_t ticks, double beatsPerMinute) {
        static_cast<void>(ms);
        static_cast<void>(ticks);
        static_cast<void>(beatsPerMinute);
    }
    // Everything about the file is to be shown as without a file.
    virtual void ResetDisplay() {}
    // The file's name changed (captions).
    virtual void FileNameChanged(const std::string& name) { static_cast<void>(name); }
    // A file was loaded from `path`: the window enables its commands and remembers the file.
    virtual void FileLoaded(const std::string& path) { static_cast<void>(path); }
    // Playing (or recording) starts: the window holds off the commands that do not go with it.
    virtual void PlayStarted(bool recording) { static_cast<void>(recording); }
    // Playing ended: the window gives its commands back.
    virtual void PlayStopped() {}
    // "Do you want to keep the recording ?"
    virtual bool AskKeepRecording() { return false; }
    // The file holds a kept recording that was not saved: the window offers to save it.
    virtual void OfferToSave(const std::string& fileName) { static_cast<void>(fileName); }
    // A kept recording went into the file (the file information follows).
    virtual void RecordingMerged() {}
    // Mouse keyboard: the marks of incoming notes, and its levers.
    virtual void ClearIncomingNotes() {}
    virtual void MarkIncoming(BYTE key, BYTE velocity) {
        static_cast<void>(key);
        static_cast<void>(velocity);
    }
    virtual void MovePitchLever(int value) { static_cast<void>(value); }
    virtual void MoveModulationLever(int value) { static_cast<void>(value); }
    virtual void MoveFootLever(int value) { static_cast<void>(value); }
};

class PlayerControl final : public MidiRecorder {
public:
    using MidiEventHook = std::function<void(BYTE status, BYTE data1, BYTE data2)>;
    using SysExHook = std::function<void(const BYTE* data, WORD length)>;
    using FileLoadedHook = std::function<void(TSMF& smf)>;

    static constexpr WORD kInitialAccuracy = 4;
    static constexpr int kPositionRange = 400; // the position bar runs 0..400

    // Played short messages (Form1 follows them); played SysEx; after every load.
    MidiEventHook OnMidiEvent;
    SysExHook OnSysEx;
    FileLoadedHook OnFileLoaded;

    explicit PlayerControl(PlayerView& view);
    ~PlayerControl() override;
    PlayerControl(const PlayerControl&) = delete;
    PlayerControl& operator=(const PlayerControl&) = delete;

    // The file played; nullptr before the first load and after a failed one.
    TSMF* SMF() const noexcept { return m_smf.get(); }

    // Loads a MIDI file; false (with the message in the status line) when it failed. The load
    // lets the message loop run (its boxes, the file's positioning).
    bool Load(const std::string& path);
    // True while Load runs: the file it works on must not go meanwhile.
    bool Loading() const noexcept { return m_loading; }
    // Closing the window: offers to save a kept recording, lets the file go, drops a recording.
    void Close();
    // The window goes away: the file and any recording go without a question.
    void Release() noexcept;
    // The program ends where nothing can be asked: a take being recorded is kept without a
    // question, and a song with a kept take not saved yet is written to `path` (as a save
    // would, never half). True when it was written; throws ESMF when it could not be.
    bool RecoverTake(const std::string& path);
    // True when the file holds more tracks than when it was loaded or last saved (a kept
    // recording).
    bool HasUnsavedRecording() const noexcept;
    // Saves the file as the MIDI file `path` (player::SaveSongFile); the file as saved is the
    // new baseline, so a recording kept before is no longer unsaved. Throws ESMF.
    void SaveAs(const std::string& path);

    // The buttons.
    void PlayPressed();
    void StopClicked();
    void RecordPressed();

    // Settings passed on to the file.
    void SetMidiOut(HMIDIOUT handle);
    HMIDIOUT OutHandle() const noexcept { return m_outHandle; }
    void SetClockEnabled(bool on);
    bool ClockEnabled() const noexcept { return m_clockEnabled; }
    // Controller chase after a seek (off unless set).
    void SetChase(bool on);
    bool Chase() const noexcept { return m_chase; }
    // Timer period in ms (1, 3 or 6 from the settings).
    void SetAccuracy(WORD ms);
    WORD Accuracy() const noexcept { return m_accuracy; }
    // The Loop box.
    void SetLoopBox(bool ticked);
    bool LoopBox() const noexcept { return m_loopBox; }

    // Tempo factor in percent: the one in force, a new one (outside (0, 1000) refused), one
    // step up or down, and a typed text (false when it is no number).
    double TempoFactor() const noexcept;
    void SetTempoFactor(double factor);
    void StepTempoFactor(int delta) { SetTempoFactor(TempoFactor() + delta); }
    bool SetTempoFactorText(const std::string& text);

    // The position bar: each move while dragging previews the position; the end seeks to it.
    void ScrollPosition(int position, bool ended);
    bool Scrolling() const noexcept { return m_scrolling; }
    // The tick a bar position stands for.
    std::int32_t TickOfPosition(int position);

    // Virtual play.
    void SetChannel(int channel);
    int Channel() const noexcept { return m_channel; }
    void SetVirtualPlay(bool on);
    bool VirtualPlay() const noexcept { return m_virtualPlay; }
    void SetAllChannels(bool on);
    bool AllChannels() const noexcept { return m_allChannels; }

    // The recorder.
    bool IsRecording() const override { return m_recording; }
    void RecordShort(BYTE status, BYTE data1, BYTE data2) override;
    void RecordSysEx(const BYTE* data, WORD length) override;
    int RecordTarget() const noexcept { return m_recordTarget; }

    // Writes a scrolling message into the file (player::PutScrollingMessage); a new message
    // track added before any kept recording moves the recordings' track behind it.
    void WriteScrollingMessage(int messageTrack, bool overwrite, const std::string& text,
                               std::int32_t start, std::int32_t step);
    const TTrack* RecordTrack() const noexcept { return m_recordTrack.get(); }

    static constexpr const char* kRecordTrackName = "by Lorimbel";

private:
    void createSMF();
    void destroySMF() noexcept;
    void handleStop(TSMF& sender);
    void startRecordTrack();
    void virtualPlay(BYTE status, BYTE data1, BYTE data2);
    template <typename Command> void command(Command&& run);

    PlayerView& m_view;
    std::unique_ptr<TSMF> m_smf;
    HMIDIOUT m_outHandle = 0;
    bool m_clockEnabled = false;
    bool m_chase = false;
    WORD m_accuracy = kInitialAccuracy;
    bool m_loopBox = false;
    double m_pendingFactor = 100.0; // applied when the file object is created
    int m_channel = 0;
    bool m_virtualPlay = false;
    bool m_allChannels = false;
    bool m_recording = false;
    std::unique_ptr<TTrack> m_recordTrack;
    std::int32_t m_recordedEvents = 0;
    int m_recordTarget = 0;
    int m_loadedTrackCount = 0;
    bool m_scrolling = false;
    bool m_loading = false;
    // The take is kept without the question (the program ends).
    bool m_keepTake = false;
};
