#pragma once
// Failure of the MIDI file library's memory services: a global memory block could not be
// allocated or locked.

#include "platform/Error.h"

#include <string>

class EMemory : public platform::Error {
public:
    explicit EMemory(const std::string& message) : platform::Error(message) {}
};

// The two texts an allocation failure carries.
inline constexpr const char* kAllocFailedText = "TMemory: Error allocating Memory !";
inline constexpr const char* kLockFailedText = "TMemory: Error allocating Memory ! (GlobalLock)";
