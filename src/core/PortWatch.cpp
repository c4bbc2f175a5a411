#include "core/PortWatch.h"

#include "core/Core.h"
#include "core/CoreViews.h"

#include "core/ProgramVariables.h"
#include "cs1x/Messages.h"
#include "cs1x/transfer/DumpTransfer.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/MidiBackend.h"

#include <QCoreApplication>

#include <algorithm>

namespace core {

namespace {

constexpr int NoDevice = 30000;

// The data bytes of two block images (the headers carry the device number, which may differ).
template <std::size_t Size>
bool sameData(const cs1x::TBlockImage<Size>& a, const cs1x::TBlockImage<Size>& b,
              std::size_t dataBytes) {
    return std::equal(a.begin() + cs1x::BlockHeaderSize,
                      a.begin() + std::ptrdiff_t(cs1x::BlockHeaderSize + dataBytes),
                      b.begin() + cs1x::BlockHeaderSize);
}

bool samePerformance(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b) {
    auto data = [](std::size_t imageSize) { return imageSize - cs1x::BlockHeaderSize - 2; };
    if (!sameData(a.Common, b.Common, data(cs1x::CommonImageSize)) ||
        !sameData(a.Effect, b.Effect, data(cs1x::EffectImageSize)) ||
        !sameData(a.Controller, b.Controller, data(cs1x::ControllerImageSize)))
        return false;
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        if (!sameData(a.layer(layer), b.layer(layer), data(cs1x::LayerImageSize)))
            return false;
    return true;
}

// The synthesizer's current performance read into stores of its own, so that nothing the
// program holds (and no window) sees it: a transfer engine with a view that shows nothing.
struct SynthRead {
    cs1x::TransferView quiet;
    cs1x::DumpTransfer engine{quiet};
    cs1x::TBank bank{};
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    SynthRead(TMidiInput* in, TMidiOutput* out) {
        engine.UserBank = &bank;
        engine.EditBuffer = &current;
        engine.UtilityImage = &utility;
        engine.InPort = in;
        engine.OutPort = out;
    }
};

} // namespace

PortWatch::PortWatch(Core& core)
    : m_core(core),
      m_window(std::make_unique<platform::HiddenWindow>([this](UINT message, WPARAM w, LPARAM) {
          if (message == MM_PORTS_CHANGED)
              noticed(w);
      })) {
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { noticed(platform::PortsChanged); });
    platform::watchMidiPorts(m_window->handle());
}

PortWatch::~PortWatch() {
    platform::watchMidiPorts(0);
}

std::string PortWatch::Reason() const {
    if (m_state != Connection::Disconnected && m_state != Connection::Reconnecting)
        return {};
    if (m_systemGone)
        return "Disconnected: the MIDI system (the JACK server) went away; waiting for " +
               m_missing;
    if (m_synthSilent)
        return "Disconnected: the CS1x does not answer on " + m_missing + "; trying again";
    return "Disconnected: the MIDI port " + m_missing + " went away; waiting for it";
}

void PortWatch::WentOnline() {
    m_systemGone = false;
    m_synthSilent = false;
    m_missing.clear();
    m_poll.stop();
    setState(Connection::Online);
}

void PortWatch::WentOffline() {
    m_poll.stop();
    m_missing.clear();
    setState(Connection::Offline);
}

// A message from a MIDI system, or the poll. A reconnect that runs lets the message loop run
// in its waits: what comes meanwhile only cancels it when its ports went again, and is looked
// at once more when it has ended.
void PortWatch::noticed(WPARAM change) {
    if (change == platform::SystemGone)
        m_systemGone = true;
    if (m_busy) {
        m_again = true;
        if (m_state == Connection::Reconnecting && !portsJoined()) {
            m_lostAgain = true;
            m_core.CancelOperations();
        }
        return;
    }
    Check();
}

bool PortWatch::portsJoined() const {
    const TMidiInput* in = m_core.InPort();
    const TMidiOutput* out = m_core.OutPort();
    return in && out && platform::inputConnected(in->Handle) &&
           platform::outputConnected(out->Handle);
}

void PortWatch::Check() {
    if (m_busy)
        return;
    platform::refreshMidiDevices();
    TMidiInput* in = m_core.InPort();
    TMidiOutput* out = m_core.OutPort();
    if (in)
        in->DevicesChanged();
    if (out)
        out->DevicesChanged();
    emit m_core.devicesChanged();
    if (m_state == Connection::Online && m_core.IsOnline() && !portsJoined())
        lose();
    if (m_state == Connection::Disconnected)
        reconnect();
}

bool PortWatch::ReconnectNow() {
    if (m_state != Connection::Disconnected || m_busy)
        return false;
    Check();
    return m_state == Connection::Online;
}

