// The contract suite over cs1x-sim on JACK ports, reached through the program's own device
// services. Skips, saying why, when the test fixture's JACK server does not run.

#include "ContractSuite.h"
#include "SimProcess.h"

#include "cs1x/DumpClassifier.h"

#include <gtest/gtest.h>

#include <csignal>

namespace contract {

INSTANTIATE_TEST_SUITE_P(OverJack, ContractTest, ::testing::Values(jackWay()),
                         [](const auto& info) { return info.param.name; });

// The program itself: SIGUSR1 starts the panel's "dump all", which arrives whole at a tenth of
// the MIDI wire's time; SIGTERM ends it cleanly.
TEST(SimProgramOverJack, DumpAllOnSignalThenEndsOnTerm) {
    std::string skip;
    testsupport::SimProcess* process = nullptr;
    auto c = connectSimOverJack({}, {"--wire", "31250"}, skip, &process);
    if (!c)
        GTEST_SKIP() << skip;
    process->signal(SIGUSR1);
    std::vector<Bytes> received;
    while (received.size() < 898) {
        auto m = c->next(5000);
        if (!m)
            break;
        received.push_back(std::move(*m));
    }
    ASSERT_EQ(received.size(), 898u);
    EXPECT_TRUE(cs1x::isBulkDumpAnnouncement(received[0]));
    for (std::size_t n = 1; n < 897; ++n) {
        const auto block = cs1x::classifyBulkDump(received[n]);
        ASSERT_TRUE(block) << n;
        EXPECT_EQ(block->item, static_cast<int>((n - 1) / 7));
        EXPECT_EQ(block->index(), static_cast<int>((n - 1) % 7));
    }
    EXPECT_EQ(cs1x::classifyBulkDump(received[897]),
              (cs1x::DumpBlock{129, cs1x::BlockKind::Utility, 0}));
    process->signal(SIGTERM);
    EXPECT_EQ(process->waitForExit(5000), 0) << process->output();
}

} // namespace contract
