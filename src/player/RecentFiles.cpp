#include "player/RecentFiles.h"

#include <filesystem>
#include <system_error>

namespace player {

RecentFiles::RecentFiles(Exists exists) : m_exists(std::move(exists)) {
    if (!m_exists)
        m_exists = [](const std::string& path) {
            std::error_code error;
            return std::filesystem::is_regular_file(path, error);
        };
}

void RecentFiles::AddToHistory(const std::string& path) {
    if (path.empty() || !m_exists(path) || m_paths[0] == path)
        return;
    int k = kEntries;
    if (m_paths[1] == path)
        k = 2;
    else if (m_paths[2] == path)
        k = 3;
    for (int j = k; j >= 2; --j)
        m_paths[std::size_t(j - 1)] = m_paths[std::size_t(j - 2)];
    m_paths[0] = path;
}

std::string RecentFiles::Caption(int entry) const {
    const std::string& path = Path(entry);
    return "&" + std::to_string(entry) + " " + std::filesystem::path(path).filename().string();
}

} // namespace player
