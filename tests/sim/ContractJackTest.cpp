// The contract suite over cs1x-sim on JACK ports, reached through the program's own device
// services. Skips, saying why, when the test fixture's JACK server does not run.

#include "ContractSuite.h"

#include <gtest/gtest.h>

namespace contract {

INSTANTIATE_TEST_SUITE_P(OverJack, ContractTest, ::testing::Values(jackWay()),
                         [](const auto& info) { return info.param.name; });

} // namespace contract
