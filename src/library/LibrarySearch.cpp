#include "library/LibrarySearch.h"

#include <exception>

namespace library {

LibrarySearch::LibrarySearch(const std::string& path, QObject* parent) : QObject(parent) {
    m_thread = std::thread([this, path] { run(path); });
}

LibrarySearch::~LibrarySearch() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void LibrarySearch::Find(const Library::Query& query, std::vector<ParameterCondition> parameters) {
    {
        std::lock_guard lock(m_mutex);
        m_waiting = Request{++m_serial, query, std::move(parameters)};
    }
    m_wake.notify_all();
}

std::optional<std::vector<std::int64_t>>
LibrarySearch::FindNow(const Library::Query& query, std::vector<ParameterCondition> parameters) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t serial = ++m_serial;
    m_waiting = Request{serial, query, std::move(parameters)};
    m_waitedFor = serial;
    m_wake.notify_all();
    m_answered.wait(lock, [&] { return m_answer >= serial || m_failed || m_stop; });
    m_waitedFor = 0;
    if (m_answer != serial)
        return std::nullopt;
    auto ids = std::move(m_answerIds);
    m_answerIds.reset();
    return ids;
}

bool LibrarySearch::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_answer < m_serial && !m_failed;
}

void LibrarySearch::run(std::string path) {
    Library library(path, Library::Attached{});
    try {
        if (library.IsOpen())
            library.FindPerformances({}); // reads the list into memory before the first request
    } catch (const std::exception&) {
        // The first request reads it again.
    }
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            if (!library.IsOpen()) {
                m_failed = true;
                m_answered.notify_all();
                return;
            }
            m_wake.wait(lock, [this] { return m_stop || m_waiting.has_value(); });
            if (m_stop)
                return;
            request = std::move(*m_waiting);
            m_waiting.reset();
        }
        std::vector<std::int64_t> ids;
        try {
            ids = library.FindPerformances(request.query, request.parameters);
        } catch (const std::exception&) {
            // Out of memory: no matches rather than the end of the program.
        }
        std::lock_guard lock(m_mutex);
        // A newer request came meanwhile: this answer is no longer wanted.
        if (request.serial != m_serial)
            continue;
        if (request.serial == m_waitedFor) {
            m_answer = request.serial;
            m_answerIds = std::move(ids);
            m_answered.notify_all();
            continue;
        }
        // Answered once it is handed over, on the thread that asked.
        QMetaObject::invokeMethod(
            this,
            [this, serial = request.serial, found = std::move(ids)]() mutable {
                {
                    std::lock_guard lock(m_mutex);
                    if (serial != m_serial)
                        return;
                    m_answer = serial;
                }
                try {
                    if (Found)
                        Found(std::move(found));
                } catch (...) {
                    // What the one who asked does with the answer is its own to report.
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace library
