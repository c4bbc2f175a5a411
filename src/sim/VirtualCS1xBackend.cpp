/*
 * Presents one VirtualCS1x as a MIDI output and a MIDI input, both at index 0. Opening a device
 * claims its flag and destroying the device clears it, so a second open fails until then. Devices
 * share ownership of the synthesizer and the flags, so they may outlive the backend. Sent bytes
 * enter the synthesizer's inbox, and its messages reach the sink on the synthesizer's thread.
 */
#include "sim/VirtualCS1xBackend.h"

#include "platform/mmsystem.h"

namespace sim {

namespace {

class VirtualOutput final : public platform::MidiOutputDevice {
public:
    VirtualOutput(std::shared_ptr<VirtualCS1x> synth, std::shared_ptr<std::atomic<bool>> open)
        : m_synth(std::move(synth)), m_open(std::move(open)) {}
    ~VirtualOutput() override { m_open->store(false); }

    // On the port's output worker: copies into the synthesizer's inbox, nothing more.
    MMRESULT send(const BYTE* bytes, std::size_t length) noexcept override {
        // A full inbox refuses the whole message, so a failed send leaves no partial message
        // behind.
        return m_synth->post(bytes, length) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
    }
    unsigned wireBytesPerSecond() const noexcept override {
        return m_synth->options().wireBytesPerSecond;
    }

private:
    std::shared_ptr<VirtualCS1x> m_synth;
    std::shared_ptr<std::atomic<bool>> m_open;
};

class VirtualInput final : public platform::MidiInputDevice, private SynthOutput {
public:
    VirtualInput(std::shared_ptr<VirtualCS1x> synth, platform::MidiInputSink& sink,
                 std::shared_ptr<std::atomic<bool>> open)
        : m_synth(std::move(synth)), m_sink(sink), m_open(std::move(open)) {
        // Done after the members are set, because deliver() may run on the synthesizer's thread
        // before this constructor returns.
        m_synth->setOutput(this);
    }
    // Detaching waits for a delivery that is running.
    ~VirtualInput() override {
        // Detach first, then clear the flag. In the other order a new input could open and attach
        // in between, and this call would detach it.
        m_synth->setOutput(nullptr);
        m_open->store(false);
    }

private:
    void deliver(std::span<const BYTE> message) noexcept override {
        m_sink.receive(message.data(), message.size());
    }

    std::shared_ptr<VirtualCS1x> m_synth;
    // Held by reference: the sink must live until the destructor has detached this device.
    platform::MidiInputSink& m_sink;
    std::shared_ptr<std::atomic<bool>> m_open;
};

} // namespace

VirtualCS1xBackend::VirtualCS1xBackend(SimOptions options)
    : m_synth(std::make_shared<VirtualCS1x>(std::move(options))),
      m_outputOpen(std::make_shared<std::atomic<bool>>(false)),
      m_inputOpen(std::make_shared<std::atomic<bool>>(false)) {}

std::vector<std::string> VirtualCS1xBackend::outputNames() {
    return {VirtualCS1xName};
}
std::vector<std::string> VirtualCS1xBackend::inputNames() {
    return {VirtualCS1xName};
}

std::unique_ptr<platform::MidiOutputDevice> VirtualCS1xBackend::openOutput(std::size_t index,
                                                                           MMRESULT& error) {
    // Checked before the flag is touched, so a bad index does not leave the device marked open.
    if (index != 0) {
        error = MMSYSERR_BADDEVICEID;
        return nullptr;
    }
    // exchange() tests and claims in one step, so of two threads opening at once only one sees
    // false.
    if (m_outputOpen->exchange(true)) {
        error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    error = MMSYSERR_NOERROR;
    return std::make_unique<VirtualOutput>(m_synth, m_outputOpen);
}

std::unique_ptr<platform::MidiInputDevice>
VirtualCS1xBackend::openInput(std::size_t index, platform::MidiInputSink& sink, MMRESULT& error) {
    if (index != 0) {
        error = MMSYSERR_BADDEVICEID;
        return nullptr;
    }
    // The input has a flag of its own and opens independently of the output.
    if (m_inputOpen->exchange(true)) {
        error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    error = MMSYSERR_NOERROR;
    return std::make_unique<VirtualInput>(m_synth, sink, m_inputOpen);
}

std::shared_ptr<VirtualCS1xBackend> makeVirtualCS1xBackend(SimOptions options) {
    return std::make_shared<VirtualCS1xBackend>(std::move(options));
}

} // namespace sim
