// A scripted editing run with the note and notation tools, the pointer going through the
// window system: after every step the screen equals, pixel for pixel, the screen repainted
// from scratch. A difference is an object erased by drawing over it (a grey ghost) or a place
// changed and never drawn again. The steps are grouped by the tool they use.
#include "ToolBench.h"

#include "../editor/ScorePages.h"

#include "framework/CDialog.h"
#include "framework/CWindow.h"
#include "framework/ControlHandlers.h"
#include "framework/Vector.h"
#include "platform/FileSystem.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CKeySig.h"
#include "framework/CFont.h"
#include "framework/CList.h"
#include "score/CLibUse.h"
#include "score/CLibrary.h"
#include "score/CLyrics.h"
#include "score/CSymbol.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/MeasureFlags.h"
#include "score/SymbolDefinitions.h"
#include "score/CTimeSig.h"
#include "score/ScoreItems.h"
#include "support/RedrawOracle.h"
#include "support/ScreenPicture.h"
#include "tools/KeySignatureDialog.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchClefs.h"
#include "tools/ScoreDispatchDisposition.h"
#include "tools/ScoreDispatchMiscellaneous.h"
#include "tools/ScoreDispatchNoteHeads.h"
#include "tools/ScoreDispatchText.h"
#include "tools/TextBlocks.h"
#include "tools/ScoreDispatchTimeSignatures.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// The ASCII codes of Tab and Backspace, in the form type() puts into an event's value; control
// keys and the letters of a text therefore reach the editor by the same path.
constexpr short kKeyTab = 9, kKeyBackspace = 8;
constexpr short kPaletteDialog = 20;  // a dialog of the palettes, from the resource file
// The assistant's accompaniment mixer and its "Percussions" window, shown, moved, hidden, closed.
constexpr short kMixerDialog = 14, kPercussionDialog = 20;

// The chord chooser answering at once with a D chord.
short chosen_d(CChordLibrary*, short*, CChord* chord, short, short)
{
    // Only the tonic is written, and the rest of the chord stays as the tool handed it over. The
    // answer 1 accepts the chord, where the 0 of painted_then_cancelled refuses it.
    chord->tonic = 2;
    return 1;
}

// The chord chooser of a dialog that is cancelled after its loop has painted what waited: the
// score panel (`g_painted`) among it. `g_cancelled` counts its runs.
platform::WindowId g_painted = 0;
int g_cancelled = 0;
short painted_then_cancelled(CChordLibrary*, short*, CChord*, short, short)
{
    // The paint is made inside the call, while the tool is still waiting for its answer, as a real
    // dialog loop would let it happen. `g_painted` must therefore hold the panel's window before
    // the tool is pressed.
    platform::WindowManager::current()->update_window(g_painted);
    g_cancelled++;
    return 0;
}

// The dialogs of the clef, key, time signature and note head tools, answering at once.
short c_clef_chosen(short)
{
    // The chooser answers with a single short, so the four parts of the choice are packed by the
    // tool's own encoder and cannot drift from the way the tool unpacks them.
    return encode_clef_choice({4, false, true, false});
}
CKeySig* two_sharps_chosen(CKeySig* k, short, short, short*, short*, short*)
{
    k->value = 2, k->mode = 1, k->type = 1, k->clef = 1;
    // The lists are emptied first because add_accidental appends: a signature that came in with
    // accidentals would otherwise keep them in front of the new ones.
    k->x.clear(), k->y.clear(), k->alt.clear();
    // Room for seven, the most accidentals a standard key signature has. Only the first n entries,
    // the count alterations_standard returns, are read afterwards.
    KeyAccidental acc[7];
    const short n = alterations_standard(-2, 1, acc);
    for (short i = 0; i < n; i++) k->add_accidental(acc[i].x, acc[i].y, acc[i].alt);
    return k;
}
short three_four_chosen(CTimeSig* ts, short* range, short* staff_only)
{
    // Three over four goes into entry 1 of the two lists. The two answers given through pointers
    // are set as well, so the tool does not go on with whatever its variables held.
    ts->upper[1] = 3, ts->lower[1] = 4;
    *range = 0, *staff_only = 0;
    return 1;
}
short second_head_chosen(short, short* as_default)
{
    *as_default = 0;
    return 2;
}

// The text dialog giving its text at once; the repeat dialog setting measures 2 to 3; the layout
// dialog giving the pressed system one measure.
const char* g_text = "Allegro";
CTextBloc* text_given(CTextBloc* t, short creating)
{
    // The type is set for a new block alone; a block edited again keeps the type it has. The text
    // is replaced in both cases by what `g_text` points to at the moment of the call, so a step
    // changes the answer by setting `g_text` before its press.
    if (creating) t->type = text_block::InMeasure;
    t->text.set(g_text);
    return t;
}
bool repeat_two_to_three(RepeatValues* v)
{
    v->first = 2, v->last = 3, v->start_item = 6, v->end_item = 5;
    v->targets[0] = 1;
    return true;
}
bool one_measure_a_system(short, short, LayoutRequest* out)
{
    // Only the measures part of the request is filled in; the rest stays as the tool passed it.
    // Returning true stands for the dialog being accepted.
    out->measures = true;
    out->measures_scope = 1;
    out->M = 1;
    return true;
}

// Symbols of the program's palettes.
constexpr short kStaccato = 2200, kAccent = 2203, kFermata = 2205, kPiano = 2100, kCrescendo = 2110, kSlur = 2209;

