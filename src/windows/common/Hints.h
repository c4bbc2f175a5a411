#pragma once
// The application's hint display: the small yellow flags (tool tips) shown when the mouse rests
// over a control. Switched on and off for the whole program.

namespace shell {

void setHintsShown(bool shown);
bool hintsShown();

} // namespace shell
