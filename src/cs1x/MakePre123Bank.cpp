/*
 * Builds default performances from the marked lines of a voice list and packs them into the bank
 * without gaps. The line index a chooses the voice and the name, while r counts the slots filled,
 * so the two drift apart at the first unmarked line.
 */
#include "cs1x/MakePre123Bank.h"

#include "cs1x/DefaultImages.h"

#include <algorithm>

namespace cs1x {

std::vector<std::string> MakePre123Bank(const std::vector<std::string>& voiceList13, TBank& bank) {
    std::vector<std::string> monitor;
    std::size_t r = 0;
    const std::size_t lines = std::min<std::size_t>(voiceList13.size(), PerformanceCount);
    for (std::size_t a = 0; a < lines && r < bank.size(); ++a) {
        if (voiceList13[a].find('*') == std::string::npos)
            continue;
        TPerformanceImage& slot = bank[r];
        slot.Common = DefaultCommon;
        std::string name = "Dance" + std::to_string(a + 1);
        // Brings the name to exactly 8 characters: "Dance7" gains two blanks and "Dance128" just
        // fits, so no character of the default name is left behind.
        name.resize(NameLength, ' ');
        std::copy(name.begin(), name.end(), slot.Common.begin() + BlockHeaderSize);
        std::copy_n(DefaultEffect.begin(), UserEffectImageSize, slot.Effect.begin());
        for (std::size_t i = 0; i < 6; ++i)
            dataByte(slot.Effect, i) = i == 4 ? 0x40 : 0x00;
        slot.Controller = DefaultController;
        for (int l = 1; l <= LayerCount; ++l) {
            TLayerImage& layer = slot.layer(l);
            layer = DefaultLayer;
            dataByte(layer, LayerVoiceMsb) = 0x3F;
            // Layer 1 gets 7Bh (123) and layer 4 gets 7Eh (126).
            dataByte(layer, LayerVoiceLsb) = static_cast<BYTE>(0x7A + l);
            dataByte(layer, LayerProgram) = static_cast<BYTE>(a);
            dataByte(layer, LayerSwitch) = 1;
        }
        monitor.push_back("Number" + std::to_string(r));
        ++r;
    }
    return monitor;
}

} // namespace cs1x
