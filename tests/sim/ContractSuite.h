#pragma once
// One contract suite for every way of reaching a virtual CS1x: the plain object of the test
// fixtures, the built-in device pair, and the cs1x-sim program over JACK. Each way provides a
// connection that sends the program's messages and takes the synthesizer's.

#include "platform/Types.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace contract {

using Bytes = std::vector<BYTE>;

// How the synthesizer is set up for a case.
struct SynthSetup {
    std::optional<BYTE> deviceSetting; // unset: the factory setting ("All")
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual void send(const Bytes& message) = 0;
    // The next message from the synthesizer, waiting at most `timeoutMs`.
    virtual std::optional<Bytes> next(int timeoutMs) = 0;
    // How long silence must last to count as no answer.
    virtual int quietMs() const = 0;
};

struct Way {
    std::string name;
    // A connection to a fresh synthesizer; nullptr with `skip` set when this way cannot run here.
    std::function<std::unique_ptr<Connection>(const SynthSetup&, std::string& skip)> connect;
};

// Failure reports name the way.
inline void PrintTo(const Way& way, std::ostream* os) {
    *os << way.name;
}

// The in-process ways.
Way fixtureWay();
Way deviceWay();
// cs1x-sim on JACK ports.
Way jackWay();

} // namespace contract

namespace testsupport {
class SimProcess;
}

namespace contract {

// cs1x-sim on JACK ports, started with `extraArgs` as well; `process` (when given) is set to the
// child process, which the connection owns.
std::unique_ptr<Connection> connectSimOverJack(const SynthSetup& setup,
                                               const std::vector<std::string>& extraArgs,
                                               std::string& skip,
                                               testsupport::SimProcess** process);

// The suite's fixture; each program that runs the suite instantiates it with its ways.
class ContractTest : public ::testing::TestWithParam<Way> {
protected:
    // A connection for `setup`, or nullptr with skipReason set.
    std::unique_ptr<Connection> connect(const SynthSetup& setup = {});
    std::string skipReason;
};

} // namespace contract
