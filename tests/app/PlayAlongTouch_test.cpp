// Touch play in the play-along view of a real library score: mouse presses, slides and releases
// on the score panel become touches of its measures, the player takes the queued window at its
// next period, a touch off the page stops it, and the mouse does nothing while a tablet is in
// use or an editing tool is taken. The soloists keep the instrument and the effects the panels
// give them across a play of the score, a score opened again shows its own instrument, the
// instruments panel lists the instruments of the synthesizer model the MIDI configuration chose,
// and a play of the score replays the band's volumes at the accompaniment level.
#include "PlayAlongProgram.h"
#include "TuneInPlayAlong.h"
#include "support/WaitUntil.h"

#include "app/DocumentLifeCycle.h"
#include "app/FavouriteInstruments.h"
#include "app/FloatingPanels.h"
#include "app/MenuCommands.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "midi/CMidi.h"
#include "midi/MidiExport.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreEditCommands.h"
#include "layout/UtilitairesPartition.h"
#include "app/OpenDocument.h"
#include "app/OptionFiles.h"
#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CPrinter.h"
#include "framework/CSlider.h"
#include "framework/CString.h"
#include "framework/CUserPanel.h"
#include "framework/HeadlessInput.h"
#include "framework/WindowLookup.h"
#include "framework/Startup.h"
#include "platform/MidiClock.h"
#include "platform/MidiTestDevices.h"
#include "platform/PixelBuffer.h"
#include "platform/WindowManager.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/Piste.h"
#include "score/ScoreItems.h"
#include "score/Synthe.h"
#include "support/DialogSteps.h"
#include "app/StyleArrangement.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"

