// The bytes of a track's body as the export's writer makes them from its events: delta times,
// time order, messages cut where a track's bytes say, tempos at one time, a writer used again.
#include "midi/TrackWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// What a case gives the writer, in its order.
struct Given {
    // The kind decides how the fields below are read; give() turns each kind into its own call on
    // the writer.
    enum Kind { kMessage, kTempo, kText } kind;
    int32_t time;
    Bytes bytes;  // a message's bytes (as many as `length` says are read) or a text
    int length;  // a message's; a tempo's microseconds
};

// A length left at -1 stands for the number of bytes given; an explicit one is passed on as it is.
Given message(int32_t time, Bytes bytes, int length = -1)
{
    // Counted before the padding: {0xC0, 5} keeps length 2 though its bytes become C0 05 00. Three
    // bytes must exist because the run test reads all three whatever the length.
    const int n = length < 0 ? (int)bytes.size() : length;
    bytes.resize(3, 0);
    return {Given::kMessage, time, bytes, n};
}
Given tempo(int32_t time, int32_t us)
{
    return {Given::kTempo, time, {}, us};
}
Given text(int32_t time, const char* t)
{
    // The length stops at the first zero byte, so a text cannot hold one.
    return {Given::kText, time, Bytes(t, t + std::char_traits<char>::length(t)), 0};
}

// Adds to what the writer already holds and does not clear it, so a sequence can be given in
// several calls.
void give(TrackWriter& w, const std::vector<Given>& given)
{
    for (const Given& g : given)
        if (g.kind == Given::kMessage)
            w.message(g.time, (const char*)g.bytes.data(), g.length);
        else if (g.kind == Given::kTempo)
            w.tempo(g.time, g.length);
        else
            w.meta(g.time, 0x01, g.bytes.data(), (int)g.bytes.size());
}

// The chunk's start that the body follows, and the track's name that heads it.
const Bytes kChunkStart = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
const Bytes kHead = {0x00, 0xFF, 0x03, 0x01, 'T'};

// The writer appends to bytes already in the buffer, so the eight bytes of the chunk's start go in
// first and are cut off again. Expected values therefore begin at the first delta time.
Bytes body_of(TrackWriter& w)
{
    TrackWriter::Bytes out(kChunkStart.begin(), kChunkStart.end());
    // The head is handed over rather than put in the buffer beforehand, because a tempo at tick 0
    // has to come out in front of it.
    w.body(out, kHead);
    return Bytes(out.begin() + (std::ptrdiff_t)kChunkStart.size(), out.end());
}

Bytes headed(std::initializer_list<unsigned char> events)
{
    Bytes b = kHead;
    b.insert(b.end(), events);
    return b;
}

// The expected body includes the head, as its place is part of what is checked.
struct WriterCase {
    const char* what;
    std::vector<Given> given;
    Bytes body;
};

TEST(TrackWriter, WritesEachEventOnceInTimeOrderAfterItsDeltaTime)
{
    // Delta times carry seven bits a byte: 200 is 0x81 0x48 (1 * 128 + 72) and 480 is 0x83 0x60 (3
    // * 128 + 96). An event that is dropped adds no delta of its own, so the message at 10 after a
    // dropped one at 0 still gets 0x0A. Tempos are three bytes, high byte first: 500000 is 07 A1
    // 20.
    const WriterCase cases[] = {
        {"messages in order",
         {message(0, {0x90, 60, 100}), message(120, {0x80, 60, 0})},
         headed({0x00, 0x90, 60, 100, 0x78, 0x80, 60, 0})},
        {"a delta of two bytes",
         {message(0, {0xC0, 5}), message(200, {0x90, 60, 1})},
         headed({0x00, 0xC0, 5, 0x81, 0x48, 0x90, 60, 1})},
        {"a delta of four bytes", {message(0x200000, {0x90, 60, 1})}, headed({0x81, 0x80, 0x80, 0x00, 0x90, 60, 1})},
        {"out of order: by time, those of one time as they came",
         {message(240, {0x90, 1, 1}), message(0, {0x90, 2, 2}), message(240, {0x90, 3, 3})},
         headed({0x00, 0x90, 2, 2, 0x81, 0x70, 0x90, 1, 1, 0x00, 0x90, 3, 3})},
        {"a byte 0xFF after the status cuts the message there",
         {message(0, {0xC0, 7, 0xFF}), message(0, {0xB0, 0xFF, 0x10}), message(0, {0xF8}, 1)},
         headed({0x00, 0xC0, 7, 0x00, 0xB0, 0x00, 0xF8})},
        {"a message without a status byte is not written",
         {message(0, {0x40, 1, 2}), message(10, {0x90, 60, 1})},
         headed({0x0A, 0x90, 60, 1})},
        {"a time before the start is the start", {message(-30, {0x90, 60, 1})}, headed({0x00, 0x90, 60, 1})},
        {"a one-byte message last",
         {message(0, {0x90, 60, 1}), message(5, {0xFE})},
         headed({0x00, 0x90, 60, 1, 0x05, 0xFE})},
        {"a text among the messages",
         {message(0, {0x90, 60, 1}), text(0, "la"), message(3, {0x80, 60, 0})},
         headed({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x01, 2, 'l', 'a', 0x03, 0x80, 60, 0})},
        {"a tempo at the start leads the track, before its head",
         {tempo(0, 500000), message(0, {0x90, 60, 1})},
         {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x03, 0x01, 'T', 0x00, 0x90, 60, 1}},
        {"of tempos at one time the last, where the first stood",
         {message(0, {0x90, 60, 1}), tempo(480, 500000), message(480, {0x80, 60, 0}), tempo(480, 400000)},
         headed({0x00, 0x90, 60, 1, 0x83, 0x60, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80, 0x00, 0x80, 60, 0})},
        {"no event: the head alone", {}, kHead},
    };
    for (const WriterCase& c : cases) {
        TrackWriter w;
        give(w, c.given);
        EXPECT_EQ(body_of(w), c.body) << c.what;
    }
}

