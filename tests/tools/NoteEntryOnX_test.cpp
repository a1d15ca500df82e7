// The program on a private X server, used as a musician would: a new score from the library's
// model is opened from "Fichier", the quarter note is chosen in the "Notes" palette and four
// presses in a measure enter four notes; one is dragged two steps up, one erased with the
// eraser of "Outils", a quarter rest entered with its tool from "Silences"; the score is saved
// under a name and read back. The screenshots before and after are written for a person to
// look at. A second run types a melody at the step cursor from the keyboard, exports it as a
// MIDI file, saves it and reads both back: the MIDI file with an outside reader (Python's mido).
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"

namespace note_entry_on_x {

namespace {

// Where the palettes' windows stand ("PAL.PFR" of the program folder: line n, palette n) and
// their cells: 24 x 26 pixels a cell, one pixel between, filling columns from the top.
constexpr int kPaletteLeft = 704;
constexpr int kToolsTop = 70, kNotesTop = 232, kRestsTop = 421;

class NoteEntryOnX : public ToolBench, protected ProgramOnX {
protected:
    unsigned long window() const { return top_window().id; }
    void click(int x, int y) const { send_x_click(server.display(), window(), x, y); }
    std::string step_picture() const override { return kOutput + "/note_entry_step.png"; }
    static ScreenArea around(const ScreenStaff& staff) { return staff_area(staff, kPaletteLeft - 10); }
    // A C half tied to a C quarter typed at the step cursor of an empty staff: the cursor on, a
    // half, tied, a quarter and the cursor off. The keys are taken in the order they come: the
    // cursor gone tells that the notes' keys were taken before it.
    void type_tied_half_and_quarter(const std::string& empty_png)
    {
        ASSERT_TRUE(empty_staff_shown(kOutput + "/" + empty_png, kPaletteLeft - 10))
            << "an empty staff with its measures";
        ASSERT_TRUE(step_cursor_turns(kPaletteLeft, kToolsTop, true, [&] { key("p"); })) << "the step cursor comes";
        for (const char* k : {"2", "y", "3"}) key(k);
        ASSERT_TRUE(step_cursor_turns(kPaletteLeft, kToolsTop, false, [&] { key("p"); })) << "the step cursor goes";
    }
};

// The middle of the "Hausser" cell of "Altérations" (third column) and of the "Enharmonie" cell
// of "Notes" (third column, fifth row).
constexpr std::pair<int, int> kRaiseCell{940, 103}, kEnharmonyCell{768, 375};

}  // namespace

TEST_F(NoteEntryOnX, NotesAndARestAreEnteredDraggedErasedSavedAndReadBack)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));

    // "Fichier" > "Nouvelle composition libre...", the assistant over it closed.
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    ScreenStaff staff;
    const std::string before_png = kOutput + "/note_entry_xvfb_before.png";
    ASSERT_TRUE(empty_staff_shown(before_png, kPaletteLeft - 10, &staff)) << "an empty staff with its measures";
    // The palettes' captions: their cells begin under them.
    const int caption = palette_caption(kPaletteLeft, kToolsTop);
    ASSERT_GE(caption, 0) << "the palettes are shown";
    const auto cell = [&](int top, int column, int row) {
        return palette_cell_middle(kPaletteLeft, top, caption, column, row);
    };

    // Notes stay where they are put: the view's justification is switched off ("j").
    // (The view of a new composition shows no check box for it: the key still switches it.)
    key("j");
    EXPECT_TRUE(settled()) << "the drawing is finished";
    // The second measure of the staff, and the places of four quarters and a rest in it.
    const int left = staff.bars[1], right = staff.bars[2], top = staff.lines[0], gap = staff.gap();
    ASSERT_GE(right - left, 60) << "a measure wide enough for five items";
    const auto at = [&](int sixth) { return left + (right - left) * sixth / 6; };
    const int rows[4] = {top + gap, top + 2 * gap, top + 3 * gap / 2, top + 4 * gap};  // lines 2, 3, a space, line 5

    const auto [quarter_x, quarter_y] = cell(kNotesTop, 0, 3);
    ASSERT_TRUE(picks_cell(quarter_x, quarter_y, [&] { click(quarter_x, quarter_y); }))
        << "the quarter's cell is chosen";
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(draws_in(around(staff), [&] { click(at(i + 1), rows[i]); })) << "note " << i + 1;
    // The first dragged up by two steps (a step is half a line gap), the second erased.
    const auto [eraser_x, eraser_y] = cell(kToolsTop, 0, 1);
    const auto [rest_x, rest_y] = cell(kRestsTop, 1, 0);
    ASSERT_TRUE(draws_in(around(staff), [&] {
        send_x_drag(server.display(), window(), at(1), rows[0], at(1), rows[0] - gap, 4);
    })) << "the first note dragged";
    ASSERT_TRUE(picks_cell(eraser_x, eraser_y, [&] { click(eraser_x, eraser_y); })) << "the eraser";
    ASSERT_TRUE(draws_in(around(staff), [&] { click(at(2), rows[1]); })) << "the second note erased";
    ASSERT_TRUE(picks_cell(rest_x, rest_y, [&] { click(rest_x, rest_y); })) << "the quarter rest";
    ASSERT_TRUE(draws_in(around(staff), [&] { click(at(5), top + 2 * gap); })) << "the rest entered";
    // Where the erased note stood nothing is left: no grey edge of its head between the lines.
    const std::string after_png = kOutput + "/note_entry_xvfb_after.png";
    ASSERT_TRUE(wait_for([&] {
        cairo_surface_t* image = screenshot(server.display(), after_png);
        if (!image) return false;
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        int marks = 0;
        for (int y = rows[1] - gap; y <= rows[1] + gap; y++) {
            if (std::find(staff.lines.begin(), staff.lines.end(), y) != staff.lines.end()) continue;
            for (int x = at(2) - 4; x <= at(2) + 6; x++) {
                const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                marks += (c & 0xFFFFFF) != 0xFFFFFF;
            }
        }
        cairo_surface_destroy(image);
        return marks == 0;
    })) << "the erased note leaves no mark";

    // "Enregistrer" (the ninth enabled item, the score being changed) asks for a name.
    ASSERT_TRUE(menu_opens([&] { click(30, 32); }));
    ASSERT_TRUE(menu_down(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    // The name and Return: the file written under that name tells they were taken.
    for (const char* k : {"n", "o", "t", "e", "s"}) key(k);
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "notes.bcc") saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under its name";
    std::filesystem::copy_file(saved, kOutput + "/note_entry_xvfb.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // Read back: one measure of the staff holds the three notes left and the rest, the others
    // hold neither. Heights: the dragged note on the top line (2), then a space (11) and the
    // bottom line (26); a quarter rest stands at 24.
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    struct Found {
        short column;
        std::vector<std::pair<short, short>> notes;  // x, y
        std::vector<short> rests;  // rythm
    };
    std::vector<Found> filled;
    Portee* first = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= first->tot_mes; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        Found f{c, {}, {}};
        for (short i = 1; i <= m->total(); i++) {
            if (CNote* n = m->get_note_item(i)) {
                f.notes.push_back({n->x, n->y});
                EXPECT_EQ(n->rythm, 3);
            }
            if (CRest* r = m->get_rest_item(i)) f.rests.push_back(r->rythm);
        }
        if (!f.notes.empty() || !f.rests.empty()) filled.push_back(f);
    }
    ASSERT_EQ(filled.size(), 1u) << "one measure was written in";
    EXPECT_GE(filled[0].column, 2) << "the measure pressed in, after the first";
    std::vector<std::pair<short, short>> notes = filled[0].notes;
    std::sort(notes.begin(), notes.end());
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].second, 2) << "dragged from the second line to the top line";
    EXPECT_EQ(notes[1].second, 11);
    EXPECT_EQ(notes[2].second, 26);
    EXPECT_EQ(filled[0].rests, std::vector<short>{3});
    free_loaded(d);
}

