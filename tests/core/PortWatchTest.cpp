// The core's watch over its ports, on the virtual CS1x behind a backend whose ports the test
// takes away and gives back, as a MIDI system reports a device pulled out and plugged in: the
// program disconnected at once, an operation cancelled and told why, the ports back by their
// names, the synthesizer asked, the edit buffer sent again only when the synthesizer does not
// hold it (asked first when the setting says so), a synthesizer that does not answer tried
// again, and a user who went offline left so.

#include "CoreFixture.h"

#include "core/PortWatch.h"

#include <atomic>

namespace core_test {
namespace {

// The virtual CS1x's two devices under another name, present or not. An open device counts as
// connected while the ports are present and have not gone since it opened (a port that comes
// back is another port: what was open on the old one stays dead).
class VanishingBackend final : public platform::MidiBackend {
public:
    explicit VanishingBackend(std::shared_ptr<sim::VirtualCS1xBackend> inner)
        : m_inner(std::move(inner)) {}

    static constexpr const char* Name = "Replug Synth";

    // Takes the ports away or gives them back, and tells the program as a MIDI system does.
    void setPresent(bool present) {
        if (!present)
            m_state->generation.fetch_add(1);
        m_state->present.store(present);
        platform::announcePortChange(platform::PortsChanged);
    }

    std::vector<std::string> outputNames() override { return names(); }
    std::vector<std::string> inputNames() override { return names(); }
    std::unique_ptr<platform::MidiOutputDevice> openOutput(std::size_t index,
                                                           MMRESULT& error) override {
        if (!m_state->present.load()) {
            error = MIDIERR_NODEVICE;
            return nullptr;
        }
        auto device = m_inner->openOutput(index, error);
        return device ? std::make_unique<Output>(std::move(device), m_state) : nullptr;
    }
    std::unique_ptr<platform::MidiInputDevice>
    openInput(std::size_t index, platform::MidiInputSink& sink, MMRESULT& error) override {
        if (!m_state->present.load()) {
            error = MIDIERR_NODEVICE;
            return nullptr;
        }
        auto device = m_inner->openInput(index, sink, error);
        return device ? std::make_unique<Input>(std::move(device), m_state) : nullptr;
    }

private:
    struct State {
        std::atomic<bool> present{true};
        std::atomic<unsigned> generation{0};
    };
    // Whether a device opened at `generation` is still joined.
    struct Joined {
        std::shared_ptr<State> state;
        unsigned generation;
        bool operator()() const {
            return state->present.load() && state->generation.load() == generation;
        }
    };
    class Output final : public platform::MidiOutputDevice {
    public:
        Output(std::unique_ptr<platform::MidiOutputDevice> inner, std::shared_ptr<State> state)
            : m_inner(std::move(inner)), m_joined{state, state->generation.load()} {}
        MMRESULT send(const BYTE* bytes, std::size_t length) noexcept override {
            // A device that is gone takes nothing.
            return m_joined() ? m_inner->send(bytes, length) : MMRESULT(MMSYSERR_NOERROR);
        }
        unsigned wireBytesPerSecond() const noexcept override {
            return m_inner->wireBytesPerSecond();
        }
        std::size_t maxChunk() const noexcept override { return m_inner->maxChunk(); }
        bool idle() const noexcept override { return m_inner->idle(); }
        std::size_t drain() noexcept override { return m_inner->drain(); }
        bool connected() const noexcept override { return m_joined(); }

    private:
        std::unique_ptr<platform::MidiOutputDevice> m_inner;
        Joined m_joined;
    };
    class Input final : public platform::MidiInputDevice {
    public:
        Input(std::unique_ptr<platform::MidiInputDevice> inner, std::shared_ptr<State> state)
            : m_inner(std::move(inner)), m_joined{state, state->generation.load()} {}
        bool connected() const noexcept override { return m_joined(); }

    private:
        std::unique_ptr<platform::MidiInputDevice> m_inner;
        Joined m_joined;
    };

    std::vector<std::string> names() const {
        if (!m_state->present.load())
            return {};
        return {Name};
    }

