/*
 * Filters a copied track in one pass, counting the unended notes of each channel and key so that
 * an end is kept only if its note was.
 */
#include "editor/PastedEvents.h"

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

PastedEvents events_to_paste(const std::vector<MidiEvent>& copy, int32_t span, int room)
{
    PastedEvents out;
    std::array<std::array<short, kKeys>, kChannels> sounding{};
    int owed = 0;  // ends of the notes taken that are still to come
    bool full = false;
    for (const MidiEvent& e : copy) {
        const int ch = e.buf[0] & 0x0F, key = e.buf[1] & 0x7F;
        // Ends skip the span and room tests: their room was set aside when the note was taken.
        if (ends_note(e)) {
            if (sounding[ch][key] == 0) continue;
            sounding[ch][key]--;
            owed--;
            out.events.push_back(e);
            continue;
        }
        if (e.time >= span) continue;
        const bool strikes = begins_note(e);
        const int needed = 1 + (strikes ? 1 : 0);  // a note takes room for its end too
        if (full || static_cast<int>(out.events.size()) + owed + needed > room) {
            // Refusal is final. With room 3 and one note sounding, a second note needs 4 and is
            // refused; without the flag, a later single event would still slip in.
            full = true;
            out.whole = false;
            continue;
        }
        if (strikes) {
            sounding[ch][key]++;
            owed++;
        }
        out.events.push_back(e);
    }
    return out;
}
