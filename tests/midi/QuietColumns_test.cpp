// The runs of columns a track of one staff passes over at once: where a run of quiet columns
// ends, and which measures are quiet.
#include "midi/QuietColumns.h"

#include <gtest/gtest.h>

#include "score/CDataObject.h"

#include <vector>

namespace {

struct RunCase {
    const char* what;
    std::vector<short> busy;
    short from, limit;
    short end;
};

TEST(QuietColumns, ARunEndsAtTheNextBusyColumnOrPastTheLimit)
{
    const RunCase cases[] = {
        {"a busy column ends the run", {1, 5, 9}, 2, 20, 5},
        {"a busy column where the run would start", {1, 5, 9}, 5, 20, 5},
        {"the next but one", {1, 5, 9}, 6, 20, 9},
        {"none after: past the limit", {1, 5, 9}, 10, 20, 21},
        {"the next beyond the limit", {1, 5, 30}, 6, 20, 21},
        {"the next on the limit", {1, 5, 20}, 6, 20, 20},
        {"a staff without a busy column", {}, 2, 2500, 2501},
        {"every column busy", {1, 2, 3, 4}, 3, 4, 3},
        {"the last column of a long score", {1, 2500}, 2, 2500, 2500},
    };
    for (const RunCase& c : cases) EXPECT_EQ(quiet_run_end(c.busy, c.from, c.limit), c.end) << c.what;
}

TEST(QuietColumns, RestsAndClefsAloneAreSoundless)
{
    struct Case {
        short kind;
        bool soundless;
    };
    const Case cases[] = {
        // A rest, and the clef a line starts with: later notes are read through it.
        {KIND_REST, true},
        {KIND_CLEF, true},
        // Notes, the signatures written into the staff's track, symbols that may play a rule,
        // and the rest of what a measure holds.
        {KIND_NOTE, false},
        {KIND_TIMESIG, false},
        {KIND_KEYSIG, false},
        {KIND_SYMBOL, false},
        {KIND_LIBUSE, false},
        {KIND_CHORDUSE, false},
        {KIND_REPEAT, false},
        {KIND_LYRICS, false},
        {KIND_TEXTBLOC, false},
    };
    for (const Case& c : cases) EXPECT_EQ(soundless_item(c.kind), c.soundless) << c.kind;
}

TEST(QuietColumns, OnlyAPresentMeasureOfSoundlessItemsWithoutItsStaffsEventsIsQuiet)
{
    struct Case {
        bool present, soundless, own_events, quiet;
    };
    const Case cases[] = {
        {true, true, false, true},  // a rest and a clef alone
        {true, true, true, false},  // a rest over some of the staff's own events
        {true, false, false, false},  // a note or a sign
        {true, false, true, false},  // a note over some of the staff's own events
        {false, false, false, false},  // no measure in the column
        {false, true, false, false},  // no measure, whatever is said of it
    };
    for (const Case& c : cases)
        EXPECT_EQ(quiet_measure(c.present, c.soundless, c.own_events), c.quiet)
            << c.present << c.soundless << c.own_events;
}

}  // namespace
