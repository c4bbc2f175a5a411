#pragma once
// A typed binary file: strings with a length byte, little-endian 16- and 32-bit integers,
// bytes, byte arrays with their index range, and raw blocks. Its first four bytes hold the
// total length of the file, which reading checks and writing fills in at close. Every failure
// is an EInOutError naming the file.

#include "platform/Types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace cs1x {

enum class BinaryFileMode { Read, Write };

class TBinaryFile {
public:
    // Read: opens the file and checks its length header against its size. Write: creates or
    // empties the file and writes a length placeholder.
    TBinaryFile(const std::string& fileName, BinaryFileMode mode);
    // In writing mode writes the final length first (a failure there is lost: call Close()
    // to hear of it); then closes the file.
    ~TBinaryFile();
    TBinaryFile(const TBinaryFile&) = delete;
    TBinaryFile& operator=(const TBinaryFile&) = delete;

    // Writes the length header (writing mode) and closes the file; throws on failure.
    void Close();

    std::string ReadString();
    std::int16_t ReadInteger();
    BYTE ReadByte();
    std::int32_t ReadLongInt();
    // Reads Lo and Hi and then Hi - Lo + 1 bytes into `buffer` from its start; fails with
    // "ReadByteArray: Wrong Format." when they do not fit (Hi - Lo above the buffer's last
    // index) or the range is reversed (Hi more than one below Lo).
    void ReadByteArray(std::span<BYTE> buffer);
    // Reads exactly buffer.size() bytes.
    void ReadBlock(std::span<BYTE> buffer);

    // Strings of more than 255 bytes cannot be written.
    void WriteString(std::string_view text);
    void WriteInteger(std::int16_t value);
    void WriteByte(BYTE value);
    void WriteLongInt(std::int32_t value);
    // Writes Lo = low, Hi = low + size - 1 and the bytes.
    void WriteByteArray(std::span<const BYTE> bytes, std::int16_t low = 0);
    void WriteBlock(std::span<const BYTE> bytes);

    const std::string& FileName() const { return m_fileName; }
    // Length of the file when it was opened for reading.
    std::int32_t FileLength() const { return m_fileLength; }
    // Bytes from the start of the file to the next read or write.
    long Position() const;

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void read(void* buffer, std::size_t count);
    void write(const void* buffer, std::size_t count);
    void finishWriting();

    std::string m_fileName;
    BinaryFileMode m_mode;
    std::int32_t m_fileLength = 0;
    bool m_lengthWritten = false;
    std::unique_ptr<std::FILE, FileCloser> m_file;
};

} // namespace cs1x
