#pragma once
// A full disk without root or a mount: `work` runs in a child process whose files cannot grow
// past `limit` bytes (RLIMIT_FSIZE; writes beyond it fail with EFBIG, as on a disk that is
// full, instead of ending the process). What `work` returns, or the text of what it threw,
// comes back to the test; the test process itself keeps writing as before. The child is made
// with fork(): call it where the test runs no threads of its own that hold locks.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <functional>
#include <string>

namespace testing_support {

// The child may lift the limit again (the disk has room again) through this.
inline void setFileSizeLimit(rlim_t limit) {
    rlimit current{};
    ::getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &current);
}

inline std::string onAFullDisk(rlim_t limit, const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        setFileSizeLimit(limit);
        std::string said;
        try {
            said = work();
        } catch (const std::exception& e) {
            said = std::string("threw: ") + e.what();
        }
        setFileSizeLimit(RLIM_INFINITY);
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(channel[1], said.data() + at, said.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended abnormally: " + said;
    return said;
}

} // namespace testing_support
