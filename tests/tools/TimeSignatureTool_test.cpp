// The time-signature tool: the terms typed in its dialog, the range loop over the staves with
// the time signature written back after the range, the lengths that follow, and the tool's road
// through the router with its undo level.
#include "ToolBench.h"

#include <array>

#include "layout/UtilitairesPartition.h"
#include "score/Piste.h"
#include "support/TrackEvent.h"
#include "score/CTimeSig.h"
#include "tools/ScoreDispatchTimeSignatures.h"

namespace time_signature_tool {

namespace {

using Terms = std::array<short, kTimeTerms>;

TEST(TimeTerms, TextsReadAsTermsOrAreRefused)
{
    // Accepted rows show the reading rules: blank text or a lone 0 becomes 4, a zero term is kept
    // in the array but dropped from the text (2+0+3 gives back 2+3), and a sixth term is ignored.
    // Refused rows hold a term above 100, a sum above 255 (100+100+56 is 256) or a character other
    // than digits, plus signs and leading spaces.
    struct Case {
        const char* text;
        bool accepted;
        Terms terms;
        const char* shown;  // the text the terms give back
    } cases[] = {
        {"3", true, {3, 0, 0, 0, 0}, "3"},
        {"3+2+2", true, {3, 2, 2, 0, 0}, "3+2+2"},
        {"2+0+3", true, {2, 0, 3, 0, 0}, "2+3"},
        {"", true, {4, 0, 0, 0, 0}, "4"},
        {"   ", true, {4, 0, 0, 0, 0}, "4"},
        {"0", true, {4, 0, 0, 0, 0}, "4"},
        {" 6", true, {6, 0, 0, 0, 0}, "6"},
        {"100", true, {100, 0, 0, 0, 0}, "100"},
        {"1+2+3+4+5+6", true, {1, 2, 3, 4, 5}, "1+2+3+4+5"},
        {"100+100+55", true, {100, 100, 55, 0, 0}, "100+100+55"},
        {"100+100+56", false, {}, nullptr},
        {"100+100+100+100+100", false, {}, nullptr},
        {"101", false, {}, nullptr},
        {"3+200", false, {}, nullptr},
        {"99999999", false, {}, nullptr},
        {"3/4", false, {}, nullptr},
        {"4a", false, {}, nullptr},
        {"-3", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        // The 9s are a marker that no row expects, so a refused text that wrote even one term
        // before failing shows up below.
        Terms terms{9, 9, 9, 9, 9};
        EXPECT_EQ(parse_time_terms(c.text, terms.data()), c.accepted) << '"' << c.text << '"';
        if (!c.accepted) {
            EXPECT_EQ(terms, (Terms{9, 9, 9, 9, 9})) << "refused: unchanged";
            // Refused rows carry a null `shown`, so they must not reach the text comparison.
            continue;
        }
        EXPECT_EQ(terms, c.terms) << '"' << c.text << '"';
        EXPECT_EQ(time_terms_text(terms.data()), c.shown);
    }
}

// A measure longer than a score keeps is refused with the other bad terms.
TEST(TimeTerms, AMeasureLongerThanAScoreKeepsIsRefused)
{
    // A whole note lasts 1920 units, so 34/1, 68/2 and 136/4 all come to 65280 and fit. The
    // shortest refused measure here is 137/4, at 65760. 255/8 is only 61200, while the same 255
    // counted in quarters is far over.
    const struct {
        Terms upper, lower;
        bool fits;
    } cases[] = {
        {{34}, {1}, true},      {{35}, {1}, false},      {{68}, {2}, true},           {{69}, {2}, false},
        {{100, 36}, {4}, true}, {{100, 37}, {4}, false}, {{100, 100, 55}, {8}, true}, {{100, 100, 55}, {4, 8}, false},
        {{3, 2, 2}, {8}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(time_terms_fit(c.upper.data(), c.lower.data()), c.fits)
            << time_terms_text(c.upper.data()) << " / " << time_terms_text(c.lower.data());
}

// The dialog's answer: terms, range and staff flag; `accept` false cancels.
struct DialogAnswer {
    // Only the first term is given; the other four are zero, which means unused. The default
    // answer is therefore plain 4/4.
    Terms upper{4}, lower{4};
    short range = 0, staff_only = 0;
    bool accept = true;
    CTimeSig seen;  // what the dialog was opened on
};

// Two staves by six columns of 4/4, through the program's router with the dialog's answer
// given by the test.
class TimeSignatureTool : public ToolBench {
protected:
    // The base SetUp must run first, as it supplies `pal` and installs the tool handlers.
    // `edit_temps` is the hook the tool calls for its dialog, and from here on it is answered by
    // `given`.
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(2, 6);
        open_score();
        pal->set_tool(tool::TimeSignature, 0);
        edit_temps = answer_dialog;
    }
    void TearDown() override
    {
        edit_temps = saved_dialog;
        ToolBench::TearDown();
    }
    // Stands in for the modal dialog: 0 means cancelled and leaves all three arguments as they
    // were, 1 means accepted.
    static short answer_dialog(CTimeSig* ts, short* range, short* staff_only)
    {
        // Copied before the terms are overwritten, so a test can check what the tool proposed even
        // when the dialog is then cancelled.
        given.seen = CTimeSig(*ts);
        if (!given.accept) return 0;
        // CTimeSig holds its terms from index 1, hence the + 1 here and wherever its terms are
        // read. All five are copied, zeros included, so that no term of the time it opened on
        // survives.
        std::copy(given.upper.begin(), given.upper.end(), ts->upper + 1);
        std::copy(given.lower.begin(), given.lower.end(), ts->lower + 1);
        *range = given.range;
        *staff_only = given.staff_only;
        return 1;
    }
    // The time signatures of measure (column, staff) as "n/d" texts.
    std::vector<std::string> times(short column, short staff)
    {
        // One text for each time signature found, so comparing with a one-element vector also
        // proves that the measure holds no second one.
        std::vector<std::string> found;
        for (CTimeSig* t : items<CTimeSig>(column, staff))
            found.push_back(time_terms_text(t->upper + 1) + "/" + time_terms_text(t->lower + 1));
        return found;
    }
    // The lengths of the measures of a staff, columns 1 to 6.
    std::vector<int32_t> lengths(short staff)
    {
        std::vector<int32_t> l;
        for (short c = 1; c <= 6; c++) l.push_back(at_measure(c, staff)->length);
        return l;
    }
    // Fills in the terms only: range and staff flag must be set in `given` beforehand, because the
    // click runs the whole gesture, dialog included, before it returns.
    void set_time_at(short column, short staff, Terms upper, Terms lower)
    {
        given.upper = upper, given.lower = lower;
        click(column, staff, 60, 12);
    }

    // Static because `answer_dialog` is called through a plain function pointer and has no fixture
    // to reach.
    inline static DialogAnswer given;
    // Read when the fixture is constructed, before SetUp replaces the hook, so it holds the real
    // dialog even if a test runs TearDown and SetUp again.
    short (*saved_dialog)(CTimeSig*, short*, short*) = edit_temps;
};

TEST_F(TimeSignatureTool, AdditiveTermsGiveTheirLengthsFromTheFirstDenominator)
{
    // The first denominator sets the unit of every term: 3+2 over 8+4 is five eighths, 5 * 240 =
    // 1200, not 3/8 plus 2/4, which would be 1680. Likewise 3+2+2 over 8 is 7 * 240 = 1680, and 5
    // over 3 falls back to quarters, 5 * 480 = 2400.
    struct Case {
        Terms upper, lower;
        int32_t length;
    } cases[] = {
        {{3, 2, 2}, {8}, 1680}, {{3, 2}, {8, 4}, 1200}, {{2}, {4}, 960},
        {{3}, {2}, 2880},       {{5}, {3}, 2400},  // a denominator without a beat of its own counts quarters
    };
    // The cases share one score. Each sets column 1 to the end on both staves, so it fully
    // replaces the lengths left by the case before.
    for (const Case& c : cases) {
        given = DialogAnswer{};
        given.range = kToTheEnd;
        set_time_at(1, 1, c.upper, c.lower);
        for (short staff : {1, 2})
            EXPECT_EQ(lengths(staff), std::vector<int32_t>(6, c.length)) << time_terms_text(c.upper.data());
    }
}

TEST_F(TimeSignatureTool, TheRangeDecidesWhereTheOldTimeComesBack)
{
    // Range 0 writes the new time in the clicked measure and restores nothing, so the later
    // measures follow it and shorten too. A positive range counts measures: 2 from column 2 covers
    // columns 2 and 3, and 4/4 returns in column 4. From column 5 the same range ends on column 6,
    // leaving no measure to write it in.
    struct Case {
        const char* what;
        short column, range, staff_only;
        std::vector<std::vector<std::string>> staff1, staff2;  // columns 1 to 6
        std::vector<int32_t> lengths1;
    } cases[] = {
        {"this measure only: nothing written back",
         2,
         0,
         0,
         {{}, {"3/4"}, {}, {}, {}, {}},
         {{}, {"3/4"}, {}, {}, {}, {}},
         {1920, 1440, 1440, 1440, 1440, 1440}},
        {"two measures: 4/4 written back after them",
         2,
         2,
         0,
         {{}, {"3/4"}, {}, {"4/4"}, {}, {}},
         {{}, {"3/4"}, {}, {"4/4"}, {}, {}},
         {1920, 1440, 1440, 1920, 1920, 1920}},
        {"to the end: nothing written back",
         3,
         kToTheEnd,
         0,
         {{}, {}, {"3/4"}, {}, {}, {}},
         {{}, {}, {"3/4"}, {}, {}, {}},
         {1920, 1920, 1440, 1440, 1440, 1440}},
        {"a range ending on the last column",
         5,
         2,
         0,
         {{}, {}, {}, {}, {"3/4"}, {}},
         {{}, {}, {}, {}, {"3/4"}, {}},
         {1920, 1920, 1920, 1920, 1440, 1440}},
        {"this staff only",
         2,
         1,
         1,
         {{}, {"3/4"}, {"4/4"}, {}, {}, {}},
         {{}, {}, {}, {}, {}, {}},
         {1920, 1440, 1920, 1920, 1920, 1920}},
    };
    for (const Case& c : cases) {
        // Only the first pass finds an editor here, the one SetUp opened; every pass ends by
        // destroying its own and clearing the pointer.
        if (editor) editor->destroy(1);
        editor = nullptr;
        make_score(2, 6);
        open_score();
        given = DialogAnswer{};
        given.range = c.range, given.staff_only = c.staff_only;
        set_time_at(c.column, 1, {3}, {4});
        for (short col = 1; col <= 6; col++) {
            EXPECT_EQ(times(col, 1), c.staff1[col - 1]) << c.what << ", column " << col;
            EXPECT_EQ(times(col, 2), c.staff2[col - 1]) << c.what << ", column " << col << " of staff 2";
        }
        EXPECT_EQ(lengths(1), c.lengths1) << c.what;
        EXPECT_EQ(score->d->modif, 1) << c.what;
        editor->destroy(1);
        editor = nullptr;
    }
}

TEST_F(TimeSignatureTool, TheUndoLevelHoldsEveryVisitedMeasureOfEveryStaff)
{
    given.range = 2;
    given.staff_only = 1;
    set_time_at(3, 2, {6}, {8});
    std::vector<Level> l = levels();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].opid, 29);
    EXPECT_EQ(l[0].actid, 2);
    // The slots are compared in order, staff 1 before staff 2. Staff 1 is recorded from column 3
    // to the last column although its time does not change, while staff 2 stops at column 5, where
    // 4/4 is written back.
    std::vector<void**> expected;
    for (short c = 3; c <= 6; c++) expected.push_back(slot_of(c, 1));  // staff 1 kept, recorded
    for (short c = 3; c <= 5; c++) expected.push_back(slot_of(c, 2));  // the range and the one after
    EXPECT_EQ(l[0].slots, expected);
    EXPECT_TRUE(times(3, 1).empty());
    EXPECT_EQ(times(3, 2), std::vector<std::string>{"6/8"});
    EXPECT_EQ(times(5, 2), std::vector<std::string>{"4/4"});
}

TEST_F(TimeSignatureTool, TheDialogOpensOnTheTimeInForceWhichComesBackAfterTheRange)
{
    // The 3/4 is placed directly on the score, not through the tool, so the measure lengths have
    // to be recomputed before the click.
    score->time(4, 1, 3, 4);
    score->time(4, 2, 3, 4);
    maj_duree_mesures();
    // Column 5 is in 3/4: the dialog shows it; 2/4 over column 5, then 3/4 comes back in 6.
    given.range = 1;
    set_time_at(5, 1, {2}, {4});
    EXPECT_EQ(given.seen.upper[1], 3);
    EXPECT_EQ(given.seen.lower[1], 4);
    EXPECT_GE(given.seen.x, 9);
    EXPECT_EQ(times(6, 1), std::vector<std::string>{"3/4"});
    EXPECT_EQ(at_measure(5, 1)->length, 960);
    EXPECT_EQ(at_measure(6, 1)->length, 1440);
}

// The loop alone, on the score as the tool leaves it before the layout tidies the headers.
TEST_F(TimeSignatureTool, AMeasureAfterTheRangeKeepsItsOwnTimeSignature)
{
    // Column 6 starts a 2/4 of its own just after the one-measure range over column 5. The loop
    // must not write the old 3/4 over it.
    score->time(4, 1, 3, 4);
    CTimeSig* own = score->time(6, 1, 2, 4);
    CTimeSig six_eight;
    six_eight.upper[1] = 6, six_eight.lower[1] = 8;
    poser_temps(six_eight, 5, 1, 1, true, nullptr);
    ASSERT_EQ(items<CTimeSig>(6, 1).size(), 1u);
    // Comparing pointers shows that the very same object stayed, not an equal one put in its
    // place.
    EXPECT_EQ(items<CTimeSig>(6, 1)[0], own) << "column 6 changes the time itself: it stays";
    CTimeSig three_four;
    three_four.upper[1] = 3;
    // Only the upper term was set, the denominator being 4 by default. Column 4 already had a 3/4,
    // and the new one must replace it, not join it.
    poser_temps(three_four, 4, 1, 1, true, nullptr);
    EXPECT_EQ(times(4, 1), std::vector<std::string>{"3/4"});
    EXPECT_EQ(times(5, 1), std::vector<std::string>{"6/8"}) << "the 6/8 in force there stays";
    maj_duree_mesures();
    EXPECT_EQ(lengths(1), (std::vector<int32_t>{1920, 1920, 1920, 1440, 1440, 960}));
}

TEST_F(TimeSignatureTool, ACancelledDialogChangesNothingAndThePointerToolDoesNotCreate)
{
    given.accept = false;
    set_time_at(2, 1, {3}, {4});
    EXPECT_TRUE(items<CTimeSig>(2, 1).empty());
    EXPECT_TRUE(levels().empty() || levels().back().slots.empty());
    EXPECT_EQ(score->d->modif, 0);

    // The dialog would now accept, so an empty measure shows that the pointer tool never asked for
    // a time signature.
    given.accept = true;
    pal->set_tool(tool::Pointer, 0);
    click(2, 1, 60, 12);
    EXPECT_TRUE(items<CTimeSig>(2, 1).empty());
}

TEST_F(TimeSignatureTool, NotesStayWhenTheMeasureShrinks)
{
    for (short y : {12, 14, 16, 18}) score->note(2, 1, y);
    given.range = 0;
    // The measure drops from 1920 to 960, and the four notes must neither be deleted nor moved to
    // the next measure.
    set_time_at(2, 1, {2}, {4});
    EXPECT_EQ(items<CNote>(2, 1).size(), 4u);
    EXPECT_EQ(at_measure(2, 1)->length, 960);
}

// A band recorded in a staff's track keeps its place in every measure after a change of time:
// it was left where it stood, and played a beat early or late to the end of the piece.
TEST_F(TimeSignatureTool, TheStavesTracksKeepTheirPlaceInTheMeasuresThatMoved)
{
    // With 3/4 in column 2, that measure lasts 1440, so column 3 starts at 1920 + 1440 = 3360 and
    // later columns follow every 1920. With 2/4 over columns 2 and 3, column 4 starts at 1920 +
    // 960 + 960 = 3840.
    struct Case {
        short column, range;
        Terms upper;
        std::vector<int32_t> starts;  // where the six columns start after the change
    } cases[] = {
        {2, 1, {3}, {0, 1920, 3360, 5280, 7200, 9120}},
        {3, kToTheEnd, {5}, {0, 1920, 3840, 6240, 8640, 11040}},
        {2, 2, {2}, {0, 1920, 2880, 3840, 5760, 7680}},
    };
    for (const Case& c : cases) {
        // Each case needs an empty track and no earlier undo level, as exactly one level is
        // expected at the end. The document is fetched only after this, since SetUp builds a new
        // score.
        TearDown();
        SetUp();
        Document* d = score->d;
        // On staff 2, a chord struck on the second beat of every column, and a controller.
        for (short col = 0; col < 6; col++) {
            // Events are placed by the old layout, 1920 to a column: note-on at the second beat,
            // note-off 480 later. In the 2/4 case column 2's note-off lands on 2880, exactly where
            // column 3 now starts, and must still have moved with column 2.
            put(d, 2, col * 1920 + 480, 0x92, 48, 80);
            put(d, 2, col * 1920 + 960, 0x82, 48, 0);
        }
        put(d, 2, 5 * 1920 + 100, 0xB2, 7, 90);
        given = DialogAnswer{};
        given.range = c.range;
        // The click is on staff 1 with the staff flag off, so staff 2 changes time as well and its
        // track has to follow.
        set_time_at(c.column, 1, c.upper, {4});
        std::vector<int32_t> ons, offs;
        Piste* t = d->piste[2];
        for (short i = 1; i <= t->tot; i++) {
            if (is_note_on(&t->event[i], 48)) ons.push_back(t->event[i].time);
            if (is_note_off(&t->event[i], 48)) offs.push_back(t->event[i].time);
        }
        std::vector<int32_t> want_ons, want_offs;
        for (int32_t s : c.starts) want_ons.push_back(s + 480), want_offs.push_back(s + 960);
        EXPECT_EQ(ons, want_ons) << "column " << c.column;
        EXPECT_EQ(offs, want_offs) << "column " << c.column;
        for (short i = 1; i <= t->tot; i++) {
            // The mask drops the channel, leaving the kind of message; 0xB0 is a controller.
            if ((t->event[i].buf[0] & 0xF0) == 0xB0) {
                EXPECT_EQ(t->event[i].time, c.starts[5] + 100) << "the controller too";
            }
        }
        for (short col = 1; col <= 6; col++) {
            const CMeasure* m = at_measure(col, 2);
            std::vector<int32_t> linked;
            // A measure reaches its track events through `first_event` and `tot_event`. Moving the
            // times is not enough: this range must again hold the column's own note-on and no
            // other. Events count from 1, so a lower index is never read.
            for (short i = m->first_event; i >= 1 && i < m->first_event + m->tot_event; i++)
                if (is_note_on(&t->event[i], 48)) linked.push_back(t->event[i].time);
            EXPECT_EQ(linked, std::vector<int32_t>{c.starts[col - 1] + 480}) << "column " << col << " linked again";
        }
        const std::vector<Level> l = levels();
        ASSERT_EQ(l.size(), 1u);
        const std::vector<void**>& slots = l[0].slots;
        // A level records the address of the document's pointer to the track, not of the track
        // itself, so that is what is searched for.
        EXPECT_NE(std::find(slots.begin(), slots.end(), reinterpret_cast<void**>(&d->piste[2])), slots.end())
            << "the track is in the change's undo level";
        EXPECT_EQ(std::find(slots.begin(), slots.end(), reinterpret_cast<void**>(&d->piste[1])), slots.end())
            << "an empty track is not";
    }
}

}  // namespace

}  // namespace time_signature_tool