// Events numbered in their data bytes as they are given, at the times of `times`.
std::vector<Given> numbered(const std::vector<int32_t>& times)
{
    std::vector<Given> given;
    // The index is split into two groups of seven bits, so 300 becomes 44 and 2. Both data bytes
    // stay below 0x80, which keeps them clear of the 0xFF that would cut the message, and 1500
    // events all remain distinct.
    for (size_t k = 0; k < times.size(); k++)
        given.push_back(message(times[k], {0x90, (unsigned char)(k & 0x7F), (unsigned char)(k >> 7 & 0x7F)}));
    return given;
}

TEST(TrackWriter, EventsInAnyOrderAreWrittenByTimeThoseOfOneTimeAsTheyCame)
{
    struct OrderCase {
        const char* what;
        std::vector<int32_t> times;
    };
    std::vector<OrderCase> cases = {{"notes whose ends come after the next starts", {}},
                                    {"every event before the last", {}},
                                    {"one event far back after many in order", {}},
                                    {"far back and at one time by turns", {}}};
    // The first list runs 0, 240, 120, 360, so ends and starts interleave. The second falls from
    // 5000 to 10. The third climbs to 4980 and then drops to 3, between its first two events. The
    // fourth puts 1000 events at tick 7 among others at 200 to 1000.
    for (int32_t k = 0; k < 500; k++) {
        cases[0].times.insert(cases[0].times.end(), {120 * k, 120 * k + 240});
        cases[1].times.push_back(5000 - 10 * k);
        cases[2].times.push_back(k < 499 ? 10 * k : 3);
        cases[3].times.insert(cases[3].times.end(), {7, 1000 - k % 5 * 200, 7});
    }
    for (const OrderCase& c : cases) {
        const std::vector<Given> given = numbered(c.times);
        std::vector<Given> in_order = given;
        // The sort must be stable: events of one time have to keep the order they were given in,
        // which is the rule the writer is held to.
        std::stable_sort(in_order.begin(), in_order.end(),
                         [](const Given& a, const Given& b) { return a.time < b.time; });
        // One writer has to do the ordering itself, the other receives it done; equal bodies show
        // that the order of giving leaves no trace.
        TrackWriter mixed, sorted;
        give(mixed, given);
        give(sorted, in_order);
        EXPECT_EQ(body_of(mixed), body_of(sorted)) << c.what;
    }
}

TEST(TrackWriter, AVariableLengthQuantityTakesOneToFourBytes)
{
    // Values on both sides of each seven-bit limit: 0x7F still fits one byte, 0x80 needs two, 0x81
    // 0x00. Every byte but the last has its high bit set.
    const std::pair<uint32_t, Bytes> cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0x10000005, {0x80, 0x80, 0x80, 0x05}},  // past 28 bits: the low 28 in four bytes
    };
    for (const auto& [value, bytes] : cases) {
        unsigned char room[4] = {};
        // The result points just past the last byte written, so it also gives the count; four
        // bytes of room are the most a value takes.
        unsigned char* end = put_var_len(room, value);
        EXPECT_EQ(Bytes(room, end), bytes) << value;
    }
}

// A meta event of `length` bytes of text: its length as a variable-length quantity.
Bytes text_event(unsigned char delta, size_t length)
{
    // The delta goes in as one raw byte, so it must be below 0x80.
    Bytes b = {delta, 0xFF, 0x01};
    unsigned char room[4];
    // The arguments are evaluated before insert runs, so room is already filled when it is copied.
    // A length of 300 gives 0x82 0x2C.
    b.insert(b.end(), room, put_var_len(room, (uint32_t)length));
    for (size_t i = 0; i < length; i++) b.push_back((unsigned char)('a' + i % 26));
    return b;
}
// The same letters as text_event writes, without a zero byte that would end the text early in
// text().
std::string letters(size_t length)
{
    std::string t;
    for (size_t i = 0; i < length; i++) t += (char)('a' + i % 26);
    return t;
}

