// The program on a private X server, used as a musician would on a library melody given on its
// command line: the key is changed from measure 3 to two sharps in the key dialog, the metre of
// measure 5 alone to 3/4 in the time-signature dialog, measure 1 is widened by dragging its bar
// line, two measures are added after the last one, measures 2 and 3 are selected with the mouse
// (a click, then Shift and a click) and copied through "Édition" onto the added measures, and
// measure 2 is dragged with Ctrl onto measure 8, the copy-count dialog answered with OK. The
// score is saved, read back, and its exported MIDI file read with mido: the key and the metre
// change where they were set, the notes keep their pitches and the copies play the copied notes.
// Screenshots of every step and of the three dialogs are written for a person to look at.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "midi/MidiExport.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CKeySig.h"
#include "score/CTimeSig.h"
#include "score/DocumentFileSupport.h"
#include "score/DocumentServices.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"

namespace measure_editing_on_x {

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

// The palettes' windows ("PAL.PFR" of the program folder): 24 x 26 pixels a cell, one pixel
// between, filling columns from the top.
struct PaletteAt {
    int left, top;
};
constexpr PaletteAt kTools{704, 70}, kClefs{876, 232};
constexpr int kPaletteLeft = 704;
// The menu titles "Fichier" and "Édition" on the menu bar.
constexpr int kFichier = 30, kEdition = 248;
// How dark a selected measure is at the least, drawn inverted across its staff.
constexpr int kSelectedDarkness = 200;

// A point of a dialog of size (w, h) centred on the screen: its client point (x, y).
std::pair<int, int> dialog_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + 1 + x, (kScreenH - h) / 2 + 21 + y};
}
// The same for a dialog described item by item ("@bindialog"), whose points count from the
// window's corner, title strip included.
std::pair<int, int> bindialog_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + x, (kScreenH - h) / 2 + y};
}

// One measure on the screen: its staff's lines and its bar lines.
struct ScreenMeasure {
    int left = 0, right = 0, top = 0, bottom = 0;
    int mid_x() const { return (left + right) / 2; }
    bool operator==(const ScreenMeasure& o) const { return left == o.left && right == o.right && top == o.top; }
};

// Every staff of a screenshot, top to bottom, with the bar lines crossing it left of
// `right_limit`: the measures in reading order.
std::vector<ScreenMeasure> screen_measures(cairo_surface_t* image, int right_limit)
{
    std::vector<ScreenMeasure> found;
    const std::vector<int> rows = staff_rows(image, 60);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto dark = [&](int x, int y) {
        const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
    };
    for (size_t i = 0; i + 4 < rows.size();) {
        const int gap = rows[i + 1] - rows[i];
        bool even = gap >= 4 && gap <= 20;
        for (size_t k = i + 1; even && k < i + 4; k++) even = std::abs(rows[k + 1] - rows[k] - gap) <= 1;
        if (!even) {
            i++;
            continue;
        }
        const int top = rows[i], bottom = rows[i + 4];
        std::vector<int> bars;
        int run_start = -1;
        for (int x = 20; x < right_limit; x++) {
            bool across = true;
            for (int y = top; y <= bottom && across; y++) across = dark(x, y);
            if (across && run_start < 0) run_start = x;
            if (!across && run_start >= 0) {
                // A bar line has the staff on one side at least; the page's edge has not.
                if (dark(run_start - 3, top) || dark(x + 2, top)) bars.push_back((run_start + x - 1) / 2);
                run_start = -1;
            }
        }
        for (size_t b = 0; b + 1 < bars.size(); b++) found.push_back({bars[b], bars[b + 1], top, bottom});
        i += 5;
    }
    return found;
}

// Reads a MIDI file with mido, one line an event in time order: "note TICK PITCH",
// "key TICK NAME" and "time TICK NUMERATOR DENOMINATOR".
const char* kMidiEvents = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
now = 0
for m in mido.merge_tracks(f.tracks):
    now += m.time
    if m.type == 'note_on' and m.velocity > 0:
        print('note', now, m.note)
    elif m.type == 'key_signature':
        print('key', now, m.key)
    elif m.type == 'time_signature':
        print('time', now, m.numerator, m.denominator)
)";

