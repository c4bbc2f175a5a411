/*
 * Turns the words of a command line into checked options, finds the port a user named, and
 * translates between stored images and the bytes of a raw SysEx file. Nothing here opens a port or
 * a file: the functions work on their arguments alone and share no state. Bad options and
 * malformed file bytes end in a platform::Error whose text names the offending part, while a port
 * that cannot be settled gives an empty result. Building a file and splitting one are not mirror
 * images, since the split yields whole messages without looking at what they hold.
 */
#include "cs1x/transfer/TransferCommandLine.h"

#include "cs1x/BulkDump.h"
#include "cs1x/SysExConstants.h"

#include "platform/Error.h"

#include <charconv>

namespace cs1x {
namespace {

// The whole text must be one decimal number: "12x" fails because the parse stops before the end,
// and an empty or overflowing text fails through the error code. Both bounds are inclusive.
int numberIn(const std::string& option, const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end || value < low || value > high)
        throw platform::Error(option + " takes a number from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

// The image is taken by value, so BuildBulkDump works on a copy and the caller's const bank stays
// as it was. Only the first `length` bytes it reports go into the file.
template <std::size_t Size>
void appendDump(std::vector<BYTE>& file, TBlockImage<Size> image, BYTE kind, int layer, BYTE low,
                int number) {
    const WORD length = BuildBulkDump(kind, layer, low, number, image);
    file.insert(file.end(), image.begin(), image.begin() + length);
}

} // namespace

// Options may stand before or after the command, so the loop only collects, and whatever depends
// on the command is checked once all arguments are read.
TransferProgramOptions parseTransferCommandLine(const std::vector<std::string>& args) {
    TransferProgramOptions options;
    std::vector<std::string> words;
    bool sawSpeed = false, sawUtility = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw platform::Error(arg + " needs a value");
            // Moves the loop's own index, so the value is not read again as an option or word;
            // "--speed -5" therefore fails on its range, not as an unknown option.
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            // Returns at once, so later arguments are not checked; an error in an earlier one has
            // already been thrown.
            options.command = TransferProgramOptions::Command::Help;
            return options;
        } else if (arg == "--list") {
            // Put in front so that it is found as the command wherever it stood; a second --list
            // or any other word then makes the count differ from one.
            words.insert(words.begin(), "--list");
        } else if (arg == "--utility") {
            options.utility = sawUtility = true;
        } else if (arg == "--speed") {
            options.speed = numberIn(arg, value(), 0, 255);
            sawSpeed = true;
        } else if (arg == "--device") {
            options.device = numberIn(arg, value(), 1, 16);
        } else if (arg == "--system") {
            const std::string& system = value();
            if (system == "alsa")
                options.system = platform::MidiSystem::Alsa;
            else if (system == "jack")
                options.system = platform::MidiSystem::Jack;
            else
                throw platform::Error("--system is alsa or jack, not \"" + system + "\"");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and counts as a word.
            throw platform::Error("unknown option " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty())
        throw platform::Error("nothing to do: give --list, receive or send");
    if (words[0] == "--list") {
        if (words.size() != 1)
            throw platform::Error("--list takes no port or file");
        options.command = TransferProgramOptions::Command::List;
    } else if (words[0] == "receive" || words[0] == "send") {
        if (words.size() != 3)
            throw platform::Error(words[0] + " needs a PORT and a FILE.syx");
        options.command = words[0] == "receive" ? TransferProgramOptions::Command::Receive
                                                : TransferProgramOptions::Command::Send;
        options.port = words[1];
        options.file = words[2];
    } else {
        throw platform::Error("unknown command \"" + words[0] + "\"");
    }
    if (sawSpeed && options.command != TransferProgramOptions::Command::Send)
        throw platform::Error("--speed belongs to send");
    if (sawUtility && options.command != TransferProgramOptions::Command::Receive)
        throw platform::Error("--utility belongs to receive");
    return options;
}

std::string transferUsage() {
    return "Usage:\n"
           "  cs1x-transfer --list [--system alsa|jack]\n"
           "  cs1x-transfer receive PORT FILE.syx [--utility] [--system alsa|jack] "
           "[--device 1..16]\n"
           "  cs1x-transfer send PORT FILE.syx [--speed N] [--system alsa|jack] "
           "[--device 1..16]\n"
           "\n"
           "Backs up the CS1x's user bank (and with --utility its utility settings) into a raw\n"
           "SysEx file by request, or sends such a file back. PORT is a name --list shows, or\n"
           "a part of one that names one input and one output. --speed is the pause setting\n"
           "of the sends (0 slowest, above 230 no pauses; 100 by default), --device the\n"
           "synthesizer's device number (1 by default). Progress goes to stderr; the exit code\n"
           "is 0 only when every block arrived intact (or was sent).\n";
}

// An exact name wins over a partial one: with "CS1x" and "CS1x 2", the port "CS1x" gives index 0,
// while "CS" fits both and gives nothing.
std::optional<std::size_t> findPort(const std::vector<std::string>& names,
                                    const std::string& port) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == port) {
            if (found)
                return std::nullopt;
            found = i;
        }
    // An empty text is contained in every name, so without this stop it would pick the port of a
    // list with a single entry.
    if (found || port.empty())
        return found;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].find(port) != std::string::npos) {
            if (found)
                return std::nullopt;
            found = i;
        }
    return found;
}

std::vector<BYTE> bankFile(const TBank& bank, const TUtilityImage& utility, bool withUtility) {
    std::vector<BYTE> file;
    if (withUtility)
        appendDump(file, utility, AddressUtility, 0, 0, 0);
    for (int p = 0; p < PerformanceCount; ++p) {
        const TPerformanceImage& slot = bank[static_cast<std::size_t>(p)];
        appendDump(file, slot.Common, AddressUser, 0, LowCommon, p);
        appendDump(file, slot.Effect, AddressUser, 0, LowEffect, p);
        appendDump(file, slot.Controller, AddressUser, 0, LowController, p);
        for (int layer = 1; layer <= LayerCount; ++layer)
            appendDump(file, slot.layer(layer), AddressUser, layer, LowCommon, p);
    }
    return file;
}

// Accepts only messages that follow each other without a gap; an empty file gives an empty list.
std::vector<std::vector<BYTE>> sysExMessages(const std::vector<BYTE>& file) {
    std::vector<std::vector<BYTE>> messages;
    std::size_t i = 0;
    while (i < file.size()) {
        if (file[i] != SysExStart)
            throw platform::Error("byte " + std::to_string(i) + " does not start a SysEx message");
        std::size_t end = i + 1;
        // Stops at any byte with the high bit set, so a status byte inside a message is refused
        // below just like a missing end.
        while (end < file.size() && file[end] < 0x80)
            ++end;
        if (end == file.size() || file[end] != SysExEnd)
            throw platform::Error("the SysEx message at byte " + std::to_string(i) +
                                  " is not complete");
        // The end byte belongs to the message, hence the + 1: for F0 01 F7 at byte 0, `end` is 2,
        // three bytes are copied and the next message must start at 3.
        messages.emplace_back(file.begin() + std::ptrdiff_t(i),
                              file.begin() + std::ptrdiff_t(end) + 1);
        i = end + 1;
    }
    return messages;
}

} // namespace cs1x
