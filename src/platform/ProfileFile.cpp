#include "platform/ProfileFile.h"

#include "platform/Error.h"
#include "platform/ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string lowered(const std::string& name) {
    std::string lower = name;
    // tolower is undefined for negative values, so a char above 127 must pass through unsigned
    // char first.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string trimmed(const std::string& s) {
    // The carriage return counts as blank, so lines ending in CR LF lose it after loadText splits
    // at the line feed.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t begin = 0, end = s.size();
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

} // namespace

// The sign comes before the prefix, and $ marks hexadecimal as 0x does: "-$10" gives -16. Blanks
// are dropped at the ends only, so "- 5" is refused.
std::optional<long> parseProfileInteger(const std::string& text) {
    std::string s = trimmed(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    }
    // Catches empty text as well as a sign or prefix with no digits after it, such as "0x".
    if (i >= s.size())
        return std::nullopt;
    long long value = 0;
    for (; i < s.size(); ++i) {
        int digit;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isdigit(c))
            digit = c - '0';
        else if (base == 16 && std::isxdigit(c))
            digit = std::tolower(c) - 'a' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and a long long cannot overflow, however many digits follow.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Hexadecimal numbers may use all 32 bits, as in 0xFFFFFFFF for -1.
    if (base == 16 && value > INT32_MAX)
        value -= 0x100000000LL;
    // Decimal numbers get no wrap-around: "0xFFFFFFFF" has become 4294967295 - 4294967296 = -1 by
    // now, while "4294967295" is refused here. "-0x80000000" just fits.
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<long>(value);
}

ProfileFile::ProfileFile(std::string path) : m_path(std::move(path)) {}

void ProfileFile::load() {
    QFile file(QString::fromStdString(m_path));
    if (!file.exists()) {
        // Clears what an earlier load or write left in the object. When opening fails below, the
        // exception leaves that content as it was.
        loadText({});
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Cannot read " + m_path + ": " + file.errorString().toStdString());
    QByteArray all = file.readAll();
    loadText(std::string_view(all.constData(), static_cast<std::size_t>(all.size())));
}

void ProfileFile::loadText(std::string_view text) {
    m_sections.clear();
    m_index.clear();
    // Points into m_sections, which may move its elements when a section is added. It stays valid
    // because each findOrAdd call in this loop assigns it anew.
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line = trimmed(std::string(text.substr(pos, end - pos)));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            std::size_t close = line.find(']');
            // A header without its closing bracket is skipped, and the keys after it go to the
            // section before it.
            if (close == std::string::npos)
                continue;
            // A section name that comes up again, in any case, continues the first section of that
            // name. Text after the bracket is ignored.
            current = &findOrAdd(trimmed(line.substr(1, close - 1)));
            continue;
        }
        // Only the first equals sign splits the line: "a=b=c" gives key "a" and value "b=c". Keys
        // ahead of the first section are dropped.
        std::size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        std::string key = trimmed(line.substr(0, eq));
        if (key.empty())
            continue;
        // The first of repeated keys is the one read; the others are dropped.
        auto [where, added] = current->index.try_emplace(lowered(key), current->entries.size());
        if (added)
            current->entries.emplace_back(std::move(key), trimmed(line.substr(eq + 1)));
    }
}

// Writes only sections and entries, so comments and ignored lines of a loaded file are gone after
// a save. One blank line separates sections.
std::string ProfileFile::text() const {
    std::string out;
    bool first = true;
    for (const Section& s : m_sections) {
        if (!first)
            out += '\n';
        first = false;
        out += '[' + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.first + '=' + e.second + '\n';
    }
    return out;
}

