/*
 * Reads and writes a little-endian binary format whose first four bytes hold the length of the
 * whole file, themselves included. A reader checks that length on opening; a writer reserves the
 * field and fills it in when it is closed or destroyed. In between, the typed methods go through
 * read and write, which turn a short transfer or a closed file into EInOutError. Values carry no
 * type marks, so they must be read in the order they were written.
 */
#include "cs1x/TBinaryFile.h"

#include "cs1x/EInOutError.h"

#include <array>

namespace cs1x {

TBinaryFile::TBinaryFile(const std::string& fileName, BinaryFileMode mode)
    : m_fileName(fileName), m_mode(mode) {
    if (mode == BinaryFileMode::Read) {
        m_file.reset(std::fopen(fileName.c_str(), "rb"));
        if (!m_file)
            throw EInOutError("Could not open " + fileName + " for reading");
        long size = -1;
        if (std::fseek(m_file.get(), 0, SEEK_END) == 0)
            size = std::ftell(m_file.get());
        if (size < 0 || std::fseek(m_file.get(), 0, SEEK_SET) != 0)
            throw EInOutError("Could not read from " + fileName);
        m_fileLength = static_cast<std::int32_t>(size);
        // The cast back catches a size that does not fit 32 bits. ReadLongInt leaves the position
        // at byte 4, where the contents start; a file shorter than four bytes already fails inside
        // it.
        if (static_cast<long>(m_fileLength) != size || ReadLongInt() != m_fileLength)
            throw EInOutError("Length-check failed: corrupt " + fileName);
    } else {
        m_file.reset(std::fopen(fileName.c_str(), "wb"));
        if (!m_file)
            throw EInOutError("Could not open " + fileName + " for writing");
        // Reserves the length field. If it is never filled in, the 0 cannot match a file of at
        // least four bytes, so a reader rejects the file.
        WriteLongInt(0);
    }
}

TBinaryFile::~TBinaryFile() {
    try {
        finishWriting();
    } catch (const EInOutError&) {
        // Destructors do not throw; Close() reports this failure to those who ask.
    }
}

void TBinaryFile::Close() {
    // If this throws, the file stays held, and the destructor's call then finds m_lengthWritten
    // set and does nothing more.
    finishWriting();
    if (m_file) {
        // The handle is given up before fclose, so it is not closed a second time even when fclose
        // fails. That failure counts only for writing, where buffered data may be lost.
        std::FILE* f = m_file.release();
        if (std::fclose(f) != 0 && m_mode == BinaryFileMode::Write)
            throw EInOutError("Could not write into " + m_fileName);
    }
}

void TBinaryFile::finishWriting() {
    if (!m_file || m_mode != BinaryFileMode::Write || m_lengthWritten)
        return;
    m_lengthWritten = true; // once, even if this write fails
    // Writing is sequential, so the position is the file's length. Afterwards it stands at byte 4,
    // and further writes would overwrite the contents.
    const long length = std::ftell(m_file.get());
    if (length < 0 || std::fseek(m_file.get(), 0, SEEK_SET) != 0)
        throw EInOutError("Could not write into " + m_fileName);
    const auto value = static_cast<std::uint32_t>(length);
    const std::array<BYTE, 4> bytes{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                    static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size() ||
        std::fflush(m_file.get()) != 0)
        throw EInOutError("Could not write into " + m_fileName);
}

long TBinaryFile::Position() const {
    return m_file ? std::ftell(m_file.get()) : -1;
}

void TBinaryFile::read(void* buffer, std::size_t count) {
    // An empty string or array needs no transfer, so a count of 0 succeeds whatever the state of
    // the file.
    if (count == 0)
        return;
    if (!m_file || std::fread(buffer, 1, count, m_file.get()) != count)
        throw EInOutError("Could not read from " + m_fileName);
}

void TBinaryFile::write(const void* buffer, std::size_t count) {
    if (count == 0)
        return;
    if (!m_file || std::fwrite(buffer, 1, count, m_file.get()) != count)
        throw EInOutError("Could not write into " + m_fileName);
}

std::string TBinaryFile::ReadString() {
    // The length byte limits a string to 255 characters; there is no terminator in the file.
    const BYTE length = ReadByte();
    std::string text(length, '\0');
    read(text.data(), length);
    return text;
}

std::int16_t TBinaryFile::ReadInteger() {
    std::array<BYTE, 2> b{};
    read(b.data(), b.size());
    // The cast restores the sign: bytes FF FF give 65535 and then -1.
    return static_cast<std::int16_t>(b[0] | (b[1] << 8));
}

BYTE TBinaryFile::ReadByte() {
    BYTE b = 0;
    read(&b, 1);
    return b;
}

std::int32_t TBinaryFile::ReadLongInt() {
    std::array<BYTE, 4> b{};
    read(b.data(), b.size());
    // The bytes are widened to unsigned first, because shifting a high byte by 24 could overflow a
    // signed int.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

void TBinaryFile::ReadByteArray(std::span<BYTE> buffer) {
    const int low = ReadInteger();
    const int high = ReadInteger();
    // The array is stored with its lowest and highest index: 0 and 9 announce 10 bytes. A span of
    // -1 is an empty array. An array shorter than the buffer is accepted and leaves the rest of
    // the buffer untouched.
    const int span = high - low;
    const int lastIndex = static_cast<int>(buffer.size()) - 1;
    if (span > lastIndex || span < -1)
        throw EInOutError("ReadByteArray: Wrong Format.");
    read(buffer.data(), static_cast<std::size_t>(span + 1));
}

void TBinaryFile::ReadBlock(std::span<BYTE> buffer) {
    read(buffer.data(), buffer.size());
}

void TBinaryFile::WriteString(std::string_view text) {
    // Checked before the length byte goes out, so a text that is too long leaves nothing half
    // written.
    if (text.size() > 255)
        throw EInOutError("Could not write into " + m_fileName);
    WriteByte(static_cast<BYTE>(text.size()));
    write(text.data(), text.size());
}

void TBinaryFile::WriteInteger(std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    const std::array<BYTE, 2> b{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
    write(b.data(), b.size());
}

void TBinaryFile::WriteByte(BYTE value) {
    write(&value, 1);
}

void TBinaryFile::WriteLongInt(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    const std::array<BYTE, 4> b{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                                static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
    write(b.data(), b.size());
}

void TBinaryFile::WriteByteArray(std::span<const BYTE> bytes, std::int16_t low) {
    WriteInteger(low);
    // An empty array with low 0 is stored as 0 and -1, which ReadByteArray accepts.
    WriteInteger(static_cast<std::int16_t>(low + static_cast<int>(bytes.size()) - 1));
    write(bytes.data(), bytes.size());
}

// No length is stored, so the reader must bring a buffer of exactly this size.
void TBinaryFile::WriteBlock(std::span<const BYTE> bytes) {
    write(bytes.data(), bytes.size());
}

} // namespace cs1x
