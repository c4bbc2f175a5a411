#pragma once
// A scrolling message: CS1x parameter changes written into a MIDI file that spell a text
// through the 8-character name of the current performance, one step per chosen note value, so
// that the text runs across the synthesizer's display from the right while the file plays.

#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TSMF;
class TTrack;

namespace player {

// The name of a track that holds a scrolling message, by which such a track is found again.
inline constexpr std::string_view kMessageTrackName = "Lorimbel Scrolling Message";
// One step's parameter change: device 1, address 60 00 ll (the current performance's name),
// one data byte.
inline constexpr std::array<BYTE, 9> kMessageTemplate{0xF0, 0x43, 0x10, 0x4B, 0x60,
                                                      0x00, 0x00, 0x00, 0xF7};

// Index of the first track with a meta event whose text is exactly kMessageTrackName; -1 when
// none has one.
int FindMessageTrack(TSMF& smf);

// t rounded to the nearest multiple of `division` (halves up).
std::int32_t RoundToBeat(std::int32_t t, std::uint16_t division);

// What the scrolling-message dialog offers for a file: the three note values in ticks, the
// speed bar's range, start and large step, and the two start times.
struct ScrollingMessageOffer {
    std::int32_t quarter = 0, eighth = 0, sixteenth = 0;
    std::int32_t speedMin = 0, speedMax = 0, speedPosition = 0, speedLargeStep = 0;
    // The first note rounded to a beat (0 without notes), and the player's position rounded
    // the same way but not before it.
    std::int32_t beginning = 0, current = 0;
    // Whether the current position is the one proposed (it lies after the beginning).
    bool currentProposed = false;
};
ScrollingMessageOffer OfferFor(TSMF& smf, std::int32_t positionTicks);

// The text the message spells: the memo's lines joined without separators. A character above
// 127 cannot travel as a data byte of a parameter change and becomes a question mark.
std::string MessageText(std::string_view joinedLines);

// Writes the message's n + 1 steps (n the number of characters) into the track: step i at
// start + i * step sets the 8 name characters to the display window S[i .. i + 7], where S is
// 8 blanks followed by the text. The events go after those of equal time already there.
void WriteMessageSteps(TTrack& track, std::string_view text, std::int32_t start, std::int32_t step);

// Where the message goes: into the message track `messageTrack` (when not -1 and not
// `overwrite`), or into a new track named kMessageTrackName that is added to the file (no
// message track) or replaces the message track (`overwrite`). True when a track was added.
// Throws platform::Error when the file holds as many tracks as it can.
bool PutScrollingMessage(TSMF& smf, int messageTrack, bool overwrite, std::string_view text,
                         std::int32_t start, std::int32_t step);

} // namespace player
