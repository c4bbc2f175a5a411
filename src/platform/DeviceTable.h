#pragma once
// Internal: the numbered device lists built from the backends, and the table of open devices.

#include "platform/MidiBackend.h"
#include "platform/mmsystem.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::internal {

struct DeviceEntry {
    std::shared_ptr<MidiBackend> backend;
    std::size_t index; // within the backend's list
    std::string name;  // unique product name
};

// The device lists. GUI thread only.
const std::vector<DeviceEntry>& outputDevices();
const std::vector<DeviceEntry>& inputDevices();

// Consumes the test seam of failNextOpen: the error to fail with, or 0.
MMRESULT takeInjectedOpenFailure() noexcept;

// Copies `text` into a caller's buffer of `size` bytes, zero-terminated and cut to fit.
void copyText(const std::string& text, char* buffer, std::size_t size) noexcept;

// The services' text for an error number, or nullptr when the number has none.
const char* errorText(MMRESULT error) noexcept;

} // namespace platform::internal
