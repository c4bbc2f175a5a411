#include "FactorySource.h"

#include "TsvTable.h"

#include <cstring>
#include <fstream>

namespace mkconstant {

namespace {

void writeBank(std::ofstream& out, const char* name, const cs1x::TBank& bank) {
    out << "const std::array<std::array<BYTE, 319>, 128> " << name << " = {{\n";
    for (const cs1x::TPerformanceImage& p : bank) {
        BYTE bytes[sizeof p];
        std::memcpy(bytes, &p, sizeof p);
        out << "    {{";
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            out << (i % 24 == 0 ? "\n      " : " ") << static_cast<int>(bytes[i]) << ",";
        out << "}},\n";
    }
    out << "}};\n\n";
}

} // namespace

void writeFactorySource(const std::string& fileName, const cs1x::TBank& presets,
                        const cs1x::TBank& factoryUser) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        throw TableError(fileName + ": cannot be written");
    out << "// Made by mkconstant from data/constant: do not edit.\n"
           "#include \"sim/FactoryBanks.h\"\n\n"
           "namespace sim {\n\n";
    writeBank(out, "PresetBankImages", presets);
    writeBank(out, "FactoryUserBankImages", factoryUser);
    out << "} // namespace sim\n";
    out.close();
    if (!out)
        throw TableError(fileName + ": cannot be written");
}

} // namespace mkconstant