TEST(TrackWriter, ATextIsWrittenWholeWhateverItsLength)
{
    // Length 0 still gives an event, with a length byte of 0; 128 is the first to need two length
    // bytes, and 20000 needs three.
    for (const size_t length : {0, 1, 11, 12, 13, 14, 16, 40, 127, 128, 300, 20000}) {
        const std::string t = letters(length);
        Bytes expected = headed({0x00, 0x90, 60, 1});
        const Bytes long_text = text_event(10, length);
        expected.insert(expected.end(), long_text.begin(), long_text.end());
        // The Note Off shares tick 10 with the text and so has delta 0. It follows the text in
        // both orders, because the text is given before it each time.
        expected.insert(expected.end(), {0x00, 0x80, 60, 0, 0x0A, 0xFF, 0x01, 3, 'f', 'i', 'n'});
        // Given in time order, and with the text first (the events then sorted).
        const std::vector<Given> orders[] = {
            {message(0, {0x90, 60, 1}), text(10, t.c_str()), message(10, {0x80, 60, 0}), text(20, "fin")},
            {text(10, t.c_str()), message(0, {0x90, 60, 1}), message(10, {0x80, 60, 0}), text(20, "fin")},
        };
        for (const std::vector<Given>& given : orders) {
            TrackWriter w;
            give(w, given);
            EXPECT_EQ(body_of(w), expected) << length << " bytes";
        }
    }
}

// Messages given in runs (each run with room for more than it takes, a tempo or a text between
// two runs) make the body that the same messages given one by one make.
TEST(TrackWriter, MessagesGivenInARunAreWrittenAsEachGivenAlone)
{
    struct RunCase {
        const char* what;
        std::vector<Given> given;
    };
    const RunCase cases[] = {
        {"in order", {message(0, {0x90, 60, 100}), message(120, {0x80, 60, 0}), message(120, {0xC0, 3}, 2)}},
        {"deltas of one to four bytes",
         {message(0, {0x90, 1, 1}), message(200, {0x90, 2, 2}), message(0x5000, {0x90, 3, 3}),
          message(0x300000, {0xF8}, 1)}},
        {"out of order", {message(240, {0x90, 1, 1}), message(0, {0x90, 2, 2}), message(240, {0x90, 3, 3})}},
        {"no status byte, a time before the start",
         {message(0, {0x40, 1, 2}), message(-30, {0x90, 60, 1}), message(10, {0x80, 60, 0})}},
        {"a tempo and a text between runs",
         {message(0, {0x90, 60, 1}), tempo(480, 500000), message(480, {0x80, 60, 0}), text(480, "la"),
          message(960, {0x90, 62, 1}), tempo(480, 400000), message(100, {0x90, 64, 1})}},
        {"nothing", {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        TrackWriter alone;
        give(alone, c.given);
        TrackWriter ran;
        {
            // The inner block destroys the run before the time and body of its writer are read.
            TrackWriter::Run run(ran, c.given.size() + 3);
            for (const Given& g : c.given) {
                if (g.kind == Given::kMessage) {
                    // All three bytes are passed each time; the length says how many count, as 2
                    // for the program change.
                    run.message(g.time, g.bytes[0], g.bytes[1], g.bytes[2], (unsigned char)g.length);
                    continue;
                }
                // The run is closed before the writer is used directly and opened again
                // afterwards, so the tempo or text takes its place between the messages around it.
                run.close();
                give(ran, {g});
                // Room for the whole list is more than enough, since at least the event just given
                // is not part of the new run.
                run.open(c.given.size());
            }
        }
        EXPECT_EQ(ran.last_time(), alone.last_time());
        EXPECT_EQ(body_of(ran), body_of(alone));
    }
}

TEST(TrackWriter, AWriterClearedWritesTheNextTrackAsAFreshOne)
{
    // Chosen to leave state behind: events out of order, two tempos at one time, and a latest time
    // of 480, beyond the 300 of the next track.
    const std::vector<Given> first = {message(480, {0x90, 1, 1}), tempo(0, 600000), message(0, {0x90, 2, 2}),
                                      tempo(0, 500000)};
    const std::vector<Given> next = {message(0, {0x90, 60, 1}), message(300, {0x80, 60, 0}), text(300, "fin")};
    TrackWriter fresh;
    give(fresh, next);
    const Bytes expected = body_of(fresh);
    TrackWriter reused;
    give(reused, first);
    // The result is dropped; the call makes the writer go through a whole track before it is
    // cleared.
    body_of(reused);
    reused.clear();
    give(reused, next);
    // A time kept from the first track would show here as 480.
    EXPECT_EQ(reused.last_time(), 300);
    EXPECT_EQ(body_of(reused), expected);
}

}  // namespace
