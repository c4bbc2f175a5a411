// mkconstant: builds the table file constant.dll from the text tables in data/constant, and
// optionally the factory banks of the virtual CS1x as a C++ source.
//
//   mkconstant --tables DIR --out FILE [--factory-source FILE]

#include "FactorySource.h"
#include "TableReader.h"
#include "TsvTable.h"

#include "cs1x/ConstantTablesWriter.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

int usage() {
    std::fputs("usage: mkconstant --tables DIR --out FILE [--factory-source FILE]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string tables, outFile, factorySource;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (arg == "--tables")
            tables = argv[++i];
        else if (arg == "--out")
            outFile = argv[++i];
        else if (arg == "--factory-source")
            factorySource = argv[++i];
        else
            return usage();
    }
    if (tables.empty() || (outFile.empty() && factorySource.empty()))
        return usage();
    try {
        const mkconstant::Tables t = mkconstant::readTables(tables);
        if (!outFile.empty())
            cs1x::writeConstantTables(t.content, outFile);
        if (!factorySource.empty())
            mkconstant::writeFactorySource(factorySource, t.content.PresetBank, t.factoryUserBank);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkconstant: %s\n", e.what());
        if (!outFile.empty())
            std::remove(outFile.c_str());
        return 1;
    }
    return 0;
}
