#pragma once
// A track of a MIDI file being written: its events as the renders of an export make them, in
// any order, then the bytes of its chunk's body in time order (those of one time in the order
// they came). One writer serves every track of an export in turn, so that its room is made once.
//
// A channel message is written whole, without running status, each with its delta time.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// The number of bytes of a variable-length quantity (four at most).
size_t var_len_size(uint32_t v);
// A variable-length quantity at `at`, which has room for four bytes; returns the byte after
// them. Values past 28 bits keep their low 28.
unsigned char* put_var_len(unsigned char* at, uint32_t v);

// An allocator whose room is made without being filled: bytes of a file being made are each
// written before they are read, and a file's worth of zeros would be written for nothing.
template <class T> struct UnfilledAllocator : std::allocator<T> {
    using value_type = T;
    template <class U> struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U> UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class TrackWriter {
    // One event in eight bytes: up to three bytes held in it; a longer one (a meta event) has
    // its bytes in `longer`, where the entry of `spans` whose number its three bytes hold says.
    struct Out {
        // Room made for events is not filled: each is written whole before it is read.
        Out() {}
        Out(int32_t t, unsigned char n, unsigned char a, unsigned char b, unsigned char c)
            : time(t), length(n), data{a, b, c}
        {}
        int32_t time;
        unsigned char length;  // a message's; kHeldElsewhere for a longer event
        unsigned char data[3];  // right after the length: the body copies both at once
    };
    static constexpr unsigned char kHeldElsewhere = 4;

public:
    // The bytes of a file being made.
    using Bytes = std::vector<unsigned char, UnfilledAllocator<unsigned char>>;

    // A channel message of one to three bytes as a render gives it: a byte 0xFF after the
    // status ends it there, as in a track's four bytes; one without a status byte is not
    // written.
    void message(int32_t time, const char* bytes, int length)
    {
        const unsigned char* b = (const unsigned char*)bytes;
        if (b[0] < 0x80) return;
        const unsigned char n = length < 2 || b[1] == 0xFF ? 1 : length < 3 || b[2] == 0xFF ? 2 : 3;
        push(Out(time, n, b[0], n > 1 ? b[1] : (unsigned char)0, n > 2 ? b[2] : (unsigned char)0));
    }
    // Any event: its `length` bytes, however many.
    void add(int32_t time, const unsigned char* data, int length);
    // A meta event of `type` whose `length` bytes of data (a text of any length) are written
    // whole after their length.
    void meta(int32_t time, int type, const unsigned char* data, int length);
    void tempo(int32_t time, int32_t us);
    void reserve(size_t count) { events.reserve(count); }
    // Lets `change(bytes, length)` change the bytes of every channel message written so far
    // (one to three bytes, the status first), in place; no run may be open.
    template <class F> void change_messages(F change)
    {
        for (Out& e : events)
            if (held(e)) change(e.data, e.length);
    }
    // A run of channel messages whose `length` bytes (one to three) hold no 0xFF after the
    // status (one without a status byte is not written), written into room made for at most
    // `count` of them at its start, with what the writer keeps of them held in the run's
    // own fields until it ends: nothing else may go into the writer while a run is open.
    class Run {
    public:
        Run(TrackWriter& w, size_t count) : w_(w) { open(count); }
        ~Run() { close(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        void message(int32_t time, unsigned char status, unsigned char data1, unsigned char data2, unsigned char length)
        {
            if (status < 0x80) return;
            time = std::max<int32_t>(time, 0);
            in_order_ &= time >= latest_;
            latest_ = std::max(latest_, time);
            *at_++ = Out(time, length, status, data1, data2);
        }
        // Ends the run, so that other events may go into the writer, and opens it again with
        // room for `count`.
        void close()
        {
            if (!at_) return;
            w_.events.resize((size_t)(at_ - w_.events.data()));
            w_.latest = latest_;
            w_.in_order = in_order_;
            at_ = nullptr;
        }
        void open(size_t count)
        {
            close();
            const size_t from = w_.events.size();
            w_.events.resize(from + count);
            at_ = w_.events.data() + from;
            latest_ = w_.latest;
            in_order_ = w_.in_order;
        }

    private:
        TrackWriter& w_;
        Out* at_ = nullptr;
        int32_t latest_ = 0;
        bool in_order_ = true;
    };
    // The most bytes an event of three bytes or less takes in the body, its delta time included;
    // a longer one takes its own bytes more.
    static constexpr size_t kMostBytesOfAnEvent = 4 + 3;
    // The time of the last event (0 for none).
    int32_t last_time() const { return latest; }
    // Empties the writer for the next track; its room stays.
    void clear();
    // The body of the track's chunk, all but its end, added to `out`: the events at their own
    // times (those of one time in the order they came). Of several tempos at one time only the
    // last is written, where the first stood: it is the one that plays. A tempo at the start
    // leads the track, before the head.
    void body(Bytes& out, const std::vector<unsigned char>& head);

private:
    // Where the bytes of a longer event are in `longer`.
    struct Span {
        uint32_t at, length;
    };
    void push(Out e)
    {
        e.time = std::max<int32_t>(e.time, 0);
        in_order &= e.time >= latest;
        latest = std::max(latest, e.time);
        events.push_back(e);
    }
    // The bytes added to `longer` since `from`, as a longer event at `time`.
    void push_longer(int32_t time, size_t from);
    static size_t slot_of(const Out& e) { return (size_t)e.data[0] | (size_t)e.data[1] << 8 | (size_t)e.data[2] << 16; }
    bool held(const Out& e) const { return e.length <= sizeof e.data; }
    const unsigned char* bytes(const Out& e) const { return held(e) ? e.data : longer.data() + spans[slot_of(e)].at; }
    size_t length_of(const Out& e) const { return held(e) ? e.length : spans[slot_of(e)].length; }
    bool is_tempo(const Out& e) const;
    void keep_last_tempos();
    void sort_by_time();

    std::vector<Out> events;
    Bytes longer;
    std::vector<Span> spans;
    int32_t latest = 0;
    bool in_order = true;  // no event came before an earlier one's time
    int32_t tempos = 0;  // how many of the events are tempos
};