// Puts ready answers in the place of the modal dialogs, so that a press runs a tool from start to
// end without anyone at the screen, and gives the steps their helpers. Helpers that return a
// std::function only describe a step: nothing is pressed until the run calls it. Those that return
// a Gesture press at once and still need their move or release.
class RedrawOracle : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        clef_chooser = c_clef_chosen;
        editer_armure = two_sharps_chosen;
        edit_temps = three_four_chosen;
        choisir_tete = second_head_chosen;
        text_tool_hooks.edit = text_given;
        text_tool_hooks.assistant_open = nullptr;
        dialogue_reprise = repeat_two_to_three;
        layout_dialog = one_measure_a_system;
    }
    void TearDown() override
    {
        clef_chooser = saved_clef_chooser;
        editer_armure = saved_key_dialog;
        edit_temps = saved_time_dialog;
        choisir_tete = saved_head_chooser;
        text_tool_hooks = saved_text_hooks;
        dialogue_reprise = saved_repeat_dialog;
        layout_dialog = saved_layout_dialog;
        // Normally the steps have closed these windows already and the resets do nothing. After a
        // fatal failure in the middle of a run some may still be open, and they have to go while
        // the bench under them still stands. The order is the reverse of their declaration.
        percussion.reset();
        mixer.reset();
        dialog.reset();
        panel.reset();
        chord_services = saved_chord_services;
        // Set only when the test found no chord library and made one; a library that was there
        // before is left alone. The global is cleared with the deletion, so the next test sees
        // null and makes its own instead of using a freed one.
        if (own_library) {
            delete own_library;
            chord_library = nullptr;
        }
        ToolBench::TearDown();
    }
    // A key as the router gets it from the keyboard.
    void type(short code, short flags = 0)
    {
        // The event goes straight to the editor and is handled before this returns, so a step can
        // read the changed syllable on its next line without pumping messages.
        Event e;
        e.type = EvKey;
        e.value = code;
        e.flags = flags;
        editor->dispatch(&e);
    }
    void type(const char* text)
    {
        // The cast through unsigned char keeps codes above 127 positive where char is signed: the
        // byte 0xE9 arrives as 233, not as -23.
        for (const char* p = text; *p; p++) type((short)(unsigned char)*p);
    }
    // A press on the first note of the measure, a little above its head.
    std::function<void()> on_first_note(short t, short column, short staff)
    {
        // The note is looked up when the step runs, not when the list of steps is built, since at
        // that time the score has no notes yet. It also finds a note that earlier steps have
        // dragged elsewhere. A failed ASSERT leaves only this lambda: the click is skipped and the
        // run goes on to its own check.
        return [=] {
            pal->set_tool(t, 0);
            const std::vector<CNote*> n = items<CNote>(column, staff);
            ASSERT_FALSE(n.empty());
            click(column, staff, n.front()->x + 1, n.front()->y - 2);
        };
    }
    // The chord symbol of the measure, pressed in the middle of its drawing.
    Gesture on_symbol(short column, short staff)
    {
        // The middle is reckoned from the symbol's origin: minus the origin's offset in the
        // drawing, plus half the size of its box. With ox 4 and a box 30 wide, dx is -4 + 15 = 11.
        // The drawing is made only to be measured and is freed here; without one the press falls
        // one unit from the origin.
        const std::vector<CChordUse*> u = items<CChordUse>(column, staff);
        double dx = 1, dy = 1;
        if (Vect_dessin* d = chord_library->create_chord_symbol(nullptr)) {
            dx = -d->ox + (d->x2 - d->x1) / 2.0;
            dy = -d->oy + (d->y2 - d->y1) / 2.0;
            delete_vect_dessin(d);
        }
        // A measure with no chord symbol is pressed at its own corner instead of reading the front
        // of an empty list.
        return u.empty() ? press(column, staff, 0, 0) : press(column, staff, u.front()->x + dx, u.front()->y + dy);
    }
    // The texts of the measure's syllables.
    std::vector<std::string> syllables(short column, short staff)
    {
        // Only the first verse, text[0], is taken, and it is copied, so the list stays good while
        // further keys change the syllables.
        std::vector<std::string> out;
        for (CLyrics* l : items<CLyrics>(column, staff)) out.push_back(l->text[0].get());
        return out;
    }
    // The windows belong to the fixture because they outlive the step that makes them: one step
    // shows a window, later ones move, hide or close it, and the screen is compared in between.
    std::unique_ptr<CWindow> panel;
    std::unique_ptr<CDialog> dialog;
    std::unique_ptr<CDialog> mixer;
    std::unique_ptr<CDialog> percussion;
    CChordLibrary* own_library = nullptr;
    const ChordServices saved_chord_services = chord_services;
    short (*const saved_clef_chooser)(short) = clef_chooser;
    CKeySig* (*const saved_key_dialog)(CKeySig*, short, short, short*, short*, short*) = editer_armure;
    short (*const saved_time_dialog)(CTimeSig*, short*, short*) = edit_temps;
    short (*const saved_head_chooser)(short, short*) = choisir_tete;
    const TextToolHooks saved_text_hooks = text_tool_hooks;
    bool (*const saved_repeat_dialog)(RepeatValues*) = dialogue_reprise;
    bool (*const saved_layout_dialog)(short, short, LayoutRequest*) = layout_dialog;
    // The third staff shows library markers: a melody and a chord element marked in column 1.
    void mark_library_on_third_staff()
    {
        // Library elements are numbered from 1: `lib[1]` is the melody "Do", `lib[2]` the chord
        // "Blues", and `tot_lib` is the highest number in use. The ids 1 and 2 added to the marker
        // below are these numbers.
        Document* d = score->d;
        const char* names[] = {"Do", "Blues"};
        CLibrary* kinds[] = {new CLibMelody, new CLibChord};
        for (short k = 0; k < 2; k++) {
            d->lib[k + 1] = kinds[k];
            kinds[k]->name.set(names[k]);
        }
        d->tot_lib = 2;
        // The flags are assigned, not added to, so the third staff's measures keep no other flag.
        // The loop covers the four columns of the score the run makes.
        for (short c = 1; c <= 4; c++) at_measure(c, 3)->flags = measure_flag::LibraryMarkers;
        CLibUse* use = new CLibUse;
        // Each id added needs one value in each of the four `tres` lists, which run parallel to
        // `libid`. Id 1 gets 10, 11, 12, 13 and id 2 gets 20, 21, 22, 23, so no two values are
        // alike.
        for (short id : {1, 2}) {
            use->libid.add(id);
            for (short k = 0; k < 4; k++) use->tres[k].add((short)(10 * id + k));
        }
        at_measure(1, 3)->add(use);
    }
    // The elements marked in measure `column` of the third staff.
    short marked(short column)
    {
        // A measure without a marker object and one whose object has been emptied both count as 0,
        // so a step that erases the last label need not care which of the two it leaves.
        const std::vector<CLibUse*> u = items<CLibUse>(column, 3);
        return u.empty() ? 0 : u.front()->total();
    }
    // The first note of the measure.
    CNote* first_note(short column, short staff)
    {
        const std::vector<CNote*> n = items<CNote>(column, staff);
        return n.empty() ? nullptr : n.front();
    }
    std::vector<CSymbol*> symbols(short column, short staff) { return items<CSymbol>(column, staff); }
    // The quarter-note tempo marks of the column.
    size_t tempo_marks(short column)
    {
        // Both upper staves are counted because the mark stands in the gap between them: a count
        // of 1 also shows that the first staff did not get a mark of its own. The comparison adds
        // 1 or 0 for each symbol.
        size_t n = 0;
        for (short staff = 1; staff <= 2; staff++)
            for (CSymbol* s : symbols(column, staff)) n += s->tool_id == tool::TempoQuarter;
        return n;
    }
    // The first syllable of the measure, verse 1.
    CLyrics* first_syllable(short column, short staff)
    {
        const std::vector<CLyrics*> l = items<CLyrics>(column, staff);
        return l.empty() ? nullptr : l.front();
    }
    // The handle at the end of the extender of verse 1 of syllable `l` in measure (column, staff).
    Gesture on_extender_end(short column, short staff, CLyrics* l)
    {
        // The handle's place depends on the width of the syllable as drawn, so the panel is given
        // the verse font at its size on the screen before measuring. That width is already in
        // pixels and is not scaled again, while the extender's length and the gap of 2 are score
        // units and are. With a length of 10, a scale of 1.5 and a syllable 20 pixels wide, the
        // handle is 15 + 10 + 3 = 28 pixels right of the base point.
        CFont* font = score->d->cha_font[0];
        editor->up->set_font(font, 1.0f);
        editor->up->set_font_size((short)(font->get_size() * editor->scaley));
        const short width = editor->up->string_width_ascii(l->text[0].get());
        const float s = editor->scalex;
        const platform::Point base = panel_point(column, staff, l->x, 24 + l->y[0]);
        return Gesture(this, screen_point({base.x + (int)(l->l[0] * s) + width / 2 + (int)(2 * s), base.y - 1}), 0);
    }
    // The view switched between linear (1) and page (2) by its tool strip's popup.
    void view_as(short entry)
    {
        // The popup's entry is set first and the control message sent after it, so the editor
        // handles the change with the new entry already in place. The message is sent, not posted:
        // callers test `cur_pag` right afterwards.
        editor->lin_pag_pop->set_cur(entry);
        editor->win->send_message(EvControl, 0, 0, 0, 13);
    }
    std::function<void()> with(short t, short column, short staff, double ux, double uy)
    {
        // The arguments are copied into the lambda, as it runs long after this call has returned.
        // The tool is chosen anew in each such step, so the step does not depend on what the one
        // before left selected. Larger steps call the result on the spot, as in with(...)().
        return [=] {
            pal->set_tool(t, 0);
            click(column, staff, ux, uy);
        };
    }
    std::function<void()> erasing(short t, short column, short staff, double ux, double uy)
    {
        // The same press with Shift held, which makes a note or rest tool erase what it hits
        // instead of entering or dragging.
        return [=] {
            pal->set_tool(t, 0);
            click(column, staff, ux, uy, EvfShift);
        };
    }
};

