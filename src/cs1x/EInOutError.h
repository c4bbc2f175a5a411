#pragma once
// Failure of a typed binary file (TBinaryFile): cannot open, read or write, or a bad format.

#include "platform/Error.h"

namespace cs1x {

class EInOutError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace cs1x
