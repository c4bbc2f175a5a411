#pragma once
// The command line of the cs1x-transfer program, and the raw SysEx files it reads and writes.

#include "cs1x/TPerformanceImage.h"

#include "platform/SystemMidi.h"
#include "platform/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace cs1x {

struct TransferProgramOptions {
    enum class Command { List, Receive, Send, Help };
    Command command = Command::Help;
    std::string port; // a device name, or a part of it that names one input and one output
    std::string file;
    bool utility = false; // receive: the utility block too
    int speed = 100;      // send: the SendSpeed of the pauses (the settings' default)
    int device = 1;       // the synthesizer's device number 1..16
    platform::MidiSystem system = platform::MidiSystem::Alsa;
};

// Reads the arguments (without the program name). Throws platform::Error naming what is wrong.
TransferProgramOptions parseTransferCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string transferUsage();

// The index of the one name in `names` that is `port` or, when none is, the one that contains
// it; nothing when no name or more than one fits.
std::optional<std::size_t> findPort(const std::vector<std::string>& names, const std::string& port);

// The raw SysEx file of a bank: the utility block first (when `withUtility`), then each user
// performance's common, effect, controller and layers 1..4, as complete bulk dumps.
std::vector<BYTE> bankFile(const TBank& bank, const TUtilityImage& utility, bool withUtility);

// The messages of a raw SysEx file, F0 to F7 each. Throws platform::Error when something in it
// is not a complete SysEx message.
std::vector<std::vector<BYTE>> sysExMessages(const std::vector<BYTE>& file);

} // namespace cs1x
