// The program on a private X server, used as a musician would. In a new composition four
// quarters on G4 are entered in each of two measures. In the first, the first note gets a sharp
// that is then dragged left, the second is respelled (A flat) and the third becomes a chord with
// the B above; a chord symbol is placed over the measure through the chord dialog and edited
// there by a double click, the dialog's OK, Annuler and "Basse" clicked with the mouse; a
// second one is placed over the next measure and erased. The second measure gets a bass clef
// at its start (its notes re-placed), then a treble clef inside it that is dragged to its end,
// which changes what its last notes sound; a clef put in an empty measure is erased. The score
// is saved under a name, laid out with the layout tool (two measures a system), saved again
// (the same file is rewritten) and exported as a MIDI file. The saved score is read back, and
// the MIDI file is read by an outside reader (mido). Screenshots are written for a person to
// look at. In another composition, four quarters typed in the first measure, chord symbols
// written over four measures, then the assistant's progression over them, and two symbols
// written back: the exported accompaniment plays what the symbols show, and the quarters are
// kept.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "app/XWindows.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"
#include "tools/ScoreDispatchAccidentals.h"
#include "tools/ScoreDispatchDisposition.h"

namespace notation_tools_on_x {

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

// The palettes' windows ("PAL.PFR" of the program folder) and their cells: 24 x 26 pixels a
// cell, one pixel between, filling each column from the top.
struct PaletteAt {
    int left, top, rows;
};
constexpr PaletteAt kTools{704, 70, 5}, kNotes{704, 232, 6}, kAccidentals{876, 70, 2}, kClefs{876, 232, 1};
// The bar lines a new composition's first system shows at the least, which the tests index
// from the system's end: the line that opens its first measure and the line that ends each of
// its four measures.
constexpr size_t kFirstSystemBars = 5;
// Tools by their place in their palette (0 the first).
constexpr int kEraserCell = 1, kChordSymbolCell = 10, kLayoutCell = 11, kMarksCell = 14;
constexpr int kQuarterCell = 3, kChordNoteCell = 9, kEnharmonyCell = 16;
constexpr int kRaiseCell = 4, kMoveAccidentalCell = 6;
constexpr int kClefCell = 0;
// The bar lines of a system of two measures: its opening line and the line that ends each.
constexpr size_t kTwoMeasures = 3;

// The chord dialog, centred on the screen: the end of its name field, its "Basse" box, OK and
// Annuler.
constexpr std::pair<int, int> kChordName{515, 543};
constexpr std::pair<int, int> kChordBass{302, 481}, kChordOk{680, 585}, kChordCancel{568, 585};
// The layout dialog's size; the middles of its boxes that change the measures of a system and the
// systems of a page, of the radio buttons that take the following systems and pages too, and
// the left of its two count fields.
constexpr int kLayoutW = 470, kLayoutH = 400;
constexpr std::pair<int, int> kSystemsBox{27, 21}, kFollowingSystems{51, 71}, kSystemsCount{266, 105};
constexpr std::pair<int, int> kPagesBox{27, 133}, kFollowingPages{51, 183}, kPagesCount{266, 217};
// How far a count field reaches left of the point clicked, right of it, above and below it.
constexpr int kCountLeft = 48, kCountRight = 6, kCountAbove = 14, kCountBelow = 6;
// The clef chooser: the treble and bass clefs' pictures in its strip (the first two), the box
// that puts the clef inside the measure, and OK.
constexpr short kBassClef = 2;
constexpr std::pair<int, int> kTrebleClefPicture{418, 329}, kBassClefPicture{438, 329};
constexpr std::pair<int, int> kClefInsideBox{413, 376}, kClefOk{457, 466};

// How far below its top the assistant's window shows nothing in red: the rows from there down
// show the score under it.
constexpr int kUnderAssistant = 500;

// A point of a dialog of size (w, h) centred on the screen: its client point (x, y) on the
// screen (the dialog's border and title strip above its client area).
std::pair<int, int> dialog_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + 1 + x, (kScreenH - h) / 2 + 21 + y};
}

// Every note of a MIDI file as "pitch start" in ticks, sorted by start then pitch.
const char* kMidiNotes = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
out = []
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0:
            out.append((now, m.note))
for start, pitch in sorted(out):
    print(pitch, start)
)";

// A rectangle of the screen.
struct Box {
    int x1, y1, x2, y2;
    std::pair<int, int> centre() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
};

