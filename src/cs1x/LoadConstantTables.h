#pragma once
// Reading the table file constant.dll at start-up.

#include "cs1x/TConstantTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cs1x {

// The program's tables, filled once at start-up by LoadConstantTables and read for the rest of
// the run. GUI thread.
extern TConstantTables ConstantTables;

// Where the program looks for constant.dll, in order: the directory of the running executable,
// then ../share/lorimbel/ beside it (an installed tree).
std::vector<std::string> constantTablesDirectories();
// The path of constant.dll in the first of `directories` that holds it. Throws ECs1xError
// "'constant.dll' not found." when none does.
std::string findConstantTables(const std::vector<std::string>& directories);

// Reads the table file `fileName` into `tables`. Before each step `errorCode` is set to the
// step's error-location code (501..590, 6000 + i while the extra-bank voices are read, 530..580
// while the tables are assembled), so a failure tells where it happened. Throws EInOutError
// for a file that cannot be read and ECs1xError for corrupt contents; the file is closed in
// every case.
void LoadConstantTables(TConstantTables& tables, const std::string& fileName,
                        std::int32_t& errorCode);
// Finds constant.dll as the program does and reads it into ConstantTables.
void LoadConstantTables(std::int32_t& errorCode);

} // namespace cs1x
