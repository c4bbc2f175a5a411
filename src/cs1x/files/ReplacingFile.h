#pragma once
// The program's saves of its users' files: the platform's replacing file (written beside the
// target, put in its place only when complete), and before it replaces an existing file the
// program may keep that file's old contents (the library does).

#include "platform/ReplacingFile.h"

#include <functional>
#include <string>

namespace cs1x {

class ReplacingFile : public platform::ReplacingFile {
public:
    using platform::ReplacingFile::ReplacingFile;

    // Called with the target's path just before a complete file takes the place of an existing
    // regular file, so the program can keep the old contents (the library does). May be
    // empty; a failure of it never stops the save.
    static std::function<void(const std::string& target)> BeforeReplace;

protected:
    void beforeReplace() noexcept override;
};

} // namespace cs1x
