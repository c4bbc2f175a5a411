/*
 * Builds the inputs that tests share: filled constant tables and a throwaway folder. The table
 * entries are computed from their own indices, so a reader that mixes up two lists or shifts an
 * entry returns visibly wrong text or numbers. The tables are filled in one pass and returned by
 * value, with the preset dumps closed last because they cover bytes set before. The folder lives
 * exactly as long as its object.
 */
#include "SampleTables.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace testsupport {

using namespace cs1x;

ConstantTablesContent sampleContent() {
    ConstantTablesContent c;
    for (int s = 0; s < VariParamSetCount; ++s)
        for (int k = 0; k < VariParamCount; ++k) {
            TVariParam& p =
                c.VariParamSets[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)];
            p.Name = "set" + std::to_string(s + 1) + " param" + std::to_string(k + 1);
            p.Min = static_cast<std::int16_t>(-k);
            // Sets lie 1000 apart and parameters 1 apart, so set 3's fifth parameter (s = 2, k =
            // 4) gets -4 to 2004.
            p.Max = static_cast<std::int16_t>(1000 * s + k);
            p.Display = static_cast<BYTE>(k + 1);
        }
    for (int k = 0; k < ValueNameListCount; ++k)
        for (int i = 0; i < ValueNameListSizes[static_cast<std::size_t>(k)]; ++i)
            c.ValueNameLists[static_cast<std::size_t>(k)].push_back(std::to_string(k + 1) + "." +
                                                                    std::to_string(i));
    for (int l = 0; l < VoiceListCount; ++l)
        for (int i = 0; i < (l == DrumVoiceList ? DrumVoiceCount : PerformanceCount); ++i)
            c.VoiceNames[static_cast<std::size_t>(l)].push_back("v" + std::to_string(l) + "." +
                                                                std::to_string(i));
    int voices = 0;
    for (int b = 1; b <= 25; ++b) {
        c.ExtraBankSizes[static_cast<std::size_t>(b - 1)] = static_cast<BYTE>(b);
        voices += b;
    }
    // Banks 1 to 25 take 1 + 2 + ... + 25 = 325 voices. Bank 26 takes the remainder, so the sizes
    // add up to ExtraVoiceCount.
    c.ExtraBankSizes[25] = static_cast<BYTE>(ExtraVoiceCount - voices);
    int k = 0;
    for (int b = 1; b <= ExtraBankCount; ++b)
        for (int i = 0; i < c.ExtraBankSizes[static_cast<std::size_t>(b - 1)]; ++i, ++k) {
            // k runs on across the banks while i restarts in each. The program stays within 1 to
            // 127: bank 2 starts 3, 10, 17.
            c.ExtraBankPrograms[static_cast<std::size_t>(k)] =
                static_cast<BYTE>(1 + (7 * i + b) % 127);
            c.ExtraBankVoiceNames.push_back("x" + std::to_string(b) + "." + std::to_string(i));
        }
    for (int i = 0; i < PerformanceCount; ++i)
        c.BaseVoiceNames.push_back("base" + std::to_string(i));
    for (int l = 0; l < ControllerNameCount; ++l)
        c.ControllerNames.push_back(l % 10 == 7 ? "" : "cc" + std::to_string(l));
    for (int p = 0; p < PerformanceCount; ++p) {
        TPerformanceImage& perf = c.PresetBank[static_cast<std::size_t>(p)];
        perf.Common = DefaultCommon;
        dataByte(perf.Common, 0) = static_cast<BYTE>('A' + p % 26);
        dataByte(perf.Common, CommonCategory) = static_cast<BYTE>(p % 23);
        perf.Effect = DefaultEffect;
        dataByte(perf.Effect, 3) = static_cast<BYTE>(p);
        perf.Controller = DefaultController;
        for (int l = 1; l <= LayerCount; ++l) {
            perf.layer(l) = DefaultLayer;
            dataByte(perf.layer(l), LayerProgram) = static_cast<BYTE>(p);
            dataByte(perf.layer(l), LayerVoiceLsb) = static_cast<BYTE>(l - 1);
        }
        // The dumps are built in place after the data bytes are set, because the checksum covers
        // them. A byte changed below this point would no longer match it.
        BuildBulkDump(0x70, 0, 0x00, p, perf.Common, 0);
        BuildBulkDump(0x70, 0, 0x30, p, perf.Effect, 0);
        BuildBulkDump(0x70, 0, 0x50, p, perf.Controller, 0);
        for (int l = 1; l <= LayerCount; ++l)
            BuildBulkDump(0x70, l, 0x00, p, perf.layer(l), 0);
    }
    return c;
}

ScratchDir::ScratchDir() {
    static std::atomic<int> serial{0};
    // The process id separates test programs running at once, and the atomic counter separates
    // objects within one program.
    m_path = std::filesystem::temp_directory_path() /
             ("lorimbel-cs1x-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing, which in a
    // destructor would end the program.
    std::filesystem::remove_all(m_path, ec);
}

} // namespace testsupport
