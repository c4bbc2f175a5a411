#pragma once
// The command line of the cs1x-sim program.

#include "sim/SimOptions.h"

#include "platform/SystemMidi.h"

#include <string>
#include <vector>

namespace sim {

struct SimProgramOptions {
    SimOptions sim;
    platform::MidiSystem system = platform::MidiSystem::Alsa;
    std::string client = "cs1x-sim";
    std::string port = "Virtual CS1x";
    bool help = false;
};

// Reads the arguments (without the program name). Throws platform::Error naming the argument
// that is wrong.
SimProgramOptions parseSimCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string simUsage();

} // namespace sim
