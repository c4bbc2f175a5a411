#pragma once
// Window messages that the control panel takes.

#include "platform/Types.h"

// Posted by the transfer code after data arrived: the control panel reloads the current
// performance into the edit buffer and redraws itself.
constexpr UINT ReloadEditBufferMessage = 1026;
