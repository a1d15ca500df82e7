// The chord-symbol tool: the time a new symbol takes, who follows a dragged symbol, placing a
// symbol through the chord chooser, editing and erasing with the chords of the progression kept
// while another symbol shows them.
#include "ToolBench.h"

#include "score/MeasureFlags.h"

#include "editor/NoteRestMenus.h"
#include "platform/Menu.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "framework/Vector.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "tools/ScoreDispatchChordUse.h"

TEST(ChordSymbolDecisions, TheTimeIsTakenToTheNearestBeatInsideTheMeasure)
{
    struct Case {
        int t;
        short beat, beats, offset;
    } cases[] = {
        {0, 480, 4, 0},       {239, 480, 4, 0},     {240, 480, 4, 480}, {720, 480, 4, 960}, {1679, 480, 4, 1440},
        {1680, 480, 4, 1920}, {2600, 480, 4, 1920}, {-500, 480, 4, 0},  {100, 240, 6, 0},   {130, 240, 6, 240},
        {1400, 240, 6, 1440}, {5000, 240, 6, 1440}, {700, 0, 4, 0},  // a measure without beats
    };
    for (const Case& c : cases) EXPECT_EQ(chord_symbol_offset(c.t, c.beat, c.beats), c.offset) << c.t << " " << c.beat;
}

TEST(ChordSymbolDecisions, TheSpreadOfAVerticalMoveByModifiers)
{
    struct Case {
        bool shift, ctrl, measure, staff, part;
    } cases[] = {
        {false, false, true, false, true},
        {true, false, true, false, false},
        {false, true, true, true, false},
        {true, true, false, false, false},
    };
    for (const Case& c : cases) {
        const SymbolSpread s = spread_for(c.shift, c.ctrl);
        EXPECT_EQ(s.measure, c.measure) << c.shift << c.ctrl;
        EXPECT_EQ(s.staff, c.staff) << c.shift << c.ctrl;
        EXPECT_EQ(s.part, c.part) << c.shift << c.ctrl;
    }
}

namespace {

// The scripted chooser: takes the chord it is asked about, gives it `tonic` and moves it to
// `move_to` (-1 keeps the offset); answers `confirm`.
struct Script {
    short tonic = 2, move_to = -1, confirm = 1, calls = 0, asked_offset = -1, asked_tonic = -1;
};
Script script;
short scripted(CChordLibrary*, short* offset, CChord* chord, short, short)
{
    script.calls++;
    script.asked_offset = *offset;
    script.asked_tonic = chord->tonic;
    if (!script.confirm) return 0;
    chord->tonic = script.tonic;
    if (script.move_to >= 0) *offset = script.move_to;
    return 1;
}

class ChordSymbolTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(2, 3);
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        chord_services.choose_chord = scripted;
        script = Script{};
        if (!chord_library) chord_library = own_library = new CChordLibrary;
        pal->set_tool(tool::ChordSymbol, 0);
    }
    void TearDown() override
    {
        if (own_library) {
            delete own_library;
            chord_library = nullptr;
        }
        ToolBench::TearDown();
    }
    CChordProgression* prog() { return score->d->sub_doc[score->d->cur_sub_doc].chprog; }
    CChordUse* symbol(short column, short staff, short x, short y, short offset)
    {
        CChordUse* u = new CChordUse;
        u->x = x, u->y = y, u->offset = offset;
        at_measure(column, staff)->add(u);
        return u;
    }
    void store(short column, short offset, short tonic)
    {
        CChord c;
        c.tonic = tonic;
        prog()->set_chord(column, offset, &c);
    }
    // A press in the middle of symbol u's drawing (that of the library's default symbol).
    Gesture on(short column, short staff, const CChordUse* u, short flags = 0)
    {
        double dx = 1, dy = 1;
        if (Vect_dessin* d = chord_library->create_chord_symbol(nullptr)) {
            dx = -d->ox + (d->x2 - d->x1) / 2.0;
            dy = -d->oy + (d->y2 - d->y1) / 2.0;
            delete_vect_dessin(d);
        }
        return press(column, staff, u->x + dx, u->y + dy, flags);
    }
    // A double click on symbol u, as the window system hands it to the score panel.
    short double_click(short column, short staff, const CChordUse* u)
    {
        double dx = 1, dy = 1;
        if (Vect_dessin* d = chord_library->create_chord_symbol(nullptr)) {
            dx = -d->ox + (d->x2 - d->x1) / 2.0;
            dy = -d->oy + (d->y2 - d->y1) / 2.0;
            delete_vect_dessin(d);
        }
        const platform::Point p = panel_point(column, staff, u->x + dx, u->y + dy);
        Event e;
        e.type = EvPress;
        e.flags = EvfLeft | EvfDouble;
        e.x = (short)p.x, e.y = (short)p.y;
        return editor->dispatch(&e);
    }
    void erase(short column, short staff, const CChordUse* u)
    {
        double dx = 1, dy = 1;
        if (Vect_dessin* d = chord_library->create_chord_symbol(nullptr)) {
            dx = -d->ox + (d->x2 - d->x1) / 2.0;
            dy = -d->oy + (d->y2 - d->y1) / 2.0;
            delete_vect_dessin(d);
        }
        key_over(column, staff, u->x + dx, u->y + dy, 8);
    }
    CChordLibrary* own_library = nullptr;
};

}  // namespace

