// The lyrics tool: selecting a syllable, typing verses with hyphens and extenders, moving along
// the staff, what is refused, and a selection left behind by removed measures.
#include "ToolBench.h"

#include <algorithm>
#include <vector>

#include "../editor/ScorePages.h"
#include "framework/EventDispatch.h"
#include "layout/PageFitting.h"
#include "score/CTextBloc.h"
#include "tools/ScoreDispatchLyrics.h"

TEST(LyricsDecisions, KeysTextsAndSelections)
{
    struct Key {
        short value, flags;
        LyricsKey action;
    } keys[] = {
        {0x7C, 0, LyricsKey::Nothing},
        {0x0D, 0, LyricsKey::Next},
        {0x08, 0, LyricsKey::Backspace},
        {0x1C, 0, LyricsKey::Previous},
        {0x1D, 0, LyricsKey::Next},
        {0x1E, 0, LyricsKey::VerseUp},
        {0x1F, 0, LyricsKey::VerseDown},
        {0x09, 0, LyricsKey::Next},
        {0x09, EvfShift, LyricsKey::Previous},
        {0x2D, 0, LyricsKey::Hyphen},
        {0x5F, 0, LyricsKey::Extender},
        {0x20, 0, LyricsKey::Character},
        {'a', 0, LyricsKey::Character},
        {0xE9, 0, LyricsKey::Character},
        {0xFF, 0, LyricsKey::Character},
        {0x80, 0, LyricsKey::Character},
        {kUnstorableKey, 0, LyricsKey::Unstorable},
        {0x101, 0, LyricsKey::NotMine},
        {0x1B, 0, LyricsKey::NotMine},
        {0, 0, LyricsKey::NotMine},
        {0x04, 0, LyricsKey::NotMine},
        {0x1F, EvfShift, LyricsKey::VerseDown},
    };
    for (const Key& k : keys) EXPECT_EQ(lyrics_key_action(k.value, k.flags), k.action) << k.value;

    const std::string full(29, 'a'), long_one(40, 'b');
    struct Typing {
        std::string before;
        LyricsKey key;
        unsigned char c;
        std::string after;
    } typing[] = {
        {"l", LyricsKey::Character, 'a', "la"},
        {"", LyricsKey::Character, ' ', " "},
        {"", LyricsKey::Character, 0xE9, "\xE9"},
        {std::string(28, 'a'), LyricsKey::Character, 'x', std::string(28, 'a') + "x"},  // the 29th is kept
        {full, LyricsKey::Character, 'x', full},  // the 30th is dropped
        {long_one, LyricsKey::Character, 'x', long_one},  // a longer text from a file stays whole
        {long_one, LyricsKey::Backspace, 0, std::string(39, 'b')},
        {"la", LyricsKey::Backspace, 0, "l"},
        {"", LyricsKey::Backspace, 0, ""},
        {"la", LyricsKey::Character, '|', "la"},  // never stored
        {"la", LyricsKey::Hyphen, '-', "la"},
        {"la", LyricsKey::Unstorable, 0, "la"},
    };
    for (const Typing& t : typing) EXPECT_EQ(lyrics_typed(t.before, t.key, t.c), t.after) << t.before;

    struct Toggle {
        short before, hyphen, extender;
    } toggles[] = {{-1, 10, 8}, {23, -1, -1}, {0, -1, -1}, {10, -1, -1}};
    for (const Toggle& t : toggles) {
        EXPECT_EQ(toggled_hyphen(t.before), t.hyphen) << t.before;
        EXPECT_EQ(toggled_extender(t.before), t.extender) << t.before;
    }

    struct Range {
        short mes, por, columns, staves;
        bool in;
    } ranges[] = {{1, 1, 3, 2, true},  {3, 2, 3, 2, true},   {4, 1, 3, 2, false}, {1, 3, 3, 2, false},
                  {0, 1, 3, 2, false}, {1, -1, 3, 2, false}, {1, 1, 0, 0, false}};
    for (const Range& r : ranges)
        EXPECT_EQ(lyrics_selection_in_range(r.mes, r.por, r.columns, r.staves), r.in) << r.mes << "," << r.por;
}

