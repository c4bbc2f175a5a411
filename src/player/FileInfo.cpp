#include "player/FileInfo.h"

#include "player/PlayerTexts.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <cstdio>

namespace player {

std::string MetaText(const TTrackEvent& event) {
    std::string text;
    const std::uint32_t length = event.Length < 255 ? event.Length : 255;
    for (std::uint32_t i = 0; i < length && event.DataPtr; ++i)
        if (event.DataPtr[i] >= 32)
            text += static_cast<char>(event.DataPtr[i]);
    return text;
}

std::string LengthText(std::int32_t ms) {
    return "Time:" + std::to_string(ms / 60000) + ":" + IntToStrZ(ms / 1000 % 60, 2) + ":" +
           IntToStrZ(ms % 1000, 3);
}

std::vector<std::string> FileInfoLines(TSMF& smf) {
    std::vector<std::string> lines;
    const PTrackEvent firstNote = smf.FindFirst(emNoteOn, kAllChannels);
    const std::int32_t limit = firstNote ? firstNote->Time : 0;
    for (PTrackEvent e = smf.FindFirst(emMeta, kAllChannels); e && e->Time <= limit;
         e = smf.FindNext(emMeta, kAllChannels)) {
        const std::string track = "Track " + IntToStrZ(smf.lastFoundTrack(), 2);
        switch (e->Data1) {
        case 1:
            lines.push_back(track + " Text: " + MetaText(*e));
            break;
        case 2:
            lines.push_back("Copyright: " + MetaText(*e));
            break;
        case 3:
            lines.push_back(track + " Name: " + MetaText(*e));
            break;
        case 4:
            lines.push_back(track + " Program: " + MetaText(*e));
            break;
        case 6:
            lines.push_back(track + " Marker: " + MetaText(*e));
            break;
        default:
            break;
        }
    }
    lines.emplace_back();
    lines.push_back("Number of Tracks: " + std::to_string(smf.TrackCount()));
    char tempo[64];
    std::snprintf(tempo, sizeof tempo, "Tempo: %.2f", smf.CurrentBPM());
    lines.emplace_back(tempo);
    lines.push_back(LengthText(smf.LengthMs()));
    return lines;
}

} // namespace player
