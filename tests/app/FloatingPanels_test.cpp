// The floating panels: who plays when automatic play starts (nothing touched, or a touch), the
// volumes Start gives (50 keeps them; never past 127; a volume never set stays so), the
// metronome's level message, the zoom buttons' steps, the favourites' lines of both series, the
// sliders' clamps; and on a composition in the play-along view, the panels opened and closed
// from "Fenêtres", F3 in series 2, a shortcut's step of the soloist's volume held at its floor
// with the panels hidden, a category change with its bank and program, every control of the
// play-along's dialogs inside them, Delete and Space stopping automatic play, and the keys that a
// panel has no use for (after a slider drag or a click on its face) going on to the score, but
// Enter, which presses a panel's default button or nothing and never starts a recording; and the
// keys a palette has no use for, after a click on it, going on to the score too.
#include "ShellFixture.h"

#include "app/AssistantCommands.h"
#include "app/FavouriteInstruments.h"
#include "app/FloatingPanels.h"
#include "app/MenuCommands.h"
#include "app/OptionFiles.h"
#include "app/PlayAlongKeys.h"
#include "app/SendEffects.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "app/ViewMode.h"
#include "app/DocumentLifeCycle.h"
#include "midi/CMidi.h"
#include "midi/PlayRecordManager.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/NativeControl.h"
#include "platform/Control.h"
#include "platform/WindowManager.h"
#include "framework/CRect.h"
#include "framework/WindowLookup.h"
#include "framework/CList.h"
#include "framework/ControlHandlers.h"
#include "framework/CSlider.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/Synthe.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "editor/EditorServices.h"
#include "framework/HeadlessInput.h"
#include "framework/CString.h"
#include "midi/MidiComposition.h"
#include "midi/SmfBuilder.h"
#include "score/DocumentFileSupport.h"
#include "score/ScoreBuilder.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Instruments 1 and 2 soloists (colours 0 and red), 3 an accompaniment on channel 10, 4 a
// soloist of colour 0.
struct Band {
    Ins ins[5];
    Band()
    {
        std::memset(ins, 0, sizeof ins);
        const short channels[5] = {0, 1, 2, 10, 4};
        for (short i = 1; i <= 4; i++) {
            ins[i].canal = channels[i];
            ins[i].play = 1;
            std::memset(ins[i].effet, 255, sizeof ins[i].effet);
        }
        ins[1].in_roll = ins[2].in_roll = ins[4].in_roll = 1;
        ins[2].color = 0x0000FF;
        ins[3].play = 0;  // muted by the user: Start leaves it so
    }
};

// The play-along's Start leaves the coloured soloist to the player's finger; an audio export,
// which nobody can play along with, plays the whole score, every soloist, from the start.
TEST(FloatingPanelRules, StartPlaysTheSoloistsOfColourZeroOrTheTouchedStaffAlone)
{
    Band band;
    struct Case {
        const char* what;
        short macc, psol;
        StartScope scope;
        std::vector<short> plays;
        short first;
    };
    const Case cases[] = {
        {"nothing touched", 0, 0, StartScope::PlayAlong, {1, 1, 0, 0, 1}, 1},
        {"staff 2 touched in measure 5", 5, 2, StartScope::PlayAlong, {1, 0, 1, 0, 0}, 5},
        {"staff 4 touched in measure 3", 3, 4, StartScope::PlayAlong, {1, 0, 0, 0, 1}, 3},
        {"the whole score", 0, 0, StartScope::WholeScore, {1, 1, 1, 0, 1}, 1},
        {"the whole score, staff 2 touched in measure 5", 5, 2, StartScope::WholeScore, {1, 1, 1, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        const StartPlan p = start_plan(band.ins, 4, c.macc, c.psol, c.scope);
        EXPECT_EQ(std::vector<short>(p.plays.begin() + 1, p.plays.end()),
                  std::vector<short>(c.plays.begin() + 1, c.plays.end()))
            << c.what;
        EXPECT_EQ(p.first_measure, c.first) << c.what;
    }
}

TEST(FloatingPanelRules, StartStopsTheScoresOwnPlayButNotARecording)
{
    struct Case {
        bool playing, recording, stops;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        EXPECT_EQ(start_stops_score_play(c.playing, c.recording), c.stops)
            << "playing " << c.playing << ", recording " << c.recording;
    }
}

TEST(FloatingPanelRules, StartVolumesFollowTheSlidersWithinMidiRange)
{
    struct Case {
        unsigned char remembered;
        short slider, volume;
    };
    const Case cases[] = {
        {100, 50, 100},  {80, 50, 80},   {127, 50, 127},  {0, 50, 0},  // 50 keeps every volume
        {100, 0, 0},     {100, 25, 50},  {100, 100, 127},  // 200 clamped
        {127, 100, 127}, {255, 50, 255}, {255, 100, 255},  // never set: stays so
    };
    for (const Case& c : cases)
        EXPECT_EQ(start_volume(c.remembered, c.slider), c.volume) << (int)c.remembered << " " << c.slider;
}

// A level set on a slider is kept as a controller value and shown again from it when the panel
// opens anew (a score reopened, the program started again): it comes back where it was set, not
// one step lower each time; a value kept from elsewhere shows the position that gives it back.
TEST(FloatingPanelRules, ASliderShowsAgainTheLevelSetOnIt)
{
    for (short slider = 0; slider <= 100; slider++) {
        EXPECT_EQ(slider_of_controller((unsigned char)kept_soloist_volume(slider)), slider) << "soloist " << slider;
        EXPECT_EQ(slider_of_controller((unsigned char)metronome_velocity(slider)), slider) << "metronome " << slider;
    }
    // Whether the position shown gives the value back: not for a value no position gives.
    struct Case {
        unsigned char value;
        short slider;
        bool given_back;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 1, true}, Case{99, 78, true}, Case{100, 79, true},
                          Case{126, 100, false}, Case{127, 100, true}, Case{200, 100, false}, Case{255, 0, false}}) {
        EXPECT_EQ(slider_of_controller(c.value), c.slider) << (int)c.value;
        EXPECT_EQ(kept_soloist_volume(slider_of_controller(c.value)) == c.value, c.given_back) << (int)c.value;
    }
}

