/*
 * Starts from the default images, overwrites the bytes for name, category and voices, and has the
 * blocks framed as bulk dumps once their data is final.
 */
#include "PerformanceBuilder.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"

#include <algorithm>

namespace mkconstant {

using namespace cs1x;

TPerformanceImage buildPerformance(int number, const std::string& name, int category,
                                   const std::array<std::optional<LayerVoice>, 4>& voices) {
    TPerformanceImage p;
    p.Common = DefaultCommon;
    // resize() also cuts a longer name, so the copy stays inside the name field; "Pad" becomes
    // "Pad" and five blanks.
    std::string padded = name;
    padded.resize(NameLength, ' ');
    std::copy(padded.begin(), padded.end(), p.Common.begin() + BlockHeaderSize);
    dataByte(p.Common, CommonCategory) = static_cast<BYTE>(category);
    p.Effect.fill(0);
    // The default fills just the first UserEffectImageSize bytes; the zeros give the rest a fixed
    // value.
    std::copy_n(DefaultEffect.begin(), UserEffectImageSize, p.Effect.begin());
    p.Controller = DefaultController;
    for (int l = 1; l <= LayerCount; ++l) {
        TLayerImage& layer = p.layer(l);
        layer = DefaultLayer;
        if (const auto& voice = voices[static_cast<std::size_t>(l - 1)]) {
            dataByte(layer, LayerVoiceMsb) = voice->msb;
            dataByte(layer, LayerVoiceLsb) = voice->lsb;
            dataByte(layer, LayerProgram) = voice->program;
            dataByte(layer, LayerSwitch) = 1;
        }
    }
    // This comes last because a checksum depends on the data bytes set above.
    BuildBulkDump(AddressUser, 0, LowCommon, number, p.Common, 0);
    BuildBulkDump(AddressUser, 0, LowEffect, number, p.Effect, 0);
    BuildBulkDump(AddressUser, 0, LowController, number, p.Controller, 0);
    for (int l = 1; l <= LayerCount; ++l)
        BuildBulkDump(AddressUser, l, LowCommon, number, p.layer(l), 0);
    return p;
}

} // namespace mkconstant