namespace {

// A key as the router hands it to the lyrics handler of `editor`: a new undo level, then the
// handler's answer.
short lyrics_key(Editeur* editor, short value, short flags = 0)
{
    if (editor->undo) editor->undo->new_level(0, 0);
    Event e{};
    e.type = EvKey;
    e.value = value;
    e.flags = flags;
    return dispatch_editeur_paroles(editor, &e);
}

class LyricsTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 3);
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        for (short c = 1; c <= 2; c++)
            for (short k = 0; k < 2; k++) notes.push_back(score->note(c, 1, 14, 2));
        pal->set_tool(tool::Lyrics, 0);
    }
    void on(const CNote* n, short column) { click(column, 1, n->x + 1, n->y - 2); }
    // A key as the router hands it to the handler: a new undo level, then the handler's answer.
    short key(short value, short flags = 0) { return lyrics_key(editor, value, flags); }
    // A key as the score panel's event procedure gets it.
    short window_key(short value)
    {
        Event e{};
        e.type = EvKey;
        e.value = value;
        return score_proc(editor->up, &e);
    }
    void type(const char* text)
    {
        for (const char* p = text; *p; p++) key((unsigned char)*p);
    }
    CLyrics* syllable(short column, const CNote* n)
    {
        for (CLyrics* l : items<CLyrics>(column, 1))
            if (l->lid == n->lid) return l;
        return nullptr;
    }
    std::vector<CNote*> notes;  // two halves in each of columns 1 and 2
};

}  // namespace

TEST_F(LyricsTool, TwoSyllablesWithAHyphenBetween)
{
    on(notes[0], 1);
    ASSERT_NE(notes[0]->lid, 0);
    EXPECT_EQ(score->d->par_id, notes[0]->lid);
    EXPECT_EQ(score->d->par_mes, 1);
    EXPECT_EQ(score->d->par_por, 1);
    ASSERT_FALSE(levels().empty()) << "the syllable added by the click is recorded";
    EXPECT_EQ(levels().back().opid, lyrics_undo::Added);
    EXPECT_EQ(levels().back().slots.front(), slot_of(1, 1));
    EXPECT_EQ(score->d->modif, 1);
    type("la");
    EXPECT_EQ(key('-'), tool_result::Handled);
    EXPECT_EQ(levels().back().opid, lyrics_undo::Hyphen);
    EXPECT_EQ(key(0x1D), tool_result::Handled);
    EXPECT_EQ(score->d->par_id, notes[1]->lid) << "the next note of the measure";
    type("la");
    CLyrics* first = syllable(1, notes[0]);
    CLyrics* second = syllable(1, notes[1]);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->text[0].get(), "la");
    EXPECT_STREQ(second->text[0].get(), "la");
    EXPECT_EQ(first->x, notes[0]->x + 3);
    ASSERT_NE(first->d[0], -1);
    EXPECT_GT(first->x + first->d[0], first->x) << "the hyphen right of the first syllable";
    EXPECT_LT(first->x + first->d[0] + 5, second->x) << "and left of the second";
    // Centred: as far from the end of "la" as from the start of the next "la" (a unit's slack).
    const short half = (short)((first->x + first->d[0] + 2) - first->x);
    EXPECT_NEAR(half, (second->x - first->x) / 2, 2);
    EXPECT_EQ(second->d[0], -1);
    EXPECT_EQ(levels().back().opid, lyrics_undo::Typed);
    // What the typing drew: the two syllables and the hyphen, the caret after the second.
    image->write_png(output("lyrics-tool-typed.png"));
    // "-" again takes the hyphen away; "_" sets the extender and again takes it away.
    key(0x1C);
    EXPECT_EQ(score->d->par_id, notes[0]->lid);
    key('-');
    EXPECT_EQ(first->d[0], -1);
    key('_');
    EXPECT_EQ(first->l[0], 8);
    EXPECT_EQ(levels().back().opid, lyrics_undo::Extender);
    key('_');
    EXPECT_EQ(first->l[0], -1);
    // Backspace takes the last character; the item stays with its note.
    key(0x08);
    key(0x08);
    key(0x08);
    EXPECT_STREQ(first->text[0].get(), "");
    EXPECT_EQ(syllable(1, notes[0]), first);
}

