// Fuzz target: the virtual CS1x on any bytes from the program's wire. The first byte sets the
// size of the pieces the rest arrives in. Whatever comes in, the synthesizer ends in the same
// state as when the bytes arrive one by one, and everything it sends is a well-formed message.

#include "sim/Simulator.h"

#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkWellFormed(const sim::Simulator::Message& m) {
    check(!m.empty() && (m[0] & 0x80));
    if (m[0] == 0xF0) {
        check(m.size() >= 3 && m.back() == 0xF7);
        for (std::size_t i = 1; i + 1 < m.size(); ++i)
            check(m[i] < 0x80);
    } else {
        check(m[0] < 0xF0 && m.size() == ((m[0] & 0xE0) == 0xC0 ? 2u : 3u));
        for (std::size_t i = 1; i < m.size(); ++i)
            check(m[i] < 0x80);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::span<const BYTE> bytes(data + 1, size - 1);

    sim::Simulator inPieces;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        inPieces.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    sim::Simulator byteByByte;
    for (std::size_t at = 0; at < bytes.size(); ++at)
        byteByByte.feed(bytes.subspan(at, 1));

    check(inPieces.memory() == byteByByte.memory());
    const auto a = inPieces.takeAll();
    check(a == byteByByte.takeAll());
    for (const auto& m : a)
        checkWellFormed(m);
    for (const BYTE v : inPieces.memory().utility)
        check(v < 0x80);
    return 0;
}