namespace {

// Every note of a MIDI file as "pitch start end" in ticks, sorted by start; the first line
// gives the ticks of a quarter.
const char* kMidiNotes = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
print(f.ticks_per_beat)
out = []
for track in f.tracks:
    now, sounding = 0, {}
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0:
            sounding.setdefault((m.channel, m.note), []).append(now)
        elif m.type in ('note_off', 'note_on') and sounding.get((m.channel, m.note)):
            out.append((sounding[(m.channel, m.note)].pop(0), m.note, now))
for start, pitch, end in sorted(out):
    print(pitch, start, end)
)";

// Light grey pixels between the rows y1 and y2 left of the palettes with nothing dark near
// them: what drawing a note in white over its old place leaves of its edges. The edges of what
// is drawn always touch its dark middle.
int stray_marks(cairo_surface_t* image, int y1, int y2)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto level = [&](int x, int y) {
        const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return (int)std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF});
    };
    constexpr int kNear = 3;
    int marks = 0;
    for (int y = std::max(y1, kNear); y < y2; y++)
        for (int x = 20; x < kPaletteLeft - 160; x++) {
            const int l = level(x, y);
            if (l < 120 || l > 240) continue;
            bool near_dark = false;
            for (int dy = -kNear; dy <= kNear && !near_dark; dy++)
                for (int dx = -kNear; dx <= kNear && !near_dark; dx++) near_dark = level(x + dx, y + dy) < 100;
            marks += !near_dark;
        }
    return marks;
}

