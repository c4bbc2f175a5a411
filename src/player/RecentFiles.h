#pragma once
// The player's four most recent files: entry 1 is the latest. Each entry keeps the full path and
// shows "&" + its number + " " + the file's name.

#include <array>
#include <functional>
#include <string>

namespace player {

class RecentFiles {
public:
    static constexpr int kEntries = 4;
    using Exists = std::function<bool(const std::string& path)>;

    // `exists` tells whether a file is there (the file system when not given).
    explicit RecentFiles(Exists exists = {});

    // Puts the file at the top: nothing when it does not exist or is entry 1 already; from
    // entry 2 or 3 it moves up, otherwise entry 4 falls out.
    void AddToHistory(const std::string& path);

    // Entry 1..4: its path (empty: hidden) and its caption.
    const std::string& Path(int entry) const { return m_paths.at(std::size_t(entry - 1)); }
    std::string Caption(int entry) const;
    bool Visible(int entry) const { return !Path(entry).empty(); }

private:
    Exists m_exists;
    std::array<std::string, kEntries> m_paths;
};

} // namespace player