TEST_F(ChordSymbolTool, APlacedSymbolTakesItsBeatAndStoresTheChosenChord)
{
    ASSERT_NE(prog(), nullptr);
    click(2, 1, 80, -10);  // above the staff, in the middle of the measure
    std::vector<CChordUse*> placed = items<CChordUse>(2, 1);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(placed[0]->x, 80);
    EXPECT_EQ(placed[0]->y, chord_library->default_pos);
    EXPECT_EQ(placed[0]->offset % 480, 0);
    const short i = prog()->get_chord_index(2, placed[0]->offset, 1);
    ASSERT_NE(i, 0);
    EXPECT_EQ(prog()->get_chord(i)->tonic, 2);
    std::vector<Level> l = levels();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].opid, chord_symbol_undo::Edited);
    EXPECT_EQ(l[0].kinds, (std::vector<short>{2, chord_symbol_undo::kKindProgression})) << "the measure and the chords";
    // A second symbol in the measure takes the height of the last one.
    placed[0]->y = -20;
    click(2, 1, 130, -10);
    ASSERT_EQ(items<CChordUse>(2, 1).size(), 2u);
    EXPECT_EQ(items<CChordUse>(2, 1)[1]->y, -20);
    // Cancelled: no symbol, no level; the pointer places nothing.
    script.confirm = 0;
    click(3, 1, 80, -10);
    EXPECT_TRUE(items<CChordUse>(3, 1).empty());
    EXPECT_EQ(levels().size(), 2u);
    script.confirm = 1;
    pal->set_tool(tool::Pointer, 0);
    click(3, 1, 80, -10);
    EXPECT_TRUE(items<CChordUse>(3, 1).empty());
}

namespace {

// What the shell saw when the tool told it that the chords changed: the column, and the chord
// symbols that column's measure of the first staff then held.
std::vector<std::pair<short, size_t>> told_chords_changed;
void note_chords_changed(short column)
{
    size_t symbols = 0;
    if (CMeasure* m = mesure_maitre(doc, column, 1))
        for (short i = 1; i <= m->total(); i++) symbols += m->get_chorduse_item(i) != nullptr;
    told_chords_changed.emplace_back(column, symbols);
}

}  // namespace

// The shell hears of a placed symbol's chord once the symbol stands in its measure, so that the
// chord block it writes there is laid out clear of the symbol; a cancelled placement tells nothing.
TEST_F(ChordSymbolTool, APlacedSymbolIsInItsMeasureWhenTheShellHearsOfItsChord)
{
    told_chords_changed.clear();
    const ChordSymbolHooks kept = chord_symbol_hooks;
    chord_symbol_hooks.chords_changed = note_chords_changed;
    click(2, 1, 80, -10);
    script.confirm = 0;
    click(3, 1, 80, -10);
    chord_symbol_hooks = kept;
    EXPECT_EQ(told_chords_changed, (std::vector<std::pair<short, size_t>>{{2, 1u}}));
}

// Measures the tools leave alone (play-along or library markers) are passed over by the search
// for a pressed symbol: a symbol is still placed in a measure beside them, and none in them.
TEST_F(ChordSymbolTool, MeasuresTheToolsLeaveAloneNeitherTakeASymbolNorStopThePlacingOfOne)
{
    struct Case {
        const char* what;
        short flags;  // of every measure of staff 2
        short column, staff;  // pressed
        size_t placed;
    } cases[] = {
        {"beside library markers", measure_flag::LibraryMarkers, 2, 1, 1},
        {"beside a play-along staff", measure_flag::PlayAlong, 3, 1, 1},
        {"in a measure of library markers", measure_flag::LibraryMarkers, 1, 2, 0},
    };
    for (const Case& c : cases) {
        for (short column = 1; column <= 3; column++) at_measure(column, 2)->flags = c.flags;
        const size_t before = items<CChordUse>(c.column, c.staff).size();
        click(c.column, c.staff, 80, -10);
        EXPECT_EQ(items<CChordUse>(c.column, c.staff).size() - before, c.placed) << c.what;
    }
}