struct Written {
    short rythm, dots, tied;
    bool operator==(const Written& o) const { return rythm == o.rythm && dots == o.dots && tied == o.tied; }
};

}  // namespace

// The step cursor is turned on with its key and a melody of two measures is typed: a quarter, a
// dotted quarter, an eighth and a quarter; in the next measure a half tied to a quarter, a
// sixteenth taken back with Backspace, two eighths.
TEST_F(NoteEntryOnX, AMelodyTypedAtTheStepCursorIsSavedAndExported)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    std::ofstream(home / "notes.py") << kMidiNotes;
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));

    // "Fichier" > "Nouvelle composition libre...", the assistant over it closed.
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    ASSERT_TRUE(empty_staff_shown(kOutput + "/step_entry_xvfb_before.png", kPaletteLeft - 10))
        << "an empty staff with its measures";

    // The keys reach the program in the order they are typed. A full measure sends the cursor
    // on to the next one.
    // Once the keys are drawn, every mark on the staff belongs to a note: nothing is left where a
    // note stood before its measure was spaced again. A stale mark stays on the screen, so the
    // wait ends only when none is left, and fails when one stays.
    const auto check_marks = [&](const std::string& png) {
        int strays = -1;
        EXPECT_TRUE(wait_for([&] {
            cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + png);
            if (!image) return false;
            const ScreenStaff staff = first_screen_staff(image, kPaletteLeft - 10);
            strays = staff.lines.size() == 5 ? stray_marks(image, staff.lines[0] - 30, staff.lines[4] + 30) : -1;
            cairo_surface_destroy(image);
            return strays == 0;
        })) << png
            << ": " << strays << " marks belong to no note";
    };
    for (const char* k : {"p", "3", "3"}) key(k);
    check_marks("step_entry_xvfb_two.png");
    for (const char* k : {"period", "4", "3", "2", "y", "3", "5", "BackSpace", "4", "4"}) key(k);
    check_marks("step_entry_xvfb.png");

    // "Exporter en MIDI..." (the eleventh enabled item, the score being changed): one track a
    // staff, then the name.
    ASSERT_TRUE(menu_opens([&] { click(30, 32); }));
    ASSERT_TRUE(menu_down(11));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    for (const char* k : {"m", "e", "l", "o"}) key(k);
    key("Return");
    std::string exported;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "melo.mid") exported = e.path().string();
        return !exported.empty();
    })) << "the MIDI file is written";

    // "Enregistrer" asks for a name.
    const std::string saved = save_through_menu([&] { click(30, 32); }, "melo");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    std::filesystem::copy_file(saved, kOutput + "/step_entry_xvfb.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(exported, kOutput + "/step_entry_xvfb.mid",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // Read back: the first two measures of the staff hold the melody in order, the others
    // nothing; every note is the same C, with no accidental.
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    Portee* first = d->por[d->sys[1]->por[1]];
    std::vector<std::vector<Written>> measures;
    std::vector<short> heights;
    for (short c = 1; c <= first->tot_mes; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        std::vector<std::pair<short, Written>> notes;
        for (short i = 1; i <= m->total(); i++) {
            if (CNote* n = m->get_note_item(i)) {
                notes.push_back({n->x, {n->rythm, n->point, (short)(n->flags & 1)}});
                heights.push_back(n->y);
                EXPECT_EQ(n->alt, 0);
            }
            EXPECT_EQ(m->get_rest_item(i), nullptr) << "no rest was typed";
        }
        std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Written> w;
        for (const auto& n : notes) w.push_back(n.second);
        if (!w.empty() || c <= 2) measures.push_back(w);
    }
    free_loaded(d);
    const std::vector<std::vector<Written>> typed = {
        {{3, 0, 0}, {3, 1, 0}, {4, 0, 0}, {3, 0, 0}},
        {{2, 0, 1}, {3, 0, 0}, {4, 0, 0}, {4, 0, 0}},
    };
    ASSERT_EQ(measures.size(), 2u) << "two measures were typed in";
    for (size_t c = 0; c < 2; c++) EXPECT_TRUE(measures[c] == typed[c]) << "measure " << c + 1;
    ASSERT_EQ(heights.size(), 8u);
    EXPECT_EQ(std::count(heights.begin(), heights.end(), heights[0]), 8) << "one pitch, one line";

    // The MIDI file: the pitch 60 throughout, the tied half and quarter sounding as one note,
    // each note as long as written, in quarters from the first note.
    const std::string listing = exported + ".txt";
    ASSERT_EQ(
        std::system(("/usr/bin/python3 '" + (home / "notes.py") + "' '" + exported + "' > '" + listing + "'").c_str()),
        0);
    std::ifstream in(listing);
    double quarter = 0;
    ASSERT_TRUE(in >> quarter);
    struct Sounded {
        int pitch;
        double start, end;
    };
    std::vector<Sounded> sounded;
    for (Sounded s; in >> s.pitch >> s.start >> s.end;) sounded.push_back(s);
    const struct {
        double start, length;
    } expected[] = {{0, 1}, {1, 1.5}, {2.5, 0.5}, {3, 1}, {4, 3}, {7, 0.5}, {7.5, 0.5}};
    ASSERT_EQ(sounded.size(), std::size(expected));
    for (size_t i = 0; i < sounded.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sounded[i].pitch, 60);
        EXPECT_DOUBLE_EQ((sounded[i].start - sounded[0].start) / quarter, expected[i].start);
        EXPECT_DOUBLE_EQ((sounded[i].end - sounded[i].start) / quarter, expected[i].length);
    }
}

