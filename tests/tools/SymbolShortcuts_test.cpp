// The keys of the palettes' symbols: a key typed with the pointer over a note puts its symbol on
// that note (for a slur or a dynamic away from the notes, in the measure where the pointer is;
// an articulation or a fermata away from the notes is not put), as one
// click of the symbol's tool would, and the tool in hand stays current; Delete over a symbol
// takes it away. The shipped palettes give every key to one tool only, and none of the keys the
// editor keeps for itself.
#include "ToolBench.h"

#include <cstdio>
#include <map>
#include <string>

#include "framework/VectorDrawing.h"
#include "score/CSymbol.h"
#include "score/Document.h"
#include "tools/ScoreDispatchSymbols.h"

namespace {

class SymbolShortcuts : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        ASSERT_NO_FATAL_FAILURE(read_program_palettes());
        make_score(1, 2);
        note = score->note(1, 1, 12);  // on the middle line
        note->x = 60;
        note->dir = 1;  // its stem down: the articulations go above it
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        pal->set_tool(tool::Pointer, 0);
    }
    std::vector<CSymbol*> symbols() { return items<CSymbol>(1, 1); }
    void clear_symbols()
    {
        CMeasure* m = at_measure(1, 1);
        for (short i = m->total(); i >= 1; i--)
            if (CSymbol* s = object_as<CSymbol>(m->get_item(i))) {
                m->remove(i);
                delete s;
            }
        note->sid = 0;
    }

    CNote* note = nullptr;
};

}  // namespace

TEST_F(SymbolShortcuts, AKeyPutsItsSymbolOnTheNoteUnderThePointer)
{
    struct Case {
        const char* what;
        short key, id;
        bool bound;  // on the note; else free, where the pointer is
    } cases[] = {
        {"forte", 'f', 2105, true},     {"fortissimo", 'F', 2106, true},     {"piano", 'v', 2102, true},
        {"crescendo", '<', 2110, true}, {"decrescendo", '>', 2111, true},    {"staccato", ',', 2200, true},
        {"tenuto", '_', 2202, true},    {"accent", 'x', 2203, true},         {"marcato", '^', 2204, true},
        {"fermata", 'u', 2205, true},   {"metronome mark", 'q', 2107, true}, {"slur", 'Y', 2209, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_symbols();
        for (int i = 0; i < 10 && editor->undo->total(); i++) editor->undo->remove_level();
        ASSERT_EQ(editor->undo->total(), 0);
        score->d->modif = 0;
        ASSERT_NE(pal->get_definition(c.id), nullptr);
        EXPECT_EQ(key_over(1, 1, note->x + 2, note->y - 2, c.key), 1);
        ASSERT_EQ(symbols().size(), 1u) << "one symbol put";
        const CSymbol* s = symbols()[0];
        EXPECT_EQ(s->tool_id, c.id);
        if (c.bound) {
            EXPECT_NE(note->sid, 0);
            EXPECT_EQ(s->note_id, note->sid);
        } else {
            EXPECT_EQ(s->note_id, 0);
        }
        ASSERT_EQ(levels().size(), 1u);
        EXPECT_EQ(levels()[0].opid, symbol_undo::Inserted);
        EXPECT_EQ(levels()[0].slots, std::vector<void**>{slot_of(1, 1)});
        EXPECT_EQ(score->d->modif, 1);
        EXPECT_EQ(pal->get_tool(), tool::Pointer) << "the key lends its tool for one press";
        EXPECT_EQ(pal->get_hidden_tool(), 0);
        EXPECT_EQ(pal->get_erase_tool(), 0);
    }
}

TEST_F(SymbolShortcuts, AKeyAwayFromAnyNotePutsAFreeSymbolAndDeleteTakesOneAway)
{
    EXPECT_EQ(key_over(2, 1, 40, 12, 'f'), 1);
    ASSERT_EQ(items<CSymbol>(2, 1).size(), 1u) << "with no note under the pointer, in its measure";
    EXPECT_EQ(items<CSymbol>(2, 1)[0]->note_id, 0);
    EXPECT_EQ(items<CSymbol>(2, 1)[0]->tool_id, 2105);
    Definition* forte = pal->get_definition(2105);
    EXPECT_EQ(items<CSymbol>(2, 1)[0]->get_local_param(forte, 1), 40)
        << "under the pointer, not at the measure's start";
    EXPECT_EQ(items<CSymbol>(2, 1)[0]->get_local_param(forte, 2), 36) << "under the staff";

    // A sign that belongs to a note is not put in the empty measure: it would stand at the
    // measure's start, over the bar line or the clef.
    struct Refused {
        const char* what;
        short key;
    } refused[] = {{"staccato", ','}, {"tenuto", '_'}, {"accent", 'x'}, {"marcato", '^'}, {"fermata", 'u'}};
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        const short levels_before = editor->undo->total();
        EXPECT_EQ(key_over(2, 1, 60, 12, c.key), 1) << "the key is still taken";
        EXPECT_EQ(items<CSymbol>(2, 1).size(), 1u) << "nothing put";
        EXPECT_EQ(editor->undo->total(), levels_before) << "nothing to undo";
    }

    EXPECT_EQ(key_over(1, 1, note->x + 2, note->y - 2, ','), 1);
    ASSERT_EQ(symbols().size(), 1u);
    CSymbol* s = symbols()[0];
    const short y = s->get_local_param(pal->get_definition(s->tool_id), 2);
    EXPECT_EQ(key_over(1, 1, note->x + 4, y - 2, 4), 1);  // Delete, over the dot above the head
    EXPECT_TRUE(symbols().empty());
    EXPECT_EQ(note->sid, 0) << "its binding is freed";
    EXPECT_EQ(levels().back().opid, symbol_undo::Erased);
    EXPECT_EQ(pal->get_tool(), tool::Pointer);
    EXPECT_EQ(pal->get_erase_tool(), 0);
}