TEST_F(LyricsTool, VersesTheTypingLimitAndTheEndOfThePart)
{
    on(notes[3], 2);
    for (int i = 0; i < 30; i++) key('a');
    CLyrics* l = syllable(2, notes[3]);
    ASSERT_TRUE(l);
    EXPECT_EQ(std::string(l->text[0].get()).size(), 29u) << "the 30th character is dropped";
    EXPECT_EQ(key(0x1E), tool_result::Handled) << "up at verse 1: nothing";
    EXPECT_EQ(score->d->par_h, 1);
    key(0x1F);
    type("b");
    EXPECT_STREQ(l->text[1].get(), "b");
    EXPECT_EQ(std::string(l->text[0].get()).size(), 29u);
    for (int i = 0; i < 10; i++) key(0x1F);
    EXPECT_EQ(score->d->par_h, 8);
    EXPECT_EQ(key('|'), tool_result::Handled);
    EXPECT_STREQ(l->text[7].get(), "") << "the verse separator of the files is never typed";
    const short lid = score->d->par_id;
    for (short value : {0x0D, 0x1D, 0x09}) {
        EXPECT_EQ(key(value), tool_result::Handled);
        EXPECT_EQ(score->d->par_id, lid) << "the last note of the part keeps the selection";
        EXPECT_EQ(score->d->par_mes, 2);
    }
    EXPECT_EQ(score->d->par_h, 8) << "moving keeps the verse";
    key(0x09, EvfShift);
    EXPECT_EQ(score->d->par_id, notes[2]->lid) << "Shift+Tab: the previous note";
    EXPECT_EQ(score->d->par_h, 8);
}

TEST_F(LyricsTool, MovingAcrossMeasuresAddsSyllablesThatAreRecorded)
{
    on(notes[1], 1);
    type("ri");
    key(0x0D);
    EXPECT_EQ(score->d->par_mes, 2) << "the first note of the next column";
    EXPECT_EQ(score->d->par_id, notes[2]->lid);
    ASSERT_TRUE(syllable(2, notes[2])) << "the note was given a syllable";
    EXPECT_EQ(levels().back().opid, lyrics_undo::Added);
    EXPECT_EQ(levels().back().slots.front(), slot_of(2, 1)) << "in the measure it was added to";
    score->d->modif = 0;
    // Typing into the first syllable of a measure re-centres the hyphen of the measure before.
    key(0x1C);
    key('-');
    key(0x1D);
    type("ra");
    CLyrics* before = syllable(1, notes[1]);
    ASSERT_TRUE(before);
    ASSERT_NE(before->d[0], -1);
    CMeasure* m1 = at_measure(1, 1);
    EXPECT_LT(before->x + before->d[0] + 5, m1->width + syllable(2, notes[2])->x);
    EXPECT_EQ(score->d->modif, 1);
}

TEST_F(LyricsTool, AClickOnAChordNoteTakesTheChordsSyllable)
{
    std::vector<CNote*> chord = score->chord(3, 1, {8, 14, 20});
    CLyrics* l = score->lyric(3, 1, chord[1], "do");
    editor->draw();
    on(chord[2], 3);
    EXPECT_EQ(score->d->par_id, l->lid);
    EXPECT_EQ(chord[2]->lid, 0) << "the clicked note keeps no syllable of its own";
    EXPECT_EQ(items<CLyrics>(3, 1).size(), 1u);
    // A second click on the selected syllable changes nothing.
    const size_t levels_before = levels().size();
    on(chord[0], 3);
    EXPECT_EQ(levels().size(), levels_before);
    // A click where no note is: nothing changes.
    click(2, 1, 2, 40);
    EXPECT_EQ(score->d->par_id, l->lid);
    EXPECT_EQ(score->d->par_mes, 3);
    EXPECT_EQ(levels().size(), levels_before);
}

TEST_F(LyricsTool, CharactersTheFilesCannotHoldAreRefusedWithABeep)
{
    on(notes[0], 1);
    type("\xE9t\xE9");
    EXPECT_EQ(key(kUnstorableKey), tool_result::Handled);
    EXPECT_EQ(beeps(), 1);
    EXPECT_STREQ(syllable(1, notes[0])->text[0].get(), "\xE9t\xE9");
}