namespace {

// The score tool palette.
constexpr short kScorePalette = 16;

class PlayAlongTouch : public TuneInPlayAlong {
protected:
    void SetUp() override
    {
        TuneInPlayAlong::SetUp();
        if (HasFatalFailure()) return;
        v->activer_jeu_bcot(1);
    }
    void TearDown() override
    {
        if (midi) {
            if (v) v->stop_player();
            application->midi = nullptr;
            midi.reset();
        }
        TuneInPlayAlong::TearDown();
    }
    // Sends a mouse event at a point of column c of staff 1, `part` of the way through its notes.
    short mouse(short type, short c, double part, short flags = EvfLeft)
    {
        CMeasure* m = mesure_maitre(doc, c, 1);
        EXPECT_NE(m, nullptr);
        Event e;
        e.type = type;
        e.flags = flags;
        const double x = m->x + m->front + 1 + part * (m->width - m->front - 2);
        e.x = (short)(x * v->scalex - v->ox);
        e.y = (short)((m->y + 2) * v->scaley - v->oy);
        return bcot_proc(v->up, &e);
    }
    std::unique_ptr<CMidi> midi;
};

TEST_F(PlayAlongTouch, APressTouchesTheMeasureAndThePlayerTakesItsWindow)
{
    ASSERT_EQ(mouse(EvPress, 2, 0.1), 1);
    EXPECT_EQ(v->play.touch, 1);
    EXPECT_EQ(v->play.msol, 2);
    EXPECT_EQ(v->play.psol, 1);
    const CMeasure* m2 = mesure_maitre(doc, 2, 1);
    EXPECT_GE(v->play.tsol, m2->start_time);
    EXPECT_LT(v->play.tsol, m2->start_time + m2->length);
    EXPECT_EQ(v->play.next_macc, 2);
    EXPECT_EQ(v->play.next_start_acc, m2->start_time);
    EXPECT_EQ(v->play.next_stop_acc, m2->start_time + m2->length);
    EXPECT_GT(v->play.syscur, 0) << "nothing played: the system is current at once";
    v->work();
    EXPECT_EQ(v->play.macc, 2);
    EXPECT_EQ(v->play.start_acc, m2->start_time);
    EXPECT_EQ(v->play.next_stop_acc, 0) << "the queue was taken";

    // A slide to the next measure queues it while the first goes on; the release leaves the
    // accompaniment playing.
    ASSERT_EQ(mouse(EvMove, 3, 0.1), 1);
    EXPECT_EQ(v->play.msol, 3);
    EXPECT_EQ(v->play.next_macc, 3);
    v->work();
    EXPECT_EQ(v->play.macc, 2) << "switched only at the window's end";
    ASSERT_EQ(mouse(EvRelease, 3, 0.1), 1);
    EXPECT_EQ(v->play.touch, 0);
    EXPECT_EQ(v->play.macc, 2);

    // A touch off the page stops it all.
    v->play.touch = 1;
    v->localiser(-100, -100);
    EXPECT_EQ(v->play.msol, 0);
    EXPECT_EQ(v->play.macc, 0);
    EXPECT_EQ(v->play.stop_acc, 0);
}

// The score exported as a MIDI file, its repeat written out, plays in the view as before: a
// press in each measure touches that measure's own notes, from the start the view gave it.
TEST_F(PlayAlongTouch, AfterAnExportWithARepeatEachMeasurePlaysItsOwnNotes)
{
    constexpr short kColumns = 4;
    // Column 2 sends play back to column 1 once.
    CRepeat* r = new CRepeat;
    r->next[1] = 1;
    mesure_maitre(doc, 2, 1)->add(r);
    std::vector<int32_t> starts;
    for (short c = 1; c <= kColumns; c++) starts.push_back(mesure_maitre(doc, c, 1)->start_time);
    const std::string out = home / "exported.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(doc, out.c_str(), 3, &why), 1) << (why ? why : "");
    for (short c = 1; c <= kColumns; c++) {
        SCOPED_TRACE(c);
        const int32_t start = starts[(size_t)c - 1];
        ASSERT_EQ(mouse(EvPress, c, 0.1), 1);
        EXPECT_EQ(v->play.msol, c);
        EXPECT_GE(v->play.tsol, start);
        EXPECT_LT(v->play.tsol, start + mesure_maitre(doc, c, 1)->length);
        EXPECT_EQ(v->play.next_start_acc, start);
        ASSERT_EQ(mouse(EvRelease, c, 0.1), 1);
    }
    EXPECT_EQ(r->cur, 0) << "a play after the export takes the repeat";
}

// A press on a measure while the score plays itself acts at once: the score's playback (Space)
// ends and the measure pressed takes the clock, rather than waiting to sound when the playback
// is stopped later. Automatic play (Start) ignores touches and plays on.
TEST_F(PlayAlongTouch, APressWhileTheScorePlaysItselfActsAtOnceOrIsIgnored)
{
    constexpr short kPressed = 3;
    midi = std::make_unique<CMidi>();
    application->midi = midi.get();
    const auto manager = std::make_unique<CPlayRecordManager>();
    mpr = manager.get();
    mpr->compter = 0;
    struct Case {
        const char* what;
        bool automatic;  // Start of the effects panel, else the score's own playback
        bool plays_on;  // the playback goes on after the press
        short touched;  // the measure the press touched (0: none)
    } cases[] = {
        {"the score's playback", false, false, kPressed},
        {"automatic play", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.automatic)
            start_stop_automatic();
        else
            mpr->start_playing(1);
        ASSERT_NE(mpr->get_cur_play_mes(), 0) << "the score plays";
        ASSERT_EQ(v->play.macc, 0);
        ASSERT_EQ(mouse(EvPress, kPressed, 0.1), 1);
        EXPECT_EQ(mpr->get_cur_play_mes() != 0, c.plays_on);
        EXPECT_EQ(v->play.msol, c.touched);
        v->work();
        EXPECT_EQ(v->play.macc, c.touched) << "the player's next period takes the window";
        ASSERT_EQ(mouse(EvRelease, kPressed, 0.1), 1);
        if (v->play.jeu_auto) start_stop_automatic();
        mpr->stop_playing();
        v->cancel_play();
    }
    mpr = nullptr;
}

// The notes of the document drawn in the highlight colour.
short red_notes()
{
    short red = 0;
    for (short m = 1; doc && m <= doc->max_mes; m++)
        for (short i = 1; doc->mes[m] && i <= doc->mes[m]->total(); i++)
            if (CNote* n = doc->mes[m]->get_note_item(i); n && (n->flags & 0x100)) red++;
    return red;
}

// The player names the note it highlights by its place in its measure: a note erased before the
// one held under the finger moved it up the list, and the end of its highlight then went to the
// note after it. Delete, or a touch off the page, stops the play and leaves no note red, whatever
// was written meanwhile, and a touch again plays and highlights as before.
TEST_F(PlayAlongTouch, AStopLeavesNoNoteRedAfterTheTouchedMeasureChanged)
{
    struct Case {
        const char* what;
        bool erase_before;  // the note before the one held is erased while it sounds
        bool off_the_page;  // a touch off the page, else Delete
    };
    const Case cases[] = {
        {"Delete", false, false},
        {"Delete after an erasure", true, false},
        {"a touch off the page after an erasure", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mouse(EvPress, 1, 0.4), 1);
        v->work();  // the player's period sounds the note under the finger
        draw_queued_highlights();
        ASSERT_EQ(red_notes(), 1);
        ASSERT_EQ(mouse(EvRelease, 1, 0.4), 1);
        v->work();
        draw_queued_highlights();
        CDataObject* erased = nullptr;
        if (c.erase_before) {
            CMeasure* m = mesure_maitre(doc, 1, 1);
            short first = 0;
            for (short i = 1; i <= m->total() && !first; i++)
                if (m->get_note_item(i)) first = i;
            ASSERT_GT(first, 0);
            ASSERT_EQ(m->get_note_item(first)->flags & 0x100, 0) << "the note held is a later one";
            erased = m->get_item(first);
            m->remove(first);
        }
        if (c.off_the_page) {
            v->play.touch = 1;
            v->localiser(-100, -100);
            v->play.touch = 0;
        } else {
            v->cancel_play();
        }
        v->work();  // the player's period ends the notes it held
        draw_queued_highlights();
        EXPECT_EQ(red_notes(), 0);
        if (erased) mesure_maitre(doc, 1, 1)->insert(erased, 1);
        v->work();
        draw_queued_highlights();
    }
}

TEST_F(PlayAlongTouch, TheMouseDoesNothingWhileATabletIsInUse)
{
    param[parameter::MouseInsteadOfTablet] = 0;
    EXPECT_EQ(mouse(EvPress, 2, 0.1), 1) << "consumed";
    EXPECT_EQ(v->play.touch, 0);
    EXPECT_EQ(v->play.msol, 0);
    EXPECT_EQ(v->play.next_stop_acc, 0);
}

TEST_F(PlayAlongTouch, AnEditingToolHandsThePressToTheScoreEditor)
{
    ASSERT_NE(pal, nullptr);
    ASSERT_TRUE(pal->is_palette_open(kScorePalette)) << "the palettes float over the view";
    pal->set_tool(tool::Quarter, 0);
    mouse(EvPress, 2, 0.1);
    EXPECT_EQ(v->play.touch, 0);
    EXPECT_EQ(v->play.msol, 0);
    pal->set_tool(tool::Pointer, 0);
    mouse(EvPress, 2, 0.1);
    EXPECT_EQ(v->play.msol, 2) << "the pointer plays";
    mouse(EvRelease, 2, 0.1);
}

// With the score palette closed no tool edits: the tool chosen last is out of sight and a
// touch plays.
TEST_F(PlayAlongTouch, WithTheScorePaletteClosedAnEditingToolPlays)
{
    ASSERT_NE(pal, nullptr);
    pal->set_tool(tool::Quarter, 0);
    pal->fermer_palette(kScorePalette);
    ASSERT_FALSE(pal->is_palette_open(kScorePalette));
    const short notes = mesure_maitre(doc, 2, 1)->total();
    mouse(EvPress, 2, 0.1);
    EXPECT_EQ(v->play.touch, 1);
    EXPECT_EQ(v->play.msol, 2);
    EXPECT_EQ(mesure_maitre(doc, 2, 1)->total(), notes) << "no note written";
    mouse(EvRelease, 2, 0.1);
    pal->ouvrir_palette(kScorePalette);
    mouse(EvPress, 3, 0.1);
    EXPECT_EQ(v->play.msol, 2) << "shown again, the palette's tool edits";
}

TEST_F(PlayAlongTouch, ThePlayerRunsOnTheTimerWhileTheDocumentIsOpen)
{
    v->start_player();
    ASSERT_TRUE(v->player_registered);
    ASSERT_EQ(mouse(EvPress, 1, 0.1), 1);
    // The timer takes the queued window within a few periods.
    EXPECT_TRUE(wait_until([&] { return v->play.macc.load() == 1; })) << "the timer takes the touched window";
    ASSERT_EQ(mouse(EvRelease, 1, 0.1), 1);
}

// The screen as it stands, without painting what waits to be painted.
std::vector<uint32_t> screen_now(platform::WindowManager& wm)
{
    const platform::Point size = wm.screen_size();
    std::vector<uint32_t> pixels((size_t)size.x * size.y, 0xFF000000u);
    platform::PixelBuffer screen{size.x, size.y, size.x * 4, pixels.data()};
    wm.compose(screen, {0, 0, size.x, size.y});
    return pixels;
}

// The player on the timer's thread draws nothing: the indicator it asks for, once it takes the
// touched measure's window, stays undrawn until the program's thread takes its requests, and is
// then drawn in that measure.
TEST_F(PlayAlongTouch, TheIndicatorTheTimerAsksForIsDrawnByTheProgramsThread)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    ASSERT_NE(wm, nullptr);
    midi = std::make_unique<CMidi>();
    application->timer.between_ticks([&] { application->midi = midi.get(); });
    v->effacer_indic(true);
    v->indic_edit = 0;
    v->start_player();
    ASSERT_TRUE(v->player_registered);
    const uint32_t seq = v->play.indic_seq.load();
    ASSERT_EQ(mouse(EvPress, 2, 0.5), 1);
    const std::vector<uint32_t> touched = screen_now(*wm);
    ASSERT_TRUE(wait_until([&] { return v->play.macc.load() == 2 && v->play.indic_seq.load() != seq; }))
        << "the timer takes the measure's window and asks for the indicator";
    EXPECT_EQ(v->indic_edit, 0);
    EXPECT_TRUE(screen_now(*wm) == touched) << "nothing drawn off the program's thread";