namespace {

// The runs of dark pixels on row `y` of the image left of `right`: (first x, length).
std::vector<std::pair<int, int>> dark_runs(cairo_surface_t* image, int y, int right)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= right; x++) {
        const uint32_t c = x < right ? *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) : 0xFFFFFF;
        const bool dark = x < right && std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) < 100;
        if (dark && start < 0) start = x;
        if (!dark && start >= 0) {
            runs.push_back({start, x - start});
            start = -1;
        }
    }
    return runs;
}

// Every note of a MIDI file listed by mido as (pitch, start, end) in quarters from the file's
// start.
struct Heard {
    int pitch;
    double start, end;
};
std::vector<Heard> heard_notes(const std::string& script, const std::string& midi)
{
    const std::string listing = midi + ".txt";
    std::vector<Heard> out;
    if (std::system(("/usr/bin/python3 '" + script + "' '" + midi + "' > '" + listing + "'").c_str()) != 0) return out;
    std::ifstream in(listing);
    double quarter = 0;
    if (!(in >> quarter) || quarter <= 0) return out;
    for (Heard h; in >> h.pitch >> h.start >> h.end;) out.push_back({h.pitch, h.start / quarter, h.end / quarter});
    return out;
}

}  // namespace

// A C half tied to a C quarter is typed at the step cursor; "Hausser" is chosen in
// "Altérations" and the quarter pressed: the page shows C and C sharp, and the exported MIDI
// file and the saved score, read again, hold both notes, the second a semitone higher.
TEST_F(NoteEntryOnX, RaisingTheSecondOfTwoTiedNotesPartsThemInTheExportAndTheSavedScore)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    std::ofstream(home / "notes.py") << kMidiNotes;
    const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));
    // "Fichier" > "Nouvelle composition libre...", the assistant over it closed.
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    type_tied_half_and_quarter("tie_raised_before.png");
    if (HasFatalFailure()) return;

    // The heads of the half and the quarter: the last two dark runs of the first measure just
    // under the ledger line of middle C (the clef's foot is before them). Under the middle of
    // the way between them (or at the x given) hangs the tie, when there is one.
    int c4 = 0;
    ScreenStaff shown;
    struct Heads {
        int half = 0, quarter = 0, tie = -1;
    };
    const auto heads = [&](const std::string& png, int middle_hint) {
        Heads h;
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + png);
        if (!image) return h;
        const ScreenStaff staff = first_screen_staff(image, kPaletteLeft - 10);
        if (staff.lines.size() == 5 && !staff.bars.empty()) {
            shown = staff;
            c4 = staff.lines[4] + staff.gap();
            const std::vector<std::pair<int, int>> runs = dark_runs(image, c4 + staff.gap() / 3, staff.bars[0]);
            if (runs.size() >= 3) {
                h.half = runs[runs.size() - 2].first + runs[runs.size() - 2].second / 2;
                h.quarter = runs.back().first + runs.back().second / 2;
                h.tie = 0;
                const int middle = middle_hint ? middle_hint : (h.half + h.quarter) / 2;
                for (int y = c4 + 1; y <= c4 + 2 * staff.gap(); y++)
                    for (const auto& r : dark_runs(image, y, staff.bars[0]))
                        h.tie += r.first <= middle && r.first + r.second > middle;
            }
        }
        cairo_surface_destroy(image);
        return h;
    };
    // The half, the quarter and the tie drawn in black (a note sounding after its edit is drawn
    // red); read again off the screen at rest.
    const auto none_sounding = [&] { return played_note_pixels(take_screenshot(server.display(), kNoPicture)) == 0; };
    Heads typed;
    EXPECT_TRUE(wait_for([&] {
        typed = heads("tie_raised_typed.png", 0);
        return typed.half > 0 && typed.quarter > typed.half && typed.tie > 0 && none_sounding();
    })) << "the heads and the tie are drawn";
    EXPECT_TRUE(settled());
    typed = heads("tie_raised_typed.png", 0);
    ASSERT_GT(typed.half, 0) << "the heads are drawn";
    ASSERT_GT(typed.quarter, typed.half);
    EXPECT_GT(typed.tie, 0) << "the tie is drawn";

    // "Hausser" ("Altérations", third column) on the quarter; the MIDI file; "Enharmonie"
    // ("Notes", third column, sixth row) on it; the MIDI file again; the score saved.
    const auto export_midi = [&](const std::string& name) {
        EXPECT_TRUE(menu_opens([&] { click(30, 32); }));
        EXPECT_TRUE(menu_down(11));
        EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the kind of file is asked";
        EXPECT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
        for (char c : name) key(std::string(1, c).c_str());
        key("Return");
        std::string exported;
        EXPECT_TRUE(wait_for([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
                if (e.path().filename() == name + ".mid") exported = e.path().string();
            return !exported.empty() && std::filesystem::file_size(exported) > 0;
        })) << "the MIDI file is written";
        return exported;
    };
    const ScreenArea measure = around(shown);
    ASSERT_TRUE(picks_cell(kRaiseCell.first, kRaiseCell.second, [&] { click(kRaiseCell.first, kRaiseCell.second); }))
        << "Hausser";
    EXPECT_TRUE(draws_in(measure, [&] { click(typed.quarter, c4); })) << "the quarter raised";
    // The sharp now stands between the heads: the tie is looked for where it hung, the heads
    // drawn in black, and again on the screen at rest.
    const int tie_middle = (typed.half + typed.quarter) / 2;
    Heads raised_heads;
    EXPECT_TRUE(wait_for([&] {
        raised_heads = heads("tie_raised.png", tie_middle);
        return raised_heads.tie == 0 && none_sounding();
    })) << "the tie erased";
    EXPECT_TRUE(settled());
    raised_heads = heads("tie_raised.png", tie_middle);
    EXPECT_EQ(raised_heads.tie, 0) << "no tie is drawn from C to C sharp";
    const std::string raised = export_midi("raised");
    ASSERT_TRUE(picks_cell(kEnharmonyCell.first, kEnharmonyCell.second, [&] {
        click(kEnharmonyCell.first, kEnharmonyCell.second);
    })) << "Enharmonie";
    EXPECT_TRUE(draws_in(measure, [&] { click(raised_heads.quarter, c4); })) << "the quarter spelt again";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/tie_raised_enharmony.png"));
    const std::string respelt = export_midi("respelt");
    const std::string saved = save_through_menu([&] { click(30, 32); }, "tier");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // Both files with mido: the C half, then the raised quarter, each of its own.
    for (const std::string& midi : {raised, respelt}) {
        SCOPED_TRACE(midi);
        const std::vector<Heard> heard = heard_notes(home / "notes.py", midi);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].pitch, 60);
        EXPECT_DOUBLE_EQ(heard[0].end - heard[0].start, 2.0);
        EXPECT_EQ(heard[1].pitch, 61);
        EXPECT_DOUBLE_EQ(heard[1].start - heard[0].start, 2.0);
        EXPECT_DOUBLE_EQ(heard[1].end - heard[1].start, 1.0);
    }
    // The saved score read again: the half no longer tied, the quarter with its flat.
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    CMeasure* m = d->mes[d->por[d->sys[1]->por[1]]->mes[1]];
    std::vector<CNote*> notes;
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) notes.push_back(n);
    std::sort(notes.begin(), notes.end(), [](const CNote* a, const CNote* b) { return a->x < b->x; });
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->flags & 1, 0) << "the tie is parted";
    EXPECT_EQ(notes[0]->alt, 0);
    EXPECT_NE(notes[1]->alt, 0) << "the quarter carries its accidental";
    std::printf("saved: half y %d alt %d, quarter y %d alt %d\n", notes[0]->y, notes[0]->alt, notes[1]->y,
                notes[1]->alt);
    free_loaded(d);
}

}  // namespace note_entry_on_x

