#include "cs1x/BulkDump.h"

#include "cs1x/DeviceNumber.h"
#include "cs1x/SysExConstants.h"

#include <algorithm>

namespace cs1x {

namespace {

struct DumpLayout {
    BYTE high = 0;
    BYTE mid = 0;
    BYTE low = 0;
    std::size_t count = 0;
};

// Address and data size of the block that kind, layer, low and number name; count 0 for none.
DumpLayout layoutFor(BYTE kind, int layer, BYTE low, int number) {
    const auto l = static_cast<BYTE>(std::clamp(layer, 0, LayerCount));
    const auto n = static_cast<BYTE>(std::clamp(number, 0, PerformanceCount - 1));
    DumpLayout d;
    switch (kind) {
    case AddressCurrent:
        d = {AddressCurrent, l, low, 0};
        break;
    case AddressUser:
        d = {static_cast<BYTE>(AddressUser + l), n, low, 0};
        break;
    case AddressUtility:
        return {AddressUtility, 0, 0, UtilityDataSize};
    default:
        return d;
    }
    switch (low) {
    case LowCommon:
        d.count = l > 0 ? LayerDataSize : CommonDataSize;
        break;
    case LowEffect:
        d.count = kind == AddressCurrent ? CurrentEffectDataSize : UserEffectDataSize;
        break;
    case LowController:
        d.count = ControllerDataSize;
        break;
    default:
        d.count = 0;
    }
    return d;
}

} // namespace

WORD BuildBulkDump(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image) {
    return BuildBulkDump(kind, layer, low, number, image, DeviceNumber);
}

WORD BuildBulkDump(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image, BYTE device) {
    const DumpLayout d = layoutFor(kind, layer, low, number);
    // An image too small for the message it would become is not written past its end.
    if (d.count == 0 || image.size() < d.count + BlockFrameSize)
        return 0;
    image[0] = SysExStart;
    image[1] = YamahaId;
    image[2] = static_cast<BYTE>(BulkDumpStatus | (device & 0x0F));
    image[3] = Cs1xModelId;
    image[4] = 0x00;
    image[5] = static_cast<BYTE>(d.count);
    image[6] = d.high;
    image[7] = d.mid;
    image[8] = d.low;
    // The synthesizer's edit buffer always takes 28h 00 in the last two effect data bytes.
    if (kind == AddressCurrent && low == LowEffect) {
        image[BlockHeaderSize + 21] = 0x28;
        image[BlockHeaderSize + 22] = 0x00;
    }
    image[d.count + 9] = DumpChecksum(image, d.count);
    image[d.count + 10] = SysExEnd;
    return static_cast<WORD>(d.count + BlockFrameSize);
}

BYTE DumpChecksum(std::span<const BYTE> image, std::size_t count) {
    unsigned sum = 0;
    const std::size_t end = std::min(BlockHeaderSize + count, image.size());
    for (std::size_t i = 4; i < end; ++i)
        sum += image[i];
    return static_cast<BYTE>((128 - (sum & 0x7F)) & 0x7F);
}

} // namespace cs1x