// A symbol put anywhere near a beat stands over the note or rest that starts on that beat (the
// chooser may move it to another beat); where nothing starts on its beat it stays where it was
// put, unless the chooser moved it to another beat: it then stands where the measure's spacing
// puts that beat, as it will once the measure is spaced again.
TEST_F(ChordSymbolTool, APlacedSymbolStandsOverTheNoteOfItsBeat)
{
    // Column 2: four quarters at x 10, 40, 70 and 100; column 3 a half note at x 10; column 1 empty.
    const short xs[] = {10, 40, 70, 100};
    for (short k = 0; k < 4; k++) {
        CNote* n = score->note(2, 1, 12);
        n->start = (short)(480 * k);
        n->x = xs[k];
    }
    CNote* half = score->note(3, 1, 12, 2);
    half->start = 0;
    half->x = 10;
    struct Case {
        short column, press_x, move_to, x;
    } cases[] = {
        {2, 14, -1, 10},
        {2, 48, -1, 40},
        {2, 80, -1, 70},
        {2, 98, -1, 100},
        {2, 80, 0, 10},
        {3, 14, -1, 10},  // the half note's beat
        {3, 60, -1, 10},  // nearest the half note: its beat
        {1, 60, -1, 60},  // an empty measure: where it was put
        // Put on the half note's beat, moved to the third beat, where nothing starts: where the
        // spacing puts the third beat, not over the half note.
        {3, 14, 960, at_measure(3, 1)->position_from_time(960, 0)},
    };
    for (const Case& c : cases) {
        for (short i = at_measure(c.column, 1)->total(); i >= 1; i--)
            if (CChordUse* u = at_measure(c.column, 1)->get_chorduse_item(i)) {
                at_measure(c.column, 1)->remove(i);
                delete u;
            }
        script.move_to = c.move_to;
        click(c.column, 1, c.press_x, -10);
        std::vector<CChordUse*> placed = items<CChordUse>(c.column, 1);
        ASSERT_EQ(placed.size(), 1u) << c.press_x;
        EXPECT_EQ(placed[0]->x, c.x) << "column " << c.column << ", pressed at " << c.press_x;
    }
    EXPECT_GT(at_measure(3, 1)->position_from_time(960, 0), 10) << "the third beat stands right of the first";
}

