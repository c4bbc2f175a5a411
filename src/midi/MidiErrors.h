#pragma once
// Failures of the MIDI ports, carrying the message texts the user sees.

#include "platform/Error.h"

class EmidioutputError : public platform::Error {
public:
    using platform::Error::Error;
};

class EMidiInputError : public platform::Error {
public:
    using platform::Error::Error;
};