// A tempo mark put on a note stands above the staff whatever the note's height: on a note under
// the staff it does not stand among the lines.
TEST_F(SymbolShortcuts, ATempoMarkStandsAboveTheStaffWhateverItsNote)
{
    Definition* mark = pal->get_definition(2107);
    ASSERT_NE(mark, nullptr);
    for (short y : {36, 12, -9}) {
        SCOPED_TRACE(y);
        clear_symbols();
        note->y = y;
        note->dir = y < 12 ? 1 : 0;
        note->ajuster_hampe();
        EXPECT_EQ(key_over(1, 1, note->x + 2, note->y - 2, 'q'), 1);
        ASSERT_EQ(symbols().size(), 1u);
        EXPECT_EQ(symbols()[0]->note_id, note->sid) << "on the note";
        const short bottom = (short)(symbols()[0]->get_local_param(mark, 2) + 2);  // its drawing's lowest point
        EXPECT_LT(bottom, 0) << "above the top line";
        EXPECT_LT(bottom, note->y - 3) << "clear of the head";
    }
}

TEST_F(SymbolShortcuts, TheShippedPalettesGiveEachKeyToOneTool)
{
    // Keys the editor takes before the palettes, or the step cursor's digits and Backspace.
    const std::map<short, const char*> kept = {
        {'j', "justify"}, {'P', "page view"},         {' ', "play"}, {13, "record"}, {4, "Delete"},
        {8, "Backspace"}, {'8', "the cursor's 128th"}};
    std::map<short, std::string> owner;
    for (short p = 1; p <= pal->tot_pal; p++)
        for (short t = 1; pal->pal[p] && t <= pal->pal[p]->tot; t++) {
            const Outil* o = pal->pal[p]->outil[t];
            if (!o || o->mode < 2) continue;
            for (short k : {o->rc1, o->rc2}) {
                if (k == 0) continue;
                SCOPED_TRACE(o->nom);
                EXPECT_EQ(kept.count(k), 0u) << "key " << k << " is the editor's own: " << kept.at(k);
                EXPECT_TRUE(owner.emplace(k, o->nom).second) << "key " << (char)k << " is also " << owner[k];
            }
        }
    EXPECT_GE(owner.size(), 30u);
}

// A metronome mark shows its note value left of its place and its tempo right of it. Put on a
// note, the note value stands over the note's head and the frame holds it; put away from the
// notes, it stands where the key was typed (once it stood at the measure's start, its note value
// over the bar line).
TEST_F(SymbolShortcuts, AMetronomeMarkStandsOverItsNoteOrWhereItIsPut)
{
    const auto mark_heads = [this] {
        std::vector<const platform::DrawnOp*> found;
        for (const platform::DrawnOp& op : ops)
            if (op.kind == platform::DrawnOp::Kind::text && op.font == "Marcatino" && op.text == "A" &&
                op.points[0].y < at_measure(1, 1)->y)
                found.push_back(&op);
        return found;
    };
    // On the note: the two heads in one column.
    EXPECT_EQ(key_over(1, 1, note->x + 2, note->y - 2, 'q'), 1);
    ASSERT_EQ(symbols().size(), 1u);
    ASSERT_NE(symbols()[0]->note_id, 0);
    clear_image();
    editor->draw();
    std::vector<const platform::DrawnOp*> heads = mark_heads();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0]->points[0].x, panel_point(1, 1, note->x, 0).x, 2 * editor->scalex) << "over the head";
    ASSERT_EQ(texts("= 100").size(), 1u);
    EXPECT_GT(texts("= 100")[0]->points[0].x, heads[0]->points[0].x) << "the tempo after its note value";
    CSymbol* s = symbols()[0];
    Definition* def = pal->get_definition(s->tool_id);
    const Vect_dessin* drawing = static_cast<const Vect_dessin*>(def->gr);
    EXPECT_LE(s->get_local_param(def, 1) + drawing->x1 - drawing->ox, note->x) << "the frame holds the note value";

    // Away from the notes, in the empty second measure, 40 units from its start.
    EXPECT_EQ(key_over(2, 1, 40, -12, 'q'), 1);
    ASSERT_EQ(items<CSymbol>(2, 1).size(), 1u);
    EXPECT_EQ(items<CSymbol>(2, 1)[0]->note_id, 0);
    clear_image();
    editor->draw();
    heads = mark_heads();
    ASSERT_EQ(heads.size(), 2u);
    const platform::DrawnOp* free = heads[0]->points[0].x > heads[1]->points[0].x ? heads[0] : heads[1];
    const int32_t pressed = panel_point(2, 1, 40, 0).x, start = panel_point(2, 1, 0, 0).x;
    EXPECT_GT(free->points[0].x, start + 10 * editor->scalex) << "clear of the bar line";
    EXPECT_NEAR(free->points[0].x, pressed, 16 * editor->scalex) << "where the key was typed";

    // Dragged along the staff with the pointer by its tempo.
    CSymbol* mark = items<CSymbol>(2, 1)[0];
    const short x = mark->get_local_param(def, 1);
    pal->set_tool(tool::Pointer, 0);
    press(2, 1, x + 20, mark->get_local_param(def, 2) - 5).move(30, 0).release();
    EXPECT_EQ(mark->get_local_param(def, 1), x + 30);
}
