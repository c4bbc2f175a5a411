#pragma once
// A Standard MIDI File in memory: up to 101 tracks with the file's format, division and name.
// Reads and writes Standard MIDI Files, imports raw SysEx files as a track, walks all tracks'
// events merged in time order, and converts between ticks, milliseconds and tempo through the
// tempo map. Failures of reading and writing are ESMF exceptions carrying a status text.
// Lives on the GUI thread.

#include "callbacks/PlayerBlock.h"
#include "platform/Messages.h"
#include "smf/ChaseList.h"
#include "smf/MergedWalk.h"
#include "smf/THugeArray.h"
#include "smf/TTrack.h"
#include "smf/TTrackEvent.h"
#include "smf/TempoMap.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ProgressDisplay;

class TSMF {
public:
    static constexpr std::size_t kMaxTracks = MergedWalk::kMaxTracks;
    static constexpr std::size_t kMaxFileName = 255;
    using Notification = std::function<void(TSMF& sender)>;

    // Called when the object is being destroyed.
    Notification OnDestroy;
    // Called after every change of FileName.
    Notification OnFileNameChange;

    // Empty: format 0, division 1, no tracks.
    TSMF();
    // Empty, with format 0 or 1 (any other value gives 1) and the division (held in 1..32767).
    TSMF(std::uint16_t format, std::uint16_t division);
    ~TSMF();

    TSMF(const TSMF&) = delete;
    TSMF& operator=(const TSMF&) = delete;

    std::uint16_t Format() const noexcept { return m_format; }
    std::uint16_t TrackCount() const noexcept { return m_trackCount; }
    std::uint16_t Division() const noexcept { return m_division; }
    const std::string& FileName() const noexcept { return m_fileName; }
    // Set by every change of the track set; the player rebuilds its play list when it is set.
    bool PlayListDirty() const noexcept { return m_playListDirty; }
    // After events were changed, moved, added or taken out inside a held track.
    void SetPlayListDirty() noexcept { m_playListDirty = true; }
    // Track chunks of the last file read that were not read because 101 tracks were held.
    std::uint32_t tracksNotRead() const noexcept { return m_tracksNotRead; }
    // System common and real-time messages the tracks of the last file read held, which a MIDI
    // file cannot carry: read and dropped.
    std::uint32_t eventsSkipped() const noexcept { return m_eventsSkipped; }

    // Destroys all tracks and empties the object: format 0, division 1, no file name.
    void Clear();
    // FileName := the first 255 characters of name, then OnFileNameChange.
    void SetFileName(std::string_view name);

    // The track at index, nullptr when there is none.
    TTrack* GetTrack(int index) const noexcept;
    // Takes the track over as the last one (a second track makes a format-0 object format 1).
    // False, and the caller keeps the track, for nullptr or when 101 tracks are held.
    bool AddTrack(std::unique_ptr<TTrack>&& track);
    // index == TrackCount: AddTrack (the object takes the track over). index below TrackCount:
    // the track there gets copies of the given track's events (the caller keeps it). False for
    // nullptr or an index out of 0..TrackCount.
    bool MergeTrack(std::unique_ptr<TTrack>& track, int index);
    // Takes the track over in place of the one at index, which is destroyed. False (the caller
    // keeps the track) for nullptr or an index out of range.
    bool ReplaceTrack(int index, std::unique_ptr<TTrack>&& track);
    // Copies every track's events into the first one and destroys the others; Format stays.
    void MergeAllTracks();
    // Index of the track whose list holds the event; -1 for nullptr or an event of none.
    int TrackIndexOf(const TTrackEvent* event) const noexcept;

    // Starts the merged walk over all tracks: the first event that passes the kind mask and
    // channel filter (0..15, or 16 for every channel); nullptr when none does.
    PTrackEvent FindFirst(std::uint16_t mask, std::uint8_t channel) noexcept;
    // The next event of the merged walk; nullptr at the end. Pass the values given to FindFirst.
    PTrackEvent FindNext(std::uint16_t mask, std::uint8_t channel) noexcept;
    // Track index of the event FindFirst/FindNext returned last.
    int lastFoundTrack() const noexcept { return static_cast<int>(m_walk.lastTrack()); }
    // The walk's next event of one track.
    PTrackEvent Cursors(int index) const noexcept;