namespace {

// Shared by all profiles, and in force until failProfileSaves is called again; a default value
// lifts it.
ProfileSaveFailure g_saveFailure;

// Rewrites the file where it is: its old contents are overwritten from the start and cut to the
// new length, then synced, so that a completed save is on the disk. The room for the new text
// is taken first: where the disk has none, the file is left as it was.
bool writeInPlace(const std::string& path, const std::string& content, std::string& reason) {
    if (g_saveFailure.inPlace) {
        reason = std::strerror(EACCES);
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct Closing {
        int fd;
        ~Closing() {
            if (fd >= 0)
                ::close(fd);
        }
    } closing{fd};
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    const auto size = static_cast<off_t>(content.size());
    if (size > 0) {
        if (const int refused = ::posix_fallocate(fd, 0, size); refused != 0) {
            // Whatever room was taken goes again: the old text stays, nothing is added to it.
            [[maybe_unused]] const int restored = ::ftruncate(fd, before.st_size);
            reason = std::strerror(refused);
            return false;
        }
    }
    off_t at = 0;
    while (at < size) {
        const ssize_t n =
            ::pwrite(fd, content.data() + at, static_cast<std::size_t>(size - at), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            return false;
        }
        at += n;
    }
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    closing.fd = -1;
    if (::close(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

void failProfileSaves(ProfileSaveFailure failure) noexcept {
    g_saveFailure = failure;
}

void ProfileFile::save() const {
    const QString folder = QFileInfo(QString::fromStdString(m_path)).absolutePath();
    QDir().mkpath(folder);
    const std::string where = QDir::toNativeSeparators(folder).toStdString();
    const std::string content = text();
    std::string noTemporary = std::strerror(EACCES);
    if (!g_saveFailure.temporaryFile) {
        ReplacingFile file(m_path);
        if (file.created()) {
            if (file.write(content.data(), content.size()) && file.replaceTarget())
                return;
            throw Error("Cannot write " + m_path + ": the new file in the folder " + where +
                        " could not be written whole (" + std::strerror(file.error()) +
                        "), so the file was left as it was.");
        }
        noTemporary = std::strerror(file.error());
    }
    std::string notInPlace;
    if (writeInPlace(m_path, content, notInPlace))
        return;
    throw Error("Cannot write " + m_path + ": no new file can be made in the folder " + where +
                " (" + noTemporary + "), and the file itself cannot be written (" + notInPlace +
                ").");
}

// The pointer holds only until a section is added or erased.
ProfileFile::Section* ProfileFile::find(const std::string& section) {
    auto it = m_index.find(lowered(section));
    return it == m_index.end() ? nullptr : &m_sections[it->second];
}

// The non-const overload only looks up, so casting const away modifies nothing.
const ProfileFile::Section* ProfileFile::find(const std::string& section) const {
    return const_cast<ProfileFile*>(this)->find(section);
}

// A new section keeps the spelling given here, and later calls in another case return the same
// one. The reference lasts until the next section is added or erased.
ProfileFile::Section& ProfileFile::findOrAdd(const std::string& section) {
    auto [where, added] = m_index.try_emplace(lowered(section), m_sections.size());
    if (added)
        m_sections.push_back({section, {}, {}});
    return m_sections[where->second];
}

// Needed after an erasure because later sections move down: with the second of three gone, the
// third is at position 1, not 2.
void ProfileFile::reindex() {
    m_index.clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_index.emplace(lowered(m_sections[i].name), i);
}

void ProfileFile::Section::reindex() {
    index.clear();
    for (std::size_t i = 0; i < entries.size(); ++i)
        index.emplace(lowered(entries[i].first), i);
}

// A key with nothing after its equals sign gives an empty string, which differs from the empty
// optional of a missing key.
std::optional<std::string> ProfileFile::value(const std::string& section,
                                              const std::string& key) const {
    if (const Section* s = find(section))
        if (auto it = s->index.find(lowered(key)); it != s->index.end())
            return s->entries[it->second].second;
    return std::nullopt;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
    auto v = value(section, key);
    if (!v)
        return fallback;
    // The cut applies to the returned copy; the stored value stays whole for value and save.
    return v->substr(0, 255);
}

long ProfileFile::readInteger(const std::string& section, const std::string& key,
                              long fallback) const {
    auto v = value(section, key);
    if (!v)
        return fallback;
    return parseProfileInteger(v->substr(0, 255)).value_or(fallback);
}

bool ProfileFile::readBool(const std::string& section, const std::string& key,
                           bool fallback) const {
    // The fallback travels as 1 or 0, so text that is no number, such as "yes", also gives the
    // fallback, while "2" and "-1" are true.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    // A value is one line: line breaks would start new keys.
    std::string clean = value;
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    Section& s = findOrAdd(section);
    // An existing key is matched regardless of case and keeps its position and first spelling;
    // only its value changes.
    auto [where, added] = s.index.try_emplace(lowered(key), s.entries.size());
    if (added)
        s.entries.emplace_back(key, std::move(clean));
    else
        s.entries[where->second].second = std::move(clean);
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, long value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void ProfileFile::eraseSection(const std::string& section) {
    auto it = m_index.find(lowered(section));
    if (it == m_index.end())
        return;
    // The position is read from the iterator before reindex clears the map and invalidates it.
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
}

void ProfileFile::eraseKey(const std::string& section, const std::string& key) {
    Section* s = find(section);
    if (!s)
        return;
    auto it = s->index.find(lowered(key));
    if (it == s->index.end())
        return;
    // Erasing the last key leaves an empty section, which hasSection still finds and save still
    // writes.
    s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(it->second));
    s->reindex();
}

bool ProfileFile::hasSection(const std::string& section) const {
    return find(section);
}

// Returns a copy, so a caller can write or erase keys while going through it. A missing section
// and an empty one look the same here; hasSection tells them apart.
std::vector<ProfileFile::Entry> ProfileFile::entries(const std::string& section) const {
    if (const Section* s = find(section))
        return s->entries;
    return {};
}

std::vector<std::string> ProfileFile::sections() const {
    std::vector<std::string> names;
    for (const Section& s : m_sections)
        names.push_back(s.name);
    return names;
}

} // namespace platform
