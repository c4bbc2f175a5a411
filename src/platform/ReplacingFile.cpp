#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

mode_t userFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Where a target that is a symbolic link leads, link after link, as far as the system itself
// would follow them: a link in a folder anyone may write to and that keeps others' files
// (sticky, as /tmp) is followed only when it belongs to the user or to the folder's owner.
// A link that is not followed is itself the target, so the save never writes where another
// user pointed it.
std::string followedTarget(std::string target) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return target;
        const std::string folder = folderOf(target);
        struct stat shared {};
        if (::stat(folder.c_str(), &shared) != 0)
            return target;
        const bool anyoneWrites = (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH);
        if (anyoneWrites && link.st_uid != ::geteuid() && link.st_uid != shared.st_uid)
            return target;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error)
            return target;
        target =
            next.is_absolute() ? next.string() : (std::filesystem::path(folder) / next).string();
    }
    return target;
}

} // namespace

ReplacingFile::ReplacingFile(std::string target) : m_target(followedTarget(std::move(target))) {
    const std::filesystem::path targetPath(m_target);
    const std::string pattern = (std::filesystem::path(folderOf(m_target)) /
                                 ("." + targetPath.filename().string() + ".XXXXXX"))
                                    .string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file with O_EXCL under a name no one else has: it follows no link.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat info {};
    const mode_t mode = ::stat(m_target.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                            ? static_cast<mode_t>(info.st_mode & 07777)
                            : userFileMode();
    ::fchmod(fd, mode);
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
    if (m_fd < 0) {
        m_error = m_error != 0 ? m_error : EBADF;
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, next, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            m_incomplete = true;
            return false;
        }
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReplacingFile::replaceTarget() noexcept {
    if (m_path.empty() || m_incomplete) {
        m_error = m_error != 0 ? m_error : EBADF;
        return false;
    }
    // A writer that opened the file by name has closed it; its bytes are on the same file.
    // Errors the system only reports when the data goes to the disk (a full disk on a file
    // system that allocates late, a network file system) come at the sync or the close.
    const int fd = m_fd >= 0 ? m_fd : ::open(m_path.c_str(), O_RDONLY);
    m_fd = -1;
    bool complete = fd >= 0 && ::fsync(fd) == 0;
    if (!complete)
        m_error = errno;
    if (fd >= 0 && ::close(fd) != 0 && complete) {
        m_error = errno;
        complete = false;
    }
    if (!complete)
        return false;
    struct stat info {};
    if (::stat(m_target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        beforeReplace();
    if (std::rename(m_path.c_str(), m_target.c_str()) != 0) {
        m_error = errno;
        return false;
    }
    m_path.clear();
    // The new name itself is made durable too; a folder that cannot be synced changes nothing.
    if (const int folder = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace platform