TEST(FloatingPanelRules, TheMetronomeLevelIsTheLargerOfItsVelocityAndTheDrumsLevel)
{
    Band band;
    band.ins[3].effet[7] = 80;
    EXPECT_EQ(metronome_level_message(0, 50, band.ins, 4), (LiveMessage{1, 3, {0xB9, 7, 80}}));
    EXPECT_EQ(metronome_level_message(100, 50, band.ins, 4), (LiveMessage{1, 3, {0xB9, 7, 127}}));
    EXPECT_EQ(metronome_level_message(0, 100, band.ins, 4), (LiveMessage{1, 3, {0xB9, 7, 127}}));  // 160 clamped
    EXPECT_EQ(metronome_level_message(50, 0, band.ins, 4), (LiveMessage{1, 3, {0xB9, 7, 63}}));
    band.ins[3].canal = 3;  // no drums
    EXPECT_EQ(metronome_level_message(0, 50, band.ins, 4), (LiveMessage{1, 3, {0xB9, 7, 0}}));
    struct Case {
        short slider, velocity;
    };
    for (const Case& c : {Case{0, 0}, Case{50, 63}, Case{100, 127}, Case{200, 127}, Case{-5, 0}})
        EXPECT_EQ(metronome_velocity(c.slider), c.velocity) << c.slider;
}

TEST(FloatingPanelRules, ZoomButtonsStepThroughTheTable)
{
    ASSERT_EQ(tot_zoom_table, 15);
    const short other = 16;
    struct Case {
        short entry, zoom;
        bool up;
        short result;
    };
    const Case cases[] = {
        {1, 34, false, 0},  // below the first entry: nothing
        {1, 34, true, 2},         {5, 100, false, 4},     {5, 100, true, 6},
        {14, 1000, true, 15},     {15, 2000, false, 14},  // the last entry: the largest value below the zoom
        {15, 2000, true, 0},  // nothing above it
        {other, 120, false, 6},   {other, 120, true, 7},  {other, 20, false, 0},
        {other, 3000, false, 15}, {other, 3000, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoom_step(c.entry, c.zoom, c.up), c.result) << c.entry << " " << c.zoom << " " << c.up;
}

TEST(FloatingPanelRules, FavouriteLinesShowTheSeriesOfTheFunctionKeys)
{
    short favourites[17];
    for (short k = 1; k <= 16; k++) favourites[k] = k;
    const auto name = [](short n) -> const char* {
        static const char* const names[] = {"",      "un",     "deux",     "trois",  "quatre", "cinq",
                                            "six",   "sept",   "huit",     "neuf",   "dix",    "onze",
                                            "douze", "treize", "quatorze", "quinze", "seize"};
        return names[n];
    };
    const std::vector<std::string> first = favourite_lines(favourites, 1, name);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], "F1 = un");
    EXPECT_EQ(first[7], "F8 = huit");
    EXPECT_EQ(first[8], "F9 = Instrument original - F12 = Autres...");
    const std::vector<std::string> second = favourite_lines(favourites, 2, name);
    EXPECT_EQ(second[2], "F3 = onze");
    EXPECT_EQ(second[8], "F9 = Instrument original - F11 = Autres...");
    struct Case {
        short value, step, min, max, result;
    };
    for (const Case& c :
         {Case{5, -10, 0, 100, 0}, Case{95, 10, 0, 100, 100}, Case{50, 5, 0, 100, 55}, Case{0, -1, -2, 2, -1}})
        EXPECT_EQ(stepped(c.value, c.step, c.min, c.max), c.result);
}

class PanelsOnComposition : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        init_param();
        serie_favoris = 1;
        ASSERT_EQ(load_document((program + "/misc/Compo-1024x768.bcc").c_str(), DocumentShown::PlayAlong), 1);
        ASSERT_NE(play_along_view(), nullptr);
    }
    void TearDown() override
    {
        serie_favoris = 1;
        for (short k = 1; k <= 16; k++) patch_favoris[k] = 1;
        panvol_open = paneffect_open = paninstru_open = 0;
        init_param();
        ShellFixture::TearDown();
    }
    static short key(short code)
    {
        Event e;
        e.type = EvKey;
        e.value = code;
        Brindlecot* v = play_along_view();
        return application->event_filter(v->up, &e);
    }
    bool checked(int32_t id)
    {
        platform::MenuHandle holder = 0;
        int32_t position = 0;
        EXPECT_TRUE(platform::find_menu_command(application->menu->hmenu, id, &holder, &position)) << id;
        return (platform::menu_item_flags(holder, position) & platform::MenuChecked) != 0;
    }
};

TEST_F(PanelsOnComposition, TheMenusShowAndHideEachPanelAndTheDocumentsCloseDeletesThem)
{
    // A document load makes the three, hidden while their flags say so.
    ASSERT_NE(panvol, nullptr);
    ASSERT_NE(paneffect, nullptr);
    ASSERT_NE(paninstru, nullptr);
    EXPECT_FALSE(panvol->vis);
    struct Case {
        int32_t command;
        CDialog** panel;
        short* open;
    };
    const Case cases[] = {
        {201, &panvol, &panvol_open}, {202, &paneffect, &paneffect_open}, {203, &paninstru, &paninstru_open}};
    for (const Case& c : cases) {
        EXPECT_TRUE(menu_command_enabled(c.command)) << c.command;
        menu_handler(c.command);
        EXPECT_TRUE((*c.panel)->vis) << c.command;
        EXPECT_EQ(*c.open, 1) << c.command;
        EXPECT_TRUE(checked(c.command)) << c.command;
    }
    menu_handler(202);  // shown: hidden again
    EXPECT_FALSE(paneffect->vis);
    EXPECT_FALSE(checked(202));
    // The close box hides the panel and keeps it.
    Event close;
    close.type = EvClose;
    panvol_dispatch(panvol, &close);
    EXPECT_FALSE(panvol->vis);
    EXPECT_EQ(panvol_open, 0);
    ASSERT_NE(panvol, nullptr);
    menu_handler(204);  // the instruments panel, the one still shown
    EXPECT_FALSE(paninstru->vis);
    EXPECT_EQ(paninstru_open, 0);
    menu_handler(203);
    paninstru->set_position(321, 123);
    discard_document();
    EXPECT_EQ(panvol, nullptr);
    EXPECT_EQ(paninstru, nullptr);
    EXPECT_EQ(paninstru_x, 321);
    EXPECT_EQ(paninstru_y, 123);
    EXPECT_EQ(paninstru_open, 1);  // the next document shows it again
}

