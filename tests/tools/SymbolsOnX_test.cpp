// The program on a private X server, used as a musician would: in a new composition three
// quarters are entered, a staccato is put on the first, a crescendo hairpin on the second and a
// half-note metronome mark on the third, its tempo set to 70 in its dialog (Ctrl and a press on
// the note open it as the mark goes in); a slur is put above the next measure and bent up by its
// middle point; a title is written centred at the top of the page with the text tool. The score
// is saved under a name, read back and written again with the same records, and its exported MIDI file
// is read with mido: the tempo from the mark is 140 quarter notes a minute. Screenshots are
// written for a person to look at.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "midi/MidiExport.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CSymbol.h"
#include "score/CTextBloc.h"
#include "score/DocumentFileSupport.h"
#include "score/DocumentServices.h"
#include "score/ToolNumbers.h"
#include "support/ProgramOnX.h"

namespace symbols_on_x {

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

// The palettes' windows ("PAL.PFR" of the program folder) and their cells: 24 x 26 pixels a
// cell, one pixel between, filling columns from the top.
struct PaletteAt {
    int left, top;
};
constexpr PaletteAt kTools{704, 70}, kNotes{704, 232}, kDynamics{876, 312}, kArticulations{876, 151}, kTempo{876, 447};

// Symbols of the palettes.
constexpr short kStaccato = 2200, kStaccatoBelow = 2230, kCrescendo = 2110, kHalfNoteMark = tool::TempoHalf,
                kSlur = 2209, kAccent = 2203, kAccentBelow = 2233, kForte = 2105;

// A point of a dialog of size (w, h) in the program's resource, centred on the screen: its
// client point (x, y) on the screen (the dialog's border and title strip above its client area).
std::pair<int, int> dialog_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + 1 + x, (kScreenH - h) / 2 + 21 + y};
}

class SymbolsOnX : public ToolBench, protected ProgramOnX {
protected:
    unsigned long window() const { return top_window().id; }
    std::string step_picture() const override { return kOutput + "/symbols_step.png"; }
    void click(int x, int y) { send_x_click(server.display(), window(), x, y); }
    void click(std::pair<int, int> p) { click(p.first, p.second); }
    // Waits until the program has drawn what the last click or key asked for.
    void pause() const { EXPECT_TRUE(settled()) << "the drawing is finished"; }
    std::pair<int, int> cell(PaletteAt p, int column, int row) const
    {
        return palette_cell_middle(p.left, p.top, caption, column, row);
    }
    // Picks the tool of a palette's cell: the cell drawn chosen.
    bool pick(PaletteAt p, int column, int row)
    {
        const auto [x, y] = cell(p, column, row);
        return picks_cell(x, y, [&] { click(x, y); });
    }
    // The part of the screen the staff's edits are drawn in.
    static ScreenArea edits_of(const ScreenStaff& staff) { return staff_area(staff, kTools.left - 10); }

    // The program started from `program_dir` on the private server, "Fichier" > "Nouvelle
    // composition libre..." (the fifth enabled item) taken, the assistant over it closed, and
    // its empty staff found on the screen (`empty_png` the screenshot), with the palettes; the
    // justification is turned off ("j"), so that the notes stay where they are put.
    void start_new_composition(const std::string& program_dir, pid_t* pid, ScreenStaff* staff,
                               const std::string& empty_png)
    {
        ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
        ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
        *pid = start_program_on_x(home, server.display(), program_dir, {});
        ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));
        ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
        // The staff read off a screen at rest: the part of the score the assistant covered is
        // drawn after the rest, and a look taken before would find a lower staff first.
        ASSERT_TRUE(wait_for([&] {
            cairo_surface_t* image = settled_screen(server.display(), kOutput + "/" + empty_png);
            if (!image) return false;
            *staff = first_screen_staff(image, kTools.left - 10);
            cairo_surface_destroy(image);
            caption = palette_caption(kTools.left, kTools.top);
            return staff->lines.size() == 5 && staff->bars.size() >= 4 && caption >= 0;
        })) << "an empty staff with its measures, and the palettes";
        key("j");
        pause();
    }

    int caption = -1;
};

