#include "midi/TrackWriter.h"

#include <cstddef>
#include <cstdint>

namespace {

// A tempo is held in three bytes.
constexpr int32_t kLongestTempo = 0xFFFFFF;  // microseconds a quarter note (3.58 a minute)
// The longer events of a track: their numbers are held in an event's three bytes.
constexpr size_t kLastSpan = 0xFFFFFF;
// The moves an event the sort of a track's events may take on average before it sorts them the
// general way.
constexpr size_t kMovesPerEvent = 8;

// A variable-length quantity under 0x4000 (one or two bytes).
inline unsigned char* put_short_var_len(unsigned char* at, uint32_t v)
{
    if (v < 0x80) {
        *at = (unsigned char)v;
        return at + 1;
    }
    at[0] = (unsigned char)(0x80 | v >> 7);
    at[1] = (unsigned char)(v & 0x7F);
    return at + 2;
}

}  // namespace

size_t var_len_size(uint32_t v)
{
    return v < 0x80 ? 1 : v < 0x4000 ? 2 : v < 0x200000 ? 3 : 4;
}

unsigned char* put_var_len(unsigned char* at, uint32_t v)
{
    // Most groups first, each byte but the last with its high bit set.
    if (v < 0x80) {
        *at = (unsigned char)v;
        return at + 1;
    }
    if (v < 0x4000) {
        at[0] = (unsigned char)(0x80 | v >> 7);
        at[1] = (unsigned char)(v & 0x7F);
        return at + 2;
    }
    if (v < 0x200000) {
        at[0] = (unsigned char)(0x80 | v >> 14);
        at[1] = (unsigned char)(0x80 | (v >> 7 & 0x7F));
        at[2] = (unsigned char)(v & 0x7F);
        return at + 3;
    }
    at[0] = (unsigned char)(0x80 | (v >> 21 & 0x7F));
    at[1] = (unsigned char)(0x80 | (v >> 14 & 0x7F));
    at[2] = (unsigned char)(0x80 | (v >> 7 & 0x7F));
    at[3] = (unsigned char)(v & 0x7F);
    return at + 4;
}

void TrackWriter::push_longer(int32_t time, size_t from)
{
    const size_t span = spans.size();
    if (span > kLastSpan) {  // past 16 million in a track: more than a score renders
        longer.resize(from);
        return;
    }
    spans.push_back({(uint32_t)from, (uint32_t)(longer.size() - from)});
    push(Out(time, kHeldElsewhere, (unsigned char)span, (unsigned char)(span >> 8), (unsigned char)(span >> 16)));
}

void TrackWriter::add(int32_t time, const unsigned char* data, int length)
{
    if (length > 3) {
        const size_t from = longer.size();
        longer.insert(longer.end(), data, data + length);
        push_longer(time, from);
        return;
    }
    // A message: its bytes in the event (those past its length are never written).
    const unsigned char kept = (unsigned char)std::max(length, 0);
    push(Out(time, kept, data[0], kept > 1 ? data[1] : (unsigned char)0, kept > 2 ? data[2] : (unsigned char)0));
}

void TrackWriter::meta(int32_t time, int type, const unsigned char* data, int length)
{
    length = std::max(length, 0);
    unsigned char head[2 + 4] = {0xFF, (unsigned char)type};
    const size_t from = longer.size();
    longer.insert(longer.end(), head, put_var_len(head + 2, (uint32_t)length));
    longer.insert(longer.end(), data, data + length);
    push_longer(time, from);
}

void TrackWriter::tempo(int32_t time, int32_t us)
{
    us = std::clamp<int32_t>(us, 1, kLongestTempo);
    unsigned char d[3] = {(unsigned char)(us >> 16), (unsigned char)(us >> 8), (unsigned char)us};
    meta(time, 0x51, d, 3);
    tempos++;
}

