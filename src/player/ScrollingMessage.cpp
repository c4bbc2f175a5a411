#include "player/ScrollingMessage.h"

#include "platform/Error.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace player {

int FindMessageTrack(TSMF& smf) {
    for (PTrackEvent e = smf.FindFirst(emMeta, kAllChannels); e;
         e = smf.FindNext(emMeta, kAllChannels))
        if (e->Length == kMessageTrackName.size() && e->DataPtr &&
            std::memcmp(e->DataPtr, kMessageTrackName.data(), e->Length) == 0)
            return smf.lastFoundTrack();
    return -1;
}

std::int32_t RoundToBeat(std::int32_t t, std::uint16_t division) {
    const std::int64_t d = division > 0 ? division : 1;
    return static_cast<std::int32_t>((std::int64_t{t} + d / 2) / d * d);
}

ScrollingMessageOffer OfferFor(TSMF& smf, std::int32_t positionTicks) {
    ScrollingMessageOffer offer;
    const std::int32_t d = smf.Division();
    offer.quarter = d;
    offer.eighth = d / 2;
    offer.sixteenth = d / 4;
    offer.speedMin = d / 8;
    offer.speedMax = d * 2;
    offer.speedPosition = d / 2;
    offer.speedLargeStep = d / 8;
    const PTrackEvent firstNote = smf.FindFirst(emNoteOn, kAllChannels);
    offer.beginning = firstNote ? RoundToBeat(firstNote->Time, smf.Division()) : 0;
    offer.current = std::max(offer.beginning, RoundToBeat(positionTicks, smf.Division()));
    offer.currentProposed = offer.current > offer.beginning;
    return offer;
}

std::string MessageText(std::string_view joinedLines) {
    std::string text(joinedLines);
    for (char& c : text)
        if (static_cast<unsigned char>(c) > 127)
            c = '?';
    return text;
}

void WriteMessageSteps(TTrack& track, std::string_view text, std::int32_t start,
                       std::int32_t step) {
    const std::string window = std::string(8, ' ') + std::string(text);
    std::array<BYTE, 9> message = kMessageTemplate;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const std::int64_t time = std::int64_t{start} + std::int64_t(i) * step;
        for (std::size_t k = 0; k < 8; ++k) {
            message[6] = static_cast<BYTE>(k);
            message[7] = static_cast<BYTE>(window[i + k]);
            track.InsertSysEx(static_cast<std::int32_t>(std::min<std::int64_t>(time, INT32_MAX)),
                              message.data(), message.size(), TiePlacement::AfterEqual);
        }
    }
}

bool PutScrollingMessage(TSMF& smf, int messageTrack, bool overwrite, std::string_view text,
                         std::int32_t start, std::int32_t step) {
    const bool found = messageTrack >= 0 && smf.GetTrack(messageTrack);
    if (found && !overwrite) {
        TTrack* held = smf.GetTrack(messageTrack);
        // The file's own track: the timer thread must not read it while it changes.
        if (smf.IsPlaying())
            smf.StopAndWait();
        WriteMessageSteps(*held, text, start, step);
        // Handing the held track back keeps it and lets the file see its new events.
        std::unique_ptr<TTrack> same(held);
        if (!smf.ReplaceTrack(messageTrack, std::move(same)))
            (void)same.release();
        return false;
    }
    auto track = std::make_unique<TTrack>();
    track->AddTrackName(0, kMessageTrackName);
    WriteMessageSteps(*track, text, start, step);
    if (found) {
        smf.ReplaceTrack(messageTrack, std::move(track));
        return false;
    }
    if (!smf.AddTrack(std::move(track)))
        throw platform::Error("The file holds as many tracks as it can.");
    return true;
}

} // namespace player
