#pragma once
// Test seam of start-up and shut-down: called with the error-location code before each step
// runs, so a test can make any numbered step fail and check the report.

#include <functional>

namespace core {

struct StartupSeam {
    std::function<void(int startupCode)> beforeWindowStep;
    std::function<void(int initCode)> beforeInitStep;
    std::function<void(int closeCode)> beforeCloseStep;
};

// The seam in use; empty functions in a normal run.
StartupSeam& startupSeam();

} // namespace core
