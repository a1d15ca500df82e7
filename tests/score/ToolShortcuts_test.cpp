// The current tool and the tools' shortcut keys, the symbol parameters with their defaults and
// inheritance, and symbols that follow their notes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProgramFolder.h"
#include "score/ScoreBuilder.h"
#include "framework/Bitmap.h"
#include "framework/Courbe.h"
#include "score/CSymbol.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/SymbolPlacement.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"

namespace {

// The mode decides how the key acts, as the cases below show: 2 selects the tool for good, 3 lends
// it until the shortcut ends, 4 does both, and a mode 1 tool is passed over by its key.
Outil* make_tool(short id, short rc1, short mode)
{
    Outil* t = new Outil;
    std::snprintf(t->nom, sizeof t->nom, "t%d", id);
    t->id = id, t->rc1 = rc1, t->mode = mode;
    return t;
}

// Palette cells count from 1, so tools[i] goes to outil[i + 1] and the palette is created with
// exactly as many cells as there are tools.
void add(CToolsManager& m, short id, std::vector<Outil*> tools)
{
    Palette_outil* p = create_palette((short)tools.size(), nullptr);
    p->id = id;
    for (size_t i = 0; i < tools.size(); i++) p->outil[i + 1] = tools[i];
    m.add_palette(p);
}

// At namespace scope so that the hook's lambda can reach it without a capture; Manager empties it
// when it is built.
std::vector<short> inverted;  // the tools whose cells were flipped, in order

// A fresh manager with two palettes for one case. The tool file is removed before the manager is
// created, and folder outlives the delete in the destructor because members are destroyed after
// its body has run.
struct Manager {
    Manager()
    {
        std::remove((folder.dir + "/MISC/TOOL.DEF").c_str());
        m = new CToolsManager;
        // Palette 1 (closed): 'q' crotchet select, 'z' tool 30 of mode 1 then 'z' tool 27 select.
        add(*m, 1,
            {make_tool(tool::Quarter, 'q', 2), make_tool(tool::RestHundredTwentyEighth, 'z', 1),
             make_tool(tool::RestSixteenth, 'z', 2), make_tool(tool::Sixteenth, 'w', 4)});
        // Palette 2 (open in a window slot): 'q' is also the quaver here, spring-loaded.
        add(*m, 2,
            {make_tool(tool::Eighth, 'q', 3), make_tool(tool::EraseToggle, 'e', 2), make_tool(tool::Pointer, 'a', 2),
             make_tool(tool::Selection, 's', 2), make_tool(tool::StepCursor, 'c', 2),
             make_tool(tool::EditingMarks, 'r', 2), make_tool(tool::RedrawAll, 'x', 3),
             make_tool(tool::EraseToggle, 'g', 3)});
        // Putting palette 2 in a window slot is what makes it open: 'q' then finds the quaver
        // there before the crotchet of palette 1, though palette 1 was added first.
        m->tid[3] = 2;
        inverted.clear();
        palette_window_hooks.inverser_tool = [](CToolsManager*, short id) { inverted.push_back(id); };
    }
    ~Manager()
    {
        // The hooks are global, so they are emptied here; otherwise the recorder would stay
        // installed for whatever test runs next.
        palette_window_hooks = {};
        delete m;
    }
    ProgramFolder folder;
    CToolsManager* m;
};

}  // namespace

