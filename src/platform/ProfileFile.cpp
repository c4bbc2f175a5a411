#include "platform/ProfileFile.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <climits>

namespace platform {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t begin = 0, end = s.size();
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

} // namespace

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
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Hexadecimal numbers may use all 32 bits, as in 0xFFFFFFFF for -1.
    if (base == 16 && value > INT32_MAX)
        value -= 0x100000000LL;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<long>(value);
}

ProfileFile::ProfileFile(std::string path) : m_path(std::move(path)) {}

void ProfileFile::load() {
    m_sections.clear();
    QFile file(QString::fromStdString(m_path));
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Cannot read " + m_path + ": " + file.errorString().toStdString());
    QByteArray all = file.readAll();
    std::string text(all.constData(), static_cast<std::size_t>(all.size()));
    Section* current = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            std::size_t close = line.find(']');
            if (close == std::string::npos)
                continue;
            std::string name = trimmed(line.substr(1, close - 1));
            current = find(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        std::size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        std::string key = trimmed(line.substr(0, eq));
        if (key.empty())
            continue;
        std::string value = trimmed(line.substr(eq + 1));
        auto& entries = current->entries;
        // The first of repeated keys is the one read; the others are dropped.
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const Entry& e) { return sameName(e.first, key); }))
            entries.emplace_back(key, value);
    }
}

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

void ProfileFile::save() const {
    QString path = QString::fromStdString(m_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    std::string content = text();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !file.commit()) {
        std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw Error("Cannot write " + m_path + ": " + reason);
    }
}

ProfileFile::Section* ProfileFile::find(const std::string& section) {
    for (Section& s : m_sections)
        if (sameName(s.name, section))
            return &s;
    return nullptr;
}

const ProfileFile::Section* ProfileFile::find(const std::string& section) const {
    return const_cast<ProfileFile*>(this)->find(section);
}

std::optional<std::string> ProfileFile::value(const std::string& section,
                                              const std::string& key) const {
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (sameName(e.first, key))
                return e.second;
    return std::nullopt;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& fallback) const {
    auto v = value(section, key);
    if (!v)
        return fallback;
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
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void ProfileFile::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    // A value is one line: line breaks would start new keys.
    std::string clean = value;
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    Section* s = find(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (Entry& e : s->entries)
        if (sameName(e.first, key)) {
            e.second = clean;
            return;
        }
    s->entries.emplace_back(key, clean);
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, long value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void ProfileFile::eraseSection(const std::string& section) {
    std::erase_if(m_sections, [&](const Section& s) { return sameName(s.name, section); });
}

void ProfileFile::eraseKey(const std::string& section, const std::string& key) {
    if (Section* s = find(section))
        std::erase_if(s->entries, [&](const Entry& e) { return sameName(e.first, key); });
}

bool ProfileFile::hasSection(const std::string& section) const {
    return find(section);
}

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