// Reads a MIDI file with mido: one line a tempo change, "tempo TICK BPM".
const char* kTempos = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
for t in f.tracks:
    now = 0
    for m in t:
        now += m.time
        if m.type == 'set_tempo':
            print('tempo', now, round(mido.tempo2bpm(m.tempo)))
)";

// The records of a score file that hold notes, symbols and text blocks, in order.
std::vector<std::string> placed_records(const std::string& file)
{
    std::vector<std::string> records;
    size_t at = 0;
    while (at < file.size()) {
        const size_t end = std::min(file.find_first_of("\r\n", at), file.size());
        const std::string line = file.substr(at, end - at);
        if (line.rfind("n(", 0) == 0 || line.rfind("sy(", 0) == 0 || line.rfind("tx(", 0) == 0) records.push_back(line);
        at = end + 1;
    }
    return records;
}

}  // namespace

TEST_F(SymbolsOnX, SymbolsAndATitleArePlacedEditedSavedAndReadBack)
{
    const std::string program_dir = program_folder();
    pid_t pid = 0;
    ScreenStaff staff;
    start_new_composition(program_dir, &pid, &staff, "symbols_xvfb_empty.png");
    if (HasFatalFailure()) return;

    const int left = staff.bars[1], right = staff.bars[2], top = staff.lines[0], gap = staff.gap();
    const double unit = (staff.lines[4] - staff.lines[0]) / 24.0;  // pixels a staff unit
    ASSERT_GE(right - left, 60);
    const auto at = [&](int sixth) { return left + (right - left) * sixth / 6; };
    const int middle = top + 2 * gap;
    const auto then = [&] { pause(); };

    // Three quarters on the middle line.
    ASSERT_TRUE(pick(kNotes, 0, 3)) << "the quarter";
    for (int i = 1; i <= 3; i++) ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(i), middle); })) << "note " << i;
    // A staccato on the first, a crescendo on the second.
    ASSERT_TRUE(pick(kArticulations, 0, 0)) << "the staccato";
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(1) + 2, middle - 1); })) << "a staccato";
    ASSERT_TRUE(pick(kDynamics, 2, 2)) << "the crescendo";
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(at(2) + 2, middle - 1); })) << "a crescendo";

    // The half-note mark on the third, its dialog opened by Ctrl: 60 shown, ten steps up, OK.
    const int dw = 430, dh = 200;
    ASSERT_TRUE(pick(kTempo, 2, 2)) << "the half-note mark";
    ASSERT_TRUE(dialog_opens([&] {
        send_x_key_state(server.display(), window(), "Control_L", true);
        click(at(3) + 2, middle - 1);
        send_x_key_state(server.display(), window(), "Control_L", false);
    })) << "the mark's dialog";
    pause();
    shot("symbols_xvfb_tempo_dialog.png");
    for (int i = 0; i < 10; i++) click(dialog_point(dw, dh, 390, 33)), then();
    pause();
    shot("symbols_xvfb_tempo_dialog_70.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(dw, dh, 256, 163)); })) << "the dialog closes";

    // A slur above the next measure, bent up by its middle point.
    const int slur_x = staff.bars[2] + (int)(20 * unit), slur_y = top - (int)(8 * unit);
    ASSERT_TRUE(pick(kArticulations, 4, 0)) << "the slur";
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(slur_x, slur_y); })) << "a slur";
    const int mid_x = slur_x + (int)(20 * unit), mid_y = slur_y - (int)(6 * unit);
    ASSERT_TRUE(draws_in(edits_of(staff), [&] {
        send_x_drag(server.display(), window(), mid_x, mid_y, mid_x, mid_y - (int)(10 * unit), 5);
    })) << "the slur bent";

    // A title: the text tool pressed above the staff, its dialog filled in.
    const int tw = 560, th = 450;
    ASSERT_TRUE(pick(kTools, 1, 1)) << "the text tool";
    ASSERT_TRUE(dialog_opens([&] { click(at(3), top - 60 > 100 ? top - 60 : top - 20); })) << "the text dialog";
    pause();
    click(dialog_point(tw, th, 280, 95)), then();
    for (const char* k : {"s", "o", "n", "a", "t", "e"}) key(k);  // keys reach the program in order
    click(dialog_point(tw, th, 35, 286)), then();  // on one page
    click(dialog_point(tw, th, 303, 310)), then();  // at the top margin
    click(dialog_point(tw, th, 303, 362)), then();  // centred across
    pause();
    shot("symbols_xvfb_text_dialog.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(tw, th, 390, 409)); })) << "the title is placed";
    pause();
    shot("symbols_xvfb_after.png");

    // "Enregistrer" (the ninth enabled item, the score being changed) asks for a name.
    ASSERT_TRUE(menu_opens([&] { click(30, 32); }));
    ASSERT_TRUE(menu_down(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    // The name and Return: the file written under that name tells they were taken.
    for (const char* k : {"s", "y", "m", "b", "o", "l", "e", "s"}) key(k);
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "symboles.bcc") saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under its name";
    std::filesystem::copy_file(saved, kOutput + "/symbols_xvfb.bcc", std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // Read back: the symbols where they were put, with their values.
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    std::vector<CSymbol*> found;
    std::vector<CNote*> notes;
    for (short i = 1; i <= d->max_mes; i++) {
        CMeasure* m = d->mes[i];
        for (short k = 1; m && k <= m->total(); k++) {
            if (CSymbol* s = m->get_symbol_item(k)) found.push_back(s);
            if (CNote* n = m->get_note_item(k)) notes.push_back(n);
        }
    }
    EXPECT_EQ(notes.size(), 3u);
    const auto symbol = [&](short id) -> CSymbol* {
        for (CSymbol* s : found)
            if (s->tool_id == id) return s;
        return nullptr;
    };
    const auto local = [](CSymbol* s, short n) {
        for (short i = 1; i <= s->param.total(); i++)
            if (s->param.get(i) == n) return (int)s->value.get(i);
        return -99999;
    };
    for (short id : {kStaccato, kCrescendo, kHalfNoteMark}) {
        // A staccato on a note whose stem goes up is the one drawn below the head.
        CSymbol* s = id == kStaccato && !symbol(id) ? symbol(kStaccatoBelow) : symbol(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_NE(s->note_id, 0) << id << " is bound to its note";
    }
    EXPECT_EQ(local(symbol(kHalfNoteMark), 21), 140) << "70 in half notes";
    CSymbol* slur = symbol(kSlur);
    ASSERT_NE(slur, nullptr);
    EXPECT_EQ(slur->note_id, 0);
    EXPECT_LE(local(slur, 10), -12) << "the middle point raised from -6";
    EXPECT_EQ(local(slur, 12), -99999) << "the last point stays the definition's";
    CTextBloc* title = nullptr;
    for (short i = 1; i <= d->max_ptx; i++)
        if (d->ptx[i]) title = d->ptx[i];
    ASSERT_NE(title, nullptr) << "the title is a page block";
    EXPECT_STREQ(title->text.get(), "sonate");
    EXPECT_EQ(title->type, 1);
    EXPECT_EQ(title->flags, 0x1 | 0x2);
    const Sub_document& s = d->sub_doc[d->cur_sub_doc];
    EXPECT_EQ(title->x, (s.mi_g + s.me_g + s.mx - s.me_d - s.mi_d - title->w) / 2) << "centred";
    EXPECT_EQ(title->y, s.mi_s + s.me_s) << "at the top margin";

    // Written again, the notes, symbols and texts are the same records.
    const std::string again = kOutput + "/symbols_xvfb_again.bcc";
    ASSERT_EQ(save_to(d, again), 1);
    EXPECT_EQ(placed_records(file_bytes(again)), placed_records(file_bytes(saved)));
    EXPECT_EQ(placed_records(file_bytes(saved)).size(), 3u + 4u + 1u);

    // The tempo the mark plays, read by an outside reader, with the palettes' own symbols.
    FILE* defs = std::fopen((program_dir + "/misc/TOOL.DEF").c_str(), "rb");
    ASSERT_NE(defs, nullptr);
    ASSERT_EQ(read_definitions(pal, defs), 1);
    std::fclose(defs);
    const short mode = working_mode;
    working_mode = 2;
    const std::string mid = kOutput + "/symbols_xvfb.mid";
    const char* why = nullptr;
    ASSERT_EQ(exporter_midi_document(d, mid.c_str(), 3, &why), 1) << (why ? why : "");
    working_mode = mode;
    bool tempo_140 = false;
    for (const std::string& l : python_lines(kTempos, mid)) tempo_140 = tempo_140 || l.rfind(" 140") == l.size() - 4;
    EXPECT_TRUE(tempo_140) << "a tempo of 140 from the mark";
    free_loaded(d);
}

// A page block whose page field is typed over with letters: they are refused with the bell, and
// the block stays on the page it was made on, drawn there, saved there. The letters made the
// page 0: the text showed on no page and could not be pressed again.
TEST_F(SymbolsOnX, LettersTypedInThePageOfATextAreRefusedAndTheTextStaysOnItsPage)
{
    const std::string program_dir = program_folder();
    pid_t pid = 0;
    ScreenStaff staff;
    start_new_composition(program_dir, &pid, &staff, "symbols_xvfb_page_empty.png");
    if (HasFatalFailure()) return;
    const int left = staff.bars[1], right = staff.bars[2], top = staff.lines[0];
    const auto then = [&] { pause(); };
    const int tw = 560, th = 450;
    ASSERT_TRUE(pick(kTools, 1, 1)) << "the text tool";
    ASSERT_TRUE(dialog_opens([&] { click((left + right) / 2, top - 60 > 100 ? top - 60 : top - 20); }))
        << "the text dialog";
    pause();
    click(dialog_point(tw, th, 280, 95)), then();
    for (const char* k : {"b", "o", "n", "j", "o", "u", "r"}) key(k);
    click(dialog_point(tw, th, 35, 286)), then();  // on one page
    click(dialog_point(tw, th, 250, 286)), then();  // its page, 1
    key("a", true);  // all of it chosen
    for (const char* k : {"z", "z", "space"}) key(k);
    pause();
    shot("symbols_xvfb_page_letters.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(tw, th, 390, 409)); })) << "the text is placed";
    pause();
    shot("symbols_xvfb_page_after.png");

    ASSERT_TRUE(menu_opens([&] { click(30, 32); }));
    ASSERT_TRUE(menu_down(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    for (const char* k : {"p", "a", "g", "e"}) key(k);
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "page.bcc") saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under its name";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    CTextBloc* text = nullptr;
    for (short i = 1; i <= d->max_ptx; i++)
        if (d->ptx[i] && std::string(d->ptx[i]->text.get()) == "bonjour") text = d->ptx[i];
    ASSERT_NE(text, nullptr) << "the text is a page block";
    EXPECT_EQ(text->type, 1);
    EXPECT_EQ(text->page, 1) << "on the page it was made on";
    free_loaded(d);
}

// Keys typed with the pointer tool over a note put their symbols on that note, as a press of
// their tools there does: with the X pointer on the head of the first note of a measure, "x"
// puts an accent on it, centred on the head and clear of the bar line before it, and "f" a
// forte under the staff, below the note, not at the page's left edge by the clef. The score
// kept holds both bound to that note.
TEST_F(SymbolsOnX, KeysTypedOverANoteWithThePointerPutTheirSymbolsOnIt)
{
    const std::string xdotool = XvfbServer::find_program("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is needed";
    const std::string program_dir = program_folder();
    pid_t pid = 0;
    ScreenStaff staff;
    start_new_composition(program_dir, &pid, &staff, "symbols_keys_empty.png");
    if (HasFatalFailure()) return;
    const int bar = staff.bars[1], next_bar = staff.bars[2], top = staff.lines[0], gap = staff.gap();
    const int middle = top + 2 * gap, bottom = staff.lines[4];
    const int screen_right = kTools.left - 10;
    const auto now = [&] { return take_screenshot(server.display(), kNoPicture); };

    // Two quarters on the middle line, the first a staff space and a half after the bar line.
    ASSERT_TRUE(pick(kNotes, 0, 3)) << "the quarter";
    pause();
    const ScreenShot empty = now();
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(bar + gap * 3 / 2, middle); })) << "the first note";
    const ScreenShot one_note = now();
    // The head: what the note drew on the rows of its head (its stem only along one side).
    const ChangedBox head = changed_box(empty, one_note, middle - gap / 2 + 1, middle + gap / 2, screen_right);
    ASSERT_FALSE(head.empty());
    const int head_x = (head.left + head.right) / 2;
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { click(bar + (next_bar - bar) / 2, middle); })) << "the second note";

    // The pointer tool, the X pointer on the first head, and the keys.
    const auto [pointer_x, pointer_y] = cell(kTools, 0, 0);
    ASSERT_TRUE(cell_turns(pointer_x, pointer_y, true, [&] { key("a"); })) << "the pointer tool";
    pause();
    const XWindow w = top_window();
    const std::string move = "DISPLAY=" + server.display() + " " + xdotool + " mousemove " +
        std::to_string(w.x + head_x) + " " + std::to_string(w.y + middle);
    ASSERT_EQ(std::system(move.c_str()), 0);
    const ScreenShot before = now();
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { key("x"); })) << "the accent";
    const ScreenShot accented = now();
    ASSERT_TRUE(draws_in(edits_of(staff), [&] { key("f"); })) << "the forte";
    const ScreenShot with_forte = now();
    shot("symbols_keys_after.png");

    const ChangedBox accent = changed_box(before, accented, 0, with_forte.height, screen_right);
    ASSERT_FALSE(accent.empty());
    EXPECT_GT(accent.left, bar + 1) << "the accent stands after the bar line";
    EXPECT_LE(std::abs((accent.left + accent.right) / 2 - head_x), 1) << "the accent is centred on the head";
    const ChangedBox forte = changed_box(accented, with_forte, 0, with_forte.height, screen_right);
    ASSERT_FALSE(forte.empty());
    EXPECT_GT(forte.top, bottom) << "the forte stands under the staff";
    EXPECT_LE(std::abs((forte.left + forte.right) / 2 - head_x), 2 * gap) << "the forte stands under the note";
    EXPECT_GT(forte.left, bar) << "the forte stands in the note's measure";

    const std::string saved = save_through_menu([&] { click(30, 32); }, "touches");
    ASSERT_FALSE(saved.empty()) << "the score is saved";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    CNote* first = nullptr;
    std::vector<CSymbol*> symbols;
    for (short i = 1; i <= d->max_mes; i++)
        for (short k = 1; d->mes[i] && k <= d->mes[i]->total(); k++) {
            if (CSymbol* s = d->mes[i]->get_symbol_item(k)) symbols.push_back(s);
            if (CNote* n = d->mes[i]->get_note_item(k); n && (!first || n->x < first->x)) first = n;
        }
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(symbols.size(), 2u);
    for (CSymbol* s : symbols) {
        EXPECT_TRUE(s->tool_id == kForte || s->tool_id == kAccent || s->tool_id == kAccentBelow) << s->tool_id;
        EXPECT_NE(first->sid, 0);
        EXPECT_EQ(s->note_id, first->sid) << s->tool_id << " is bound to the first note";
    }
    free_loaded(d);
}

}  // namespace symbols_on_x
