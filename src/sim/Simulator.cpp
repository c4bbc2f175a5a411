#include "sim/Simulator.h"

#include <algorithm>

namespace sim {

Simulator::Simulator(SimOptions options)
    : m_options(std::move(options)), m_synth(m_options.deviceSetting), m_faults(m_options.faults) {}

void Simulator::feed(std::span<const BYTE> bytes, std::int64_t nowMs) {
    // Without faults on the way in, messages go to the synthesizer as they are (no copy).
    const bool incomingFaults =
        m_options.faults.receiveCorruptShare > 0 || !m_options.faults.lostBlocks.empty();
    if (m_options.faults.inputBytesPerSecond == 0 && !incomingFaults) {
        m_parser.feed(bytes, [&](std::span<const BYTE> message) { m_synth.receive(message); });
    } else {
        // The input may damage what comes too fast, or garble or lose a dump; the message is
        // copied to be changed.
        m_parser.feed(bytes, [&](std::span<const BYTE> message) {
            m_received.assign(message.begin(), message.end());
            m_faults.damageReceived(m_received, nowMs);
            if (!incomingFaults)
                m_synth.receive(m_received);
            else if (auto taken = m_faults.applyIncoming(m_received))
                m_synth.receive(*taken);
        });
    }
    schedule(nowMs);
}

void Simulator::schedule(std::int64_t nowMs) {
    for (Outgoing& out : m_synth.takeOutput()) {
        unsigned extraDelayMs = 0;
        std::optional<Outgoing> sent = m_faults.apply(std::move(out), m_synth, extraDelayMs);
        if (!sent)
            continue;
        const std::int64_t readyUs =
            (nowMs + static_cast<std::int64_t>(m_options.latencyMs) + extraDelayMs) * 1000;
        std::int64_t arrivalUs = readyUs;
        if (const unsigned speed = m_options.wireBytesPerSecond) {
            // One byte after another on the wire: a message arrives with its last byte.
            const std::int64_t startUs = std::max(readyUs, m_wireFreeUs);
            arrivalUs = startUs + static_cast<std::int64_t>(sent->bytes.size()) * 1000000 / speed;
            m_wireFreeUs = arrivalUs;
        } else if (!m_queue.empty()) {
            // The synthesizer sends in order: a delayed message holds up those behind it.
            arrivalUs = std::max(arrivalUs, m_queue.back().arrivalUs);
        }
        m_queue.push_back({std::move(sent->bytes), arrivalUs});
    }
}

std::vector<Simulator::Message> Simulator::takeArrived(std::int64_t nowMs) {
    std::vector<Message> arrived;
    while (!m_queue.empty() && m_queue.front().arrivalUs <= nowMs * 1000) {
        arrived.push_back(std::move(m_queue.front().bytes));
        m_queue.pop_front();
    }
    return arrived;
}

std::vector<Simulator::Message> Simulator::takeAll() {
    std::vector<Message> all;
    for (Queued& q : m_queue)
        all.push_back(std::move(q.bytes));
    m_queue.clear();
    return all;
}

std::optional<std::int64_t> Simulator::nextArrival() const {
    if (m_queue.empty())
        return std::nullopt;
    return (m_queue.front().arrivalUs + 999) / 1000;
}

} // namespace sim
