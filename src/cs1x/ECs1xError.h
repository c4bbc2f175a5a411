#pragma once
// The plain failures of the CS1x data layer: a request for an item that does not exist, a
// missing or corrupt table file, a lookup outside the extra voice banks.

#include "platform/Error.h"

namespace cs1x {

class ECs1xError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace cs1x
