// The contract suite over the plain simulator object and the built-in device pair.

#include "ContractSuite.h"

#include <gtest/gtest.h>

namespace contract {

INSTANTIATE_TEST_SUITE_P(InProcess, ContractTest, ::testing::Values(fixtureWay(), deviceWay()),
                         [](const auto& info) { return info.param.name; });

} // namespace contract
