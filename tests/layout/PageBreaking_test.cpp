// Breaking the score into lines and pages, dropping empty staves and placing lines down a page.
#include "layout/PageBreaking.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/Arrays.h"
#include "layout/PageFitting.h"
#include "layout/PaperFixture.h"
#include "score/CLyrics.h"
#include "score/CTextBloc.h"

TEST(LineBreaking, ColumnsFillTheWidthOrTheAskedCount)
{
    struct Case {
        short per_line, wide_column, bracket_dx;
        std::vector<short> lines;
    } cases[] = {
        {4, 0, 0, {4, 4, 2}},  // the count, whatever the widths
        {4, 3, 0, {4, 4, 2}},
        {0, 0, 0, {2, 2, 2, 2, 2}},  // two 150-wide measures fit in 400
        {0, 3, 0, {2, 1, 2, 2, 2, 1}},  // a measure wider than the page stands alone
        {0, 0, 100, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},  // a bracket 103 wide heads every line
        {-2, 0, 0, {2, 2, 2, 2, 2}},  // a negative count breaks by width
    };
    for (const Case& c : cases) {
        Paper paper(2, 10);
        paper.sd().mes_par_por = c.per_line;
        if (c.wide_column) paper.score.measure(c.wide_column, 1)->pw = 500;
        if (c.bracket_dx) {
            paper.score.d->ins[2].accol_type = 2;
            paper.score.d->ins[2].accol_tot = 1;
            paper.score.d->ins[2].accol_dx = c.bracket_dx;
        }
        CArrayInt tab;
        calculer_tableau_messys(nullptr, &tab);
        EXPECT_EQ(items(tab), c.lines) << c.per_line << ' ' << c.wide_column << ' ' << c.bracket_dx;
    }
}

TEST(PageBreaking, PagesTakeSystemsWhileTheyFit)
{
    // Ten one-measure systems 84 high (two staves 60 apart).
    struct Case {
        short per_page, title;
        std::vector<short> pages;
    } cases[] = {
        {0, 0, {4, 4, 2}},
        {3, 0, {3, 3, 3, 1}},
        {0, 100, {2, 4, 4}},  // the title reserve only on the first page
        {-1, 0, {4, 4, 2}},  // a negative count is no limit (it would otherwise never end)
    };
    for (const Case& c : cases) {
        Paper paper(2, 10);
        paper.sd().mes_par_por = 1;
        paper.sd().sys_par_pag = c.per_page;
        paper.sd().reserve_titre = c.title;
        CArrayInt messys, syspag;
        calculer_tableau_messys(nullptr, &messys);
        Page* list = create_page_allsys(&messys, 1, nullptr);
        ASSERT_NE(list, nullptr);
        calculer_tableau_syspag(list, &syspag, 1);
        EXPECT_EQ(items(syspag), c.pages) << c.per_page << ' ' << c.title;
        create_all_pages(list, &syspag, 1);
        liberer_liste_systemes(list);
        CArrayInt back_messys, back_syspag;
        recup_tableaux(&back_messys, &back_syspag);
        EXPECT_EQ(items(back_messys), items(messys));
        EXPECT_EQ(items(back_syspag), c.pages);
    }
}

// The fourth of ten one-measure systems 84 high ends the first page with 40 units of paper left
// under its lowest staff: verses sung there that would run past the paper's foot take it onto
// the next page, where they stand clear of the system under them.
TEST(PageBreaking, ASystemWhoseVersesWouldRunOffThePaperGoesOnToTheNextPage)
{
    constexpr short kLastOfPage = 4, kLowerStaff = 2;
    struct Case {
        short verses;  // sung under the lower staff of the fourth column
        std::vector<short> pages;
    } cases[] = {
        {0, {4, 4, 2}}, {1, {4, 4, 2}}, {3, {3, 3, 4}},  // the verses take room from the next system on the second page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verses);
        Paper paper(2, 10);
        paper.sd().mes_par_por = 1;
        if (c.verses) {
            CNote* n = paper.score.note(kLastOfPage, kLowerStaff, 14, 2);
            CLyrics* l = paper.score.lyric(kLastOfPage, kLowerStaff, n, "la");
            for (short v = 1; v < c.verses; v++) l->text[v].set("la");
        }
        CArrayInt messys, syspag;
        calculer_tableau_messys(nullptr, &messys);
        Page* list = create_page_allsys(&messys, 1, nullptr);
        ASSERT_NE(list, nullptr);
        calculer_tableau_syspag(list, &syspag, 1);
        EXPECT_EQ(items(syspag), c.pages);
        liberer_liste_systemes(list);
    }
}

