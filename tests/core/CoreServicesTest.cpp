// The core's services that the windows used to reach through other windows, without any
// window: the edit buffer sent as it is, as another performance or as a user slot; the current
// performance, a user slot and the utility received; a parameter change; files saved and
// opened; going online and the search; the signals the windows follow; and what an operation
// puts off.

#include "CoreFixture.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/files/SysExFiles.h"
#include "sim/FactoryBanks.h"
#include "smf/TSMF.h"

#include <QTemporaryDir>

#include <cstring>

namespace core_test {
namespace {

using CoreServicesTest = CoreFixture;

cs1x::TPerformanceImage preset(int n) {
    cs1x::TPerformanceImage image{};
    std::memcpy(&image, sim::PresetBankImages[std::size_t(n)].data(), sizeof image);
    return image;
}

TEST_F(CoreServicesTest, AParameterChangeIsWrittenAndReachesTheSynthesizer) {
    start();
    core.Editor().SetCommon(0x53, 70);
    EXPECT_EQ(core.Editor().CommonValue(0x53), 70);
    EXPECT_EQ(synthMemory().edit.controller[0x53 - 0x50], 70);
    core.Editor().CurrentLayer = 3;
    core.Editor().SetLayer(0x12, 99);
    EXPECT_EQ(synthMemory().edit.layers[2][0x12], 99);
}

TEST_F(CoreServicesTest, TheEditBufferGoesOutAsTheCurrentPerformanceOrAsAUserSlot) {
    start();
    engine.SendSpeed = 231;
    current = preset(17);
    int starting = 0, ended = 0;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::currentSendStarting, &listen, [&] { ++starting; });
    QObject::connect(&core, &core::Core::currentSendEnded, &listen, [&] {
        EXPECT_EQ(starting, ended + 1) << "the keyboard's notes were released before";
        ++ended;
    });
    core.SendCurrent();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(sameUserData(current, synthMemory().edit));

    // Another performance goes out in its place; the edit buffer stays.
    const cs1x::TPerformanceImage before = current;
    const cs1x::TPerformanceImage other = preset(40);
    core.SendAsCurrent(other);
    EXPECT_TRUE(sameUserData(other, synthMemory().edit));
    EXPECT_EQ(std::memcmp(&current, &before, sizeof current), 0);

    core.SendCurrentAsUser(70);
    EXPECT_TRUE(sameUserData(current, synthMemory().user[70]));
}

TEST_F(CoreServicesTest, TheCurrentPerformanceAUserSlotAndTheUtilityArriveIntoTheirStores) {
    start();
    backend->synth().withSimulator([](sim::Simulator& s) {
        s.memory().edit = s.memory().user[41];
        s.memory().utility[0x00] = 5;
    });
    ASSERT_TRUE(core.ReceiveCurrent());
    EXPECT_TRUE(sameUserData(current, synthMemory().user[41]));
    EXPECT_EQ(current.Common[6], 0x60) << "current performance address";
    for (auto& slot : bank)
        EXPECT_EQ(std::memcmp(&slot, &initial[0], sizeof slot), 0) << "the bank stays";

    ASSERT_TRUE(core.ReceiveUserToCurrent(9));
    EXPECT_TRUE(sameUserData(current, synthMemory().user[9]));
    EXPECT_EQ(std::memcmp(&bank[9], &initial[0], sizeof bank[9]), 0);

    int utilityChanges = 0;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::utilityChanged, &listen, [&] { ++utilityChanges; });
    ASSERT_TRUE(core.ReceiveUtility());
    EXPECT_EQ(engine.ExpectedCount, 1);
    EXPECT_EQ(cs1x::DumpTransfer::ProgressPercent(engine.ReceivedCount, engine.ExpectedCount), 100);
    EXPECT_EQ(cs1x::dataByte(utility, 0x00), 5);
    EXPECT_EQ(utilityChanges, 1);
    EXPECT_EQ(views.downloadErrors, 0);
}