// One score is edited from the first step to the last, so the steps lean on each other: a place
// such as (4, 2) in measure 1 of the first staff means the quarter entered there by the first
// step. A step put in, taken out or moved can make later presses miss their object. Many steps
// have no expectation of their own and are judged by the comparison of pixels alone.
TEST_F(RedrawOracle, AnEditingRunWithTheNoteAndNotationToolsPanelsAndDialogs)
{
    make_score(3, 4);
    // The markers are put in before the window opens, so the picture at the start already shows
    // them and no later step is blamed for their drawing.
    mark_library_on_third_staff();
    open(1000, 600);
    chord_services.choose_chord = chosen_d;
    // The chord tool and on_symbol both need a library. One is made only if the program has none,
    // and `own_library` remembers that it is this fixture's to delete.
    if (!chord_library) chord_library = own_library = new CChordLibrary;
    pump();
    // The screen has to be right before the first step; otherwise a difference already there would
    // be put down to the steps. The messages are pumped first so that no paint is still waiting.
    ASSERT_EQ(check_redraw(*wm, "redraw/start").differing, 0u);
    RedrawRun run(*wm, "redraw", [&] { pump(); });
    run.group("the note values",
              {
                  {"a quarter", with(tool::Quarter, 1, 1, 4, 2)},
                  {"an eighth after it", with(tool::Eighth, 1, 1, 40, 4)},
                  {"a half note", with(tool::Half, 1, 1, 70, 6)},
                  {"a sixteenth", with(tool::Sixteenth, 2, 1, 4, 8)},
                  {"a whole note", with(tool::Whole, 3, 1, 10, 4)},
              });
    run.group("the rests",
              {
                  {"a quarter rest", with(tool::RestQuarter, 2, 2, 10, 4)},
                  {"a half rest", with(tool::RestHalf, 2, 2, 60, 4)},
              });
    // The sharp goes to the quarter entered at 4 and the flat to the half note entered at 70. The
    // removal presses the quarter again, so the flat stays, and goes later with its note when that
    // is erased.
    run.group("the accidentals",
              {
                  {"a sharp", with(tool::AccidentalRaise, 1, 1, 4, 2)},
                  {"a flat", with(tool::AccidentalLower, 1, 1, 70, 6)},
                  {"the accidental removed", with(tool::AccidentalRemove, 1, 1, 4, 2)},
              });
    run.group("the note tools again",
              {
                  {"a note dragged up",
                   [&] {
                       // The press falls where the eighth was entered. A note tool pressed on a
                       // note takes hold of that note whatever its value, so the quarter tool
                       // drags the eighth here and enters nothing.
                       pal->set_tool(tool::Quarter, 0);
                       press(1, 1, 40, 4).move(0, -4).release();
                   }},
                  {"a dot", with(tool::Dot, 1, 1, 4, 2)},
                  {"a stem flipped", with(tool::StemFlip, 2, 1, 4, 8)},
                  {"a note erased", erasing(tool::Quarter, 1, 1, 70, 6)},
                  {"a breve", with(tool::Breve, 4, 1, 10, 6)},
                  {"a thirty-second", with(tool::ThirtySecond, 3, 2, 10, 4)},
                  {"a sixty-fourth", with(tool::SixtyFourth, 3, 2, 30, 6)},
                  {"a hundred-twenty-eighth", with(tool::HundredTwentyEighth, 3, 2, 50, 8)},
                  {"an eighth rest", with(tool::RestEighth, 4, 2, 10, 4)},
                  {"a sixteenth rest", with(tool::RestSixteenth, 4, 2, 40, 4)},
                  {"a whole rest", with(tool::RestWhole, 1, 2, 40, 4)},
                  {"a natural", with(tool::AccidentalNatural, 2, 1, 4, 8)},
                  {"a double sharp", with(tool::AccidentalDoubleSharp, 3, 1, 10, 4)},
                  {"a double flat", with(tool::AccidentalDoubleFlat, 3, 2, 10, 4)},
                  {"a note of a chord", with(tool::ChordNote, 3, 1, 10, 8)},
                  {"an enharmony", with(tool::Enharmony, 3, 1, 10, 4)},
                  {"a beam broken", with(tool::BeamBreak, 3, 2, 30, 6)},
                  {"a stem lengthened",
                   [&] {
                       // A step with a drag is written out, because with() only clicks. The press
                       // is on the sixteenth entered at (4, 8), whose stem this tool changes.
                       pal->set_tool(tool::StemLength, 0);
                       press(2, 1, 4, 8).move(0, -6).release();
                   }},
                  {"a rest erased", erasing(tool::RestQuarter, 2, 2, 10, 4)},
                  {"the eraser on a note", with(tool::Eraser, 3, 2, 30, 6)},
                  {"a quarter dragged down",
                   [&] {
                       pal->set_tool(tool::Quarter, 0);
                       press(1, 1, 4, 2).move(0, 6).release();
                   }},
                  {"a half note in the second staff", with(tool::Half, 1, 2, 10, 6)},
              });
    run.group("the lyrics",
              {
                  {"a syllable typed under a note",
                   [&] {
                       // The trailing parentheses run the press at once. It opens the syllable of
                       // the first note for typing, and the text entry stays open over the
                       // following steps.
                       on_first_note(tool::Lyrics, 1, 1)();
                       type("la");
                       ASSERT_FALSE(syllables(1, 1).empty());
                       EXPECT_EQ(syllables(1, 1).front(), "la");
                   }},
                  {"Tab to the next syllable, typed",
                   [&] {
                       // Nothing is pressed here: the key acts on the syllable the step before
                       // left open. Any step put between the two that presses elsewhere would
                       // change what Tab starts from.
                       type(kKeyTab);
                       type("li");
                   }},
                  {"Shift+Tab back a syllable, typed",
                   [&] {
                       // Going back leaves the old text in place with the caret at its end, so
                       // "la" with an x typed becomes "lax", and "li" under the next note is
                       // untouched. The size is asserted before the second entry is read.
                       type(kKeyTab, EvfShift);
                       type("x");
                       ASSERT_GE(syllables(1, 1).size(), 2u);
                       EXPECT_EQ(syllables(1, 1)[0], "lax") << "back on the first syllable";
                       EXPECT_EQ(syllables(1, 1)[1], "li");
                   }},
                  {"a syllable shortened",
                   [&] {
                       type(kKeyBackspace);
                       type(kKeyBackspace);
                   }},
              });
    run.group("the chord symbols",
              {
                  {"a chord symbol placed",
                   [&] {
                       with(tool::ChordSymbol, 2, 1, 80, -10)();
                       EXPECT_EQ(items<CChordUse>(2, 1).size(), 1u);
                   }},
                  {"the chord symbol dragged up",
                   [&] {
                       // on_symbol reads the symbol's place again at each call, so the steps after
                       // this drag still hit it without knowing how far it moved.
                       pal->set_tool(tool::ChordSymbol, 0);
                       on_symbol(2, 1).move(0, -4).release();
                   }},
                  {"a second chord symbol", with(tool::ChordSymbol, 4, 1, 40, -10)},
                  {"the second chord symbol's dialog opened by a double click and cancelled",
                   [&] {
                       pal->set_tool(tool::ChordSymbol, 0);
                       // Paints left from earlier are cleared first, so what the chooser paints
                       // comes from the two presses of this step. The chooser is exchanged for the
                       // length of the double click only, and the one that accepts is put back
                       // before the expectations. A cancelled dialog must leave the symbol that
                       // was there: neither a second one nor none.
                       pump();
                       g_painted = editor->up->hwnd;
                       g_cancelled = 0;
                       chord_services.choose_chord = painted_then_cancelled;
                       on_symbol(4, 1).release();
                       on_symbol(4, 1).release();
                       chord_services.choose_chord = chosen_d;
                       EXPECT_EQ(g_cancelled, 1) << "the double click opened the dialog";
                       EXPECT_EQ(items<CChordUse>(4, 1).size(), 1u);
                   }},
                  {"the chord symbol erased",
                   [&] {
                       pal->set_tool(tool::ChordSymbol, 0);
                       // The press picks the symbol and Backspace then erases it. The key acts on
                       // what was last pressed, so the two cannot be swapped.
                       on_symbol(2, 1).release();
                       type(kKeyBackspace);
                       EXPECT_TRUE(items<CChordUse>(2, 1).empty());
                   }},
              });
    run.group("the tuplets",
              {
                  {"a tuplet bracket", with(tool::Tuplet, 3, 2, 10, 4)},
              });
    run.group("the step cursor",
              {
                  {"the step cursor on, placed in a measure",
                   [&] {
                       // The same call switches the step cursor on and, two steps later, off. The
                       // asserts on `curseur` pin both states, since a call without effect would
                       // leave all that follows with the cursor the wrong way round.
                       pal->choisir_outil(tool::StepCursor);
                       ASSERT_EQ(score->d->curseur, 1);
                       click(2, 1, 40, 4);
                   }},
                  {"a note typed at the step cursor", [&] { type('3'); }},
                  {"the step cursor off",
                   [&] {
                       pal->choisir_outil(tool::StepCursor);
                       ASSERT_EQ(score->d->curseur, 0);
                   }},
              });
    run.group("the short rests",
              {
                  {"a breve rest", with(tool::RestBreve, 4, 2, 60, 4)},
                  {"a thirty-second rest", with(tool::RestThirtySecond, 1, 2, 70, 4)},
                  {"a sixty-fourth rest", with(tool::RestSixtyFourth, 1, 2, 80, 4)},
                  {"a hundred-twenty-eighth rest", with(tool::RestHundredTwentyEighth, 1, 2, 90, 4)},
              });
    run.group("the tie and the note head",
              {
                  {"a tie from a note", on_first_note(tool::Tie, 2, 1)},
                  {"a note head changed", on_first_note(tool::NoteHead, 3, 1)},
              });
    run.group("the clef, key and time signature dialogs",
              {
                  {"a C clef at a measure's start",
                   [&] {
                       with(tool::Clef, 2, 2, 70, 12)();
                       EXPECT_FALSE(items<CClef>(2, 2).empty());
                   }},
                  {"a key of two sharps",
                   [&] {
                       with(tool::KeySignature, 3, 1, 60, 12)();
                       EXPECT_FALSE(items<CKeySig>(3, 1).empty());
                   }},
                  {"a time signature of three quarters",
                   [&] {
                       with(tool::TimeSignature, 4, 1, 60, 12)();
                       EXPECT_FALSE(items<CTimeSig>(4, 1).empty());
                   }},
              });
    run.group("the pointer and the redraw tool",
              {
                  {"the pointer on a note", with(tool::Pointer, 1, 1, 4, 2)},
                  {"the whole score redrawn", [&] { pal->choisir_outil(tool::RedrawAll); }},
                  {"the editing marks shown",
                   [&] {
                       pal->choisir_outil(tool::EditingMarks);
                       ASSERT_NE(pal->get_reperes_tool(), 0);
                   }},
                  {"the editing marks put away",
                   [&] {
                       pal->choisir_outil(tool::EditingMarks);
                       ASSERT_EQ(pal->get_reperes_tool(), 0);
                   }},
              });
    // The symbol tools work from the definitions in the program's palettes, so these are read
    // before the first of them is used. An ASSERT inside the helper would leave only the helper;
    // the wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(read_program_palettes());
    run.group("the symbols: articulations, dynamics, slurs, tempo",
              {
                  {"a staccato on a note", on_first_note(kStaccato, 1, 1)},
                  {"an accent on a note", on_first_note(kAccent, 2, 1)},
                  {"a fermata on a note", on_first_note(kFermata, 3, 1)},
                  {"a dynamic under a note", on_first_note(kPiano, 1, 2)},
                  {"a crescendo under the staff", with(kCrescendo, 4, 2, 20, 36)},
                  {"a slur above a measure",
                   [&] {
                       with(kSlur, 2, 2, 20, -10)();
                       EXPECT_EQ(symbols(2, 2).size(), 1u);
                   }},
                  {"the slur bent by its middle point",
                   [&] {
                       // The press aims at the top of the curve placed by the step before, 20
                       // units right of its start and 6 above it. The slur tool is still chosen,
                       // so a press that missed the curve would enter another slur; the count of 1
                       // tells the two apart.
                       pal->set_tool(kSlur, 0);
                       press(2, 2, 40, -16).move(0, -6).release();
                       EXPECT_EQ(symbols(2, 2).size(), 1u) << "bent, not a second slur";
                   }},
                  {"a tempo mark above a measure",
                   [&] {
                       // Its definition places it where pressed along the staff, and at its own
                       // height, here 22 units over the second staff, in the gap under the first.
                       with(tool::TempoQuarter, 3, 2, 20, -20)();
                       EXPECT_EQ(tempo_marks(3), 1u);
                       Definition* def = pal->get_definition(tool::TempoQuarter);
                       ASSERT_NE(def, nullptr);
                       ASSERT_EQ(symbols(3, 2).size(), 1u) << "in the pressed measure";
                       CSymbol* mark = symbols(3, 2).front();
                       // Parameter 1 is the place along the staff and follows the press, 20.
                       // Parameter 2 is the height and comes from the definition, whatever height
                       // was pressed.
                       EXPECT_EQ(mark->get_local_param(def, 1), 20);
                       EXPECT_EQ(mark->get_local_param(def, 2), def->dy);
                   }},
                  {"the tempo mark erased",
                   [&] {
                       // The mark is looked up again, as the step before kept no pointer to it. It
                       // stands at 20 along the staff, so the press below falls at 40, and the
                       // count over both staves must drop to 0.
                       Definition* def = pal->get_definition(tool::TempoQuarter);
                       ASSERT_EQ(symbols(3, 2).size(), 1u);
                       CSymbol* mark = symbols(3, 2).front();
                       pal->set_tool(tool::Eraser, 0);
                       // In the middle of its "= 100", over its origin.
                       click(3, 2, mark->get_local_param(def, 1) + 20, mark->get_local_param(def, 2) - 5);
                       EXPECT_EQ(tempo_marks(3), 0u);
                   }},
              });
    run.group("the text tool",
              {
                  {"a text block made in a measure",
                   [&] {
                       with(tool::Text, 3, 1, 60, 40)();
                       ASSERT_EQ(items<CTextBloc>(3, 1).size(), 1u);
                   }},
                  {"the text block moved",
                   [&] {
                       const CTextBloc* t = items<CTextBloc>(3, 1).front();
                       // The position is copied before the drag, because `t` points at the block
                       // being moved and its own x would change with it.
                       const short x = t->x;
                       press(3, 1, t->x + 4, t->y + 4).move(15, 5).release();
                       EXPECT_NE(items<CTextBloc>(3, 1).front()->x, x);
                   }},
                  {"the text block's text made longer by a double click",
                   [&] {
                       const CTextBloc* t = items<CTextBloc>(3, 1).front();
                       g_text = "Allegro ma non troppo";
                       click(3, 1, t->x + 4, t->y + 4);
                       click(3, 1, t->x + 4, t->y + 4);
                       g_text = "Allegro";
                       EXPECT_STREQ(items<CTextBloc>(3, 1).front()->text.get(), "Allegro ma non troppo");
                   }},
                  {"the text block erased",
                   [&] {
                       const CTextBloc* t = items<CTextBloc>(3, 1).front();
                       pal->set_tool(tool::Eraser, 0);
                       click(3, 1, t->x + 4, t->y + 4);
                       EXPECT_TRUE(items<CTextBloc>(3, 1).empty());
                   }},
              });
    run.group("the library markers",
              {
                  {"a label dragged onto the next measure",
                   [&] {
                       pal->set_tool(tool::LibraryMarker, 0);
                       const platform::Point from = library_label_point(1, 3, 1);
                       // Gestures on labels work in screen points and pixels, not in score units.
                       // The height of the press is kept and only the distance across, from the
                       // label to a point in measure 2, is used.
                       Gesture(this, from, 0).move_px(screen_point(panel_point(2, 3, 75, 12)).x - from.x, 0).release();
                       EXPECT_EQ(marked(2), 1);
                   }},
                  {"a label moved with Ctrl two measures on",
                   [&] {
                       pal->set_tool(tool::LibraryMarker, 0);
                       const platform::Point from = library_label_point(1, 3, 2);
                       const platform::Point to = screen_point(panel_point(3, 3, 75, 12));
                       Gesture(this, from, EvfCtrl).move_px(to.x - from.x, to.y - from.y).release();
                       // Measure 1 began with two marks. After this drag and the one before it,
                       // one is left there, and measures 2 and 3 have one each.
                       EXPECT_EQ(marked(1), 1);
                       EXPECT_EQ(marked(3), 1);
                   }},
                  {"a label erased",
                   [&] {
                       pal->set_tool(tool::Eraser, 0);
                       Gesture(this, library_label_point(2, 3, 1), 0).release();
                       EXPECT_EQ(marked(2), 0);
                   }},
              });
    run.group("the selection",
              {
                  {"a measure selected", with(tool::Selection, 2, 1, 40, 3)},
                  {"a block selected with Shift",
                   [&] {
                       // Shift stretches the selection made by the step before: from measure 2 of
                       // the first staff to measure 3 of the second.
                       pal->set_tool(tool::Selection, 0);
                       click(3, 2, 40, 3, EvfShift);
                   }},
                  {"a row selected from the left of the staff", with(tool::Selection, 1, 2, -30, 3)},
                  {"the selection cleared between the staves", with(tool::Selection, 2, 1, 40, 45)},
              });
    run.group("the measure tool",
              {
                  {"a bar line dragged right",
                   [&] {
                       pal->set_tool(tool::Measure, 0);
                       // The width is kept from before the drag, since the measure's own field
                       // changes under it. The press is 5 units inside the right edge, near enough
                       // to take the bar line.
                       const short width = at_measure(2, 1)->width;
                       press(2, 1, width - 5, 12).move_px(30, 0).release();
                       EXPECT_GT(at_measure(2, 1)->width, width);
                   }},
                  {"the bar line dragged back with Ctrl",
                   [&] {
                       pal->set_tool(tool::Measure, 0);
                       // The width is read again because the bar line has moved since. It goes
                       // back 20 of the 30 pixels it was dragged.
                       press(2, 1, at_measure(2, 1)->width - 5, 12, EvfCtrl).move_px(-20, 0).release();
                   }},
              });
    run.group("the repeat tool", {{"measures 2 to 3 repeated by its dialog", with(tool::Repeat, 3, 2, 20, 10)}});
    // The tool for a voice is VoiceNone plus the voice's number. VoiceHide works both ways:
    // pressed once it hides the note, pressed again it shows it, so the two steps must stay a
    // pair. The last step undoes the first one.
    run.group("the voices",
              {
                  {"a note put in voice 2", on_first_note((short)(tool::VoiceNone + 2), 1, 1)},
                  {"a note hidden", on_first_note(tool::VoiceHide, 2, 1)},
                  {"the note shown again", on_first_note(tool::VoiceHide, 2, 1)},
                  {"the note put back in no voice", on_first_note(tool::VoiceNone, 1, 1)},
              });
    run.group("the accidental's place",
              {
                  {"a sharp on the breve", on_first_note(tool::AccidentalRaise, 4, 1)},
                  {"the sharp dragged left",
                   [&] {
                       CNote* n = first_note(4, 1);
                       ASSERT_NE(n, nullptr);
                       // `dax` is the accidental's distance from its note, negative to the left.
                       // With a `dax` of -8 the press falls 11 left of the note and the drag
                       // leaves -12. Only the accidental moves, by exactly the 4 units dragged.
                       const short dax = n->dax;
                       pal->set_tool(tool::AccidentalMove, 0);
                       press(4, 1, n->x + n->dax - 3, n->y - 1).move(-4, 0).release();
                       EXPECT_EQ(n->dax, dax - 4);
                   }},
              });
    run.group("the lyrics lines and spacing",
              {
                  {"an extender typed after a syllable",
                   [&] {
                       on_first_note(tool::Lyrics, 1, 1)();
                       type('_');
                       ASSERT_NE(first_syllable(1, 1), nullptr);
                       // A length of -1 means that the verse has no extender. The underscore gives
                       // it one, which the next step needs in order to have a handle to drag.
                       EXPECT_NE(first_syllable(1, 1)->l[0], -1);
                   }},
                  {"the extender dragged longer",
                   [&] {
                       CLyrics* l = first_syllable(1, 1);
                       ASSERT_NE(l, nullptr);
                       const short before = l->l[0];
                       pal->set_tool(tool::LyricsSpacingWide, 0);
                       on_extender_end(1, 1, l).move(12, 0).release();
                       EXPECT_GT(l->l[0], before);
                   }},
                  {"a hyphen typed after the syllable",
                   [&] {
                       on_first_note(tool::Lyrics, 1, 1)();
                       type('-');
                   }},
                  {"the syllable's verse moved down alone",
                   [&] {
                       CLyrics* l = first_syllable(1, 1);
                       ASSERT_NE(l, nullptr);
                       const short y = l->y[0];
                       pal->set_tool(tool::LyricsSpacingNarrow, 0);
                       // A verse stands 24 units plus its own offset below the top line; 3 less
                       // puts the press on the letters. With an offset of 20 that is 41. Shift
                       // with Ctrl moves this syllable's verse alone, while Ctrl by itself, in the
                       // next step, moves the verse along the whole staff.
                       press(1, 1, l->x, 24 + l->y[0] - 3, EvfShift | EvfCtrl).move(0, 6).release();
                       EXPECT_GT(l->y[0], y);
                   }},
                  {"the verse of the whole staff moved up",
                   [&] {
                       CLyrics* l = first_syllable(1, 1);
                       ASSERT_NE(l, nullptr);
                       pal->set_tool(tool::LyricsSpacingNarrow, 0);
                       press(1, 1, l->x, 24 + l->y[0] - 3, EvfCtrl).move(0, -3).release();
                   }},
              });
    run.group("the page view and the layout tool",
              {
                  {"the page view",
                   [&] {
                       // The pages are made before the view is switched, so there is a first page
                       // for it to show. `cur_pag` tells the two views apart: the page shown in
                       // the page view, 0 in the linear one.
                       build_pages(score->d, 2, 2);
                       view_as(2);
                       ASSERT_EQ(score->d->cur_pag, 1);
                   }},
                  {"one measure on the first system", with(tool::Layout, 1, 1, 40, 12)},
                  {"the linear view again",
                   [&] {
                       view_as(1);
                       ASSERT_EQ(score->d->cur_pag, 0);
                   }},
              });
    run.group("windows over the score",
              {
                  {"a panel shown over the score",
                   [&] {
                       panel = std::make_unique<CWindow>(WinTopmost | WinSysMenu);
                       // The four numbers are the corners, so the panel is 320 by 180. The next
                       // step shifts it by 180 and 110, which leaves 140 by 70 of the old place
                       // covered; the rest of that place has to be painted again by the score,
                       // though nothing in the score has changed.
                       panel->set_rect(200, 150, 520, 330);
                       panel->show();
                   }},
                  {"the panel moved", [&] { panel->set_rect(380, 260, 700, 440); }},
                  {"the panel hidden", [&] { panel->hide(); }},
                  {"the panel shown again", [&] { panel->show(); }},
                  {"the panel closed", [&] { panel.reset(); }},
                  {"the accompaniment mixer shown",
                   [&] {
                       mixer = std::make_unique<CDialog>("MISC", "Brindlecot.res", kMixerDialog, default_dialog_handler,
                                                         WinSysMenu);
                       mixer->show();
                       // Without this assert a dialog that never appeared would let the following
                       // steps pass, as hiding or closing it would change nothing on the screen.
                       ASSERT_TRUE(mixer->hwnd && mixer->vis) << "the mixer is shown";
                   }},
                  {"the accompaniment mixer hidden", [&] { mixer->hide(); }},
                  {"the percussion window shown",
                   [&] {
                       percussion = std::make_unique<CDialog>("MISC", "Brindlecot.res", kPercussionDialog,
                                                              default_dialog_handler, WinSysMenu);
                       percussion->show();
                       ASSERT_TRUE(percussion->hwnd && percussion->vis) << "the percussion window is shown";
                   }},
                  {"the percussion window moved",
                   [&] {
                       const platform::Rect r = wm->window_rect(percussion->hwnd);
                       // The window is moved through the window manager, where the panel above was
                       // moved by its own set_rect. All four edges shift by the same amounts, so
                       // the size stays.
                       wm->set_window_rect(percussion->hwnd, {r.left + 90, r.top + 70, r.right + 90, r.bottom + 70});
                   }},
                  {"the percussion window hidden", [&] { percussion->hide(); }},
                  {"the percussion window shown again", [&] { percussion->show(); }},
                  {"the percussion window closed", [&] { percussion.reset(); }},
                  {"the accompaniment mixer shown again and closed",
                   [&] {
                       mixer->show();
                       // The mixer is destroyed while still visible, without a hide before it, so
                       // closing alone has to uncover the score.
                       mixer.reset();
                   }},
              });
    run.group("a dialog",
              {
                  {"a dialog opened over the score",
                   [&] {
                       // Read from the shipped program folder: a dialog whose description is
                       // not found is never shown.
                       const std::string previous = platform::current_directory();
                       ASSERT_TRUE(platform::set_current_directory(build_data_dir()));
                       dialog =
                           std::make_unique<CDialog>("MISC", "MUSIC.RES", kPaletteDialog, default_dialog_handler, 0);
                       // The current folder belongs to the whole process. The constructor has read
                       // the description by now, so the folder is put back at once, before
                       // anything else can depend on it.
                       platform::set_current_directory(previous);
                       // One step of its loop: a message of no meaning lets it show and come back.
                       platform::Message nothing;
                       nothing.kind = platform::MessageKind::User;
                       nothing.window = dialog->hwnd;
                       // Posted before the loop is entered, so run_modal finds something to return
                       // for instead of waiting. The dialog stays open after it: the comparison is
                       // made with it over the score, and closing it is a step of its own.
                       wm->post_message(nothing);
                       Event ev;
                       ASSERT_EQ(dialog->run_modal(&ev), 1);
                   }},
                  {"the dialog closed", [&] { dialog.reset(); }},
              });
    // A lower bound, not the exact number, so steps can be added freely while a run cut short is
    // still noticed.
    EXPECT_GE(run.steps(), 40);
    EXPECT_TRUE(write_screen_picture(*wm, "redraw/after_the_run.png"));
}