struct MidiEvents {
    std::vector<int> pitches;
    std::vector<std::pair<long, std::string>> keys;
    std::vector<std::pair<long, std::string>> times;
};

MidiEvents read_events(const std::vector<std::string>& lines)
{
    MidiEvents e;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string kind, value, lower;
        long tick = 0;
        in >> kind >> tick >> value;
        if (kind == "note") e.pitches.push_back(std::stoi(value));
        if (kind == "key") e.keys.push_back({tick, value});
        if (kind == "time" && in >> lower) e.times.push_back({tick, value + "/" + lower});
    }
    return e;
}

CMeasure* column_measure(Document* d, short c)
{
    Portee* staff = d->por[d->sys[1]->por[1]];
    return c >= 1 && c <= staff->tot_mes ? d->mes[staff->mes[c]] : nullptr;
}

// The notes of the columns of the first staff of a score, one list a column.
std::vector<std::vector<CNote*>> notes_by_column(Document* d)
{
    std::vector<std::vector<CNote*>> columns;
    Portee* staff = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= staff->tot_mes; c++) {
        columns.emplace_back();
        CMeasure* m = column_measure(d, c);
        for (short i = 1; m && i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) columns.back().push_back(n);
    }
    return columns;
}

// The tick at which column c of the first staff starts.
long column_tick(Document* d, short c)
{
    long t = 0;
    for (short k = 1; k < c; k++) t += column_measure(d, k)->length;
    return t;
}

class MeasureEditingOnX : public ToolBench, protected ProgramOnX {
protected:
    void TearDown() override
    {
        end_program(pid, kOutput + "/measure_editing_stderr.txt");
        ToolBench::TearDown();
    }
    std::string step_picture() const override { return kOutput + "/measure_editing_step.png"; }
    unsigned long window() const { return top_window().id; }
    // The measures on the screen, written to `name`; empty when it cannot be had.
    std::vector<ScreenMeasure> measures(const std::string& name) const
    {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + name);
        if (!image) return {};
        std::vector<ScreenMeasure> m = screen_measures(image, kPaletteLeft - 10);
        cairo_surface_destroy(image);
        return m;
    }
    // Waits until the screen settles with at least `count` measures shown, and takes them.
    std::vector<ScreenMeasure> settled(const std::string& name, size_t count) const
    {
        std::vector<ScreenMeasure> m, last;
        wait_for([&] {
            m = measures(name);
            const bool same = m == last;
            last = m;
            return m.size() >= count && same;
        });
        return m;
    }
    // True when a dialog of size (w, h) is shown centred on the screen: its title strip drawn
    // in the active windows' blue.
    bool dialog_shown(int w, int h) const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        const uint32_t c = s.at((kScreenW + w) / 2 - 30, (kScreenH - h) / 2 + 5);
        const int r = (int)(c >> 16) & 0xFF, b = (int)c & 0xFF;
        return b > 0x80 && b > r + 0x40;
    }
    int darkness(const std::string& name, int x1, int y1, int x2, int y2) const
    {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + name);
        if (!image) return -1;
        const int d = screen_darkness(image, x1, y1, x2, y2);
        cairo_surface_destroy(image);
        return d;
    }
    void click(int x, int y) const { send_x_click(server.display(), window(), x, y); }
    void click(std::pair<int, int> p) const { click(p.first, p.second); }
    void hold(const char* name, bool down) const { send_x_key_state(server.display(), window(), name, down); }
    // Waits until the program has drawn what the last click or key asked for.
    void pause() const { EXPECT_TRUE(ProgramOnX::settled()) << "the drawing is finished"; }
    std::pair<int, int> cell(PaletteAt p, int column, int row) const
    {
        return palette_cell_middle(p.left, p.top, caption, column, row);
    }
    // The n-th enabled item of the menu whose title is at x on the menu bar.
    void menu_item(int x, int n) const
    {
        ASSERT_TRUE(menu_opens([&] { click(x, 32); })) << "the menu opens";
        ASSERT_TRUE(menu_down(n));
        key("Return");
    }
    // A click inside measure m on its staff's top space.
    void click_in(const ScreenMeasure& m) const { click(m.mid_x(), m.top + (m.bottom - m.top) / 8); }
    // Whether measure `m` is drawn selected: inverted, dark across its staff.
    bool shown_selected(const ScreenMeasure& m) const
    {
        return darkness(own_picture("measure_editing_step_selected.png"), m.left + 4, m.top + 1, m.right - 4,
                        m.bottom - 1) > kSelectedDarkness;
    }
    // A click in measure `m`, not drawn selected before: it is drawn selected.
    bool selects(const ScreenMeasure& m) const
    {
        if (shown_selected(m)) return false;
        click_in(m);
        return wait_for([&] { return shown_selected(m); });
    }
    // Picks the tool of a palette's cell: the cell drawn chosen.
    bool pick(PaletteAt p, int column, int row) const
    {
        const auto [x, y] = cell(p, column, row);
        return picks_cell(x, y, [&] { click(x, y); });
    }
    // The part of the screen measure `m`'s drawing takes, with room above and below its staff.
    static ScreenArea area_of(const ScreenMeasure& m)
    {
        const int room = m.bottom - m.top;
        return {m.left, m.top - room, m.right, m.bottom + room};
    }

    pid_t pid = 0;
    int caption = -1;
};

}  // namespace

