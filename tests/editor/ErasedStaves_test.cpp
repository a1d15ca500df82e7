// Which staves of a block an erase empties: a block of the music shown leaves the band's staves
// inside it alone.
#include <gtest/gtest.h>

#include <vector>

#include "editor/ErasedStaves.h"

namespace {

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
