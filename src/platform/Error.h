#pragma once
// The program's one exception family. Every failure the program reports carries its exact
// message text; the classes the modules derive from it say where it came from.

#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace platform
