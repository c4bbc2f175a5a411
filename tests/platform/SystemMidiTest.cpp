// The system's MIDI through RtMidi: whatever this machine has (an ALSA sequencer or not, a JACK
// server or not), building the backends and listing their devices never fails, and names
// never carry the changing client:port numbers.

#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"

#include <gtest/gtest.h>

#include <regex>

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
