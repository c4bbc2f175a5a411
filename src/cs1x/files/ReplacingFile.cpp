#include "cs1x/files/ReplacingFile.h"

namespace cs1x {

std::function<void(const std::string& target)> ReplacingFile::BeforeReplace;

void ReplacingFile::beforeReplace() noexcept {
    if (!BeforeReplace)
        return;
    try {
        BeforeReplace(target());
    } catch (...) {
        // Keeping the old contents is extra: the save goes on without it.
    }
}

} // namespace cs1x