TEST(ToolShortcuts, StateMachine)
{
    // One row holds the state before, the keys, the state after the last key and the state after
    // the shortcut is cancelled. The last two differ where a tool or the erase mode was only lent.
    struct Case {
        const char* what;
        short tool, erase, in_shortcut, curseur;  // before
        std::vector<short> keys;  // each key in turn (negative: going up)
        short result;  // of the last key
        short after_tool, after_erase, after_in_shortcut, after_curseur;
        short after_cancel_tool, after_cancel_erase;  // after annuler_raccourci
    } cases[] = {
        // clang-format off
        {"Delete lends erase mode to the tool", tool::Quarter, 0, 0, 0, {4}, tool::Quarter, tool::Quarter, 1, 1, 0, tool::Quarter, 0},
        {"Backspace held: repeats keep the first saved state", tool::Quarter, 0, 0, 0, {8, 8, 8}, tool::Quarter, tool::Quarter, 1, 1, 0, tool::Quarter, 0},
        {"the open palette's tool wins", tool::Pointer, 0, 0, 0, {'q'}, tool::Eighth, tool::Eighth, 0, 1, 0, tool::Pointer, 0},
        {"a spring key repeated returns to the first tool", tool::Pointer, 0, 0, 0, {'q', 'q', 'q'}, tool::Eighth, tool::Eighth, 0, 1, 0, tool::Pointer, 0},
        {"mode 1 is skipped for a later select", tool::Pointer, 0, 0, 0, {'z'}, -1, tool::RestSixteenth, 0, 0, 0, tool::RestSixteenth, 0},
        {"select and spring: the restored tool is the new one", tool::Pointer, 0, 0, 0, {'w'}, tool::Sixteenth, tool::Sixteenth, 0, 1, 0, tool::Sixteenth, 0},
        {"a key going up answers its tool, changing nothing", tool::Pointer, 0, 0, 0, {-'q'}, tool::Eighth, tool::Pointer, 0, 0, 0, tool::Pointer, 0},
        {"erase toggles", tool::Quarter, 0, 0, 0, {'e'}, -1, tool::Quarter, 1, 0, 0, tool::Quarter, 1},
        {"erase twice", tool::Quarter, 0, 0, 0, {'e', 'e'}, -1, tool::Quarter, 0, 0, 0, tool::Quarter, 0},
        {"spring erase", tool::Quarter, 0, 0, 0, {'g'}, tool::Quarter, tool::Quarter, 1, 1, 0, tool::Quarter, 0},
        {"pointer ends erase and step cursor", tool::Quarter, 1, 0, 1, {'a'}, -1, tool::Pointer, 0, 0, 0, tool::Pointer, 0},
        {"step cursor toggles", tool::Pointer, 0, 0, 0, {'c'}, -1, tool::Pointer, 0, 0, 1, tool::Pointer, 0},
        {"step cursor from the selection", tool::Selection, 0, 0, 0, {'c'}, -1, tool::Pointer, 0, 0, 1, tool::Pointer, 0},
        {"selection clears the step cursor", tool::Pointer, 0, 0, 1, {'s'}, -1, tool::Selection, 0, 0, 0, tool::Selection, 0},
        {"marks toggle", tool::Pointer, 0, 0, 0, {'r'}, -1, tool::Pointer, 0, 0, 0, tool::Pointer, 0},
        {"redraw by spring answers 0 and stays lent", tool::Pointer, 0, 0, 0, {'x'}, 0, tool::Pointer, 0, 1, 0, tool::Pointer, 0},
        {"no shortcut", tool::Pointer, 0, 0, 0, {'k'}, 0, tool::Pointer, 0, 0, 0, tool::Pointer, 0},
        // clang-format on
    };
    // One document serves every case, so each case must set its curseur again; the manager is
    // rebuilt instead, which keeps a saved tool from reaching the next row.
    ScoreBuilder score(1, 1);
    for (const Case& c : cases) {
        Manager tm;
        CToolsManager& m = *tm.m;
        // The fields are written directly and not through set_tool, so a row can start from any
        // combination without running the code under test.
        m.tool = c.tool, m.erase_tool = c.erase, m.dans_raccourci = c.in_shortcut;
        score.d->curseur = c.curseur;
        short r = 0;
        // Only the last answer is kept. With 'q' three times from the pointer, the first press
        // saves the pointer and lends the quaver; the repeats must not save the quaver over it, or
        // cancelling would not give the pointer back.
        for (short k : c.keys) r = m.get_tool_raccourci(k);
        // A lent tool is answered by its number and a plain selection or toggle by -1. 0 alone
        // does not mean an unknown key: the spring redraw answers 0 too, but leaves dans_raccourci
        // at 1.
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(m.tool, c.after_tool) << c.what;
        EXPECT_EQ(m.erase_tool, c.after_erase) << c.what;
        EXPECT_EQ(m.dans_raccourci, c.after_in_shortcut) << c.what;
        EXPECT_EQ(score.d->curseur, c.after_curseur) << c.what;
        // Called for every row, also when no shortcut is on, where it must change nothing: 'e'
        // leaves erase at 1 after it, while the spring key 'g' goes back to 0.
        m.annuler_raccourci();
        EXPECT_EQ(m.tool, c.after_cancel_tool) << c.what;
        EXPECT_EQ(m.erase_tool, c.after_cancel_erase) << c.what;
        EXPECT_EQ(m.dans_raccourci, 0) << c.what;
    }
}

