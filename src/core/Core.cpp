// The core's state, its views and operations, and the hooks of the engines it owns turned into
// its signals. The transfers are in CoreTransfers.cpp, going online and the search in
// CoreOnline.cpp.

#include "core/Core.h"

#include "core/CoreViews.h"
#include "core/PortWatch.h"

#include "core/ProgramVariables.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <stdexcept>

namespace core {

namespace {

Core* g_current = nullptr;

template <typename T> std::vector<T> toVector(std::span<const T> items) {
    return std::vector<T>(items.begin(), items.end());
}

} // namespace

Core::Core()
    : m_bank(std::make_unique<cs1x::TBank>()), m_views(std::make_unique<Views>(*this)),
      m_transfer(*m_views), m_files(m_transfer, *m_views) {
    if (g_current)
        throw std::logic_error("the program has one core");
    g_current = this;

    // The stores the transfers and files fill and take from.
    m_transfer.UserBank = m_bank.get();
    m_transfer.EditBuffer = &m_editor.EditBuffer;
    m_transfer.UtilityImage = &m_utility;

    // The edits go to the output port as live edits, each step of a scroll while the setting
    // says so.
    m_editor.Send = [this](std::span<const BYTE> message) {
        if (m_out)
            m_out->PutLiveDeviceLong(message.data(), static_cast<WORD>(message.size()));
    };
    m_editor.SendWhileScrollingRef = &SendWhileScrolling;
    m_history = std::make_unique<editor::EditHistory>(m_editor);
    m_history->SendPerformance = [this] { SendCurrent(); };

    // What the engines report becomes the core's signals.
    m_transfer.RefreshControlPanel = [this] { RefreshControlPanel(); };
    m_transfer.SelectPerformance = [this](int p) { ChooseUserPerformance(p); };
    m_transfer.UtilityChanged = [this] { UtilityImageChanged(); };
    m_transfer.ShowPresetSelected = [this](int p) { emit presetSelectionShown(p); };
    m_transfer.ShowPresetBank = [this] { emit presetBankShown(); };
    m_transfer.ItemsReceived = [this](std::span<const cs1x::CarriedItem> items) {
        emit itemsReceived(toVector(items));
    };
    m_transfer.SendStarting = [this](std::span<const int> items) {
        emit sendStarting(toVector(items));
    };
    m_transfer.ItemsSent = [this](std::span<const cs1x::CarriedItem> items) {
        emit itemsSent(toVector(items));
    };
    m_files.SelectPerformance = [this](int p) { ChooseUserPerformance(p); };
    m_files.RefreshControlPanel = [this] { RefreshControlPanel(); };
    m_files.ItemsOpened = [this](const std::string& path,
                                 std::span<const cs1x::CarriedItem> items) {
        emit itemsOpened(path, toVector(items));
    };
    m_watch = std::make_unique<PortWatch>(*this);
}

Core::~Core() {
    m_watch.reset();
    // The ports go first: their devices may still report to the engines.
    if (MidiInPort == m_in.get())
        MidiInPort = nullptr;
    m_in.reset();
    if (MidiOutPort == m_out.get())
        MidiOutPort = nullptr;
    m_out.reset();
    g_current = nullptr;
}

Core& Core::current() {
    if (!g_current)
        throw std::logic_error("the program's core does not exist");
    return *g_current;
}

Core* Core::find() {
    return g_current;
}

// Ports ------------------------------------------------------------------------------------------

void Core::CreateInputPort() {
    m_in = std::make_unique<TMidiInput>();
    MidiInPort = m_in.get();
}

void Core::CreateOutputPort() {
    m_out = std::make_unique<TMidiOutput>();
    m_out->ChannelRef = &UtilityData(0x00);
    m_out->DeviceNumberRef = &DeviceNumber;
    MidiOutPort = m_out.get();
}

void Core::FreeInputPort() {
    WhenIdle([this] {
        m_transfer.InPort = nullptr;
        m_in.reset();
        MidiInPort = nullptr;
    });
}

void Core::FreeOutputPort() {
    WhenIdle([this] {
        emit outputHandleChanged(0);
        m_transfer.OutPort = nullptr;
        m_out.reset();
        MidiOutPort = nullptr;
    });
}

bool Core::IsOnline() const {
    return m_in && m_out && !m_in->PortClosed && !m_out->PortClosed;
}

void Core::usePorts() {
    m_transfer.InPort = m_in.get();
    m_transfer.OutPort = m_out.get();
}

// The edit buffer and the panel ---------------------------------------------------------------

void Core::RequestRefresh(int code) {
    emit refreshRequested(code);
}

void Core::RefreshControlPanel() {
    emit panelRefreshRequested();
}

void Core::UtilityImageChanged() {
    emit utilityChanged();
}

void Core::ChooseUserPerformance(int p) {
    emit userPerformanceChosen(p);
}

void Core::BankMade(BankMaker maker, const cs1x::TBank& bank, int count) {
    emit bankMade(maker, bank, count);
}

void Core::LoadEditBuffer(const cs1x::TPerformanceImage& source) {
    cs1x::CopyToCurrent(source, m_editor.EditBuffer);
    emit editBufferLoaded();
}

void Core::EditBufferReplaced() {
    ++RefreshSerial;
    emit refreshRequested(0);
    emit editBufferReplaced();
}

void Core::ShowKnob(int knob, int value) {
    emit knobShown(knob, value);
}

void Core::ParameterReceived(int layer, BYTE address) {
    emit parameterReceived(layer, address);
}

void Core::ShowMasterTune(int position) {
    emit masterTuneShown(position);
}

void Core::NotePlayed(int note, int velocity) {
    emit notePlayed(note, velocity);
}

void Core::SetTools(const ToolOptions& tools) {
    m_tools = tools;
    emit toolOptionsChanged(m_tools);
}

void Core::PortsChosen(int inDevice, int outDevice) {
    emit portsChosen(inDevice, outDevice);
}

// Views ------------------------------------------------------------------------------------------

void Core::SetTransferView(cs1x::TransferView* view) {
    m_views->transfer = view;
}

void Core::SetFileView(cs1x::FileView* view) {
    m_views->files = view;
}

void Core::SetOnlineView(OnlineView* view) {
    m_views->online = view;
}

// Operations -------------------------------------------------------------------------------------

Core::Operation::Operation(Core& core) : m_core(core) {
    ++core.m_operations;
}

Core::Operation::~Operation() {
    m_core.endOperation();
}

void Core::endOperation() {
    if (--m_operations > 0)
        return;
    emit idle();
    // What was put off runs now, in the order it was asked for; each may start operations.
    std::vector<std::function<void()>> waiting = std::move(m_whenIdle);
    m_whenIdle.clear();
    for (auto& action : waiting)
        if (action)
            action();
}

void Core::CancelOperations() {
    m_transfer.Cancelled = true;
    if (m_probe)
        m_probe->Cancelled = true;
}

Connection Core::ConnectionState() const {
    return m_watch->State();
}

void Core::WhenIdle(std::function<void()> action) {
    if (!Busy()) {
        action();
        return;
    }
    CancelOperations();
    m_whenIdle.push_back(std::move(action));
}

} // namespace core
