#pragma once
// Selecting a user performance on the synthesizer so that it reloads it.

#include "cs1x/Messages.h"

#include <vector>

namespace cs1x {

// What the control panel remembers of its selection.
struct PanelSelection {
    int lastSelected = 0;          // the performance number selected last, 0..127
    bool userBankSelected = false; // the user bank (not the preset bank) is the panel's bank
};

// What SelectPerformance asks of the panel and the output port.
struct SelectionMessages {
    // Channel messages to send with PutChannelShort, in order.
    std::vector<ShortMessage> messages;
    // The panel switched to the user bank (its bank buttons must follow).
    bool switchedToUserBank = false;
};

// Selects user performance p (0..127): a performance that is already selected is first left
// with a program change to 0 (to 1 when p is 0), so the synthesizer loads it again; then the
// user bank is selected with bank select and program change when it is not the panel's bank,
// else only the program change p is sent. The caller refreshes the panel afterwards.
SelectionMessages SelectPerformance(PanelSelection& selection, int p);

} // namespace cs1x
