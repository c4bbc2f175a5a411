/*
 * Turns the arguments into a SimProgramOptions in one pass from left to right, starting from the
 * defaults. Small parsers check the numbers, shares and block names, and the first bad argument
 * ends the pass with a platform::Error, so a caller gets a full set of options or none. A repeated
 * option overwrites its earlier value, except --silence, which adds to the list. The faults
 * receiveCorruptShare and lostBlocks have no option here and keep their defaults.
 */
#include "sim/SimCommandLine.h"

#include "platform/Error.h"

#include "cs1x/SysExConstants.h"

#include <charconv>
#include <set>

namespace sim {

namespace {

// Accepts `text` only when the whole of it is a decimal number within `lo` and `hi`, both
// included. "12x" fails because parsing stops before the end, and a number too large for long
// fails through `ec`.
long parseNumber(const std::string& option, const std::string& text, long lo, long hi) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        throw platform::Error(option + ": \"" + text + "\" is not a number from " +
                              std::to_string(lo) + " to " + std::to_string(hi));
    return value;
}

double parseShare(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    // The start value -1 lies outside the range on purpose: for an empty text `used` and the size
    // are both 0, and only the range test then refuses it.
    double value = -1;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Written as a negated range so that "nan", which std::stod can read, is refused too: its
    // comparisons are false.
    if (used != text.size() || !(value >= 0 && value <= 1))
        throw platform::Error(option + ": \"" + text + "\" is not a share from 0 to 1");
    return value;
}

// Splits at the first colon and turns the 1-based number into a 0-based item: "3:layer1" gives
// item 2, index 3. A performance or the edit buffer needs a block name, so "3" alone is refused.
BlockRef parseBlock(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string item = text.substr(0, colon);
    const std::string block = colon == std::string::npos ? "" : text.substr(colon + 1);
    BlockRef ref;
    if (item == "current")
        ref.item = cs1x::ItemCurrent;
    else if (item == "utility")
        ref.item = cs1x::ItemUtility;
    else
        ref.item = static_cast<int>(parseNumber("--silence", item, 1, 128)) - 1;
    static const char* const names[] = {"common", "effect", "controller", "layer1",
                                        "layer2", "layer3", "layer4"};
    // The utility has a single block, so it stands without a name; "utility:common" matches
    // nothing below and ends in the error.
    if (ref.item == cs1x::ItemUtility && block.empty())
        return ref;
    for (int i = 0; i < 7; ++i)
        if (block == names[i] && ref.item != cs1x::ItemUtility) {
            ref.index = i;
            return ref;
        }
    throw platform::Error("--silence: \"" + text +
                          "\" is not ITEM:BLOCK (ITEM 1..128, current or utility; BLOCK common, "
                          "effect, controller or layer1..layer4)");
}

} // namespace

