/*
 * Works out the messages for a selection and updates the panel's memory at once; sending them is
 * left to the caller.
 */
#include "cs1x/SelectPerformance.h"

#include <algorithm>

namespace cs1x {

SelectionMessages SelectPerformance(PanelSelection& selection, int p) {
    p = std::clamp(p, 0, 127);
    SelectionMessages out;
    // Must be tested before lastSelected is overwritten. Selecting 5 twice in the user bank gives
    // program changes 0 and 5 the second time.
    if (p == selection.lastSelected)
        out.messages.push_back(programChange(p == 0 ? 1 : 0));
    selection.lastSelected = p;
    if (!selection.userBankSelected) {
        selection.userBankSelected = true;
        out.switchedToUserBank = true;
        for (const ShortMessage& m :
             performanceBankSelect(PerformanceBank::User, static_cast<BYTE>(p)))
            out.messages.push_back(m);
    } else {
        out.messages.push_back(programChange(static_cast<BYTE>(p)));
    }
    return out;
}

} // namespace cs1x
