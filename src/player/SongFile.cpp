#include "player/SongFile.h"

#include "cs1x/files/ReplacingFile.h"
#include "smf/ESMF.h"
#include "smf/StatusText.h"
#include "smf/TSMF.h"

#include <filesystem>

namespace player {

void SaveSongFile(TSMF& smf, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    cs1x::ReplacingFile file(path);
    if (!file.created()) {
        smf.SetFileName(name);
        throw ESMF(smfstatus::CannotSave);
    }
    try {
        smf.SaveToFile(file.path());
    } catch (...) {
        // The writer names the song after the file it wrote, here the temporary one.
        smf.SetFileName(name);
        throw;
    }
    smf.SetFileName(name);
    if (!file.replaceTarget())
        throw ESMF(smfstatus::DiskFull);
}

} // namespace player