void PortWatch::lose() {
    TMidiInput* in = m_core.InPort();
    TMidiOutput* out = m_core.OutPort();
    // The ports that went, as the lists name them: "A", or "A" and "B".
    const bool inputGone = in && !platform::inputConnected(in->Handle);
    const bool outputGone = out && !platform::outputConnected(out->Handle);
    m_missing.clear();
    if (inputGone)
        m_missing = "\"" + in->ProductName + "\"";
    if (outputGone)
        m_missing += (m_missing.empty() ? "\"" : " and \"") + out->ProductName + "\"";
    m_synthSilent = false;
    const bool cancelling = m_core.Busy();
    setState(Connection::Disconnected);
    // Sends go nowhere from now on; what waits on the ports ends, cancelled.
    if (cancelling)
        m_core.CancelOperations();
    m_core.closePorts();
    note(m_systemGone ? "The MIDI system went away: " + m_missing + " gone"
                      : "The MIDI port " + m_missing + " went away");
    // (Without an event loop, as in a program without windows that drives the core itself,
    // only the MIDI systems' messages bring the looks.)
    if (QCoreApplication::instance())
        m_poll.start();
    if (cancelling) {
        const std::string reason = "The MIDI port " + m_missing +
                                   " went away: what was being sent or received was "
                                   "cancelled. Lorimbel reconnects when the port is back.";
        m_core.WhenIdle(
            [this, reason] { m_core.m_views->onlineView().OperationCancelled(reason); });
    }
}

void PortWatch::reconnect() {
    TMidiInput* in = m_core.InPort();
    TMidiOutput* out = m_core.OutPort();
    if (!in || !out || in->DeviceID == NoDevice || out->DeviceID == NoDevice || m_core.Busy())
        return;
    struct Running {
        PortWatch& watch;
        explicit Running(PortWatch& w) : watch(w) { watch.m_busy = true; }
        ~Running() {
            watch.m_busy = false;
            // What came while it ran is looked at once it is over.
            if (std::exchange(watch.m_again, false) && watch.m_state != Connection::Offline &&
                QCoreApplication::instance())
                QTimer::singleShot(0, &watch, [w = &watch] { w->noticed(platform::PortsChanged); });
        }
    } running(*this);
    Core::Operation op(m_core);
    setState(Connection::Reconnecting);
    m_systemGone = false;
    m_lostAgain = false;

    auto giveUp = [this](bool silent) {
        m_synthSilent = silent;
        m_core.closePorts();
        setState(Connection::Disconnected);
    };
    bool open = in->Open();
    if (open) {
        try {
            in->Start();
        } catch (const std::exception&) {
            open = false;
        }
    }
    if (!open || !out->Open()) {
        giveUp(false);
        return;
    }
    emit m_core.outputHandleChanged(out->Handle);
    note("The MIDI ports \"" + in->ProductName + "\" and \"" + out->ProductName +
         "\" are back: asking the CS1x");

    bool answered = false;
    const bool kept = synthesizerKeptEditBuffer(answered);
    if (m_state != Connection::Reconnecting)
        return; // the user went offline meanwhile
    if (m_lostAgain || !portsJoined()) {
        giveUp(false); // gone again meanwhile
        return;
    }
    if (!answered) {
        if (!m_synthSilent)
            note("The CS1x does not answer on \"" + out->ProductName + "\"; trying again");
        m_missing = "\"" + out->ProductName + "\"";
        giveUp(true);
        return;
    }
    bool resent = false;
    if (!kept &&
        (!m_core.AskBeforeResend || m_core.m_views->onlineView().AskToResendEditBuffer())) {
        m_core.SendCurrent();
        resent = true;
    }
    if (m_state != Connection::Reconnecting)
        return;
    if (m_lostAgain || !m_core.IsOnline()) {
        giveUp(false);
        return;
    }
    m_missing.clear();
    m_synthSilent = false;
    m_poll.stop();
    setState(Connection::Online);
    emit m_core.onlineChanged(true);
    note("Reconnected to the CS1x (device number " + std::to_string(DeviceNumber + 1) + ")" +
         (kept     ? ", its current performance is the edit buffer"
          : resent ? ", the edit buffer sent again"
                   : ", the edit buffer not sent"));
}

// Asks the synthesizer as going online does (its utility settings come in), then reads its
// current performance; `answered` says whether it answered both.
bool PortWatch::synthesizerKeptEditBuffer(bool& answered) {
    answered = false;
    if (!m_core.SynthesizerAnswers())
        return false;
    for (const auto& message : cs1x::utilityParameter06Pair())
        m_core.OutPort()->PutDeviceLong(message.data(), static_cast<WORD>(message.size()));
    m_core.UtilityImageChanged();
    SynthRead read(m_core.InPort(), m_core.OutPort());
    read.engine.SendSpeed = m_core.Transfer().SendSpeed;
    read.engine.SelfReceiveWait = m_core.Transfer().SelfReceiveWait;
    struct Probe {
        Core& core;
        Probe(Core& c, cs1x::DumpTransfer& engine) : core(c) { core.m_probe = &engine; }
        ~Probe() { core.m_probe = nullptr; }
    } probe(m_core, read.engine);
    if (!read.engine.ReceiveCurrent())
        return false;
    answered = true;
    return samePerformance(read.current, m_core.EditBuffer());
}

void PortWatch::setState(Connection state) {
    m_state = state;
    emit m_core.connectionChanged(state, Reason());
}

void PortWatch::note(const std::string& line) {
    emit m_core.connectionNoted(line);
}

} // namespace core