TEST_F(PanelsOnComposition, APanelLeavesTheKeysWithTheScoreAndGivesThemBackWhenItCloses)
{
    // Shown from "Fenêtres", each panel leaves the keys with the score, which the play-along's
    // keys reach. Once the user has put the keys in it (its first control), hidden again by its
    // menu item or by its close box, it gives them back to the score.
    platform::WindowManager* windows = platform::WindowManager::current();
    Brindlecot* v = play_along_view();
    ASSERT_NE(v->get_win(), nullptr);
    v->get_win()->set_focus(0);
    const platform::WindowId score = v->get_win()->hwnd;
    struct Case {
        int32_t command;
        CDialog** panel;
        short control;  // where the user puts the keys (0: the panel itself)
        short (*dispatch)(CPanel*, Event*);
        bool by_close_box;
    };
    const Case cases[] = {
        {201, &panvol, 0, panvol_dispatch, true},
        {202, &paneffect, effects_item::StartStop, paneffect_dispatch, false},
        {202, &paneffect, effects_item::StartStop, paneffect_dispatch, true},
        {203, &paninstru, instruments_item::Category, paninstru_dispatch, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        menu_handler(c.command);
        CDialog* panel = *c.panel;
        ASSERT_TRUE(panel->vis);
        EXPECT_EQ(windows->focus(), score) << "shown, the panel leaves the keys with the score";
        panel->set_focus(c.control);
        ASSERT_EQ(windows->top_level(windows->focus()), panel->hwnd);
        if (c.by_close_box) {
            Event close;
            close.type = EvClose;
            c.dispatch(panel, &close);
        } else {
            menu_handler(c.command);
        }
        EXPECT_FALSE(panel->vis);
        EXPECT_EQ(windows->focus(), score) << "the keys are the score's again";
    }
}

// Places kept from another screen (larger, or with the frame elsewhere) open the panels inside
// the frame, whole, where the menu commands show them; the score closed, each place stays the one
// kept, not the one the frame pushed the panel to, for the screen it was given on.
TEST_F(PanelsOnComposition, PlacesOffTheFrameOpenThePanelsInsideIt)
{
    const short kept[6] = {panvol_x, panvol_y, paneffect_x, paneffect_y, paninstru_x, paninstru_y};
    const struct {
        short x, y;
    } places[] = {{2000, 100}, {100, 1500}, {-300, -50}, {30000, 30000}, {-30000, 700}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        discard_document();
        panvol_x = paneffect_x = paninstru_x = p.x;
        panvol_y = paneffect_y = paninstru_y = p.y;
        ASSERT_EQ(load_document((program + "/misc/Compo-1024x768.bcc").c_str(), DocumentShown::PlayAlong), 1);
        short ox = 0, oy = 0;
        get_main_window_client_origin(&ox, &oy);
        CRect area;
        get_main_screen_area(&area);
        ASSERT_GT(area.x2, 0);
        for (CDialog* panel : {panvol, paneffect, paninstru}) {
            ASSERT_NE(panel, nullptr);
            EXPECT_GE(panel->get_x(), ox);
            EXPECT_GE(panel->get_y(), oy);
            EXPECT_LE(panel->get_x() + panel->get_width(), ox + area.x2);
            EXPECT_LE(panel->get_y() + panel->get_height(), oy + area.y2);
        }
        discard_document();
        // A negative place counts from the far side, as a panel's sides do: it is not one to keep.
        if (p.x >= 0) {
            for (const short* place : {&panvol_x, &paneffect_x, &paninstru_x}) EXPECT_EQ(*place, p.x);
        }
        if (p.y >= 0) {
            for (const short* place : {&panvol_y, &paneffect_y, &paninstru_y}) EXPECT_EQ(*place, p.y);
        }
    }
    panvol_x = kept[0], panvol_y = kept[1], paneffect_x = kept[2], paneffect_y = kept[3];
    paninstru_x = kept[4], paninstru_y = kept[5];
}

TEST_F(PanelsOnComposition, FunctionKeysAndShortcutStepsWorkWithThePanelsHidden)
{
    for (short k = 1; k <= 16; k++) patch_favoris[k] = (short)(k + 20);
    EXPECT_EQ(key(0xFC), 1);  // F12: series 2
    EXPECT_EQ(serie_favoris, 2);
    EXPECT_EQ(key(0xF3), 1);
    EXPECT_EQ(cur_patch, 31);  // favourite 11
    EXPECT_EQ(key(0xFB), 1);
    EXPECT_EQ(key(0xF3), 1);
    EXPECT_EQ(cur_patch, 23);
    // A step of a shortcut keeps the slider within its range.
    CSlider* soloist = panvol->slider(volumes_item::Soloist);
    ASSERT_NE(soloist, nullptr);
    soloist->set_value(5);
    step_panel_slider(panvol, volumes_item::Soloist, -10);
    EXPECT_EQ(soloist->get_value(), 0);
    EXPECT_GE(play_along_view()->controls.next_volsol.load(), 0);  // the pending volume follows
}

TEST_F(PanelsOnComposition, ACategoryChangeTakesItsFirstInstrumentWithItsBankAndProgram)
{
    // The built-in synthesizer's general MIDI definition, as port 1 has it.
    Synthe* syn = get_synthe("GM-1");
    ASSERT_NE(syn, nullptr);
    // What the instruments panel does on a new category: the chooser's group changed from the
    // current instrument, its first instrument taken, and that instrument's bank and program
    // sent to each soloist. "Cordes" opens on the violin (41), "Basses" on the acoustic bass
    // (33); the definition's one bank is selected by controllers 0 and 32 set to 0.
    struct Case {
        short entry, first;
    };
    for (const Case& c : {Case{6, 41}, Case{5, 33}, Case{1, 1}}) {
        ChooserState s = chooser_start(syn, 57);
        chooser_group_changed(syn, c.entry, &s);
        const short patch = chooser_choice(syn, s, 57);
        EXPECT_EQ(patch, c.first) << c.entry;
        const std::vector<std::vector<unsigned char>> expected = {
            {0xB2, 0x00, 0x00}, {0xB2, 0x20, 0x00}, {0xC2, (unsigned char)(c.first - 1)}};
        EXPECT_EQ(patch_messages(syn, patch, 3), expected) << c.entry;
    }
    // An instrument number the definition does not list goes out on its first bank.
    const std::vector<std::vector<unsigned char>> unknown = {{0xB0, 0x00, 0x00}, {0xB0, 0x20, 0x00}, {0xC0, 127}};
    EXPECT_EQ(patch_messages(syn, 300, 1), unknown) << "the program byte stays a data byte";
    EXPECT_TRUE(patch_messages(nullptr, 1, 1).empty());
}

TEST_F(PanelsOnComposition, EveryControlOfThePlayAlongDialogsLiesInsideThem)
{
    // The three panels, the favourites, the parameters and the key equivalents, the composition
    // assistant in both modes and the percussion mixer: no control runs past the dialog's client
    // area (a favourite's line, the OK button, the draft's scroll bar or the last drum cut off).
    for (short number : {3, 5, 6, 7, 8, 22, 13, 30, 20}) {
        CDialog* d = new CDialog("Misc", "Brindlecot.res", number, default_dialog_handler, WinSysMenu);
        ASSERT_GT(d->children.tot_item, 0) << number;
        for (short k = 1; k <= d->children.tot_item; k++) {
            CPanel* c = reinterpret_cast<CPanel*>(d->children.get(k));
            if (!c) continue;
            EXPECT_LE(c->get_y() + c->get_height(), d->get_client_height())
                << "dialog " << number << " item " << c->item_id;
            EXPECT_LE(c->get_x() + c->get_width(), d->get_client_width())
                << "dialog " << number << " item " << c->item_id;
        }
        delete d;
    }
}

TEST_F(PanelsOnComposition, DeleteStopsAutomaticPlayAndSpaceIsTheScoresUntilPlayAlongStarts)
{
    Brindlecot* v = play_along_view();
    // No score playback runs here (no MIDI), which the player's next tick would take for the
    // end of automatic play: the ticks wait.
    application->timer.drive_from_outside();
    start_stop_automatic();
    ASSERT_NE(v->play.jeu_auto.load(), 0) << "automatic play runs";
    EXPECT_EQ(key(4), 1);  // Delete
    EXPECT_EQ(v->play.jeu_auto.load(), 0) << "Delete stops it";
    // Space, Start/Stop in the default parameters: the score window's own (its transport) while
    // nothing is played along, Start/Stop once automatic play runs.
    Event space;
    space.type = EvKey;
    space.value = ' ';
    EXPECT_EQ(play_along_key_event(v->up, &space), -1);
    EXPECT_EQ(v->play.jeu_auto.load(), 0);
    start_stop_automatic();
    EXPECT_EQ(play_along_key_event(v->up, &space), 1);
    EXPECT_EQ(v->play.jeu_auto.load(), 0) << "Space stops automatic play";
}

// Automatic play, or the score's playback, belongs to the score: another score opened in its place,
// or the score closed, stops it (once the band played on over the next score, which then played
// by itself from where the first had come to).
TEST_F(PanelsOnComposition, AnotherScoreOpenedOrTheScoreClosedStopsWhatPlays)
{
    application->timer.drive_from_outside();
    const auto manager = std::make_unique<CPlayRecordManager>();
    mpr = manager.get();
    mpr->compter = 0;
    const std::string score = program + "/misc/Compo-1024x768.bcc";
    struct Case {
        const char* what;
        bool automatic;  // Start of the effects panel, else the score's own playback
        bool closed;  // the score closed, else another opened
    } cases[] = {{"Start, another score", true, false},
                 {"Start, closed", true, true},
                 {"playback, another score", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!play_along_view()) {
            ASSERT_EQ(load_document(score.c_str(), DocumentShown::PlayAlong), 1);
        }
        if (c.automatic) {
            start_stop_automatic();
            ASSERT_NE(play_along_view()->play.jeu_auto.load(), 0);
        } else {
            mpr->start_playing(1);
        }
        ASSERT_EQ(mpr->get_play_but(), 1) << "the score plays";
        if (c.closed) {
            ASSERT_EQ(fermer_document(true), 1);
        } else {
            ASSERT_EQ(load_document(score.c_str(), DocumentShown::PlayAlong), 1);
            ASSERT_NE(play_along_view(), nullptr);
            EXPECT_EQ(play_along_view()->play.jeu_auto.load(), 0);
        }
        EXPECT_EQ(mpr->get_play_but(), 0) << "nothing plays on";
        EXPECT_EQ(mpr->joue, 0);
    }
    mpr = nullptr;
}

// The effects panel's tempo moved while nothing plays sets the clock's tempo, which the score's
// playback then replaces with its extract's: the slider shows the tempo that plays, not the one
// that was dropped. Moved while the score plays, the score plays on at the slider's tempo.
TEST_F(PanelsOnComposition, TheTempoSliderShowsTheTempoTheScoresPlaybackTakes)
{
    // Without the assistant, whose tempo the slider would set as the document's.
    delete_assistant();
    application->timer.drive_from_outside();
    const auto midi = std::make_unique<CMidi>();
    application->midi = midi.get();
    const auto manager = std::make_unique<CPlayRecordManager>();
    mpr = manager.get();
    mpr->compter = 0;
    // Given back before they are deleted, however the test ends.
    struct GivenBack {
        ~GivenBack()
        {
            mpr = nullptr;
            application->midi = nullptr;
        }
    } given_back;
    menu_handler(kEffectsCommand);
    CSlider* tempo = paneffect->slider(effects_item::Tempo);
    ASSERT_NE(tempo, nullptr);
    const short extract_tempo = doc->sub_doc[1].tempo;
    auto move_slider = [&](short value) {
        tempo->set_value(value);
        Event moved;
        moved.type = EvControl;
        moved.item = effects_item::Tempo;
        paneffect_dispatch(paneffect, &moved);
    };
    Event space;
    space.type = EvKey;
    space.value = ' ';
    struct Case {
        const char* what;
        bool playing;  // the slider is moved while the score plays
        short plays;  // the tempo the score plays at
    } cases[] = {{"moved while nothing plays", false, extract_tempo}, {"moved while the score plays", true, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr short kMoved = 240;
        if (!c.playing) move_slider(kMoved);
        ASSERT_EQ(editeur_hooks.transport_key(&space), 1);
        ASSERT_EQ(mpr->get_play_but(), 1) << "the score plays";
        if (c.playing) move_slider(c.plays);
        EXPECT_EQ(midi->tempo, c.plays);
        EXPECT_EQ(tempo->get_value(), c.plays) << "the slider shows what plays";
        ASSERT_EQ(editeur_hooks.transport_key(&space), 1);
        EXPECT_EQ(mpr->get_play_but(), 0);
    }
    EXPECT_EQ(doc->sub_doc[1].tempo, extract_tempo) << "the extract keeps its own";
}

}  // namespace

namespace {

std::string start_stop_title()
{
    CButton* b = paneffect ? paneffect->button(effects_item::StartStop) : nullptr;
    platform::ButtonControl* c = b ? button_control(b) : nullptr;
    return c ? c->text() : std::string("(no button)");
}

}  // namespace

// Start plays from the measure touched last (from the first when none was), and when the piece
// ends by itself the button offers Start again and the next click starts a new play.
TEST_F(PanelsOnComposition, AutomaticPlayStartsAtTheTouchedMeasureAndTheButtonFollowsItsEnd)
{
    Brindlecot* v = play_along_view();
    ASSERT_NE(paneffect, nullptr);
    application->timer.drive_from_outside();
    struct Case {
        short touched;  // the measure touched before Start, 0 none
        short first;  // the measure the transport starts at
    };
    for (const Case& c : {Case{0, 1}, Case{3, 3}, Case{2, 2}}) {
        SCOPED_TRACE(c.touched);
        v->play.macc = c.touched;
        v->play.psol = c.touched ? 1 : 0;
        start_stop_automatic();
        ASSERT_NE(v->play.jeu_auto.load(), 0);
        EXPECT_EQ(start_stop_title(), "Stop");
        // The range the transport is given: from the touched measure to the end.
        short first = 0, last = 0;
        ASSERT_TRUE(v->own_play_range(&first, &last));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, doc->por[doc->sys[1]->por[1]]->tot_mes);
        // The piece ends (no score playback runs here): the player sees it on its next tick and
        // the program's thread on its next pass.
        application->timer.tick_from_outside();
        EXPECT_EQ(v->play.jeu_auto.load(), 0);
        app_periodic_task();
        EXPECT_EQ(start_stop_title(), "Start");
        EXPECT_FALSE(v->own_play_range(&first, &last)) << "the page decides again";
    }
}