    std::shared_ptr<sim::VirtualCS1xBackend> m_inner;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class PortWatchTest : public CoreFixture {
protected:
    // The core online on the vanishing ports of a virtual CS1x with `options`.
    void startOnline(sim::SimOptions options = {}) {
        backend = sim::makeVirtualCS1xBackend(options);
        ports = std::make_shared<VanishingBackend>(backend);
        platform::addMidiBackend(ports);
        core.SetTransferView(&views);
        core.SetFileView(&views);
        core.SetOnlineView(&views);
        core.CreateInputPort();
        core.CreateOutputPort();
        MidiInPort->SetDeviceID(0);
        MidiOutPort->SetDeviceID(0);
        DeviceNumber = 0;
        AutoFindDevice = false;
        QObject::connect(&core, &core::Core::connectionChanged,
                         [this](core::Connection state, const std::string& reason) {
                             states.push_back(state);
                             reasons.push_back(reason);
                         });
        QObject::connect(&core, &core::Core::connectionNoted,
                         [this](const std::string& line) { notes.push_back(line); });
        ASSERT_TRUE(core.OpenMidiPorts());
        ASSERT_EQ(core.ConnectionState(), core::Connection::Online);
    }
    void TearDown() override {
        CoreFixture::TearDown();
        if (ports)
            platform::removeMidiBackend(ports.get());
    }

    bool waitFor(core::Connection state) {
        return testing_support::pumpUntil([&] { return core.ConnectionState() == state; }, 10000);
    }
    bool synthHoldsEditBuffer() {
        const auto* bytes = reinterpret_cast<const BYTE*>(&core.EditBuffer());
        return synthMemory().edit ==
               sim::PerformanceData::fromImage(std::span<const BYTE, 319>(bytes, 319));
    }

    std::shared_ptr<VanishingBackend> ports;
    std::vector<core::Connection> states;
    std::vector<std::string> reasons, notes;
};

TEST_F(PortWatchTest, APortThatGoesIsShownAtOnceAndComesBackWithTheEditsTheSynthMissed) {
    startOnline();
    ASSERT_FALSE(HasFatalFailure());
    ports->setPresent(false);
    ASSERT_TRUE(waitFor(core::Connection::Disconnected));
    EXPECT_FALSE(core.IsOnline());
    EXPECT_EQ(MidiOutPort->Handle, 0) << "sends go nowhere while the port is gone";
    EXPECT_EQ(reasons.back(), "Disconnected: the MIDI port \"Replug Synth\" and \"Replug Synth\" "
                              "went away; waiting for it");
    EXPECT_EQ(core.Watch().MissingPort(), "\"Replug Synth\" and \"Replug Synth\"");
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "The MIDI port \"Replug Synth\" and \"Replug Synth\" went away");
    EXPECT_TRUE(views.cancelled.empty()) << "nothing ran, so nothing is reported";