TEST_F(CoreServicesTest, ItemsSavedToAFileComeBackWhenItIsOpened) {
    start();
    QTemporaryDir folder;
    const std::string path = folder.filePath("items.syx").toStdString();
    bank[3] = preset(3);
    cs1x::dataByte(utility, 0x00) = 7;
    views.file = path;
    ASSERT_TRUE(core.SaveItems({3, cs1x::ItemUtility}, true, cs1x::FileKindAll));
    EXPECT_EQ(core.Files().FileName[0], path) << "the kind's file is remembered";

    bank[3] = initial[0];
    cs1x::dataByte(utility, 0x00) = 0;
    std::vector<int> opened;
    int chosen = -1;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::itemsOpened, &listen,
                     [&](const std::string& file, const std::vector<cs1x::CarriedItem>& items) {
                         EXPECT_EQ(file, path);
                         for (const cs1x::CarriedItem& i : items)
                             opened.push_back(i.item);
                     });
    QObject::connect(&core, &core::Core::userPerformanceChosen, &listen,
                     [&](int p) { chosen = p; });
    ASSERT_TRUE(core.OpenItems(cs1x::FileKindAll, path));
    EXPECT_TRUE(sameUserData(bank[3], sim::PerformanceData::fromImage(sim::PresetBankImages[3])));
    EXPECT_EQ(cs1x::dataByte(utility, 0x00), 7);
    EXPECT_EQ(opened, (std::vector<int>{3, cs1x::ItemUtility}));
    EXPECT_EQ(chosen, 3) << "the lowest performance loaded is selected";
    EXPECT_EQ(views.fileErrors.size(), 0u);

    // A file's performances listed for a tool.
    std::unique_ptr<TSMF> smf = core.OpenSmfFile(cs1x::FileKindBankCompiler, path);
    ASSERT_TRUE(smf);
    cs1x::FileItemLines lines;
    core.ListFileItems(*smf, cs1x::FileKindBankCompiler, lines);
    ASSERT_EQ(lines.size(), 1u);
}

TEST_F(CoreServicesTest, GoingOnlineFindsTheSynthesizerAndOfflineTellsThePlayer) {
    sim::SimOptions options;
    options.deviceSetting = 6;
    start(options);
    std::vector<bool> online;
    std::vector<HMIDIOUT> handles;
    int found = 0;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::onlineChanged, &listen,
                     [&](bool on) { online.push_back(on); });
    QObject::connect(&core, &core::Core::outputHandleChanged, &listen,
                     [&](HMIDIOUT h) { handles.push_back(h); });
    QObject::connect(&core, &core::Core::synthesizerFound, &listen, [&] { ++found; });

    core.CloseMidiPorts();
    EXPECT_FALSE(core.IsOnline());
    EXPECT_EQ(online, std::vector<bool>{false});
    EXPECT_EQ(handles, std::vector<HMIDIOUT>{0}) << "the player stops sending first";

    // Offline, a transfer offers to go online; No leaves it offline.
    EXPECT_FALSE(core.IsOnlineOrGoOnline());
    EXPECT_EQ(views.onlineQuestions, 1);

    // Yes: the ports open and the search tries the numbers until device 7 answers.
    views.goOnline = true;
    EXPECT_TRUE(core.IsOnlineOrGoOnline());
    EXPECT_TRUE(core.IsOnline());
    EXPECT_EQ(DeviceNumber, 6);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(online.back(), true);
    EXPECT_NE(handles.back(), 0);
    EXPECT_EQ(views.searchTexts.front(), "Looking for CS1x...");
    EXPECT_EQ(views.searchTexts.back(), "Trying device number 7");
    EXPECT_TRUE(views.noResponses.empty());
}

// The signals each service sends to the windows that follow it.
struct SignalRow {
    const char* name;
    std::function<void(core::Core&)> action;
    std::vector<std::string> expected;
};

class CoreSignalTable : public CoreFixture, public ::testing::WithParamInterface<SignalRow> {};

