#pragma once
// The MIDI file player's window: open and save, the four most recent files, play, stop and
// record, the position bar, played time and bar position, tempo and factor, loop, virtual play
// and the status line. The control logic is PlayerControl; the window shows and asks.

#include "platform/ui/Cursor.h"
#include "player/PlayerControl.h"
#include "player/RecentFiles.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QToolButton;
class ScrollLever;
class SpinButton;

class TPlayer : public QWidget, private PlayerView {
    Q_OBJECT
public:
    explicit TPlayer(QWidget* parent = nullptr);
    ~TPlayer() override;

    static constexpr int HelpContext = 200;

    // Text put in front of the window captions ("CS1x " in this program).
    void SetCaptionPrefix(const QString& prefix);
    QString CaptionPrefix() const { return m_prefix; }

    // Loads a MIDI file; false (the message in the status line) when it failed.
    bool Load(const std::string& path);
    // Puts a file at the top of the recent files (nothing for a file that is not there).
    void AddToHistory(const std::string& path);
    // The virtual-play channel 0..15.
    void SetChannel(int channel);
    // Whether the file information window goes with the player (the ShowInfo setting).
    bool InfoShown();
    void SetShowInfo(bool show) { m_showInfo = show; }
    // The program ends by a signal, where nothing can be asked: a take being recorded, or kept
    // and not saved, is written beside the song's file (or in `fallbackFolder` when that
    // cannot be written) as a recovered take. Its path, empty when there was none; throws
    // ESMF when it could not be written.
    std::string RecoverTake(const std::string& fallbackFolder);
    // The recovered take of the last run, told at the next start (ini key RecoveredTake).
    const std::string& RecoveredTake() const { return m_recoveredTake; }
    void SetRecoveredTake(std::string path) { m_recoveredTake = std::move(path); }
    // Refills the file information window from the file.
    void FillInfo();
    // Folder the open and save dialogs start in.
    void SetInitialDir(const std::string& dir) { m_initialDir = dir; }
    const std::string& InitialDir() const { return m_initialDir; }

    // Settings and the output port, passed on to the engine.
    void SetMidiOut(HMIDIOUT handle) { m_control.SetMidiOut(handle); }
    void SetClockEnabled(bool on) { m_control.SetClockEnabled(on); }
    void SetAccuracy(int ms) { m_control.SetAccuracy(WORD(ms)); }
    // Controller chase after a seek: the Options menu's tick.
    void SetChase(bool on);
    bool Chase() const { return m_control.Chase(); }

    // Hooks: played short messages and SysEx, after each load, and the two set-up menu items.
    void SetOnMidiEvent(PlayerControl::MidiEventHook hook) {
        m_control.OnMidiEvent = std::move(hook);
    }
    void SetOnSysEx(PlayerControl::SysExHook hook) { m_control.OnSysEx = std::move(hook); }
    void SetOnFileLoaded(PlayerControl::FileLoadedHook hook) {
        m_control.OnFileLoaded = std::move(hook);
    }
    std::function<void()> OnSetInitParams;
    std::function<void()> OnScrollingMessage;

    // The engine (the output port hands it what the program sends while recording).
    PlayerControl& Control() { return m_control; }
    const player::RecentFiles& Recent() const { return m_recent; }

    // Controls, for the program's tests.
    QToolButton* BPlay() const { return m_play; }
    QToolButton* BStop() const { return m_stop; }
    QToolButton* BRec() const { return m_rec; }
    ScrollLever* SBPosition() const { return m_position; }
    QLineEdit* ETempo() const { return m_tempo; }
    QLineEdit* ETempoFactor() const { return m_tempoFactor; }
    SpinButton* SBTempo() const { return m_tempoSpin; }
    QLineEdit* EChannel() const { return m_channel; }
    SpinButton* SBChannel() const { return m_channelSpin; }
    QCheckBox* CBVirtPlay() const { return m_virtPlay; }
    QCheckBox* CBAllChannels() const { return m_allChannels; }
    QCheckBox* CBLoop() const { return m_loop; }
    QLabel* PStatus() const { return m_status; }
    QLabel* LTotalTime() const { return m_totalTime; }
    QAction* SaveAs1() const { return m_saveAs; }
    QAction* SetInitParams1() const { return m_setInit; }
    QAction* ScrollingMessage1() const { return m_scrolling; }
    QAction* ControllerChase1() const { return m_chase; }
    QAction* RecentItem(int entry) const { return m_recentItems.at(std::size_t(entry - 1)); }
    // The two drawn texts.
    const QString& PlayTimeText() const { return m_playText; }
    const QString& BarText() const { return m_barText; }

    void Open1Click();
    void SaveAs1Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PlayerView.
    void ShowStatus(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void Busy(bool on) override;
    void ShowPosition(std::int32_t ms, std::int32_t ticks) override;
    void ShowTempo(double beatsPerMinute) override;
    void ShowPreview(std::int32_t ms, std::int32_t ticks, double beatsPerMinute) override;
    void ResetDisplay() override;
    void FileNameChanged(const std::string& name) override;
    void FileLoaded(const std::string& path) override;
    void PlayStarted(bool recording) override;
    void PlayStopped() override;
    bool AskKeepRecording() override;
    void OfferToSave(const std::string& fileName) override;
    void RecordingMerged() override;
    void ClearIncomingNotes() override;
    void MarkIncoming(BYTE key, BYTE velocity) override;
    void MovePitchLever(int value) override;
    void MoveModulationLever(int value) override;
    void MoveFootLever(int value) override;

    void createControls();
    void createMenu();
    void refreshCaptions();
    void refreshRecentItems();
    void showTexts(std::int32_t ms, std::int32_t ticks);
    void showFactor(bool whole = false);
    void applyTypedFactor();
    void showChannel();
    void followFile(const std::string& path);
    void setRecordButtons(bool setUpItems);

    PlayerControl m_control{*this};
    player::RecentFiles m_recent;
    QString m_prefix;
    std::string m_initialDir;
    std::string m_proposedFile;
    std::string m_recoveredTake;
    bool m_showInfo = false;
    // The window was closed while a file loaded.
    bool m_closeAfterLoad = false;
    bool m_infoBeforeMinimize = false;
    std::optional<platform::ui::HourglassCursor> m_hourglass;
    QString m_playText;
    QString m_barText;

    QMenuBar* m_menu = nullptr;
    QWidget* m_client = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_rec = nullptr;
    ScrollLever* m_position = nullptr;
    QLabel* m_totalTime = nullptr;
    QLineEdit* m_tempo = nullptr;
    QLineEdit* m_tempoFactor = nullptr;
    SpinButton* m_tempoSpin = nullptr;
    QLineEdit* m_channel = nullptr;
    SpinButton* m_channelSpin = nullptr;
    QCheckBox* m_virtPlay = nullptr;
    QCheckBox* m_allChannels = nullptr;
    QCheckBox* m_loop = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_open = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_setInit = nullptr;
    QAction* m_scrolling = nullptr;
    QAction* m_chase = nullptr;
    QAction* m_recentSeparator = nullptr;
    std::array<QAction*, player::RecentFiles::kEntries> m_recentItems{};
};
