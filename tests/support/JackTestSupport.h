#pragma once
// For tests that need the JACK server of CTest's jackd fixture.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace testing_support
