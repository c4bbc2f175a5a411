/*
 * Builds MIDI file bytes from small pieces, passes them through temporary files and turns loaded
 * events into values a test can compare and print. The builders nest: midiFile joins a header and
 * one track chunk per body, and the smaller pieces come from concat and the big-endian helpers. On
 * the reading side, track lists and merged walks both go through recordOf, so an event gives the
 * same record by either route. Failing to make a folder or write a file throws, while reading a
 * missing file gives no bytes.
 */
#include "SmfTestSupport.h"

#include "smf/EventMask.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <stdexcept>

namespace smftest {

std::filesystem::path dataDir() {
    return LORIMBEL_SMF_TEST_DATA;
}

std::vector<std::filesystem::path> corpusFiles() {
    std::vector<std::filesystem::path> files;
    // The extension match is case-sensitive, so a file ending in ".MID" is passed over.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir()))
        if (entry.is_regular_file() && entry.path().extension() == ".mid")
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting gives the tests the same sequence on every
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "smftest-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern holds the
    // real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, because the stream stays in its failed state through the
    // write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes be16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes be32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Splits the value into 7-bit groups, highest first: 200 gives 01 48, and marking the first makes
// it 81 48. The loop body runs once even for 0, which gives the single byte 00.
Bytes vlq(std::uint32_t value) {
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<std::uint8_t>(value & 0x7F));
        value >>= 7;
    } while (value);
    // The top bit means another byte follows, so the last group stays unmarked.
    for (std::size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] |= 0x80;
    return groups;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return concat({{'M', 'T', 'h', 'd'}, be32(6), be16(format), be16(tracks), be16(division)});
}

// The length counts the body alone: 4 body bytes store 00 00 00 04 in a chunk of 12 bytes. The id
// goes in as given, so the caller must pass four characters.
Bytes chunk(const std::string& id, const Bytes& body) {
    return concat(
        {Bytes(id.begin(), id.end()), be32(static_cast<std::uint32_t>(body.size())), body});
}

Bytes track(const Bytes& events) {
    return chunk("MTrk", events);
}

// Bodies are taken unchanged, so each must bring its own delta times and end of track event. The
// count field has 16 bits, which limits the list to 65,535 bodies.
Bytes midiFile(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& bodies) {
    Bytes out = header(format, static_cast<std::uint16_t>(bodies.size()), division);
    for (const Bytes& body : bodies) {
        Bytes t = track(body);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// A note prints as {t=96 90 3C 64}. The bytes are converted to int because a stream would print
// them as characters, and setw is repeated because it lasts for one value only.
std::ostream& operator<<(std::ostream& out, const EventRecord& event) {
    out << "{t=" << event.time << " " << std::hex << std::uppercase << std::setfill('0')
        << std::setw(2) << int{event.status};
    if (event.status == 0xFF)
        out << " meta " << std::setw(2) << int{event.type};
    for (std::uint8_t b : event.data)
        out << " " << std::setw(2) << int{b};
    return out << std::dec << "}";
}

// Channel messages keep only the data bytes they use, so C0 05 gives one byte and 90 3C 64 gives
// two. For the others a null DataPtr leaves data empty, and only meta events set type.
EventRecord recordOf(const TTrackEvent& event) {
    EventRecord r{event.Time, event.Status, 0, {}};
    if (event.Status < 0xF0) {
        r.data.push_back(event.Data1);
        if (!hasOneDataByte(event.Status))
            r.data.push_back(event.Data2);
    } else {
        if (event.Status == 0xFF)
            r.type = event.Data1;
        if (event.DataPtr)
            r.data.assign(event.DataPtr, event.DataPtr + event.Length);
    }
    return r;
}

std::vector<EventRecord> trackEvents(const TTrack& track) {
    std::vector<EventRecord> out;
    for (const TTrackEvent* e = track.Head(); e; e = e->Next)
        out.push_back(recordOf(*e));
    return out;
}

std::vector<std::vector<EventRecord>> fileEvents(const TSMF& smf) {
    std::vector<std::vector<EventRecord>> out;
    for (int i = 0; i < smf.TrackCount(); ++i)
        out.push_back(trackEvents(*smf.GetTrack(i)));
    return out;
}

// The walk moves a position that the caller does not hold, so do not call this from inside another
// walk of the same song.
std::vector<EventRecord> mergedEvents(TSMF& smf, std::uint16_t mask, std::uint8_t channel) {
    std::vector<EventRecord> out;
    for (PTrackEvent e = smf.FindFirst(mask, channel); e; e = smf.FindNext(mask, channel))
        out.push_back(recordOf(*e));
    return out;
}

// The folder is deleted on return, also when loading throws, so the path cannot be opened again
// later.
void loadBytes(TSMF& smf, const Bytes& bytes) {
    TempDir dir;
    writeFile(dir.file("in.mid"), bytes);
    smf.LoadFromFile(dir.file("in.mid"));
}

} // namespace smftest
