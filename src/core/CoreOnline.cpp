// Going online and offline, and the search for the synthesizer: a utility dump request with
// the program's device number, then, when allowed, with every device number; the answer brings
// the utility settings in.

#include "core/Core.h"

#include "core/CoreViews.h"
#include "core/PortWatch.h"

#include "core/ProgramVariables.h"
#include "cs1x/Messages.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

namespace core {

namespace {

constexpr int NoDevice = 30000;
constexpr DWORD FirstAnswerMs = 2000;
constexpr DWORD DeviceAnswerMs = 200;

} // namespace

bool Core::OpenMidiPorts() {
    // Waiting for ports that went away: when they are there, going online is reconnecting.
    if (m_watch->State() == Connection::Disconnected && m_watch->ReconnectNow())
        return true;
    Operation op(*this);
    if (!m_in || !m_out)
        return false;
    OnlineView& view = m_views->onlineView();
    struct Busy {
        OnlineView& view;
        ~Busy() { view.ShowOpening(false); }
    } busy{view};
    view.ShowOpening(true);

    for (;;) {
        if (m_in->DeviceID == NoDevice || m_out->DeviceID == NoDevice) {
            if (!view.AskToChoosePorts()) {
                closePorts();
                return false;
            }
            view.ChoosePorts();
            view.ShowOpening(true);
            continue;
        }
        bool inputOpen = m_in->Open();
        if (inputOpen) {
            try {
                m_in->Start();
            } catch (const std::exception&) {
                inputOpen = false;
            }
        }
        if (inputOpen) {
            if (m_out->Open())
                break;
            if (!view.OfferAnotherPort(m_out->ErrorText(m_out->LastError), m_out->ProductName,
                                       "midi-out")) {
                closePorts();
                break;
            }
        } else if (!view.OfferAnotherPort(m_in->ErrorText(m_in->LastError), m_in->ProductName,
                                          "midi-in")) {
            closePorts();
            return false;
        }
        view.ChoosePorts();
        view.ShowOpening(true);
    }

    if (m_out)
        emit outputHandleChanged(m_out->Handle);
    if (IsOnline()) {
        if (FindSynthesizer()) {
            // The search may have gone through the settings dialog and closed the ports again.
            if (IsOnline()) {
                for (const auto& message : cs1x::utilityParameter06Pair())
                    m_out->PutDeviceLong(message.data(), static_cast<WORD>(message.size()));
                emit synthesizerFound();
            }
        } else {
            closePorts();
        }
    }
    if (IsOnline())
        m_watch->WentOnline();
    else
        m_watch->WentOffline();
    emit onlineChanged(IsOnline());
    return IsOnline();
}

void Core::CloseMidiPorts() {
    m_watch->WentOffline();
    // A transfer waiting on the ports ends, cancelled; the port objects stay for it.
    if (Busy())
        CancelOperations();
    closePorts();
}

void Core::closePorts() {
    if (m_in && m_in->Handle != 0) {
        try {
            m_in->Stop();
        } catch (const std::exception&) {
        }
        try {
            m_in->Close();
        } catch (const std::exception&) {
        }
    }
    // The player's timer stops sending before the port goes.
    emit portsClosing();
    emit outputHandleChanged(0);
    if (m_out && m_out->Handle != 0) {
        try {
            m_out->Close();
        } catch (const std::exception&) {
        }
    }
    emit onlineChanged(IsOnline());
}

bool Core::FindSynthesizer() {
    Operation op(*this);
    OnlineView& view = m_views->onlineView();
    m_views->ClearKeyDisplay();
    // Whatever happens, the view and the input port are as before the search afterwards.
    struct Hidden {
        OnlineView& view;
        ~Hidden() { view.SearchHidden(); }
    } hidden{view};
    usePorts();
    cs1x::DumpTransfer::Listening listening(m_transfer, cs1x::DumpTransfer::Handler::Search);

    auto afterNoAnswer = [&view](OnlineView::NoAnswer answer, bool& retry) {
        retry = answer == OnlineView::NoAnswer::Retry;
        switch (answer) {
        case OnlineView::NoAnswer::Advanced:
            return view.RunSettings(true);
        case OnlineView::NoAnswer::MidiPorts:
            return view.RunSettings(false);
        default:
            return false;
        }
    };

    for (;;) {
        view.SearchBusy(true);
        view.SearchText("Looking for CS1x...");
        view.SearchShown();
        m_transfer.Cancelled = false;

        if (firstAnswer())
            return true;

        if (!AutoFindDevice) {
            view.SearchBusy(false);
            view.SearchText("CS1x not found.");
            bool retry = false;
            const bool online = afterNoAnswer(view.NoResponse(false), retry);
            if (retry)
                continue;
            return online;
        }

        view.SearchBusy(true);
        if (answerOnAnyDevice([&view](int d) {
                view.SearchText("Trying device number " + std::to_string(d + 1));
            }))
            return true;
        view.SearchText("CS1x not found.");
        view.SearchBusy(false);
        const OnlineView::NoAnswer answer = view.NoResponse(true);
        view.SearchText("");
        if (answer == OnlineView::NoAnswer::MidiPorts)
            return view.RunSettings(false);
        if (answer != OnlineView::NoAnswer::Retry)
            return false;
    }
}

bool Core::SynthesizerAnswers() {
    Operation op(*this);
    usePorts();
    cs1x::DumpTransfer::Listening listening(m_transfer, cs1x::DumpTransfer::Handler::Search);
    m_transfer.Cancelled = false;
    if (firstAnswer())
        return true;
    return AutoFindDevice && !m_transfer.Cancelled && answerOnAnyDevice([](int) {});
}

// The utility dump request with the program's device number, and the wait for its answer.
bool Core::firstAnswer() {
    m_transfer.WaitUntil(m_transfer.RequestUtility(), FirstAnswerMs,
                         [this] { return m_transfer.FoundDevice != -1; });
    return m_transfer.FoundDevice != -1;
}

// The request with each device number in turn (`trying` is told which) until one answers:
// that one becomes the program's; when none does, the device number stays as it was.
bool Core::answerOnAnyDevice(const std::function<void(int device)>& trying) {
    auto answered = [this] { return m_transfer.FoundDevice != -1; };
    const BYTE remembered = DeviceNumber;
    for (int d = 0; d < 16 && !answered() && !m_transfer.Cancelled; ++d) {
        trying(d);
        DeviceNumber = static_cast<BYTE>(d);
        m_transfer.WaitUntil(m_transfer.RequestUtility(), d == 15 ? FirstAnswerMs : DeviceAnswerMs,
                             answered);
    }
    if (answered()) {
        DeviceNumber = static_cast<BYTE>(m_transfer.FoundDevice);
        return true;
    }
    DeviceNumber = remembered;
    return false;
}

} // namespace core