// The page count the position panel shows follows a layout made again after an ordinary edit:
// a verse dragged down onto the staff under it lays the pages out again from the first, and the
// pages the bench cut (one system a page) become what the page holds. The panel reads the new
// count at once, as the layout tool's own change of pages does.
TEST_F(RedrawOracle, APageCountChangedByALayoutAfterAnEditShowsInThePositionPanel)
{
    make_score(2, 3);
    open(1000, 600);
    Document* d = score->d;
    // Justification is switched off so that notes and syllable stay where they are put and the
    // press below can be reckoned from them.
    d->sub_doc[d->cur_sub_doc].actif_just = 0;
    CLyrics* sung = score->lyric(1, 1, score->note(1, 1, 14, 2), "la");
    score->note(1, 2, 8, 2);
    build_pages(d, 1, 1);
    view_as(2);
    pump();
    ASSERT_EQ(d->cur_pag, 1);
    // The count before the drag is kept to compare with. If it were 3, the panel would have to
    // read "P-1/3" here.
    const short pages = d->tot_pag;
    ASSERT_EQ(check_redraw(*wm, "redraw_pages/start").differing, 0u);
    ASSERT_EQ(editor->shown_position, "P-1/" + std::to_string(pages));
    pal->set_tool(tool::LyricsSpacingNarrow, 0);
    press(1, 1, sung->x, 24 + sung->y[0] - 3, EvfShift | EvfCtrl).move(0, 40).release();
    pump();
    // This is a condition of the test more than its result: with an unchanged count, a panel that
    // was never refreshed would still show the right text and the last expectation would prove
    // nothing.
    ASSERT_NE(d->tot_pag, pages) << "the layout made again changed the page count";
    const RedrawCheck c = check_redraw(*wm, "redraw_pages/after_the_drag");
    EXPECT_EQ(c.differing, 0u) << c.describe();
    // The text is built from the document as it is now, including the current page, which the new
    // layout is free to change as well.
    EXPECT_EQ(editor->shown_position, "P-" + std::to_string(d->cur_pag) + "/" + std::to_string(d->tot_pag));
}

