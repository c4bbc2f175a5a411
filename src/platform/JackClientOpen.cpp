#include "platform/JackClientOpen.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::internal {
namespace {

// Each try is one handshake with the server; a server that keeps failing it is given up on.
constexpr int kTries = 20;
// How long a process waits for another one's open before it opens without the lock.
constexpr int kLockWaitMs = 3000;

// The lock file: in the user's runtime folder when there is one, else beside libjack's sockets
// with the user's number in its name. Opened without following a link, and used only when it
// is a plain file of the user's: a file another user put there first is left alone (the opens
// are then only tried again).
class OpenLock {
public:
    OpenLock() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string path =
            runtime && *runtime
                ? std::string(runtime) + "/lorimbel-jack-open.lock"
                : "/dev/shm/lorimbel-jack-open-" + std::to_string(getuid()) + ".lock";
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat st {};
        if (m_fd >= 0 && (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()))
            release();
        for (int waited = 0; m_fd >= 0; ++waited) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (waited == kLockWaitMs) {
                release();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~OpenLock() { release(); }
    OpenLock(const OpenLock&) = delete;
    OpenLock& operator=(const OpenLock&) = delete;

private:
    void release() noexcept {
        if (m_fd >= 0)
            close(m_fd); // the lock goes with the descriptor
        m_fd = -1;
    }
    int m_fd = -1;
};

std::atomic<bool> g_quiet{false};

void quiet(const char*) {}

} // namespace

void keepJackQuiet() noexcept {
    // The first strerror loads the catalog (under its lock); later ones find it loaded.
    [[maybe_unused]] const char* text = std::strerror(ENOENT);
    g_quiet.store(true);
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
}

jack_client_t* openJackClient(const std::string& name) noexcept {
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    jack_client_t* client = nullptr;
    for (int attempt = 0; attempt < kTries && !client; ++attempt) {
        jack_status_t status{};
        {
            OpenLock lock;
            client = jack_client_open(name.c_str(), JackNoStartServer, &status);
        }
        // No server at all (JackServerFailed without JackServerError): nothing to try again.
        if (client || !(status & JackServerError))
            break;
        // Out of step with another program's open, which ends within a handshake.
        const int spread = 1 + (getpid() + attempt) % 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(spread * (attempt + 1)));
    }
    if (!g_quiet.load()) {
        jack_set_error_function(nullptr);
        jack_set_info_function(nullptr);
    }
    return client;
}

} // namespace platform::internal
