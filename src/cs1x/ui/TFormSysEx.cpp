// The transfer window itself: its controls, the sessions of the engines, the arrival handlers,
// waiting, storing and progress. The engines are in TFormSysExReceive.cpp, TFormSysExSend.cpp
// and TFormSysExFind.cpp.

#include "cs1x/ui/TFormSysEx.h"

#include "cs1x/ui/TFormSysExSession.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "cs1x/DumpCheck.h"
#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

template <std::size_t Size>
void copyInto(cs1x::TBlockImage<Size>& image, std::span<const BYTE> message, std::size_t limit) {
    std::copy_n(message.begin(), std::min({message.size(), limit, Size}), image.begin());
}

} // namespace

TFormSysEx::TFormSysEx(QWidget* parent) : QWidget(parent) {
    setWindowTitle("FormSysEx");
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    LStatus = new QLabel(this);
    Gauge1 = new QProgressBar(this);
    Gauge1->setRange(0, 100);
    BCancel = new QPushButton("Cancel", this);
    LTryConnect = new QLabel(this);
    QFont font = LTryConnect->font();
    font.setPointSize(15);
    LTryConnect->setFont(font);
    LTryConnect->setAlignment(Qt::AlignCenter);
    LTryConnect->hide();
    layout->addWidget(LStatus);
    layout->addWidget(Gauge1);
    layout->addWidget(BCancel, 0, Qt::AlignHCenter);
    layout->addWidget(LTryConnect);
    connect(BCancel, &QPushButton::clicked, this, &TFormSysEx::BCancelClick);
    DownloadTimer.setInterval(500);
    connect(&DownloadTimer, &QTimer::timeout, this, &TFormSysEx::DownloadTimerTimer);
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM wParam, LPARAM lParam) {
            handleMessage(message, wParam, lParam);
        });
    EditBuffer = &m_ownEditBuffer;
    resize(202, 80);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TFormSysEx::~TFormSysEx() = default;

std::string TFormSysEx::StatusText(int item) {
    if (item >= 0 && item < cs1x::PerformanceCount)
        return "Receiving PFM Nr." + std::to_string(item + 1);
    if (item == cs1x::ItemCurrent)
        return "Receiving Current";
    if (item == cs1x::ItemUtility)
        return "Receiving Utility";
    return "Receiving...";
}

int TFormSysEx::ProgressPercent(std::int32_t received, std::int16_t expected) {
    long value = expected == 1 ? long(received) * 100 : long(received) * 100 / (long(expected) - 1);
    return static_cast<int>(std::clamp(value, 0L, 100L));
}

void TFormSysEx::DownloadTimerTimer() {
    Gauge1->setValue(ProgressPercent(ReceivedCount, ExpectedCount));
}

void TFormSysEx::BCancelClick() {
    Cancelled = true;
    LStatus->setText("Canceling...");
    LStatus->repaint();
}

void TFormSysEx::closeEvent(QCloseEvent* event) {
    // Closing cancels the transfer; the window stays until the transfer ends.
    BCancelClick();
    event->ignore();
}

void TFormSysEx::handleMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_RECEIVE_BULK_ALL || isVisible() || m_running)
        return;
    try {
        if (ReceiveBulkAll() && MainNotifyWindow)
            PostMessage(MainNotifyWindow, WM_RELOAD_CURRENT, 0, 0);
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error,
                                 platform::ui::Ok | platform::ui::Help, 80);
    }
}

void TFormSysEx::showStatus(const std::string& text) {
    LStatus->setText(QString::fromStdString(text));
    LStatus->repaint();
}

void TFormSysEx::clearKeyDisplay() {
    if (MidiKeyb)
        MidiKeyb->Keyboard1().ClearIncoming();
}

void TFormSysEx::selectOnly(int item) {
    Selected.fill(false);
    Selected[static_cast<std::size_t>(item)] = true;
}

void TFormSysEx::setSwitches(bool acceptCurrent, bool acceptUser, bool acceptUtility,
                             bool userToCurrent, bool keepNumbers) {
    AcceptCurrent = acceptCurrent;
    AcceptUser = acceptUser;
    AcceptUtility = acceptUtility;
    UserToCurrent = userToCurrent;
    KeepNumbers = keepNumbers;
}

