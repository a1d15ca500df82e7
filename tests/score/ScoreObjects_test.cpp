/*
 * Checks the score objects on their own, without a document: the values they start with, the
 * layout rules that adjust their fields, and their copies. Most tests run a table of cases,
 * setting a few fields on a fresh object, calling one method and comparing the fields it changed.
 * Vertical positions grow downwards, with the middle staff line at 14 and 3 units from one staff
 * step to the next. The last test covers a free function that rescales a recorded length when the
 * dots of a note change.
 */
#include <gtest/gtest.h>

#include <memory>

#include "score/CLibrary.h"
#include "score/CMeasure.h"
#include "score/CNote.h"

namespace {

TEST(ScoreObjects, ClassKindsAndDefaults)
{
    struct Case {
        std::unique_ptr<CDataObject> object;
        short kind;
    };
    Case cases[] = {
        {std::make_unique<CDataObject>(), 700}, {std::make_unique<CMeasure>(), 701},
        {std::make_unique<CSymbol>(), 702},     {std::make_unique<CNote>(), 703},
        {std::make_unique<CTimeSig>(), 707},    {std::make_unique<CBeams>(), 708},
        {std::make_unique<CRest>(), 709},       {std::make_unique<CClef>(), 710},
        {std::make_unique<CKeySig>(), 711},     {std::make_unique<CNolet>(), 712},
        {std::make_unique<CRepeat>(), 714},     {std::make_unique<CLyrics>(), 715},
        {std::make_unique<CTextBloc>(), 716},   {std::make_unique<CLibUse>(), 717},
        {std::make_unique<CChordUse>(), 718},   {std::make_unique<CLibrary>(), 799},
        {std::make_unique<CLibRythm>(), 800},   {std::make_unique<CLibMelody>(), 801},
        {std::make_unique<CLibChord>(), 802},   {std::make_unique<CLibTheme>(), 803},
    };
    // The kind is read through the base class pointer, as code holding mixed items sees it. These
    // numbers tell a reader which class to cast to, so a changed one would break such casts.
    for (Case& c : cases) EXPECT_EQ(c.object->uid, c.kind);

    CNote n;
    EXPECT_EQ(n.rythm, 3);
    // The record writer leaves a height of 21 out of the text, so changing this default would
    // change what such a record means when it is read.
    EXPECT_EQ(n.height, 21);
    EXPECT_EQ(n.velocity, 64);
    EXPECT_EQ(n.length, 480);
    EXPECT_EQ(n.rec_vel, -1);
    EXPECT_EQ(n.rec_start, 32000);
    EXPECT_EQ(n.tdh, 5);
    EXPECT_EQ(n.tdw, 20);
    CTimeSig t;
    EXPECT_EQ(t.x, 20);
    // Entries are counted from 1, and an upper value of 0 marks the second one as empty.
    EXPECT_EQ(t.upper[1], 4);
    EXPECT_EQ(t.lower[1], 4);
    EXPECT_EQ(t.upper[2], 0);
    EXPECT_EQ(t.flags, 1);
    CLyrics l;
    EXPECT_EQ(l.y[0], 15);
    // Verse lines start at 15; the eighth at 106 is 91 lower, which is seven steps of 13.
    EXPECT_EQ(l.y[7], 106);
    EXPECT_EQ(l.d[3], -1);
    CTextBloc tb;
    EXPECT_EQ(tb.w, 100);
    EXPECT_EQ(tb.interligne, 100);
    EXPECT_STREQ(tb.font.get_name(), "Arial");
    CLibMelody mel;
    EXPECT_EQ(mel.range, 0x7F00);
    EXPECT_EQ(mel.arrange_level, 0x6400);
    CLibTheme theme;
    EXPECT_EQ(theme.limit, 3);
}

TEST(ScoreObjects, NoteAdjustSnapsAndSetsLedgerLines)
{
    struct Case {
        // Positions off the grid ..., -1, 2, 5, ... move down to the next one, even when the one
        // above is nearer: 0 goes to 2 and 30 to 32. bar_type tells where the note stands: 2 on a
        // ledger line above the staff, 1 beyond it, 3 on a ledger line below, 4 beyond it. bar_sup
        // counts the ledger lines, so -10, which is step -4, needs those at steps -2 and -4.
        short y, snapped, bar_type, bar_sup;
    } cases[] = {
        {-1, -1, 0, 0}, {-4, -4, 2, 1}, {-7, -7, 1, 1}, {-10, -10, 2, 2}, {0, 2, 0, 0},
        {14, 14, 0, 0}, {29, 29, 0, 0}, {30, 32, 3, 1}, {33, 35, 4, 1},   {38, 38, 3, 2},
    };
    for (const Case& c : cases) {
        CNote n;
        n.y = c.y;
        n.adjust();
        EXPECT_EQ(n.y, c.snapped) << c.y;
        EXPECT_EQ(n.bar_type, c.bar_type) << c.y;
        EXPECT_EQ(n.bar_sup, c.bar_sup) << c.y;
    }
}

TEST(ScoreObjects, DotMovesUpOffALine)
{
    CNote on_line, on_space;
    on_line.point = on_space.point = 1;
    // The 7 must vanish, which shows that the offset is set afresh and not added to. A note on a
    // line gets its dot one step higher, at -3; a note in a space keeps it level, at 0.
    on_line.dpy = on_space.dpy = 7;
    on_line.y = 14;  // step 4, the middle line
    on_space.y = 17;  // step 5
    on_line.adjust();
    on_space.adjust();
    EXPECT_EQ(on_line.dpy, -3);
    EXPECT_EQ(on_space.dpy, 0);
}

TEST(ScoreObjects, StemLength)
{
    struct Case {
        // A dir of 0 is a stem up and 1 a stem down; a cid other than 0 puts the note in a chord.
        // For the notes far from the staff the new height is the distance to the middle line: 41 -
        // 27 = 14 and -10 + 24 = 14. Their tdh becomes 6, with the sign set by the direction. The
        // cap depends on the value: 25 for code 6, but 34 for code 8.
        short rythm, cid, dir, y, height, tdh, height_after, tdh_after;
    } cases[] = {
        {6, 0, 0, 14, 30, 5, 25, 5},  // 32nd outside a chord is capped at 25
        {6, 1, 0, 14, 30, 5, 30, 5},  // inside a chord it keeps its stem
        {3, 0, 0, 41, 21, -5, 27, 6},  // stem up from below reaches the middle line
        {3, 0, 1, -10, 21, 5, 24, -6},  // stem down from above reaches the middle line
        {8, 0, 0, 14, 40, 5, 34, 5},
    };
    for (const Case& c : cases) {
        CNote n;
        n.rythm = c.rythm;
        n.cid = c.cid;
        n.dir = c.dir;
        n.y = c.y;
        n.height = c.height;
        n.tdh = c.tdh;
        n.ajuster_hampe();
        EXPECT_EQ(n.height, c.height_after) << c.y;
        EXPECT_EQ(n.tdh, c.tdh_after) << c.y;
    }
}

TEST(ScoreObjects, RestHeightByValue)
{
    struct Case {
        short rythm, y;
    } cases[] = {{0, 13}, {1, 13}, {2, 15}, {3, 24}, {8, 24}, {9, 99}, {-1, 99}};
    for (const Case& c : cases) {
        CRest r;
        r.rythm = c.rythm;
        // 99 is a position that no rule gives, so finding it again for the codes 9 and -1 shows
        // that an unknown value leaves the rest where it was.
        r.y = 99;
        r.adjust();
        EXPECT_EQ(r.y, c.y) << c.rythm;
    }
}

TEST(ScoreObjects, TextFrameFitsTheText)
{
    CTextBloc empty;
    empty.ajuster_cadre_texte();
    // An empty text still gets the height of one line, 12, though its width is 0.
    EXPECT_EQ(empty.w, 0);
    EXPECT_EQ(empty.h, 12);

    CTextBloc two_lines;
    two_lines.text.set("ab\nabcd\n");
    two_lines.ajuster_cadre_texte();
    EXPECT_EQ(two_lines.h, 36);  // two line feeds: three lines high
    CTextBloc widest;
    widest.text.set("abcd");
    widest.ajuster_cadre_texte();
    // The width is compared with that of the longest line alone instead of a fixed number, so the
    // check does not depend on how wide the font's letters are.
    EXPECT_EQ(two_lines.w, widest.w);
    EXPECT_GT(widest.w, 0);

    // The frame is as high as the lines stand with their spacing: the drawing puts each line
    // below the one before by the font's size times the spacing.
    const struct {
        const char* text;
        short interligne;
        // The first line takes 12 whatever the spacing, and each further one adds 12 times the
        // percentage. Three lines at 300 give 12 + 36 + 36 = 84, and two at 20 give 14.4, cut to
        // 14.
        short h;
    } spaced[] = {
        {"un", 300, 12},       {"un\ndeux", 100, 24},  {"un\ndeux\ntrois", 300, 84},
        {"un\ndeux", 150, 30}, {"un\ndeux\n", 50, 24}, {"un\ndeux", 20, 14},
    };
    for (const auto& c : spaced) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.interligne << "%");
        CTextBloc t;
        t.text.set(c.text);
        t.interligne = c.interligne;
        t.ajuster_cadre_texte();
        EXPECT_EQ(t.h, c.h);
    }

    CTextBloc fixed;
    // Alignment 4 leaves the frame alone: the width stays at the default 100, and the height at 20
    // instead of the 12 that one line would get.
    fixed.align = 4;
    fixed.text.set("a much longer text");
    fixed.ajuster_cadre_texte();
    EXPECT_EQ(fixed.w, 100);
    EXPECT_EQ(fixed.h, 20);
}