// The oracle sees a drawing that bypassed the paint: pixels put on the panel's window and shown
// without asking for a paint differ from the panel repainted.
TEST_F(RedrawOracle, SeesPixelsLeftOutsideAPaint)
{
    make_score(1, 2);
    open(600, 300);
    pump();
    // The buffer gives access to the window's own pixels: the writes below land on the panel
    // itself. The height is checked so that the rows written, 20 to 29, lie inside it.
    const platform::PixelBuffer pixels = wm->pixels(editor->up->hwnd);
    ASSERT_GT(pixels.height, 40);
    for (int32_t y = 20; y < 30; y++)
        for (int32_t x = 20; x < 30; x++) pixels.row(y)[x] = platform::opaque(0x808080);
    // Flushing shows the square without marking it as needing paint, which is just the mistake the
    // oracle has to catch. The right and bottom edges are exclusive, matching the loops.
    wm->flush(editor->up->hwnd, {20, 20, 30, 30});
    const RedrawCheck c = check_redraw(*wm, "redraw/ghost");
    // Ten rows of ten pixels give 100: every grey pixel is counted, and nothing outside the
    // square. The check itself repaints the screen, so the second one starts from a clean picture
    // and finds no difference.
    EXPECT_EQ(c.differing, 100u) << c.describe();
    EXPECT_EQ(check_redraw(*wm).differing, 0u) << "repainted, it is gone";
}

}  // namespace
