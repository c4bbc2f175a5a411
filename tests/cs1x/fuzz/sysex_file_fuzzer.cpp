// Fuzz target: any bytes opened as a raw SysEx file by the file functions. The first byte picks
// the file kind (1..4) and which of the listed lines are chosen; the rest is the file. The
// file is listed and its chosen items loaded (kinds 1..3), or its blocks copied into a bank
// image as the bank compiler does (kind 4). Whatever the file holds, a block image changes
// only when its item was chosen and the kind takes it, it then holds an intact dump addressed
// to that very block, and nothing is written past an image's end.

#include "FuzzSupport.h"

#include "cs1x/ECs1xError.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/transfer/DumpTransfer.h"
#include "smf/TSMF.h"
#include "support/FuzzImages.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using fuzz_support::check;
using fuzz_support::same;

// A changed block holds the header of a dump of exactly this block: high, mid, low as the
// address map gives them (mid is the number of a user performance, the layer of the current
// one), and no more bytes than a dump of the block carries.
template <std::size_t Size>
void checkBlock(const cs1x::TBlockImage<Size>& after, const cs1x::TBlockImage<Size>& before,
                BYTE high, BYTE mid, BYTE low, std::size_t messageSize) {
    if (same(after, before))
        return;
    check(after[0] == 0xF0 && after[1] == 0x43 && after[2] < 0x10 && after[3] == 0x4B);
    check(after[6] == high && after[7] == mid && after[8] == low);
    check(std::memcmp(after.data() + messageSize, before.data() + messageSize,
                      Size - messageSize) == 0);
}

// The blocks of a performance stored as user performance p (p < 128) or the current one.
void checkPerformance(const cs1x::TPerformanceImage& after, const cs1x::TPerformanceImage& before,
                      int p) {
    const bool user = p < cs1x::PerformanceCount;
    const BYTE number = user ? BYTE(p) : 0;
    const BYTE high = user ? cs1x::AddressUser : cs1x::AddressCurrent;
    checkBlock(after.Common, before.Common, high, number, cs1x::LowCommon, 57);
    checkBlock(after.Effect, before.Effect, high, number, cs1x::LowEffect, user ? 32 : 34);
    checkBlock(after.Controller, before.Controller, high, number, cs1x::LowController, 20);
    for (int l = 1; l <= cs1x::LayerCount; ++l)
        checkBlock(after.layer(l), before.layer(l), user ? BYTE(high + l) : high,
                   user ? number : BYTE(l), cs1x::LowCommon, 52);
}

class ChooseLines final : public cs1x::FileView {
public:
    explicit ChooseLines(BYTE pattern) : m_pattern(pattern) {}
    std::optional<std::vector<std::size_t>> ChooseFileItems(const cs1x::FileItemLines& lines,
                                                            bool several) override {
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if ((m_pattern >> (i % 5)) & 1)
                chosen.push_back(i);
        if (!several && chosen.size() > 1)
            chosen.resize(1);
        return chosen;
    }

private:
    BYTE m_pattern;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int kind = 1 + (data[0] & 3);
    MemoryFile input(data + 1, size - 1);

    static fuzz_support::Images images;
    images.Reset();
    const auto& bank = images.bank;
    const auto& before = images.before;
    cs1x::TPerformanceImage& current = images.current;
    const cs1x::TPerformanceImage& currentBefore = images.currentBefore;
    cs1x::TUtilityImage& utility = images.utility;
    const cs1x::TUtilityImage& utilityBefore = images.utilityBefore;

    fuzz_support::Quiet transferView;
    cs1x::DumpTransfer engine(transferView);
    images.Attach(engine);
    ChooseLines view(BYTE(data[0] >> 2));
    cs1x::SysExFiles files(engine, view);

    std::unique_ptr<TSMF> smf = files.OpenSmfFile(kind, input.path());
    check(smf && smf->TrackCount() == 1);
    cs1x::FileItemLines lines;
    try {
        files.ListFileItems(*smf, kind, lines);
    } catch (const cs1x::ECs1xError&) {
        check(lines.empty());
        return 0;
    }
    check(!lines.empty());
    for (const cs1x::FileItemLine& line : lines) {
        const int item = cs1x::ItemOfEvent(line.event);
        check(item >= 0 && item < cs1x::ItemCount);
        check(kind != 2 || item == cs1x::ItemCurrent);
        check(kind != 3 || item == cs1x::ItemUtility);
    }

    if (kind == cs1x::FileKindBankCompiler) {
        // Every block of every listed performance, into a bank image with a guard behind it.
        for (const cs1x::FileItemLine& line : lines)
            for (int blockKind = 1; blockKind <= 8; ++blockKind) {
                const std::size_t sizes[] = {0, 57, 32, 20, 52, 52, 52, 52, 35};
                std::array<BYTE, 64> target{};
                target.fill(0xA5);
                const std::size_t room = sizes[blockKind];
                cs1x::CopyBlockFromSMF(line.event, blockKind, std::span<BYTE>(target).first(room));
                for (std::size_t i = room; i < target.size(); ++i)
                    check(target[i] == 0xA5);
                check(target[0] == 0xF0);
            }
        return 0;
    }

    std::vector<std::size_t> chosen = *view.ChooseFileItems(lines, kind != 2);
    engine.Selected.fill(false);
    if (kind == cs1x::FileKindUtility)
        engine.Selected[cs1x::ItemUtility] = true;
    for (std::size_t i : chosen)
        engine.Selected[std::size_t(cs1x::ItemOfEvent(lines[i].event))] = true;
    const auto selected = engine.Selected;
    files.LoadFileItems(*smf, kind);

    for (std::size_t p = 0; p < 128; ++p) {
        if (same((*bank)[p], (*before)[p]))
            continue;
        check(kind == cs1x::FileKindAll && selected[p]);
        checkPerformance((*bank)[p], (*before)[p], int(p));
    }
    if (!same(current, currentBefore)) {
        check(kind != cs1x::FileKindUtility && selected[cs1x::ItemCurrent]);
        checkPerformance(current, currentBefore, cs1x::ItemCurrent);
    }
    if (!same(utility, utilityBefore)) {
        check(kind != cs1x::FileKindPerformance && selected[cs1x::ItemUtility]);
        check(utility[0] == 0xF0 && utility[3] == 0x4B && utility[6] == 0x50 && utility[7] == 0 &&
              utility[8] == 0);
    }
    return 0;
}
