#pragma once
// Failure of reading or writing a MIDI file. Its message is one of the status texts of TSMF
// (then code() gives the status code) or one of the SysEx file and track texts.

#include "platform/Error.h"

#include <optional>
#include <string>

class ESMF : public platform::Error {
public:
    // The failure with status code `code` (-1 .. -10) and its text.
    explicit ESMF(int code);
    // A failure with its own text and no status code.
    explicit ESMF(const std::string& message) : platform::Error(message) {}

    // The status code, when the failure carries one.
    std::optional<int> code() const { return m_code; }

private:
    std::optional<int> m_code;
};
