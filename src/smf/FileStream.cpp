/*
 * Wraps a C stdio stream whose handle is null after a failed opening and after close(). Reading,
 * writing, seeking and asking for position or size need an open file, so isOpen() comes first.
 */
#include "smf/FileStream.h"

#include <sys/stat.h>

FileStream::FileStream(const std::string& path, Mode mode) {
    m_file = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
    if (!m_file)
        return;
    struct stat info {};
    // fopen can open a directory for reading on Linux, so the type is checked on the open handle.
    if (fstat(fileno(m_file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    // The buffer has to be set before the first read or write on the stream.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 16);
}

FileStream::~FileStream() {
    close();
}

std::size_t FileStream::read(void* dest, std::size_t bytes) noexcept {
    return bytes ? std::fread(dest, 1, bytes, m_file) : 0;
}

bool FileStream::write(const void* source, std::size_t bytes) noexcept {
    return bytes == 0 || std::fwrite(source, 1, bytes, m_file) == bytes;
}

bool FileStream::seekTo(std::int64_t position) noexcept {
    return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool FileStream::seekBy(std::int64_t offset) noexcept {
    return fseeko(m_file, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

bool FileStream::seekToEnd() noexcept {
    return fseeko(m_file, 0, SEEK_END) == 0;
}

std::int64_t FileStream::position() const noexcept {
    return ftello(m_file);
}

std::int64_t FileStream::size() const noexcept {
    struct stat info {};
    if (fstat(fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

bool FileStream::close() noexcept {
    if (!m_file)
        return true;
    const bool flushed = std::fflush(m_file) == 0;
    // Runs even after a failed flush, because fclose also releases the handle.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return flushed && closed;
}
