#include "midi/RepeatPasses.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// A pass through a repeat's measure: each of the first ten passes goes on at the column its
// entry holds, or at the next measure for 0; the passes after the tenth go on at the next
// measure, whatever the tenth entry holds.
TEST(RepeatPasses, EachOfTheFirstTenPassesGoesOnWhereItsEntrySaysAndTheLaterOnesGoOn)
{
    struct Case {
        const char* what;
        short passes;
        std::initializer_list<std::pair<short, short>> entries;  // pass, column
        short expected_passes, expected_column;
    };
    const Case cases[] = {
        {"the first pass with no entry", 0, {}, 1, 0},
        {"the first pass back to column 1", 0, {{1, 1}}, 1, 1},
        {"the second pass, the first sent back", 1, {{1, 1}}, 2, 0},
        {"the fifth pass on to column 9", 4, {{5, 9}}, 5, 9},
        {"the tenth pass back to column 3", 9, {{10, 3}}, 10, 3},
        {"the eleventh pass, the tenth sent back", 10, {{10, 3}}, 10, 0},
        {"a later pass, every entry sent back", 10, {{1, 3}, {5, 3}, {9, 3}, {10, 3}}, 10, 0},
        {"an entry below the first column", 0, {{1, -4}}, 1, 0},
        {"a count of passes below none", -3, {{1, 2}}, 1, 2},
        {"a count of passes past ten", 30000, {{10, 3}}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        short next[kRepeatJumps + 1] = {};
        for (auto [pass, column] : c.entries) next[pass] = column;
        const RepeatPass got = pass_through_repeat(c.passes, next);
        EXPECT_EQ(got.passes, c.expected_passes);
        EXPECT_EQ(got.column, c.expected_column);
    }
}