void TrackWriter::clear()
{
    events.clear();
    longer.clear();
    spans.clear();
    latest = 0;
    in_order = true;
    tempos = 0;
}

bool TrackWriter::is_tempo(const Out& e) const
{
    return !held(e) && length_of(e) == 6 && bytes(e)[0] == 0xFF && bytes(e)[1] == 0x51;
}

void TrackWriter::keep_last_tempos()
{
    // In time order: a tempo followed by another at its time takes that one's value, which
    // then goes.
    size_t kept = 0;  // events[0, kept) are those that stay, in place
    size_t tempo_at = SIZE_MAX;  // the tempo kept at the time of the event before
    for (size_t i = 0; i < events.size(); i++) {
        const Out e = events[i];
        if (tempo_at != SIZE_MAX && events[tempo_at].time != e.time) tempo_at = SIZE_MAX;
        if (is_tempo(e) && tempo_at != SIZE_MAX) {
            std::memcpy(longer.data() + spans[slot_of(events[tempo_at])].at, bytes(e), length_of(e));
            continue;
        }
        if (is_tempo(e)) tempo_at = kept;
        events[kept++] = e;
    }
    events.resize(kept);
}

void TrackWriter::sort_by_time()
{
    // A render gives its events nearly in order (a note's end a few events after its start), so
    // each event out of place is moved back past the few before it that come later; when that
    // takes more moves than a few an event, the rest is sorted the general way. Either keeps the
    // events of one time in the order they came.
    size_t moves_left = kMovesPerEvent * events.size();
    for (size_t i = 1; i < events.size(); i++) {
        if (events[i].time >= events[i - 1].time) continue;
        const Out e = events[i];
        size_t j = i;
        for (; j > 0 && events[j - 1].time > e.time; j--) events[j] = events[j - 1];
        events[j] = e;
        if (i - j > moves_left) {
            std::stable_sort(events.begin(), events.end(), [](const Out& a, const Out& b) { return a.time < b.time; });
            return;
        }
        moves_left -= i - j;
    }
}

void TrackWriter::body(Bytes& out, const std::vector<unsigned char>& head)
{
    static_assert(offsetof(Out, data) == offsetof(Out, length) + 1, "an event's held bytes follow its length");
    if (!in_order) sort_by_time();
    if (tempos > 1) keep_last_tempos();
    size_t first = 0;
    if (!events.empty() && events[0].time == 0 && is_tempo(events[0])) first = 1;
    // Room for the most the events can take, so that the bytes are written through a pointer
    // into room of their own; what they leave is given back at the end. A file's room is made
    // for about that size.
    const size_t from = out.size();
    out.resize(from + head.size() + kMostBytesOfAnEvent * events.size() + longer.size());
    unsigned char* at = out.data() + from;
    if (first) {
        *at++ = 0;
        at = std::copy_n(bytes(events[0]), length_of(events[0]), at);
    }
    at = std::copy(head.begin(), head.end(), at);
    // A message's held bytes go at once, those past its length covered by the next event's (or
    // given back at the end).
    int32_t last = 0;
    for (size_t i = first; i < events.size(); i++) {
        const Out& e = events[i];
        const uint32_t delta = (uint32_t)(e.time - last);
        last = e.time;
        if (held(e) && delta < 0x80) {
            // The event's length and held bytes copied at once, the delta time in the length's place.
            std::memcpy(at, reinterpret_cast<const unsigned char*>(&e) + offsetof(Out, length), 1 + sizeof e.data);
            *at = (unsigned char)delta;
            at += 1 + e.length;
            continue;
        }
        at = delta < 0x4000 ? put_short_var_len(at, delta) : put_var_len(at, delta);
        if (held(e)) {
            std::memcpy(at, e.data, sizeof e.data);
            at += e.length;
        } else {
            const Span& s = spans[slot_of(e)];
            at = std::copy_n(longer.data() + s.at, s.length, at);
        }
    }
    out.resize((size_t)(at - out.data()));
}
