/*
 * Maps the status codes 0 to -10 to message texts, with the negated code as index.
 */
#include "smf/StatusText.h"

#include <array>

std::string statusText(int code) {
    static constexpr std::array<const char*, 11> texts = {
        "Ready.",
        "Error: Midi-File could not be opened",
        "Error: File is no Standard Midi File",
        "Error: This is a Midifile type 3, which is not supported",
        "Error: This Midifile is corrupt",
        "Error: SMPTE in this MidiFile is not supported",
        "Error: Attempt to access without loading the File",
        "Error: Memory-Error",
        "Error: Unallowed attempt to access Time",
        "Error: Midi file could not be opened for saving",
        "Error: Insufficient disk space",
    };
    // Keeps the index within 0..10; any other code gives an empty string.
    if (code > 0 || code < -10)
        return {};
    // Code -4 picks texts[4], the one for a corrupt file.
    return texts[static_cast<std::size_t>(-code)];
}