TEST(ToolShortcuts, HighlightsFollowTheTool)
{
    ScoreBuilder score(1, 1);
    Manager tm;
    CToolsManager& m = *tm.m;
    m.tool = tool::Quarter;
    // With 1 as second argument the old tool's cell is flipped, then the new one's; with 0, as
    // below, the tool changes and no cell is flipped.
    m.set_tool(tool::RestSixteenth, 1);
    EXPECT_EQ(inverted, (std::vector<short>{tool::Quarter, tool::RestSixteenth}));
    // Emptied so that the next check sees only the flips of the second call.
    inverted.clear();
    m.set_tool(tool::Pointer, 0);
    EXPECT_TRUE(inverted.empty());
    // Choosing the selection with the step cursor on flips the step cursor's cell and ends it.
    score.d->curseur = 1;
    EXPECT_EQ(m.choisir_outil(tool::Selection), 1);
    // The order matters: the cell being left, the cell chosen, then the step cursor's cell, which
    // is flipped because curseur was 1.
    EXPECT_EQ(inverted, (std::vector<short>{tool::Pointer, tool::Selection, tool::StepCursor}));
    EXPECT_EQ(score.d->curseur, 0);
    // The step cursor tool with no document is not taken.
    doc = nullptr;
    EXPECT_EQ(m.choisir_outil(tool::StepCursor), 0);
    EXPECT_EQ(m.tool, tool::Pointer) << "moved from the selection to the pointer";
    doc = score.d;
    // m.tool is the pointer at this point, so the crotchet can only come from tool_avant, the tool
    // kept while a shortcut is on.
    m.dans_raccourci = 1, m.tool_avant = tool::Quarter;
    EXPECT_EQ(m.get_hidden_tool(), tool::Quarter);
}