// A double click that moves a symbol's chord to another beat takes the symbol there: over the
// note that starts on it, else where the measure's spacing puts it; one that keeps the beat
// leaves the symbol where it stands.
TEST_F(ChordSymbolTool, AnEditToAnotherBeatTakesTheSymbolThere)
{
    // Column 2: a dotted half at x 10 and two eighths at x 60 and 80 (beats 1, 4 and 4 and a half).
    const short starts[] = {0, 1440, 1680}, xs[] = {10, 60, 80}, values[] = {2, 4, 4};
    for (short k = 0; k < 3; k++) {
        CNote* n = score->note(2, 1, 12, values[k]);
        n->start = starts[k];
        n->x = xs[k];
        if (k == 0) n->point = 1;
    }
    struct Case {
        const char* what;
        short move_to, x;
    } cases[] = {
        {"the same beat: where it stands", 0, 14},
        {"the fourth beat: over its eighth", 1440, 60},
        {"the third beat: where the spacing puts it", 960, at_measure(2, 1)->position_from_time(960, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(2, 0, 5);
        for (short i = at_measure(2, 1)->total(); i >= 1; i--)
            if (CChordUse* u = at_measure(2, 1)->get_chorduse_item(i)) {
                at_measure(2, 1)->remove(i);
                delete u;
            }
        CChordUse* u = symbol(2, 1, 14, -12, 0);
        script.move_to = c.move_to;
        ASSERT_EQ(double_click(2, 1, u), 1);
        EXPECT_EQ(u->offset, c.move_to);
        EXPECT_EQ(u->x, c.x);
    }
}

TEST_F(ChordSymbolTool, ErasingOneOfTwoSymbolsOfAChordKeepsIt)
{
    store(1, 0, 5);
    store(2, 0, 7);
    CChordUse* upper = symbol(2, 1, 40, -12, 0);
    CChordUse* lower = symbol(2, 2, 40, -12, 0);
    erase(2, 1, upper);
    EXPECT_TRUE(items<CChordUse>(2, 1).empty());
    EXPECT_NE(prog()->get_chord_index(2, 0, 1), 0) << "the other part still shows it";
    EXPECT_EQ(levels().back().opid, chord_symbol_undo::Erased);
    erase(2, 2, lower);
    EXPECT_TRUE(items<CChordUse>(2, 2).empty());
    EXPECT_EQ(prog()->get_chord_index(2, 0, 1), 0) << "the only symbol went: its chord too";
    EXPECT_EQ(prog()->get_chord(prog()->get_chord_index(2, 0, 0))->tonic, 5) << "the chord before is in force";
    EXPECT_EQ(levels().back().kinds, (std::vector<short>{2, chord_symbol_undo::kKindProgression}));
}

TEST_F(ChordSymbolTool, AnEditMovesTheChordAndRemovesOnlyWhatTheSymbolShowed)
{
    store(2, 0, 5);
    CChordUse* u = symbol(2, 1, 40, -12, 0);
    CChordUse* other = symbol(2, 2, 40, -12, 0);
    // Moved to the third beat: the chord at 0 stays, the other part's symbol still shows it.
    script.move_to = 960;
    script.tonic = 9;
    last_ma = 2;
    ASSERT_EQ(edit_chord_use(u, prog(), 0), 1);
    EXPECT_EQ(script.asked_tonic, 5) << "the chooser opens on the chord shown";
    EXPECT_EQ(u->offset, 960);
    ASSERT_NE(prog()->get_chord_index(2, 960, 1), 0);
    EXPECT_EQ(prog()->get_chord(prog()->get_chord_index(2, 960, 1))->tonic, 9);
    EXPECT_NE(prog()->get_chord_index(2, 0, 1), 0);
    // The other symbol moved too: now nothing shows the chord at 0, which goes.
    script.move_to = 480;
    last_ma = 2;
    ASSERT_EQ(edit_chord_use(other, prog(), 0), 1);
    EXPECT_EQ(prog()->get_chord_index(2, 0, 1), 0);
    EXPECT_NE(prog()->get_chord_index(2, 480, 1), 0) << "the chord just stored stays";
    EXPECT_NE(prog()->get_chord_index(2, 960, 1), 0);
}

TEST_F(ChordSymbolTool, ADragMovesTheSymbolAndThePartFollowsByModifiers)
{
    CChordUse* a = symbol(1, 1, 40, -12, 0);
    CChordUse* b = symbol(1, 1, 100, -12, 960);
    CChordUse* c = symbol(3, 1, 40, -12, 0);
    CChordUse* d = symbol(2, 2, 40, -12, 0);
    on(1, 1, a).move(10, -4).release();
    EXPECT_EQ(a->x, 50);
    EXPECT_EQ(a->y, -16);
    EXPECT_EQ(b->y, -16) << "the measure follows";
    EXPECT_EQ(c->y, -16) << "the part follows";
    EXPECT_EQ(d->y, -12) << "another part does not";
    EXPECT_EQ(b->x, 100);
    EXPECT_EQ(a->offset, 0) << "a drag keeps the time";
    EXPECT_EQ(levels().back().opid, chord_symbol_undo::Moved);
    on(1, 1, a, EvfShift | EvfCtrl).move(0, 6).release();
    EXPECT_EQ(a->y, -10);
    EXPECT_EQ(b->y, -16);
    on(1, 1, a, EvfShift).move(0, 2).release();
    EXPECT_EQ(b->y, -14);
    EXPECT_EQ(c->y, -16);
}

// A symbol dragged up past the window's top stops with its top at the window's top, whole on the
// screen; a drag that stays in the window moves it as far as the mouse went.
TEST_F(ChordSymbolTool, ASymbolDraggedUpStopsWholeAtTheWindowsTop)
{
    struct Case {
        short drag;  // staff units, up
        bool stops;
    };
    // The window stands under the screen's top, as under a menu bar.
    const platform::WindowId h = editor->win->hwnd;
    platform::Rect r = wm->window_rect(h);
    wm->set_window_rect(h, {r.left, r.top + 150, r.right, r.bottom + 150});
    for (int i = 0; i < 50; i++) {
        platform::Message m;
        if (!wm->peek_message(m, false)) break;
        application->idle();
    }
    // Each in a measure of its own, far from the last press (two presses together are a
    // double click).
    const Case cases[] = {{4, false}, {30, true}};
    short column = 1;
    for (const Case& c : cases) {
        CChordUse* a = symbol(column, 1, 40, -12, 0);
        on(column, 1, a, EvfShift | EvfCtrl).move(0, -c.drag).release();
        Vect_dessin* d = chord_library->create_chord_symbol(nullptr);
        ASSERT_NE(d, nullptr);
        const short top = (short)panel_point(column, 1, a->x, a->y - d->oy).y;
        delete_vect_dessin(d);
        if (c.stops) {
            EXPECT_GE(top, 0) << c.drag;
            EXPECT_LT(top, 4) << c.drag << ": as high as the window lets it, less a unit's rounding";
        } else {
            EXPECT_EQ(a->y, -12 - c.drag);
        }
        column = (short)(column + 2);
    }
}

TEST(ChordSymbolDecisions, TheHighestTopIsThePanelsOrThePagesWhicheverIsLower)
{
    struct Case {
        short oy, top;
    } cases[] = {{0, 0}, {120, 0}, {-30, 30}};
    for (const Case& c : cases) EXPECT_EQ(highest_symbol_top(c.oy), c.top) << c.oy;
}

namespace {

// The analysis dialog asked for, by passage.
short analysis_asked = 0;
void scripted_analysis(CChordProgression*, short id, View*, CUndoManager*, short)
{
    analysis_asked = id;
}

}  // namespace

// A right click on a chord symbol whose chord carries an analysis opens the chord's menu, with
// any tool: the analysis dialog for its passage (100), and its candidate names (101 on), which
// replace the chord's name. A symbol without an analysis opens no such menu.
TEST_F(ChordSymbolTool, ARightClickOnAnAnalysedChordOffersItsAnalysisAndItsReadings)
{
    store(1, 0, 5);
    store(2, 0, 7);
    CChord* analysed = prog()->get_chord(prog()->get_chord_index(2, 0, 1));
    analysed->ana_id = 3;
    for (const char* reading : {"Am7", "C6"}) {
        analysed->ana_chord_names.add();
        analysed->ana_chord_names.get(analysed->ana_chord_names.total())->set(reading);
    }
    analysed->ana_chord_index = 1;
    CChordUse* plain = symbol(1, 1, 40, -12, 0);
    CChordUse* shown = symbol(2, 1, 40, -12, 0);
    const auto kept_service = chord_services.modify_analyse;
    chord_services.modify_analyse = scripted_analysis;
    analysis_asked = 0;
    pal->set_tool(tool::Pointer, 0);
    const auto right_click = [&](short column, const CChordUse* u) {
        platform::close_menus();
        chord_to_change = nullptr;
        double dx = 1, dy = 1;
        if (Vect_dessin* d = chord_library->create_chord_symbol(nullptr)) {
            dx = -d->ox + (d->x2 - d->x1) / 2.0;
            dy = -d->oy + (d->y2 - d->y1) / 2.0;
            delete_vect_dessin(d);
        }
        const platform::Point p = panel_point(column, 1, u->x + dx, u->y + dy);
        Event e;
        e.type = EvPress;
        e.flags = EvfRight;
        e.x = (short)p.x, e.y = (short)p.y;
        editor->dispatch(&e);
        return platform::menus_open();
    };
    const auto command = [&](short id) {
        Event e;
        e.type = EvMenuCommand;
        e.value = id;
        editor->dispatch(&e);
    };
    EXPECT_FALSE(right_click(1, plain) && chord_to_change) << "no analysis, no chord menu";
    EXPECT_EQ(chord_to_change, nullptr);

    ASSERT_TRUE(right_click(2, shown)) << "the analysed chord's menu";
    EXPECT_EQ(chord_to_change, analysed);
    command(102);
    CString name;
    analysed->get_chord_name(&name);
    EXPECT_STREQ(name.get(), "C6") << "the second reading";
    EXPECT_EQ(analysed->ana_chord_index, 2);
    EXPECT_EQ(chord_to_change, nullptr);

    ASSERT_TRUE(right_click(2, shown));
    command(100);
    EXPECT_EQ(analysis_asked, 3) << "the analysis dialog of the chord's passage";
    EXPECT_EQ(chord_to_change, nullptr);
    platform::close_menus();
    chord_services.modify_analyse = kept_service;
}
