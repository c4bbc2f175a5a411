#pragma once
// Busy loops on every core, at normal priority, while the object lives: a machine whose cores
// are all taken.

#include <atomic>
#include <thread>
#include <vector>

namespace bench {

class CpuLoad {
public:
    explicit CpuLoad(bool on);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace bench
