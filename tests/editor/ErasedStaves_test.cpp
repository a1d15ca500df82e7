// Which staves of a block an erase empties: a block of the music shown leaves the band's staves
// inside it alone.
#include <gtest/gtest.h>

#include <vector>

#include "editor/ErasedStaves.h"

namespace {

// When a block holds both kinds, only the staves flagged in from_notation are erased. When none is
// flagged, as in {false, false}, there is no music to protect the band from, so every staff is
// erased. An empty block gives an empty result.
TEST(ErasedStaves, TheBandPlaysOnUnderTheMusicErased)
{
    struct Row {
        const char* what;
        std::vector<bool> from_notation, erased;
    };
    const Row rows[] = {
        {"a band staff between two staves of notation", {true, false, true}, {true, false, true}},
        {"band staves after the melody", {true, false, false}, {true, false, false}},
        {"notation alone", {true, true}, {true, true}},
        {"band staves alone", {false, false}, {true, true}},
        {"no staff", {}, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(staves_erased(r.from_notation), r.erased) << r.what;
}

}  // namespace

namespace {

// With every_staff false the choice follows the same rule as an erase: flagged staves move, and
// unflagged ones move only if no staff is flagged. With every_staff true the flags no longer
// matter, so {true, false, true, false} moves all four.
TEST(TransposedStaves, TheBandMovesWithEveryStaffOrAlone)
{
    struct Row {
        const char* what;
        std::vector<bool> from_notation;
        bool every_staff;
        std::vector<bool> moved;
    };
    const Row rows[] = {
        {"the staves shown, a band staff between", {true, false, true}, false, {true, false, true}},
        {"the melody and a band staff after it", {true, false}, false, {true, false}},
        {"a column over every staff", {true, false, true, false}, true, {true, true, true, true}},
        {"band staves alone", {false, false}, false, {true, true}},
        {"notation alone", {true, true}, false, {true, true}},
    };
    for (const Row& r : rows) EXPECT_EQ(staves_transposed(r.from_notation, r.every_staff), r.moved) << r.what;
}

}  // namespace

namespace {

// A false in written means that the staff keeps its own track. The position of a band staff makes
// no difference: {false, true} still writes only the second staff, though the block lands on the
// band first. Band staves alone are all written.
TEST(PastedStaves, TheBandsStavesAMelodyLandsOnKeepTheirTracks)
{
    struct Row {
        const char* what;
        std::vector<bool> from_notation, written;
    };
    const Row rows[] = {
        {"melody, band, left hand", {true, false, true}, {true, false, true}},
        {"melody, band, left hand, band", {true, false, true, false}, {true, false, true, false}},
        {"a block landing on a band staff first", {false, true}, {false, true}},
        {"band staves alone", {false, false}, {true, true}},
        {"notation alone", {true, true}, {true, true}},
        {"no staff", {}, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(staves_pasted(r.from_notation), r.written) << r.what;
}

}  // namespace
