#pragma once
// A track of a MIDI file being written: its events as the renders of an export make them, in
// any order, then the bytes of its chunk's body in time order (those of one time in the order
// they came). One writer serves every track of an export in turn, so that its room is made once.
//
// A channel message is written whole, without running status, each with its delta time.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The number of bytes of a variable-length quantity (four at most).
size_t var_len_size(uint32_t v);
// A variable-length quantity at `at`, which has room for four bytes; returns the byte after
// them. Values past 28 bits keep their low 28.
unsigned char* put_var_len(unsigned char* at, uint32_t v);

class TrackWriter {
public:
    using Bytes = std::vector<unsigned char>;

    // A channel message of one to three bytes as a render gives it: a byte 0xFF after the
    // status ends it there, as in a track's four bytes; one without a status byte is not
    // written.
    void message(int32_t time, const char* bytes, int length)
    {
        const unsigned char* b = (const unsigned char*)bytes;
        if (b[0] < 0x80) return;
        const unsigned char n = length < 2 || b[1] == 0xFF ? 1 : length < 3 || b[2] == 0xFF ? 2 : 3;
        push({time, n, {b[0], n > 1 ? b[1] : (unsigned char)0, n > 2 ? b[2] : (unsigned char)0}});
    }
    // A channel message whose `length` bytes (one to three) hold no 0xFF after the status, read
    // from `bytes`, which has three to read.
    void whole_message(int32_t time, const char* bytes, int length)
    {
        const unsigned char* b = (const unsigned char*)bytes;
        if (b[0] < 0x80) return;
        push({time, (unsigned char)length, {b[0], b[1], b[2]}});
    }
    // Any event: its `length` bytes (at most kLongest are kept).
    void add(int32_t time, const unsigned char* data, int length);
    void meta(int32_t time, int type, const unsigned char* data, int length);
    void tempo(int32_t time, int32_t us);
    void reserve(size_t count) { events.reserve(count); }
    // The time of the last event (0 for none).
    int32_t last_time() const { return latest; }
    // Empties the writer for the next track; its room stays.
    void clear();
    // The body of the track's chunk, all but its end, added to `out`: the events at their own
    // times (those of one time in the order they came). Of several tempos at one time only the
    // last is written, where the first stood: it is the one that plays. A tempo at the start
    // leads the track, before the head.
    void body(Bytes& out, const Bytes& head);

    static constexpr int kLongest = 16;  // the bytes of an event at most

private:
    // One event in eight bytes: up to three bytes held in it, longer ones (the meta events) in
    // a slot of `longer`, its number in the three bytes.
    struct Out {
        int32_t time;
        unsigned char length;
        unsigned char data[3];
    };
    void push(Out e)
    {
        e.time = std::max<int32_t>(e.time, 0);
        // The bytes the event takes after the one before: the body's size while they come in order.
        const uint32_t delta = (uint32_t)(e.time - latest);
        in_order_bytes += (delta < 0x80 ? 1 : var_len_size(delta)) + e.length;
        in_order &= e.time >= latest;
        latest = std::max(latest, e.time);
        events.push_back(e);
    }
    static size_t slot_of(const Out& e) { return (size_t)e.data[0] | (size_t)e.data[1] << 8 | (size_t)e.data[2] << 16; }
    const unsigned char* bytes(const Out& e) const
    {
        return e.length <= sizeof e.data ? e.data : longer.data() + kLongest * slot_of(e);
    }
    bool is_tempo(const Out& e) const;
    void keep_last_tempos();

    std::vector<Out> events;
    Bytes longer;
    int32_t latest = 0;
    bool in_order = true;  // no event came before an earlier one's time
    size_t in_order_bytes = 0;  // the events' bytes with their delta times, while in order
    int32_t tempos = 0;  // how many of the events are tempos
};
