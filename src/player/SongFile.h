#pragma once
// Saving the player's song. The file is written beside its target and takes the target's place
// only when it is complete, so a save that fails (a full disk, a song a MIDI file cannot hold)
// leaves an existing file as it was, and the library keeps what a save replaces.

#include <string>

class TSMF;

namespace player {

// Saves `smf` as the MIDI file `path`; the song is then named after it. Throws ESMF with the
// MIDI file library's texts.
void SaveSongFile(TSMF& smf, const std::string& path);

} // namespace player