// Start leaves a coloured soloist (the melody) to the player's finger. When the piece ends by
// itself, as when Stop ends it, every staff plays again, so that the score's own playback and its
// exports have the melody the page shows; the button offers Start again. Also while the
// composition assistant is open with a palette tool other than touch play, whose previews the
// player then plays.
TEST_F(PanelsOnComposition, AutomaticPlayEndingByItselfGivesTheMelodyBackAndOffersStart)
{
    Brindlecot* v = play_along_view();
    ASSERT_NE(paneffect, nullptr);
    application->timer.drive_from_outside();
    for (const bool assistant : {false, true}) {
        SCOPED_TRACE(assistant ? "the assistant open" : "no assistant");
        if (assistant != (compo_active != 0)) assistant_command(false);
        ASSERT_EQ(compo_active != 0, assistant);
        app_periodic_task();  // the player learns whether the assistant previews
        ASSERT_EQ(v->play.assistant_preview.load(), assistant);
        doc->ins[1].in_roll |= 1;
        doc->ins[1].color = 0x0000FF;  // the melody, left to the finger
        v->play.macc = 0;
        v->play.psol = 0;
        start_stop_automatic();
        ASSERT_NE(v->play.jeu_auto.load(), 0);
        EXPECT_EQ(doc->ins[1].play, 0) << "Start leaves the melody to the finger";
        // The piece ends (no score playback runs here): the player sees it on its next tick and
        // the program's thread on its next pass.
        application->timer.tick_from_outside();
        EXPECT_EQ(v->play.jeu_auto.load(), 0);
        app_periodic_task();
        EXPECT_EQ(start_stop_title(), "Start");
        for (short i = 1; i <= doc->tot_ins; i++) EXPECT_EQ(doc->ins[i].play, 1) << "instrument " << i;
    }
}