TEST_F(LyricsTool, AStaleSelectionIsDroppedBeforeAnyUse)
{
    on(notes[0], 1);
    score->d->par_mes = 9;  // as after removing measures
    EXPECT_EQ(key('a'), tool_result::NotMine);
    EXPECT_EQ(score->d->par_id, 0);
    on(notes[0], 1);
    score->d->par_por = 4;  // as after removing staves
    curseur_paroles(editor, 1);
    EXPECT_EQ(score->d->par_id, 0);
    EXPECT_EQ(score->d->par_cur, 0);
    // Nothing selected: keys are not taken; other tools never reach the handler's keys.
    EXPECT_EQ(key('a'), tool_result::NotMine);
    on(notes[0], 1);
    pal->set_tool(tool::Eraser, 0);
    EXPECT_EQ(key('a'), tool_result::NotMine);
    pal->set_tool(tool::LyricsSpacingNarrow, 0);
    EXPECT_EQ(key('a'), tool_result::NotMine);
}

TEST_F(LyricsTool, TheCaretBlinksAtTheEndOfTheSyllableAndGivesAMissingOneItsItem)
{
    on(notes[0], 1);
    type("la");
    EXPECT_EQ(score->d->par_cur, 1) << "drawn after typing";
    curseur_paroles(editor, 0);
    EXPECT_EQ(score->d->par_cur, 0);
    // A note carrying a syllable id whose item went: the caret gives it one, recorded.
    CLyrics* l = syllable(1, notes[0]);
    CMeasure* m = at_measure(1, 1);
    for (short i = 1; i <= m->total(); i++)
        if (m->get_item(i) == l) m->remove(i);
    delete l;
    score->d->modif = 0;
    curseur_paroles(editor, 1);
    CLyrics* again = syllable(1, notes[0]);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, notes[0]->x + 3);
    EXPECT_EQ(score->d->par_cur, 0) << "the next blink draws it";
    EXPECT_EQ(score->d->modif, 1);
    EXPECT_EQ(levels().back().opid, lyrics_undo::Added);
    curseur_paroles(editor, 1);
    EXPECT_EQ(score->d->par_cur, 1);
}

TEST_F(LyricsTool, TheRouterHandsTheToolItsKeysAndPassesOnWhatItLeaves)
{
    on(notes[0], 1);
    Event e{};
    e.type = EvKey;
    e.value = 'a';
    EXPECT_EQ(editor->dispatch(&e), 1);
    EXPECT_STREQ(syllable(1, notes[0])->text[0].get(), "a");
    // Nothing selected: "j" is the view's own key again (justification on and off).
    score->d->par_id = 0;
    e.value = 'j';
    editor->dispatch(&e);
    const short just = score->d->sub_doc[editor->sub_id].actif_just;
    editor->dispatch(&e);
    EXPECT_NE(score->d->sub_doc[editor->sub_id].actif_just, just);
}

// Typed in the score's window as a musician types the words: Return goes on to the next note
// and a space is typed into the syllable. The window gives Space and Return to the player
// before the tools; while lyrics are typed the lyrics tool takes them first, and with another
// tool they are the player's again.
TEST_F(LyricsTool, TheWindowGivesReturnAndSpaceToTheLyricsBeforeThePlayer)
{
    static int player_keys = 0;
    player_keys = 0;
    editeur_hooks.transport_key = [](Event*) -> short { return (short)++player_keys; };
    on(notes[0], 1);
    struct Typed {
        const char* text;  // typed into the syllable selected
        bool then_return;
        short column;  // the note typed under
        size_t note;
        size_t selected_after;
        short selected_column;
    } typing[] = {
        {"au", true, 1, 0, 1, 1},
        {"clair de", true, 1, 1, 2, 2},
        {"la lune", false, 2, 2, 2, 2},
    };
    for (const Typed& t : typing) {
        for (const char* p = t.text; *p; p++) EXPECT_EQ(window_key((unsigned char)*p), 1);
        if (t.then_return) {
            EXPECT_EQ(window_key(0x0D), 1);
        }
        CLyrics* l = syllable(t.column, notes[t.note]);
        ASSERT_TRUE(l) << t.text;
        EXPECT_STREQ(l->text[0].get(), t.text);
        EXPECT_EQ(score->d->par_id, notes[t.selected_after]->lid) << t.text;
        EXPECT_EQ(score->d->par_mes, t.selected_column) << t.text;
    }
    EXPECT_EQ(player_keys, 0) << "the player got none of the keys typed into the lyrics";
    pal->set_tool(tool::Pointer, 0);
    window_key(' ');
    window_key(0x0D);
    EXPECT_EQ(player_keys, 2) << "with another tool, Space and Return are the player's";
}