TEST(SymbolParameters, DefaultsOverridesAndInheritance)
{
    ProgramFolder folder;
    std::remove((folder.dir + "/MISC/TOOL.DEF").c_str());
    CToolsManager m;
    CToolsManager* saved = pal;
    // get_global_param receives no manager, so pal must point to this one for a sym_id to be found
    // among the definitions added here.
    pal = &m;
    short table[] = {0, 10, 20, 30, 40, 50, 60, 70};  // entries 1..7
    Jeu rule;
    // The totals 1, 2 and 3 differ so that a mix-up shows: parameters 17, 18 and 19 must give them
    // in that order.
    rule.type = 2, rule.options = 0x0004 | 0x0008 | 0x0001 | 0x0010, rule.tot_mes = 1, rule.tot_temps = 2;
    rule.tot_fract = 3, rule.param1 = 90, rule.param2 = 7, rule.tot = 7, rule.tab = table;
    // Entry 2 is read whole by parameter 25 and by its high byte by parameter 35, hence 0x1234 and
    // 0x12.
    table[2] = 0x1234;
    Definition own, bare, heir, orphan, curve;
    own.id = 2001, own.options = 0x2000 | 0x4000, own.jeu = &rule, own.dx = -3, own.dy = 4, own.dw = 150;
    bare.id = 2002;
    // No rule of its own: parameters 14, 21 and 27 come from definition 2001 through sym_id. Its
    // place is not inherited, so parameter 1 is 0 and not -3.
    heir.id = 2003, heir.sym_id = 2001;
    // No definition 2999 is added, so the chain ends at once and the defaults of a definition
    // without a rule apply.
    orphan.id = 2004, orphan.sym_id = 2999;
    Definition flagged_only;  // the bit without a chain: no rule
    flagged_only.id = 2005, flagged_only.options = 0x2000;
    Courbe* c = create_courbe(2);
    // Points count from 1. Parameters 7 and 8 are x and y of the first point and 10 is y of the
    // second; 11 and 12 would be a third point and give 0.
    c->p[1] = {5, 6}, c->p[2] = {7, 8};
    curve.id = 2006, curve.type = 3, curve.gr = c;
    for (Definition* d : {&own, &bare, &heir, &orphan, &flagged_only, &curve}) m.add_definition(d);
    struct Case {
        Definition* def;
        short n, value;
    } cases[] = {
        {&own, 1, -3},          {&own, 2, 4},           {&own, 3, 150}, {&own, 7, 0},     {&own, 13, 1},
        {&own, 14, 2},          {&own, 15, 3},          {&own, 16, 2},  {&own, 17, 1},    {&own, 18, 2},
        {&own, 19, 3},          {&own, 20, 2},          {&own, 21, 90}, {&own, 22, 7},    {&own, 23, 0},
        {&own, 24, 1},          {&own, 25, 0x1234},     {&own, 26, 40}, {&own, 27, 60},   {&own, 28, 0},
        {&own, 29, 0},          {&own, 30, 0},          {&own, 31, 0},  {&own, 34, 10},   {&own, 35, 0x12},
        {&own, 36, 0},          {&own, 0, 0},           {&own, -5, 0},  {&bare, 14, 0},   {&bare, 15, 1},
        {&bare, 16, 1},         {&bare, 20, 1},         {&bare, 21, 0}, {&bare, 13, 0},   {&heir, 14, 2},
        {&heir, 21, 90},        {&heir, 27, 60},        {&heir, 1, 0},  {&orphan, 14, 0}, {&orphan, 15, 1},
        {&flagged_only, 14, 0}, {&flagged_only, 20, 1}, {&curve, 7, 5}, {&curve, 8, 6},   {&curve, 10, 8},
        {&curve, 11, 0},        {&curve, 12, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(get_global_param(k.def, k.n), k.value) << k.def->id << " param " << k.n;
    // A table of eight entries reaches parameters 30 and 31.
    rule.tot = 8;
    short eight[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Nine elements, since entry 0 is unused. Parameter 31 gives entry 5, yet it was 0 with seven
    // entries: the length decides, not the entry read.
    rule.tab = eight;
    EXPECT_EQ(get_global_param(&own, 30), 8);
    EXPECT_EQ(get_global_param(&own, 31), 5);
    // Overrides: one entry per number, the last value; a freed entry (number 0) is reused.
    CSymbol s;
    s.set_local_param(2, 11);
    s.set_local_param(2, 12);
    EXPECT_EQ(s.param.total(), 1);
    // The override 12 hides the definition's dy of 4, while parameter 1, which has no override,
    // still falls back to dx, -3.
    EXPECT_EQ(s.get_local_param(&own, 2), 12);
    EXPECT_EQ(s.get_local_param(&own, 1), -3);
    s.set_local_param(36, 1);
    EXPECT_EQ(s.get_local_param(&own, 36), 1);
    // The entries are now 2 and 36. Writing number 0 into entry 1 frees it, so parameter 5 lands
    // there and the total stays 2.
    s.param.set(0, 1);
    s.set_local_param(5, 9);
    EXPECT_EQ(s.param.get(1), 5);
    EXPECT_EQ(s.param.total(), 2);
    delete_courbe(c);
    curve.gr = nullptr;
    // Restored before m is destroyed at the end of the test, or pal would point to a dead manager.
    pal = saved;
}

TEST(SymbolFollowing, SymbolsFollowTheirNotes)
{
    ProgramFolder folder;
    std::remove((folder.dir + "/MISC/TOOL.DEF").c_str());
    CToolsManager m;
    CToolsManager* saved = pal;
    pal = &m;
    Definition plain, follows, space, outside, up, down, lifted;
    plain.id = 2001, plain.dx = 2, plain.dy = -8, plain.pos_ver = 2;
    follows.id = 2002, follows.options = 0x0800 | 0x1000, follows.pos_ver = 2;
    space.id = 2003, space.options = 0x0080, space.pos_ver = 2;
    outside.id = 2004, outside.options = 0x0040, outside.type = 1;
    // Two definitions share this one bitmap, so it is deleted once at the end and both gr pointers
    // are cleared.
    char* bitmap = create_bitmap(10, 10);
    outside.gr = bitmap;
    lifted.id = 2007, lifted.options = 0x0040, lifted.type = 1, lifted.gr = bitmap, lifted.dy = -2, lifted.pos_ver = 2;
    // Linked to 2006 for a stem pointing down: the symbol changes its tool and takes that
    // definition's dy, so 12 + 30 gives 42.
    up.id = 2005, up.options = 0x0100, up.sym_id = 2006, up.dy = -5;
    down.id = 2006, down.dy = 30;
    for (Definition* d : {&plain, &follows, &space, &outside, &up, &down, &lifted}) m.add_definition(d);

    struct Case {
        const char* what;
        short tool, p1, p2;  // the symbol and its place before
        short note_x, note_y, dir;  // the note after (before: x 40, y 12, stem up)
        short x, y, tool_after;
    } cases[] = {
        {"placed from the note", 2001, 0, 0, 50, 18, 0, 52, 10, 2001},
        {"keeps its offset", 2002, 47, 5, 50, 18, 0, 57, 11, 2002},
        {"into the space above", 2003, 0, 6, 40, 20, 0, 40, 20 - 0, 2003},
        // A drawing on a note stays clear of its head and stem: a bitmap on the note (dy 0) goes
        // below it, away from its stem, and out of the staff, as the symbol tool puts it there.
        {"out of the staff, above", 2007, 0, 0, 40, 8, 1, 40, -10, 2007},
        {"out of the staff, below a head in the upper half", 2004, 0, 0, 40, 4, 0, 40, 24, 2004},
        {"out of the staff, below", 2004, 0, 0, 40, 20, 0, 40, 24, 2004},
        {"stem down switches to the linked symbol", 2005, 0, 0, 40, 12, 1, 40, 42, 2006},
    };
    for (const Case& c : cases) {
        CMeasure mes;
        CNote* n = new CNote;
        // The note already stands at its new place; the old one, 40 and 12, is passed to
        // deplacer_symbole. A symbol at 47, 5 was thus 7 right and 7 up, and ends at 57, 11 for a
        // note at 50, 18.
        n->x = c.note_x, n->y = c.note_y, n->dir = c.dir, n->sid = 7;
        mes.add(n);
        CSymbol* s = new CSymbol;
        s->tool_id = c.tool, s->note_id = 7;
        s->set_local_param(1, c.p1), s->set_local_param(2, c.p2);
        mes.add(s);
        EXPECT_EQ(deplacer_symbole(7, &mes, 40, 12, 21, 0, 1, 0, 0, nullptr, nullptr), 1) << c.what;
        // Looked up after the move, because the move may have changed tool_id.
        Definition* d = m.get_definition(s->tool_id);
        EXPECT_EQ(s->tool_id, c.tool_after) << c.what;
        EXPECT_EQ(s->get_local_param(d, 1), c.x) << c.what;
        if (c.tool == space.id) {
            EXPECT_EQ(s->get_local_param(d, 2), 20) << "the note's own place is not above it";
        } else {
            EXPECT_EQ(s->get_local_param(d, 2), c.y) << c.what;
        }
    }
    // Into a space: a symbol at 6 above a note at 20 goes to 3; at 30 below it stays.
    for (auto [before, after] : {std::pair<short, short>{6, 3}, {30, 30}}) {
        CMeasure mes;
        CNote* n = new CNote;
        n->x = 40, n->y = 20, n->sid = 7;
        mes.add(n);
        CSymbol* s = new CSymbol;
        s->tool_id = 2003, s->note_id = 7;
        mes.add(s);
        // This symbol has no override yet, so its place comes from the definition: 6 needs a dy of
        // -14 from the note at 20, and 30 needs 10.
        space.dy = (short)(before - 20);
        deplacer_symbole(7, &mes, 40, 20, 21, 0, 1, 0, 0, nullptr, nullptr);
        EXPECT_EQ(s->get_local_param(&space, 2), after) << before;
    }
    // A chord: the symbol of pos_acc 1 goes to the topmost note, with the sid.
    CMeasure chord;
    CNote* low = new CNote;
    // The shared cid makes the two notes one chord; only the low one carries the sid that the
    // symbol's note_id names.
    low->x = 40, low->y = 18, low->cid = 3, low->sid = 9;
    CNote* high = new CNote;
    high->x = 40, high->y = 6, high->cid = 3;
    chord.add(low);
    chord.add(high);
    // Set only now, so the cases above ran without it.
    plain.pos_acc = 1;
    CSymbol* s = new CSymbol;
    s->tool_id = 2001, s->note_id = 9;
    chord.add(s);
    deplacer_symbole(9, &chord, 40, 18, 21, 0, 1, 0, 0, nullptr, nullptr);
    EXPECT_EQ(low->sid, 0);
    // The sid moves to the high note and the symbol keeps note_id 9, so the link holds; its height
    // is then counted from y 6.
    EXPECT_EQ(high->sid, 9);
    EXPECT_EQ(s->get_local_param(&plain, 2), 6 - 8);
    // Nothing attached: 0.
    CMeasure empty;
    empty.add(new CNote);
    EXPECT_EQ(deplacer_symbole(5, &empty, 0, 0, 0, 0, 1, 0, 0, nullptr, nullptr), 0);
    delete_bitmap(bitmap);
    outside.gr = lifted.gr = nullptr;
    pal = saved;
}