namespace {

std::vector<short> transport_keys;  // the keys the score's transport was handed, in order

short record_transport_key(Event* e)
{
    transport_keys.push_back(e->value);
    return 1;
}

// Presses the mouse on a control of a panel (item 0: on the panel's own face) and lets it go
// there, or after a short drag up and right, then runs what that sent.
void work_panel_with_the_mouse(platform::WindowManager& wm, CPanel* panel, short item, bool drag)
{
    CPanel* worked = item ? panel->find_child(item) : panel;
    ASSERT_NE(worked, nullptr);
    const platform::Point at = wm.client_to_screen(worked->hwnd, item ? platform::Point{10, 8} : platform::Point{2, 2});
    wm.inject_mouse_move(at);
    wm.inject_mouse_button(platform::ButtonLeft, true, at);
    if (drag)
        inject_drag(wm, {{at.x + 6, at.y - 6}, {at.x + 12, at.y - 12}});
    else
        wm.inject_mouse_button(platform::ButtonLeft, false, at);
    run_waiting(wm);
}

}  // namespace

// The user plays the score with Space, works a control of a panel with the mouse, and stops the
// play with Space again: the panels use no key of their own but those of their native controls
// (a button's Space, a list's arrows), so the keys typed after a slider drag, a click on a
// slider or a click on the panel's face reach the score's transport, also when a control of the
// panel had the keys before (a window clicked gets them back where they last were in it).
TEST_F(PanelsOnComposition, SpaceReachesTheScoreAfterTheMouseWorkedAPanel)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    Brindlecot* v = play_along_view();
    ASSERT_NE(v->get_win(), nullptr);
    const auto saved = editeur_hooks.transport_key;
    editeur_hooks.transport_key = record_transport_key;
    struct Case {
        const char* what;
        int32_t command;
        CDialog** panel;
        short item;  // the control pressed (0: the panel's face)
        bool drag;
        short had_keys;  // the control of the panel that had the keys before (0: none)
    };
    const Case cases[] = {
        {"drag on the vibrato slider", kEffectsCommand, &paneffect, effects_item::Vibrato, true, 0},
        {"click on the tempo slider", kEffectsCommand, &paneffect, effects_item::Tempo, false, 0},
        {"drag on the soloist's volume", kVolumesCommand, &panvol, volumes_item::Soloist, true, 0},
        {"click on the effects panel's face", kEffectsCommand, &paneffect, 0, false, 0},
        // Start and Stop clicked before give the keys back to the score, but the panel's window
        // remembers the button as the last of its own to have had them.
        {"click on the face after Start/Stop had the keys", kEffectsCommand, &paneffect, 0, false,
         effects_item::StartStop},
        {"click on the tempo slider after Start/Stop had the keys", kEffectsCommand, &paneffect, effects_item::Tempo,
         false, effects_item::StartStop},
        {"click on the instruments panel's face after a pop-up list had the keys", kInstrumentsCommand, &paninstru, 0,
         false, instruments_item::Category},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transport_keys.clear();
        // A panel made afresh, as the first time it is shown in a run.
        fermer_panneaux();
        menu_handler(c.command);
        CDialog* panel = *c.panel;
        ASSERT_TRUE(panel->vis);
        if (c.had_keys) {
            ASSERT_NE(panel->find_child(c.had_keys), nullptr);
            panel->set_focus(c.had_keys);
            ASSERT_EQ(windows->focus(), panel->find_child(c.had_keys)->hwnd);
        }
        v->get_win()->set_focus(0);
        ASSERT_NO_FATAL_FAILURE(work_panel_with_the_mouse(*windows, panel, c.item, c.drag));
        ASSERT_EQ(windows->capture(), 0u) << "the mouse is let go";
        windows->inject_key(platform::KeySpace, true);
        windows->inject_key(platform::KeySpace, false);
        run_waiting(*windows);
        EXPECT_EQ(transport_keys, std::vector<short>{' '}) << "Space is the score's transport's";
    }
    editeur_hooks.transport_key = saved;
}