// Delete types nothing into a syllable, and with the pointer left over another note it does not
// go on to press the tool there: the letters after it go on into the syllable being typed, not
// into the syllable under the pointer.
TEST_F(LyricsTool, DeleteWhileTypingLeavesTheSyllableBeingTyped)
{
    on(notes[0], 1);
    for (const char* p = "au"; *p; p++) window_key((unsigned char)*p);
    window_key(0x0D);
    ASSERT_EQ(score->d->par_id, notes[1]->lid) << "typing under the second note";
    // The pointer rests over the first note while the second's syllable is typed.
    wm->inject_mouse_move(screen_point(panel_point(1, 1, notes[0]->x + 1, notes[0]->y - 2)));
    pump();
    constexpr short kDeleteKey = 4;
    for (short key : {(short)'c', kDeleteKey, (short)'l'}) EXPECT_EQ(window_key(key), 1) << key;
    EXPECT_STREQ(syllable(1, notes[0])->text[0].get(), "au");
    ASSERT_TRUE(syllable(1, notes[1]));
    EXPECT_STREQ(syllable(1, notes[1])->text[0].get(), "cl");
    EXPECT_EQ(score->d->par_id, notes[1]->lid);
}

TEST(LyricsKeys, OnlyDeleteStopsAtTheLyricsWhileASyllableIsSelected)
{
    constexpr short kDeleteKey = 4, kEscape = 0x1B, kHome = 5;
    const struct {
        short key;
        bool selected, swallowed;
    } cases[] = {{kDeleteKey, true, true}, {kDeleteKey, false, false}, {kEscape, true, false}, {kHome, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(swallowed_while_typing_lyrics(c.key, c.selected), c.swallowed) << c.key << " " << c.selected;
}

namespace {

// One staff laid out on a page: a quarter on the middle line in the first measure, and two
// middle Cs in the second, their ledger lines and heads where a verse line at its usual height
// runs.
class LyricsOnPages : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 2);
        open_score();
        Document* d = score->d;
        d->sub_doc[d->cur_sub_doc].actif_just = 0;
        high = score->note(1, 1, 14, 3);
        low = score->note(2, 1, 32, 3);
        lower = score->note(2, 1, 32, 3);
        build_pages(d, 2, 1);
        d->cur_pag = 1;
        editor->draw();
        pal->set_tool(tool::Lyrics, 0);
    }
    void type(const char* text)
    {
        for (const char* p = text; *p; p++) {
            if (editor->undo) editor->undo->new_level(0, 0);
            Event e{};
            e.type = EvKey;
            e.value = (unsigned char)*p;
            dispatch_editeur_paroles(editor, &e);
        }
    }
    CLyrics* syllable(short column, const CNote* n)
    {
        for (CLyrics* l : items<CLyrics>(column, 1))
            if (l->lid == n->lid) return l;
        return nullptr;
    }
    CNote* high = nullptr;
    CNote* low = nullptr;
    CNote* lower = nullptr;
};

}  // namespace

// A syllable typed under a note on the staff keeps the verse line where it is; one typed under
// a middle C would stand on its head: the verse line goes down under it as the layout puts it,
// the syllable typed before with it, and the syllable typed next (reached with Tab) stands on
// that line from its first letter, clear of its own middle C.
TEST_F(LyricsOnPages, ASyllableTypedUnderALowNoteTakesTheVerseLineDownClearOfIt)
{
    click(1, 1, high->x + 1, high->y - 2);
    type("Au");
    CLyrics* first = syllable(1, high);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->y[0], 15) << "nothing to clear under the middle line";
    EXPECT_FALSE(page_syllables_stand_on_music(1, editor->up));

    click(2, 1, low->x + 1, low->y - 2);
    type("clair");
    CLyrics* second = syllable(2, low);
    ASSERT_TRUE(second);
    EXPECT_STREQ(second->text[0].get(), "clair");
    EXPECT_FALSE(page_syllables_stand_on_music(1, editor->up)) << "the syllable stands clear of the middle C";
    // The head (3 units each side of its y; the verse's base line 24 units under the staff's
    // top) above the syllable's top, some 10 units over its base line.
    EXPECT_GT(24 + second->y[0] - 10, low->y + 3) << "the verse line under the head";
    EXPECT_EQ(first->y[0], second->y[0]) << "the verse line stays level";

    type("\t");
    type("de");
    CLyrics* third = syllable(2, lower);
    ASSERT_TRUE(third);
    EXPECT_STREQ(third->text[0].get(), "de");
    EXPECT_FALSE(page_syllables_stand_on_music(1, editor->up));
    EXPECT_EQ(third->y[0], second->y[0]) << "the next syllable on the line";
    EXPECT_EQ(first->y[0], second->y[0]) << "and the line not lowered again";
    EXPECT_EQ(score->d->modif, 1);
}

