#include "CpuLoad.h"

namespace bench {

CpuLoad::CpuLoad(bool on) {
    if (!on)
        return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        m_threads.emplace_back([this] {
            volatile unsigned long spin = 0;
            while (!m_stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
}

CpuLoad::~CpuLoad() {
    m_stop.store(true);
    for (std::thread& t : m_threads)
        t.join();
}

} // namespace bench
