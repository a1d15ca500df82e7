// Measures pasted with their verses onto a system whose next system stands close under it: the
// next system makes room for the verses as it does for verses typed there.
#include "ToolBench.h"

#include <algorithm>
#include <vector>

#include "../editor/ScorePages.h"
#include "layout/PageFitting.h"
#include "score/CLyrics.h"
#include "score/CTextBloc.h"

namespace {

// One staff of three measures laid out one a system on one page, a half note on the middle line
// in each, a chord name over the second system as the compositions write it, and each system as
// far under the one before as one verse line and that chord name leave room for. The third
// measure is the one copied: its note sings the verses of the case.
class PastedVerses : public ToolBench {
protected:
    static constexpr short kSystemsApart = 100;  // from top line to top line
    static constexpr short kLayoutSnapshot = 7;  // the undo kind of the whole layout
    static constexpr short kPaste = 0x43;  // the undo level of a pasted block
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 3);
        open_score();
        Document* d = score->d;
        d->sub_doc[d->cur_sub_doc].actif_just = 0;
        for (short c = 1; c <= 3; c++) score->note(c, 1, 14, 2);
        CTextBloc* chord = new CTextBloc;
        chord->text.set("A7");
        chord->y = -30;
        chord->color = 0xFF;
        chord->font.set_size(10);
        at_measure(2, 1)->add(chord);
        build_pages(d, 1, 3);
        for (short c = 2; c <= 3; c++) {
            CMeasure* m = at_measure(c, 1);
            m->py = m->y = (short)(at_measure((short)(c - 1), 1)->py + kSystemsApart);
        }
        d->cur_pag = 1;
        editor->draw();
    }
    void sing(const std::vector<const char*>& verses)
    {
        CMeasure* m = at_measure(3, 1);
        CNote* n = nullptr;
        for (short i = 1; i <= m->total() && !n; i++) n = m->get_note_item(i);
        ASSERT_NE(n, nullptr);
        CLyrics* l = score->lyric(3, 1, n, verses.front());
        for (size_t v = 1; v < verses.size(); v++) l->text[v].set(verses[v]);
    }
    short apart() { return (short)(at_measure(2, 1)->py - at_measure(1, 1)->py); }
};

}  // namespace

// The third measure copied and pasted over the first: with one verse the next system stays where
// it stands; with two, which would stand on the chord name over the next system, that system
// moves down clear of them, and the paste's undo level holds the layout with it.
TEST_F(PastedVerses, TwoVersesPastedOverTheNextSystemsChordNameMoveThatSystemDown)
{
    struct Case {
        std::vector<const char*> verses;  // the syllable of each verse, from the first
        bool moves;
    };
    bool first_case = true;
    for (const Case& c : {Case{{"Au"}, false}, Case{{"Au", "Prete"}, true}}) {
        SCOPED_TRACE(c.verses.size());
        if (!first_case) {  // a fresh score for each case
            TearDown();
            SetUp();
        }
        first_case = false;
        ASSERT_NO_FATAL_FAILURE(sing(c.verses));
        ASSERT_FALSE(page_staves_stand_too_close(1, editor->up)) << "laid out clear";
        editor->selectionner(3, 3, 1, 1);
        editor->copier();
        editor->coller_glisser_edit(1, 1, 1);
        EXPECT_FALSE(page_staves_stand_too_close(1, editor->up));
        const std::vector<Level> pasted = levels();
        ASSERT_FALSE(pasted.empty());
        const Level& last = pasted.back();
        EXPECT_EQ(last.opid, kPaste);
        EXPECT_EQ(!last.kinds.empty() && last.kinds.back() == kLayoutSnapshot, c.moves)
            << "the layout recorded with the paste that moved it";
        if (c.moves)
            EXPECT_GT(apart(), kSystemsApart) << "the next system moved down";
        else
            EXPECT_EQ(apart(), kSystemsApart);
    }
}
