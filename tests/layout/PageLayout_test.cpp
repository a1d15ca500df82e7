// Laying out a whole score into lines and pages, and again from one page on after an edit.
#include "layout/PageLayout.h"
#include "layout/PageFitting.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/Arrays.h"
#include "framework/CUndoManager.h"
#include "layout/Justification.h"
#include "layout/PageBreaking.h"
#include "layout/PaperFixture.h"
#include "layout/UndoGeneral.h"
#include "score/CTextBloc.h"

namespace {

// Ten columns of two staves 60 apart on a page 400 x 400 with margins of 20.
struct Layout : Paper {
    Layout() : Paper(2, 10)
    {
        sd().mi_g = sd().mi_d = sd().mi_s = sd().mi_i = 20;
        for (short c = 1; c <= 10; c++)
            for (short p = 1; p <= 2; p++) {
                CMeasure* m = score.measure(c, p);
                m->pw = (short)(m->width - m->front);
            }
    }
    struct Place {
        short x, width, py;
        bool operator==(const Place& o) const { return x == o.x && width == o.width && py == o.py; }
    };
    // Where every measure of page p stands.
    std::vector<Place> page(short p)
    {
        std::vector<Place> out;
        Document* d = score.d;
        Page* page = d->pag[p];
        for (short k = 1; page && k <= page->tot_sys; k++) {
            Systeme* sys = d->sys[page->sys[k]];
            for (short j = 1; j <= sys->tot_por; j++) {
                Portee* staff = d->por[sys->por[j]];
                for (short i = 1; i <= staff->tot_mes; i++) {
                    CMeasure* m = d->mes[staff->mes[i]];
                    out.push_back({m->x, m->width, m->py});
                }
            }
        }
        return out;
    }
    // The right end of every line: where its last measure ends.
    std::vector<short> line_ends()
    {
        std::vector<short> out;
        Document* d = score.d;
        for (short p = 1; p <= d->tot_pag; p++)
            for (short k = 1; k <= d->pag[p]->tot_sys; k++) {
                Portee* staff = d->por[d->sys[d->pag[p]->sys[k]]->por[1]];
                CMeasure* last = d->mes[staff->mes[staff->tot_mes]];
                out.push_back((short)(last->x + last->width));
            }
        return out;
    }
};

}  // namespace

// Four measures to a line over ten columns: lines of 4, 4 and 2, two lines to a page. The
// lines of four fill the width between the margins (they end one unit short of the right
// margin); the last line's two measures are not spread over it: as the lines before squeeze
// their measures, they keep their own widths (a clef of 24 and 140, a bar of 3 and 140).
TEST(MiseEnPage, LinesOfFourFillTheWidth)
{
    Layout l;
    l.sd().mes_par_por = 4;
    l.sd().sys_par_pag = 2;
    mise_en_page(1.0f, 1.0f, nullptr);
    Document* d = l.score.d;
    EXPECT_EQ(d->mise_en_page_ok, 1);
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    EXPECT_EQ(items(messys), (std::vector<short>{4, 4, 2}));
    EXPECT_EQ(items(syspag), (std::vector<short>{2, 1}));
    EXPECT_EQ(l.line_ends(), (std::vector<short>{379, 379, 20 + 164 + 143}));
    // Stacked from the top margin: first staff 24 below it, the next line 6 x dist_syst below
    // the bottom line of the one before.
    EXPECT_EQ(l.score.measure(1, 1)->py, 44);
    EXPECT_EQ(l.score.measure(1, 2)->py, 104);
    EXPECT_EQ(l.score.measure(5, 1)->py, 104 + 24 + 6 * d->sub_doc[d->cur_sub_doc].dist_syst);
}

