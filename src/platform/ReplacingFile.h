#pragma once
// A file written beside its target that takes the target's place only when it is complete: a
// save that fails half-way (a full disk, a folder that cannot be written, a cancelled write)
// leaves an existing file as it was. The temporary file is made exclusively under a name of its
// own, so it never opens a file or link someone else put there, and two saves of one target
// never share it. It goes when the object goes unless it replaced the target. A target that is
// a symbolic link is replaced where the link leads, unless the link is one the system would not
// follow either: another user's link in a folder anyone may write to (as /tmp), which is then
// never followed.

#include <string>

namespace platform {

class ReplacingFile {
public:
    // Creates an empty temporary file in the target's folder, with the permissions the target
    // has (a new file's by the user's umask otherwise). created() tells whether that worked.
    explicit ReplacingFile(std::string target);
    virtual ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool created() const noexcept { return !m_path.empty(); }
    // The temporary file's path, for a writer that opens it by name.
    const std::string& path() const noexcept { return m_path; }
    // The file that is replaced: the target, or where a link that is followed leads.
    const std::string& target() const noexcept { return m_target; }
    // Writes all bytes to the temporary file; false when they did not all reach it, and then
    // the file never replaces the target.
    bool write(const void* bytes, std::size_t size) noexcept;
    // Makes the temporary file's contents durable and renames it over the target; false when
    // that failed (the target is then unchanged).
    bool replaceTarget() noexcept;
    // The system's error number of the step that failed last (0 while none failed).
    int error() const noexcept { return m_error; }

protected:
    // Called just before a complete file takes the place of an existing regular file.
    virtual void beforeReplace() noexcept {}

private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_incomplete = false; // a write failed
};

} // namespace platform