TEST(SystemOptimisation, EmptyStavesGoButStavesWithMusicStay)
{
    struct Case {
        bool music[3];
        short keep_flag;  // instrument marked to stay, 0 for none
        short shrink;
        std::vector<short> staves;  // staves of the master system that stay
    } cases[] = {
        {{true, false, true}, 0, 60, {1, 3}},
        {{true, true, true}, 0, 0, {1, 2, 3}},  // music stays whatever the flags say
        {{false, false, false}, 0, 120, {3}},  // never all: the last one stays, at the top
        {{false, false, false}, 2, 120, {2}},
        {{false, false, true}, 0, 120, {3}},
    };
    for (const Case& c : cases) {
        Paper paper(3, 2);
        for (short p = 1; p <= 3; p++)
            if (c.music[p - 1]) paper.score.note(1, p, 14);
        if (c.keep_flag) paper.score.d->ins[c.keep_flag].in_roll = 0x0002;
        CArrayInt messys;
        messys.add(2);
        Page* list = create_page_allsys(&messys, 1, nullptr);
        short s = list->sys[1];
        EXPECT_EQ(optimiser_systeme(s, 0, nullptr), c.shrink);
        EXPECT_EQ(optimiser_systeme(s, 1, nullptr), c.shrink);
        Systeme* sys = paper.score.d->sys[s];
        ASSERT_EQ(sys->tot_por, (short)c.staves.size());
        for (short j = 1; j <= sys->tot_por; j++) {
            short m = paper.score.d->por[sys->por[j]]->mes[1];
            EXPECT_EQ(m, paper.score.d->por[paper.score.d->sys[1]->por[c.staves[j - 1]]]->mes[1]);
            EXPECT_EQ(paper.score.d->mes[m]->py, 60 * (j - 1)) << "staff " << j;
        }
        liberer_liste_systemes(list);
    }
}

// A later line finds each staff's instrument as the first line does: the staff marked to stay
// stays there too, and the staves that follow it are read right after one goes.
TEST(SystemOptimisation, ALaterLineKeepsTheStaffMarkedToStay)
{
    for (short marked : {1, 2, 3}) {
        Paper paper(3, 4);
        paper.score.d->ins[marked].in_roll = 0x0002;
        CArrayInt messys;
        messys.add(2);
        messys.add(2);
        Page* list = create_page_allsys(&messys, 1, nullptr);
        const short first = list->sys[1], second = list->sys[2];
        const short shrink = optimiser_systeme(first, 0, nullptr);
        EXPECT_EQ(optimiser_systeme(second, 1, nullptr), shrink) << "marked " << marked;
        Systeme* sys = paper.score.d->sys[second];
        ASSERT_EQ(sys->tot_por, 1) << "marked " << marked;
        const short m = paper.score.d->por[sys->por[1]]->mes[1];
        EXPECT_EQ(m, paper.score.d->por[paper.score.d->sys[1]->por[marked]]->mes[3]) << "marked " << marked;
        liberer_liste_systemes(list);
    }
}

TEST(PageFitting, SystemsStackOrSpreadDownThePage)
{
    struct Case {
        short spread, dist, title;
        std::vector<short> tops;  // top line of each system of page 1
    } cases[] = {
        {0, 3, 0, {24, 24 + 84 + 18, 24 + 2 * (84 + 18)}},
        {0, 0, 50, {74, 74 + 84, 74 + 2 * 84}},
        // Free height 400 - 4 x 24 - 3 x 84 = 52: gaps of 26 beyond the 24 units.
        {1, 0, 0, {24, 24 + 84 + 24 + 26, 24 + 2 * (84 + 24 + 26)}},
    };
    for (const Case& c : cases) {
        Paper paper(2, 3);
        paper.sd().mes_par_por = 1;
        paper.sd().sys_par_pag = 3;
        paper.sd().dist_syst = c.dist;
        paper.sd().repartir_syst = c.spread;
        paper.sd().reserve_titre = c.title;
        break_into_pages();
        adjust_page_vertically(1, 0, 0, nullptr);
        for (short k = 1; k <= 3; k++) {
            EXPECT_EQ(paper.py(k, 1), c.tops[k - 1]) << c.spread << ' ' << c.dist << ' ' << k;
            EXPECT_EQ(paper.py(k, 2), c.tops[k - 1] + 60);
        }
    }
}

// What stands over the first line of a page keeps it under the page's printable part, whose top
// is the outer margin: with nothing high over it, the line's top staff line stands 24 units under
// the top margin (and the title reserve); a chord block, or a style label over one, that would
// rise above the outer margin takes the line down just far enough that its top stands 2 units
// under it, and where the inner margin or the title reserve leaves them room, the line stays.
TEST(PageFitting, WhatStandsOverThePagesFirstLineStaysUnderThePageTop)
{
    struct Block {
        short y, height;
    };
    const struct Case {
        const char* what;
        short outer, inner, title;
        std::vector<Block> blocks;
        short top;  // the line's top staff line
    } cases[] = {
        {"nothing over the staff", 42, 0, 0, {}, 66},
        {"a block low enough", 42, 0, 0, {{-20, 10}}, 66},
        {"a chord block", 42, 0, 0, {{-30, 10}}, 74},
        {"a style label of two lines over a chord block", 42, 0, 0, {{-30, 10}, {-58, 24}}, 102},
        {"an inner margin that leaves them room", 42, 40, 0, {{-30, 10}, {-58, 24}}, 106},
        {"a title reserve that leaves them room", 42, 0, 50, {{-58, 24}}, 116},
        {"no outer margin: the paper's edge", 0, 0, 0, {{-58, 24}}, 60},
    };
    for (const Case& c : cases) {
        Paper paper(1, 2);
        paper.sd().mes_par_por = 2;
        paper.sd().me_s = c.outer;
        paper.sd().mi_s = c.inner;
        paper.sd().reserve_titre = c.title;
        for (const Block& b : c.blocks) {
            CTextBloc* block = new CTextBloc;
            block->x = 4;
            block->y = b.y;
            block->w = 30;
            block->h = b.height;
            block->font.set_size(10);
            block->text.set("C");
            paper.score.measure(1, 1)->add(block);
        }
        break_into_pages();
        adjust_page_vertically(1, 0, 0, nullptr);
        EXPECT_EQ(paper.py(1, 1), c.top) << c.what;
        EXPECT_EQ(paper.py(2, 1), c.top) << c.what << ": the whole line";
    }
}