TEST(ScoreObjects, DuplicatesAreDeep)
{
    CNote n;
    n.x = 7;
    n.nmask = 3;
    n.color = 0x123456;
    // duplicate() returns a new object that the caller owns, hence the unique_ptr around each copy
    // in this test.
    std::unique_ptr<CNote> nc(static_cast<CNote*>(n.duplicate()));
    EXPECT_EQ(nc->uid, 703);
    EXPECT_EQ(nc->x, 7);
    EXPECT_EQ(nc->nmask, 3);
    // The colour does not travel with the copy, which starts at 0 again; the same holds for sx of
    // a beam group further down.
    EXPECT_EQ(nc->color, 0);

    CKeySig k;
    k.value = 3;
    k.add_accidental(1, 0, 4);
    k.add_accidental(7, 3, 4);
    k.add_accidental(13, -1, 4);
    std::unique_ptr<CKeySig> kc(static_cast<CKeySig*>(k.duplicate()));
    EXPECT_EQ(kc->value, 3);
    // The three lists run side by side, one entry per accidental, so a copy must bring all of them
    // at the same length.
    EXPECT_EQ(kc->x.total(), 3);
    EXPECT_EQ(kc->y.total(), 3);
    EXPECT_EQ(kc->alt.total(), 3);
    EXPECT_EQ(kc->y.get(3), -1);

    CTextBloc tb;
    tb.text.set("hello");
    tb.font.set_size(20);
    std::unique_ptr<CTextBloc> tc(static_cast<CTextBloc*>(tb.duplicate()));
    // Changing the copy must leave the original as it was. The lyrics below are tested the other
    // way round, by changing the original after copying.
    tc->text.set("changed");
    EXPECT_STREQ(tb.text.get(), "hello");
    EXPECT_EQ(tc->font.get_size(), 20);

    CLyrics ly;
    ly.text[2].set("la");
    ly.d[2] = 4;
    std::unique_ptr<CLyrics> lc(static_cast<CLyrics*>(ly.duplicate()));
    ly.text[2].set("li");
    EXPECT_STREQ(lc->text[2].get(), "la");
    EXPECT_EQ(lc->d[2], 4);

    CBeams b;
    b.x1.add(1), b.y1.add(2), b.x2.add(3), b.y2.add(4), b.h.add(5);
    b.sx = 2.0f;
    std::unique_ptr<CBeams> bc(static_cast<CBeams*>(b.duplicate()));
    EXPECT_EQ(bc->h.get(1), 5);
    EXPECT_EQ(bc->y2.get(1), 4);
    EXPECT_EQ(bc->sx, 0.0f);

    CLibUse u;
    u.libid.add(9);
    u.tres[3].add(4);
    u.res[3] = 2;
    std::unique_ptr<CLibUse> uc(static_cast<CLibUse*>(u.duplicate()));
    EXPECT_EQ(uc->total(), 1);
    EXPECT_EQ(uc->tres[3].get(1), 4);
    EXPECT_EQ(uc->res[3], 2);

    CLibTheme th;
    th.name.set("theme");
    th.par.add(6);
    th.overflow = 2;
    std::unique_ptr<CLibTheme> thc(static_cast<CLibTheme*>(th.duplicate()));
    EXPECT_STREQ(thc->name.get(), "theme");
    EXPECT_EQ(thc->par.get(1), 6);
    EXPECT_EQ(thc->overflow, 2);

    CRepeat r;
    r.next[10] = 3;
    std::unique_ptr<CRepeat> rc(static_cast<CRepeat*>(r.duplicate()));
    EXPECT_EQ(rc->next[10], 3);

    CLibrary base;
    // The two base classes have no copy of their own and give null, so code that duplicates an
    // item of unknown class has to allow for that.
    EXPECT_EQ(base.duplicate(), nullptr);
    CDataObject root;
    EXPECT_EQ(root.duplicate(), nullptr);
}