// After an edit on page 2 the layout is rebuilt from page 2 on: page 1 keeps its systems and
// every measure on it keeps its place, while the later pages follow the new tables.
TEST(AdapterMep, RelayoutFromPage2LeavesPage1Untouched)
{
    for (short new_pages : {0, 1}) {
        Layout l;
        l.sd().mes_par_por = 2;
        l.sd().sys_par_pag = 2;
        mise_en_page(1.0f, 1.0f, nullptr);
        Document* d = l.score.d;
        std::vector<short> page1_systems(d->pag[1]->sys + 1, d->pag[1]->sys + 1 + d->pag[1]->tot_sys);
        std::vector<Layout::Place> page1 = l.page(1);
        ASSERT_EQ(d->tot_pag, 3);

        // Column 5 (the first of page 2) grows; its line now holds three columns.
        l.score.measure(5, 1)->width = l.score.measure(5, 2)->width = 60;
        CArrayInt messys, syspag;
        recup_tableaux(&messys, &syspag);
        messys.set(3, 3);
        messys.set(1, 4);
        adapter_mep(&messys, &syspag, 2, 1.0f, 1.0f, nullptr, new_pages, nullptr, 0);

        EXPECT_EQ(std::vector<short>(d->pag[1]->sys + 1, d->pag[1]->sys + 1 + d->pag[1]->tot_sys), page1_systems);
        EXPECT_TRUE(l.page(1) == page1);
        CArrayInt back_messys, back_syspag;
        recup_tableaux(&back_messys, &back_syspag);
        EXPECT_EQ(items(back_messys), (std::vector<short>{2, 2, 3, 1, 2}));
        EXPECT_EQ(items(back_syspag), (std::vector<short>{2, 2, 1}));
        EXPECT_EQ(l.line_ends(), (std::vector<short>(5, 379)));
        // No system or staff was left behind: two lines of two staves on each of the 5 lines,
        // plus the master system.
        EXPECT_EQ(d->tot_sys, 1 + 5);
        EXPECT_EQ(d->tot_por, 2 + 5 * 2);
    }
}

// The page breaking is redone from the page on when asked: a taller system moves a line over.
TEST(AdapterMep, NewPagesBreakAgainFromThePage)
{
    Layout l;
    l.sd().mes_par_por = 2;
    mise_en_page(1.0f, 1.0f, nullptr);
    Document* d = l.score.d;
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    ASSERT_EQ(items(syspag), (std::vector<short>{3, 2}));
    l.sd().sys_par_pag = 1;
    adapter_mep(&messys, &syspag, 2, 1.0f, 1.0f, nullptr, 1, nullptr, 0);
    EXPECT_EQ(items(syspag), (std::vector<short>{3, 1, 1}));
    EXPECT_EQ(d->tot_pag, 3);
    EXPECT_EQ(d->pag[1]->tot_sys, 3);
}

// The whole layout is one undo level holding the snapshot of the layout before it; restoring
// that snapshot brings the old lines back.
TEST(MiseEnPage, TheLayoutBeforeIsKeptForUndo)
{
    Layout l;
    l.sd().mes_par_por = 5;
    mise_en_page(1.0f, 1.0f, nullptr);
    Document* d = l.score.d;
    undo_active = 1;
    undo_hooks = UndoHooks{[](void* object, short typ, short, short) { return typ == 7 ? object : nullptr; },
                           [](void* copy, short typ, short, short) {
                               if (typ == 7) liberer_undo_general((Undo_general*)copy);
                           }};
    l.sd().mes_par_por = 2;
    mise_en_page(1.0f, 1.0f, nullptr);
    CUndoManager* undo = d->sub_doc[d->cur_sub_doc].undo;
    ASSERT_GE(undo->total(), 1);
    CUndoOperation* level = undo->get(undo->level);
    EXPECT_EQ(level->opid, 43);
    EXPECT_EQ(level->actid, 3);
    ASSERT_EQ(level->typ_obj.get(1), 7);
    restaurer_undo_general(d, (Undo_general*)level->old_obj.get(1));
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    EXPECT_EQ(items(messys), (std::vector<short>{5, 5}));
    undo->remove_level();
    undo_hooks = default_undo_hooks();
    undo_active = 0;
}