// A stem turned down through the syllable under its note takes the verse line down under the
// stem's end, as the layout would.
TEST_F(LyricsOnPages, AStemTurnedDownThroughASyllableTakesTheVerseLineDown)
{
    click(1, 1, high->x + 1, high->y - 2);
    type("Au");
    CLyrics* sung = syllable(1, high);
    ASSERT_TRUE(sung);
    ASSERT_EQ(sung->y[0], 15);
    ASSERT_EQ(high->dir, 0) << "the stem up, clear of the verse";
    pal->set_tool(tool::StemFlip, 0);
    click(1, 1, high->x + 1, high->y - 2);
    ASSERT_EQ(high->dir, 1) << "the stem turned down";
    EXPECT_FALSE(page_syllables_stand_on_music(1, editor->up)) << "the syllable clear of the stem";
    EXPECT_GT(24 + sung->y[0] - 10, high->y + high->height) << "the verse line under the stem's end";
}

namespace {

// One staff of two measures laid out one a system on a page, a half note on the middle line in
// each, a chord name over the second system as the compositions write it, and the second
// system as far under the first as a verse line and that chord name leave room for.
class LyricsOverTheNextSystem : public ToolBench {
protected:
    static constexpr short kSystemsApart = 100;  // from top line to top line
    static constexpr short kLayoutSnapshot = 7;  // the undo kind of the whole layout
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 2);
        open_score();
        Document* d = score->d;
        d->sub_doc[d->cur_sub_doc].actif_just = 0;
        sung = score->note(1, 1, 14, 2);
        score->note(2, 1, 14, 2);
        CTextBloc* chord = new CTextBloc;
        chord->text.set("A7");
        chord->y = -30;
        chord->color = 0xFF;
        chord->font.set_size(10);
        at_measure(2, 1)->add(chord);
        build_pages(d, 1, 2);
        CMeasure* next = at_measure(2, 1);
        next->py = next->y = (short)(at_measure(1, 1)->py + kSystemsApart);
        d->cur_pag = 1;
        editor->draw();
        pal->set_tool(tool::Lyrics, 0);
    }
    short key(short value) { return lyrics_key(editor, value); }
    short apart() { return (short)(at_measure(2, 1)->py - at_measure(1, 1)->py); }
    CNote* sung = nullptr;
};

}  // namespace

// Verses typed under the first system: the first leaves the next system where it stands; the
// second, which would stand on the chord name over the next system, moves that system down
// clear of it as the layout would, and the keystroke's undo level holds the layout with it.
TEST_F(LyricsOverTheNextSystem, ASecondVerseTypedOverTheNextSystemsChordNameMovesThatSystemDown)
{
    struct Case {
        std::vector<const char*> verses;  // one syllable a verse, from the first
        bool moves;
    };
    bool first_case = true;
    for (const Case& c : {Case{{"Au"}, false}, Case{{"Au", "Prete"}, true}}) {
        if (!first_case) {  // a fresh score for each case
            TearDown();
            SetUp();
        }
        first_case = false;
        ASSERT_FALSE(page_staves_stand_too_close(1, editor->up)) << "laid out clear";
        click(1, 1, sung->x + 1, sung->y - 2);
        for (size_t v = 0; v < c.verses.size(); v++) {
            if (v > 0) key(0x1F);  // the verse below
            for (const char* p = c.verses[v]; *p; p++) EXPECT_EQ(key((unsigned char)*p), tool_result::Handled);
        }
        EXPECT_FALSE(page_staves_stand_too_close(1, editor->up)) << c.verses.size() << " verses";
        const std::vector<Level> typed = levels();
        const bool layout_recorded = std::any_of(typed.begin(), typed.end(), [](const Level& l) {
            return l.kinds.size() > 1 && l.kinds.back() == kLayoutSnapshot && l.opid == lyrics_undo::Typed;
        });
        EXPECT_EQ(layout_recorded, c.moves) << "the layout recorded with the keystroke that moved it";
        if (c.moves)
            EXPECT_GT(apart(), kSystemsApart) << "the next system moved down";
        else
            EXPECT_EQ(apart(), kSystemsApart);
        EXPECT_EQ(score->d->modif, 1);
    }
}