    v->take_player_requests();
    EXPECT_EQ(v->indic_edit, 1);
    const CMeasure* m2 = mesure_maitre(doc, 2, 1);
    EXPECT_GE(v->indic_edit_x, m2->x);
    EXPECT_LE(v->indic_edit_x, m2->x + m2->width);
    EXPECT_FALSE(screen_now(*wm) == touched) << "the indicator drawn";
    ASSERT_EQ(mouse(EvRelease, 2, 0.5), 1);
}

// The pen in the relative mode moves the pointer by its own moves; past the right end of a
// staff line the pointer goes on at the start of the next line; the touch is where the pointer
// is. The pointer is the headless window system's.
TEST_F(PlayAlongTouch, TheRelativePenMovesThePointerOnToTheNextLine)
{
    param[parameter::MouseInsteadOfTablet] = 0;
    param[parameter::RelativeTablet] = 1;
    platform::WindowManager* wm = platform::WindowManager::current();
    ASSERT_NE(wm, nullptr);
    ASSERT_GE(v->jump.size(), 4u) << "two lines at least";
    auto pen = [&](short type, int32_t tx, int32_t ty) {
        Event e;
        e.type = type;
        e.tabletx = tx;
        e.tablety = ty;
        return bcot_proc(v->up, &e);
    };
    // The screen point of a page point.
    auto screen = [&](int32_t x, int32_t y) {
        short sx = (short)(x * v->scalex - v->ox), sy = (short)(y * v->scaley - v->oy);
        v->up->local_to_global(&sx, &sy);
        return platform::Point{sx, sy};
    };
    const JumpMouse line = v->jump[1];
    const CMeasure* first = mesure_maitre(doc, 1, 1);
    ASSERT_NE(first, nullptr);
    wm->set_cursor_position(screen(line.x1 + 30, first->y + 4));
    EXPECT_EQ(pen(12, 5000, 5000), 1) << "far from the tablet: nothing moves";
    EXPECT_EQ(wm->cursor_position().x, screen(line.x1 + 30, 0).x);

    ASSERT_EQ(pen(13, 0, 0), 1);
    EXPECT_EQ(v->proxi, 1);
    pen(12, 5000, 5000);  // the anchor
    // The pointer goes twice as far across the screen as the pen across the tablet: a
    // hundredth of the tablet's width is a fiftieth of the screen's, a twentieth a tenth; a move
    // back comes back.
    struct Move {
        int32_t to;  // the pen's x
        double screen_part;  // of the screen's width, signed
    };
    for (const Move& m : {Move{5100, 1.0 / 50}, Move{5600, 1.0 / 10}, Move{5100, -1.0 / 10}}) {
        const platform::Point before = wm->cursor_position();
        pen(12, m.to, 5000);
        EXPECT_NEAR(wm->cursor_position().x - before.x, SCREEN_WIDTH * m.screen_part, 1) << m.to;
        EXPECT_EQ(wm->cursor_position().y, before.y) << m.to;
    }

    // Touching while the pen slides: the touch follows the pointer.
    ASSERT_EQ(pen(15, 5100, 5000), 1);
    EXPECT_EQ(v->play.touch, 1);
    EXPECT_EQ(v->play.msol, 1);

    // Past the line's right end: on at the start of the next line, which is touched.
    wm->set_cursor_position(screen(line.x2 + 3, first->y + 4));
    pen(12, 5100, 5000);
    const platform::Point next = screen(line.nxb, first->y + 4 + line.dyb);
    EXPECT_NEAR(wm->cursor_position().x, next.x, 2);
    EXPECT_NEAR(wm->cursor_position().y, next.y, 2);
    const CMeasure* touched = mesure_maitre(doc, v->play.msol, 1);
    ASSERT_NE(touched, nullptr);
    EXPECT_NE(touched->y, first->y) << "a measure of the next line is touched";

    // Away from the tablet the anchor is dropped.
    ASSERT_EQ(pen(18, 5100, 5000), 1);
    EXPECT_EQ(v->play.touch, 0);
    ASSERT_EQ(pen(14, 0, 0), 1);
    EXPECT_EQ(v->posx, kNoAnchor);
    param[parameter::RelativeTablet] = 0;
}

