#pragma once
// The MIDI monitor window: both directions of the program's MIDI, time-stamped and decoded,
// with a filter by kind and direction, pause, clear and save. It only shows and asks; the
// capture, the decoding and the files are the monitor engine's.

#include "monitor/MonitorLog.h"

#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTimer;

namespace monitor {
class MonitorListModel;
// The capture the program's MIDI goes into while a monitor window exists. It lives until the
// program ends, so a sender on another thread never finds it gone.
MonitorCapture& ProgramCapture();
} // namespace monitor

class TMidiMonitor : public QWidget {
public:
    // A tool window owned by `parent`; it starts listening to the program's MIDI at once.
    explicit TMidiMonitor(QWidget* parent);
    ~TMidiMonitor() override;

    // Takes what the capture holds and shows it (the window's timer does this every 100 ms).
    void Drain();
    // A line of the program's own about the ports, after what was captured before it.
    void Note(const std::string& text);
    // The filter as the boxes set it.
    monitor::MonitorFilter Filter() const;
    const monitor::MonitorLog& Log() const { return m_log; }
    // The lines shown, as text (for the program's tests).
    std::vector<std::string> ShownLines() const;

    void PauseClick(bool paused);
    void ClearClick();
    void SaveClick();

    // Controls, for the program's tests.
    QCheckBox* CBOut() const { return m_out; }
    QCheckBox* CBIn() const { return m_in; }
    QCheckBox* CBKind(monitor::MessageKind kind) const { return m_kinds[std::size_t(kind)]; }
    QPushButton* BPause() const { return m_pause; }
    QPushButton* BClear() const { return m_clear; }
    QPushButton* BSave() const { return m_save; }
    QListView* LVMessages() const { return m_list; }
    QLabel* LStatus() const { return m_status; }

private:
    void refilter();
    void showStatus();

    monitor::MonitorLog m_log;
    monitor::MonitorListModel* m_model = nullptr;
    QCheckBox* m_out = nullptr;
    QCheckBox* m_in = nullptr;
    std::array<QCheckBox*, monitor::MessageKindCount> m_kinds{};
    QPushButton* m_pause = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_timer = nullptr;
};