TEST(ScoreObjects, SymbolLocalParameters)
{
    CSymbol s;
    s.set_local_param(1, 40);
    s.set_local_param(2, 7);
    // Setting a parameter that is already there replaces its value in place, so the list stays at
    // two entries.
    s.set_local_param(1, 41);
    EXPECT_EQ(s.param.total(), 2);
    EXPECT_EQ(s.get_local_param(nullptr, 1), 41);
    // A parameter that was not set reads as 0, so the result cannot tell it from one set to 0.
    EXPECT_EQ(s.get_local_param(nullptr, 5), 0);
    // The arguments are the value and then the place: parameter number 0 in place 1 marks that
    // slot as free.
    s.param.set(0, 1);  // a freed slot is reused
    s.set_local_param(6, 3);
    EXPECT_EQ(s.param.total(), 2);
    EXPECT_EQ(s.get_local_param(nullptr, 6), 3);
}

TEST(ScoreObjects, ARecordedLengthFollowsTheDotsOfItsValue)
{
    struct Case {
        const char* what;
        // The length is scaled by the ratio of the dot factors 1, 1.5 and 1.75, not raised by a
        // fixed amount. A quarter held for 400 becomes 600, where adding half of the nominal 480
        // would give 640; from one dot to two, 720 / 1.5 * 1.75 = 840.
        short rec_length, rythm, from, to, after;
    } cases[] = {
        {"a quarter played whole, dotted", 480, 3, 0, 1, 720},
        {"a quarter played short, dotted", 400, 3, 0, 1, 600},
        {"a dotted quarter, double dotted", 720, 3, 1, 2, 840},
        {"a dotted half, undotted", 1440, 2, 1, 0, 960},
        {"an eighth, dotted", 200, 4, 0, 1, 300},
        {"a dot taken from no dot", 480, 3, 0, 0, 480},
        {"none recorded stays none", kNoRecordedValue, 3, 0, 1, kNoRecordedValue},
        {"a value code outside the codes keeps its length", 480, 12, 0, 1, 480},
        {"a whole length past what a note holds stops short of none", 30000, 0, 0, 1, kNoRecordedValue - 1},
    };
    // In the last case 30000 * 1.5 = 45000 does not fit a short. The result stops one below
    // kNoRecordedValue, because reaching that marker would turn a real length into "none
    // recorded".
    for (const Case& c : cases)
        EXPECT_EQ(recorded_length_with_dots(c.rec_length, c.rythm, c.from, c.to), c.after) << c.what;
}

}  // namespace