// The page a column stands on, from the measures of each line and the lines of each page.
TEST(PageFitting, TheColumnsOfEachPage)
{
    CArrayInt messys, syspag;
    for (short n : {4, 4, 3, 4, 2}) messys.add(n);  // columns 1-4, 5-8, 9-11 | 12-15, 16-17
    for (short n : {3, 2}) syspag.add(n);
    const struct {
        short column, page;
    } cases[] = {{1, 1}, {4, 1}, {5, 1}, {11, 1}, {12, 2}, {17, 2}, {18, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(page_of_column(messys, syspag, c.column), c.page) << "column " << c.column;
}

TEST(PageCount, OnlyTheTextThatCountsThePagesIsRead)
{
    const struct {
        const char* text;
        short pages;
    } cases[] = {
        {"- $1 / 3 -", 3},     {"- $1 / 12 -", 12}, {"- $1 / 0 -", 0}, {"- $1 / 03 -", 0}, {"Page $1", 0},
        {"- $1 / 3 - fin", 0}, {"- $1 / 3 ", 0},    {"", 0},           {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(counted_pages(c.text), c.pages) << (c.text ? c.text : "null");
    EXPECT_EQ(counted_pages(page_count_text(27).c_str()), 27);
}

// A score laid out in pages again (another paper, measures added) keeps a page number that counts
// the pages right: the text that counts them follows the new count, any other text stays.
TEST(PageCount, TheTextThatCountsThePagesFollowsANewLayout)
{
    Paper paper(2, 10);
    paper.sd().mes_par_por = 1;
    Document* d = paper.score.d;
    CTextBloc* number = new CTextBloc;
    number->text.set("- $1 / 2 -");
    CTextBloc* own = new CTextBloc;
    own->text.set("Page $1 / 2");
    d->ptx[++d->tot_ptx] = number;
    d->ptx[++d->tot_ptx] = own;
    // Ten one-measure systems, at most four to a page.
    for (const auto& [per_page, pages] : std::vector<std::pair<short, short>>{{3, 4}, {2, 5}, {4, 3}}) {
        paper.sd().sys_par_pag = per_page;
        break_into_pages();
        ASSERT_EQ(d->tot_pag, pages);
        EXPECT_EQ(std::string(number->text.get()), "- $1 / " + std::to_string(d->tot_pag) + " -");
        EXPECT_STREQ(own->text.get(), "Page $1 / 2");
    }
}

// A text set on a page that a new layout no longer has goes onto the last page, where it shows;
// a text on a page the layout keeps stays there, and one repeated from a later page on stays as
// it was set.
TEST(PageTexts, ATextOnAPageThatIsGoneGoesOntoTheLastPage)
{
    Paper paper(2, 10);
    paper.sd().mes_par_por = 1;
    Document* d = paper.score.d;
    constexpr short kOnePage = 1, kFromPageOn = 3;
    const struct {
        short type, page;
    } blocks[] = {{kOnePage, 4}, {kOnePage, 2}, {kFromPageOn, 4}};
    std::vector<CTextBloc*> texts;
    for (const auto& b : blocks) {
        CTextBloc* t = new CTextBloc;
        t->text.set("Fine");
        t->type = b.type;
        t->page = b.page;
        d->ptx[++d->tot_ptx] = t;
        texts.push_back(t);
    }
    // Ten one-measure systems: three a page make four pages, four a page three, two a page five.
    const struct {
        short per_page, pages;
        std::vector<short> on;  // the page of each block after
    } cases[] = {{3, 4, {4, 2, 4}}, {4, 3, {3, 2, 4}}, {2, 5, {3, 2, 4}}};
    for (const auto& c : cases) {
        paper.sd().sys_par_pag = c.per_page;
        break_into_pages();
        ASSERT_EQ(d->tot_pag, c.pages);
        std::vector<short> on;
        for (const CTextBloc* t : texts) on.push_back(t->page);
        EXPECT_EQ(on, c.on) << c.per_page << " systems a page";
    }
}