SimProgramOptions parseSimCommandLine(const std::vector<std::string>& args) {
    SimProgramOptions o;
    // SimOptions itself starts at 0, no wire at all; the program runs at cable speed unless --wire
    // says otherwise.
    o.sim.wireBytesPerSecond = MidiWireBytesPerSecond;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Reading goes on after --help, so a wrong argument behind it still throws.
            o.help = true;
            continue;
        }
        // Must list each option handled in the chain below: one missing here is reported as
        // unknown, and one that is only here would swallow its value without effect.
        static const std::set<std::string> withValue = {
            "--system", "--client",  "--port",        "--device",  "--latency",
            "--wire",   "--drop",    "--wrong-block", "--corrupt", "--delay",
            "--seed",   "--silence", "--input-rate"};
        if (!withValue.contains(arg))
            throw platform::Error("unknown argument \"" + arg + "\"");
        if (i + 1 >= args.size())
            throw platform::Error(arg + " needs a value");
        // The increment steps over the value, so the loop goes on with the next option. The value
        // is taken as it stands, even when it begins with "--".
        const std::string& value = args[++i];
        if (arg == "--system") {
            if (value == "alsa")
                o.system = platform::MidiSystem::Alsa;
            else if (value == "jack")
                o.system = platform::MidiSystem::Jack;
            else
                throw platform::Error("--system: \"" + value + "\" is not alsa or jack");
        } else if (arg == "--client") {
            o.client = value;
        } else if (arg == "--port") {
            o.port = value;
        } else if (arg == "--device") {
            if (value == "all")
                o.sim.deviceSetting = cs1x::DeviceSettingAll;
            else if (value == "off")
                o.sim.deviceSetting = cs1x::DeviceSettingOff;
            else
                o.sim.deviceSetting = static_cast<BYTE>(parseNumber("--device", value, 1, 16) - 1);
        } else if (arg == "--latency") {
            o.sim.latencyMs = static_cast<unsigned>(parseNumber(arg, value, 0, 60000));
        } else if (arg == "--wire") {
            if (value == "midi")
                o.sim.wireBytesPerSecond = MidiWireBytesPerSecond;
            else if (value == "unlimited")
                o.sim.wireBytesPerSecond = 0;
            else if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
                o.sim.wireBytesPerSecond =
                    static_cast<unsigned>(parseNumber(arg, value, 1, 10000000));
            else
                throw platform::Error("--wire: \"" + value +
                                      "\" is not midi, unlimited or a number of bytes per second");
        } else if (arg == "--drop") {
            o.sim.faults.dropShare = parseShare(arg, value);
        } else if (arg == "--wrong-block") {
            o.sim.faults.wrongBlockShare = parseShare(arg, value);
        } else if (arg == "--corrupt") {
            o.sim.faults.corruptShare = parseShare(arg, value);
        } else if (arg == "--delay") {
            // "200:0.25" delays a quarter of the dumps by 200 ms, and "200" delays them all:
            // without a colon substr takes the whole text and the share is 1. "200:" is refused,
            // since an empty share is not a number.
            const std::size_t colon = value.find(':');
            o.sim.faults.delayMs =
                static_cast<unsigned>(parseNumber(arg, value.substr(0, colon), 0, 60000));
            o.sim.faults.delayShare =
                colon == std::string::npos ? 1.0 : parseShare(arg, value.substr(colon + 1));
        } else if (arg == "--seed") {
            // The upper bound is the largest std::uint32_t, so the cast keeps the seed whole.
            o.sim.faults.seed = static_cast<std::uint32_t>(parseNumber(arg, value, 0, 4294967295L));
        } else if (arg == "--input-rate") {
            const std::size_t colon = value.find(':');
            // The lower bound is 1 because a rate of 0 switches this fault off in damageReceived.
            o.sim.faults.inputBytesPerSecond =
                static_cast<unsigned>(parseNumber(arg, value.substr(0, colon), 1, 10000000));
            o.sim.faults.inputCorruptShare =
                colon == std::string::npos ? 1.0 : parseShare(arg, value.substr(colon + 1));
        } else if (arg == "--silence") {
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = value.find(',', start);
                // For "1:common,utility" the first comma is at 8, which gives "1:common"; the next
                // round starts at 9 and finds none, and substr cuts the oversized count at the end
                // of the text. An empty entry, as after a trailing comma, makes parseBlock throw.
                o.sim.faults.silentBlocks.push_back(parseBlock(value.substr(start, comma - start)));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        }
    }
    return o;
}

// The defaults and limits are spelled out in the text, not taken from the code: a change to
// SimProgramOptions, to the seed or inputBufferBytes in FaultOptions, or to the ranges above has
// to be made here as well.
std::string simUsage() {
    return "Usage: cs1x-sim [options]\n"
           "A virtual Yamaha CS1x on MIDI ports of the system, for the program to talk to.\n"
           "\n"
           "  --system alsa|jack      MIDI system of the ports (default alsa)\n"
           "  --client NAME           client name (default cs1x-sim)\n"
           "  --port NAME             port name (default \"Virtual CS1x\"); the synthesizer\n"
           "                          listens on \"NAME in\" and sends on \"NAME out\"\n"
           "  --device 1..16|all|off  its device-number setting (default all)\n"
           "  --latency MS            time before an answer starts (default 0)\n"
           "  --wire midi|unlimited|BYTES\n"
           "                          send at the MIDI wire's 3125 bytes/s (default), at once,\n"
           "                          or at BYTES per second (a burst sent at once may overflow\n"
           "                          the MIDI system's buffers)\n"
           "Faults in the bulk dumps it sends, for tests:\n"
           "  --drop SHARE            leave out a share (0..1) of them\n"
           "  --wrong-block SHARE     send another block instead\n"
           "  --corrupt SHARE         change one data byte (the checksum then fails)\n"
           "  --delay MS[:SHARE]      send them (or a share of them) MS later\n"
           "  --seed N                seed of the random choices (default 1)\n"
           "  --silence ITEM:BLOCK,.. never send these blocks; ITEM 1..128, current or utility,\n"
           "                          BLOCK common, effect, controller or layer1..layer4\n"
           "Faults in what it receives:\n"
           "  --input-rate BYTES[:SHARE]\n"
           "                          its input takes BYTES per second and holds 64 more; a\n"
           "                          message that comes faster has one data byte changed (or a\n"
           "                          share of them), so the synthesizer refuses it\n"
           "  --help                  this text\n"
           "\n"
           "Signals: SIGUSR1 starts \"dump all\" at the panel; SIGINT or SIGTERM ends it.\n";
}

} // namespace sim