class NotationToolsOnX : public ToolBench, protected ProgramOnX {
protected:
    // The program is ended on every path, a failed assertion's too.
    void TearDown() override
    {
        end_program(pid, kOutput + "/notation_tools_stderr.txt");
        ToolBench::TearDown();
    }
    unsigned long window() const { return top_window().id; }
    std::string step_picture() const override { return kOutput + "/notation_tools_step.png"; }
    void click(int x, int y) const { click_at(x, y); }
    void click(std::pair<int, int> p) const { click_at(p.first, p.second); }
    void double_click(std::pair<int, int> p) const { double_click_at(p.first, p.second); }
    // A click of the mouse itself (the X pointer moved there, its button pressed and released).
    void mouse_click(std::pair<int, int> p) const { EXPECT_TRUE(pointer_click(p.first, p.second)) << "xdotool"; }
    // Waits until the program has drawn what the last event asked for, `after` naming that step
    // in a failure.
    void pause(const std::string& after = "the step before") const
    {
        EXPECT_TRUE(settled()) << "the drawing is finished after " << after;
    }
    std::pair<int, int> cell(PaletteAt p, int index) const
    {
        const int column = index / p.rows, row = index % p.rows;
        return palette_cell_middle(p.left, p.top, caption, column, row);
    }
    // Picks a palette's tool: its cell shows it chosen.
    bool pick(PaletteAt p, int index) const
    {
        const auto [x, y] = cell(p, index);
        return picks_cell(x, y, [&] { click(x, y); });
    }
    // The editing marks shown or hidden by their cell of "Outils", drawn chosen while they show.
    bool marks_shown(bool shown) const
    {
        const auto [x, y] = cell(kTools, kMarksCell);
        return cell_turns(x, y, shown, [&] { click(x, y); });
    }
    // A click on the layout dialog's check box or radio button whose square or circle has its
    // middle at (x, y) of the dialog: its tick or dot drawn.
    bool layout_box(int x, int y) const
    {
        const auto [bx, by] = dialog_point(kLayoutW, kLayoutH, x, y);
        return ticks_box(bx, by, [&] { click(bx, by); });
    }
    // A count field of the layout dialog at `field` (a point of the dialog) emptied and `value`
    // typed in it: the field drawn anew.
    bool count_typed(std::pair<int, int> field, const char* value) const
    {
        const auto [x, y] = dialog_point(kLayoutW, kLayoutH, field.first, field.second);
        click(x, y);
        if (!settled()) return false;
        return draws_in({x - kCountLeft, y - kCountAbove, x + kCountRight, y + kCountBelow}, [&] {
            for (int i = 0; i < 4; i++) key("BackSpace");
            key(value);
        });
    }
    // The part of the screen the first staff's edits are drawn in.
    ScreenArea edits_of(const ScreenStaff& staff) const { return staff_area(staff, kTools.left - 10); }
    // Waits until the picture around `p`, a point at its middle, is drawn chosen.
    bool chosen(std::pair<int, int> p) const
    {
        return wait_for([&] { return cell_chosen(now(), p.first, p.second); });
    }
    bool ticked(std::pair<int, int> p, bool is = true) const { return box_ticked(p.first, p.second, is); }
    ScreenShot now() const { return take_screenshot(server.display(), kNoPicture); }
    // Picks the n-th enabled item of "Fichier".
    bool file_menu(int n) const
    {
        if (!menu_opens([&] { click(30, 32); })) return false;
        const bool moved = menu_down(n);
        shot("tools_xvfb_menu_" + std::to_string(n) + ".png");
        return moved;
    }
    std::string found_file(const std::string& name) const
    {
        std::string path;
        wait_for([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
                if (e.path().filename() == name) path = e.path().string();
            return !path.empty();
        });
        return path;
    }
    // Waits for the program's window with a staff and the palettes, on a screen at rest (a screen
    // read while the program draws may show the staff where it stood before); finds the palettes'
    // caption. At least `bars` bar lines are waited for, and `most` at the most.
    bool staff_shown(const std::string& png, ScreenStaff* staff, size_t bars = 2, size_t most = SIZE_MAX)
    {
        return wait_for([&] {
            cairo_surface_t* image = settled_screen(server.display(), kOutput + "/" + png);
            if (!image) return false;
            *staff = first_screen_staff(image, kTools.left - 10);
            // Bar lines only: the staff runs on left of them (not the edges of the score's
            // panel or of the page), and the spaces beside them are clear (not the stroke of a
            // treble clef).
            if (staff->lines.size() == 5) {
                const auto dark = [&](int x, int y) { return screen_darkness(image, x, y, x + 1, y + 1) > 160; };
                const auto bar = [&](int x) {
                    if (!dark(x - 3, staff->lines[0]) || !dark(x - 3, staff->lines[4])) return false;
                    for (int k = 0; k < 4; k++) {
                        const int space = (staff->lines[k] + staff->lines[k + 1]) / 2;
                        if (dark(x - 3, space) || dark(x + 3, space)) return false;
                    }
                    return true;
                };
                std::vector<int> bars;
                for (int x : staff->bars)
                    if (bar(x)) bars.push_back(x);
                // The system's opening line has no staff left of it: the staff's left end,
                // where its top and bottom lines stop, stands for it.
                if (!bars.empty()) {
                    int left = bars.front() - 1;
                    while (left > 0 && dark(left - 1, staff->lines[0]) && dark(left - 1, staff->lines[4])) left--;
                    if (bars.front() - left > 4) bars.insert(bars.begin(), left);
                }
                staff->bars = bars;
            }
            cairo_surface_destroy(image);
            caption = palette_caption(kTools.left, kTools.top);
            return staff->lines.size() == 5 && staff->bars.size() >= bars && staff->bars.size() <= most && caption >= 0;
        });
    }

    // The bounds of the red pixels (the editing marks) in a rectangle of the screen, leaving
    // out the rows that red crosses from side to side (the frame of the system).
    bool red_box(int x1, int y1, int x2, int y2, Box* box) const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        const auto red = [&](int i, int j) {
            const uint32_t c = s.at(i, j);
            return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x50 && (c & 0xFF) < 0x50;
        };
        *box = Box{x2, y2, x1, y1};
        for (int j = y1; j < y2; j++) {
            int across = 0;
            for (int i = x1; i < x2; i++) across += red(i, j);
            if (across > (x2 - x1) * 3 / 4) continue;
            for (int i = x1; i < x2; i++)
                if (red(i, j))
                    *box = Box{std::min(box->x1, i), std::min(box->y1, j), std::max(box->x2, i), std::max(box->y2, j)};
        }
        return box->x1 < box->x2 && box->y1 < box->y2;
    }

    // The centres of the runs of columns of a rectangle of the screen that hold at least six
    // dark pixels each (note heads, with their stems, over ledger lines).
    std::vector<int> dark_runs(int x1, int y1, int x2, int y2) const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        std::vector<int> centres;
        int start = -1;
        for (int i = x1; i <= x2; i++) {
            int dark = 0;
            for (int j = y1; i < x2 && j < y2; j++) dark += (s.at(i, j) & 0xFF) < 0x60;
            if (dark >= 6 && start < 0) start = i;
            if (dark < 6 && start >= 0) centres.push_back((start + i - 1) / 2), start = -1;
        }
        return centres;
    }
    // The bounds of the dark pixels in a rectangle of the screen.
    bool dark_box(int x1, int y1, int x2, int y2, Box* box) const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        *box = Box{x2, y2, x1, y1};
        for (int j = y1; j < y2; j++)
            for (int i = x1; i < x2; i++)
                if ((s.at(i, j) & 0xFF) < 0x60)
                    *box = Box{std::min(box->x1, i), std::min(box->y1, j), std::max(box->x2, i), std::max(box->y2, j)};
        return box->x1 <= box->x2 && box->y1 <= box->y2;
    }

    int caption = -1;
    pid_t pid = -1;
};

