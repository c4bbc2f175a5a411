#pragma once
// The text filters by which port names are stored and matched.

#include <string>

namespace shell {

// `s` with only blanks, digits and the letters A-Z, a-z kept.
std::string FilterChars(const std::string& s);
// `s` without blanks.
std::string RemoveSpaces(const std::string& s);
// A port name as stored names are compared: filtered, without blanks, in lower case.
std::string portNameKey(const std::string& name);

} // namespace shell