// Which window a key is for once it reached a floating panel: the panel's face, a slider and the
// favourites' drawing hand it to the score's window; a button and the pop-up lists keep it, and
// so does every window outside the floating panels.
TEST_F(PanelsOnComposition, TheKeysAPanelHasNoUseForAreTheScoresWindows)
{
    for (int32_t command : {kVolumesCommand, kEffectsCommand, kInstrumentsCommand}) menu_handler(command);
    ASSERT_TRUE(panvol->vis && paneffect->vis && paninstru->vis);
    Brindlecot* v = play_along_view();
    CPanel* score = v->get_win();
    ASSERT_NE(score, nullptr);
    struct Case {
        const char* what;
        CPanel* panel;
        bool to_score;
    };
    const Case cases[] = {
        {"the effects panel's face", paneffect, true},
        {"the vibrato slider", paneffect->find_child(effects_item::Vibrato), true},
        {"the transposition slider", panvol->find_child(volumes_item::Transposition), true},
        {"the favourites' drawing", paninstru->find_child(instruments_item::Favourites), true},
        {"the Start/Stop button", paneffect->find_child(effects_item::StartStop), false},
        {"the category pop-up list", paninstru->find_child(instruments_item::Category), false},
        {"the instrument pop-up list", paninstru->find_child(instruments_item::Instrument), false},
        {"the score's window", score, false},
        {"the score's drawing", v->up, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.panel, nullptr);
        for (short type : {EvKey, EvKeyDown, EvKeyUp}) {
            Event e;
            e.type = type;
            e.value = ' ';
            EXPECT_EQ(key_receiver(c.panel, &e), c.to_score ? score : c.panel) << type;
        }
        Event press;
        press.type = EvPress;
        EXPECT_EQ(key_receiver(c.panel, &press), c.panel) << "the mouse stays where it is";
    }
    struct Kind {
        short kind;
        bool to_score;
    };
    for (const Kind& k :
         {Kind{5, true}, Kind{7, true}, Kind{8, false}, Kind{9, false}, Kind{10, false}, Kind{11, false},
          Kind{12, false}, Kind{13, true}, Kind{14, false}, Kind{16, true}, Kind{23, true}})
        EXPECT_EQ(panel_key_goes_to_score(k.kind), k.to_score) << k.kind;
}

