#pragma once
// Internal: the JACK side of VirtualMidiPorts (SystemMidi.h): an input port "<name> in" of the
// client `client` and an output port "<name> out" of the client "<client>-out", for other
// programs to connect to. Each client registers its port before it starts and is closed as a
// whole, never unregistering a port while it runs (see JackMidiBackend.cpp for why).

#include "platform/MidiBackend.h"

#include <memory>
#include <string>

namespace platform::internal {

class JackVirtualPorts {
public:
    // Throws platform::Error when a client or its port cannot be made.
    JackVirtualPorts(const std::string& client, const std::string& name, MidiInputSink& sink);
    // The input goes first, and with it every delivery to the sink.
    ~JackVirtualPorts();
    JackVirtualPorts(const JackVirtualPorts&) = delete;
    JackVirtualPorts& operator=(const JackVirtualPorts&) = delete;

    // Queues one complete message for the output's next period. Waits for room when the queue
    // is full, except on JACK's own thread (a sink that answers what arrives), where a full
    // queue throws platform::Error. One thread at a time.
    void send(const BYTE* bytes, std::size_t length);

private:
    struct Input;
    struct Output;
    std::unique_ptr<Output> m_output;
    std::unique_ptr<Input> m_input;
};

} // namespace platform::internal
