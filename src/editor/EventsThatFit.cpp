#include "editor/EventsThatFit.h"

#include <array>

namespace {

constexpr int kChannels = 16, kKeys = 128;

bool is_midi(const MidiEvent& e)
{
    return e.buf[3] == 0xFF;
}

bool ends_note(const MidiEvent& e)
{
    const unsigned char kind = e.buf[0] & 0xF0;
    return is_midi(e) && (kind == 0x80 || (kind == 0x90 && e.buf[2] == 0));
}

}  // namespace

FittingEvents events_that_fit(const std::vector<MidiEvent>& copy, int32_t span, int room)
{
    // Which notes the block ends: an end goes to the earliest note of its channel and key that
    // is not yet ended.
    std::vector<bool> ended(copy.size(), false);
    std::vector<std::vector<size_t>> struck(kChannels * kKeys);  // the notes of each channel and key
    std::vector<size_t> first_open(kChannels * kKeys, 0);  // ... and the first not yet ended
    for (size_t i = 0; i < copy.size(); i++) {
        const MidiEvent& e = copy[i];
        const size_t slot = static_cast<size_t>(e.buf[0] & 0x0F) * kKeys + (e.buf[1] & 0x7F);
        if (begins_note(e))
            struck[slot].push_back(i);
        else if (ends_note(e) && first_open[slot] < struck[slot].size())
            ended[struck[slot][first_open[slot]++]] = true;
    }
    FittingEvents out;
    std::array<std::array<short, kKeys>, kChannels> sounding{};
    int owed = 0;  // room kept for the ends of the notes taken
    bool full = false;
    for (size_t i = 0; i < copy.size(); i++) {
        const MidiEvent& e = copy[i];
        const int ch = e.buf[0] & 0x0F, key = e.buf[1] & 0x7F;
        if (ends_note(e)) {
            if (sounding[ch][key] == 0) continue;
            sounding[ch][key]--;
            owed--;
            out.events.push_back(e);
            continue;
        }
        if (e.time >= span) continue;
        const bool strikes = begins_note(e);
        const int needed = strikes && ended[i] ? 2 : 1;  // a note that the block ends takes room for its end
        if (full || static_cast<int>(out.events.size()) + owed + needed > room) {
            full = true;
            out.whole = false;
            continue;
        }
        if (strikes) {
            sounding[ch][key]++;
            owed += ended[i] ? 1 : 0;
        }
        out.events.push_back(e);
    }
    return out;
}