TEST_F(MeasureEditingOnX, KeyTimeBarLineAndBlocksCopiedThroughEditionAreSavedAndPlayed)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    const std::string melody = home / "melodie.bcc";
    const std::string original = kOutput + "/measure_editing_original.bcc";
    // A melody alone on one staff, in C, with no band: the library's scores now carry theirs.
    std::filesystem::copy_file(std::string(test_data_dir()) + "/scores/melody.bcc", melody);
    std::filesystem::copy_file(melody, original, std::filesystem::copy_options::overwrite_existing);
    pid = start_program_on_x(home, server.display(), program_dir, {"--editor", melody});

    std::vector<ScreenMeasure> m;
    ASSERT_TRUE(wait_for([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/measure_editing_0_start.png");
        if (!image) return false;
        m = screen_measures(image, kPaletteLeft - 10);
        cairo_surface_destroy(image);
        caption = palette_caption(kTools.left, kTools.top);
        return m.size() >= 8 && caption >= 0;
    })) << "the melody's eight measures and the palettes";
    key("j");  // the notes stay where they are put
    pause();

    // The key from measure 3: the key-signature tool, a press in the measure, two sharps in the
    // dialog (its scroll's left arrow twice), OK.
    const int kw = 440, kh = 380;
    click(cell(kClefs, 1, 0));
    pause();
    click_in(m[2]);
    ASSERT_TRUE(wait_for([&] { return dialog_shown(kw, kh); })) << "the key dialog";
    pause();
    shot("measure_editing_1_key_dialog.png");
    for (int i = 0; i < 2; i++) click(dialog_point(kw, kh, 60, 104)), pause();
    shot("measure_editing_1_key_dialog_two_sharps.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(kw, kh, 260, 347)); })) << "the key changes";
    m = settled("measure_editing_1_key.png", 8);
    ASSERT_GE(m.size(), 8u);

    // The metre of measure 5 alone: the time-signature tool, a press in the measure, 3 over 4
    // for one measure, OK.
    const int tw = 380, th = 330;
    click(cell(kClefs, 2, 0));
    pause();
    click_in(m[4]);
    ASSERT_TRUE(wait_for([&] { return dialog_shown(tw, th); })) << "the time-signature dialog";
    pause();
    shot("measure_editing_2_time_dialog.png");
    click(bindialog_point(tw, th, 340, 55)), pause();
    for (int i = 0; i < 4; i++) key("BackSpace");
    key("3");
    click(bindialog_point(tw, th, 30, 210)), pause();  // "Nombre de mesures :", 1 shown
    shot("measure_editing_2_time_dialog_3_4.png");
    ASSERT_TRUE(dialog_closes([&] { click(bindialog_point(tw, th, 115, 313)); })) << "the metre changes";
    m = settled("measure_editing_2_time.png", 8);
    ASSERT_GE(m.size(), 8u);

    // Measure 1 widened by 30 pixels: the measure tool drags its bar line.
    ASSERT_TRUE(pick(kTools, 0, 4)) << "the measure tool";
    const int bar = m[0].right, bar_y = m[0].top + (m[0].bottom - m[0].top) / 2;
    ASSERT_TRUE(draws_in(area_of(m[0]), [&] {
        send_x_drag(server.display(), window(), bar - 1, bar_y, bar + 29, bar_y, 6);
    })) << "the bar line moves";
    m = settled("measure_editing_3_bar_line.png", 8);
    ASSERT_GE(m.size(), 8u);

    // Two measures added after the last one: the selection tool selects measure 8, "Édition" >
    // "Ajouter ou effacer des mesures..." adds 2 after it.
    ASSERT_TRUE(pick(kTools, 0, 3)) << "the selection tool";
    ASSERT_TRUE(selects(m[7])) << "measure 8 selected";
    menu_item(kEdition, 4);
    ASSERT_TRUE(wait_for([&] { return dialog_shown(380, 250); })) << "the measures dialog";
    pause();
    shot("measure_editing_4_add_dialog.png");
    click(dialog_point(380, 250, 155, 83)), pause();
    for (int i = 0; i < 3; i++) key("BackSpace");
    key("2");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(380, 250, 200, 199)); })) << "two measures added";
    m = settled("measure_editing_4_added.png", 10);
    ASSERT_GE(m.size(), 10u) << "ten measures shown";

    // Measures 2 and 3 selected (a click, Shift and a click), copied; measure 9 selected, pasted.
    ASSERT_TRUE(selects(m[1])) << "measure 2 selected";
    pause();
    hold("Shift_L", true);
    click_in(m[2]);
    hold("Shift_L", false);
    pause();
    shot("measure_editing_5_selected_2_3.png");
    EXPECT_GT(
        darkness("measure_editing_5_selected_2_3.png", m[1].left + 4, m[1].top + 1, m[2].right - 4, m[1].bottom - 1),
        kSelectedDarkness)
        << "measures 2 and 3 inverted";
    menu_item(kEdition, 1);  // Copier les mesures
    pause();
    ASSERT_TRUE(selects(m[8])) << "measure 9 selected";
    pause();
    ASSERT_TRUE(draws_in(area_of(m[8]), [&] { menu_item(kEdition, 2); })) << "pasted";  // Coller les mesures
    m = settled("measure_editing_6_pasted.png", 10);
    ASSERT_GE(m.size(), 10u);

    // Measure 2 dragged with Ctrl onto measure 8: the copy-count dialog, OK for one copy.
    ASSERT_TRUE(selects(m[1])) << "measure 2 selected";
    // The press that starts the drag stands farther from the click than a double click may, so
    // that it is a press of its own however soon it follows.
    hold("Control_L", true);
    send_x_drag(server.display(), window(), m[1].mid_x() + kBeyondDoubleClick, m[1].top + 2, m[7].mid_x(), m[7].top + 2,
                8);
    hold("Control_L", false);
    ASSERT_TRUE(wait_for([&] { return dialog_shown(260, 150); })) << "the copy-count dialog";
    pause();
    shot("measure_editing_7_copy_count_dialog.png");
    ASSERT_TRUE(dialog_closes([&] { click(bindialog_point(260, 150, 65, 103)); })) << "copied";
    settled("measure_editing_7_copied.png", 10);

    // "Fichier" > "Enregistrer" (the ninth enabled item) asks for a name: the library's score
    // is not written over.
    ASSERT_TRUE(menu_opens([&] { click(kFichier, 32); }));
    ASSERT_TRUE(menu_down(9));
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    pause();
    shot("measure_editing_8_save_name.png");
    // The name and Return: the file written under that name tells they were taken.
    for (const char* k : {"c", "o", "p", "i", "e", "s"}) key(k);
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "copies.bcc") saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under its name";
    std::filesystem::copy_file(saved, kOutput + "/measure_editing_saved.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    pid = 0;

    // Read back.
    Document* before = load_from(original);
    Document* after = load_from(saved);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    const auto old_notes = notes_by_column(before), new_notes = notes_by_column(after);
    ASSERT_EQ(old_notes.size(), 8u);
    ASSERT_EQ(new_notes.size(), 10u);
    CKeySig* key3 = nullptr;
    for (short i = 1; i <= column_measure(after, 3)->total(); i++)
        if (CKeySig* k = column_measure(after, 3)->get_keysig_item(i)) key3 = k;
    ASSERT_NE(key3, nullptr) << "a key from measure 3";
    EXPECT_EQ(key3->value, 2) << "two sharps";
    CTimeSig* t5 = nullptr;
    for (short i = 1; i <= column_measure(after, 5)->total(); i++)
        if (CTimeSig* t = column_measure(after, 5)->get_timesig_item(i)) t5 = t;
    ASSERT_NE(t5, nullptr);
    EXPECT_EQ(t5->upper[1], 3);
    EXPECT_EQ(t5->lower[1], 4);
    EXPECT_EQ(column_measure(after, 5)->length, 1440);
    EXPECT_EQ(column_measure(after, 6)->length, 1920) << "4/4 back after measure 5";
    EXPECT_GT(column_measure(after, 1)->width, column_measure(before, 1)->width) << "measure 1 widened";
    // Every key of two sharps keeps its pattern, the line that opens with a pasted measure
    // included; no clef stands on a note of the measures the copies reached.
    for (short c = 1; c <= 10; c++) {
        CMeasure* m = column_measure(after, c);
        for (short i = 1; i <= m->total(); i++) {
            if (CKeySig* k = m->get_keysig_item(i); k && k->total() == 2) {
                EXPECT_EQ(k->x.get(2) - k->x.get(1), 6) << "the key of measure " << c;
            }
            CClef* clef = m->get_clef_item(i);
            if (!clef) continue;
            for (short j = 1; j <= m->total(); j++) {
                CNote* n = m->get_note_item(j);
                if (!n) continue;
                EXPECT_GE(n->x, clef->x + 18) << "a clef on the note at " << n->x << " in measure " << c;
            }
        }
    }

    // Played: exported and read by mido. The key of two sharps from measure 3 and the metre
    // of 3/4 for measure 5 alone; every note of measures 1 to 7 keeps its pitch, measure 8
    // plays measure 2, and measures 9 and 10 play measures 2 and 3.
    FILE* defs = std::fopen((program_dir + "/misc/TOOL.DEF").c_str(), "rb");
    ASSERT_NE(defs, nullptr);
    ASSERT_EQ(read_definitions(pal, defs), 1);
    std::fclose(defs);
    const short mode = working_mode;
    working_mode = 2;
    const char* why = nullptr;
    const std::string old_mid = kOutput + "/measure_editing_original.mid", new_mid = kOutput + "/measure_editing.mid";
    ASSERT_EQ(exporter_midi_document(before, old_mid.c_str(), 3, &why), 1) << (why ? why : "");
    ASSERT_EQ(exporter_midi_document(after, new_mid.c_str(), 3, &why), 1) << (why ? why : "");
    working_mode = mode;
    const MidiEvents old_events = read_events(python_lines(kMidiEvents, old_mid));
    const MidiEvents new_events = read_events(python_lines(kMidiEvents, new_mid));

    // Each track writes the signatures again, and a line's first measure repeats its key:
    // the distinct ones are the changes.
    const std::set<std::pair<long, std::string>> times(new_events.times.begin(), new_events.times.end());
    EXPECT_EQ(times,
              (std::set<std::pair<long, std::string>>{
                  {0, "4/4"}, {column_tick(after, 5), "3/4"}, {column_tick(after, 6), "4/4"}}))
        << "3/4 for measure 5 alone, no change where a line ends on a courtesy 3/4";
    const std::set<std::pair<long, std::string>> keys(new_events.keys.begin(), new_events.keys.end());
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(*keys.begin(), (std::pair<long, std::string>{column_tick(after, 3), "D"})) << "D major from measure 3";
    for (const auto& k : keys) EXPECT_EQ(k.second, "D") << k.first;

    std::vector<size_t> start{0};
    for (const auto& c : old_notes) start.push_back(start.back() + c.size());
    ASSERT_EQ(old_events.pitches.size(), start.back()) << "one note-on a written note";
    const auto old_columns = [&](size_t first, size_t last) {
        return std::vector<int>(old_events.pitches.begin() + (long)start[first - 1],
                                old_events.pitches.begin() + (long)start[last]);
    };
    std::vector<int> expected = old_columns(1, 7);
    for (int p : old_columns(2, 2)) expected.push_back(p);
    for (int p : old_columns(2, 3)) expected.push_back(p);
    EXPECT_EQ(new_events.pitches, expected);
    free_loaded(before);
    free_loaded(after);
}

