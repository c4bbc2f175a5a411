#pragma once
// Performances for the bank compiler's tests: named, in a category, and with data bytes marked
// so that every block of one can be told apart from those of another.

#include "cs1x/BulkDump.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/TPerformanceImage.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A performance named `name` (padded to 8) in category `category`, its other data bytes
// marked with `seed`.
inline cs1x::TPerformanceImage markedPerformance(const std::string& name, BYTE category,
                                                 BYTE seed) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    for (std::size_t k = 0; k < cs1x::NameLength; ++k)
        cs1x::dataByte(p.Common, k) = BYTE(k < name.size() ? name[k] : ' ');
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = category;
    cs1x::dataByte(p.Common, 20) = BYTE(seed & 0x7F);
    cs1x::dataByte(p.Effect, 3) = BYTE(seed & 0x7F);
    cs1x::dataByte(p.Controller, 2) = BYTE(seed & 0x7F);
    for (int l = 1; l <= 4; ++l)
        cs1x::dataByte(p.layer(l), 5) = BYTE((seed + l) & 0x7F);
    return p;
}

// A performance with the user performance number it is stored under in a file.
using NumberedPerformance = std::pair<cs1x::TPerformanceImage, int>;

// The seven bulk dumps of a performance addressed as user performance `number`, device 0.
inline std::vector<std::vector<BYTE>> userDumps(cs1x::TPerformanceImage p, int number) {
    std::vector<std::vector<BYTE>> dumps;
    auto dump = [&](std::span<BYTE> image, int layer, BYTE low) {
        const WORD length = cs1x::BuildBulkDump(cs1x::AddressUser, layer, low, number, image, 0);
        dumps.emplace_back(image.begin(), image.begin() + length);
    };
    dump(p.Common, 0, cs1x::LowCommon);
    dump(std::span<BYTE>(p.Effect).first(cs1x::UserEffectImageSize), 0, cs1x::LowEffect);
    dump(p.Controller, 0, cs1x::LowController);
    for (int l = 1; l <= 4; ++l)
        dump(p.layer(l), l, 0);
    return dumps;
}

// A raw SysEx file of the performances' dumps, one after another.
inline void writeSyxFile(const std::string& path, const std::vector<NumberedPerformance>& list) {
    std::ofstream file(path, std::ios::binary);
    for (const auto& [performance, number] : list)
        for (const auto& dump : userDumps(performance, number))
            file.write(reinterpret_cast<const char*>(dump.data()), std::streamsize(dump.size()));
}

// A Standard MIDI File of one track: a marker before each performance, then its dumps.
inline void writeMidFile(const std::string& path, const std::vector<NumberedPerformance>& list) {
    TSMF smf(0, 120);
    auto track = std::make_unique<TTrack>();
    track->AddTempo(0, 120);
    for (const auto& [performance, number] : list) {
        track->AddMarker(0, std::to_string(number + 1));
        for (const auto& dump : userDumps(performance, number))
            track->AddSysEx(10, dump.data(), std::uint32_t(dump.size()));
    }
    smf.AddTrack(std::move(track));
    smf.SaveToFile(path);
}

} // namespace testing_support
