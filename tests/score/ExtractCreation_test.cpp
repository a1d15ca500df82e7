/*
 * Checks how a block of staves and columns is copied out of one extract into a new one, and where
 * a new extract is placed in the library window. creer_extrait switches to the source whatever
 * extract is current, copies the block and ends with the source selected again, whereas
 * creer_nouvel_extrait leaves the new extract current. Since measures and instruments are read
 * through the current extract, the tests call permuter_contexte before looking into another one.
 */
#include "score/ExtractCreation.h"

#include <gtest/gtest.h>

#include "framework/CApplication.h"
#include "framework/CWindow.h"
#include "score/DocumentServices.h"
#include "score/Extracts.h"
#include "score/CChord.h"
#include "score/ScoreBuilder.h"
#include "support/RestoredValue.h"
#include "score/CChordProgression.h"

namespace {

// The music library window that a selection is dropped on.
struct LibraryWindow {
    LibraryWindow()
    {
        CPanel* up = new CPanel(&win);  // owned by the window
        up->item_id = 1;
        up->set_rect(0, 0, 400, 300);
        lib.ox = 5;
        lib.oy = 7;
        win.data = &lib;
    }
    CWindow win{0};  // no native window
    Librairie_musicale lib;
};

// Looks in the current extract, so switch first. The result -1 tells a missing measure from an
// empty one, which gives 0.
short item_count(Document* d, short column, short staff)
{
    CMeasure* m = mesure_maitre(d, column, staff);
    return m ? m->total() : -1;
}

TEST(ExtractCreation, NothingWithoutTheWorkingMode)
{
    ScoreBuilder score(2, 3);
    LibraryWindow w;
    // Holds working_mode at 0 for this test and puts the former value back when it leaves scope.
    const RestoredValue<short> no_extracts(working_mode, 0);
    application->set_cursor_arrow();
    creer_extrait(0, 1, 1, 2, 1, 3, 0, 10, 10, &w.win);
    EXPECT_EQ(score.d->tot_sub_doc, 1);
    EXPECT_EQ(score.d->tot_mes, 6);
    EXPECT_EQ(application->cursor, 0);
}

TEST(ExtractCreation, CopiesTheSelectionFromTheSourceExtract)
{
    ScoreBuilder score(3, 14);
    Document* d = score.d;
    score.note(4, 2, 20);
    score.note(4, 2, 23);
    score.rest(5, 3, 1);
    d->ins[1].dy = 40;
    d->ins[2].dy = 100;
    d->ins[3].dy = 180;
    d->ins[2].accol_tot = 3;  // a brace over staves 2 to 4 of the source: cut at the new last staff
    std::snprintf(d->ins[2].nom, sizeof d->ins[2].nom, "Violon");
    d->ins[2].buf_msg = (Msg_use*)std::calloc(2, sizeof(Msg_use));
    d->ins[2].tot_msg = 1;
    CChord chord;
    // Columns 3 to 13 will be copied: the chord in column 2 lies before them and that in 14 after,
    // and only column 3 carries a G, so a shifted copy is noticed.
    for (short m : {2, 3, 4, 14}) {
        char name[2] = {m == 3 ? 'G' : 'C', 0};
        ASSERT_TRUE(chord.set_chord_name(name));
        d->sub_doc[1].chprog->set_chord(m, 240, &chord);
    }
    score.add_extract(1, 2);
    permuter_contexte(d, 2);  // another extract is current when the selection is dropped
    LibraryWindow w;
    // Takes staves 2 to 3 and columns 3 to 13 of extract 1, dropped at 30, 40.
    creer_extrait(0, 1, 2, 3, 3, 13, 0, 30, 40, &w.win);
    EXPECT_EQ(d->tot_sub_doc, 3);
    EXPECT_EQ(d->cur_sub_doc, 1);  // the source is selected last
    EXPECT_EQ(d->modif, 1);
    Sub_document& s = d->sub_doc[3];
    // The name is that of the first staff copied.
    EXPECT_STREQ(s.nom->get(), "Violon");
    // The library's offsets are added to the drop point, giving 19 and 12.
    EXPECT_EQ(s.x, 5 + 30 + 4 - 20);
    EXPECT_EQ(s.y, 7 + 40 + 25 - 60);
    ASSERT_EQ(s.chprog->total(),
              2);  // columns 3 and 4 of the source, now 1 and 2; 14 is past the end
    EXPECT_EQ(s.chprog->get_chord_measure(1), 1);
    EXPECT_STREQ(s.chprog->get_chord(1)->chord_name.get(), "G");
    EXPECT_EQ(s.chprog->get_chord_offset(2), 240);
    short source_items = item_count(d, 4, 2);
    permuter_contexte(d, 3);
    ASSERT_EQ(d->sys[1]->tot_por, 2);
    EXPECT_EQ(d->tot_ins, 2);
    EXPECT_EQ(d->ins[1].dy, 40);
    // The first staff moves to 40 and the distance to the next is kept: 180 - 100 + 40 = 120.
    EXPECT_EQ(d->ins[2].dy, 120);
    EXPECT_EQ(d->ins[1].accol_tot, 2);
    // The messages of the source instrument are not carried over; a shared buffer would be freed
    // twice.
    EXPECT_EQ(d->ins[1].tot_msg, 0);
    EXPECT_EQ(d->ins[1].buf_msg, nullptr);
    for (short p = 1; p <= 2; p++) {
        EXPECT_EQ(d->por[d->sys[1]->por[p]]->tot_mes, 11);
        for (short c = 1; c <= 11; c++) {
            CMeasure* m = mesure_maitre(d, c, p);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->number, c);  // numbered in the new extract
            EXPECT_EQ(m->flags & 0x73, 0x73);
        }
    }
    // Column 4, staff 2 of the source is column 2, staff 1 here, two columns and one staff less.
    EXPECT_EQ(item_count(d, 2, 1), source_items);
    EXPECT_EQ(item_count(d, 3, 2), 1);
    EXPECT_NE(mesure_maitre(d, 2, 1)->id, 0);
    // The source must be untouched, down to its own measure number.
    permuter_contexte(d, 1);
    EXPECT_EQ(item_count(d, 4, 2), source_items);
    EXPECT_EQ(mesure_maitre(d, 4, 2)->number, 4);
}