namespace note_entry_on_x {

namespace {

constexpr uint32_t kMenuFace = 0xF0F0F0, kLitTitle = 0x3078C0, kActiveCaption = 0x2A5AA0;
constexpr int kScoreTop = 64;  // the score's client area starts under its document's title

// The "Fichier" menu open: its title lit in the bar, its pop-up over the score's left part.
bool file_menu_open(const ScreenShot& s)
{
    int lit = 0;
    for (int y = 22; y < 44; y++)
        for (int x = 4; x < 60; x++) lit += s.at(x, y) == kLitTitle;
    return lit > 200 && s.at(30, 80) == kMenuFace && s.at(200, 200) == kMenuFace;
}

// A dialog in front: an active title bar wider than a palette's, under the score's top (the
// frame's own and the document's stand above).
bool dialog_shown(const ScreenShot& s)
{
    constexpr int kWiderThanAPalette = 200;
    for (int y = kScoreTop + 4; y < s.height; y += 2)
        for (int x = 0; x + kWiderThanAPalette < s.width; x += 20)
            if (s.at(x, y) == kActiveCaption && s.at(x + kWiderThanAPalette / 2, y) == kActiveCaption &&
                s.at(x + kWiderThanAPalette, y) == kActiveCaption)
                return true;
    return false;
}

// A pop-up menu's face just below and right of a point: a context menu opened by the right
// button hangs there, its top left corner on the point. The face is looked at where no text
// stands: along the top edge and in the margin left of the items, before any tick.
bool popup_at(const ScreenShot& s, int x, int y)
{
    return s.at(x + 100, y + 2) == kMenuFace && s.at(x + 3, y + 12) == kMenuFace && s.at(x + 3, y + 40) == kMenuFace;
}

// Each of the staff's five lines drawn across `x0`..`x1`: the score is painted there.
bool staff_drawn(const ScreenShot& s, const ScreenStaff& staff, int x0, int x1)
{
    for (int y : staff.lines) {
        int dark = 0;
        for (int x = x0; x < x1; x++) dark += (s.at(x, y) & 0xFF) < 0x60;
        if (dark < (x1 - x0) * 9 / 10) return false;
    }
    return staff.lines.size() == 5;
}

// The middle of the last run of dark pixels on row `y` left of `right`: the head of the last
// note on that row (an accidental stands left of it); -1 when there is none.
int last_dark_run_middle(const ScreenShot& s, int y, int right)
{
    int middle = -1, start = -1;
    for (int x = 0; x <= right; x++) {
        const uint32_t c = s.at(x, y);
        const bool dark = x < right && std::max({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) < 100;
        if (dark && start < 0) start = x;
        if (!dark && start >= 0) middle = (start + x) / 2, start = -1;
    }
    return middle;
}

}  // namespace

// A quick hand presses a note with "Hausser" and at once clicks a menu's title, types a
// dialog's shortcut or right-clicks the note, while the program still sounds the raised note:
// what was asked for opens all the same, in front of the score painted whole, and takes the
// keys that follow (the eleventh item of "Fichier" asks which MIDI file to write).
TEST_F(NoteEntryOnX, WhatIsAskedForWhileAnEditedNoteSoundsOpensOverTheWholeScore)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    // A half tied to a quarter at the step cursor; the quarter's head is the last dark run on the
    // row under middle C's ledger line.
    type_tied_half_and_quarter("quick_hand_before.png");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(settled());
    cairo_surface_t* image = screenshot(server.display(), kOutput + "/quick_hand_typed.png");
    ASSERT_NE(image, nullptr);
    const ScreenStaff staff = first_screen_staff(image, kPaletteLeft - 10);
    ASSERT_EQ(staff.lines.size(), 5u);
    ASSERT_FALSE(staff.bars.empty());
    const int c4 = staff.lines[4] + staff.gap();
    const std::vector<std::pair<int, int>> runs = dark_runs(image, c4 + staff.gap() / 3, staff.bars[0]);
    cairo_surface_destroy(image);
    ASSERT_GE(runs.size(), 3u);
    ASSERT_TRUE(picks_cell(kRaiseCell.first, kRaiseCell.second, [&] { click(kRaiseCell.first, kRaiseCell.second); }))
        << "Hausser";