// The joystick's first two buttons step the live value that parameter 17 names: down and up.
TEST_F(PlayAlongTouch, TheJoystickButtonsStepTheChosenLiveValue)
{
    auto button = [&](short type) {
        Event e;
        e.type = type;
        return bcot_proc(v->up, &e);
    };
    param[parameter::JoystickDrives] = drives::PitchBend;
    v->controls.next_pitchbend = 50;
    EXPECT_EQ(button(25), 1);
    EXPECT_EQ(v->controls.next_pitchbend, 60);
    button(24);
    button(24);
    EXPECT_EQ(v->controls.next_pitchbend, 40);
    for (short other : {23, 26, 27}) EXPECT_EQ(button(other), 1) << "consumed: " << other;
    EXPECT_EQ(v->controls.next_pitchbend, 40);
    param[parameter::JoystickDrives] = 1;  // nothing
    button(25);
    EXPECT_EQ(v->controls.next_pitchbend, 40);
}

// A chord name dropped on a measure of a composition's page is written there and arranged; a
// drop between the staves is refused.
TEST_F(PlayAlongTouch, AChordDroppedOnAMeasureIsWrittenThere)
{
    CMeasure* m = mesure_maitre(doc, 3, 1);
    ASSERT_NE(m, nullptr);
    Event e;
    e.type = EvDropQuery;
    e.drag_type = 3;
    char name[] = "G7";
    e.drag_data = name;
    e.x = (short)((m->x + m->width / 2) * v->scalex - v->ox);
    e.y = (short)((m->y + 4) * v->scaley - v->oy);
    EXPECT_EQ(bcot_proc(v->up, &e), 1) << "a measure takes the drop";
    Event off = e;
    off.y = (short)((m->y - 40) * v->scaley - v->oy);
    EXPECT_EQ(v->drop(&off), 0) << "above the staff";
    e.type = EvDrop;
    v->drop(&e);
    bool written = false;
    for (short i = 1; i <= m->total(); i++)
        if (CTextBloc* b = m->get_textbloc_item(i))
            if (b->color == annotation::Chord && std::string(b->text.get()) == "G7") written = true;
    EXPECT_TRUE(written) << "the chord block of measure 3";
}

// The touch-play tool stands in the score tools palette; taken while the palettes edit, it
// plays the touched measures.
TEST_F(PlayAlongTouch, TheTouchPlayToolOfThePalettePlays)
{
    ASSERT_NE(pal, nullptr);
    const Palette_outil* score_tools = pal->find_palette(16);
    ASSERT_NE(score_tools, nullptr);
    bool present = false;
    for (short k = 1; k <= score_tools->tot; k++) present = present || score_tools->outil[k]->id == tool::TouchPlay;
    EXPECT_TRUE(present);
    tools_active = 1;
    pal->set_tool(tool::Quarter, 0);
    mouse(EvPress, 2, 0.1);
    EXPECT_EQ(v->play.msol, 0) << "an editing tool edits";
    pal->set_tool(tool::TouchPlay, 0);
    mouse(EvPress, 2, 0.1);
    EXPECT_EQ(v->play.msol, 2) << "the touch-play tool plays";
    mouse(EvRelease, 2, 0.1);
    tools_active = 0;
}

// The notes of the soloist's track (the track the view rebuilds from the notation).
short soloist_notes()
{
    short notes = 0;
    for (short s = 1; s <= doc->tot_piste; s++) {
        Piste* t = doc->piste[s];
        if (!t || !(doc->ins[s].in_roll & 1)) continue;
        for (short i = 1; i <= t->tot; i++) notes += is_note_on(&t->event[i], -1) ? 1 : 0;
    }
    return notes;
}

// A note written in the view with an editing tool marks the score changed; the play data stay
// as they were while the tool edits, and are rebuilt, with the new note in the soloist's track,
// at the first turn of the periodic task once the view plays again (the pointer or the
// touch-play tool taken).
TEST_F(PlayAlongTouch, ANoteWrittenInTheViewIsPlayedOnceTheViewPlaysAgain)
{
    ASSERT_NE(pal, nullptr);
    ASSERT_NE(app_hooks.periodic_task, nullptr);
    const struct {
        tool::Id back;
        short measure;
    } cases[] = {{tool::Pointer, 2}, {tool::TouchPlay, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back);
        to_be_transfered = 0;
        const short before = soloist_notes();
        ASSERT_GT(before, 0);
        // A third above the first note of the measure joins its chord.
        pal->set_tool(tool::ChordNote, 0);
        CMeasure* m = mesure_maitre(doc, c.measure, 1);
        CNote* first = nullptr;
        for (short i = 1; i <= m->total() && !first; i++) first = object_as<CNote>(m->get_item(i));
        ASSERT_NE(first, nullptr);
        Event e;
        e.flags = EvfLeft;
        e.x = (short)((m->x + first->x + 2) * v->scalex - v->ox);
        e.y = (short)((m->y + first->y - 6) * v->scaley - v->oy);
        for (short type : {EvPress, EvRelease}) {
            e.type = type;
            bcot_proc(v->up, &e);
        }
        EXPECT_EQ(doc->modif, 1);
        EXPECT_EQ(modification, 1);
        EXPECT_EQ(to_be_transfered, 1);
        app_hooks.periodic_task();
        EXPECT_EQ(to_be_transfered, 1) << "the tool still edits";
        EXPECT_EQ(soloist_notes(), before);
        pal->set_tool(c.back, 0);
        app_hooks.periodic_task();
        EXPECT_EQ(to_be_transfered, 0);
        EXPECT_EQ(soloist_notes(), before + 1) << "the soloist's track holds the new note";
    }
}

