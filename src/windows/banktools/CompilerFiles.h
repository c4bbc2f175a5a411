#pragma once
// What the bank compiler asks of files: the performances a SysEx file holds (through the
// core's SysEx files, kind 4: the bank compiler), and the rules for the names it renames and
// creates.

#include "cs1x/files/SysExFiles.h"
#include "smf/TTrackEvent.h"

#include <QString>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TSMF;

namespace cs1x {
struct TPerformanceImage;
}

namespace banktools {

// The rename box: a new-bank entry takes the editor's name length (with room to spare, as the
// bank compiler always had); a file name the file system's limit.
inline constexpr int PerformanceNameLength = 10;
inline constexpr int FileNameLength = 255;

namespace files {

// The file read as the bank compiler reads it; throws "Error loading <path>." when it cannot.
std::unique_ptr<TSMF> open(const std::string& path);
// The lines of the file's performances as the contents list shows them.
cs1x::FileItemLines list(TSMF& smf);
// Block `kind` of the performance that begins with `common`.
std::span<const BYTE> locate(PTrackEvent common, int kind);
// Block `kind` of a performance into its image of `target`.
void copy(PTrackEvent common, int kind, cs1x::TPerformanceImage& target);

} // namespace files

// A file's last extension with its dot ("live.take2.syx" gives ".syx"); empty for none. A name
// that only begins with a dot (".hidden") has none.
QString fileSuffix(const QString& fileName);
// A plain name for a file or folder: no path separator and no "..", so that renaming or
// creating stays inside the directory shown.
bool plainName(const QString& name);
// The directory's own name, the directory itself for the root.
QString lastComponent(const QString& directory);
// The places a user picks a drive from: home, the root and mounted removable media.
std::vector<std::pair<QString, QString>> drivePlaces();

} // namespace banktools