// A note as the file keeps it.
struct Written {
    short x, y, alt, cid, dax, voice;
};
// A clef as the file keeps it.
struct Placed {
    short id, type, x;
};

}  // namespace

TEST_F(NotationToolsOnX, AccidentalsRespellingChordsChordSymbolsClefsAndLayoutAreSavedAndPlayed)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));

    // "Fichier" > "Nouvelle composition libre..." (the fifth enabled item).
    ASSERT_TRUE(file_menu(5));
    key("Return");
    ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
    ScreenStaff staff;
    ASSERT_TRUE(staff_shown("tools_xvfb_empty.png", &staff, kFirstSystemBars))
        << "an empty staff with the bar lines of the four measures of its first system, and the palettes";
    key("j");  // the notes stay where they are put
    pause();

    const double unit = (staff.lines[4] - staff.lines[0]) / 24.0;  // pixels a staff unit
    // The left edge of measure `m` (1 to 4) of the first system, counted from its end: what is
    // left of the first measure differs between the views.
    const auto edge = [&](int m) { return staff.bars[staff.bars.size() - 6 + m]; };
    // A fifth of the width of measure `measure` (1 to 4) of the first system.
    const auto at = [&](int measure, int fifth) {
        const int left = edge(measure), right = edge(measure + 1);
        return left + (right - left) * fifth / 5;
    };
    ASSERT_GE(edge(4) - edge(3), 80);
    const int g4 = staff.lines[3], b4 = staff.lines[2];
    const auto then = [&] { pause(); };

    // Four quarters on G4 in each of the third and fourth measures.
    ASSERT_TRUE(pick(kNotes, kQuarterCell));
    for (int m = 3; m <= 4; m++)
        for (int i = 1; i <= 4; i++)
            ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(m, i), g4); })) << "measure " << m << ", note " << i;
    shot("tools_xvfb_notes.png");

    // A sharp on the first note, then dragged 4 units left.
    ASSERT_TRUE(pick(kAccidentals, kRaiseCell));
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(3, 1) + 2, g4); })) << "the sharp";
    shot("tools_xvfb_sharp.png");
    ASSERT_TRUE(pick(kAccidentals, kMoveAccidentalCell));
    const int sharp_x = at(3, 1) - (int)(12 * unit);
    ASSERT_TRUE(draws_in(edits_of(staff), [&] {
        send_x_drag(server.display(), window(), sharp_x, g4, sharp_x - (int)(4 * unit), g4, 4);
    })) << "the sharp dragged";
    shot("tools_xvfb_moved.png");

    // The second note respelled.
    ASSERT_TRUE(pick(kNotes, kEnharmonyCell));
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(3, 2), g4); })) << "the respelling";
    shot("tools_xvfb_respelled.png");

    // The third note made a chord with the B above.
    ASSERT_TRUE(pick(kNotes, kChordNoteCell));
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(3, 3), b4); })) << "the chord";
    shot("tools_xvfb_chord.png");

    // A chord symbol over the third measure: A minor typed in the chord dialog.
    ASSERT_TRUE(pick(kTools, kChordSymbolCell));
    const int symbol_y = staff.lines[0] - (int)(14 * unit);
    ASSERT_TRUE(dialog_opens([&] { click(at(3, 1), symbol_y); })) << "the chord dialog";
    pause();
    shot("tools_xvfb_chord_dialog.png");
    // The chord's name typed over the one shown, and OK clicked with the mouse.
    for (const char* k : {"A", "m"}) key(k), then();
    pause();
    shot("tools_xvfb_chord_dialog_am.png");
    ASSERT_TRUE(dialog_closes([&] { mouse_click(kChordOk); })) << "the symbol is placed by a click on OK";
    pause();
    shot("tools_xvfb_chord_symbol.png");

    // The editing marks show the symbol's box in red; a double click in it opens its chord,
    // which becomes D7, then D7 over C with a click on "Basse" (C, the first of its row, is the
    // bass until another is picked), and OK clicked.
    const auto symbol_box = [&](int measure, Box* box) {
        return wait_for([&] {
            return red_box(edge(measure) + 1, staff.lines[0] - (int)(40 * unit), edge(measure + 1) - 1,
                           staff.lines[0] - (int)(8 * unit), box);
        });
    };
    ASSERT_TRUE(marks_shown(true)) << "the editing marks";
    Box symbol;
    ASSERT_TRUE(symbol_box(3, &symbol)) << "the symbol's box is drawn over the measure";
    shot("tools_xvfb_chord_symbol_marks.png");
    ASSERT_TRUE(dialog_opens([&] { double_click(symbol.centre()); })) << "a double click on the symbol opens its chord";
    pause();
    shot("tools_xvfb_chord_dialog_edit.png");
    click(kChordName);  // the name field, which the keys then reach in their order
    for (int i = 0; i < 8; i++) key("BackSpace"), then();
    for (const char* k : {"D", "7"}) key(k), then();
    pause();
    shot("tools_xvfb_chord_dialog_d7.png");
    mouse_click(kChordBass);
    ASSERT_TRUE(ticked(kChordBass)) << "Basse is checked";
    pause();
    shot("tools_xvfb_chord_dialog_d7_bass.png");
    ASSERT_TRUE(dialog_closes([&] { mouse_click(kChordOk); })) << "the symbol is edited by a click on OK";
    pause();
    shot("tools_xvfb_chord_symbol_edited.png");

    // Opened again, "Basse" unchecked and Annuler clicked: the symbol keeps its bass, and the
    // screen is as it was before the dialog opened.
    Box edited;
    ASSERT_TRUE(symbol_box(3, &edited)) << "the edited symbol's box";
    const std::string before_dialog = screen_bytes();
    ASSERT_TRUE(dialog_opens([&] { double_click(edited.centre()); }))
        << "a double click on the symbol opens its chord again";
    pause();
    mouse_click(kChordBass);
    ASSERT_TRUE(ticked(kChordBass, false)) << "Basse is unchecked";
    pause();
    shot("tools_xvfb_chord_dialog_no_bass.png");
    ASSERT_TRUE(dialog_closes([&] { mouse_click(kChordCancel); })) << "the dialog ends by a click on Annuler";
    pause();
    shot("tools_xvfb_chord_symbol_cancelled.png");
    EXPECT_TRUE(screen_bytes() == before_dialog) << "the screen is as before the dialog";

    // A second symbol, G over the fourth measure, erased again with the eraser.
    ASSERT_TRUE(dialog_opens([&] { click(at(4, 1), symbol_y); })) << "the chord dialog of a second symbol";
    pause();
    key("G");
    ASSERT_TRUE(dialog_closes([&] { key("Return"); })) << "the second symbol is placed";
    Box second;
    ASSERT_TRUE(symbol_box(4, &second)) << "the second symbol's box";
    shot("tools_xvfb_chord_symbol_second.png");
    ASSERT_TRUE(pick(kTools, kEraserCell));
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(second.centre()); })) << "the second symbol erased";
    shot("tools_xvfb_chord_symbol_erased.png");
    ASSERT_TRUE(marks_shown(false)) << "the editing marks hidden";
    pause();

    // A bass clef at the start of the fourth measure, its notes re-placed.
    ASSERT_TRUE(pick(kClefs, kClefCell));
    ASSERT_TRUE(dialog_opens([&] { click(at(4, 0) + 4, staff.lines[2]); })) << "the clef chooser";
    pause();
    click(kBassClefPicture);
    ASSERT_TRUE(chosen(kBassClefPicture)) << "the bass clef picked";
    shot("tools_xvfb_clef_dialog.png");
    ASSERT_TRUE(dialog_closes([&] { click(kClefOk); })) << "the clef is inserted";
    pause();
    ASSERT_TRUE(staff_shown("tools_xvfb_clef.png", &staff, kFirstSystemBars)) << "the measures laid out again";
    // The notes of the fourth measure now stand above the staff.
    const std::vector<int> heads =
        dark_runs(edge(4) + 1, staff.lines[0] - (int)(28 * unit), edge(5) - 1, staff.lines[0] - 2);
    ASSERT_EQ(heads.size(), 4u) << "four notes above the bass staff";

    // A treble clef inside the fourth measure between its second and third notes (they go back
    // onto the staff), then dragged to the measure's end: the last two notes, left where they
    // are, are read under the bass clef.
    ASSERT_TRUE(dialog_opens([&] { click((heads[1] + heads[2]) / 2 + (int)(8 * unit), staff.lines[2]); }))
        << "the clef chooser, inside the measure";
    pause();
    click(kTrebleClefPicture);  // the chooser's first choice already
    click(kClefInsideBox);
    ASSERT_TRUE(ticked(kClefInsideBox)) << "inside the measure";
    shot("tools_xvfb_clef_dialog_inside.png");
    ASSERT_TRUE(dialog_closes([&] { click(kClefOk); })) << "the treble clef is inserted";
    pause();
    ASSERT_TRUE(staff_shown("tools_xvfb_clef_inside.png", &staff, kFirstSystemBars));
    Box treble;
    ASSERT_TRUE(dark_box(heads[1] + (int)(10 * unit), staff.lines[0] - (int)(11 * unit), edge(5) - 1,
                         staff.lines[0] - (int)(5 * unit), &treble))
        << "the treble clef rises over the staff";
    ASSERT_TRUE(draws_in(edits_of(staff), [&] {
        send_x_drag(server.display(), window(), treble.x1 + 2, staff.lines[2], edge(5), staff.lines[2], 6);
    })) << "the treble clef dragged";
    ASSERT_TRUE(staff_shown("tools_xvfb_clef_moved.png", &staff, kFirstSystemBars));

    // A treble clef put inside the empty second measure and erased.
    ASSERT_TRUE(dialog_opens([&] { click(at(2, 3), staff.lines[2]); })) << "the clef chooser in the second measure";
    pause();
    click(kTrebleClefPicture);
    click(kClefInsideBox);
    ASSERT_TRUE(ticked(kClefInsideBox)) << "inside the measure";
    ASSERT_TRUE(dialog_closes([&] { click(kClefOk); })) << "a clef in the second measure";
    pause();
    ASSERT_TRUE(staff_shown("tools_xvfb_clef_second.png", &staff, kFirstSystemBars));
    Box spare;
    ASSERT_TRUE(
        dark_box(edge(2) + 2, staff.lines[0] - (int)(11 * unit), edge(3) - 2, staff.lines[0] - (int)(5 * unit), &spare))
        << "the clef rises over the staff";
    ASSERT_TRUE(pick(kTools, kEraserCell));
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(spare.x1 + 2, staff.lines[2]); })) << "the clef erased";
    shot("tools_xvfb_clef_erased.png");

    // "Enregistrer" (the ninth enabled item) asks for a name.
    ASSERT_TRUE(file_menu(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    for (const char* k : {"n", "o", "t", "a"}) key(k);
    key("Return");
    const std::string saved = found_file("nota.bcc");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    pause();
    std::filesystem::copy_file(saved, kOutput + "/tools_xvfb_first.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string first_save = file_bytes(saved);

    // The layout tool pressed on the first system: two measures on it and on every following
    // system.
    ASSERT_TRUE(pick(kTools, kLayoutCell));
    ASSERT_TRUE(dialog_opens([&] { click(at(3, 2), staff.lines[4] - 2); })) << "the layout dialog";
    pause();
    shot("tools_xvfb_layout_dialog.png");
    ASSERT_TRUE(layout_box(kSystemsBox.first, kSystemsBox.second)) << "measures per system";
    ASSERT_TRUE(layout_box(kFollowingSystems.first, kFollowingSystems.second)) << "and the following systems";
    ASSERT_TRUE(count_typed(kSystemsCount, "2")) << "the count";
    shot("tools_xvfb_layout_dialog_2.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(kLayoutW, kLayoutH, 300, 369)); })) << "the layout is made";
    pause();
    shot("tools_xvfb_layout.png");

    // "Enregistrer" again: the named score is written back without a question.
    ASSERT_TRUE(file_menu(9));
    key("Return");
    ASSERT_TRUE(wait_for([&] { return file_bytes(saved) != first_save; })) << "the score is saved again";
    pause();
    shot("tools_xvfb_saved_again.png");

    // "Exporter en MIDI..." (the tenth enabled item of a saved composition): one track a staff,
    // then the name.
    ASSERT_TRUE(file_menu(10));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    for (const char* k : {"n", "o", "t", "a"}) key(k);
    key("Return");
    const std::string exported = found_file("nota.mid");
    ASSERT_FALSE(exported.empty()) << "the MIDI file is written";
    ASSERT_TRUE(wait_for([&] { return midi_file_complete(exported); })) << "the file is written to its end";
    std::filesystem::copy_file(exported, kOutput + "/tools_xvfb.mid",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(saved, kOutput + "/tools_xvfb.bcc", std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // Read back: the columns of the first staff in the order of the pages and their systems.
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    std::vector<CMeasure*> columns;
    std::vector<short> measures_per_system;
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; d->pag[p] && k <= d->pag[p]->tot_sys; k++) {
            Portee* first = d->por[d->sys[d->pag[p]->sys[k]]->por[1]];
            measures_per_system.push_back(first->tot_mes);
            for (short c = 1; c <= first->tot_mes; c++) columns.push_back(d->mes[first->mes[c]]);
        }
    ASSERT_GE(columns.size(), 4u);
    for (size_t k = 0; k < measures_per_system.size(); k++)
        EXPECT_EQ(measures_per_system[k], 2) << "two measures on system " << k + 1;
    std::vector<std::vector<Written>> written(2);
    std::vector<std::vector<Placed>> clefs(4);
    std::vector<short> uses;
    for (int c = 0; c < 4; c++) {
        CMeasure* m = columns[c];
        for (short i = 1; i <= m->total(); i++) {
            if (CNote* n = m->get_note_item(i); n && c >= 2)
                written[c - 2].push_back({n->x, n->y, n->alt, n->cid, n->dax, n->voice});
            if (CClef* k = m->get_clef_item(i)) clefs[c].push_back({k->id, k->type, k->x});
            if (m->get_chorduse_item(i)) uses.push_back((short)(c + 1));
        }
        if (c >= 2)
            std::sort(written[c - 2].begin(), written[c - 2].end(),
                      [](const Written& a, const Written& b) { return a.x != b.x ? a.x < b.x : a.y > b.y; });
        std::sort(clefs[c].begin(), clefs[c].end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    }
    CChordProgression* prog = d->sub_doc[d->cur_sub_doc].chprog;
    ASSERT_NE(prog, nullptr);
    ASSERT_EQ(prog->total(), 1) << "one chord: the edit replaced the one placed, the erased symbol took its own";
    EXPECT_EQ(prog->get_chord_measure(1), 3);
    EXPECT_EQ(prog->get_chord_offset(1), 0);
    CString name;
    prog->get_chord(1)->get_chord_name(&name);
    const std::string chord_name = name.get() ? name.get() : "";
    free_loaded(d);

    EXPECT_EQ(chord_name, "D 7/C") << "the bass checked with OK kept, its removal cancelled";
    EXPECT_EQ(uses, std::vector<short>{3}) << "one symbol, over the third measure";
    EXPECT_TRUE(clefs[1].empty() || clefs[1][0].type == 1) << "the clef of the second measure erased";
    ASSERT_EQ(clefs[3].size(), 2u) << "the bass clef at the start of the fourth measure, the treble one inside";
    EXPECT_EQ(clefs[3][0].id, kBassClef);
    EXPECT_EQ(clefs[3][1].id, 1);
    EXPECT_EQ(clefs[3][1].type, 2);
    ASSERT_EQ(written[0].size(), 5u) << "four notes and a chord note";
    EXPECT_EQ(written[0][0].alt, accidental::Sharp);
    EXPECT_LT(written[0][0].dax, 0) << "the sharp dragged left";
    // The second G reads the first one's sharp: respelled, it is an A flat a step higher.
    EXPECT_EQ(written[0][1].alt, accidental::Flat);
    EXPECT_EQ(written[0][1].y, written[0][0].y - 3);
    EXPECT_NE(written[0][2].cid, 0);
    EXPECT_EQ(written[0][3].cid, written[0][2].cid) << "the B joins the third note's chord";
    EXPECT_EQ(written[0][3].y, written[0][2].y - 6);
    EXPECT_EQ(written[0][3].voice, written[0][2].voice) << "in the voice of the note it joins";
    ASSERT_EQ(written[1].size(), 4u);
    EXPECT_EQ(written[1][0].y, written[0][4].y - 36) << "G4 read under the bass clef";
    EXPECT_EQ(written[1][1].y, written[0][4].y - 36);
    EXPECT_EQ(written[1][2].y, written[0][4].y) << "put back under the treble clef, then left there";
    EXPECT_EQ(written[1][3].y, written[0][4].y);
    EXPECT_GT(clefs[3][1].x, written[1][3].x) << "the treble clef dragged past the last note";

    // The MIDI file: G sharp (its sharp read by the later Gs of the measure), A flat, G sharp and
    // B together, G sharp; then two G naturals under the bass clef and two B2, the treble
    // clef's G line read under the bass clef.
    std::vector<std::pair<int, int>> sounded;  // (start, pitch)
    for (const std::string& line : python_lines(kMidiNotes, exported)) {
        int pitch = 0, start = 0;
        if (std::sscanf(line.c_str(), "%d %d", &pitch, &start) == 2) sounded.push_back({start, pitch});
    }
    std::vector<int> pitches;
    for (const auto& n : sounded) pitches.push_back(n.second);
    EXPECT_EQ(pitches, (std::vector<int>{68, 68, 68, 71, 68, 67, 67, 47, 47}));
    ASSERT_EQ(sounded.size(), 9u);
    EXPECT_EQ(sounded[2].first, sounded[3].first) << "the chord's notes start together";
}

namespace {

// The layout of a score: measures of each system (pages in order, systems top to bottom) and
// systems of each page.
LayoutCounts layout_of(Document* d)
{
    LayoutCounts c;
    for (short p = 1; p <= d->tot_pag; p++) {
        if (!d->pag[p]) continue;
        c.B.push_back(d->pag[p]->tot_sys);
        for (short k = 1; k <= d->pag[p]->tot_sys; k++)
            c.A.push_back(d->por[d->sys[d->pag[p]->sys[k]]->por[1]]->tot_mes);
    }
    return c;
}

// The columns of the first staff, in the order of the pages and their systems, by the number
// the score gives each.
std::vector<short> numbered_columns(Document* d)
{
    std::vector<short> out;
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; d->pag[p] && k <= d->pag[p]->tot_sys; k++) {
            Portee* first = d->por[d->sys[d->pag[p]->sys[k]]->por[1]];
            for (short c = 1; c <= first->tot_mes; c++) out.push_back(d->mes[first->mes[c]]->number);
        }
    return out;
}

}  // namespace

TEST_F(NotationToolsOnX, TheLayoutToolMovesMeasuresOfALibraryScoreBetweenSystemsAndPages)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    const std::string score = home / "saints.bcc";
    std::filesystem::copy_file(program_dir + "/Biblioth\xC3\xA8que d'origine/Quand les saints.bcc", score);
    LayoutCounts before;
    std::vector<short> columns_before;
    {
        Document* d = load_from(score);
        ASSERT_NE(d, nullptr);
        before = layout_of(d);
        columns_before = numbered_columns(d);
        free_loaded(d);
    }
    ASSERT_EQ(before.B.size(), 1u) << "one page";
    ASSERT_GE(before.B[0], 4) << "of several systems";
    ASSERT_GE(before.A[0], 3) << "the first of more than two measures";

    // What the two layouts asked below make of the score: the first system alone gets two
    // measures, then every page two systems.
    LayoutCounts expected = before;
    set_system_measures(expected, 1, 2, before.B[0]);
    set_following_systems(expected, 1, 2);
    ASSERT_GT(expected.B.size(), 1u) << "the systems then fill more pages";

    pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
    ScreenStaff staff;
    ASSERT_TRUE(staff_shown("tools_xvfb_saints.png", &staff)) << "the score's first staff, and the palettes";
    const int inside_first = (staff.bars[0] + staff.bars[1]) / 2;

    // The first system alone gets two measures.
    ASSERT_TRUE(pick(kTools, kLayoutCell));
    ASSERT_TRUE(dialog_opens([&] { click(inside_first, staff.lines[4] - 2); })) << "the layout dialog";
    pause();
    shot("tools_xvfb_saints_system_dialog_opened.png");
    ASSERT_TRUE(layout_box(kSystemsBox.first, kSystemsBox.second)) << "measures per system";
    ASSERT_TRUE(count_typed(kSystemsCount, "2")) << "the count";
    shot("tools_xvfb_saints_system_dialog.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(kLayoutW, kLayoutH, 300, 369)); }))
        << "the first system laid out";
    ASSERT_TRUE(staff_shown("tools_xvfb_saints_system.png", &staff, kTwoMeasures, kTwoMeasures))
        << "the first system redrawn with its two measures";

    // Every page gets two systems.
    ASSERT_TRUE(dialog_opens([&] { click((staff.bars[0] + staff.bars[1]) / 2, staff.lines[4] - 2); }))
        << "the layout dialog again";
    pause();
    shot("tools_xvfb_saints_pages_dialog_opened.png");
    ASSERT_TRUE(layout_box(kPagesBox.first, kPagesBox.second)) << "systems per page";
    ASSERT_TRUE(layout_box(kFollowingPages.first, kFollowingPages.second)) << "and the following pages";
    ASSERT_TRUE(count_typed(kPagesCount, "2")) << "the count";
    shot("tools_xvfb_saints_pages_dialog.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(kLayoutW, kLayoutH, 300, 369)); })) << "the pages laid out";
    pause();
    shot("tools_xvfb_saints_pages.png");

    // "Enregistrer" (the ninth enabled item) asks for a name.
    ASSERT_TRUE(file_menu(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    for (const char* k : {"s", "a", "i", "n", "t", "s"}) key(k);
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "saints.bcc" && e.path().string() != score) saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under a name";
    pause();
    std::filesystem::copy_file(saved, kOutput + "/tools_xvfb_saints.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    const LayoutCounts after = layout_of(d);
    const std::vector<short> columns_after = numbered_columns(d);
    free_loaded(d);
    EXPECT_EQ(after.A, expected.A) << "measures per system";
    EXPECT_EQ(after.B, expected.B) << "systems per page";
    EXPECT_EQ(columns_after, columns_before) << "every measure kept, in its order";
}

namespace {

// The pitch classes (0 C to 11 B) the accompaniment starts in each measure of 4/4 of a MIDI
// file, every channel but the melody's (1) and the drums' (10): "measure pc pc ...".
const char* kAccompanimentPitchClasses = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
measures = {}
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0 and m.channel not in (0, 9):
            measures.setdefault(now // (4 * f.ticks_per_beat) + 1, set()).add(m.note % 12)
for k in sorted(measures):
    print(k, ' '.join(str(p) for p in sorted(measures[k])))
melody = 0
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0 and m.channel == 0 and now < 4 * f.ticks_per_beat:
            melody += 1
print('melody', melody)
)";

}  // namespace

// The chords of the first four measures written as chord symbols (F, D7, G, C), the assistant
// opened over the composition writes its own progression over them (C, F, G, C, in its chord
// blocks and symbols, with a style), and the first two symbols are written back by a double
// click and their chord dialog: the exported accompaniment plays F and D7 again, as the page
// shows, not the assistant's C and F.
TEST_F(NotationToolsOnX, ChordSymbolsWrittenBackOverTheAssistantsAreWhatTheAccompanimentPlays)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    pid = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); })) << "the program's window";
    ASSERT_TRUE(file_menu(5)) << "\"Nouvelle composition libre...\" lit in the \"Fichier\" menu";
    key("Return");
    ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
    ScreenStaff staff;
    ASSERT_TRUE(staff_shown("chords_xvfb_empty.png", &staff, kFirstSystemBars))
        << "an empty staff with the bar lines of the four measures of its first system, and the palettes";
    const double unit = (staff.lines[4] - staff.lines[0]) / 24.0;
    const auto edge = [&](int m) { return staff.bars[staff.bars.size() - 6 + m]; };
    const auto at = [&](int measure, int fifth) {
        const int left = edge(measure), right = edge(measure + 1);
        return left + (right - left) * fifth / 5;
    };
    const int symbol_y = staff.lines[0] - (int)(14 * unit);
    const auto then = [&](const std::string& key) { pause("the key " + key); };
    // Four quarters typed at the step cursor in the first measure, which the assistant's steps
    // must leave there.
    ASSERT_TRUE(step_cursor_turns(kTools.left, kTools.top, true, [&] { key("p"); })) << "the step cursor comes";
    for (int i = 0; i < 4; i++) key("3");
    // The keys are taken in the order they come: the cursor gone tells the quarters' were taken.
    ASSERT_TRUE(step_cursor_turns(kTools.left, kTools.top, false, [&] { key("p"); })) << "the step cursor goes";
    pause("the quarters typed");
    // The name field of the chord dialog emptied and a name typed, OK by Return.
    const auto name_chord = [&](std::vector<const char*> keys) {
        click(kChordName);
        for (int i = 0; i < 8; i++) key("BackSpace"), then("BackSpace");
        for (const char* k : keys) key(k), then(k);
        return dialog_closes([&] { key("Return"); });
    };

    // The user's chords, the last measure first so that the first is the one pressed last (the
    // assistant's current measure).
    const std::vector<std::vector<const char*>> users = {{"F"}, {"D", "7"}, {"G"}, {"C"}};
    key("c");
    for (int m = 4; m >= 1; m--) {
        SCOPED_TRACE("the user's chord symbol over measure " + std::to_string(m));
        // On the first beat: past the first measure's clef and time signature, near the others' start.
        const int x = m == 1 ? at(1, 1) : edge(m) + (edge(m + 1) - edge(m)) / 10;
        ASSERT_TRUE(dialog_opens([&] { click(x, symbol_y); })) << "the chord dialog over measure " << m;
        pause("the chord dialog opened over measure " + std::to_string(m));
        ASSERT_TRUE(name_chord(users[(size_t)m - 1])) << "the symbol over measure " << m;
        pause("the symbol written over measure " + std::to_string(m));
    }
    shot("chords_xvfb_users.png");

    // Ctrl+C: the assistant; a variation of its style and "Écrire dans la mesure", then the
    // first progression of its pop-up menu (C, F, G, C) from the current measure on.
    key("c", true);
    constexpr uint32_t kBlue = 0x0000FF;
    int gx = 0, gy = 0;
    const auto grid_found = [&] {
        return take_screenshot(server.display(), kOutput + "/chords_xvfb_grid_found.png").first_area(kBlue, &gx, &gy);
    };
    ASSERT_TRUE(wait_for(grid_found)) << "the assistant shows its chord grid";
    // Found again once the assistant is drawn whole: the first blue drawn may be a key of its
    // piano or its style's line, drawn before the grid.
    pause("the assistant opened");
    ASSERT_TRUE(grid_found()) << "the chord grid's current cell on the screen drawn whole";
    int dialog_x = -1, dialog_y = -1;
    ASSERT_TRUE(assistant_origin(&dialog_x, &dialog_y)) << "the assistant's title bar";
    const int panel_x = dialog_x + 4, panel_y = dialog_y + 28;
    // The grid shows the chord of the measure it opens on, the first (F, the fourth cell of the
    // first row), so that "Écrire dans la mesure" writes the user's chord back, not the grid's
    // first one.
    const int f_x = panel_x + 33 + 3 * 58 + 29, f_y = panel_y + 23 + 6;
    EXPECT_EQ(take_screenshot(server.display(), kOutput + "/chords_xvfb_grid_f.png").at(f_x, f_y + 4), kBlue)
        << "F is the grid's current chord (the grid's current cell found at " << gx << ", " << gy << ")";
    const int v_x = panel_x + 2 * 106 + 40, v_y = panel_y + 186 + 7;
    click(v_x, v_y);
    ASSERT_TRUE(wait_for([&] {
        return take_screenshot(server.display(), kOutput + "/chords_xvfb_variation.png").at(v_x, v_y) == kBlue;
    })) << "the variation is chosen at "
        << v_x << ", " << v_y << " (the grid's current cell found at " << gx << ", " << gy << ")";
    // The chords written are labelled in red on the score, which shows under the assistant.
    const auto labels = [&] { return red_ink_from(now(), dialog_y + kUnderAssistant); };
    const int unlabelled = labels();
    click(dialog_x + 602 + 75, dialog_y + 60 + 12);
    ASSERT_TRUE(wait_for([&] { return labels() > unlabelled; })) << "the chord and style written";
    pause("the chord and style written");
    const XWindow whole = largest_shown_window(server.display());
    // A right click on the score's second system under the assistant, between the palettes
    // that stand beside it and far enough from the left edge for the menu to open left of the
    // pointer (a menu under the pointer would take the button's release for a choice).
    ASSERT_TRUE(menu_opens([&] { right_click(server.display(), whole, 500, dialog_y + 490 + 150); })) << "the menu";
    shot("chords_xvfb_menu.png");
    key("Down");
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the progressions dialog";
    ASSERT_TRUE(dialog_closes([&] { key("Return"); })) << "the progressions dialog closes";
    // The symbols' chords already stand in blocks, under the palettes beside the first measure:
    // the progression rewrites them there, and the score settles once it is written. How much
    // red shows under the assistant then depends on the names and places of the blocks
    // rewritten; what they play is checked at the end.
    ASSERT_TRUE(wait_for([&] { return settled(); })) << "the progression is written";
    pause("the progression written");
    shot("chords_xvfb_assistant.png");
    key("c", true);
    // Everything is drawn into the one frame window: the assistant is gone when its grid is.
    ASSERT_TRUE(wait_for([&] {
        return settled() && take_screenshot(server.display(), kNoPicture).at(gx, gy) != kBlue;
    })) << "the assistant closes";
    pause("the assistant closed");
    ASSERT_TRUE(staff_shown("chords_xvfb_written.png", &staff, kFirstSystemBars))
        << "the first system's staff and bar lines once the assistant is gone";

    // The first two symbols written back: a double click on each opens its chord. A symbol's
    // first letter is the leftmost black over the measure (the chord and style labels are red
    // and blue).
    const auto symbol_box = [&](int m, Box* box) {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        const auto black = [&](int i, int j) {
            const uint32_t c = s.at(i, j);
            return (c >> 16) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
        };
        const int top = staff.lines[0] - (int)(40 * unit), bottom = staff.lines[0] - (int)(8 * unit);
        // The first column with a stroke of a letter in it (a speck of a few pixels is not one).
        int left = -1;
        for (int i = m == 1 ? at(1, 1) - 8 : edge(m) + 4; i < edge(m + 1) - 2 && left < 0; i++) {
            int stroke = 0;
            for (int j = top; j < bottom; j++) stroke += black(i, j);
            if (stroke >= 4) left = i;
        }
        if (left < 0) {
            write_screen_png(s, kOutput + "/chords_xvfb_no_symbol_" + std::to_string(m) + ".png");
            return false;
        }
        *box = Box{left, bottom, left, top};
        for (int j = top; j < bottom; j++)
            for (int i = left; i < left + (int)(6 * unit); i++)
                if (black(i, j))
                    box->y1 = std::min(box->y1, j), box->y2 = std::max(box->y2, j), box->x2 = std::max(box->x2, i);
        return box->y1 <= box->y2;
    };
    key("c");
    for (int m = 1; m <= 2; m++) {
        SCOPED_TRACE("the chord symbol over measure " + std::to_string(m) + " written back");
        // Looked for on a screen at rest: the score is drawn again, its symbols last, after each
        // step (the assistant's going, a symbol written back).
        Box symbol;
        ASSERT_TRUE(wait_for([&] { return settled() && symbol_box(m, &symbol); })) << "the symbol over measure " << m;
        const bool opened = dialog_opens([&] { double_click(symbol.centre()); });
        shot("chords_xvfb_dialog_" + std::to_string(m) + ".png");
        ASSERT_TRUE(opened) << "a double click on the symbol over measure " << m << " at " << symbol.centre().first
                            << ", " << symbol.centre().second << " opens its chord";
        pause("the chord dialog opened by the symbol over measure " + std::to_string(m));
        shot("chords_xvfb_dialog_" + std::to_string(m) + ".png");
        ASSERT_TRUE(name_chord(users[(size_t)m - 1])) << "the symbol over measure " << m << " written back";
        pause("the symbol over measure " + std::to_string(m) + " written back");
    }
    shot("chords_xvfb_written_back.png");

    // "Enregistrer", then "Exporter en MIDI..." (one track a staff).
    ASSERT_TRUE(file_menu(9)) << "\"Enregistrer\" lit in the \"Fichier\" menu";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    for (const char* k : {"s", "u", "i", "t", "e"}) key(k);
    key("Return");
    ASSERT_FALSE(found_file("suite.bcc").empty()) << "the score is saved";
    pause("the score saved");
    ASSERT_TRUE(file_menu(10)) << "\"Exporter en MIDI...\" lit in the \"Fichier\" menu";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    for (const char* k : {"s", "u", "i", "t", "e"}) key(k);
    key("Return");
    const std::string exported = found_file("suite.mid");
    ASSERT_FALSE(exported.empty()) << "the MIDI file is written";
    ASSERT_TRUE(wait_for([&] { return midi_file_complete(exported); })) << "the file is written to its end";
    std::filesystem::copy_file(exported, kOutput + "/chords_xvfb.mid",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // Each measure's accompaniment sounds its chord's root and third, and not the third of the
    // chord the assistant had written there.
    struct Heard {
        int measure;
        std::vector<int> has, lacks;
        const char* chord;
    } expected[] = {
        {1, {5, 9}, {4}, "F, not the assistant's C"},
        {2, {2, 6}, {5}, "D7, not the assistant's F"},
        {3, {7, 11}, {}, "G"},
        {4, {0, 4}, {}, "C"},
    };
    std::map<int, std::vector<int>> heard;
    int melody = -1;
    for (const std::string& line : python_lines(kAccompanimentPitchClasses, exported)) {
        if (std::sscanf(line.c_str(), "melody %d", &melody) == 1) continue;
        std::istringstream in(line);
        int measure = 0, pc = 0;
        in >> measure;
        while (in >> pc) heard[measure].push_back(pc);
    }
    for (const Heard& h : expected) {
        const std::vector<int>& pcs = heard[h.measure];
        for (int pc : h.has)
            EXPECT_NE(std::find(pcs.begin(), pcs.end(), pc), pcs.end()) << h.chord << ": pitch class " << pc;
        for (int pc : h.lacks)
            EXPECT_EQ(std::find(pcs.begin(), pcs.end(), pc), pcs.end()) << h.chord << ": pitch class " << pc;
    }
    EXPECT_EQ(melody, 4) << "the four quarters of the first measure are played";
    // And the saved score keeps them.
    Document* d = load_from(found_file("suite.bcc"));
    ASSERT_NE(d, nullptr);
    int notes = 0;
    for (short i = 1; i <= mesure_maitre(d, 1, 1)->total(); i++)
        notes += mesure_maitre(d, 1, 1)->get_note_item(i) != nullptr;
    free_loaded(d);
    EXPECT_EQ(notes, 4) << "the notes of the first measure in the saved score";
}

}  // namespace notation_tools_on_x