// The paper turned to landscape in "Mise en page...".
short landscape_page(const std::vector<std::string>&, PageSetupChoice* choice)
{
    choice->landscape = 1;
    return 1;
}

// The measures laid out again from the menu, with the pointer taken ("Justifier", then a
// landscape page, whose wider lines give the measures other widths) move their notes: a press on
// a note's head then plays from that note, not from the time the note's old place gave.
TEST_F(PlayAlongTouch, APressOnANotePlaysFromItAfterTheMeasuresAreLaidOutAgain)
{
    ASSERT_NE(app_hooks.periodic_task, nullptr);
    const struct {
        const char* what;
        void (*command)();
    } cases[] = {
        {"Justifier", [] { menu_handler(CMD_JUSTIFIER); }},
        {"a landscape page",
         [] {
             const PrinterDialogs saved = printer_dialogs;
             printer_dialogs.page_setup = landscape_page;
             menu_handler(108);
             printer_dialogs = saved;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<short> widths;
        for (short col = 1; col <= nombre_colonnes(); col++) widths.push_back(mesure_maitre(doc, col, 1)->width);
        c.command();
        std::vector<short> now;
        for (short col = 1; col <= nombre_colonnes(); col++) now.push_back(mesure_maitre(doc, col, 1)->width);
        ASSERT_NE(now, widths) << "the measures were laid out again";
        app_hooks.periodic_task();
        // Every note of the melody on the page shown.
        const Page* page = doc->pag[doc->cur_pag];
        short pressed = 0;
        for (short k = 1; k <= page->tot_sys; k++) {
            const Portee* staff = doc->por[doc->sys[page->sys[k]]->por[1]];
            for (short t = 1; t <= staff->tot_mes; t++) {
                CMeasure* m = doc->mes[staff->mes[t]];
                for (short i = 1; i <= m->total(); i++) {
                    const CNote* n = object_as<CNote>(m->get_item(i));
                    if (!n) continue;
                    SCOPED_TRACE(testing::Message() << "column " << m->ma << ", note at " << n->x);
                    Event e;
                    e.flags = EvfLeft;
                    e.x = (short)((m->x + n->x + 2) * v->scalex - v->ox);
                    e.y = (short)((m->y + 2) * v->scaley - v->oy);
                    for (short type : {EvPress, EvRelease}) {
                        e.type = type;
                        ASSERT_EQ(bcot_proc(v->up, &e), 1);
                        if (type == EvPress) {
                            EXPECT_EQ(v->play.msol, m->ma);
                            EXPECT_EQ(v->play.trsol, n->start);
                        }
                    }
                    pressed++;
                }
            }
        }
        EXPECT_GT(pressed, 8);
    }
}

// A score long enough for several pages, with the page turn on a queued jump (parameter 23):
// the finger that reaches the end of the page's last line queues the first measure of the next
// page, and when the window playing ends the view turns the page and touches that measure.
class PlayAlongPageTurn : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        init_param();
        param[parameter::TabletPageJump] = 1;
        const std::string path = home / "long.bcc";
        ASSERT_EQ(write_play_along_score(path, kLongScore, 120, 0), 1);
        ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        v->stop_player();
        v->activer_jeu_bcot(1);
        // The MIDI layer without devices. Its scheduler, on the timer's thread, moves the tick
        // clock by the milliseconds gone since its last pass: on a clock that stands still the
        // tick clock is the player's and the test's alone, whenever the timer runs.
        platform::set_midi_clock(&still);
        midi = std::make_unique<CMidi>();
        application->midi = midi.get();
    }
    void TearDown() override
    {
        discard_document();
        application->midi = nullptr;
        midi.reset();
        platform::set_midi_clock(nullptr);
        init_param();
        ShellFixture::TearDown();
    }
    // The measures of the first staff of the last system of the current page.
    std::vector<CMeasure*> last_line() const
    {
        std::vector<CMeasure*> out;
        const Page* page = doc->pag[doc->cur_pag];
        const Systeme* sys = doc->sys[page->sys[page->tot_sys]];
        const Portee* staff = doc->por[sys->por[1]];
        for (short k = 1; k <= staff->tot_mes; k++) out.push_back(doc->mes[staff->mes[k]]);
        return out;
    }
    // Runs the player's period with the MIDI clock at `tick`, a pass of the MIDI scheduler as
    // the timer may run one at any moment, then the program's periodic task, which takes what
    // the player asked of the view.
    void period_at(int32_t tick)
    {
        application->midi->time_unit = tick;
        v->work();
        application->timer.between_ticks([] { application->midi->run(); });
        v->take_player_requests();
    }
    static constexpr short kLongScore = 60;
    platform::MidiVirtualClock still;
    std::unique_ptr<CMidi> midi;
    Brindlecot* v = nullptr;
};