namespace {

// One staff of four measures, a half note in each, seen through a narrow panel.
class LyricsOutOfSight : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 4);
        for (short c = 1; c <= 4; c++) notes.push_back(score->note(c, 1, 14, 2));
        open_score(kNarrow);
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        pal->set_tool(tool::Lyrics, 0);
    }
    // A key as the router hands it to the handler: a new undo level, then the handler's answer.
    short key(short value, short flags = 0) { return lyrics_key(editor, value, flags); }
    CLyrics* syllable(short column)
    {
        for (CLyrics* l : items<CLyrics>(column, 1))
            if (l->lid == notes[column - 1]->lid) return l;
        return nullptr;
    }
    // Every letter of `text` typed is the lyrics tool's, none a tool's shortcut.
    void type(const char* text)
    {
        for (const char* p = text; *p; p++)
            EXPECT_EQ(key((unsigned char)*p), tool_result::Handled) << "'" << *p << "' typed, not a tool's key";
    }
    // Moves with `value` (and `flags`), then types `text`.
    void move_and_type(short value, short flags, const char* text)
    {
        EXPECT_EQ(key(value, flags), tool_result::Handled);
        type(text);
    }
    // Two measures start inside the panel of the linear view.
    static constexpr short kNarrow = 300;
    std::vector<CNote*> notes;
};

struct Move {
    short value, flags;
    const char* typed;
    short column;  // the syllable typed into
    short shown;  // the page shown after the move; in the linear view the first column shown
    const char* text;  // the syllable's text after the typing
};

}  // namespace

// A move from the last note of a page goes on to the first of the next page, which is turned
// to, and the words are typed there; back again the same way.
TEST_F(LyricsOutOfSight, AMoveToANoteOnAnotherPageTurnsThePage)
{
    build_pages(score->d, 1, 1);
    score->d->cur_pag = 1;
    editor->draw();
    click(1, 1, notes[0]->x + 1, notes[0]->y - 2);
    ASSERT_EQ(score->d->par_id, notes[0]->lid);
    type("au");
    const Move moves[] = {
        {0x0D, 0, "clair", 2, 2, "clair"}, {0x09, 0, "de", 3, 3, "de"},           {0x1D, 0, "la", 4, 4, "la"},
        {0x1C, 0, "!", 3, 3, "de!"},       {0x09, EvfShift, "s", 2, 2, "clairs"}, {0x1C, 0, "x", 1, 1, "aux"},
    };
    for (const Move& m : moves) {
        move_and_type(m.value, m.flags, m.typed);
        EXPECT_EQ(score->d->cur_pag, m.shown) << m.typed;
        EXPECT_EQ(score->d->par_mes, m.column) << m.typed;
        ASSERT_TRUE(syllable(m.column)) << m.typed;
        EXPECT_STREQ(syllable(m.column)->text[0].get(), m.text);
    }
}

// In the linear view a move past either end of the strip of measures shown starts the strip at
// the syllable's measure.
TEST_F(LyricsOutOfSight, AMovePastTheLinearStripBringsTheMeasureIntoIt)
{
    ASSERT_EQ(score->d->cur_pag, 0);
    click(1, 1, notes[0]->x + 1, notes[0]->y - 2);
    ASSERT_EQ(score->d->par_id, notes[0]->lid);
    type("au");
    const Move moves[] = {
        {0x0D, 0, "clair", 2, 1, "clair"},
        {0x0D, 0, "de", 3, 3, "de"},
        {0x1C, 0, "s", 2, 2, "clairs"},
    };
    for (const Move& m : moves) {
        move_and_type(m.value, m.flags, m.typed);
        EXPECT_EQ(score->d->cur_mes, m.shown) << m.typed;
        EXPECT_EQ(score->d->par_mes, m.column) << m.typed;
        ASSERT_TRUE(syllable(m.column)) << m.typed;
        EXPECT_STREQ(syllable(m.column)->text[0].get(), m.text);
    }
}
