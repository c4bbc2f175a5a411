#pragma once
// For tests that need the JACK server of CTest's jackd fixture.

#include "platform/Types.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace testing_support {

// Why the fixture's JACK server is not there (empty when it runs); a test skips with it.
inline std::string jackUnavailableReason() {
    const char* pidfile = std::getenv("LORIMBEL_JACKD_PIDFILE");
    if (!pidfile)
        return "not run under CTest's jackd fixture (LORIMBEL_JACKD_PIDFILE unset)";
    std::ifstream in(pidfile);
    std::string pid;
    if (!(in >> pid) || pid.empty()) {
        std::ifstream log(std::string(pidfile) + ".log");
        std::string why((std::istreambuf_iterator<char>(log)), {});
        return "jackd could not be started here: " + (why.empty() ? "not installed" : why);
    }
    return {};
}

// A JACK client name of this test process alone. libjack names a client's notification socket
// after the client and the user, whatever the server: test processes that run beside each other
// on servers of their own would otherwise take the socket from each other when they open
// clients of the same name at the same moment. Keep `base` short: a device's product name holds
// at most 31 characters ("<base>-<pid>-out:<port> out").
inline std::string uniqueJackName(const std::string& base) {
    return base + "-" + std::to_string(getpid());
}

// Probe number n, a pitch bend on channel 16 (0..16383), as settleJackConnection sends it.
inline std::vector<BYTE> jackProbe(int n) {
    return {0xEF, BYTE(n & 0x7F), BYTE((n >> 7) & 0x7F)};
}
// The number of a probe, or -1 for any other message.
inline int jackProbeNumber(const std::vector<BYTE>& m) {
    return m.size() == 3 && m[0] == 0xEF ? m[1] | m[2] << 7 : -1;
}

// A JACK connection carries data from one of the server's next cycles on; what is sent before
// is lost. Sends numbered probes until one gets through, then waits until the last one sent has
// arrived too (everything sent after a probe that got through gets through, in order), so that
// no probe arrives once this returns. `send(n)` sends jackProbe(n); `latest(ms)` waits up to ms
// for something new to arrive and returns the highest probe number that arrived so far (-1:
// none). False only when nothing arrives at all (the test then fails on its own checks).
inline bool settleJackConnection(const std::function<void(int)>& send,
                                 const std::function<int(int)>& latest) {
    constexpr int kTries = 4000; // a guard against a transport that never connects
    int sent = -1;
    while (sent + 1 < kTries) {
        send(++sent);
        if (latest(50) >= 0)
            break;
    }
    for (int tries = 0; latest(50) < sent; ++tries)
        if (tries == kTries)
            return false;
    return true;
}

} // namespace testing_support
