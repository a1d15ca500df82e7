// A block transposed with "Transposer..." whose notes go down onto their own syllables: the verse
// line goes down clear of them, as it does for a note written there.
#include "ToolBench.h"

#include <vector>

#include "../editor/ScorePages.h"
#include "layout/PageFitting.h"
#include "midi/BlockCommands.h"
#include "midi/ScoreEditCommands.h"
#include "score/CLyrics.h"

namespace {

// What the stand-in dialog types: the interval of the case, then OK.
struct Interval {
    short value, quality, direction, octaves;
};
Interval typed{};
short type_interval(Document* d)
{
    d->valeur_intervalle = typed.value;
    d->type_intervalle = typed.quality;
    d->sens_intervalle = typed.direction;
    d->octave_intervalle = (short)(typed.octaves + 6);  // the dialog's octave count holds 6 more
    return 1;
}

// One staff of two measures laid out one a system on one page, a half note on the middle line in
// each, the first singing a syllable under it, the second system as far under the first as the
// verse leaves room for.
class TransposedVerses : public ToolBench {
protected:
    static constexpr short kSystemsApart = 100;  // from top line to top line
    static constexpr short kLayoutSnapshot = 7;  // the undo kind of the whole layout
    static constexpr short kDown = 2, kSecond = 2, kUnison = 1, kMajor = 4, kPerfect = 4;
    void SetUp() override
    {
        ToolBench::SetUp();
        saved_dialog = dialogue_transposition;
        dialogue_transposition = type_interval;
        make_score(1, 2);
        open_score();
        Document* d = score->d;
        d->sub_doc[d->cur_sub_doc].actif_just = 0;
        CNote* sung = score->note(1, 1, 14, 2);
        score->note(2, 1, 14, 2);
        verse = score->lyric(1, 1, sung, "Au");
        build_pages(d, 1, 2);
        CMeasure* next = at_measure(2, 1);
        next->py = next->y = (short)(at_measure(1, 1)->py + kSystemsApart);
        d->cur_pag = 1;
        editor->draw();
    }
    void TearDown() override
    {
        dialogue_transposition = saved_dialog;
        ToolBench::TearDown();
    }
    short (*saved_dialog)(Document*) = nullptr;
    CLyrics* verse = nullptr;
};

}  // namespace

// The first measure transposed: a second down, its stem still up, leaves its verse where it is;
// two octaves down, which bring the note onto its syllable, take the verse line down clear of it, the transposition's
// undo level holding the layout with it.
TEST_F(TransposedVerses, NotesTransposedDownOntoTheirSyllablesTakeTheVerseLineDown)
{
    struct Case {
        const char* what;
        Interval interval;
        bool moves;
    } cases[] = {
        {"a second down", {kSecond, kMajor, kDown, 0}, false},
        {"two octaves down", {kUnison, kPerfect, kDown, 2}, true},
    };
    bool first_case = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first_case) {  // a fresh score for each case
            TearDown();
            SetUp();
        }
        first_case = false;
        ASSERT_FALSE(page_syllables_stand_on_music(1, editor->up)) << "laid out clear";
        const short before = verse->y[0];
        typed = c.interval;
        editor->selectionner(1, 1, 1, 1);
        ASSERT_TRUE(transposer_edition(editor, nullptr));
        EXPECT_FALSE(page_syllables_stand_on_music(1, editor->up));
        EXPECT_FALSE(page_staves_stand_too_close(1, editor->up));
        const std::vector<Level> done = levels();
        ASSERT_FALSE(done.empty());
        EXPECT_EQ(!done.back().kinds.empty() && done.back().kinds.back() == kLayoutSnapshot, c.moves)
            << "the layout recorded with the transposition that moved it";
        if (c.moves)
            EXPECT_GT(verse->y[0], before) << "the verse line went down";
        else
            EXPECT_EQ(verse->y[0], before);
    }
}
