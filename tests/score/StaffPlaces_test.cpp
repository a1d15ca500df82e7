// The staves that continue a long part, stacked by an older opening of MIDI files on the staff
// they continue, are placed one under another; other staves keep their places and their pages.
#include "score/StaffPlaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "score/Document.h"
#include "score/ScoreBuilder.h"

namespace {

// Staves as "<part><dy>" ("a30"): the staves of one part share their name and channel.
std::vector<Ins> staves_of(const std::vector<std::string>& list)
{
    std::vector<Ins> staves(list.size() + 1);
    for (size_t k = 0; k < list.size(); k++) {
        Ins& ins = staves[k + 1];
        std::snprintf(ins.nom, sizeof ins.nom, "%c", list[k][0]);
        ins.canal = (short)(list[k][0] - 'a' + 1);
        ins.dy = (short)std::stoi(list[k].substr(1));
    }
    return staves;
}

}  // namespace

TEST(StaffPlaces, AStaffContinuingAnEarlierOneAndNotBelowTheStaffAboveGoesUnderIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<short> after;
    } cases[] = {
        {"one staff", {"a30"}, {30}},
        {"apart", {"a30", "b105", "c180"}, {30, 105, 180}},
        {"one part apart", {"a30", "a90", "a300"}, {30, 90, 300}},
        {"a long part on three staves at one height", {"a30", "a30", "a30"}, {30, 105, 180}},
        {"a continuing staff before a staff of its own", {"a30", "a30", "b180"}, {30, 105, 180}},
        {"a continuing staff after the other parts", {"a30", "b105", "c180", "b105"}, {30, 105, 180, 255}},
        {"staves of other parts at one height stay", {"a30", "b30", "c30"}, {30, 30, 30}},
        {"a staff of the same part at another height above stays", {"a30", "a200", "a100"}, {30, 200, 100}},
    };
    for (const Case& c : cases) {
        std::vector<Ins> staves = staves_of(c.before);
        const short moved = place_staves_under_each_other(staves.data(), (short)c.before.size());
        short expected_moves = 0;
        for (size_t k = 0; k < c.after.size(); k++) {
            EXPECT_EQ(staves[k + 1].dy, c.after[k]) << c.what << ", staff " << k + 1;
            expected_moves = (short)(expected_moves + (staves_of(c.before)[k + 1].dy != c.after[k]));
        }
        EXPECT_EQ(moved, expected_moves) << c.what;
    }
}

// Every extract's staves are placed; only an extract whose staves moved has its pages out of date.
TEST(StaffPlaces, OnlyTheExtractsWhoseStavesMovedAreToBeLaidOutAgain)
{
    ScoreBuilder score(3, 2);
    score.add_extract(2, 2);
    Document* d = score.d;
    for (short k = 1; k <= 3; k++) d->ins[k].dy = 30;  // the builder's staves: parts of their own
    Ins* second = d->sub_doc[2].ins;
    second[2] = second[1];  // a part continued at its height
    second[1].dy = second[2].dy = 40;
    d->mise_en_page_ok = d->sub_doc[1].mise_en_page_ok = d->sub_doc[2].mise_en_page_ok = 1;
    EXPECT_EQ(place_stacked_staves(d), 1);
    EXPECT_EQ(second[2].dy, 40 + kStaffPlaceStep);
    EXPECT_EQ(d->sub_doc[2].mise_en_page_ok, 0);
    EXPECT_EQ(d->mise_en_page_ok, 1) << "the current extract's staves are other parts";
    EXPECT_EQ(d->ins[2].dy, 30);
    EXPECT_EQ(d->ins[3].dy, 30);
}
