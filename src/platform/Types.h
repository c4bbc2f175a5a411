#pragma once
// Integer types of the platform services, named as the MIDI and memory services speak of them.
// Widths follow the services' contracts; addresses and handles are native-width on this system.

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using MMRESULT = std::uint32_t;

// Global memory handle: 0 means none.
using HGLOBAL = std::uintptr_t;
// Handle of a hidden window that receives posted messages: 0 means none.
using HWND = std::uint32_t;