// Measures of one line that hold the same music get the same room: on a line of five laid out
// as A B A B A (the first also holding the line's clef and signatures), the second and fourth
// measures (B), and the third and fifth (A), end up equally wide and every note and
// rest stands at the same distance from its bar line, within a unit, whatever the rhythms,
// accidentals, dots and syllables of A and B and however unlike each other they are.
TEST(MiseEnPage, MeasuresOfOneLineWithTheSameMusicGetTheSameRoom)
{
    enum Content { eighths_with_accidentals, dotted_over_eighths, sung_quarters, halves_and_sixteenths, whole };
    struct Case {
        const char* what;
        Content a, b;
    };
    const Case cases[] = {
        {"eighths with accidentals, then a whole note", eighths_with_accidentals, whole},
        {"dotted rhythm over eighths, then sung quarters", dotted_over_eighths, sung_quarters},
        {"halves and sixteenths, then eighths with accidentals", halves_and_sixteenths, eighths_with_accidentals},
        {"sung quarters, then a dotted rhythm over eighths", sung_quarters, dotted_over_eighths},
    };
    const auto fill = [](ScoreBuilder& s, short c, Content content) {
        switch (content) {
        case eighths_with_accidentals:
            for (short k = 0; k < 8; k++) s.note(c, 1, (short)(20 - 3 * (k % 4)), 4)->alt = k % 3 == 1 ? 4 : 0;
            for (short k = 0; k < 4; k++) s.note(c, 2, 14, 3);
            break;
        case dotted_over_eighths:
            for (short k = 0; k < 2; k++) {
                CNote* n = s.note(c, 1, 11, 3);
                n->point = 1;
                n->length = 720;
                n->adjust();
                s.note(c, 1, 14, 4);
            }
            for (short k = 0; k < 2; k++) {
                s.note(c, 2, 20, 4);
                s.note(c, 2, 23, 4);
                s.note(c, 2, 17, 3);
            }
            break;
        case sung_quarters: {
            const char* words[] = {"clair", "de", "la", "lune,"};
            for (const char* w : words) s.lyric(c, 1, s.note(c, 1, 8, 3), w);
            s.chord(c, 2, {14, 20}, 2);
            s.note(c, 2, 17, 2)->alt = 2;
            break;
        }
        case halves_and_sixteenths:
            s.note(c, 1, 14, 2);
            for (short k = 0; k < 4; k++) s.note(c, 1, (short)(8 + 3 * k), 5);
            s.rest(c, 1, 3);
            s.note(c, 2, 20, 2);
            s.note(c, 2, 23, 2);
            break;
        case whole:
            s.chord(c, 1, {8, 14}, 1);
            s.note(c, 2, 20, 1);
            break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l;
        l.sd().mx = 700;
        l.sd().mes_par_por = 5;
        ScoreBuilder& s = l.score;
        for (short col = 1; col <= 10; col++) fill(s, col, col % 2 ? c.a : c.b);
        for (short col = 1; col <= 10; col++) justifier_mesure(col, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        mise_en_page(1.0f, 1.0f, nullptr);
        for (short col = 2; col <= 3; col++)
            for (short p = 1; p <= 2; p++) {
                CMeasure* first = s.measure(col, p);
                CMeasure* again = s.measure((short)(col + 2), p);
                ASSERT_EQ(first->py, again->py) << "column " << col << " shares the line";
                EXPECT_NEAR(first->width, again->width, 1) << "column " << col << ", staff " << p;
                ASSERT_EQ(first->total(), again->total());
                for (short i = 1; i <= first->total(); i++) {
                    CNote* n = first->get_note_item(i);
                    CRest* r = first->get_rest_item(i);
                    if (!n && !r) continue;
                    const short x = n ? n->x : r->x;
                    const short x_again = n ? again->get_note_item(i)->x : again->get_rest_item(i)->x;
                    EXPECT_NEAR(x, x_again, 1) << "column " << col << ", staff " << p << ", item " << i;
                }
            }
    }
}

// A text over the last measure of a line, wider than what is left of the paper after it, comes
// back whole within the paper's margins as the pages are laid out, where the print cut it at
// the edge; a text over the first measure stands within them too.
TEST(MiseEnPage, ATextAtTheEndOfALineStaysOnThePaper)
{
    struct Case {
        const char* what;
        short column;
    } cases[] = {
        {"over the last measure of the first line", 4},
        {"over the first measure", 1},
    };
    for (const Case& c : cases) {
        Layout l;
        l.sd().mes_par_por = 4;
        l.sd().me_g = l.sd().me_d = 10;
        CMeasure* m = l.score.measure(c.column, 1);
        CTextBloc* b = new CTextBloc;
        b->type = 2;
        b->x = 10;
        b->y = -27;
        b->w = 159;
        b->h = 12;
        m->add(b);
        mise_en_page(1.0f, 1.0f, nullptr);
        EXPECT_LE(m->x + b->x + b->w, l.sd().mx - l.sd().me_d) << c.what;
        EXPECT_GE(m->x + b->x, l.sd().me_g) << c.what;
    }
}
