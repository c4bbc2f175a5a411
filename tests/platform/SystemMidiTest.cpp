// The system's MIDI through RtMidi: whatever this machine has (an ALSA sequencer or not, a JACK
// server or not), building the backends and listing their devices never fails, and names
// never carry the changing client:port numbers.

#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <utility>

TEST(SystemMidi, BackendsListWithoutErrorsAndWithoutPortNumbers) {
    const std::regex numbers(R"(\s\d+:\d+$)");
    for (auto system : {platform::MidiSystem::Alsa, platform::MidiSystem::Jack}) {
        auto backend = platform::makeSystemMidiBackend(system);
        ASSERT_NE(backend, nullptr);
        std::vector<std::string> names;
        ASSERT_NO_THROW(names = backend->outputNames());
        for (const auto& n : names)
            EXPECT_FALSE(std::regex_search(n, numbers)) << n;
        ASSERT_NO_THROW(names = backend->inputNames());
        for (const auto& n : names)
            EXPECT_FALSE(std::regex_search(n, numbers)) << n;
        MMRESULT error = 0;
        EXPECT_EQ(backend->openOutput(100000, error), nullptr);
        EXPECT_EQ(error, MMSYSERR_BADDEVICEID);
    }
}

// The names that are shown and stored lose what changes when a device is plugged in again.
TEST(SystemMidi, PortNamesKeepOnlyWhatStaysWhenADeviceIsPluggedInAgain) {
    const std::pair<const char*, const char*> cases[] = {
        {"CS1x:CS1x MIDI 1 20:0", "CS1x:CS1x MIDI 1"},
        {"CS1x:CS1x MIDI 1 24:0", "CS1x:CS1x MIDI 1"},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"a2j:CS1x [20] (capture): CS1x MIDI 1", "a2j:CS1x (capture): CS1x MIDI 1"},
        {"system:midi_capture_1", "system:midi_capture_1"},
        {"cs1x-sim:Virtual CS1x in", "cs1x-sim:Virtual CS1x in"},
        // Numbers that are part of the name stay.
        {"Synth 2:Port 10", "Synth 2:Port 10"},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(platform::systemPortName(raw), shown) << raw;
}

// ALSA when it is there, JACK when only JACK runs, the setting when both are.
TEST(SystemMidi, TheSystemUsedFollowsWhatRunsAndTheSetting) {
    using platform::MidiSystem;
    using platform::MidiSystemChoice;
    struct Case {
        MidiSystemChoice choice;
        bool alsa, jack;
        std::optional<MidiSystem> used;
    };
    const Case cases[] = {
        {MidiSystemChoice::Automatic, true, true, MidiSystem::Alsa},
        {MidiSystemChoice::Alsa, true, true, MidiSystem::Alsa},
        {MidiSystemChoice::Jack, true, true, MidiSystem::Jack},
        {MidiSystemChoice::Automatic, true, false, MidiSystem::Alsa},
        {MidiSystemChoice::Jack, true, false, MidiSystem::Alsa},
        {MidiSystemChoice::Automatic, false, true, MidiSystem::Jack},
        {MidiSystemChoice::Alsa, false, true, MidiSystem::Jack},
        {MidiSystemChoice::Automatic, false, false, std::nullopt},
        {MidiSystemChoice::Jack, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::chooseMidiSystem(c.choice, c.alsa, c.jack), c.used)
            << int(c.choice) << " alsa " << c.alsa << " jack " << c.jack;

    const std::pair<const char*, MidiSystemChoice> settings[] = {
        {"JACK", MidiSystemChoice::Jack},       {"jack", MidiSystemChoice::Jack},
        {" Jack ", MidiSystemChoice::Jack},     {"ALSA", MidiSystemChoice::Alsa},
        {"alsa", MidiSystemChoice::Alsa},       {"", MidiSystemChoice::Automatic},
        {"pulse", MidiSystemChoice::Automatic},
    };
    for (const auto& [text, choice] : settings)
        EXPECT_EQ(platform::midiSystemChoice(text), choice) << text;
}