TEST_F(PlayAlongPageTurn, TheEndOfThePagesLastLineTurnsThePageWhenItsWindowEnds)
{
    ASSERT_GE(doc->tot_pag, 2) << "a score of several pages";
    ASSERT_EQ(doc->cur_pag, 1);
    const std::vector<CMeasure*> line = last_line();
    ASSERT_GE(line.size(), 2u);
    CMeasure* before_last = line[line.size() - 2];
    CMeasure* last = line.back();
    // A touch plays the line's measure before the last.
    v->play.touch = 1;
    v->localiser(before_last->x + before_last->front + 2, before_last->y + 4);
    period_at(0);
    ASSERT_EQ(v->play.macc, before_last->ma);
    EXPECT_EQ(application->midi->time_unit, before_last->start_time);
    period_at(before_last->start_time + 10);
    // The finger slides to the end of the last measure: the next page's first measure is queued.
    v->localiser(last->x + last->width - 2, last->y + 4);
    EXPECT_EQ(v->play.msol, last->ma);
    EXPECT_EQ(v->play.next_macc, last->ma + 1);
    EXPECT_EQ(v->play.next_saut_page, 1);
    period_at(before_last->start_time + before_last->length / 2);
    EXPECT_EQ(doc->cur_pag, 1) << "not before the window ends";
    // The window of the measure before ends: the queued one starts on the next page.
    period_at(before_last->start_time + before_last->length);
    EXPECT_EQ(doc->cur_pag, 2);
    EXPECT_EQ(doc->sub_doc[doc->cur_sub_doc].cur_pag, 2);
    EXPECT_EQ(v->play.macc, last->ma + 1);
    EXPECT_EQ(v->play.msol, last->ma + 1) << "the first measure of the new page is touched";
    EXPECT_EQ(v->play.next_saut_page, 0);
    const Page* page = doc->pag[2];
    EXPECT_EQ(v->play.syscur, page->sys[1]);
}

// "Au clair de la lune" opened in the play-along view with the MIDI layer on a recording output
// and a clock that stands still, the scheduler and the player run by the test.
class PlayAlongInstruments : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure()) return;
        init_param();
        platform::set_midi_clock(&still);
        midi = std::make_unique<CMidi>();
        application->timer.remove_timer_task(run_midi);  // the test runs the scheduler
        device_before = midi->midi_out_handle[1];
        midi->midi_out_handle[1] = &out;
        std::snprintf(midi->midi_prefs.synthe[1], sizeof midi->midi_prefs.synthe[1], "GM-1");
        application->midi = midi.get();
        ASSERT_EQ(load_document(score_path().c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        v->stop_player();
        v->activer_jeu_bcot(1);
        v->take_player_requests();  // the periodic task's turn: the player takes the settings
    }
    void TearDown() override
    {
        discard_document();
        if (midi) midi->midi_out_handle[1] = device_before;
        application->midi = nullptr;
        midi.reset();
        platform::set_midi_clock(nullptr);
        init_param();
        ShellFixture::TearDown();
    }
    // A press at a tenth of the way through the notes of column c of staff 1, near its top line.
    void press(short c)
    {
        const CMeasure* m = mesure_maitre(doc, c, 1);
        ASSERT_NE(m, nullptr);
        Event e;
        e.type = EvPress;
        e.flags = EvfLeft;
        e.x = (short)((m->x + m->front + 1 + 0.1 * (m->width - m->front - 2)) * v->scalex - v->ox);
        e.y = (short)((m->y + 2) * v->scaley - v->oy);
        ASSERT_EQ(bcot_proc(v->up, &e), 1);
    }
    // The index in `log` of the first message with this status and first data byte (any when -1).
    static long first_of(const std::vector<platform::MidiLoggedMessage>& log, int status, int data1 = -1)
    {
        for (size_t k = 0; k < log.size(); k++)
            if (log[k].bytes[0] == status && (data1 < 0 || log[k].bytes[1] == data1) &&
                ((status & 0xF0) != 0x90 || log[k].bytes[2] > 0))
                return (long)k;
        return -1;
    }
    static std::string score_path()
    {
        return std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
    }
    // The scheduler's passes until every message due is sent (a pass sends at most 50 a port).
    void send_all_queued()
    {
        for (int pass = 0; pass < 20 && midi->midi_node[1].tot_msg > 0; pass++) midi->run();
    }
    platform::MidiVirtualClock still;
    platform::MidiRecordingDevice out;
    platform::MidiOutDevice* device_before = nullptr;
    std::unique_ptr<CMidi> midi;
    Brindlecot* v = nullptr;
};

// The first touch after the piece opens: the band starts on the score's instruments, whose
// set-up went out as the piece opened, and the melody's note takes the volume that the touch's
// height has just sent.
TEST_F(PlayAlongInstruments, TheFirstTouchSoundsTheScoresInstrumentsAtTheTouchedVolume)
{
    midi->run();  // the timer's pass after the piece opened
    ASSERT_NO_FATAL_FAILURE(press(1));
    v->work();  // the player takes the window of measure 1
    midi->time_unit = 10;  // which has begun at the next period
    v->work();
    midi->run();
    const std::vector<platform::MidiLoggedMessage> log = out.log();
    struct Band {
        int channel, program;  // channel 1..16, program 0..127
    };
    for (const Band& b : {Band{3, 24}, Band{4, 89}, Band{5, 32}}) {
        SCOPED_TRACE(b.channel);
        const long program = first_of(log, 0xC0 + b.channel - 1, b.program);
        const long note = first_of(log, 0x90 + b.channel - 1);
        ASSERT_GE(note, 0) << "the band plays on the channel";
        EXPECT_GE(program, 0) << "its program was sent";
        EXPECT_LT(program, note) << "before its first note";
    }
    const long melody = first_of(log, 0x90);
    ASSERT_GE(melody, 0) << "the touched note sounds";
    int volume = -1;
    for (long k = 0; k < melody; k++)
        if (log[(size_t)k].bytes[0] == 0xB0 && log[(size_t)k].bytes[1] == 7) volume = log[(size_t)k].bytes[2];
    ASSERT_GE(volume, 0) << "the touch's height sent the soloist's volume first";
    EXPECT_EQ((int)log[(size_t)melody].bytes[2], volume) << "the note at that volume";
}

}  // namespace