// Where each key goes once it reached a window of a floating panel: Enter is never the score's,
// where it would start a recording; typed, it presses the panel's default button (none of the
// three panels has one), and without one it stays with a control that takes keys or is lost.
TEST(PanelKeys, EnterNeverGoesOnToTheScore)
{
    constexpr short kEnter = 13, kEscape = 27, kLeft = 0x1C, kPageDown = 2;
    constexpr short kFace = 16, kSlider = 23, kDrawing = 7, kButton = 8, kPopup = 10, kTextField = 14;
    using R = PanelKeyRoute;
    const struct Case {
        const char* what;
        short kind, type, value, default_button;
        R route;
    } cases[] = {
        {"Enter on the face", kFace, EvKey, kEnter, 0, R::Nowhere},
        {"Enter on a slider", kSlider, EvKey, kEnter, 0, R::Nowhere},
        {"Enter on a drawing", kDrawing, EvKey, kEnter, 0, R::Nowhere},
        {"Enter on a button", kButton, EvKey, kEnter, 0, R::Panel},
        {"Enter on a pop-up list", kPopup, EvKey, kEnter, 0, R::Panel},
        {"Enter in a text field", kTextField, EvKey, kEnter, 0, R::Panel},
        {"Enter pressed on a slider", kSlider, EvKeyDown, kEnter, 0, R::Nowhere},
        {"Enter released on a slider", kSlider, EvKeyUp, kEnter, 0, R::Nowhere},
        {"Enter pressed on a button", kButton, EvKeyDown, kEnter, 0, R::Panel},
        {"Enter on a slider, a default button", kSlider, EvKey, kEnter, 4, R::DefaultButton},
        {"Enter on the face, a default button", kFace, EvKey, kEnter, 4, R::DefaultButton},
        {"Enter on a button, a default button", kButton, EvKey, kEnter, 4, R::DefaultButton},
        {"Enter in a text field, a default button", kTextField, EvKey, kEnter, 4, R::DefaultButton},
        {"Enter pressed, a default button", kSlider, EvKeyDown, kEnter, 4, R::Nowhere},
        {"Space on a slider", kSlider, EvKey, ' ', 0, R::Score},
        {"Space on the face, a default button", kFace, EvKey, ' ', 4, R::Score},
        {"Space on a button", kButton, EvKey, ' ', 0, R::Panel},
        {"Space pressed on a slider", kSlider, EvKeyDown, ' ', 0, R::Score},
        {"Escape on a slider", kSlider, EvKey, kEscape, 0, R::Score},
        {"Left on a slider", kSlider, EvKey, kLeft, 0, R::Score},
        {"Left in a pop-up list", kPopup, EvKey, kLeft, 0, R::Panel},
        {"PageDown on a drawing", kDrawing, EvKey, kPageDown, 0, R::Score},
        {"a letter on the face", kFace, EvKey, 'a', 0, R::Score},
        {"a letter in a text field", kTextField, EvKey, 'a', 4, R::Panel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel_key_route(c.kind, c.type, c.value, c.default_button), c.route) << c.what;
}

// After a slider drag or a click on a panel's face the user types Enter, then Space: Enter
// reaches neither the score's transport (no recording starts) nor anything else, and Space plays
// the score; a panel given a default button has it pressed by Enter.
TEST_F(PanelsOnComposition, EnterAfterTheMouseWorkedAPanelStartsNoRecording)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    Brindlecot* v = play_along_view();
    ASSERT_NE(v->get_win(), nullptr);
    const auto saved = editeur_hooks.transport_key;
    editeur_hooks.transport_key = record_transport_key;
    static std::vector<short> pressed_items;  // the items the volumes panel's handler was handed
    struct Case {
        const char* what;
        int32_t command;
        CDialog** panel;
        short item;  // the control pressed (0: the panel's face)
        bool drag;
        short default_button;  // given to the panel for the case
    };
    const Case cases[] = {
        {"drag on the vibrato slider", kEffectsCommand, &paneffect, effects_item::Vibrato, true, 0},
        {"click on the effects panel's face", kEffectsCommand, &paneffect, 0, false, 0},
        {"drag on the soloist's volume", kVolumesCommand, &panvol, volumes_item::Soloist, true, 0},
        {"the volumes panel with a default button", kVolumesCommand, &panvol, volumes_item::Soloist, true,
         volumes_item::Accompaniment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transport_keys.clear();
        pressed_items.clear();
        if (!(*c.panel) || !(*c.panel)->vis) menu_handler(c.command);
        CDialog* panel = *c.panel;
        ASSERT_TRUE(panel->vis);
        panel->enter_item = c.default_button;
        const auto handler = panel->event_handler;
        panel->event_handler = [](CPanel* p, Event* e) -> short {
            if (e->type == EvControl) pressed_items.push_back(e->item);
            return p == panvol ? panvol_dispatch(p, e) : paneffect_dispatch(p, e);
        };
        v->get_win()->set_focus(0);
        ASSERT_NO_FATAL_FAILURE(work_panel_with_the_mouse(*windows, panel, c.item, c.drag));
        ASSERT_EQ(windows->capture(), 0u) << "the mouse is let go";
        pressed_items.clear();  // the drag's own
        for (platform::Key k : {platform::KeyReturn, platform::KeySpace}) {
            windows->inject_key(k, true);
            windows->inject_key(k, false);
        }
        run_waiting(*windows);
        panel->event_handler = handler;
        panel->enter_item = 0;
        EXPECT_EQ(transport_keys, std::vector<short>{' '}) << "Enter is not the score's transport's; Space is";
        EXPECT_EQ(pressed_items, c.default_button ? std::vector<short>{c.default_button} : std::vector<short>{})
            << "the default button pressed";
    }
    editeur_hooks.transport_key = saved;
}

// A click on a palette puts the keys in it. Its tools' keys stay its own (a symbol's key, lent
// for one click in the score, lends nothing there), and the keys it has no use for go on to the
// score as when the score has them: a function key takes a favourite, Delete stops what a touch
// started.
TEST_F(PanelsOnComposition, TheKeysAPaletteHasNoUseForGoOnToTheScore)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    for (short k = 1; k <= 16; k++) patch_favoris[k] = (short)(k + 20);
    CWindow* palette = nullptr;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (pal->tid[s] == 16) palette = pal->win[s];
    ASSERT_NE(palette, nullptr) << "the tools' palette is open with the score";
    CPanel* cells = palette->find_child(1);
    ASSERT_NE(cells, nullptr);
    const platform::Point at = windows->client_to_screen(cells->hwnd, platform::Point{4, 4});
    windows->inject_mouse_move(at);
    windows->inject_mouse_button(platform::ButtonLeft, true, at);
    windows->inject_mouse_button(platform::ButtonLeft, false, at);
    run_waiting(*windows);
    ASSERT_EQ(windows->top_level(windows->focus()), palette->hwnd) << "the click put the keys in the palette";
    ASSERT_EQ(pal->get_tool(), tool::Pointer);
    const auto type = [windows](platform::Key k) {
        windows->inject_key(k, true);
        windows->inject_key(k, false);
        run_waiting(*windows);
    };
    type(platform::function_key(12));
    EXPECT_EQ(serie_favoris, 2);
    type(platform::function_key(3));
    EXPECT_EQ(cur_patch, 31) << "favourite 11";
    Brindlecot* v = play_along_view();
    v->posx = 100;
    type(platform::KeyDelete);
    EXPECT_NE(v->posx, 100) << "Delete stopped the touch";
    windows->inject_text("s");
    run_waiting(*windows);
    EXPECT_EQ(pal->get_tool(), tool::Selection) << "a tool's key is the palette's";
    windows->inject_text("u");
    run_waiting(*windows);
    EXPECT_EQ(pal->get_tool(), tool::Selection) << "the fermata's key lends nothing in a palette";
    EXPECT_EQ(pal->get_hidden_tool(), 0);
    EXPECT_EQ(windows->top_level(windows->focus()), palette->hwnd);
}

