#pragma once
// Where the program stands with the synthesizer's ports.

namespace core {

enum class Connection {
    Offline,      // the ports are closed because the user (or going online) left them so
    Online,       // both ports open, the synthesizer answered
    Disconnected, // a port in use went away (or the MIDI system): waiting for it to come back
    Reconnecting, // it is back: the ports open again and the synthesizer is asked
};

} // namespace core