namespace {

constexpr short kFlute = 74;  // general MIDI, 1-based
constexpr short kChorusSlider = 47;  // sends controller 93 at 59

// The instrument entry `patch` of the instruments panel chosen as a user does: its category,
// then the instrument in it.
void choose_on_instruments_panel(short patch)
{
    const ChooserState s = chooser_start(port1_synthe(), patch);
    Event e;
    e.type = EvControl;
    paninstru->popup(instruments_item::Category)->set_cur(s.group_entry);
    e.item = instruments_item::Category;
    paninstru_dispatch(paninstru, &e);
    paninstru->popup(instruments_item::Instrument)->set_cur(s.instrument_entry);
    e.item = instruments_item::Instrument;
    paninstru_dispatch(paninstru, &e);
}

std::string popup_entry(CPopup* p, short n)
{
    CString text;
    p->get_item(n, &text);
    return text.get();
}

// Where a play's set-up of the score's own instrument (the piano on channel 1) stands last in
// `log`; -1 when the play set nothing up.
long play_set_up(const std::vector<platform::MidiLoggedMessage>& log)
{
    long set_up = -1;
    for (size_t k = 0; k < log.size(); k++)
        if (log[k].bytes[0] == 0xC0 && log[k].bytes[1] == 0) set_up = (long)k;
    return set_up;
}

// Whether the last program `channel` (0-based) is given after the play's set-up is the flute.
bool flute_after(const std::vector<platform::MidiLoggedMessage>& log, long set_up, unsigned char channel)
{
    bool flute = false;
    for (size_t k = (size_t)set_up + 1; k < log.size(); k++)
        if (log[k].bytes[0] == 0xC0 + channel) flute = log[k].bytes[1] == kFlute - 1;
    return flute;
}

}  // namespace