TEST(ExtractCreation, PositionOfANewExtract)
{
    // x is held between x1 + 10 and x2 - 10, then moved by -20, while y moves by -60. With x2 at
    // 15 the limits cross (10 and 5), and 5 is kept.
    struct Case {
        short x, y, x1, x2;
        short want_x, want_y;
    } cases[] = {
        {-1000, -1000, 0, 400, -10000, -10000},  // no position asked: left to the hook
        {-1000, 100, 0, 400, 10 - 20, 100 - 60},
        {3, 100, 0, 400, 10 - 20, 100 - 60},
        {500, 100, 0, 400, 390 - 20, 100 - 60},
        {200, 100, 0, 15, 5 - 20, 100 - 60},  // narrower than 20: the upper clamp wins
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 1);
        CRect ri;
        ri.init(c.x1, 0, c.x2, 300);
        short n = creer_nouvel_extrait(c.x, c.y, &ri, 0, 0);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(score.d->cur_sub_doc, 2);
        EXPECT_EQ(score.d->sub_doc[n].x, c.want_x);
        EXPECT_EQ(score.d->sub_doc[n].y, c.want_y);
        EXPECT_EQ(score.d->tot_ins, 1);
        EXPECT_EQ(score.d->piste[1]->max, 100);
        EXPECT_EQ(mesure_maitre(score.d, 1, 1)->px, 10);
        // The progression points back at its record, and this must hold its present address even
        // if adding an extract moved the records.
        EXPECT_EQ(score.d->sub_doc[1].chprog->sub_doc, &score.d->sub_doc[1]);
    }
}

}  // namespace
