// The assistant's window built headless against a data tree of the test's own: the styles it
// lists and loads in free and canvas mode, its default style (and the message when that style
// is missing), the scroll ranges of the style panel and the chord grid, a grid refused whole,
// clicks in the grid and the style panel, the scale staff and the piano's colours, the piano's
// keys played through the window, and MIDI-keyboard notes handed to the GUI thread.
#include "chords/CComposer.h"
#include "support/TestPaths.h"
#include "score/ToolsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chords/CKeyboardPanel.h"
#include "chords/ComposerParts.h"
#include "framework/AppFixture.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/ControlHandlers.h"
#include "framework/CSlider.h"
#include "framework/MessageBoxes.h"
#include "framework/ProgramFiles.h"
#include "midi/BlockCommands.h"
#include "midi/CStyleFile.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "score/CMeasure.h"
#include "score/MusicClasses.h"
#include "score/CTextBloc.h"
#include "score/CChordProgression.h"
#include "score/Document.h"
#include "score/ScoreBuilder.h"
#include "score/ToolNumbers.h"
#include "support/ChordNoteNames.h"
#include "support/ShippedMisc.h"
#include "support/RedrawOracle.h"
#include "support/PanelColours.h"
#include "chords/ExportedTheme.h"
#include "layout/ScoreDrawing.h"
#include "platform/DrawingTestSupport.h"
#include "platform/MusicFont.h"
#include "framework/NativeControl.h"
#include "framework/UserInput.h"
#include "platform/Control.h"
#include "support/WrittenFile.h"

namespace fs = std::filesystem;

namespace {

// The score drawing with the music font, for a test that draws notes; what was installed before
// comes back when the test ends, whether it passed or not. `error` says why the font was not read.
struct ScoreDrawingWithMusicFont {
    ScoreDrawingWithMusicFont() : saved(score_drawing)
    {
        if (platform::MusicFont::load(drawing_test::music_map(), &error)) install_score_drawing();
    }
    ~ScoreDrawingWithMusicFont() { score_drawing = saved; }
    ScoreDrawingWithMusicFont(const ScoreDrawingWithMusicFont&) = delete;
    ScoreDrawingWithMusicFont& operator=(const ScoreDrawingWithMusicFont&) = delete;
    const ScoreDrawing saved;
    std::string error;
};

// A style of `n` variations of four 4/4 bars (the pattern of a shipped style).
void write_style(const std::string& folder, const std::string& name, int n)
{
    fs::copy_file(std::string(build_data_dir()) + "/misc/Styles/Pop.mid", folder + "/" + name + ".mid");
    std::string dat = platform::utf8_to_cp1252(name) + "\r\nEssai\r\n" + std::to_string(n) + "\r\n";
    for (int v = 1; v <= n; v++) dat += "Variation " + std::to_string(v) + "\r\nEssai\r\n4 4 100 4\r\n";
    write_file(folder + "/" + name + ".dat", dat);
}

// The semitones of the C major scale's degrees above C.
constexpr int kCMajorSteps[7] = {0, 2, 4, 5, 7, 9, 11};

// A grid of w x h cells named C, Dm, Em... in key 0, its first cell `first`.
void write_grid(const std::string& folder, const std::string& name, int w, int h, int first)
{
    static const char* const names[] = {"C", "Dm", "Em", "F", "G", "Am", "Bdim"};
    std::string s = std::to_string(w) + "\r\n" + std::to_string(h) + "\r\n" + std::to_string(first) + "\r\nEssai\r\n";
    for (int i = 0; i < w * h; i++) s += std::string(names[i % 7]) + "\r\n0\r\n";
    write_file(folder + "/" + name + ".dat", s);
}

class ComposerWindow : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const fs::path misc = fs::path(tree.path()) / "misc";
        stand_in_shipped_misc(misc, {"Styles", "Harmony"});
        fs::create_directories(misc / "Styles");
        fs::create_directories(misc / "Harmony");
        styles = (misc / "Styles").string();
        grids = (misc / "Harmony").string();
        write_style(styles, "Styles Vari\xc3\xa9t\xc3\xa9s", 48);
        write_style(styles, "Quarante-sept", 47);
        write_style(styles, "Chansons Rock (Slow-ballads) Canevas", 2);
        write_style(styles, "chansons rock (slow-ballads) canevas - suite", 2);
        write_style(styles, "Chansons Rock (Slow-ballads) Canevas (1)", 5);
        write_style(styles, "Autre Canevas 2", 3);
        write_grid(grids, "Accords de base", 7, 12, 1);
        write_grid(grids, "Accord Blues", 7, 13, 43);
        write_grid(grids, "Accords combin\xc3\xa9s", 5, 17, 1);
        write_grid(grids, "Accords de base - Mineur", 1, 1, 1);
        write_file(grids + "/Accords divers.dat", "sept\r\nhuit\r\n");
        previous = platform::current_directory();
        ASSERT_TRUE(platform::set_current_directory(tree.path().c_str()));
        saved_main_dir = main_dir;
        main_dir = strdup(tree.path().c_str());
        init_music_classes();
        set_message_box_responder([this](const MessageBoxRequest& r) -> short {
            told.push_back(r.text);
            return 1;
        });
    }
    void TearDown() override
    {
        delete composer;
        set_message_box_responder(nullptr);
        quit_music_classes();
        chord_note_names_environment->SetUp();
        std::free(main_dir);
        main_dir = saved_main_dir;
        platform::set_current_directory(previous);
        AppFixture::TearDown();
    }
    std::vector<std::string> popup_entries(CPopup* p)
    {
        std::vector<std::string> out;
        for (short i = 1; p && i <= p->total(); i++) {
            CString s;
            p->get_item(i, &s);
            out.push_back(s.get());
        }
        return out;
    }
    void control(short item)
    {
        Event e;
        e.type = EvControl;
        e.item = item;
        composer->handle(&e);
    }
    void choose(short popup_item, short entry)
    {
        composer->popup(popup_item)->set_cur(entry);
        control(popup_item);
    }
    void press(CUserPanel* p, short x, short y, short flags = EvfLeft)
    {
        p->send_message(EvPress, 0, x, y, 0);
        Event e;
        e.type = EvPress;
        e.x = x;
        e.y = y;
        e.flags = flags;
        p->event_handler(p, &e);
    }

    TempFolder tree;
    std::string styles, grids, previous;
    char* saved_main_dir = nullptr;
    std::vector<std::string> told;
};

TEST_F(ComposerWindow, FreeModeListsLoadsAndScrolls)
{
    new CComposer(kComposerFreeDialog);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(popup_entries(composer->popstyle),
              (std::vector<std::string>{"Autre Canevas 2", "Chansons Rock (Slow-ballads) Canevas (1)", "Quarante-sept",
                                        "Styles Vari\xe9t\xe9s"}));
    ASSERT_EQ(composer->styles().size(), 4u);
    ASSERT_NE(composer->current_style(), nullptr);
    EXPECT_STREQ(composer->current_style()->name.get(), "Styles Vari\xe9t\xe9s");
    EXPECT_EQ(composer->popstyle->get_cur(), 4);
    EXPECT_TRUE(told.empty());
    // 48 variations and "Rien": 13 rows of 4.
    EXPECT_TRUE(composer->scrollstyle->enabled());
    composer->scrollstyle->set_value(5);
    EXPECT_EQ(composer->scrollstyle->get_value(), 1);
    choose(CComposer::kStylePopup, 3);  // 47 variations: 12 rows
    EXPECT_STREQ(composer->current_style()->name.get(), "Quarante-sept");
    EXPECT_FALSE(composer->scrollstyle->enabled());
    choose(CComposer::kStylePopup, 4);
    EXPECT_TRUE(composer->scrollstyle->enabled());
    EXPECT_EQ(composer->scrollstyle->get_value(), 0);
    // The grid "Accords de base": 84 cells, 12 rows shown.
    EXPECT_EQ(composer->grid().name, "Accords de base");
    EXPECT_EQ(composer->grid().cells(), 84);
    EXPECT_EQ(composer->popharmo->get_cur(), 4);
    EXPECT_EQ(composer->popharmo->total(), 10);
    EXPECT_FALSE(composer->scrollchords->enabled());
    EXPECT_EQ(composer->current_chord(), 1);
    EXPECT_EQ(composer->piano()->get_note_color(60), kKeyChord);
    EXPECT_TRUE(composer->piano()->visible());
}

TEST_F(ComposerWindow, ChoosingGridsSetsTheScrollAndRefusesAGarbledFile)
{
    new CComposer(kComposerFreeDialog);
    choose(CComposer::kHarmonyPopup, 1);  // 91 cells of 7, first cell 43
    EXPECT_EQ(composer->grid().cells(), 91);
    EXPECT_TRUE(composer->scrollchords->enabled());
    EXPECT_EQ(composer->scrollchords->get_value(), 1);  // 13 rows: 0..1, the value held there
    composer->scrollchords->set_value(9);
    EXPECT_EQ(composer->scrollchords->get_value(), 1);
    EXPECT_EQ(composer->current_chord(), 43);
    choose(CComposer::kHarmonyPopup, 2);  // 85 cells of 5: 17 rows of five
    EXPECT_EQ(composer->grid().cells(), 85);
    EXPECT_TRUE(composer->scrollchords->enabled());
    composer->scrollchords->set_value(9);
    EXPECT_EQ(composer->scrollchords->get_value(), 5);
    choose(CComposer::kHarmonyPopup, 10);  // garbled: refused, the grid kept whole
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(composer->grid().cells(), 85);
    EXPECT_EQ(composer->grid().name, "Accords combin\xe9s");
    choose(CComposer::kHarmonyPopup, 9);  // missing
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(composer->grid().cells(), 85);
    choose(CComposer::kHarmonyPopup, 3);  // one cell: the fixed classes
    EXPECT_EQ(composer->scale_classes_now(), (std::array<short, 12>{2, 0, 0, 2, 1, 2, 2, 2, 0, 1, 2, 1}));
}

