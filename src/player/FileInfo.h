#pragma once
// The lines of the file information window: the texts found up to the first note of the file
// and a summary of tracks, tempo and length.

#include <cstdint>
#include <string>
#include <vector>

class TSMF;
struct TTrackEvent;

namespace player {

// The text of a text-like meta event: its first 255 data bytes without those below 32.
std::string MetaText(const TTrackEvent& event);
// "Time:" + minutes + ":" + seconds (2 digits) + ":" + milliseconds (3 digits): "Time:3:05:300".
std::string LengthText(std::int32_t ms);
// The lines of the file information window, in order: one per text, copyright, track name,
// instrument name and marker event that lies at or before the first note-on (each naming its
// track as two digits), an empty line, the number of tracks, the tempo and the length.
std::vector<std::string> FileInfoLines(TSMF& smf);

} // namespace player