bool TFormSysEx::IsOnlineOrGoOnline() {
    auto online = [] {
        return MidiInPort && MidiOutPort && !MidiInPort->PortClosed && !MidiOutPort->PortClosed;
    };
    if (online())
        return true;
    if (platform::ui::messageBox("You are not online.\r\nDo you want to go online now ?",
                                 platform::ui::Icon::Warning,
                                 platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                 48) != platform::ui::Answer::Yes)
        return false;
    if (GoOnline)
        GoOnline();
    return online();
}

// Waiting ---------------------------------------------------------------------------------------

void TFormSysEx::waitUntil(DWORD start, DWORD ms, const std::function<bool()>& done) {
    for (;;) {
        if (m_inputError)
            std::rethrow_exception(std::exchange(m_inputError, nullptr));
        if ((done && done()) || Cancelled)
            return;
        DWORD elapsed = timeGetTime() - start;
        if (elapsed >= ms)
            return;
        platform::waitForMessages(ms - elapsed);
    }
}

void TFormSysEx::Wait(DWORD ms) {
    if (ms > 0)
        waitUntil(timeGetTime(), ms, {});
}

// Arrivals --------------------------------------------------------------------------------------

void TFormSysEx::takeArrivals(TMidiInput* port) {
    // Runs from the message loop: a failure is kept and raised by the engine's next wait.
    try {
        while (auto event = port->ReadEvent()) {
            if (event->Status != cs1x::SysExStart || event->SysExLength == 0)
                continue;
            std::span<const BYTE> message(event->SysExData.get(), event->SysExLength);
            if (m_handler == Handler::Search) {
                noteSearch(message);
                continue;
            }
            m_queue.push_back(std::move(event));
            noteArrival(message);
        }
    } catch (...) {
        m_inputError = std::current_exception();
    }
}

void TFormSysEx::noteArrival(std::span<const BYTE> message) {
    if (m_handler == Handler::Requested)
        noteRequested(message);
    else
        noteCounting(message);
}

void TFormSysEx::noteRequested(std::span<const BYTE> message) {
    // A damaged or foreign message is not an answer: the request is repeated.
    if (auto block = cs1x::intactBulkDump(message)) {
        ArrivedItem = static_cast<std::int16_t>(block->item);
        ArrivedBlock = static_cast<std::int16_t>(block->block());
    }
}

void TFormSysEx::noteCounting(std::span<const BYTE> message) {
    auto block = cs1x::intactBulkDump(message);
    if (!block)
        return;
    if (block->item == cs1x::ItemUtility) {
        ArrivedItem = cs1x::ItemUtility;
        if (!UtilityReceived) {
            UtilityReceived = true;
            ++ReceivedCount;
            if (ReceivedCount == ExpectedCount)
                Gauge1->setValue(100);
        }
        return;
    }
    const bool user = block->item < cs1x::PerformanceCount;
    if ((user && !AcceptUser) || (!user && !AcceptCurrent)) {
        ArrivedItem = cs1x::ItemUtility;
        return;
    }
    ArrivedItem = static_cast<std::int16_t>(block->item);
    bool& flag =
        RecvFlags[static_cast<std::size_t>(block->item)][static_cast<std::size_t>(block->index())];
    if (!flag) {
        flag = true;
        ++ReceivedCount;
    }
}

void TFormSysEx::noteSearch(std::span<const BYTE> message) {
    const bool utilityDump = message.size() == cs1x::UtilityImageSize &&
                             message[1] == cs1x::YamahaId && message[3] == cs1x::Cs1xModelId &&
                             message[2] < 0x10 && message[4] == 0x00 && message[5] == 0x18 &&
                             message[6] == 0x50 && message[7] == 0x00 && message[8] == 0x00;
    if (!utilityDump || FoundDevice != -1 || !cs1x::intactBulkDump(message))
        return;
    FoundDevice = message[2] & 0x0F;
    if (UtilityImage)
        copyInto(*UtilityImage, message, cs1x::UtilityImageSize);
}

