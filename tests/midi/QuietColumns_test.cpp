// The runs of columns a track of one staff passes over at once: where a run of quiet columns
// ends, and which measures are quiet.
#include "midi/QuietColumns.h"

#include <gtest/gtest.h>

#include "score/CDataObject.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/CSymbol.h"
#include "score/CTimeSig.h"
#include "score/ScoreItems.h"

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

// A measure of items of these kinds (0 an empty slot) holds soundless items alone when each
// is a soundless item, as its counts say without its items being read.
TEST(QuietColumns, AMeasureHoldsSoundlessItemsAloneWhenEachOfItsItemsIs)
{
    auto item_of = [](short kind) -> CDataObject* {
        switch (kind) {
        case KIND_REST: return new CRest;
        case KIND_CLEF: return new CClef;
        case KIND_NOTE: return new CNote;
        case KIND_TIMESIG: return new CTimeSig;
        case KIND_KEYSIG: return new CKeySig;
        case KIND_SYMBOL: return new CSymbol;
        case KIND_REPEAT: return new CRepeat;
        default: return nullptr;
        }
    };
    const std::vector<std::vector<short>> cases = {
        {},
        {KIND_REST},
        {KIND_CLEF, KIND_REST},
        {KIND_REST, KIND_REST, KIND_CLEF, KIND_CLEF},
        {KIND_REST, KIND_NOTE},
        {KIND_CLEF, KIND_TIMESIG},
        {KIND_KEYSIG},
        {KIND_REST, KIND_SYMBOL},
        {KIND_REPEAT, KIND_REST},
        {KIND_REST, 0},
        {KIND_NOTE, KIND_NOTE},
    };
    for (const std::vector<short>& kinds : cases) {
        CMeasure m;
        bool each = true;
        for (short k = 0; k < (short)kinds.size(); k++) {
            m.set_item((short)(k + 1), item_of(kinds[(size_t)k]));
            each = each && kinds[(size_t)k] != 0 && soundless_item(kinds[(size_t)k]);
        }
        // Asked once the list is made, and again after a soundless item more.
        EXPECT_EQ(soundless_items_alone(m), each) << ::testing::PrintToString(kinds);
        m.add(new CRest);
        EXPECT_EQ(soundless_items_alone(m), each) << ::testing::PrintToString(kinds) << " and a rest";
    }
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
