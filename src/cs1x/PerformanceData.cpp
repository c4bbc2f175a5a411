/*
 * Fills, labels and copies performance images, each block of which is a whole bulk-dump message.
 * The labels therefore skip the 9 header bytes, and copying into the current performance spares
 * each block's closing byte.
 */
#include "cs1x/PerformanceData.h"

#include "cs1x/DefaultImages.h"

#include <algorithm>

namespace cs1x {

// BlockLabel caps the category at 22, the last index here; a change in the number of entries must
// be made there too.
const std::array<const char*, 23> CategoryAbbrev = {"--", "Pf", "Cp", "Or", "Gt", "Ba", "St", "En",
                                                    "Br", "Rd", "Pi", "Ld", "Pd", "Fx", "Et", "Pc",
                                                    "Se", "Dr", "Sc", "Vo", "Co", "Wv", "Sq"};

void InitBankSlot(TBank& bank, int p) {
    // at() throws for a p outside the bank, before anything is overwritten.
    TPerformanceImage& slot = bank.at(static_cast<std::size_t>(p));
    slot.Common = DefaultCommon;
    slot.Effect = DefaultEffect;
    slot.Controller = DefaultController;
    for (TLayerImage& layer : slot.Layer)
        layer = DefaultLayer;
    // Has to follow the loop, which would otherwise overwrite the switch again.
    dataByte(slot.layer(1), LayerSwitch) = 1;
}

void InitUtility(TUtilityImage& utility) {
    utility = DefaultUtility;
}

std::string BlockLabel(std::span<const BYTE> commonData) {
    // A shorter span (never a whole common block) reads as blanks and no category.
    const std::size_t category = commonData.size() > CommonCategory
                                     ? std::min<std::size_t>(commonData[CommonCategory], 22)
                                     : 0;
    std::string label = CategoryAbbrev[category];
    label += ':';
    // The label is always 11 characters long: two for the category, the colon and 8 for the name,
    // with blanks where the span ends early.
    for (std::size_t i = 0; i < NameLength; ++i)
        label += i < commonData.size() ? static_cast<char>(commonData[i]) : ' ';
    return label;
}

std::string PerformanceLabel(int item, const TBank& bank, const TPerformanceImage& current) {
    const TCommonImage* common = nullptr;
    if (item >= 0 && item < PerformanceCount)
        common = &bank[static_cast<std::size_t>(item)].Common;
    else if (item == ItemCurrent)
        common = &current.Common;
    else
        return {};
    // Passes on image bytes 9..54, so neither the header nor the checksum and F7 reach the label.
    return BlockLabel(std::span<const BYTE>(*common).subspan(BlockHeaderSize, CommonDataSize));
}

void CopyToCurrent(const TPerformanceImage& source, TPerformanceImage& current) {
    std::copy_n(source.Common.begin(), CommonImageSize - 1, current.Common.begin());
    // The length is that of the user block, so bytes of the current effect image from index 31 on
    // stay as they are.
    std::copy_n(source.Effect.begin(), UserEffectImageSize - 1, current.Effect.begin());
    std::copy_n(source.Controller.begin(), ControllerImageSize - 1, current.Controller.begin());
    for (std::size_t l = 0; l < current.Layer.size(); ++l)
        std::copy_n(source.Layer[l].begin(), LayerImageSize - 1, current.Layer[l].begin());
}

} // namespace cs1x