// The soloists given the flute (by a function key, or on the instruments panel) and a chorus on
// the effects panel: a play of the score sets the score's own piano and controllers up, and once
// it ends the soloists take the flute and the chorus again, so that the next touch plays what
// the panels show.
TEST_F(PlayAlongInstruments, AfterAPlayOfTheScoreTheSoloistsTakeThePanelsInstrumentAndEffectsAgain)
{
    const auto manager = std::make_unique<CPlayRecordManager>();
    mpr = manager.get();
    mpr->compter = 0;
    struct Case {
        const char* how;
        bool function_key;
    } cases[] = {{"F3", true}, {"the instruments panel", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        patch_favoris[3] = kFlute;
        serie_favoris = 1;
        if (c.function_key) {
            Event f3;
            f3.type = EvKey;
            f3.value = 0xF3;
            ASSERT_EQ(application->event_filter(v->up, &f3), 1);
        } else {
            ASSERT_NE(paninstru, nullptr);
            choose_on_instruments_panel(kFlute);
        }
        ASSERT_EQ(cur_patch, kFlute);
        paneffect->slider(effects_item::Chorus)->set_value(kChorusSlider);
        Event moved;
        moved.type = EvControl;
        moved.item = effects_item::Chorus;
        paneffect_dispatch(paneffect, &moved);
        maj_controls(v->controls, v->play.psol, v->portee_metronome, v->band_column());
        midi->run();
        out.clear();
        mpr->start_playing(1);
        ASSERT_NE(mpr->get_play_but(), 0) << "the score plays";
        send_all_queued();
        mpr->stop_playing();
        send_all_queued();
        const std::vector<platform::MidiLoggedMessage> log = out.log();
        // The play's set-up: the score's own piano and chorus on the melody's channels 1 and 2.
        const long set_up = play_set_up(log);
        ASSERT_GE(set_up, 0) << "the play set the score's instrument up";
        for (unsigned char channel : {0, 1}) {
            SCOPED_TRACE((int)channel + 1);
            bool chorus = false;
            for (size_t k = (size_t)set_up + 1; k < log.size(); k++) {
                const std::vector<unsigned char>& b = log[k].bytes;
                if (b[0] == 0xB0 + channel && b[1] == 93) chorus = b[2] == 59;
            }
            EXPECT_TRUE(flute_after(log, set_up, channel)) << "the flute again after the play";
            EXPECT_TRUE(chorus) << "the chorus again after the play";
        }
    }
    mpr = nullptr;
}

// The same score in the score editor: the soloists given the flute, as a choice on the instruments
// panel gives it, play the score's own piano while the score plays, and the flute again once the
// play ends, as the panel still shows.
TEST_F(PlayAlongInstruments, InTheScoreEditorTooTheSoloistsTakeThePanelsInstrumentAgainAfterAPlay)
{
    ASSERT_EQ(load_document(score_path().c_str(), DocumentShown::Editor), 1);
    v = nullptr;
    ASSERT_EQ(play_along_view(), nullptr) << "the score editor";
    const auto manager = std::make_unique<CPlayRecordManager>();
    mpr = manager.get();
    mpr->compter = 0;
    give_soloists(kFlute);
    ASSERT_EQ(cur_patch, kFlute);
    midi->run();
    out.clear();
    mpr->start_playing(1);
    ASSERT_NE(mpr->get_play_but(), 0) << "the score plays";
    send_all_queued();
    mpr->stop_playing();
    send_all_queued();
    const std::vector<platform::MidiLoggedMessage> log = out.log();
    const long set_up = play_set_up(log);
    ASSERT_GE(set_up, 0) << "the play set the score's instrument up";
    EXPECT_TRUE(flute_after(log, set_up, 0)) << "the flute again after the play";
    mpr = nullptr;
}

// The soloists given another instrument, the score closed and opened again: the instruments
// panel shows the score's own instrument, which the opening set up, and a play of the score
// gives them no other.
TEST_F(PlayAlongInstruments, AScoreOpenedAgainShowsItsOwnInstrument)
{
    const short own = doc->ins[1].patch;
    patch_favoris[3] = kFlute;
    serie_favoris = 1;
    Event f3;
    f3.type = EvKey;
    f3.value = 0xF3;
    ASSERT_EQ(application->event_filter(v->up, &f3), 1);
    ASSERT_EQ(cur_patch, kFlute);
    ASSERT_EQ(fermer_document(true), 1);
    ASSERT_EQ(load_document(score_path().c_str(), DocumentShown::PlayAlong), 1);
    v = play_along_view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(cur_patch, own);
    ASSERT_NE(paninstru, nullptr);
    CPopup* shown = paninstru->popup(instruments_item::Instrument);
    EXPECT_EQ(popup_entry(shown, shown->get_cur()), get_instrument_name(own, port1_synthe()));
    // The score opened again runs its player on the timer's thread, which reads the manager.
    const auto manager = std::make_unique<CPlayRecordManager>();
    application->timer.between_ticks([&] { mpr = manager.get(); });
    mpr->compter = 0;
    out.clear();
    mpr->start_playing(1);
    send_all_queued();
    mpr->stop_playing();
    send_all_queued();
    application->timer.between_ticks([] { mpr = nullptr; });
    for (const platform::MidiLoggedMessage& m : out.log())
        EXPECT_FALSE(m.bytes[0] == 0xC0 && m.bytes[1] == kFlute - 1) << "no flute after the play";
}

// "Configuration MIDI..." changes the model of port 1: the instruments panel lists the
// categories and instruments of the new model's definition, and a category chosen there sends an
// instrument of it; back to general MIDI, the panel lists general MIDI's again.
TEST_F(PlayAlongInstruments, TheInstrumentsPanelFollowsTheSynthesizerModelOfTheMidiConfiguration)
{
    ASSERT_NE(paninstru, nullptr);
    CPopup* categories = paninstru->popup(instruments_item::Category);
    for (const char* model : {"MODELE-1", "GM-1"}) {
        SCOPED_TRACE(model);
        const short entry = std::strcmp(model, "GM-1") == 0 ? 1 : 2;
        // The configuration dialog: the one window with the model's pop-up and the echo's check.
        auto dialog = [&]() -> CDialog* {
            for (platform::WindowId w : wm->top_level_windows())
                if (CDialog* d = dynamic_cast<CDialog*>(get_cpan_from_handle(w)))
                    if (d->popup(8) && d->check(9)) return d;
            return nullptr;
        };
        DialogSteps steps;
        steps.start(*wm,
                    {[&] { dialog()->popup(8)->set_cur(entry); },
                     [&] {
                         CPanel* ok = dialog()->find_child(1);
                         ASSERT_NE(ok, nullptr);
                         inject_click(*wm, wm->client_to_screen(ok->hwnd, {10, 10}));
                     }},
                    [&] { return dialog() != nullptr; });
        menu_handler(301);
        steps.stop();
        ASSERT_TRUE(steps.all_ran());
        ASSERT_STREQ(midi->midi_prefs.synthe[1], model);
        Synthe* syn = get_synthe(model);
        ASSERT_NE(syn, nullptr);
        ASSERT_EQ(categories->total(), syn->tot_groupe);
        for (short g = 1; g <= syn->tot_groupe; g++) EXPECT_EQ(popup_entry(categories, g), syn->groupe[g].nom) << g;
        // The last category chosen: its first instrument goes out.
        const short last = syn->tot_groupe;
        categories->set_cur(last);
        Event e;
        e.type = EvControl;
        e.item = instruments_item::Category;
        out.clear();
        paninstru_dispatch(paninstru, &e);
        ChooserState s = chooser_start(syn, cur_patch);
        chooser_group_changed(syn, last, &s);
        ASSERT_FALSE(s.shown.empty());
        const short first = syn->instr[s.shown[0]].num;
        EXPECT_EQ(cur_patch, first);
        bool sent = false;
        for (const platform::MidiLoggedMessage& m : out.log())
            sent = sent || (m.bytes[0] == 0xC0 && m.bytes[1] == first - 1);
        EXPECT_TRUE(sent) << "the first instrument of " << syn->groupe[last].nom;
    }
}

// The volumes panel's accompaniment level: a play of the score replays the band's own volume
// controllers scaled to it (50 keeps them), as touch play does; "Au clair de la lune" gives its
// guitar on channel 3 the volume 92.
TEST_F(PlayAlongInstruments, APlayOfTheScoreReplaysTheBandsVolumesAtTheAccompanimentLevel)
{
    constexpr int kGuitarVolume = 92;
    const auto manager = std::make_unique<CPlayRecordManager>();
    mpr = manager.get();
    mpr->compter = 0;
    ASSERT_NE(panvol, nullptr);
    for (short level : {50, 25, 0}) {
        SCOPED_TRACE(level);
        panvol->slider(volumes_item::Accompaniment)->set_value(level);
        Event moved;
        moved.type = EvControl;
        moved.item = volumes_item::Accompaniment;
        panvol_dispatch(panvol, &moved);
        out.clear();
        mpr->start_playing(1);
        ASSERT_NE(mpr->get_play_but(), 0) << "the score plays";
        midi->time_unit = midi->time_unit + 1920;  // into the first measure
        send_all_queued();
        int volume = -1;
        for (const platform::MidiLoggedMessage& m : out.log())
            if (m.bytes[0] == 0xB2 && m.bytes[1] == 7) volume = m.bytes[2];
        EXPECT_EQ(volume, kGuitarVolume * level * 2 / 100);
        mpr->stop_playing();
        send_all_queued();
    }
    mpr = nullptr;
}
