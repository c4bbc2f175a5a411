#pragma once
// The library searched on a thread of its own, so a search in a large library never holds up
// the window thread: each request is answered on the thread that made it, from the event
// loop; the newest request wins (one still waiting when a newer comes is dropped, and the
// answer to one that a newer followed is not given). The thread has a connection of its own to
// the library's file, which another Library object opened already.

#include "library/Library.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace library {

class LibrarySearch : public QObject {
    Q_OBJECT
public:
    // Starts the thread; it reads the library's list at once, so the first answer is quick.
    explicit LibrarySearch(const std::string& path, QObject* parent = nullptr);
    ~LibrarySearch() override;
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    // The matches of the newest request, in the list's order; called from the event loop.
    std::function<void(std::vector<std::int64_t> ids)> Found;
    // Asks for the performances that match; Found tells them.
    void Find(const Library::Query& query, std::vector<ParameterCondition> parameters);
    // Asks and waits for the answer, which is returned here instead of through Found (nothing
    // when the thread's connection could not be opened).
    std::optional<std::vector<std::int64_t>> FindNow(const Library::Query& query,
                                                     std::vector<ParameterCondition> parameters);
    // A request has no answer yet.
    bool Busy() const;

private:
    struct Request {
        std::uint64_t serial = 0;
        Library::Query query;
        std::vector<ParameterCondition> parameters;
    };
    void run(std::string path);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_answered;
    std::optional<Request> m_waiting;
    std::uint64_t m_serial = 0;    // the newest request
    std::uint64_t m_answer = 0;    // the newest request answered
    std::uint64_t m_waitedFor = 0; // a request whose answer FindNow takes
    std::optional<std::vector<std::int64_t>> m_answerIds;
    bool m_stop = false;
    bool m_failed = false;
    std::thread m_thread;
};

} // namespace library
