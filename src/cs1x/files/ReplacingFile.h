#pragma once
// A file written beside its target that takes the target's place only when it is complete: a
// save that fails half-way (a full disk, a folder that cannot be written, a cancelled write)
// leaves an existing file as it was. The temporary file goes when the object goes unless it
// replaced the target. A target that is a symbolic link is replaced where the link leads.

#include <functional>
#include <string>

namespace cs1x {

class ReplacingFile {
public:
    // Creates an empty temporary file in the target's folder, with the permissions the target
    // has (a new file's by the user's umask otherwise). created() tells whether that worked.
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool created() const noexcept { return !m_path.empty(); }
    // The temporary file's path, for a writer that opens it by name.
    const std::string& path() const noexcept { return m_path; }
    // Writes all bytes to the temporary file; false when they did not all reach it.
    bool write(const void* bytes, std::size_t size) noexcept;
    // Makes the temporary file's contents durable and renames it over the target; false when
    // that failed (the target is then unchanged).
    bool replaceTarget() noexcept;

    // Called with the target's path just before a complete file takes the place of an existing
    // regular file, so the program can keep the old contents (the library does). May be
    // empty; a failure of it never stops the save.
    static std::function<void(const std::string& target)> BeforeReplace;

private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
};

} // namespace cs1x
