#pragma once
// Where the program's own files are: beside the program, or in the installed share folder.

#include <string>

namespace core {

// The folder of the running program.
std::string programDirectory();
// The path of `name` beside the program or in ../share/lorimbel/; empty when neither has it.
std::string findDataFile(const std::string& name);

} // namespace core
