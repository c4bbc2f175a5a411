#pragma once
// Reads the text tables of data/constant into the contents of the table file and the factory
// user bank of the virtual synthesizer. Every fault names the file and line.

#include "cs1x/ConstantTablesWriter.h"

#include <string>

namespace mkconstant {

struct Tables {
    cs1x::ConstantTablesContent content;
    cs1x::TBank factoryUserBank{};
};

// Reads every table of `directory`. Throws TableError.
Tables readTables(const std::string& directory);

} // namespace mkconstant
