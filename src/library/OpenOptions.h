#pragma once
// How opening the library treats another program that holds it locked.

#include <chrono>

namespace library {

struct OpenOptions {
    // How long opening waits for the lock to go before it leaves the library off for this run
    // (the file stays as it is).
    std::chrono::milliseconds lockWait{30000};
};

} // namespace library