    const auto screen = [&] { return read_screen(server.display()); };
    int quarter = 0;  // the quarter's head moves right as its accidental grows
    const auto nothing_over_the_score = [&] {
        const ScreenShot s = screen();
        quarter = last_dark_run_middle(s, c4 + staff.gap() / 3, staff.bars[0]);
        return !file_menu_open(s) && !dialog_shown(s) && !popup_at(s, quarter, c4) && staff_drawn(s, staff, 20, 510);
    };
    const struct {
        const char* name;
        std::function<void()> ask;  // sent right after the press on the note
        std::function<bool(const ScreenShot&)> opened;
        int staff_from;  // the staff is seen from there on, right of what opened
    } cases[] = {
        {"the Fichier menu", [&] { click(30, 32); }, file_menu_open, 300},
        {"a dialog by its shortcut", [&] { key("f", true); }, dialog_shown, 20},
        {"the note's menu", [&] { send_x_right_click(server.display(), window(), quarter, c4); },
         [&](const ScreenShot& s) { return popup_at(s, quarter, c4); }, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wait_for(nothing_over_the_score)) << "the score alone, whole";
        ASSERT_GT(quarter, 0) << "the quarter's head";
        click(quarter, c4);
        c.ask();
        EXPECT_TRUE(wait_for([&] { return c.opened(screen()); })) << "it opens";
        EXPECT_TRUE(settled());
        const ScreenShot s = screen();
        write_screen_png(s, kOutput + "/quick_hand_" + std::to_string(&c - cases) + ".png");
        EXPECT_TRUE(c.opened(s)) << "and stays open";
        EXPECT_TRUE(staff_drawn(s, staff, c.staff_from, 510)) << "over the score painted";
        if (&c == cases) {
            for (int i = 0; i < 11; i++) key("Down");
            key("Return");
            EXPECT_TRUE(wait_for([&] { return dialog_shown(screen()); })) << "the kind of MIDI file is asked";
            write_screen_png(screen(), kOutput + "/quick_hand_export.png");
        }
        key("Escape");
    }
    EXPECT_TRUE(wait_for(nothing_over_the_score)) << "the score alone, whole";
    end_program(pid, kOutput + "/quick_hand_stderr.txt");
}

// The step cursor is put away by a click on the cell of a tool that plays the score, as the
// pointer's key "a" puts it away: the pointer's cell and the touch-play cell of "Outils".
TEST_F(NoteEntryOnX, ThePointerAndTouchPlayCellsPutTheStepCursorAway)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    ASSERT_TRUE(empty_staff_shown(kOutput + "/playing_cells_before.png", kPaletteLeft - 10))
        << "an empty staff with its measures";
    const int caption = palette_caption(kPaletteLeft, kToolsTop);
    ASSERT_GE(caption, 0) << "the palettes are shown";
    struct Case {
        const char* cell;
        int column, row;
    } cases[] = {
        {"the pointer", 0, 0},
        {"touch play", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto [x, y] = palette_cell_middle(kPaletteLeft, kToolsTop, caption, c.column, c.row);
        ASSERT_TRUE(step_cursor_turns(kPaletteLeft, kToolsTop, true, [&] { key("p"); })) << "the step cursor comes";
        EXPECT_TRUE(step_cursor_turns(kPaletteLeft, kToolsTop, false, [&] { click(x, y); }))
            << "the step cursor goes with the click on the cell";
        if (HasFailure()) {
            shot("playing_cells_" + std::to_string(&c - cases) + ".png");
            key("p");
        }
    }
    end_program(pid, kOutput + "/playing_cells_stderr.txt");
}

}  // namespace note_entry_on_x