    // Reads a Standard MIDI File in place of the current contents. The progress display, if
    // any, goes from 0 to 100. Throws ESMF with a status text; the object then holds no tracks.
    void LoadFromFile(const std::string& path, ProgressDisplay* progress = nullptr);
    // Adds one track made of the SysEx messages of a raw SysEx file, at ticks 1, 2, 3, ... The
    // tracks held before stay. Throws ESMF.
    void LoadSysExFile(const std::string& path);
    // Writes a Standard MIDI File (an existing file is replaced). Throws ESMF.
    void SaveToFile(const std::string& path);
    // The text of a status code; empty for an unknown code.
    static std::string StatusText(int code);

    // --- Tempo map and time conversion ---
    // The map and the song's length are built on first use and again after every read and
    // every change of the track set (Add/Merge/ReplaceTrack, MergeAllTracks, Clear); changes
    // made inside a held track are seen after the next of these. The Scaled forms give the
    // value at the tempo factor F: value / F * 100, rounded half to even.

    // Tempo value of a set-tempo event: its three data bytes, most significant first; 0 for an
    // event with fewer than three bytes.
    static std::uint32_t TempoOf(const TTrackEvent& event) noexcept;
    // Collects the set-tempo events of all tracks in merged order, once. Without any, a tempo of
    // 120 beats per minute is inserted at tick 0 of the first track (and is part of the song
    // from then on); an object without tracks converts at that tempo without storing it.
    void BuildTempoMap();
    // The set-tempo events of the map; empty until it is built.
    const std::vector<PTrackEvent>& TempoList() const noexcept { return m_tempoList; }
    // The largest track length, at least 1 (cached).
    std::int32_t GetLengthTicks();
    // Tempo in force at a tick (the first tempo applies from tick 0).
    std::int32_t TempoAt(std::int32_t ticks);
    std::int32_t TempoAtScaled(std::int32_t ticks);
    // Milliseconds from the start to a tick (a tick beyond the end counts as the end); each
    // tempo segment is rounded on its own.
    std::int32_t TicksToMs(std::int32_t ticks);
    std::int32_t TicksToMsScaled(std::int32_t ticks);
    // TicksToMs of the song's length (not cached) and, cached, its scaled form.
    std::int32_t LengthMs();
    std::int32_t LengthMsScaled();
    // The first tempo of the map.
    std::int32_t CurrentTempo();
    std::int32_t CurrentTempoScaled();
    // 60,000,000 / tempo; a tempo of 0 counts as 1 microsecond per quarter note.
    static double TempoToBPM(std::int32_t tempo) noexcept;
    double BPMAt(std::int32_t ticks);
    double CurrentBPM();
    double CurrentBPMScaled();
    // ms * Division / CurrentTempoScaled * 1000, rounded.
    std::int32_t MsToTicks(std::int32_t ms);

    // The player's tempo factor in percent (100 = as written).
    double GetTempoFactor() const noexcept { return m_tempoFactor; }
    // Sets the factor; values not within 0 < factor < 1000, and the factor in force, are
    // refused. While playing, the tempo changes on the next tick without a jump.
    void SetTempoFactor(double factor);

    // --- Playback ---
    // The song plays on the multimedia timer through the callback library's TIMERHANDLER,
    // which reads the play list and the shared block and posts its reports to the object's
    // hidden window; they arrive here as the events below, on the GUI thread.

    using PositionHandler = std::function<void(TSMF&, std::int32_t ms, std::int32_t ticks)>;
    using TempoHandler = std::function<void(TSMF&, double beatsPerMinute)>;
    using MidiEventHandler = std::function<void(TSMF&, BYTE status, BYTE data1, BYTE data2)>;
    using SysExHandler = std::function<void(TSMF&, const BYTE* data, WORD length)>;
    using ErrorHandler = std::function<void(TSMF&, const std::string& message)>;

    Notification OnStop;       // playing has ended
    TempoHandler OnTempo;      // the tempo in force changed, or NotifyPosition ran
    SysExHandler OnSysEx;      // a SysEx message is being played
    Notification OnShortError; // 21 short messages in a row were refused
    Notification OnLongError;  // 21 SysEx messages in a row were refused
    PositionHandler OnPosition;
    Notification OnNotesOff; // the sounding notes were silenced
    // A failure while answering the callback's messages (a loop that cannot start again).
    ErrorHandler OnError;

