#pragma once
// The note events that a staff's notation sounded while a score renders, for the replay of the
// staff's own track that follows: an event of the track that the notation sounded already (same
// staff, tick, kind and key) is left out. A track made from the notation ("Régénérer les
// pistes") so does not sound each of its notes a second time beside the notation's. One per
// render (`CScoreRender`), on the thread that renders.

#include <cstdint>
#include <vector>

class NotatedEvents {
public:
    // The kind of a note message as the two compare: Note Off for a Note On of velocity 0.
    static unsigned char kind_of(unsigned char status, unsigned char velocity);
    void clear() { entries.clear(); }
    // The notation of `staff` sounded a note message of `kind` (0x90 or 0x80) for `key` at `tick`.
    void add(short staff, int32_t tick, unsigned char kind, unsigned char key);
    // Whether the notation sounded that message already; the entry that says so is used up.
    bool take(short staff, int32_t tick, unsigned char kind, unsigned char key);
    // Forgets what was sounded before `tick`: the render has gone past it.
    void drop_before(int32_t tick);
    bool none_for(short staff) const;

private:
    struct Entry {
        int32_t tick;
        short staff;
        unsigned char kind, key;
    };
    std::vector<Entry> entries;
};
