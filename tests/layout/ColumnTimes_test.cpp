// Column start times and the tracks' events moved with their columns when measures change
// length.
#include "layout/ColumnTimes.h"

#include <gtest/gtest.h>

#include <vector>

#include "score/Piste.h"

namespace {

// The fourth byte is 0xFF in each event built here; the tests below compare times only.
MidiEvent midi(int32_t time, unsigned char b0, unsigned char b1, unsigned char b2)
{
    return MidiEvent{time, {b0, b1, b2, 0xFF}};
}

// Each list holds the column starts, with the end of the score as its last entry. An event moves
// by as much as the start of its own column: 4000 lies 160 into the column at 3840, so with that
// start at 3360 it lands on 3520.
TEST(ColumnTimes, AnEventKeepsItsPlaceInItsColumn)
{
    // Three columns of 1920; the second becomes 1440 (3/4), then the third 2400 (5/4).
    const std::vector<int32_t> before = {0, 1920, 3840, 5760};
    const std::vector<int32_t> shorter = {0, 1920, 3360, 5280};
    // Compared with the first list on its own: the second column keeps its 1920 ticks here, so
    // only times from 5760 on move, by 480.
    const std::vector<int32_t> longer = {0, 1920, 3840, 6240};
    struct Case {
        int32_t time;
        const std::vector<int32_t>* after;
        int32_t moved;
        const char* why;
    } cases[] = {
        {0, &shorter, 0, "the first column does not move"},
        {1919, &shorter, 1919, "nor the end of it"},
        {1920, &shorter, 1920, "the changed column starts where it did"},
        {3000, &shorter, 3000, "an event of the changed column keeps its distance from its start"},
        {3840, &shorter, 3360, "the next column starts earlier"},
        {4000, &shorter, 3520, ""},
        {5760, &shorter, 5280, "the end of the score moves with the last column"},
        {6000, &shorter, 5520, "past the end: its distance from the end"},
        {-10, &shorter, -10, "before the score: stays"},
        {3839, &longer, 3839, ""},
        {3840, &longer, 3840, ""},
        {5000, &longer, 5000, "in the longer column: stays"},
        {5760, &longer, 6240, "past the longer column: later"},
        {2000, &before, 2000, "nothing changed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(time_in_columns(c.time, before, *c.after), c.moved) << c.time << ": " << c.why;
}

// Moved by its column alone, an end at 3940 would go to 2980, before a beginning at 3720 that
// stays; the end is then put at 3720 + 220. A beginning at 2000 is still before 2980, so that end
// moves as usual.
TEST(ColumnTimes, ANoteThatWouldEndBeforeItBeginsKeepsItsLength)
{
    const std::vector<int32_t> before = {0, 1920, 3840, 5760};
    const std::vector<int32_t> shorter = {0, 1920, 2880, 4800};  // the second column in 2/4
    struct Case {
        std::vector<MidiEvent> events;  // entry 0 unused, as in a track
        std::vector<int32_t> moved;
        const char* why;
    } cases[] = {
        {{{}, midi(3720, 0x91, 60, 90), midi(3940, 0x81, 60, 0)},
         {3720, 3940},
         "begun past the new end, ended in the next column: its 220 ticks kept"},
        {{{}, midi(3720, 0x91, 60, 90), midi(3940, 0x91, 60, 0)}, {3720, 3940}, "a note-on of velocity 0 ends it too"},
        {{{}, midi(2000, 0x91, 60, 90), midi(3940, 0x81, 60, 0)},
         {2000, 2980},
         "begun early, held across the bar line: it ends with its column"},
        {{{}, midi(3720, 0x91, 60, 90), midi(3940, 0x82, 60, 0), midi(3950, 0x81, 60, 0)},
         {3720, 2980, 3950},
         "the end on another channel is another note's"},
        {{{}, midi(3900, 0xB1, 7, 100), midi(4000, 0x91, 64, 90), midi(4100, 0x81, 64, 0)},
         {2940, 3040, 3140},
         "a controller and a note of the next column move with it"},
    };
    // Not const, since the events are moved in place.
    for (Case& c : cases) {
        const short count = (short)(c.events.size() - 1);
        // True is expected even for the first two rows, whose final times equal the ones they
        // started with.
        EXPECT_TRUE(move_with_columns(c.events.data(), count, before, shorter)) << c.why;
        std::vector<int32_t> times;
        for (short i = 1; i <= count; i++) times.push_back(c.events[i].time);
        EXPECT_EQ(times, c.moved) << c.why;
    }
    // Both events lie in the first column, whose start and length are the same in the two lists.
    std::vector<MidiEvent> early = {{}, midi(100, 0x91, 60, 90), midi(500, 0x81, 60, 0)};
    EXPECT_FALSE(move_with_columns(early.data(), 2, before, shorter)) << "nothing after the change: nothing moves";
    EXPECT_EQ(early[2].time, 500);
}

}  // namespace
