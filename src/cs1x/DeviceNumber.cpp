#include "cs1x/DeviceNumber.h"

namespace cs1x {

BYTE DeviceNumber = 0;

} // namespace cs1x
