#pragma once
// A buffered file, open for reading or for writing (created or replaced), closed when the object
// goes. Reads and writes report how much they moved; nothing throws.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class FileStream {
public:
    enum class Mode { Read, Write };

    // Opens the file; isOpen() tells whether that worked. A directory does not open.
    FileStream(const std::string& path, Mode mode);
    ~FileStream();

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool isOpen() const noexcept { return m_file != nullptr; }
    // Bytes read, fewer at the end of the file.
    std::size_t read(void* dest, std::size_t bytes) noexcept;
    // True when all bytes were written.
    bool write(const void* source, std::size_t bytes) noexcept;
    bool seekTo(std::int64_t position) noexcept;
    bool seekBy(std::int64_t offset) noexcept;
    bool seekToEnd() noexcept;
    std::int64_t position() const noexcept;
    // Length of the file, -1 when it cannot be told.
    std::int64_t size() const noexcept;
    // Flushes and closes; true when everything written reached the file.
    bool close() noexcept;

private:
    std::FILE* m_file = nullptr;
};
