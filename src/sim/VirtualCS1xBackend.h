#pragma once
// The built-in "Virtual CS1x": a device pair of the MIDI services (one output, one input)
// backed by a VirtualCS1x, so the program works with no synthesizer attached. The program adds
// it with platform::addMidiBackend(sim::makeVirtualCS1xBackend()).

#include "sim/SimOptions.h"
#include "sim/VirtualCS1x.h"

#include "platform/MidiBackend.h"

#include <memory>

namespace sim {

// The product name of both devices.
constexpr const char* VirtualCS1xName = "Virtual CS1x";

class VirtualCS1xBackend : public platform::MidiBackend {
public:
    explicit VirtualCS1xBackend(SimOptions options = {});

    std::vector<std::string> outputNames() override;
    std::vector<std::string> inputNames() override;
    // One output and one input; each can be open once at a time (else MMSYSERR_ALLOCATED).
    std::unique_ptr<platform::MidiOutputDevice> openOutput(std::size_t index,
                                                           MMRESULT& error) override;
    std::unique_ptr<platform::MidiInputDevice>
    openInput(std::size_t index, platform::MidiInputSink& sink, MMRESULT& error) override;

    // The synthesizer behind the devices: its panel, its memory.
    VirtualCS1x& synth() { return *m_synth; }

private:
    std::shared_ptr<VirtualCS1x> m_synth;
    std::shared_ptr<std::atomic<bool>> m_outputOpen;
    std::shared_ptr<std::atomic<bool>> m_inputOpen;
};

std::shared_ptr<VirtualCS1xBackend> makeVirtualCS1xBackend(SimOptions options = {});

} // namespace sim