TEST_P(CoreSignalTable, TheWindowsAreToldWhatChanged) {
    start();
    std::vector<std::string> told;
    core::Core& c = core;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&c, &core::Core::refreshRequested, &listen,
                     [&](int code) { told.push_back("refresh " + std::to_string(code)); });
    QObject::connect(&c, &core::Core::panelRefreshRequested, &listen,
                     [&] { told.push_back("panel"); });
    QObject::connect(&c, &core::Core::editBufferReplaced, &listen,
                     [&] { told.push_back("replaced"); });
    QObject::connect(&c, &core::Core::editBufferLoaded, &listen, [&] { told.push_back("loaded"); });
    QObject::connect(&c, &core::Core::utilityChanged, &listen, [&] { told.push_back("utility"); });
    QObject::connect(&c, &core::Core::userPerformanceChosen, &listen,
                     [&](int p) { told.push_back("chosen " + std::to_string(p)); });
    QObject::connect(&c, &core::Core::knobShown, &listen, [&](int k, int v) {
        told.push_back("knob " + std::to_string(k) + "=" + std::to_string(v));
    });
    QObject::connect(&c, &core::Core::bankMade, &listen,
                     [&](core::BankMaker maker, const cs1x::TBank&, int count) {
                         told.push_back(std::string(maker == core::BankMaker::Randomizer
                                                        ? "random"
                                                        : "compiled") +
                                        " " + std::to_string(count));
                     });
    QObject::connect(&c, &core::Core::editBufferReloadWanted, &listen,
                     [&] { told.push_back("reload"); });
    QObject::connect(&c, &core::Core::parameterReceived, &listen, [&](int layer, BYTE address) {
        told.push_back("parameter " + std::to_string(layer) + ":" + std::to_string(address));
    });
    const std::uint16_t serial = RefreshSerial;
    GetParam().action(c);
    EXPECT_EQ(told, GetParam().expected);
    if (GetParam().name == std::string("EditBufferReplaced")) {
        EXPECT_EQ(RefreshSerial, std::uint16_t(serial + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CoreSignalTable,
    ::testing::Values(
        SignalRow{"RequestRefresh", [](core::Core& c) { c.RequestRefresh(3); }, {"refresh 3"}},
        SignalRow{"EditBufferReplaced",
                  [](core::Core& c) { c.EditBufferReplaced(); },
                  {"refresh 0", "replaced"}},
        SignalRow{
            "LoadEditBuffer", [](core::Core& c) { c.LoadEditBuffer(c.UserBank()[5]); }, {"loaded"}},
        SignalRow{"RefreshControlPanel", [](core::Core& c) { c.RefreshControlPanel(); }, {"panel"}},
        SignalRow{
            "UtilityImageChanged", [](core::Core& c) { c.UtilityImageChanged(); }, {"utility"}},
        SignalRow{"ChooseUserPerformance",
                  [](core::Core& c) { c.ChooseUserPerformance(12); },
                  {"chosen 12"}},
        SignalRow{"ShowKnob", [](core::Core& c) { c.ShowKnob(3, 90); }, {"knob 3=90"}},
        SignalRow{"BankMade",
                  [](core::Core& c) {
                      c.BankMade(core::BankMaker::BankCompiler, c.UserBank(), 40);
                      c.BankMade(core::BankMaker::Randomizer, c.UserBank(), 128);
                  },
                  {"compiled 40", "random 128"}},
        SignalRow{"ParameterReceived",
                  [](core::Core& c) { c.ParameterReceived(2, 0x12); },
                  {"parameter 2:18"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreServicesTest, APassiveReceiveThatStoredAsksForTheEditBufferAgain) {
    start();
    int reloads = 0;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::editBufferReloadWanted, &listen, [&] { ++reloads; });
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    ASSERT_TRUE(core.ReceiveBulkAll());
    EXPECT_EQ(reloads, 1);
}

TEST_F(CoreServicesTest, FreeingAPortDuringAReceiveWaitsForTheReceiveToEnd) {
    start();
    int idles = 0;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::idle, &listen, [&] { ++idles; });
    TMidiInput* during = nullptr;
    views.onShown = [&] {
        views.onShown = nullptr;
        EXPECT_TRUE(core.Busy());
        core.FreeInputPort();
        during = MidiInPort;
    };
    core.ReceiveCurrent();
    EXPECT_NE(during, nullptr) << "the port the receive listens on stays while it runs";
    EXPECT_TRUE(engine.Cancelled) << "the receive was cancelled";
    EXPECT_EQ(MidiInPort, nullptr) << "and goes once it has ended";
    EXPECT_FALSE(core.Busy());
    EXPECT_EQ(idles, 1);
}

} // namespace
} // namespace core_test