// The pitches of the notes of each column of the first staff of a score.
std::vector<std::vector<short>> pitches_by_column(Document* d)
{
    std::vector<std::vector<short>> out;
    for (const auto& column : notes_by_column(d)) {
        out.emplace_back();
        for (const CNote* n : column) out.back().push_back(n->pitch);
    }
    return out;
}

// With nothing selected and the step cursor put in measure 5 by a press, "Édition" works at
// measure 5: "Ajouter ou effacer des mesures..." adds its measure after it, and "Coller les
// mesures" pastes the measure copied (measure 2) over it. Both worked at measure 1, the paste
// writing over the first notes of the piece. The score is saved and read back.
TEST_F(MeasureEditingOnX, TheEditionMenuWorksAtTheStepCursorsMeasure)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    using Columns = std::vector<std::vector<short>>;
    const struct {
        const char* what;
        int item;  // of "Édition"
        std::function<Columns(const Columns&)> expected;  // from the melody's columns
    } rows[] = {
        {"a measure added", 4,
         [](const Columns& c) {
             Columns out(c.begin(), c.begin() + 5);
             out.emplace_back();
             out.insert(out.end(), c.begin() + 5, c.end());
             return out;
         }},
        {"measure 2 pasted", 2,
         [](const Columns& c) {
             Columns out = c;
             out[4] = c[1];
             return out;
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string name = r.item == 4 ? "ajoutee" : "collee";
        const std::string melody = home / (name + ".bcc");
        std::filesystem::copy_file(std::string(test_data_dir()) + "/scores/melody.bcc", melody,
                                   std::filesystem::copy_options::overwrite_existing);
        pid = start_program_on_x(home, server.display(), program_dir, {"--editor", melody});
        std::vector<ScreenMeasure> m;
        ASSERT_TRUE(wait_for([&] {
            m = measures("measure_editing_cursor_start.png");
            caption = palette_caption(kTools.left, kTools.top);
            return m.size() >= 8 && caption >= 0;
        })) << "the melody's eight measures and the palettes";
        pause();
        // Measure 2 copied: selected with the selection tool, "Copier les mesures".
        ASSERT_TRUE(pick(kTools, 0, 3)) << "the selection tool";
        ASSERT_TRUE(selects(m[1])) << "measure 2 selected";
        menu_item(kEdition, 1);
        pause();
        // The step cursor (which takes the selection away), pressed into measure 5.
        ASSERT_TRUE(step_cursor_turns(kTools.left, kTools.top, true, [&] { key("p"); })) << "the step cursor";
        click_in(m[4]);
        pause();
        shot("measure_editing_cursor_in_5.png");
        if (r.item == 4) {
            menu_item(kEdition, 4);
            ASSERT_TRUE(wait_for([&] { return dialog_shown(380, 250); })) << "the measures dialog";
            pause();
            ASSERT_TRUE(dialog_closes([&] { click(dialog_point(380, 250, 200, 199)); })) << "a measure added";
        } else {
            ASSERT_TRUE(draws_in(area_of(m[4]), [&] { menu_item(kEdition, 2); })) << "pasted on measure 5";
        }
        settled("measure_editing_cursor_" + name + ".png", 8);
        // Saved under a name of its own ("Fichier" > "Enregistrer", the ninth enabled item).
        ASSERT_TRUE(menu_opens([&] { click(kFichier, 32); }));
        ASSERT_TRUE(menu_down(9));
        ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
        pause();
        const std::string saved_name = name + "2";
        for (char k : saved_name) key(std::string(1, k).c_str());
        key("Return");
        std::string saved;
        ASSERT_TRUE(wait_for([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
                if (e.path().filename() == saved_name + ".bcc") saved = e.path().string();
            return !saved.empty();
        })) << "the score is saved under its name";
        key("q", true);
        EXPECT_TRUE(wait_program_exit(pid));
        pid = 0;

        Document* before = load_from(std::string(test_data_dir()) + "/scores/melody.bcc");
        Document* after = load_from(saved);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        const Columns old_columns = pitches_by_column(before);
        ASSERT_EQ(old_columns.size(), 8u);
        EXPECT_EQ(pitches_by_column(after), r.expected(old_columns));
        free_loaded(before);
        free_loaded(after);
    }
}

}  // namespace measure_editing_on_x