    // Starts or resumes playing. Throws platform::Error ("Timer Error" when no timer can be
    // had) after doing the stop handling.
    void Play();
    // While playing: asks the callback to stop. While stopped: Rewind and NotifyPosition.
    void StopPlaying();
    // While playing: StopPlaying, then lets the message loop run until the stop has arrived or
    // 3000 ms have passed.
    void StopAndWait();
    // Back to tick 0.
    void Rewind();
    // Moves the position to `ticks` (limited to the song); while stopped the seek waits for the
    // next Play.
    void Seek(std::int32_t ticks);
    void SetMidiOut(HMIDIOUT handle) noexcept { m_block->MidiOut = handle; }
    HMIDIOUT MidiOut() const noexcept { return m_block->MidiOut.load(); }
    // Timer period in ms, limited to what the timer supports.
    void SetPeriod(WORD ms) noexcept;
    WORD Period() const noexcept { return m_period; }
    void SetSendClock(bool on) noexcept { m_sendClock = on; }
    bool SendClock() const noexcept { return m_sendClock; }
    // Controller chase: after a seek, the bank, program, controllers, pitch bend, channel
    // pressure and SysEx set-up in force at the new position go out before the song plays on.
    void SetChase(bool on) noexcept { m_chase = on; }
    bool Chase() const noexcept { return m_chase; }
    void SetLoop(bool on) noexcept { m_loop = on; }
    bool Loop() const noexcept { return m_loop; }
    std::int32_t GetPosTicks() const noexcept { return m_block->PosTicks.load(); }
    bool IsPlaying() const noexcept { return m_block && m_block->Playing.load() == 1; }
    // Set when playing has ended and OnStop has been called.
    bool Stopped() const noexcept { return m_stopped; }
    // False while playing; else whether the position (with a pending seek) is at the end.
    bool IsAtEnd();
    // Reports the position (OnPosition) and the tempo (OnTempo).
    void NotifyPosition();
    // Builds the play list and the SysEx headers when the tracks changed; true when it did.
    bool RebuildPlayList();
    // Handler of every played short message; attaching one makes the callback report them.
    void SetOnMidiEvent(MidiEventHandler handler);
    std::uint32_t SysExCount() const noexcept { return m_sysExCount; }
    // The block the callback shares (for tests and the benchmark).
    const PlayerBlock& Block() const noexcept { return *m_block; }

private:
    void readMidiFile(const std::string& path, ProgressDisplay* progress);
    // Empties the tempo map and the length caches.
    void invalidateTimeCaches() noexcept;
    // After any change of the track set.
    void trackSetChanged() noexcept;
    std::int64_t scaled(std::int64_t value) const noexcept;

    void initPlayback();
    void teardownPlayback() noexcept;
    void onMessage(UINT message, WPARAM w, LPARAM l);
    void stopHandling();
    TPlayEntry* firstEntry() const noexcept;
    // The chase of the state at `target` leading into `entry`, or `entry` when nothing is to
    // be sent.
    TPlayEntry* chaseInto(TPlayEntry* entry, std::int32_t target);
    void freeHeaders() noexcept;
    void prepareHeaders() noexcept;

    std::array<std::unique_ptr<TTrack>, kMaxTracks> m_tracks;
    std::int32_t m_lengthTicks = 0;
    std::int32_t m_lengthMs = 0;
    std::uint16_t m_format = 0;
    std::uint16_t m_trackCount = 0;
    std::uint16_t m_division = 1;
    std::string m_fileName;
    MergedWalk m_walk;
    bool m_playListDirty = true;
    std::uint32_t m_tracksNotRead = 0;
    std::uint32_t m_eventsSkipped = 0;
    std::vector<PTrackEvent> m_tempoList;
    TempoMap m_tempoMap;
    double m_tempoFactor = 100.0;

    // Playback.
    WORD m_periodMin = 1;
    WORD m_periodMax = 1;
    WORD m_period = 4;
    WORD m_resolution = 1;
    HGLOBAL m_blockHandle = 0;
    PlayerBlock* m_block = nullptr;
    std::unique_ptr<THugeArray> m_playList;
    std::unique_ptr<THugeArray> m_sysExHeaders;
    std::uint32_t m_sysExCount = 0;
    UINT m_timerId = 0;
    bool m_stopped = false;
    bool m_loop = false;
    bool m_sendClock = false;
    bool m_seeking = false;
    bool m_chase = false;
    // The chases of the latest seeks; the newest one, and any the device still plays, stay.
    std::deque<std::unique_ptr<ChaseList>> m_chaseLists;
    MidiEventHandler m_onMidiEvent;
    std::unique_ptr<platform::HiddenWindow> m_window;
};
