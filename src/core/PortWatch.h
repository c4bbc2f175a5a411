#pragma once
// Keeps the program with its synthesizer when the real world moves the ports: a MIDI interface
// pulled out and plugged in again, a synthesizer switched off and on (on JACK its bridge goes
// and comes), the JACK server killed and started again.
//
// The MIDI systems tell us that ports came or went (MM_PORTS_CHANGED, posted from their own
// threads to this object's hidden window, so everything here runs on the window thread). When
// a port in use is gone, the ports close at once (sends go nowhere meanwhile), an operation
// that runs is cancelled and told why, and the program waits, Disconnected. While it waits it
// also looks at the device lists at a gentle rate, for a MIDI system that came back (it may
// tell nothing). When both ports of the stored names are there again, they open, the
// synthesizer is asked (as going online asks it, with the search over every device number
// when AutoFindDevice is on), and when its current performance is not the editor's edit
// buffer, the edit buffer is sent again (asked first when AskBeforeResend is on).
//
// What happens goes to the core's signals: connectionChanged (the panel shows it) and
// connectionNoted (a line for the MIDI monitor).

#include "core/Connection.h"

#include "cs1x/TPerformanceImage.h"
#include "platform/Messages.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace core {

class Core;

class PortWatch : public QObject {
    Q_OBJECT
public:
    explicit PortWatch(Core& core);
    ~PortWatch() override;
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    Connection State() const noexcept { return m_state; }
    // The ports the program waits for while Disconnected ("" otherwise), as the lists name
    // them, in quotes: "A", or "A" and "B".
    const std::string& MissingPort() const noexcept { return m_missing; }
    // Why the program is disconnected, as the panel's tooltip says it.
    std::string Reason() const;

    // The core's going online and offline.
    void WentOnline();
    void WentOffline();
    // Looks at the ports now, as a message from a MIDI system makes it do.
    void Check();
    // Tries to reconnect now when the ports are there (the user asked to go online).
    bool ReconnectNow();
    // The interval of the look at the device lists while disconnected, in ms.
    static constexpr int PollMs = 1000;

private:
    void noticed(WPARAM change);
    bool portsJoined() const;
    void lose();
    void reconnect();
    bool synthesizerKeptEditBuffer(bool& answered);
    void setState(Connection state);
    void note(const std::string& line);

    Core& m_core;
    Connection m_state = Connection::Offline;
    std::string m_missing;
    bool m_systemGone = false;
    bool m_synthSilent = false;
    bool m_busy = false;
    bool m_again = false;
    // The ports went again while a reconnect ran.
    bool m_lostAgain = false;
    QTimer m_poll;
    std::unique_ptr<platform::HiddenWindow> m_window;
};

} // namespace core
