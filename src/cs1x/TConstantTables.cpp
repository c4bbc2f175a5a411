/*
 * Looks up the program number of a voice in an extra bank, refusing calls and table entries out of
 * range, and pads numbers for list lines.
 */
#include "cs1x/TConstantTables.h"

#include "cs1x/ECs1xError.h"

namespace cs1x {

int TConstantTables::GetExtraBankNr(int bank, int index) const {
    std::string context = "(b:" + std::to_string(bank) + " i:" + std::to_string(index) + ")";
    // The bank test comes first because bank - 1 indexes the array whose size limits the index.
    if (bank < 1 || bank > ExtraBankCount || index < 0 ||
        static_cast<std::size_t>(index) >= ExtraBanks[static_cast<std::size_t>(bank - 1)].size())
        throw ECs1xError("Wrong call to GetExtraBankNr " + context);
    const int r =
        ExtraBanks[static_cast<std::size_t>(bank - 1)][static_cast<std::size_t>(index)].Program;
    // Program numbers count from 1: a 0 would place a voice before the first line of a list.
    if (r > 127 || r < 1) {
        context = "(b:" + std::to_string(bank) + " i:" + std::to_string(index) +
                  " r:" + std::to_string(r) + ")";
        throw ECs1xError("Wrong call to GetExtraBankNr " + context);
    }
    return r;
}

std::string threeDigits(int n) {
    std::string s = std::to_string(n);
    // 7 becomes "007"; a number of four digits stays as it is.
    if (s.size() < 3)
        s.insert(0, 3 - s.size(), '0');
    return s;
}

} // namespace cs1x