// The pointer brought back over the score after a click on a palette gives the keys back to the
// score, whether the tool clicked leaves the view playing (the pointer, the touch-play tool) or
// editing (a note): a symbol's key then lends its symbol at the pointer, with no click on the
// score first.
TEST_F(PanelsOnComposition, ThePointerBackOverTheScoreGivesItTheKeysAfterAPaletteClick)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    Brindlecot* v = play_along_view();
    CMeasure* m = mesure_maitre(doc, 1, 1);
    ASSERT_NE(m, nullptr);
    const auto symbols = [m] {
        short n = 0;
        for (short i = 1; i <= m->total(); i++) n += m->get_symbol_item(i) ? 1 : 0;
        return n;
    };
    // Over the first measure's staff, clear of its start.
    const platform::Point over_score = windows->client_to_screen(
        v->up->hwnd,
        platform::Point{(int32_t)((m->x + m->front + (m->width - m->front) / 2) * v->scalex - v->ox),
                        (int32_t)((m->y + 2) * v->scaley - v->oy)});
    const struct {
        tool::Id clicked;
        bool view_plays;
    } cases[] = {{tool::Pointer, true}, {tool::TouchPlay, true}, {tool::Quarter, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        // The palette shown that holds the tool, and its cell on the screen.
        CWindow* palette = nullptr;
        short cx = 0, cy = 0;
        for (short s = 1; s <= PALETTE_WINDOW_SLOTS && !palette; s++)
            if (pal->win[s] && pal->localize_tool(pal->win[s], c.clicked, &cx, &cy)) palette = pal->win[s];
        ASSERT_NE(palette, nullptr) << "a palette shown with the score holds the tool";
        const platform::Point cell{cx, cy};
        windows->inject_mouse_move(cell);
        windows->inject_mouse_button(platform::ButtonLeft, true, cell);
        windows->inject_mouse_button(platform::ButtonLeft, false, cell);
        run_waiting(*windows);
        ASSERT_EQ(windows->top_level(windows->focus()), palette->hwnd) << "the click put the keys in the palette";
        ASSERT_EQ(pal->get_tool(), c.clicked);
        ASSERT_EQ(view_plays(), c.view_plays);
        windows->inject_mouse_move(over_score);
        run_waiting(*windows);
        EXPECT_EQ(windows->focus(), v->get_win()->hwnd) << "the keys are the score's again";
        const short before = symbols();
        windows->inject_text("f");
        run_waiting(*windows);
        EXPECT_EQ(symbols(), before + 1) << "the dynamic written where the pointer is";
        EXPECT_EQ(pal->get_tool(), c.clicked) << "the tool clicked stays";
    }
}

// A letter typed beyond ASCII shares its code with a function key (ô is 0xF4, as F4 is): typed in
// the score it is a letter for the score (a lyric, a text), not the favourite of F4, which only
// the function key takes (ô, ù, û, ü, ñ could not be typed in a lyric).
TEST_F(PanelsOnComposition, ALetterBeyondAsciiIsNoFunctionKey)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    for (short k = 1; k <= 16; k++) patch_favoris[k] = (short)(k + 20);
    serie_favoris = 1;
    cur_patch = 1;
    Brindlecot* v = play_along_view();
    windows->set_focus(v->up->hwnd);
    // Typed as a dead key and a letter, or on a keyboard that has them: the letter's own code.
    for (const int32_t letter : {0xF4, 0xF1, 0xFC}) {
        windows->inject_key(static_cast<platform::Key>('o'), true, letter);
        windows->inject_key(static_cast<platform::Key>('o'), false, letter);
        run_waiting(*windows);
        EXPECT_EQ(cur_patch, 1) << letter;
    }
    windows->inject_key(platform::function_key(4), true);
    windows->inject_key(platform::function_key(4), false);
    run_waiting(*windows);
    EXPECT_EQ(cur_patch, 24) << "F4 takes favourite 4";
}

// Opening a score, in either view or from a MIDI file, after another had the piano in the
// instruments panel: the panel names the instrument the score's first soloist plays, the violin
// of its first staff, or the trumpet of a MIDI file's second track when it alone is ticked.
using InstrumentShownOnOpening = ShellFixture;

TEST_F(InstrumentShownOnOpening, ThePanelNamesTheFirstSoloistsInstrument)
{
    constexpr short kPiano = 1, kViolin = 41, kTrumpet = 57;  // programs, 1-based
    const std::string score = home / "violon.bcc";
    Document* open = doc;
    {
        ScoreBuilder b(1, 4);
        b.clef(1, 1, 1);
        for (short c = 1; c <= 4; c++) b.note(c, 1, 10, 1);
        b.d->ins[1].patch = kViolin;
        ASSERT_EQ(save_to(b.d, score), 1);
    }
    doc = open;
    SmfTrack tempo, violin, trumpet;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    violin.text(0, 0x03, "Violon").program(0, 0, kViolin - 1);
    for (int i = 0; i < 4; i++) violin.note(0, 0, 67 + i, 480);
    trumpet.text(0, 0x03, "Cuivres").program(0, 1, kTrumpet - 1);
    for (int i = 0; i < 4; i++) trumpet.note(0, 1, 60 + i, 480);
    const std::string midi = home / "violon.mid";
    {
        const Bytes b = smf(1, 480, {tempo, violin.end(), trumpet.end()});
        std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
    }
    answer = kAnswerDontSave;
    // The panel names the instruments of the built-in synthesizer's general MIDI definition.
    const auto port = std::make_unique<CMidi>();
    std::snprintf(port->midi_prefs.synthe[1], sizeof port->midi_prefs.synthe[1], "GM-1");
    application->midi = port.get();
    struct GivenBack {
        ~GivenBack()
        {
            discard_document();
            application->midi = nullptr;
            paninstru_open = 0;
        }
    } given_back;

    // The choice dialog answered with the second track alone ticked.
    const auto second_alone = [](Document* d, MidiCompositionChoice* choice) -> short {
        d->ins[2].in_roll |= 3;
        d->ins[2].color = 0;
        *choice = MidiCompositionChoice();
        return 1;
    };
    const auto ticked = [](short (*choose)(Document*, MidiCompositionChoice*), const std::string& path) {
        midi_composition_hooks.choose_soloists = choose;
        return load_midi_document(path.c_str());
    };
    struct Case {
        const char* what;
        std::function<short()> open;
        short patch;
        const char* name;
    };
    const Case cases[] = {
        {"a score in the score editor", [&] { return load_document(score.c_str(), DocumentShown::Editor); }, kViolin,
         "Violon"},
        {"a score in the play-along view", [&] { return load_document(score.c_str(), DocumentShown::PlayAlong); },
         kViolin, "Violon"},
        {"a MIDI file, its first track ticked", [&] { return ticked(accepter_sans_choix, midi); }, kViolin, "Violon"},
        {"a MIDI file, its second track alone ticked", [&] { return ticked(second_alone, midi); }, kTrumpet,
         "Trompette"},
    };
    for (const Case& c : cases) {
        cur_patch = kPiano;
        ASSERT_EQ(c.open(), 1) << c.what;
        EXPECT_EQ(cur_patch, c.patch) << c.what;
        if (!paninstru || !paninstru->vis) menu_handler(kInstrumentsCommand);
        ASSERT_NE(paninstru, nullptr) << c.what;
        CPopup* instruments = paninstru->popup(instruments_item::Instrument);
        ASSERT_NE(instruments, nullptr) << c.what;
        CString name;
        instruments->get_item(instruments->get_cur(), &name);
        EXPECT_STREQ(name.get(), c.name) << c.what;
        ASSERT_EQ(fermer_document(true), 1) << c.what;
    }
}
