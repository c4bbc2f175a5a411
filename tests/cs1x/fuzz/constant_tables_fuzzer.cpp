// Fuzz target: LoadConstantTables on any file contents. A file either loads into complete
// tables or fails with the loader's own exceptions; nothing else may happen. Inputs whose
// length header is wrong get the right one put in front, so that the fuzzer reaches the steps
// behind the length check.

#include "cs1x/ECs1xError.h"
#include "cs1x/EInOutError.h"
#include "cs1x/LoadConstantTables.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The file each input is written to; removed when the run ends.
struct ScratchFile {
    std::string path = "/tmp/lorimbel-fuzz-constant-" + std::to_string(::getpid()) + ".dll";
    ~ScratchFile() { std::remove(path.c_str()); }
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    const std::string& file = scratch.path;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    const bool hasHeader = size >= 4 && (data[0] | (data[1] << 8) | (data[2] << 16) |
                                         (std::uint32_t(data[3]) << 24)) == size;
    if (!hasHeader) {
        const auto total = static_cast<std::uint32_t>(size + 4);
        const std::uint8_t header[4] = {std::uint8_t(total), std::uint8_t(total >> 8),
                                        std::uint8_t(total >> 16), std::uint8_t(total >> 24)};
        std::fwrite(header, 1, 4, f);
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto tables = std::make_unique<cs1x::TConstantTables>();
    std::int32_t code = 0;
    try {
        cs1x::LoadConstantTables(*tables, file, code);
    } catch (const cs1x::EInOutError&) {
        return 0;
    } catch (const cs1x::ECs1xError&) {
        return 0;
    }
    // Loaded: every table is whole, and every extra-bank voice has a program of the lists.
    for (int l = 0; l < cs1x::VoiceListCount; ++l)
        check(tables->VoiceLists[static_cast<std::size_t>(l)].size() == (l == 12 ? 6u : 128u));
    check(tables->BaseVoiceList.size() == 128 && tables->ControllerNames.size() == 96 &&
          tables->Bank44Overlay.size() == 128);
    std::size_t voices = 0;
    for (int b = 1; b <= cs1x::ExtraBankCount; ++b) {
        const auto& bank = tables->ExtraBanks[static_cast<std::size_t>(b - 1)];
        voices += bank.size();
        for (std::size_t i = 0; i < bank.size(); ++i) {
            try {
                const int p = tables->GetExtraBankNr(b, static_cast<int>(i));
                check(p >= 1 && p <= 127);
            } catch (const cs1x::ECs1xError&) {
                check(b != cs1x::ExtraBankCount); // bank 44 was checked while loading
            }
        }
    }
    check(voices == cs1x::ExtraVoiceCount);
    for (const auto& set : tables->VariParamSets)
        for (const auto& p : set)
            check(p.Name.size() <= cs1x::VariNameLength);
    return 0;
}
