// What of a pasted block lands on the score, and what the user is told before a paste that
// leaves part of it out.
#include "editor/PasteFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/MessageBoxes.h"
#include "support/AnsweredBoxes.h"

namespace {

// Columns and staves count from 1, so a block starting at column c of n has n - c + 1 columns to
// land on: from column 12 of 16 that is 5, and 3 of the block's eight are left out. Column 0 is no
// place: no column lands and both are counted out, while the staff count is still worked out by
// itself.
TEST(PasteFit, TheColumnsAndRowsPastTheScoreAreCounted)
{
    const struct {
        const char* what;
        int w;  // many copies side by side may pass any column number
        short h, column, staff, columns, staves;
        struct {
            int columns, staves, columns_out, staves_out;
        } expected;
    } cases[] = {
        {"two columns on the last one", 2, 1, 16, 1, 16, 1, {1, 1, 1, 0}},
        {"two columns on the one before the last", 2, 1, 15, 1, 16, 1, {2, 1, 0, 0}},
        {"eight columns from column 12 of 16", 8, 1, 12, 1, 16, 1, {5, 1, 3, 0}},
        {"two staves on the last staff", 1, 2, 3, 2, 8, 2, {1, 1, 0, 1}},
        {"both past the ends", 3, 3, 7, 2, 8, 3, {2, 2, 1, 1}},
        {"the whole score on itself", 8, 2, 1, 1, 8, 2, {8, 2, 0, 0}},
        {"no place at all", 2, 1, 0, 1, 8, 1, {0, 1, 2, 0}},
        {"twenty thousand copies of two columns from column 3 of 8", 40000, 1, 3, 1, 8, 1, {6, 1, 39994, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The width is an int up to the call: 40000 columns would not fit a short. From column 3
        // of 8, 6 land and 39994 are left out.
        const PasteFit f = paste_fit(c.w, c.h, c.column, c.staff, c.columns, c.staves);
        EXPECT_EQ(f.columns, c.expected.columns);
        EXPECT_EQ(f.staves, c.expected.staves);
        EXPECT_EQ(f.columns_out, c.expected.columns_out);
        EXPECT_EQ(f.staves_out, c.expected.staves_out);
        // whole() must hold only when both left-out counts are zero; a block short of one staff
        // alone is not whole.
        EXPECT_EQ(f.whole(), c.expected.columns_out == 0 && c.expected.staves_out == 0);
    }
}

// The music row count replaces the block's own only where the band is left out and the count is
// not 0; an unknown count of 0 falls back to all the block's rows, here 4. The count runs down to
// the last music row, so a band staff between two of music still gives 3, not 2.
TEST(PasteFit, TheBandsRowsAreNotAskedAboutWhereThePagesLeaveThemOut)
{
    const struct {
        const char* what;
        short block_rows, music_rows;
        bool band_left_out;
        short expected;
    } cases[] = {
        {"a column of a melody and fifteen band staves, on the pages", 16, 1, true, 1},
        {"the same column in the editor, which shows every staff", 16, 1, false, 16},
        {"two staves of music, on the pages", 2, 2, true, 2},
        {"a band staff between two of music", 3, 3, true, 3},
        {"rows not known", 4, 0, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rows_to_place(c.block_rows, c.music_rows, c.band_left_out), c.expected);
    }
}

// One measure or staff takes the singular wording, three measures the plural. The closing hint
// about lengthening the score comes only with missing measures, since adding measures gives no
// more staves.
TEST(PasteFit, TheQuestionTellsWhatIsLeftOut)
{
    // The accented letters are single bytes written as hex escapes. A following e or b is escaped
    // too (\x65, \x62), because a hex escape takes in every hex digit after it and would swallow
    // the plain letter.
    const struct {
        const char* what;
        PasteFit fit;
        std::vector<std::string> lines;
    } cases[] = {
        {"one measure",
         {1, 1, 1, 0},
         {"Le bloc d\xE9passe la fin de la partition de 1 mesure : elle ne sera pas coll\xE9\x65.",
          "Coller quand m\xEAme le reste du bloc ?",
          "(\xAB Ajouter ou effacer des mesures... \xBB allonge la partition.)"}},
        {"three measures",
         {5, 1, 3, 0},
         {"Le bloc d\xE9passe la fin de la partition de 3 mesures : elles ne seront pas coll\xE9\x65s.",
          "Coller quand m\xEAme le reste du bloc ?",
          "(\xAB Ajouter ou effacer des mesures... \xBB allonge la partition.)"}},
        {"a staff",
         {1, 1, 0, 1},
         {"Le bloc d\xE9passe la derni\xE8re port\xE9\x65 de 1 port\xE9\x65 : elle ne sera pas coll\xE9\x65.",
          "Coller quand m\xEAme le reste du bloc ?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(partial_paste_question(c.fit), c.lines);
    }
}

// A box is shown only when part of the block lands and part does not. The first and last cases set
// an answer opposite to the expected result, which shows that the result there does not come from
// a box.
TEST(PasteFit, OnlyABlockLeftPartlyOutIsAskedFor)
{
    AnsweredBoxes boxes;
    // These references name the members of boxes itself, so clearing the list or setting the
    // answer in the loop acts on the object that the boxes use.
    std::vector<MessageBoxRequest>& asked = boxes.asked;
    short& answer = boxes.answer;
    const struct {
        const char* what;
        PasteFit fit;
        short answer;
        bool pasted, asked;
    } cases[] = {
        {"the whole block lands", {2, 1, 0, 0}, 0, true, false},
        {"a measure left out, the rest wanted", {1, 1, 1, 0}, 1, true, true},
        {"a measure left out, the rest refused", {1, 1, 1, 0}, 0, false, true},
        {"nothing lands", {0, 1, 2, 0}, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One list serves all the cases; without this the refused case would find two requests
        // instead of one.
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(paste_what_fits(c.fit), c.pasted);
        // This has to stop the test on a wrong count, as asked[0] is read just below.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(asked[0].question) << "Yes and No";
            EXPECT_NE(asked[0].text.find("Coller quand m\xEAme"), std::string::npos);
        }
    }
    set_message_box_responder({});
}

// Measures are compared in pairs by their whole length, and the result is the index from 0 of the
// first copied one that is longer, or -1. Copied measures with no landing measure opposite them
// are not compared: 3/4 and 4/4 over a single 3/4 gives -1.
TEST(PasteFit, AMeasureLongerThanItsPlaceIsFound)
{
    // Each metre is a number of beats and the length of one: 6 x 240 and 3 x 480 both make 1440, 2
    // x 960 and 4 x 480 both 1920, so those pairs are equally long.
    const Metre three{3, 480}, four{4, 480}, six_eight{6, 240}, two_two{2, 960};
    const struct {
        const char* what;
        std::vector<Metre> copied, landing;
        int first;
    } cases[] = {
        {"4/4 on 4/4", {four, four}, {four, four}, -1},
        {"4/4 on 3/4", {four}, {three}, 0},
        {"3/4 on 4/4: shorter, it fits", {three}, {four}, -1},
        {"the second of two on a 3/4 measure", {four, four}, {four, three}, 1},
        {"6/8 on 3/4: as long", {six_eight}, {three}, -1},
        {"2/2 on 4/4: as long", {two_two}, {four}, -1},
        {"more copied than landing", {three, four}, {three}, -1},
        {"nothing", {}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_longer_measure(c.copied, c.landing), c.first);
    }
    // The copied metre is passed first and the landing one second; swapping them would swap the
    // two signatures in the text.
    EXPECT_EQ(longer_measures_question(four, three),
              (std::vector<std::string>{"Les mesures copi\xE9\x65s sont \xE0 4/4, celles o\xF9 elles vont \xE0 3/4 :",
                                        "leurs derni\xE8res notes d\xE9\x62orderont sur la mesure suivante.",
                                        "Coller quand m\xEAme le bloc ?"}));
    // The lower figure follows the beat length, 240 giving 8 and 960 giving 2, against 480 giving
    // 4 above.
    EXPECT_EQ(longer_measures_question(six_eight, two_two)[0],
              "Les mesures copi\xE9\x65s sont \xE0 6/8, celles o\xF9 elles vont \xE0 2/2 :");
}

}  // namespace
