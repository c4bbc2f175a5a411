#pragma once
// A profile (ini) file as the program's settings use it: sections in brackets, one key=value
// per line. Sections and keys are found regardless of case; keys keep the order they have in
// the file, a written key keeps its place and a new one goes to the end of its section; a whole
// section can be erased. Values are strings. Lines that are neither a section nor a key=value
// line are ignored. Saving writes a temporary file beside the old one (platform::ReplacingFile)
// and renames it over the old one only when every byte reached the disk, so a failed write (a
// full disk) leaves the old file as it was; where no temporary file can be made (a folder that
// cannot be written), the file is written in place once the room for the new text is taken.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class ProfileFile {
public:
    using Entry = std::pair<std::string, std::string>;

    // An empty profile that will be saved to `path`.
    explicit ProfileFile(std::string path);

    // Reads the file; a missing file gives an empty profile. Throws platform::Error when the
    // file exists but cannot be read.
    void load();
    // Takes `text` as the file's contents, as load() reads them.
    void loadText(std::string_view text);
    // Writes the profile (temporary file, then rename). Creates the folder if it is missing.
    // When no temporary file can be made beside the file, the file itself is rewritten and
    // synced. Throws platform::Error "Cannot write <path>: ..." saying in plain words where the
    // text could not be written and why; the old file is then as it was.
    void save() const;

    const std::string& path() const { return m_path; }

    // The value of `key`, or nothing when the section or the key is missing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;
    // The value cut to 255 characters, or `fallback` when the key is missing.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // The value as a 32-bit number (decimal, or hexadecimal after 0x), or `fallback` when the
    // key is missing or its value is no such number.
    long readInteger(const std::string& section, const std::string& key, long fallback) const;
    // Any number but 0 is true; `fallback` when missing or unreadable.
    bool readBool(const std::string& section, const std::string& key, bool fallback) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, long value);
    // Booleans are written as 0 or 1.
    void writeBool(const std::string& section, const std::string& key, bool value);

    // Removes the section with all its keys.
    void eraseSection(const std::string& section);
    // Removes one key.
    void eraseKey(const std::string& section, const std::string& key);
    bool hasSection(const std::string& section) const;
    // The section's keys and values in file order (empty when missing).
    std::vector<Entry> entries(const std::string& section) const;
    // Section names in file order.
    std::vector<std::string> sections() const;

    // The file's text as save() writes it.
    std::string text() const;

private:
    // Keys are looked up through an index by their lower-case name, so that reading a file
    // and looking up its keys take time in proportion to its size.
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> index;
        void reindex();
    };
    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;
    Section& findOrAdd(const std::string& section);
    void reindex();

    std::string m_path;
    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_index;
};

// Reads a number as the profile services do: optional blanks and sign, then decimal digits, or
// 0x and hexadecimal digits; nothing when anything else follows or it does not fit 32 bits.
std::optional<long> parseProfileInteger(const std::string& text);

// Test seam: the next saves cannot make their temporary file (as in a folder that cannot be
// written) and, when `inPlace` is set too, cannot write the file itself. GUI thread.
struct ProfileSaveFailure {
    bool temporaryFile = false;
    bool inPlace = false;
};
void failProfileSaves(ProfileSaveFailure failure) noexcept;

} // namespace platform