void TFormSysEx::emptyQueue() {
    if (MidiInPort)
        while (MidiInPort->ReadEvent()) {
        }
    m_queue.clear();
}

// Storing ---------------------------------------------------------------------------------------

void TFormSysEx::storeQueued() {
    Complete.fill(false);
    Complete[cs1x::ItemUtility] = UtilityReceived;
    for (std::size_t item = 0; item <= cs1x::ItemCurrent; ++item)
        Complete[item] = std::all_of(RecvFlags[item].begin(), RecvFlags[item].end(),
                                     [](bool arrived) { return arrived; });
    // Everything goes into copies first, so no window ever sees an item half stored.
    StoreTargets targets{*UserBank, *EditBuffer, *UtilityImage};
    bool utilityStored = false;
    while (!m_queue.empty()) {
        std::unique_ptr<TMidiEvent> event = std::move(m_queue.front());
        m_queue.pop_front();
        std::span<const BYTE> message(event->SysExData.get(), event->SysExLength);
        if (cs1x::intactBulkDump(message))
            utilityStored |= storeInto(message, targets);
        platform::processMessagesOnce();
    }
    *UserBank = targets.bank;
    *EditBuffer = targets.current;
    *UtilityImage = targets.utility;
    if (utilityStored && UtilityChanged)
        UtilityChanged();
}

void TFormSysEx::StoreMessage(std::span<const BYTE> message) {
    StoreTargets targets{*UserBank, *EditBuffer, *UtilityImage};
    bool utilityStored = storeInto(message, targets);
    *UserBank = targets.bank;
    *EditBuffer = targets.current;
    *UtilityImage = targets.utility;
    if (utilityStored && UtilityChanged)
        UtilityChanged();
}

bool TFormSysEx::storeInto(std::span<const BYTE> message, StoreTargets& to) const {
    const std::size_t len = message.size();
    if (len < 8 || message[1] != cs1x::YamahaId || message[3] != cs1x::Cs1xModelId ||
        (message[2] & 0xF0) != 0)
        return false;
    if (len < cs1x::BlockHeaderSize)
        return false;
    const BYTE high = message[6], mid = message[7], low = message[8];
    if (high == cs1x::AddressUtility && mid == 0 && low == 0) {
        if (!AcceptUtility)
            return false;
        copyInto(to.utility, message, cs1x::UtilityImageSize);
        return true;
    }
    if (high == cs1x::AddressCurrent) {
        if (!AcceptCurrent || !Complete[cs1x::ItemCurrent])
            return false;
        if (mid == 0) {
            if (low == cs1x::LowCommon)
                copyInto(to.current.Common, message, cs1x::CommonImageSize);
            else if (low == cs1x::LowEffect)
                copyInto(to.current.Effect, message, cs1x::EffectImageSize);
            else if (low == cs1x::LowController)
                copyInto(to.current.Controller, message, cs1x::ControllerImageSize);
        } else if (mid >= 1 && mid <= 4 && low == cs1x::LowCommon) {
            copyInto(to.current.layer(mid), message, cs1x::LayerImageSize);
        }
        return false;
    }
    if ((high >> 4) == (cs1x::AddressUser >> 4) && mid < cs1x::PerformanceCount) {
        if (!AcceptUser || !Complete[mid])
            return false;
        const int layer = high & 0x0F;
        cs1x::TPerformanceImage& target =
            UserToCurrent ? to.current : to.bank[KeepNumbers ? mid : TargetSlot % 128];
        if (layer == 0) {
            if (low == cs1x::LowCommon)
                copyInto(target.Common, message, cs1x::CommonImageSize);
            else if (low == cs1x::LowEffect)
                copyInto(target.Effect, message, cs1x::UserEffectImageSize);
            else if (low == cs1x::LowController)
                copyInto(target.Controller, message, cs1x::ControllerImageSize);
        } else if (layer <= 4 && low == cs1x::LowCommon) {
            copyInto(target.layer(layer), message, cs1x::LayerImageSize);
        }
    }
    return false;
}
