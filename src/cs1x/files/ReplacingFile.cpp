/*
 * Writes a temporary file next to the target and renames it over the target at the end. The
 * constructor creates it, the bytes come through write() or from a writer that opens path(), and
 * replaceTarget() finishes. m_path stays set for as long as there is a temporary file to remove,
 * which is what the destructor goes by.
 */
#include "cs1x/files/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cs1x {
namespace {

mode_t userFileMode() {
    // The mask can be read just by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

std::function<void(const std::string& target)> ReplacingFile::BeforeReplace;

ReplacingFile::ReplacingFile(std::string target) : m_target(std::move(target)) {
    // A link stays a link: the file it leads to is the one replaced.
    std::error_code error;
    if (std::filesystem::is_symlink(m_target, error)) {
        const auto resolved = std::filesystem::weakly_canonical(m_target, error);
        if (!error)
            m_target = resolved.string();
    }
    const std::filesystem::path targetPath(m_target);
    std::filesystem::path folder = targetPath.parent_path();
    if (folder.empty())
        folder = ".";
    // The same folder means the same file system, which rename() needs.
    std::string pattern = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return;
    struct stat info {};
    const mode_t mode = stat(m_target.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                            ? static_cast<mode_t>(info.st_mode & 07777)
                            : userFileMode();
    // mkstemp creates the file with mode 0600, which the target would otherwise take over.
    fchmod(fd, mode);
    m_fd = fd;
    m_path = name.data();
}

ReplacingFile::~ReplacingFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool ReplacingFile::write(const void* bytes, std::size_t size) noexcept {
    if (m_fd < 0)
        return false;
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, next, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked: 4 of 10 leaves 6 for the next round.
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReplacingFile::replaceTarget() noexcept {
    if (m_path.empty())
        return false;
    // A writer that opened the file by name has closed it; its bytes are on the same file.
    const int fd = m_fd >= 0 ? m_fd : ::open(m_path.c_str(), O_RDONLY);
    // Syncing before the rename keeps a crash from leaving the target's name on unwritten data.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    m_fd = -1;
    if (synced && BeforeReplace) {
        struct stat info {};
        if (stat(m_target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            try {
                BeforeReplace(m_target);
            } catch (...) {
                // Keeping the old contents is extra: the save goes on without it.
            }
        }
    }
    if (!synced || std::rename(m_path.c_str(), m_target.c_str()) != 0)
        return false;
    // Keeps the destructor from unlinking; after a failed rename the path stays and the file is
    // removed.
    m_path.clear();
    return true;
}

} // namespace cs1x