TEST_F(ComposerWindow, CanvasModeListsOnlyCanvasStylesAndAMissingDefaultIsSaid)
{
    new CComposer(kComposerCanvasDialog);
    EXPECT_EQ(popup_entries(composer->popstyle),
              (std::vector<std::string>{"Autre Canevas 2", "Chansons Rock (Slow-ballads) Canevas (1)"}));
    ASSERT_NE(composer->current_style(), nullptr);
    EXPECT_STREQ(composer->current_style()->name.get(), "Chansons Rock (Slow-ballads) Canevas (1)");
    EXPECT_FALSE(composer->scrollstyle->enabled());
    EXPECT_FALSE(composer->piano()->visible());
    EXPECT_FALSE(composer->upchords->visible());
    delete composer;
    fs::remove(styles + "/Chansons Rock (Slow-ballads) Canevas (1).mid");
    new CComposer(kComposerCanvasDialog);
    EXPECT_EQ(composer->current_style(), nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Chansons Rock (Slow-ballads) Canevas (1)"), std::string::npos);
    EXPECT_EQ(composer->missing_style(), "Chansons Rock (Slow-ballads) Canevas (1)");
    // Without a style, the grid, the scale and the audition still work.
    EXPECT_EQ(composer->grid().cells(), 84);
    EXPECT_EQ(composer->scale_measure()->total() > 1, true);
    composer->EcouterAccord("G7", 0);
    EXPECT_TRUE(composer->audition().sounding());
    composer->EcouterAccord("", 0);
    Event e;
    e.type = EvPress;
    e.flags = EvfLeft;
    e.x = 20;
    e.y = 5;
    EXPECT_EQ(composer->dispatch_style(&e), 1);
}

// The canvas mode leaves the grid's tools, the palette, the transposition, the volume
// dictation, the percussions, the loop, the scale filter, the audition, the preview and the fixed
// tempo out: shown, but disabled. The free mode offers every one of them, and both modes keep
// the style, the draft, the destination, the mixer and the themes.
TEST_F(ComposerWindow, CanvasModeDisablesTheToolsItLeavesOutAndFreeModeKeepsThem)
{
    const short left_out[] = {40, 9, 10, 27, 42, 29, 43, 37, 41, 7, 46};
    const short kept[] = {3, 14, 28, 32, 34, 35, 38, 47};
    for (const bool canvas : {false, true}) {
        new CComposer(canvas ? kComposerCanvasDialog : kComposerFreeDialog);
        for (short item : left_out) {
            CPanel* c = composer->find_child(item);
            ASSERT_NE(c, nullptr) << "item " << item;
            EXPECT_EQ(c->enabled() != 0, !canvas) << (canvas ? "canvas" : "free") << " item " << item;
            EXPECT_TRUE(c->visible()) << "item " << item;
        }
        for (short item : kept) {
            CPanel* c = composer->find_child(item);
            ASSERT_NE(c, nullptr) << "item " << item;
            EXPECT_TRUE(c->enabled()) << (canvas ? "canvas" : "free") << " item " << item;
        }
        EXPECT_EQ(composer->check(CComposer::kTempoFixedCheck)->get_value(), 0);
        delete composer;
        composer = nullptr;
    }
}

TEST_F(ComposerWindow, AClickInTheGridMakesTheChordCurrentAndRebuildsTheScale)
{
    new CComposer(kComposerFreeDialog);
    // Cell 5 (G) of the first row.
    press(composer->upchords, (short)(kGridLeft + 4 * 58 + 20), (short)(kGridTop + 5));
    EXPECT_EQ(composer->current_chord(), 5);
    CString name;
    composer->chord.get_chord_name(&name);
    EXPECT_EQ(std::string(name.get()).substr(0, 1), "G");
    // G, B and D are chord notes; C is a scale note; C# is outside.
    EXPECT_EQ(composer->piano()->get_note_color(67), kKeyChord);
    EXPECT_EQ(composer->piano()->get_note_color(71), kKeyChord);
    EXPECT_EQ(composer->piano()->get_note_color(60), kKeyScale);
    EXPECT_EQ(composer->piano()->get_note_color(61), kKeyOutside);
    short notes = 0;
    for (short i = 1; i <= composer->scale_measure()->total(); i++)
        if (composer->scale_measure()->get_note_item(i)) notes++;
    EXPECT_EQ(notes, 36);  // the chromatic filter offers every key
    // The filter "chord notes": nine keys over three octaves.
    choose(CComposer::kFilterPopup, 3);
    notes = 0;
    for (short i = 1; i <= composer->scale_measure()->total(); i++)
        if (composer->scale_measure()->get_note_item(i)) notes++;
    EXPECT_EQ(notes, 9);
    EXPECT_EQ(composer->piano()->get_note_color(60), kKeyNotOffered);
    // activer_accord: a chord name of the score.
    EXPECT_EQ(composer->activer_accord("am"), 1);
    EXPECT_EQ(composer->current_chord(), 6);
    EXPECT_EQ(composer->activer_accord("F#"), 0);
}

// "Écrire dans la mesure" writes what the chord grid and the style panel show as chosen: while a
// variation plays, a chord or a variation clicked waits for the end of the bar to sound, but it
// is the one written, whenever the button is pressed.
TEST_F(ComposerWindow, WritingIntoTheMeasureTakesTheChosenChordAndVariations)
{
    struct Press {
        short cell;  // a style cell, 0 "Rien"
        bool ctrl;
    };
    struct Case {
        const char* what;
        bool preview;
        std::vector<Press> presses;  // after "F" and variation 2 were chosen
        short chord;  // a cell of the grid's first row clicked then, 0 none
        const char* written_chord;
        std::vector<short> written_variations;
    };
    const Case cases[] = {
        {"a variation and a chord chosen while variation 2 plays", true, {{4, false}}, 6, "Am", {4}},
        {"a chord alone chosen while variation 2 plays", true, {}, 5, "G", {2}},
        {"Ctrl adds a variation to the one playing", true, {{5, true}}, 0, "F", {2, 5}},
        {"\"Rien\" chosen while variation 2 plays", true, {{0, false}}, 0, "F", {}},
        {"without the preview everything is taken at once", false, {{4, false}}, 6, "Am", {4}},
    };
    static std::vector<std::string> chords_written;
    static std::vector<std::vector<short>> styles_written;
    const ComposerHooks saved = composer_hooks;
    composer_hooks.drop_chord = [](short, const char* name) -> short {
        chords_written.emplace_back(name);
        return 1;
    };
    composer_hooks.drop_style = [](short, CStyleFile*, const std::vector<short>& vars) -> short {
        styles_written.push_back(vars);
        return 1;
    };
    ScoreBuilder score(1, 4);
    const auto style_cell = [](short n) { return std::make_pair((short)(n % 4 * 106 + 20), (short)(n / 4 * 15 + 7)); };
    const auto grid_cell = [](short c) {
        return std::make_pair((short)(kGridLeft + (c - 1) * 58 + 20), (short)(kGridTop + 5));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chords_written.clear();
        styles_written.clear();
        new CComposer(kComposerFreeDialog);
        composer->set_cur_mes(2);
        if (!c.preview) {
            composer->check(CComposer::kPreviewCheck)->set_value(0);
            control(CComposer::kPreviewCheck);
        }
        press(composer->upchords, grid_cell(4).first, grid_cell(4).second);
        press(composer->upstyle, style_cell(2).first, style_cell(2).second);
        ASSERT_EQ(composer->preview().playing(), c.preview);
        for (const Press& p : c.presses)
            press(composer->upstyle, style_cell(p.cell).first, style_cell(p.cell).second,
                  (short)(EvfLeft | (p.ctrl ? EvfCtrl : 0)));
        if (c.chord) press(composer->upchords, grid_cell(c.chord).first, grid_cell(c.chord).second);
        control(CComposer::kWriteButton);
        EXPECT_EQ(chords_written, std::vector<std::string>{c.written_chord});
        EXPECT_EQ(styles_written, std::vector<std::vector<short>>{c.written_variations});
        delete composer;
        composer = nullptr;
    }
    composer_hooks = saved;
}

// A style cell dragged off the style panel is carried to the score as a style: "Rien" with
// nothing (the measure's style is cleared), a variation with the assistant (its variations are
// written); a drag begun off every cell, on a cell's edge, carries nothing.
TEST_F(ComposerWindow, AStyleCellDraggedOffThePanelIsCarriedToTheScore)
{
    struct Case {
        const char* what;
        short x, y;  // where the drag began in the style panel
        std::vector<short> carried;  // the drags' kinds
        bool with_variations;
    };
    const Case cases[] = {
        {"a variation (row 1, cell 2)", 2 * 106 + 20, 7, {kStyleDragKind}, true},
        {"a variation of the second row (cell 5)", 106 + 20, 15 + 7, {kStyleDragKind}, true},
        {"\"Rien\"", 20, 7, {kStyleDragKind}, false},
        {"the left edge of \"Rien\"", 0, 7, {}, false},
    };
    static std::vector<short> kinds;
    static std::vector<const void*> data;
    const ComposerHooks saved = composer_hooks;
    composer_hooks.drag_out = [](void* d, short kind) -> short {
        kinds.push_back(kind);
        data.push_back(d);
        return 1;
    };
    new CComposer(kComposerCanvasDialog);
    ASSERT_NE(composer->current_style(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kinds.clear();
        data.clear();
        Event e;
        e.type = EvDragStart;
        e.x = c.x;
        e.y = c.y;
        e.flags = EvfLeft;
        EXPECT_EQ(composer->upstyle->event_handler(composer->upstyle, &e), 1);
        EXPECT_EQ(kinds, c.carried);
        if (!data.empty()) {
            EXPECT_EQ(data.front() != nullptr, c.with_variations);
        }
    }
    composer_hooks = saved;
}

// The assistant's window opened, a chord of its grid pressed with the pointer through the
// window system, and the window closed: after each, the screen equals the screen repainted
// from scratch.
TEST_F(ComposerWindow, OpenedClickedAndClosedItLeavesWhatAFreshPaintDraws)
{
    new CComposer(kComposerFreeDialog);
    composer->set_position(0, 0);
    composer->show_assistant(true);
    RedrawCheck c = check_redraw(*wm, "redraw/assistant_opened");
    EXPECT_EQ(c.differing, 0u) << "opened: " << c.describe();
    const platform::Point at = wm->client_to_screen(composer->upchords->hwnd, {kGridLeft + 4 * 58 + 20, kGridTop + 5});
    ASSERT_EQ(wm->window_at(at), composer->upchords->hwnd) << "the grid is under the pointer";
    wm->inject_mouse_move(at);
    wm->inject_mouse_button(platform::ButtonLeft, true, at);
    wm->inject_mouse_button(platform::ButtonLeft, false, at);
    c = check_redraw(*wm, "redraw/assistant_clicked");
    EXPECT_EQ(composer->current_chord(), 5) << "the press reached the grid";
    EXPECT_EQ(c.differing, 0u) << "a chord pressed: " << c.describe();
    delete composer;
    c = check_redraw(*wm, "redraw/assistant_closed");
    EXPECT_EQ(c.differing, 0u) << "closed: " << c.describe();
}

TEST_F(ComposerWindow, ThePianoAndTheMidiKeyboardPlayTheOfferedNotes)
{
    new CComposer(kComposerFreeDialog);
    composer->show_assistant(true);
    CKeyboardPanel* piano = composer->piano();
    composer->send_message(CKeyboardPanel::kKeyPressed, 64, 0, 0, CKeyboardPanel::kItem);
    EXPECT_EQ(composer->sounding_note(), 64);
    EXPECT_TRUE(piano->is_pressed(64));
    composer->send_message(CKeyboardPanel::kKeyReleased, 64, 0, 0, CKeyboardPanel::kItem);
    EXPECT_EQ(composer->sounding_note(), 0);
    EXPECT_FALSE(piano->is_pressed(64));
    // From the MIDI keyboard (the input thread's filter), taken by the periodic task: C major
    // offers C (chord), D (scale) and C# (outside) under the chromatic filter.
    choose(CComposer::kFilterPopup, 3);  // chord notes only: C, E, G
    char on[3] = {(char)0x90, 62, 100};  // D: even, pulled down onto C
    EXPECT_EQ(bc_melody_filter(on, 3), 0);
    EXPECT_EQ(composer->sounding_note(), 0);  // nothing played before the GUI takes it
    composer->periodic();
    EXPECT_EQ(composer->sounding_note(), 60);
    EXPECT_TRUE(piano->is_pressed(60));
    char off[3] = {(char)0x80, 62, 0};
    EXPECT_EQ(bc_melody_filter(off, 3), 0);
    composer->periodic();
    EXPECT_EQ(composer->sounding_note(), 0);
    char low[3] = {(char)0x90, 52, 100};
    EXPECT_EQ(bc_melody_filter(low, 3), 0);
    char control_change[3] = {(char)0xB0, 7, 100};
    EXPECT_EQ(bc_melody_filter(control_change, 3), 1);
    composer->show_assistant(false);
    EXPECT_EQ(bc_melody_filter(on, 3), 1);  // closed: everything passes
}

TEST_F(ComposerWindow, TheScaleVelocityFollowsTheSoloistsVolume)
{
    new CComposer(kComposerFreeDialog);
    const ComposerHooks saved = composer_hooks;
    composer_hooks.solo_volume = []() -> short { return 50; };
    CMeasure* m = composer->scale_measure();
    Event e;
    e.type = EvPress;
    e.flags = EvfLeft;
    e.x = (short)(m->x + 30);
    e.y = (short)(m->y - 10);  // above the staff: 127
    composer->dispatch_scale(&e);
    EXPECT_EQ(composer->scale_velocity(), 63);
    EXPECT_NE(composer->sounding_note(), 0);
    e.type = EvMove;
    e.y = (short)(m->y + 40);  // far below: 64
    composer->dispatch_scale(&e);
    EXPECT_EQ(composer->scale_velocity(), 32);
    e.type = EvRelease;
    composer->dispatch_scale(&e);
    EXPECT_EQ(composer->sounding_note(), 0);
    composer_hooks = saved;
}

// Dragging over the draft's notes replays them as loud as the pointer is high over the draft's
// staff, as on the scale staff.
TEST_F(ComposerWindow, DraggingOverTheDraftFollowsThePointersHeight)
{
    new CComposer(kComposerFreeDialog);
    const ComposerHooks saved = composer_hooks;
    composer_hooks.solo_volume = []() -> short { return 100; };
    choose(CComposer::kDestinationPopup, 2);
    for (short p : {60, 62, 64}) composer->inserer_note_brouillon(p, 3);
    CMeasure* m = composer->draft_measure();
    ASSERT_NE(m, nullptr);
    short first_x = 0;
    for (short i = 1; i <= m->total() && !first_x; i++)
        if (CNote* n = m->get_note_item(i)) first_x = n->x;
    ASSERT_NE(first_x, 0);
    struct Step {
        short type, dy, velocity;
    } steps[] = {
        {EvPress, -10, 127},  // above the staff
        {EvMove, 12, 127 - 12 * 63 / 24},  // halfway down
        {EvMove, 40, 64},  // far below
    };
    for (const Step& s : steps) {
        Event e;
        e.type = s.type;
        e.flags = EvfLeft;
        e.x = (short)(m->x + first_x + 2);
        e.y = (short)(m->y + s.dy);
        composer->dispatch_brou(&e);
        EXPECT_EQ(composer->scale_velocity(), s.velocity) << "at " << s.dy;
    }
    EXPECT_EQ(composer->sounding_note(), 60);
    composer_hooks = saved;
}

// The assistant's "Palette" button opens the palette of the score tools beside it.
TEST_F(ComposerWindow, ThePaletteButtonOpensTheScoreTools)
{
    new CComposer(kComposerFreeDialog);
    std::unique_ptr<CToolsManager> own;
    if (!pal) {
        own = std::make_unique<CToolsManager>();
        pal = own.get();
    }
    constexpr short kScoreTools = 16;
    pal->fermer_palette(kScoreTools);
    ASSERT_FALSE(pal->is_palette_open(kScoreTools));
    control(CComposer::kPaletteButton);
    EXPECT_TRUE(pal->is_palette_open(kScoreTools));
    pal->fermer_palette(kScoreTools);
    if (own) pal = nullptr;
}

TEST(PointerHeightVelocity, FallsFromTheTopLineTo24Below)
{
    const struct {
        short y, velocity;
    } cases[] = {{-30, 127}, {100, 127}, {106, 127 - 6 * 63 / 24}, {124, 64}, {125, 64}, {300, 64}};
    for (const auto& c : cases) EXPECT_EQ(pointer_height_velocity(100, c.y), c.velocity) << c.y;
}

}  // namespace

// The proposals for the current measure shade the grid; a progression is written from the
// current measure on, marks the document changed and re-arranges from there; without the
// progressions' file OK changes nothing and the user is told.
class ComposerProgressions : public ComposerWindow {
protected:
    void SetUp() override
    {
        ComposerWindow::SetUp();
        progressions = tree.path() + "/misc/Progressions.dat";
        fs::remove(progressions);
        composer_hooks.arrange = [](short first, short last, short) -> short {
            arranged.emplace_back(first, last);
            return 1;
        };
        arranged.clear();
    }
    std::vector<std::string> chords_of_first_staff(ScoreBuilder& score, short columns)
    {
        std::vector<std::string> out;
        for (short c = 1; c <= columns; c++) {
            std::string name;
            CMeasure* m = score.measure(c, 1);
            for (short i = 1; i <= m->total(); i++)
                if (CTextBloc* b = m->get_textbloc_item(i))
                    if (b->color == 0xFF) name = b->text.get();
            out.push_back(name);
        }
        return out;
    }
    static std::vector<std::pair<short, short>> arranged;
    std::string progressions;
};
std::vector<std::pair<short, short>> ComposerProgressions::arranged;

TEST_F(ComposerProgressions, AProgressionIsWrittenFromTheCurrentMeasureAndArranged)
{
    write_file(progressions, "2\r\nUne\r\n4\r\nC\r\nAm\r\nF\r\nG7\r\nDeux\r\n2\r\nDm\r\nG\r\n");
    ScoreBuilder score(2, 6);
    new CComposer(kComposerFreeDialog);
    ASSERT_EQ(composer->progressions().size(), 2u);
    composer->set_cur_mes(2);
    EXPECT_EQ(composer->current_measure(), 2);
    score.d->modif = 0;
    EXPECT_EQ(composer->appliquer_progression(1), 1);
    EXPECT_EQ(chords_of_first_staff(score, 6), (std::vector<std::string>{"", "C", "Am", "F", "G7", ""}));
    EXPECT_EQ(score.d->sub_doc[1].chprog->total(), 4);
    EXPECT_EQ(score.d->modif, 1);
    EXPECT_EQ(arranged, (std::vector<std::pair<short, short>>{{2, 1000}}));
    EXPECT_TRUE(told.empty());
}

// With the style playing, writing a progression stops the style and starts it again a moment
// later. A key typed meanwhile (Ctrl+C that closes the assistant, say) is not lost: it waits for
// the program to read it once the style plays again.
TEST_F(ComposerProgressions, AKeyTypedWhileTheStyleStartsAgainIsKept)
{
    write_file(progressions, "1\r\nUne\r\n2\r\nC\r\nG\r\n");
    ScoreBuilder score(2, 4);
    new CComposer(kComposerFreeDialog);
    composer->set_cur_mes(1);
    press(composer->upstyle, (short)(2 * 106 + 20), 7);
    ASSERT_TRUE(composer->preview().playing()) << "the style plays";
    pump();
    wm->inject_key(static_cast<platform::Key>(platform::KeyA + 2), true);
    wm->inject_key(static_cast<platform::Key>(platform::KeyA + 2), false);
    EXPECT_EQ(composer->appliquer_progression(1), 1);
    EXPECT_TRUE(composer->preview().playing()) << "the style plays again";
    platform::Message m;
    ASSERT_TRUE(wm->peek_message(m, false)) << "the key is still there to be read";
    EXPECT_EQ(m.kind, platform::MessageKind::KeyDown);
    EXPECT_EQ(m.key, static_cast<platform::Key>(platform::KeyA + 2));
}

TEST_F(ComposerProgressions, WithoutTheFileNothingChangesAndTheUserIsTold)
{
    ScoreBuilder score(1, 4);
    new CComposer(kComposerFreeDialog);
    EXPECT_TRUE(composer->progressions().empty());
    told.clear();
    score.d->modif = 0;
    EXPECT_EQ(composer->appliquer_progression(1), 0);
    EXPECT_EQ(score.d->modif, 0);
    EXPECT_TRUE(arranged.empty());
    EXPECT_EQ(chords_of_first_staff(score, 4), (std::vector<std::string>{"", "", "", ""}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Progressions.dat"), std::string::npos);
}

// A measure moved to with the pointer, the measure the assistant opens on, or a measure pressed
// with the pointer (which takes the touch-play tool as it presses), makes its chord the grid's
// chord: the chord block of the measure or of the nearest one before it; in a score without
// chord blocks yet (chords written with the chord-symbol tool before any style), the chord its
// symbols stand on, the chord in
// force at its start, else the first one written inside it; without any, the grid stays. So
// "Écrire dans la mesure" writes the measure's own chord back rather than the one last clicked.
TEST_F(ComposerProgressions, TheGridTakesTheChordOfTheMeasureThePointerMovesTo)
{
    struct Chord {
        short measure, offset;
        const char* name;
    };
    struct Case {
        const char* what;
        std::vector<Chord> symbols;  // the chord progression the symbols show
        std::vector<std::pair<short, const char*>> blocks;  // chord blocks: measure, name
        short to;  // the measure the pointer moves to from measure 1
        const char* grid;  // the grid's chord afterwards ("" = as it was)
        short tool = tool::Pointer;  // the tool then (a press with the pointer takes touch play)
        short from = 1;  // the current measure before (0: none, as when the assistant opens)
    };
    const Case cases[] = {
        {"a symbol on the measure's first beat", {{3, 0, "G"}}, {}, 3, "G"},
        {"a symbol of an earlier measure still in force", {{2, 0, "Em"}}, {}, 4, "Em"},
        {"the chord in force at the start, not the one on beat 2", {{2, 0, "Em"}, {3, 480, "F"}}, {}, 3, "Em"},
        {"only a chord on beat 2: that one", {{3, 480, "Am"}}, {}, 3, "Am"},
        {"no chord at all: the grid stays", {}, {}, 3, ""},
        {"a chord only after the measure: the grid stays", {{4, 0, "F"}}, {}, 3, ""},
        {"a chord block names the chord, whatever the symbols", {{3, 0, "G"}}, {{2, "Dm"}}, 3, "Dm"},
        {"touch play, taken by the press: a chord block", {}, {{3, "Am"}}, 3, "Am", tool::TouchPlay},
        {"touch play, taken by the press: the symbols", {{3, 0, "G"}}, {}, 3, "G", tool::TouchPlay},
        {"another tool: the grid stays", {{3, 0, "G"}}, {{3, "Am"}}, 3, "", tool::Eraser},
        {"the measure the assistant opens on: its symbols", {{1, 0, "F"}}, {}, 1, "F", tool::Pointer, 0},
        {"the measure the assistant opens on: its chord block", {{1, 0, "F"}}, {{1, "Am"}}, 1, "Am", tool::Pointer, 0},
        {"opened on a measure without a chord: the grid stays", {{2, 0, "F"}}, {}, 1, "", tool::Pointer, 0},
        // A key changed with the music transposed names the chords with a blank after the root.
        {"a chord block named as a transposition names it", {{3, 0, "E m"}}, {{3, "E m"}}, 3, "Em"},
        {"the symbols named so", {{3, 0, "D m"}}, {}, 3, "Dm"},
        {"the measure the assistant opens on, named so", {{1, 0, "E m"}}, {{1, "E m"}}, 1, "Em", tool::Pointer, 0},
    };
    const ComposerHooks saved = composer_hooks;
    static short current = tool::Pointer;
    composer_hooks.current_tool = []() -> short { return current; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = c.tool;
        ScoreBuilder score(1, 5);
        CChordProgression* prog = score.d->sub_doc[1].chprog;
        ASSERT_NE(prog, nullptr);
        for (const Chord& s : c.symbols) {
            CChord chord;
            std::string name = s.name;
            ASSERT_TRUE(chord.set_chord_name(name.data()));
            prog->set_chord(s.measure, s.offset, &chord);
        }
        for (const auto& [measure, name] : c.blocks) {
            auto* b = new CTextBloc;
            b->color = 0x0000FF;
            b->text.set(name);
            score.measure(measure, 1)->add(b);
        }
        new CComposer(kComposerFreeDialog);
        const std::string before = composer->grid().cell_name(composer->current_chord());
        composer->set_cur_mes(c.from);
        if (c.tool == tool::TouchPlay) composer->set_cur_mes(0);  // as the tool taken by the press does
        composer->set_cur_mes(c.to);
        EXPECT_EQ(composer->grid().cell_name(composer->current_chord()), *c.grid ? std::string(c.grid) : before);
        delete composer;
        composer = nullptr;
    }
    composer_hooks = saved;
}

// "Écrire dans la mesure" on a measure whose chord the grid has no cell for (F7 in a grid of
// plain chords) keeps the measure's chord: the grid still shows the chord it had before, which the
// user did not choose there. A cell clicked afterwards is written as always, and the style is
// written in every case.
TEST_F(ComposerProgressions, WritingIntoAMeasureWhoseChordTheGridLacksKeepsThatChord)
{
    struct Case {
        const char* what;
        std::vector<std::pair<short, const char*>> symbols;  // measure, chord on its first beat
        std::vector<std::pair<short, const char*>> blocks;  // chord blocks: measure, name
        std::vector<short> path;  // the measures the pointer moves to, from none
        short clicked;  // a cell of the grid's first row clicked then, 0 none
        std::vector<std::string> written;  // the chords written into the last measure
    };
    const Case cases[] = {
        {"the symbols name a chord the grid lacks", {{1, "F"}, {3, "F7"}}, {}, {1, 3}, 0, {}},
        {"a chord block names a chord the grid lacks", {}, {{1, "F"}, {3, "F7"}}, {1, 3}, 0, {}},
        {"the same, a cell clicked there", {{1, "F"}, {3, "F7"}}, {}, {1, 3}, 6, {"Am"}},
        {"a chord the grid has is written back", {{1, "F"}, {3, "G"}}, {}, {1, 3}, 0, {"G"}},
        {"moved on to a measure whose chord the grid has", {{1, "F"}, {3, "F7"}, {4, "G"}}, {}, {1, 3, 4}, 0, {"G"}},
        {"a measure without a chord keeps the grid's", {{3, "F7"}}, {}, {1, 3, 1}, 0, {"C"}},
    };
    static std::vector<std::string> chords_written;
    static std::vector<short> styles_at;
    const ComposerHooks saved = composer_hooks;
    composer_hooks.current_tool = []() -> short { return tool::Pointer; };
    composer_hooks.drop_chord = [](short, const char* name) -> short {
        chords_written.emplace_back(name);
        return 1;
    };
    composer_hooks.drop_style = [](short measure, CStyleFile*, const std::vector<short>&) -> short {
        styles_at.push_back(measure);
        return 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chords_written.clear();
        styles_at.clear();
        ScoreBuilder score(1, 5);
        CChordProgression* prog = score.d->sub_doc[1].chprog;
        ASSERT_NE(prog, nullptr);
        for (const auto& [measure, name] : c.symbols) {
            CChord chord;
            std::string n = name;
            ASSERT_TRUE(chord.set_chord_name(n.data()));
            prog->set_chord(measure, 0, &chord);
        }
        for (const auto& [measure, name] : c.blocks) {
            auto* b = new CTextBloc;
            b->color = 0x0000FF;
            b->text.set(name);
            score.measure(measure, 1)->add(b);
        }
        new CComposer(kComposerFreeDialog);
        for (short m : c.path) composer->set_cur_mes(m);
        if (c.clicked) press(composer->upchords, (short)(kGridLeft + (c.clicked - 1) * 58 + 20), (short)(kGridTop + 5));
        control(CComposer::kWriteButton);
        EXPECT_EQ(chords_written, c.written);
        EXPECT_EQ(styles_at, std::vector<short>{c.path.back()});
        delete composer;
        composer = nullptr;
    }
    composer_hooks = saved;
}

// While a touched measure plays on, the grid follows the chords of the measures played, but the
// measure "Écrire dans la mesure" writes into stays the one framed: it gets its own chord, or the
// cell the user clicked, never a chord the grid took from the measures played.
TEST_F(ComposerProgressions, WritingWhileTheGridFollowsThePlayedMeasuresWritesTheChordChosen)
{
    struct Step {
        const char* played;  // a chord the grid follows from a measure played (null: a click)
        short clicked;  // else a cell of the grid's first row clicked
    };
    struct Case {
        const char* what;
        std::vector<std::pair<short, const char*>> symbols;  // measure, chord on its first beat
        std::vector<short> path;  // the measures framed, from none
        std::vector<Step> steps;
        std::vector<std::string> written;  // the chords written into the last measure framed
    };
    const Case cases[] = {
        {"nothing played: the measure's own chord", {{1, "F"}, {3, "G"}}, {1}, {}, {"F"}},
        {"a measure played further on", {{1, "F"}, {3, "G"}}, {1}, {{"G", 0}}, {"F"}},
        {"several measures played", {{1, "F"}, {3, "G"}}, {1}, {{"G", 0}, {"Dm", 0}}, {"F"}},
        {"a cell clicked, then a measure played", {{1, "F"}, {3, "G"}}, {1}, {{nullptr, 6}, {"G", 0}}, {"Am"}},
        {"a measure played, then a cell clicked", {{1, "F"}, {3, "G"}}, {1}, {{"G", 0}, {nullptr, 3}}, {"Em"}},
        {"the cell the grid follows clicked", {{1, "F"}, {3, "G"}}, {1}, {{"G", 0}, {nullptr, 5}}, {"G"}},
        {"a measure framed without a chord", {{3, "G"}}, {1}, {{"G", 0}}, {"C"}},
        {"a framed chord the grid lacks", {{1, "F7"}, {3, "G"}}, {1}, {{"G", 0}}, {}},
    };
    static std::vector<std::string> chords_written;
    const ComposerHooks saved = composer_hooks;
    composer_hooks.current_tool = []() -> short { return tool::TouchPlay; };
    composer_hooks.drop_chord = [](short, const char* name) -> short {
        chords_written.emplace_back(name);
        return 1;
    };
    composer_hooks.drop_style = [](short, CStyleFile*, const std::vector<short>&) -> short { return 1; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chords_written.clear();
        ScoreBuilder score(1, 5);
        CChordProgression* prog = score.d->sub_doc[1].chprog;
        ASSERT_NE(prog, nullptr);
        for (const auto& [measure, name] : c.symbols) {
            CChord chord;
            std::string n = name;
            ASSERT_TRUE(chord.set_chord_name(n.data()));
            prog->set_chord(measure, 0, &chord);
        }
        new CComposer(kComposerFreeDialog);
        for (short m : c.path) composer->set_cur_mes(m);
        for (const Step& s : c.steps) {
            if (s.played)
                composer->activer_accord(s.played);
            else
                press(composer->upchords, (short)(kGridLeft + (s.clicked - 1) * 58 + 20), (short)(kGridTop + 5));
        }
        control(CComposer::kWriteButton);
        EXPECT_EQ(chords_written, c.written);
        delete composer;
        composer = nullptr;
    }
    composer_hooks = saved;
}

// The measure the assistant opens on shows its variations as chosen, silent, so that "Écrire
// dans la mesure" keeps its style; a measure moved to afterwards plays its own, as before.
TEST_F(ComposerProgressions, TheStyleOfTheMeasureTheAssistantOpensOnIsShownChosen)
{
    struct Case {
        const char* what;
        short from;  // the current measure before (0: none, as when the assistant opens)
        bool plays;
        const char* style;  // the measure's style (null: the one the assistant shows)
    };
    // A measure of another style than the one shown shows its own style, so that its variation
    // shows as chosen and "Écrire dans la mesure" keeps it: "Rien" showed, and the writing took
    // the measure's style away, the band silent from there.
    const Case cases[] = {
        {"the assistant opens on it: shown, silent", 0, false, nullptr},
        {"the pointer moves to it: taken and played", 2, true, nullptr},
        {"opened on a measure of another style: that style shown, silent", 0, false, "Quarante-sept"},
        {"the pointer moves to a measure of another style: that style taken", 2, true, "Quarante-sept"},
    };
    const ComposerHooks saved = composer_hooks;
    composer_hooks.current_tool = []() -> short { return tool::Pointer; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder score(1, 5);
        new CComposer(kComposerFreeDialog);
        ASSERT_NE(composer->current_style(), nullptr);
        const std::string style = c.style ? c.style : composer->current_style()->name.get();
        auto* b = new CTextBloc;
        b->color = 0xFFFFFF;
        b->text.set((style + "@Variation 2").c_str());
        score.measure(1, 1)->add(b);
        composer->set_cur_mes(c.from);
        composer->set_cur_mes(1);
        ASSERT_NE(composer->current_style(), nullptr);
        EXPECT_EQ(std::string(composer->current_style()->name.get()), style);
        EXPECT_EQ(composer->preview().state().next_var, (std::vector<short>{2}));
        EXPECT_EQ(composer->preview().playing(), c.plays);
        delete composer;
        composer = nullptr;
    }
    composer_hooks = saved;
}

TEST_F(ComposerProgressions, TheProposalsMarkTheCellsForTheCurrentMeasure)
{
    ScoreBuilder score(1, 3);
    // C, E and G as quarters (bottom line E, then G, then C in the third space) in measure 2.
    score.note(2, 1, 26);  // E
    score.note(2, 1, 20);  // G
    score.note(2, 1, 11);  // C
    new CComposer(kComposerFreeDialog);
    composer->proposer_accords();  // no current measure: nothing
    for (short m : composer->grid().marks) EXPECT_EQ(m, kNoMark);
    composer->set_cur_mes(2);
    control(CComposer::kProposalButton);
    const HarmonyGrid& g = composer->grid();
    ASSERT_EQ(g.cell_name(1), "C");
    EXPECT_EQ(g.marks[0], 100) << "C major in key 0";
    EXPECT_EQ(g.marks[1], kNoMark) << "D minor holds none of them";
    // A click in the grid clears them.
    press(composer->upchords, (short)(kGridLeft + 20), (short)(kGridTop + 5));
    for (short m : composer->grid().marks) EXPECT_EQ(m, kNoMark);
}

namespace {

std::string title_of(CButton* b)
{
    platform::ButtonControl* c = b ? button_control(b) : nullptr;
    return c ? c->text() : std::string();
}

// Themes in a bank of the test's own, written through the program's MIDI exporter: sixty
// quarter notes climbing the C major scale from middle C again and again, sixty climbing by
// semitones, and two notes.
class ComposerThemes : public ComposerWindow {
protected:
    void SetUp() override
    {
        ComposerWindow::SetUp();
        bank = tree.path() + "/Banque de th\xc3\xa8mes";
        fs::create_directories(bank);
        SmfTrack sixty, chromatic;
        for (int i = 0; i < 60; i++) {
            sixty.note(0, 0, 60 + kCMajorSteps[i % 7], 480);
            chromatic.note(0, 0, 60 + i % 12, 480);
        }
        export_theme(tree.path(), bank + "/AC Soixante.mid", sixty);
        export_theme(tree.path(), bank + "/AC Chromatique.mid", chromatic);
        SmfTrack two;
        two.note(0, 0, 67, 960).note(480, 0, 72, 480);
        export_theme(tree.path(), bank + "/BC Deux.mid", two);
        // The window's place, in a file of the test's own (not the built one).
        place = tree.path() + "/misc/PosThemeWindow.dat";
        fs::remove(place);
        write_file(place, "120 400");
    }
    short shown(CMeasure* m)
    {
        short n = 0;
        for (short i = 1; m && i <= m->total(); i++)
            if (m->get_note_item(i) || object_as<CRest>(m->get_item(i))) n++;
        return n;
    }
    short highlighted(CMeasure* m)
    {
        short n = 0;
        for (short i = 1; m && i <= m->total(); i++)
            if (CNote* note = m->get_note_item(i)) n += (note->flags & 0x100) ? 1 : 0;
        return n;
    }
    void theme_control(short item)
    {
        Event e;
        e.type = EvControl;
        e.item = item;
        composer->theme_event(&e);
    }
    std::string bank, place;
};

TEST_F(ComposerThemes, TheFreeWindowOpensWhereItWasLeftShowsFiftyThreeElementsAndPlays)
{
    new CComposer(kComposerFreeDialog);
    EXPECT_EQ(composer->ThemeDial, nullptr);
    control(CComposer::kThemesButton);
    ASSERT_NE(composer->ThemeDial, nullptr);
    EXPECT_EQ(composer->ThemeDial->get_x(), 120);
    EXPECT_EQ(composer->ThemeDial->get_y(), 400);
    EXPECT_EQ(composer->theme().size(), 0);
    EXPECT_FALSE(composer->choose_theme("AC Absent"));
    ASSERT_TRUE(composer->choose_theme("AC Soixante"));
    ASSERT_EQ(composer->theme().size(), 60);
    EXPECT_EQ(shown(composer->theme_measure()), 53);
    EXPECT_EQ(composer->scrolltheme->get_value(), 0);
    // The scroll bar moves the staff.
    composer->scrolltheme->set_value(10);
    theme_control(4);
    EXPECT_EQ(composer->theme_offset(), 10);
    EXPECT_EQ(shown(composer->theme_measure()), 50);
    EXPECT_EQ(composer->theme_measure()->get_note_item(2)->pitch, 60 + kCMajorSteps[10 % 7]);
    // Play: from the first element, shown and marked; Stop: every mark gone.
    theme_control(2);
    EXPECT_TRUE(composer->theme_playback().playing());
    EXPECT_EQ(composer->theme_offset(), 0);
    EXPECT_STREQ(title_of(composer->buttheme).c_str(), "STOP");
    EXPECT_EQ(highlighted(composer->theme_measure()), 1);
    EXPECT_EQ(composer->theme_measure()->get_note_item(2)->flags & 0x100, 0x100);
    EXPECT_EQ(composer->piano()->is_pressed(60), true);
    theme_control(2);
    EXPECT_FALSE(composer->theme_playback().playing());
    EXPECT_STREQ(title_of(composer->buttheme).c_str(), "Jouer");
    EXPECT_EQ(highlighted(composer->theme_measure()), 0);
    // The close box stops the playback, keeps the place and the theme.
    theme_control(2);
    composer->ThemeDial->set_position(200, 300);
    Event close;
    close.type = EvClose;
    composer->theme_event(&close);
    EXPECT_EQ(composer->ThemeDial, nullptr);
    EXPECT_FALSE(composer->theme_playback().playing());
    EXPECT_FALSE(composer->piano()->is_pressed(60));
    composer->periodic();
    std::ifstream saved(place);
    std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(text, "200 300");
    EXPECT_EQ(composer->theme().size(), 60);
    // Opened again: where it was left, with the theme it held.
    control(CComposer::kThemesButton);
    ASSERT_NE(composer->ThemeDial, nullptr);
    EXPECT_EQ(composer->ThemeDial->get_x(), 200);
    EXPECT_EQ(shown(composer->theme_measure()), 53);
    // Closing the assistant's theme forgets it.
    composer->FermerTheme();
    EXPECT_EQ(composer->ThemeDial, nullptr);
    EXPECT_EQ(composer->theme().size(), 0);
    EXPECT_EQ(composer->theme_measure(), nullptr);
}

// Ctrl held while a theme is read (the bank's OK clicked with it down) keeps every element: the
// reading asks nothing of the keyboard.
TEST_F(ComposerThemes, HoldingCtrlWhileAThemeIsReadDropsNothing)
{
    new CComposer(kComposerFreeDialog);
    control(CComposer::kThemesButton);
    ASSERT_NE(composer->ThemeDial, nullptr);
    wm->inject_key(platform::KeyControl, true);
    pump();
    ASSERT_EQ(get_ctrl(), 1) << "Ctrl is down";
    ASSERT_TRUE(composer->choose_theme("AC Soixante"));
    EXPECT_EQ(composer->theme().size(), 60);
    EXPECT_EQ(shown(composer->theme_measure()), 53);
    ASSERT_TRUE(composer->choose_theme("BC Deux"));
    EXPECT_EQ(composer->theme().codes, (std::vector<short>{2, 3, 3}));
    wm->inject_key(platform::KeyControl, false);
    pump();
    EXPECT_EQ(get_ctrl(), 0);
}

TEST_F(ComposerThemes, TheThemeIsColouredByTheChordAndAOneCellGridTakesTheFixedClasses)
{
    new CComposer(kComposerFreeDialog);
    control(CComposer::kThemesButton);
    ASSERT_TRUE(composer->choose_theme("BC Deux"));
    ASSERT_EQ(composer->theme().size(), 3);
    EXPECT_EQ(composer->theme().codes, (std::vector<short>{2, 3, 3}));
    CMeasure* m = composer->theme_measure();
    // Cell 1 of "Accords de base" is C: G and C are chord notes.
    EXPECT_EQ(m->get_note_item(2)->voice, 2);
    EXPECT_EQ(object_as<CRest>(m->get_item(3))->rythm, 3);
    EXPECT_EQ(m->get_note_item(4)->voice, 2);
    // The one-cell grid: G (7) is class 2, C (0) class 2 too; a theme note of class 0 or 1 is
    // shown as a plain scale note.
    choose(CComposer::kHarmonyPopup, 3);
    composer->mise_a_jour_theme();
    EXPECT_EQ(m->get_note_item(2)->voice, 2);
    EXPECT_EQ(m->get_note_item(4)->voice, 2);
}

TEST_F(ComposerThemes, CanvasModeShowsTheThemeInTheAssistantUnderItsLogo)
{
    new CComposer(kComposerCanvasDialog);
    EXPECT_EQ(composer->ThemeDial, nullptr);
    ASSERT_NE(composer->uptheme, nullptr);
    EXPECT_EQ(composer->uptheme, composer->up(CComposer::kThemeCanvasPanel));
    ASSERT_NE(composer->theme_measure(), nullptr);
    EXPECT_EQ(composer->theme_measure()->width, 538);
    CPanel* logo = composer->find_child(CComposer::kLogoItem);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->get_width(), 240);
    EXPECT_EQ(logo->get_height(), 105);
    EXPECT_LE(logo->get_y() + logo->get_height(), composer->uptheme->get_y());
    // The staff (538 wide) runs past its panel (442 wide): the elements shown are those that
    // the panel shows whole, drawn a little closer, 31 of the most of 36.
    ASSERT_EQ(composer->uptheme->get_width(), 442);
    ASSERT_TRUE(composer->choose_theme("AC Soixante"));
    EXPECT_EQ(shown(composer->theme_measure()), 31);
    // The assistant's play button (51) and scroll bar (50) reach the theme.
    control(CComposer::kThemeCanvasPlay);
    EXPECT_TRUE(composer->theme_playback().playing());
    EXPECT_STREQ(title_of(composer->buttheme).c_str(), "STOP");
    control(CComposer::kThemeCanvasPlay);
    EXPECT_FALSE(composer->theme_playback().playing());
    composer->scrolltheme->set_value(30);
    control(CComposer::kThemeCanvasScroll);
    EXPECT_EQ(composer->theme_offset(), 30);
    EXPECT_EQ(shown(composer->theme_measure()), 30) << "the last thirty";
}

// The draft and the theme staves as the canvas assistant paints them: each framed in black on
// white under its title, the draft's blue cursor after its last note.
TEST_F(ComposerThemes, TheDraftAndTheThemeArePaintedInTheirFramesUnderTheirTitles)
{
    // The staves are drawn with the program's score drawing and music font.
    const ScoreDrawingWithMusicFont drawing;
    ASSERT_TRUE(drawing.error.empty()) << drawing.error;
    new CComposer(kComposerCanvasDialog);
    ASSERT_TRUE(composer->choose_theme("BC Deux"));
    for (short p : {60, 64, 67}) composer->inserer_note_brouillon(p, 3);
    composer->inserer_note_brouillon(kDraftRest, 3);
    choose(CComposer::kDestinationPopup, 2);  // the draft: its cursor shows
    struct Staff {
        CUserPanel* panel;
        const char* picture;
    };
    for (const Staff& s : {Staff{composer->up(CComposer::kDraftPanel), "assistant_draft_staff.png"},
                           Staff{composer->uptheme, "assistant_theme_staff.png"}}) {
        ASSERT_NE(s.panel, nullptr) << s.picture;
        Event paint;
        paint.type = EvPaint;
        s.panel->event_handler(s.panel, &paint);
        s.panel->get_dc()->write_png(std::string(test_output_dir()) + "/" + s.picture);
        const short w = s.panel->get_width(), h = s.panel->get_height();
        EXPECT_EQ(s.panel->get_pixel(0, 0), kBlack) << s.picture;
        EXPECT_EQ(s.panel->get_pixel((short)(w - 1), (short)(h - 1)), kBlack) << s.picture;
        EXPECT_EQ(s.panel->get_pixel((short)(w - 3), 3), kWhite) << s.picture;
        short title = 0;
        for (short x = 4; x < 60; x++)
            for (short y = 2; y < 14; y++) title += s.panel->get_pixel(x, y) != kWhite ? 1 : 0;
        EXPECT_GT(title, 20) << s.picture << ": the title is written";
    }
    CUserPanel* draft = composer->up(CComposer::kDraftPanel);
    const short cursor = (short)(14 * composer->draft().position() + 26);
    EXPECT_EQ(draft->get_pixel(cursor, 20), kBlue);
    // The staff's lines and the notes are drawn in the draft.
    short dark = 0;
    for (short x = 40; x < 120; x++)
        for (short y = 14; y < draft->get_height() - 2; y++) dark += draft->get_pixel(x, y) == kBlack ? 1 : 0;
    EXPECT_GT(dark, 100);
}

// Notes under the staff are shown whole in the draft in both modes: C4 on its ledger line and
// F3, the piano's lowest key, on its own ledger lines, with white left between them and the
// panel's frame.
TEST_F(ComposerThemes, TheDraftShowsTheNotesUnderItsStaffDownToThePianosLowestKey)
{
    const ScoreDrawingWithMusicFont drawing;
    ASSERT_TRUE(drawing.error.empty()) << drawing.error;
    for (const short dialog : {kComposerFreeDialog, kComposerCanvasDialog}) {
        new CComposer(dialog);
        for (short p : {60, 53}) composer->inserer_note_brouillon(p, 3);
        CUserPanel* draft = composer->up(CComposer::kDraftPanel);
        ASSERT_NE(draft, nullptr);
        Event paint;
        paint.type = EvPaint;
        draft->event_handler(draft, &paint);
        draft->get_dc()->write_png(std::string(test_output_dir()) + "/assistant_draft_low_notes_" +
                                   std::to_string(dialog) + ".png");
        // The staff's bottom line lies 24 pixels under its top line; C4 sits 6 under it, F3 18.
        const short bottom = (short)(composer->draft_measure()->y + 24), h = draft->get_height();
        struct Head {
            short j, below;
        };
        for (const Head head : {Head{1, 6}, Head{2, 18}}) {
            const CNote* note = composer->draft_measure()->get_note_item((short)(head.j + 1));
            ASSERT_NE(note, nullptr) << dialog << ": note " << head.j;
            const short x = (short)(composer->draft_measure()->x + note->x);
            const short y = (short)(bottom + head.below);
            short dark = 0;
            for (short i = (short)(x - 2); i < x + 12; i++)
                for (short k = (short)(y - 2); k <= y + 2; k++)
                    dark += k < h - 1 && draft->get_pixel(i, k) != kWhite ? 1 : 0;
            EXPECT_GT(dark, 12) << dialog << ": the head of note " << head.j << " is drawn";
            EXPECT_LT(y + 6, h - 1) << dialog << ": note " << head.j << " stands inside the panel";
        }
        short cut = 0;
        for (short i = 2; i < draft->get_width() - 2; i++) cut += draft->get_pixel(i, (short)(h - 3)) != kWhite ? 1 : 0;
        EXPECT_EQ(cut, 0) << dialog << ": nothing runs into the frame";
        delete composer;
        composer = nullptr;
    }
}

// A melody staff's elements as drawn: each accidental left of its own head at the head's height,
// clear of the element before, every element right of the one before, the last one whole inside
// the staff. The number of elements shown.
short expect_accidentals_beside_their_heads(CMeasure* m, const std::string& what)
{
    int32_t before = kMelodyRowStart;  // the right edge of the head or rest before
    short shown = 0;
    for (short i = 1; i <= m->total(); i++) {
        CNote* n = m->get_note_item(i);
        CRest* r = object_as<CRest>(m->get_item(i));
        if (!n && !r) continue;
        shown++;
        const std::string element = what + ", element " + std::to_string(shown);
        const short x = n ? n->x : (short)(r->x - kMelodyRestShift);
        if (n && n->alt) {
            // The note drawing puts the sign's right edge 3 left of x + dax.
            const int32_t right = n->x + n->dax - 3, left = right - accidental_width(n->alt);
            EXPECT_EQ(n->day, 0) << element << ": the accidental at its head's height";
            EXPECT_LE(right, n->x + 1) << element << ": the accidental left of its head";
            EXPECT_GE(right, n->x - 2) << element << ": the accidental by its head";
            EXPECT_GT(left, before) << element << ": the accidental clear of the element before";
        }
        EXPECT_GT(x, before) << element;
        before = x + kHeadWidth;
    }
    EXPECT_LE(before - kHeadWidth + kMelodyElementWidth, m->width) << what << ": the last element shows whole";
    return shown;
}

// The dark ink of each accidental drawn in `panel` where its note says it stands: left of its
// head, at the head's height, the staff's lines left out (the signs are black, the heads in
// their voices' colours). The fewest pixels found for one accidental.
short fewest_accidental_pixels(CUserPanel* panel, CMeasure* m)
{
    auto dark = [](int32_t c) { return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80; };
    short fewest = 1000;
    for (short i = 1; i <= m->total(); i++) {
        const CNote* n = m->get_note_item(i);
        if (!n || !n->alt) continue;
        const short right = (short)(m->x + n->x + n->dax - 3), left = (short)(right - accidental_width(n->alt));
        const short y = (short)(m->y + n->y);
        short ink = 0;
        for (short py = (short)(y - 4); py <= y + 4; py++) {
            const bool staff_line = py >= m->y && py <= m->y + 24 && (py - m->y) % 6 == 0;
            for (short px = left; px < right && !staff_line; px++) ink += dark(panel->get_pixel(px, py)) ? 1 : 0;
        }
        fewest = std::min(fewest, ink);
    }
    return fewest;
}

// A melody of sixty semitones shown on the theme staff, in the free window and in the canvas
// assistant: every sharp beside its own head, so that fewer elements show than the staff's
// most, each whole; scrolled on, the elements shown still keep their accidentals beside them.
TEST_F(ComposerThemes, TheThemeStaffPutsEachAccidentalBesideItsHeadAndShowsWhatFits)
{
    const ScoreDrawingWithMusicFont drawing;
    ASSERT_TRUE(drawing.error.empty()) << drawing.error;
    struct Case {
        short dialog, most;
        const char* picture;
    } cases[] = {{kComposerFreeDialog, 53, "assistant_theme_accidentals_free.png"},
                 {kComposerCanvasDialog, 36, "assistant_theme_accidentals_canvas.png"}};
    for (const Case& c : cases) {
        new CComposer(c.dialog);
        if (c.dialog == kComposerFreeDialog) control(CComposer::kThemesButton);
        ASSERT_TRUE(composer->choose_theme("AC Chromatique")) << c.picture;
        const short shown = expect_accidentals_beside_their_heads(composer->theme_measure(), c.picture);
        CMeasure* m = composer->theme_measure();
        const CNote* last = m->get_note_item((short)(shown + 1));
        ASSERT_NE(last, nullptr) << c.picture;
        EXPECT_LT(m->x + last->x + kMelodyElementWidth, composer->uptheme->get_width())
            << c.picture << ": the last element inside the panel";
        EXPECT_LT(shown, c.most) << c.picture << ": the accidentals take room";
        EXPECT_GT(shown, c.most * 2 / 3) << c.picture << ": the staff is filled";
        Event paint;
        paint.type = EvPaint;
        composer->uptheme->event_handler(composer->uptheme, &paint);
        composer->uptheme->get_dc()->write_png(std::string(test_output_dir()) + "/" + c.picture);
        EXPECT_GE(fewest_accidental_pixels(composer->uptheme, composer->theme_measure()), 6)
            << c.picture << ": every accidental drawn beside its head";
        composer->scrolltheme->set_value(7);
        if (c.dialog == kComposerFreeDialog)
            theme_control(4);
        else
            control(CComposer::kThemeCanvasScroll);
        EXPECT_EQ(composer->theme_offset(), 7) << c.picture;
        EXPECT_EQ(composer->theme_measure()->get_note_item(2)->pitch, 67) << c.picture;
        expect_accidentals_beside_their_heads(composer->theme_measure(), std::string(c.picture) + ", scrolled");
        delete composer;
        composer = nullptr;
    }
}

// Sixty semitones played into the draft: each accidental beside its own head, as many elements
// shown as fit whole, the cursor always after the last note played and inside the staff (the
// view scrolls on when the accidentals leave no room); a press on an element puts the cursor
// after it.
TEST_F(ComposerThemes, TheDraftPutsEachAccidentalBesideItsHeadAndKeepsItsCursorInView)
{
    const ScoreDrawingWithMusicFont drawing;
    ASSERT_TRUE(drawing.error.empty()) << drawing.error;
    new CComposer(kComposerFreeDialog);
    choose(CComposer::kDestinationPopup, 2);  // the draft: its cursor shows
    CUserPanel* draft = composer->up(CComposer::kDraftPanel);
    ASSERT_NE(draft, nullptr);
    CMeasure* m = composer->draft_measure();
    Event paint;
    paint.type = EvPaint;
    short shown = 0;
    for (short k = 0; k < 60; k++) {
        composer->inserer_note_brouillon((short)(60 + k % 12), 3);
        const std::string what = "after " + std::to_string(k + 1) + " notes";
        shown = expect_accidentals_beside_their_heads(m, what);
        const DraftZone& d = composer->draft();
        EXPECT_EQ(d.position(), k + 1) << what;
        ASSERT_LE(d.indicx, shown) << what << ": the cursor after an element shown";
        ASSERT_GE(d.indicx, 1) << what;
        // The blue cursor stands after the last note's head, inside the staff.
        draft->event_handler(draft, &paint);
        const CNote* last = m->get_note_item((short)(d.indicx + 1));
        ASSERT_NE(last, nullptr) << what;
        short cursor = -1;
        for (short x = 0; x < draft->get_width() && cursor < 0; x++)
            if (draft->get_pixel(x, 20) == kBlue) cursor = x;
        EXPECT_GT(cursor, m->x + last->x + kHeadWidth) << what << ": the cursor after the last note";
        EXPECT_LT(cursor, m->x + m->width) << what << ": the cursor inside the staff";
    }
    EXPECT_LT(shown, kDraftSlots) << "the accidentals take room";
    draft->get_dc()->write_png(std::string(test_output_dir()) + "/assistant_draft_accidentals.png");
    EXPECT_GE(fewest_accidental_pixels(draft, m), 6) << "every accidental drawn beside its head";
    // A press on the head of the fifth element shown: the cursor goes after it.
    const CNote* fifth = m->get_note_item(6);
    ASSERT_NE(fifth, nullptr);
    Event press;
    press.type = EvPress;
    press.flags = EvfLeft;
    press.x = (short)(m->x + fifth->x + 2);
    press.y = (short)(m->y + fifth->y);
    draft->event_handler(draft, &press);
    Event release = press;
    release.type = EvRelease;
    draft->event_handler(draft, &release);
    EXPECT_EQ(composer->draft().indicx, 5);
    // A draft of black keys alone (fewer shown than the pad's scrolling step): from its start
    // (the left arrow held), the pad taps through it to its end, the cursor moving one element a
    // tap and staying after an element shown.
    composer->effacer_brouillon();
    static constexpr short kBlackKeys[5] = {61, 63, 66, 68, 70};
    for (short k = 0; k < 60; k++) composer->inserer_note_brouillon(kBlackKeys[k % 5], 3);
    ASSERT_LT(expect_accidentals_beside_their_heads(m, "black keys"), 29);
    constexpr short kLeftArrowKey = 0x1C;
    for (short k = 0; k < 60 && composer->draft().position() > 0; k++) composer->raccourcis(kLeftArrowKey);
    ASSERT_EQ(composer->draft().position(), 0);
    ASSERT_EQ(composer->draft().offset, 0);
    const short from = 0;
    for (short tap = 1; from + tap <= 60; tap++) {
        composer->pad_tap();
        const DraftZone& d = composer->draft();
        EXPECT_EQ(d.position(), from + tap) << "tap " << tap;
        EXPECT_LE(d.indicx, expect_accidentals_beside_their_heads(m, "tap " + std::to_string(tap))) << "tap " << tap;
    }
}
}  // namespace

namespace {

// What the canvas assistant's twins of the panels asked of the program.
std::vector<std::string> panel_calls;

// Each control's event: what the window answers, and whether the keys go back to the view after
// it, in either mode and with no view open.
TEST_F(ComposerWindow, EachControlAnswersAndGivesTheKeysBackAsItsActionSays)
{
    const ComposerHooks saved = composer_hooks;
    // What the hooks (plain functions) see.
    static int keys_back = 0;
    static bool view_open = true;
    composer_hooks.focus_view = [] { keys_back++; };
    composer_hooks.view_open = [] { return view_open; };
    // The mode, whether a view is open, the control used, the window's answer and how many times
    // the keys went back to the view.
    struct Case {
        short dialog;
        bool view_open;
        short item, answer;
        int keys_back;
    };
    constexpr short F = kComposerFreeDialog, C = kComposerCanvasDialog;
    const Case cases[] = {
        {F, true, CComposer::kStylePopup, 0, 1},         {F, true, CComposer::kHarmonyPopup, 0, 1},
        {F, true, CComposer::kStyleScroll, 0, 1},        {F, true, CComposer::kChordScroll, 0, 1},
        {F, true, CComposer::kPreviewCheck, 0, 1},       {F, true, CComposer::kFilterPopup, 1, 0},
        {F, true, CComposer::kAuditionCheck, 0, 2},      {F, true, CComposer::kProposalButton, 0, 1},
        {F, true, CComposer::kDraftClearButton, 0, 1},   {F, true, CComposer::kMixerButton, 0, 0},
        {F, true, CComposer::kPercussionButton, 0, 0},   {F, true, CComposer::kRestButton, 0, 1},
        {F, true, CComposer::kDestinationPopup, 1, 1},   {F, true, CComposer::kDraftScroll, 0, 1},
        {F, true, CComposer::kWriteButton, 0, 1},        {F, true, CComposer::kTempoFixedCheck, 0, 1},
        {F, true, CComposer::kThemesButton, 0, 0},       {F, true, CComposer::kThemeCanvasScroll, 0, 1},
        {F, true, CComposer::kThemeCanvasPlay, 0, 1},    {F, true, CComposer::kCategoryPopup, 1, 1},
        {F, true, CComposer::kInstrumentPopup, 1, 1},    {F, true, CComposer::kTempoSlider, 1, 0},
        {F, true, CComposer::kAccompVolumeSlider, 1, 0}, {F, true, CComposer::kSoloVolumeSlider, 1, 0},
        {F, true, CComposer::kRhythmButton, 0, 1},       {F, true, CComposer::kVolumeButton, 0, 1},
        {F, true, CComposer::kPaletteButton, 0, 1},      {F, true, CComposer::kLoopPopup, 1, 0},
        {F, true, CComposer::kQuantisationPopup, 1, 1},  {F, true, CComposer::kTransposeButton, 0, 1},
        {F, true, CComposer::kDictationMetronome, 0, 1}, {C, true, CComposer::kThemeCanvasScroll, 1, 1},
        {C, true, CComposer::kThemeCanvasPlay, 1, 0},    {C, true, CComposer::kCategoryPopup, 1, 1},
        {C, true, CComposer::kTempoSlider, 1, 0},        {C, true, CComposer::kDictationMetronome, 0, 1},
        {F, false, CComposer::kStylePopup, 1, 0},        {F, false, CComposer::kMixerButton, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialog) + " item " + std::to_string(c.item));
        if (!composer || composer->canvas_mode() != (c.dialog == C)) {
            delete composer;
            new CComposer(c.dialog);
        }
        view_open = c.view_open;
        keys_back = 0;
        Event e;
        e.type = EvControl;
        e.item = c.item;
        const short answer = composer->handle(&e);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(keys_back, c.keys_back);
    }
    if (pal) pal->fermer_palette(composer_parts::kAssistantPalette);  // opened by its button
    delete composer;
    composer = nullptr;
    composer_hooks = saved;
}

TEST_F(ComposerWindow, CanvasControlsReachTheInstrumentsTheTempoAndTheVolumes)
{
    const ComposerHooks saved = composer_hooks;
    panel_calls.clear();
    composer_hooks.fill_instruments = [] { panel_calls.push_back("fill"); };
    composer_hooks.change_instrument = [](short c) { panel_calls.push_back("instrument " + std::to_string(c)); };
    composer_hooks.set_tempo = [](short t) { panel_calls.push_back("tempo " + std::to_string(t)); };
    composer_hooks.document_tempo = []() -> short { return 96; };
    composer_hooks.accomp_volume = []() -> short { return 40; };
    composer_hooks.solo_volume = []() -> short { return 70; };
    composer_hooks.set_accomp_volume = [](short v) { panel_calls.push_back("accompaniment " + std::to_string(v)); };
    composer_hooks.set_solo_volume = [](short v) { panel_calls.push_back("soloist " + std::to_string(v)); };

    new CComposer(kComposerFreeDialog);
    EXPECT_TRUE(panel_calls.empty()) << "the free mode has no twins";
    delete composer;
    new CComposer(kComposerCanvasDialog);
    EXPECT_EQ(panel_calls, (std::vector<std::string>{"fill"}));
    EXPECT_EQ(composer->slider(CComposer::kTempoSlider)->get_value(), 96);
    EXPECT_EQ(composer->slider(CComposer::kAccompVolumeSlider)->get_value(), 40);
    EXPECT_EQ(composer->slider(CComposer::kSoloVolumeSlider)->get_value(), 70);
    struct Case {
        short item, value;
        const char* call;
    };
    const Case cases[] = {
        {CComposer::kCategoryPopup, 0, "instrument 1"},   {CComposer::kInstrumentPopup, 0, "instrument 0"},
        {CComposer::kTempoSlider, 132, "tempo 132"},      {CComposer::kAccompVolumeSlider, 20, "accompaniment 20"},
        {CComposer::kSoloVolumeSlider, 90, "soloist 90"},
    };
    for (const Case& c : cases) {
        panel_calls.clear();
        if (c.value) composer->slider(c.item)->set_value(c.value);
        control(c.item);
        EXPECT_EQ(panel_calls, (std::vector<std::string>{c.call})) << c.item;
    }
    delete composer;
    composer = nullptr;
    composer_hooks = saved;
}

}  // namespace

namespace {

// The rhythm dictation's requests of the program, and whether its recording runs.
std::vector<std::string> dictation_calls;
bool dictation_recording = false;

TEST_F(ComposerWindow, RhythmDictationRecordsWhatThePadPlaysFromTheDraftAndStopsWithTheRecording)
{
    const ComposerHooks saved = composer_hooks;
    dictation_calls.clear();
    dictation_recording = false;
    composer_hooks.start_rhythm_dictation = [](bool metronome, short finest) {
        dictation_calls.push_back("start " + std::to_string(metronome) + " " + std::to_string(finest));
    };
    composer_hooks.stop_rhythm_dictation = [] { dictation_calls.push_back("stop"); };
    composer_hooks.recording_runs = [] { return dictation_recording; };
    new CComposer(kComposerFreeDialog);
    CButton* dictation = composer->button(CComposer::kRhythmButton);
    ASSERT_NE(dictation, nullptr);
    EXPECT_FALSE(dictation->enabled());
    choose(CComposer::kDestinationPopup, 3);  // the score: the dictation is offered
    EXPECT_TRUE(dictation->enabled());
    choose(CComposer::kDestinationPopup, 2);
    EXPECT_FALSE(dictation->enabled());
    for (short p : {60, 62, 64}) composer->inserer_note_brouillon(p, 3);
    composer->inserer_note_brouillon(kDraftRest, 3);
    choose(CComposer::kDestinationPopup, 3);
    composer->check(CComposer::kDictationMetronome)->set_value(1);
    choose(CComposer::kQuantisationPopup, 2);  // eighths
    control(CComposer::kRhythmButton);
    ASSERT_TRUE(composer->dictating());
    EXPECT_EQ(dictation_calls, (std::vector<std::string>{"start 1 4"}));
    EXPECT_EQ(title_of(dictation), "STOP");
    EXPECT_EQ(composer->draft().position(), 0) << "the pad plays the draft from its start";
    // Each tap sounds the next element and moves the cursor past it.
    CUserPanel* pad = composer->up(CComposer::kPadPanel);
    for (short expected : {60, 62, 64}) {
        Event down;
        down.type = EvPress;
        down.flags = EvfLeft;
        pad->event_handler(pad, &down);
        EXPECT_TRUE(composer->piano()->is_pressed(expected)) << expected;
        Event up;
        up.type = EvRelease;
        up.flags = EvfLeft;
        pad->event_handler(pad, &up);
        EXPECT_FALSE(composer->piano()->is_pressed(expected)) << expected;
    }
    EXPECT_EQ(composer->draft().position(), 3);
    // The recording runs, then ends with the playback: the dictation stops by itself.
    dictation_recording = true;
    composer->periodic();
    EXPECT_TRUE(composer->dictating());
    dictation_recording = false;
    composer->periodic();
    EXPECT_FALSE(composer->dictating());
    EXPECT_EQ(dictation_calls, (std::vector<std::string>{"start 1 4", "stop"}));
    EXPECT_EQ(title_of(dictation),
              "Dict\xe9"
              "e rythmique...");
    delete composer;
    composer_hooks = saved;
}

}  // namespace

namespace {

// The quantisation the program keeps for the rhythm dictation.
short kept_quantisation = 3;

TEST_F(ComposerWindow, TheQuantisationPopupShowsAndKeepsTheProgramsChoice)
{
    const ComposerHooks saved = composer_hooks;
    dictation_calls.clear();
    kept_quantisation = 3;
    composer_hooks.rhythm_quantisation = []() -> short { return kept_quantisation; };
    composer_hooks.set_rhythm_quantisation = [](short entry) { kept_quantisation = entry; };
    composer_hooks.start_rhythm_dictation = [](bool metronome, short finest) {
        dictation_calls.push_back("start " + std::to_string(metronome) + " " + std::to_string(finest));
    };
    new CComposer(kComposerFreeDialog);
    EXPECT_EQ(composer->popup(CComposer::kQuantisationPopup)->get_cur(), 3);
    EXPECT_EQ(composer->check(CComposer::kDictationMetronome)->get_value(), 0);
    choose(CComposer::kQuantisationPopup, 1);
    EXPECT_EQ(kept_quantisation, 1);
    choose(CComposer::kDestinationPopup, 3);
    control(CComposer::kRhythmButton);
    EXPECT_EQ(dictation_calls, (std::vector<std::string>{"start 0 3"})) << "quarters: value 3";
    control(CComposer::kRhythmButton);
    delete composer;
    new CComposer(kComposerFreeDialog);
    EXPECT_EQ(composer->popup(CComposer::kQuantisationPopup)->get_cur(), 1);
    delete composer;
    composer = nullptr;
    composer_hooks = saved;
}

}  // namespace

namespace {

// The theme bank and the theme window: no control runs past the dialog's client area (their
// play button and OK once stood under the edge).
TEST_F(ComposerWindow, EveryControlOfTheThemeDialogsLiesInsideThem)
{
    for (short number : {23, 24}) {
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

}  // namespace

namespace {

// Whether a pixel is dark grey or black: the ink of the signs and lines, smoothed.
bool dark(int32_t c)
{
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r == g && g == b && r < 0x80;
}

// The dark ink in a box of a panel, the staff's lines (`lines`, their heights) left out.
int black_ink(CUserPanel* p, int x0, int x1, int y0, int y1, const std::vector<int>& lines)
{
    int ink = 0;
    for (int y = y0; y <= y1; y++) {
        if (std::find(lines.begin(), lines.end(), y) != lines.end()) continue;
        for (int x = x0; x <= x1; x++) ink += dark(p->get_pixel((short)x, (short)y)) ? 1 : 0;
    }
    return ink;
}

// The scale staff as the assistant paints it, in free and canvas mode, G chosen in the grid and
// every key offered: the highest key shows inside the panel, and a sharp stands left of its
// note at the note's height, nothing under the note where it would be read with the next one.
TEST_F(ComposerWindow, TheScaleStaffShowsEveryKeyEachSharpLeftOfItsNote)
{
    const ScoreDrawingWithMusicFont drawing;
    ASSERT_TRUE(drawing.error.empty()) << drawing.error;
    for (short dialog : {kComposerFreeDialog, kComposerCanvasDialog}) {
        delete composer;
        composer = nullptr;
        new CComposer(dialog);
        press(composer->upchords, (short)(kGridLeft + 4 * 58 + 20), (short)(kGridTop + 5));
        CUserPanel* p = composer->up(CComposer::kScalePanel);
        ASSERT_NE(p, nullptr);
        Event paint;
        paint.type = EvPaint;
        p->event_handler(p, &paint);
        const std::string picture = "assistant_scale_staff_" + std::to_string(dialog) + ".png";
        p->get_dc()->write_png(std::string(test_output_dir()) + "/" + picture);
        CMeasure* m = composer->scale_measure();
        std::vector<int> lines;
        for (int l = 0; l <= 24; l += 6) lines.push_back(m->y + l);
        short keys = 0;
        for (short i = 1; i <= m->total(); i++) {
            CNote* n = m->get_note_item(i);
            if (!n) continue;
            keys++;
            const int x = m->x + n->x, y = m->y + n->y;
            EXPECT_LT(x + kHeadWidth, p->get_width() - 1) << picture << ": key " << n->pitch << " shows";
            if (n->pitch != 66) continue;
            // F#4, in the staff, stem up.
            ASSERT_EQ(n->alt, 4) << picture;
            EXPECT_GT(black_ink(p, x - 8, x - 1, y - 7, y + 7, lines), 8) << picture << ": the sharp left of F#4";
            EXPECT_EQ(black_ink(p, x - 1, x + 9, y + 8, y + 22, lines), 0) << picture << ": nothing under F#4";
        }
        EXPECT_EQ(keys, 36) << picture;
    }
}

}  // namespace

// "Transposer..." with the quality « Par degrés (altérations gardées) », the dialog's first,
// moves the draft's notes along the scale of the chord cell in force, as the same quality moves
// the score's notes along its key: each note goes as many degrees as the interval counts and
// keeps what raises or lowers it from its own degree. The other qualities move by semitones.
namespace {
struct AskedInterval {
    short valeur, type, sens, octave;
};
AskedInterval asked_interval{};
short answer_transposition(Document* d)
{
    d->valeur_intervalle = asked_interval.valeur;
    d->type_intervalle = asked_interval.type;
    d->sens_intervalle = asked_interval.sens;
    d->octave_intervalle = (short)(asked_interval.octave + 6);  // the popup's count
    return 1;
}
}  // namespace

TEST_F(ComposerWindow, TheDraftTransposedByDegreesStaysOnTheScaleOfTheCellInForce)
{
    // One row of cells in keys 0, one sharp, one flat and three flats.
    write_file(grids + "/Accords de septi\xc3\xa8me.dat",
               "4\r\n1\r\n1\r\nEssai\r\nC\r\n0\r\nG\r\n1\r\nF\r\n-1\r\nEb\r\n-3\r\n");
    ScoreBuilder score(1, 2);
    new CComposer(kComposerFreeDialog);
    choose(CComposer::kHarmonyPopup, 9);
    const auto saved = dialogue_transposition;
    dialogue_transposition = answer_transposition;
    struct Case {
        const char* what;
        short cell;
        AskedInterval interval;
        std::vector<short> draft, after;
    } cases[] = {
        {"a third up in C: E F G, the F sharp an A sharp",
         1,
         {3, 1, 1, 0},
         {60, 62, 64, 66, kDraftRest},
         {64, 65, 67, 70, kDraftRest}},
        {"a second up in G", 2, {2, 1, 1, 0}, {67, 69, 71, 66}, {69, 71, 72, 67}},
        {"a third down in F", 3, {3, 1, 2, 0}, {65, 67, 69, 70}, {62, 64, 65, 67}},
        {"a fifth and an octave up in C: B goes to F", 1, {5, 1, 1, 1}, {60, 71}, {79, 89}},
        {"an octave down in E flat", 4, {8, 1, 2, 0}, {63, 70}, {51, 58}},
        {"a minor third moves by semitones", 1, {3, 3, 1, 0}, {60, 62}, {63, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press(composer->upchords, (short)(kGridLeft + (c.cell - 1) * 58 + 20), (short)(kGridTop + 5));
        ASSERT_EQ(composer->current_chord(), c.cell);
        composer->effacer_brouillon();
        for (short p : c.draft) composer->inserer_note_brouillon(p, 3);
        asked_interval = c.interval;
        control(CComposer::kTransposeButton);
        EXPECT_EQ(composer->draft().pitches, c.after);
    }
    dialogue_transposition = saved;
}

// The rhythm dictation's button: a take starts only towards the score, and one that runs can
// always be stopped, whatever destination was chosen since.
TEST(RhythmDictationOffered, StartsTowardsTheScoreAndStopsFromAnywhere)
{
    const struct {
        short destination;
        bool dictating;
        bool offered;
    } cases[] = {
        {CComposer::kPlayOnly, false, false}, {CComposer::kToDraft, false, false}, {CComposer::kToScore, false, true},
        {CComposer::kPlayOnly, true, true},   {CComposer::kToDraft, true, true},   {CComposer::kToScore, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "destination " << c.destination << " dictating " << c.dictating);
        EXPECT_EQ(rhythm_dictation_offered(c.destination, c.dictating), c.offered);
    }
}
