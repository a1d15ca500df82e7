// Which events of a pasted block or a recorded take go into a track that is filling up.
#include "editor/EventsThatFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace events_that_fit_test {

// The status byte 0x90 is a note-on on the first channel. The velocity of 100 matters, since a
// note-on with velocity 0 counts as an end.
MidiEvent on(int32_t time, unsigned char key)
{
    return {time, {0x90, key, 100, 0xFF}};
}
MidiEvent off(int32_t time, unsigned char key)
{
    return {time, {0x80, key, 0, 0xFF}};
}
// A controller event has no matching end, so it takes one place in the track where a finished note
// takes two.
MidiEvent volume(int32_t time)
{
    return {time, {0xB0, 7, 90, 0xFF}};
}

// The events as "+key@time", "-key@time" and "c@time" for controllers.
std::vector<std::string> named(const std::vector<MidiEvent>& events)
{
    std::vector<std::string> out;
    for (const MidiEvent& e : events) {
        // The mask drops the channel, so an end on another channel gets the same name as one on
        // the first. The cases therefore tell such ends apart by their times.
        const int kind = e.buf[0] & 0xF0;
        const std::string at = "@" + std::to_string(e.time);
        if (kind == 0x90 && e.buf[2] != 0)
            out.push_back("+" + std::to_string(e.buf[1]) + at);
        else if (kind == 0x80 || kind == 0x90)
            out.push_back("-" + std::to_string(e.buf[1]) + at);
        else
            out.push_back("c" + at);
    }
    return out;
}

// A note goes in only if its end fits too. With room 9, the five events up to the end of key 62
// leave four places, enough for keys 64 and 67 with their ends but not for 71. With room 1 even
// the controller, which would fit by itself, is not expected.
TEST(EventsThatFit, AFullTrackTakesNoNoteWithoutItsEnd)
{
    // Two quarter notes, a chord of three held over the end of a two-beat block.
    const std::vector<MidiEvent> copy = {on(0, 60),     off(480, 60),  volume(480),  on(480, 62),
                                         off(960, 62),  on(960, 64),   on(960, 67),  on(960, 71),
                                         off(1200, 64), off(1200, 67), off(1200, 71)};
    // The span limits where notes begin, not where they end: at 700, key 62 starts at 480 and
    // keeps its end at 960. A start exactly at the span is outside. Events left out by the span do
    // not clear whole; those left out for lack of room do.
    const struct {
        const char* what;
        int32_t span;
        int room;
        std::vector<std::string> expected;
        bool whole;
    } cases[] = {
        {"room for everything",
         1920,
         100,
         {"+60@0", "-60@480", "c@480", "+62@480", "-62@960", "+64@960", "+67@960", "+71@960", "-64@1200", "-67@1200",
          "-71@1200"},
         true},
        {"room for the first note and the controller", 1920, 3, {"+60@0", "-60@480", "c@480"}, false},
        {"room for a start but not its end", 1920, 1, {}, false},
        {"no room", 1920, 0, {}, false},
        {"room for two notes of the chord, both ended",
         1920,
         9,
         {"+60@0", "-60@480", "c@480", "+62@480", "-62@960", "+64@960", "+67@960", "-64@1200", "-67@1200"},
         false},
        {"a block that ends before the chord keeps what began in it",
         960,
         100,
         {"+60@0", "-60@480", "c@480", "+62@480", "-62@960"},
         true},
        {"a note begun in the block takes its end from past it",
         700,
         100,
         {"+60@0", "-60@480", "c@480", "+62@480", "-62@960"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FittingEvents got = events_that_fit(copy, c.span, c.room);
        EXPECT_EQ(named(got.events), c.expected);
        EXPECT_EQ(got.whole, c.whole);
        // This checks the limit apart from the list, so a case whose expected events outnumber its
        // room fails here.
        EXPECT_LE(static_cast<int>(got.events.size()), c.room);
    }
}

// Room 3 makes the last two cases tight. An unended key 60 takes one place, leaving two for key 62
// and its end. With two strokes of one key, the first takes the end at 200, not 300, and the
// second finds one place left where it needs two.
TEST(EventsThatFit, AnEndIsPairedWithANoteOfItsOwnChannelAndKey)
{
    const struct {
        const char* what;
        std::vector<MidiEvent> copy;
        int room;
        std::vector<std::string> expected;
    } cases[] = {
        {"an end whose note began before the block is left out",
         {off(100, 60), on(200, 60), off(300, 60)},
         100,
         {"+60@200", "-60@300"}},
        {"an end on another channel ends nothing",
         {on(0, 60), MidiEvent{100, {0x81, 60, 0, 0xFF}}, off(200, 60)},
         100,
         {"+60@0", "-60@200"}},
        {"a note-on of velocity 0 is an end",
         {on(0, 60), MidiEvent{100, {0x90, 60, 0, 0xFF}}},
         100,
         {"+60@0", "-60@100"}},
        {"a note the block never ends keeps no room for an end",
         {on(0, 60), on(100, 62), off(200, 62)},
         3,
         {"+60@0", "+62@100", "-62@200"}},
        {"two strokes of a key end in the order they were struck",
         {on(0, 60), on(100, 60), off(200, 60), off(300, 60)},
         3,
         {"+60@0", "-60@200"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A span of 1920 lies past every event here, so only pairing and room decide what is kept.
        EXPECT_EQ(named(events_that_fit(c.copy, 1920, c.room).events), c.expected);
    }
}

}  // namespace events_that_fit_test
