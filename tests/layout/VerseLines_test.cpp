// The verse lines of a system stay level when measures move from one system to another: the
// measures that come from elsewhere take the lines of those that stood together before, and
// the line then goes down clear of the system's notes as a whole.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "framework/CUserPanel.h"
#include "layout/Justification.h"
#include "layout/PageLayout.h"
#include "layout/PaperFixture.h"
#include "layout/StaffClearance.h"
#include "score/CLyrics.h"

namespace {

using Lines = std::array<short, MeasureVerses::kVerses>;

// The lines of a measure whose verses stand `down` units under the usual ones (15, 28, ...).
Lines lines_down(short down)
{
    Lines y{};
    for (short v = 0; v < MeasureVerses::kVerses; v++) y[(size_t)v] = (short)(15 + 13 * v + down);
    return y;
}

// The same move for every verse line.
Lines moved_by(short n)
{
    Lines m{};
    m.fill(n);
    return m;
}

}  // namespace

TEST(VerseLines, MeasuresFromOtherSystemsTakeTheLinesOfTheMostThatStoodTogether)
{
    constexpr short kA = 11, kB = 12, kNone = 0;  // staves of the layout before
    const MeasureVerses silent{kA, false, lines_down(0)};
    struct Case {
        const char* what;
        std::vector<MeasureVerses> staff;
        std::vector<Lines> moves;
    } cases[] = {
        {"all from one system, one measure dragged lower: nothing moves",
         {{kA, true, lines_down(0)}, {kA, true, lines_down(20)}, {kA, true, lines_down(0)}},
         {moved_by(0), moved_by(0), moved_by(0)}},
        {"the line of the measures that stood together is the one most of them share",
         {{kA, true, lines_down(20)}, {kA, true, lines_down(0)}, {kA, true, lines_down(0)}, {kB, true, lines_down(8)}},
         {moved_by(0), moved_by(0), moved_by(0), moved_by(-8)}},
        {"one measure come from a lowered system takes the line of the two others",
         {{kA, true, lines_down(0)}, {kA, true, lines_down(0)}, {kB, true, lines_down(20)}},
         {moved_by(0), moved_by(0), moved_by(-20)}},
        {"two come from a lowered system take it down to theirs for the one",
         {{kA, true, lines_down(0)}, {kB, true, lines_down(20)}, {kB, true, lines_down(20)}},
         {moved_by(20), moved_by(0), moved_by(0)}},
        {"as many from each: the first system's lines",
         {{kB, true, lines_down(20)}, {kA, true, lines_down(0)}},
         {moved_by(0), moved_by(20)}},
        {"measures without words neither count nor move",
         {silent, silent, {kB, true, lines_down(20)}, {kA, true, lines_down(0)}, {kA, true, lines_down(0)}},
         {moved_by(0), moved_by(0), moved_by(-20), moved_by(0), moved_by(0)}},
        {"a measure no page held before counts as a system of its own",
         {{kNone, true, lines_down(6)}, {kA, true, lines_down(0)}, {kA, true, lines_down(0)}},
         {moved_by(-6), moved_by(0), moved_by(0)}},
        {"one measure of words alone", {silent, {kB, true, lines_down(20)}}, {moved_by(0), moved_by(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(verse_line_moves(c.staff), c.moves);
    }
}

namespace {

// One staff of six columns of 3/4 on a plain page, a half note and a syllable of two verses in
// each; the fourth column's note far under the staff, on the syllables' place.
struct SungScore : Paper {
    static constexpr short kColumns = 6, kLow = 4;
    SungScore() : Paper(1, kColumns)
    {
        sd().dist_syst = 3;
        score.clef(1, 1, 1);
        score.time(1, 1, 3, 4);
        for (short c = 1; c <= kColumns; c++) {
            CNote* n = score.note(c, 1, c == kLow ? (short)50 : (short)14, 2);
            score.lyric(c, 1, n, "la")->text[1].set("lo");
        }
        for (short c = 1; c <= kColumns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
    }
    void lay_out(short per_system)
    {
        sd().mes_par_por = per_system;
        mise_en_page(1.0f, 1.0f, &panel);
    }
    // The height of verse `v` (from 0) under column c.
    short verse(short c, short v)
    {
        CMeasure* m = score.measure(c, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CLyrics* l = m->get_lyrics_item(i)) return l->y[v];
        return 0;
    }
    CUserPanel panel{nullptr};
};

}  // namespace

// Laid out three columns a line, the second line's verses go down under the low note; laid out
// again with another count a line, the columns each line holds sing on one line a verse, clear
// of the low note where the line holds it.
TEST(VerseLines, ColumnsMovedToAnotherLineSingOnItsVerseLines)
{
    struct Case {
        short per_system;
        std::vector<std::vector<short>> lines;  // the columns of each line
    } cases[] = {
        {2, {{1, 2}, {3, 4}, {5, 6}}},
        {4, {{1, 2, 3, 4}, {5, 6}}},
        {5, {{1, 2, 3, 4, 5}, {6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.per_system);
        SungScore s;
        s.lay_out(3);
        const short low = s.verse(SungScore::kLow, 0);
        ASSERT_GT(low, s.verse(1, 0)) << "the low note's line went down";
        s.lay_out(c.per_system);
        for (const std::vector<short>& line : c.lines)
            for (short v = 0; v < 2; v++) {
                std::set<short> heights;
                for (short column : line) heights.insert(s.verse(column, v));
                EXPECT_EQ(heights.size(), 1u) << "verse " << v + 1 << " of the line from column " << line.front();
            }
        EXPECT_GE(s.verse(SungScore::kLow, 0), low) << "the low note's line stays clear of it";
    }
}
