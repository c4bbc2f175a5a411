#pragma once
// The texts of the MIDI file library's status codes.

#include <string>

// "Ready." for 0, the failure texts for -1 .. -10, the empty text for any other code.
std::string statusText(int code);

// Status codes of the MIDI file library.
namespace smfstatus {
inline constexpr int Ready = 0;
inline constexpr int CannotOpen = -1;
inline constexpr int NotSmf = -2;
inline constexpr int Type3 = -3;
inline constexpr int Corrupt = -4;
inline constexpr int Smpte = -5;
inline constexpr int NotLoaded = -6;
inline constexpr int MemoryError = -7;
inline constexpr int TimeAccess = -8;
inline constexpr int CannotSave = -9;
inline constexpr int DiskFull = -10;
} // namespace smfstatus
