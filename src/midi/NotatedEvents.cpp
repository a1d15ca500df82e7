/*
 * Holds the messages in a plain list searched linearly: `render_notes` adds them, and
 * `replay_track` takes each match out, so adding must come first.
 */
#include "midi/NotatedEvents.h"

#include <algorithm>

namespace {
constexpr unsigned char kNoteOn = 0x90, kNoteOff = 0x80;
}

unsigned char NotatedEvents::kind_of(unsigned char status, unsigned char velocity)
{
    const unsigned char kind = (unsigned char)(status & 0xF0);
    // The channel is dropped: 0x93 with velocity 0 gives 0x80, as 0x85 does.
    return kind == kNoteOn && velocity == 0 ? kNoteOff : kind;
}

void NotatedEvents::add(short staff, int32_t tick, unsigned char kind, unsigned char key)
{
    entries.push_back({tick, staff, kind, key});
}

bool NotatedEvents::take(short staff, int32_t tick, unsigned char kind, unsigned char key)
{
    const auto same = [&](const Entry& e) {
        return e.tick == tick && e.staff == staff && e.kind == kind && e.key == key;
    };
    const auto found = std::find_if(entries.begin(), entries.end(), same);
    if (found == entries.end()) return false;
    // Only one entry goes, so two equal notes silence two track events, not more.
    entries.erase(found);
    return true;
}

void NotatedEvents::drop_before(int32_t tick)
{
    if (entries.empty()) return;
    // An entry exactly at `tick` stays and can still be matched.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [tick](const Entry& e) { return e.tick < tick; }),
                  entries.end());
}

bool NotatedEvents::none_for(short staff) const
{
    return std::none_of(entries.begin(), entries.end(), [staff](const Entry& e) { return e.staff == staff; });
}