    // Edits made while the synthesizer cannot hear them.
    core.Editor().SetCommon(0x16, 21);
    core.Editor().SetCommon(0x17, 42);
    EXPECT_FALSE(synthHoldsEditBuffer());
    ports->setPresent(true);
    ASSERT_TRUE(waitFor(core::Connection::Online));
    EXPECT_TRUE(core.IsOnline());
    EXPECT_EQ(views.resendQuestions, 0) << "AskBeforeResend is off";
    EXPECT_TRUE(synthHoldsEditBuffer());
    EXPECT_EQ(notes.back(),
              "Reconnected to the CS1x (device number 1), the edit buffer sent again");
    EXPECT_EQ(reasons.back(), "");
    // Disconnected, reconnecting, online: in that order.
    const std::vector<core::Connection> tail(states.end() - 3, states.end());
    EXPECT_EQ(tail, (std::vector<core::Connection>{core::Connection::Disconnected,
                                                   core::Connection::Reconnecting,
                                                   core::Connection::Online}));
}

TEST_F(PortWatchTest, WhatTheSynthKeptIsNotSentAgainAndTheSettingAsksFirst) {
    struct Row {
        bool editWhileGone;
        bool ask;
        bool answer;
        int questions;
        bool synthHoldsIt;
        const char* ending;
    };
    for (Row row : {Row{false, false, true, 0, true, "its current performance is the edit buffer"},
                    Row{false, true, true, 0, true, "its current performance is the edit buffer"},
                    Row{true, true, true, 1, true, "the edit buffer sent again"},
                    Row{true, true, false, 1, false, "the edit buffer not sent"}}) {
        SCOPED_TRACE(row.ending);
        if (!ports) {
            startOnline();
            ASSERT_FALSE(HasFatalFailure());
            // Both start with the same performance.
            core.SendCurrent();
            ASSERT_TRUE(synthHoldsEditBuffer());
        }
        core.AskBeforeResend = row.ask;
        views.resend = row.answer;
        views.resendQuestions = 0;
        ports->setPresent(false);
        ASSERT_TRUE(waitFor(core::Connection::Disconnected));
        if (row.editWhileGone)
            core.Editor().SetCommon(0x18, BYTE(row.questions + (row.answer ? 60 : 70)));
        ports->setPresent(true);
        ASSERT_TRUE(waitFor(core::Connection::Online));
        EXPECT_EQ(views.resendQuestions, row.questions);
        EXPECT_EQ(synthHoldsEditBuffer(), row.synthHoldsIt);
        EXPECT_NE(notes.back().find(row.ending), std::string::npos) << notes.back();
        // The next row starts with the synthesizer holding the editor's buffer.
        if (!row.synthHoldsIt)
            core.SendCurrent();
    }
}

TEST_F(PortWatchTest, AnOperationUnderWayIsCancelledAndToldWhyOnceItHasEnded) {
    startOnline();
    ASSERT_FALSE(HasFatalFailure());
    // The port goes as soon as the bank send shows.
    views.onShown = [this] {
        views.onShown = nullptr;
        ports->setPresent(false);
    };
    EXPECT_FALSE(core.SendItems(core::ItemSet::UserBank()));
    EXPECT_FALSE(core.Busy());
    EXPECT_EQ(core.ConnectionState(), core::Connection::Disconnected);
    ASSERT_EQ(views.cancelled.size(), 1u);
    EXPECT_EQ(views.cancelled[0],
              "The MIDI port \"Replug Synth\" and \"Replug Synth\" went away: what was being sent "
              "or received was cancelled. Lorimbel reconnects when the port is back.");
    ports->setPresent(true);
    ASSERT_TRUE(waitFor(core::Connection::Online));
    EXPECT_TRUE(synthHoldsEditBuffer());
}

TEST_F(PortWatchTest, ASynthThatDoesNotAnswerIsTriedAgainWithThePortsClosedMeanwhile) {
    startOnline();
    ASSERT_FALSE(HasFatalFailure());
    ports->setPresent(false);
    ASSERT_TRUE(waitFor(core::Connection::Disconnected));
    // Its device setting "Off": it takes no SysEx and answers none.
    backend->synth().withSimulator(
        [](sim::Simulator& s) { s.memory().utility[cs1x::UtilityDeviceNumber] = 17; });
    ports->setPresent(true);
    ASSERT_TRUE(testing_support::pumpUntil(
        [this] {
            return !reasons.empty() && reasons.back().find("does not answer") != std::string::npos;
        },
        10000));
    EXPECT_EQ(core.ConnectionState(), core::Connection::Disconnected);
    EXPECT_FALSE(core.IsOnline());
    EXPECT_EQ(reasons.back(),
              "Disconnected: the CS1x does not answer on \"Replug Synth\"; trying again");
    // Switched to "All": the next look finds it.
    backend->synth().withSimulator([](sim::Simulator& s) {
        s.memory().utility[cs1x::UtilityDeviceNumber] = cs1x::DeviceSettingAll;
    });
    core.Watch().Check();
    ASSERT_TRUE(waitFor(core::Connection::Online));
    EXPECT_TRUE(synthHoldsEditBuffer());
}

TEST_F(PortWatchTest, OfflineByTheUserIsNotReconnectedAndOnlineAgainWorksAsAlways) {
    startOnline();
    ASSERT_FALSE(HasFatalFailure());
    ports->setPresent(false);
    ASSERT_TRUE(waitFor(core::Connection::Disconnected));
    core.CloseMidiPorts();
    EXPECT_EQ(core.ConnectionState(), core::Connection::Offline);
    ports->setPresent(true);
    core.Watch().Check();
    testing_support::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(core.ConnectionState(), core::Connection::Offline);
    EXPECT_FALSE(core.IsOnline());
    // The port kept its device by name: going online finds it.
    EXPECT_EQ(MidiInPort->ProductName, VanishingBackend::Name);
    EXPECT_TRUE(core.OpenMidiPorts());
    EXPECT_EQ(core.ConnectionState(), core::Connection::Online);
}

} // namespace
} // namespace core_test
