// The program on a private X server with a library melody ("Au clair de la lune") given on its
// command line, used as a musician would: two verses of lyrics are typed under the first notes
// with the "Paroles" tool (hyphens between syllables, an extender line after the last), the
// second verse line is dragged lower with the verse-height tool, a triplet is drawn over the
// first three notes with the tuplet tool, a note head is changed in the note-head chooser and
// the second measure ends with a repeat bar that goes back to the first once. The score is
// saved under a name, saved again after a change taken back, and exported as a MIDI file: the
// two saves hold the same score, and the MIDI file, read with an outside reader (Python's
// mido), plays the two measures twice with the triplet's notes at two thirds of a quarter. The
// screenshots are written for a person to look at.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CLyrics.h"
#include "score/DocumentFileSupport.h"
#include "score/ScoreItems.h"
#include "support/ProgramOnX.h"

namespace notation_on_x {

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

// The palettes' windows ("PAL.PFR" of the program folder) and their cells: 24 x 26 pixels a
// cell, one pixel between, filling columns from the top.
struct PaletteAt {
    int left, top;
};
constexpr PaletteAt kTools{704, 70}, kNotes{704, 232};
// Cells (column, row) of the tools used.
constexpr int kVerseHeightCell[] = {1, 3}, kRepeatCell[] = {2, 3}, kLyricsCell[] = {1, 2};
constexpr int kTupletCell[] = {2, 0}, kNoteHeadCell[] = {2, 3};
// How far the second verse is dragged down, in staff units.
constexpr int kVerseMoved = 6;

// A point (x, y) of a dialog of size (w, h) of the program's resources, centred on the screen:
// its controls are placed from the dialog's top left corner, the panels it draws in (the head
// chooser's grid) from the top left of its client area, under the border and the title strip.
std::pair<int, int> dialog_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + x, (kScreenH - h) / 2 + y};
}
std::pair<int, int> dialog_panel_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + 1 + x, (kScreenH - h) / 2 + 21 + y};
}

// Every note of a MIDI file as "channel pitch start end" in ticks, sorted by start, and its
// lyrics as "lyric TEXT"; the first line gives the ticks of a quarter.
const char* kMidiNotes = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
print(f.ticks_per_beat)
out, words = [], []
for track in f.tracks:
    now, sounding = 0, {}
    for m in track:
        now += m.time
        if m.type == 'lyrics':
            words.append(m.text)
        if m.type == 'note_on' and m.velocity > 0:
            sounding.setdefault((m.channel, m.note), []).append(now)
        elif m.type in ('note_off', 'note_on') and sounding.get((m.channel, m.note)):
            out.append((sounding[(m.channel, m.note)].pop(0), m.channel, m.note, now))
for start, channel, pitch, end in sorted(out):
    print(channel, pitch, start, end)
for w in words:
    print('lyric', w)
)";

// A score file with the measures' "xx" values (drawn anew at every save) left out.
std::string without_measure_noise(const std::string& file)
{
    std::string out;
    out.reserve(file.size());
    for (size_t i = 0; i < file.size();) {
        if (file.compare(i, 3, "xx=") != 0) {
            out += file[i++];
            continue;
        }
        out += "xx=";
        i += 3;
        if (i < file.size() && file[i] == '-') i++;
        while (i < file.size() && file[i] >= '0' && file[i] <= '9') i++;
    }
    return out;
}

// A note of the melody as the file places it: its column, and x, y in score units.
struct Placed {
    short column, x, y;
};

// A note as the MIDI file plays it.
struct Played {
    int channel, pitch, start, end;
};

class NotationOnX : public ToolBench, protected ProgramOnX {
protected:
    unsigned long window() const { return top_window().id; }
    std::string step_picture() const override { return kOutput + "/notation_step.png"; }
    void click(int x, int y) { send_x_click(server.display(), window(), x, y); }
    void click(std::pair<int, int> p) { click(p.first, p.second); }
    // Letters typed one by one, capitals with Shift.
    void type(const std::string& text)
    {
        for (char c : text) {
            const char name[2] = {(char)std::tolower((unsigned char)c), 0};
            if (std::isupper((unsigned char)c))
                send_x_shifted_key(server.display(), window(), name);
            else
                key(name);
        }
    }
    // Waits until the program has drawn what the last event asked for.
    void pause() { EXPECT_TRUE(settled()) << "the drawing is finished"; }
    std::pair<int, int> cell(PaletteAt p, const int (&at)[2]) const
    {
        return palette_cell_middle(p.left, p.top, caption, at[0], at[1]);
    }
    // Picks the tool of a palette's cell: the cell drawn chosen, then the screen at rest, so that
    // what the tool taken leaves to draw elsewhere (the last tool's selection put away) is not
    // taken for the next step's drawing.
    bool pick(PaletteAt p, const int (&at)[2])
    {
        const auto [x, y] = cell(p, at);
        return picks_cell(x, y, [&] { click(x, y); }) && settled();
    }
    // Does `action` and waits until the lyrics tool's cell is drawn chosen, or (`chosen` false)
    // not, another tool taken.
    bool lyrics_tool(bool chosen, const std::function<void()>& action) const
    {
        const auto [x, y] = cell(kTools, kLyricsCell);
        return cell_turns(x, y, chosen, action);
    }
    // The "Fichier" menu's n-th enabled item chosen, and the dialog it opens up unless it opens
    // none (`asks` false).
    bool file_menu(int n, bool asks = true)
    {
        if (!menu_opens([&] { click(30, 32); })) return false;
        if (!menu_down(n)) return false;
        shot("notation_xvfb_menu_" + std::to_string(++menus) + ".png");
        const auto choose = [&] { key("Return"); };
        return asks ? dialog_opens(choose) : menu_closes(choose);
    }
    // The file named `name` under the test home, once it is written; empty after a generous wait.
    std::string written_file(const std::string& name)
    {
        std::string found;
        wait_for([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
                if (e.path().filename() == name) found = e.path().string();
            return !found.empty();
        });
        return found;
    }
    // "Enregistrer sous..." (the n-th enabled item), the name typed: the file written.
    std::string save_as(int item, const std::string& name)
    {
        if (!file_menu(item)) return std::string();
        type(name);
        key("Return");
        return written_file(name + ".bcc");
    }

    int caption = -1, menus = 0;
};

}  // namespace

TEST_F(NotationOnX, LyricsATripletAHeadAndARepeatAreEnteredSavedAndExported)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    const std::string melody = home / "melodie.bcc";
    // A melody alone on one staff, in C, with no band: the library's scores now carry theirs.
    std::filesystem::copy_file(std::string(test_data_dir()) + "/scores/melody.bcc", melody);

    // Where the melody's notes stand in its first two measures, and the measures' widths.
    std::vector<Placed> placed;
    std::vector<short> widths;
    {
        Document* d = load_from(melody);
        ASSERT_NE(d, nullptr);
        for (short c = 1; c <= 2; c++) {
            CMeasure* m = d->mes[d->por[d->sys[1]->por[1]]->mes[c]];
            widths.push_back(m->width);
            std::vector<Placed> notes;
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i)) notes.push_back({c, n->x, n->y});
            std::sort(notes.begin(), notes.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
            placed.insert(placed.end(), notes.begin(), notes.end());
        }
        free_loaded(d);
    }
    ASSERT_EQ(placed.size(), 6u) << "four quarters, then two halves";

    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", melody});
    // The staff and the palettes read off the screen at rest: a staff found while the window is
    // still being drawn may stand elsewhere once it is drawn whole.
    ScreenStaff staff;
    ASSERT_TRUE(shown_at_rest(server.display(), kOutput + "/notation_xvfb_opened.png", [&](cairo_surface_t* image) {
        staff = first_screen_staff(image, kTools.left - 10);
        caption = staff.lines.size() == 5 && staff.bars.size() >= 3
            ? palette_caption_on(shot_of(image), kTools.left, kTools.top)
            : -1;
        return caption >= 0;
    })) << "the melody's first staff with its measures, and the palettes";
    key("j");  // the notes stay where they are
    pause();
    const int top = staff.lines[0];
    const double unit = (staff.lines[4] - staff.lines[0]) / 24.0;  // pixels a staff unit
    // The screen point of a note's head: its measure's left bar line, the zoom from the
    // measure's width, and 2 units above its place.
    const auto head = [&](const Placed& n) {
        const int left = staff.bars[n.column - 1], right = staff.bars[n.column];
        const double zoom = (double)(right - left) / widths[n.column - 1];
        return std::pair<int, int>{left + (int)((n.x + 2) * zoom), top + (int)((n.y - 2) * unit)};
    };
    const auto then = [&] { pause(); };
    // The letters of the syllable under the note `n` in the verse `v` (from 0) whose line stands
    // `lower` staff units below where a new syllable puts it: the rows above the line, which the
    // extender runs along, from before the note to before the next note's syllable.
    const CLyrics fresh;
    const auto syllable = [&](const Placed& n, int v, int lower = 0) {
        const int x = head(n).first, line = top + (int)((24 + fresh.y[v] + lower) * unit);
        return ScreenArea{x - 2 * staff.gap(), line - 2 * staff.gap(), x + 2 * staff.gap(), line - staff.gap()};
    };

    // Lyrics: "l" chooses the tool, a click on the first note its syllable; Right goes on, "-"
    // puts a hyphen after the syllable, Down goes to the second verse, "_" draws an extender.
    ASSERT_TRUE(lyrics_tool(true, [&] { key("l"); })) << "the lyrics tool";
    click(head(placed[0]));
    ASSERT_TRUE(caret_blinks_in(syllable(placed[0], 0))) << "the first note's syllable is selected";
    ASSERT_TRUE(writes_in(syllable(placed[0], 0), [&] { type("au"); })) << "the first syllable";
    for (const char* s : {"clair", "de", "la", "lu"}) {
        key("Right"), then();
        type(s);
    }
    key("minus"), then();
    key("Right"), then();
    type("ne");
    ASSERT_TRUE(writes_in(syllable(placed[0], 1), [&] {
        click(head(placed[0])), then();
        key("Down"), then();
        type("mon");
    })) << "the second verse";
    key("Right"), then();
    type("a");
    key("minus"), then();
    key("Right"), then();
    type("mi");
    key("Right"), then();
    type("Pier");
    key("minus"), then();
    key("Right"), then();
    type("rot");
    send_x_shifted_key(server.display(), window(), "underscore");
    pause();
    shot("notation_xvfb_lyrics.png");

    // The second verse dragged six staff units lower under the first note, for the whole part.
    const int second_baseline = top + (int)((24 + fresh.y[1]) * unit);
    ASSERT_TRUE(pick(kTools, kVerseHeightCell)) << "the verse height tool";
    ASSERT_TRUE(draws_in(staff_area(staff, kTools.left - 10), [&] {
        const int x = head(placed[0]).first;
        send_x_drag(server.display(), window(), x, second_baseline - (int)(kVerseMoved / 2 * unit), x,
                    second_baseline + (int)(kVerseMoved / 2 * unit), 6);
    })) << "the second verse moves";
    shot("notation_xvfb_verse_moved.png");

    // A triplet over the three first notes: the tuplet tool pressed in the upper half of the
    // staff before the first and stretched past the third.
    ASSERT_TRUE(pick(kNotes, kTupletCell)) << "the tuplet tool";
    ASSERT_TRUE(draws_in(staff_area(staff, kTools.left - 10), [&] {
        const int x0 = head(placed[0]).first - (int)(4 * unit), x2 = head(placed[2]).first + (int)(4 * unit);
        send_x_drag(server.display(), window(), x0, top + (int)(2 * unit), x2, top + (int)(2 * unit), 6);
    })) << "the triplet's bracket";
    shot("notation_xvfb_triplet.png");

    // The head of the fifth note (the first of the second measure): the chooser's third shape.
    const int hw = 300, hh = 290;
    ASSERT_TRUE(pick(kNotes, kNoteHeadCell)) << "the note-head tool";
    ASSERT_TRUE(dialog_opens([&] { click(head(placed[4])); })) << "the note-head chooser";
    pause();
    click(dialog_panel_point(hw, hh, 25 + 2 * 50 + 25, 55 + 15)), then();
    pause();
    shot("notation_xvfb_heads.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(hw, hh, 85, 249)); })) << "the chooser closes";
    pause();

    // A repeat of the first two measures: the repeat tool pressed on the second, its range left
    // at that measure, and playback going back to measure 1 after the first pass.
    const int rw = 420, rh = 380;
    ASSERT_TRUE(pick(kTools, kRepeatCell)) << "the repeat tool";
    ASSERT_TRUE(dialog_opens([&] { click((staff.bars[1] + staff.bars[2]) / 2, top + (int)(12 * unit)); }))
        << "the repeat dialog";
    pause();
    click(dialog_point(rw, rh, 90, 207)), then();
    for (int i = 0; i < 4; i++) key("BackSpace");
    type("1");
    // The bar line at its end: "Barre de reprise", the last of the menu.
    ASSERT_TRUE(list_opens([&] { click(dialog_point(rw, rh, 270, 140)); })) << "the menu of the end's bar line";
    pause();
    shot("notation_xvfb_repeat_bars.png");
    ASSERT_TRUE(list_closes([&] { click(dialog_point(rw, rh, 200, 234)); })) << "the repeat bar chosen";
    pause();
    shot("notation_xvfb_repeat_dialog.png");
    ASSERT_TRUE(dialog_closes([&] { click(dialog_point(rw, rh, 345, 309)); })) << "the repeat is set";
    pause();
    shot("notation_xvfb_done.png");

    // "Enregistrer sous..." (the tenth enabled item while the score is changed).
    const std::string saved = save_as(10, "chanson");
    ASSERT_FALSE(saved.empty()) << "the score is saved";
    pause();
    const std::string first_save = file_bytes(saved);
    // Saved again after a change that comes to nothing (a letter typed after "rot" and taken
    // back): "Enregistrer", the ninth item, writes the same file again.
    ASSERT_TRUE(lyrics_tool(true, [&] { key("l"); })) << "the lyrics tool";
    const ScreenArea rot = syllable(placed[4], 1, kVerseMoved);
    click(head(placed[4]));
    ASSERT_TRUE(caret_blinks_in(rot)) << "the syllable \"rot\" is selected";
    const int written = columns_caret_off(rot);
    ASSERT_TRUE(writes_in(rot, [&] { type("x"); })) << "a letter typed";
    shot("notation_xvfb_letter_typed.png");
    ASSERT_TRUE(writes_back_in(rot, written, [&] { key("BackSpace"); })) << "and taken back";
    ASSERT_TRUE(file_menu(9, false)) << "\"Enregistrer\"";
    // The second save read once written whole: other bytes than the first save's, the same at two
    // looks in a row.
    std::string second_save;
    ASSERT_TRUE(wait_for([&] {
        const std::string now = file_bytes(saved);
        const bool whole = now != first_save && now == second_save;
        second_save = now;
        return whole;
    })) << "the score is saved again";
    pause();
    std::ofstream(kOutput + "/notation_xvfb_first.bcc", std::ios::binary) << first_save;
    std::ofstream(kOutput + "/notation_xvfb_second.bcc", std::ios::binary) << second_save;
    // "Exporter en MIDI..." (the ninth, the score being saved): the kind of file (one track a
    // staff), then the name.
    ASSERT_TRUE(file_menu(9)) << "the kind of file is asked";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file name is asked";
    type("chanson");
    key("Return");
    const std::string exported = written_file("chanson.mid");
    ASSERT_FALSE(exported.empty()) << "the MIDI file";
    ASSERT_TRUE(wait_for([&] { return midi_file_complete(exported); })) << "the file is written to its end";
    std::filesystem::copy_file(saved, kOutput + "/notation_xvfb.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(exported, kOutput + "/notation_xvfb.mid",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // The two saves differ only by the measures' "xx", which the file format draws anew at
    // every save; read back and written twice, the score gives the same bytes.
    EXPECT_TRUE(without_measure_noise(first_save) == without_measure_noise(second_save))
        << "a second save writes the same score";
    {
        Document* back = load_from(saved);
        ASSERT_NE(back, nullptr);
        const std::string once = home / "once.bcc", twice = home / "twice.bcc";
        ASSERT_EQ(save_to(back, once), 1);
        free_loaded(back);
        back = load_from(once);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(save_to(back, twice), 1);
        free_loaded(back);
        EXPECT_TRUE(file_bytes(once) == file_bytes(twice)) << "read back and saved, the file stays the same";
        EXPECT_TRUE(without_measure_noise(file_bytes(once)) == without_measure_noise(second_save))
            << "and it holds what the program saved";
    }

    // Read back: the two verses along the staff with their hyphens and the extender, the second
    // verse lower; one tuplet binding the first three notes; the chosen head; the jump.
    Document* d = load_from(saved);
    ASSERT_NE(d, nullptr);
    Portee* first = d->por[d->sys[1]->por[1]];
    std::vector<std::string> verses[2];
    std::string marks[2];
    std::vector<short> verse_gaps;
    int tuplets = 0, bound = 0, shaped = 0;
    short jump = 0, end_bar = 0;
    for (short c = 1; c <= 2; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        std::vector<CLyrics*> lyrics;
        std::vector<CNote*> notes;
        for (short i = 1; i <= m->total(); i++) {
            CDataObject* o = m->get_item(i);
            if (CLyrics* l = object_as<CLyrics>(o)) lyrics.push_back(l);
            if (CNolet* t = object_as<CNolet>(o)) tuplets += c == 1 && t->n1 == 3 && t->n2 == 2;
            if (CNote* n = object_as<CNote>(o)) {
                bound += n->nmask != 0;
                shaped += (n->head & 0x7FFF) == 3;
            }
            if (CRepeat* r = object_as<CRepeat>(o)) jump = c == 2 ? r->next[1] : (short)-1;
        }
        if (c == 2) end_bar = m->end_bar;
        std::sort(lyrics.begin(), lyrics.end(), [](CLyrics* a, CLyrics* b) { return a->x < b->x; });
        for (CLyrics* l : lyrics) {
            for (int v = 0; v < 2; v++) {
                if (!*l->text[v].get()) continue;
                verses[v].push_back(l->text[v].get());
                marks[v] += l->d[v] != -1 ? '-' : l->l[v] != -1 ? '_' : ' ';
            }
            verse_gaps.push_back((short)(l->y[1] - l->y[0]));
        }
    }
    free_loaded(d);
    EXPECT_EQ(verses[0], (std::vector<std::string>{"au", "clair", "de", "la", "lu", "ne"}));
    EXPECT_EQ(verses[1], (std::vector<std::string>{"mon", "a", "mi", "Pier", "rot"}));
    EXPECT_EQ(marks[0], "    - ") << "a hyphen after \"lu\"";
    EXPECT_EQ(marks[1], " - -_") << "hyphens after \"a\" and \"Pier\", an extender after \"rot\"";
    ASSERT_FALSE(verse_gaps.empty());
    for (short gap : verse_gaps) {
        EXPECT_GE(gap, fresh.y[1] - fresh.y[0] + 5) << "the second verse lower under every note";
        EXPECT_EQ(gap, verse_gaps[0]) << "the whole part moved alike";
    }
    EXPECT_EQ(tuplets, 1);
    EXPECT_EQ(bound, 3) << "the three notes under the bracket";
    EXPECT_EQ(shaped, 1);
    EXPECT_EQ(jump, 1) << "the end of measure 2 goes back to measure 1 once";
    EXPECT_EQ(end_bar, 5) << "behind a repeat bar";

    // The MIDI file, read by mido: the melody's first two measures twice, the triplet's notes
    // two thirds of a quarter long each time.
    const std::vector<std::string> lines = python_lines(kMidiNotes, exported);
    std::filesystem::copy_file(exported + ".txt", kOutput + "/notation_xvfb_midi.txt",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_FALSE(lines.empty()) << "mido reads the file";
    const int quarter = std::stoi(lines[0]);
    std::vector<Played> played;
    std::vector<std::string> words;
    for (size_t i = 1; i < lines.size(); i++) {
        std::istringstream in(lines[i]);
        Played p{};
        if (lines[i].rfind("lyric ", 0) == 0)
            words.push_back(lines[i].substr(6));
        else if (in >> p.channel >> p.pitch >> p.start >> p.end)
            played.push_back(p);
    }
    ASSERT_GE(played.size(), 12u);
    const std::vector<int> two_measures{67, 67, 67, 69, 71, 69};  // G G G A, B A
    for (size_t pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < two_measures.size(); i++)
            EXPECT_EQ(played[pass * 6 + i].pitch, two_measures[i]) << "pass " << pass + 1 << ", note " << i + 1;
    EXPECT_EQ(played[12].pitch, 67) << "then the third measure";
    for (size_t pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < 3; i++) {
            const Played& p = played[pass * 6 + i];
            EXPECT_NEAR(p.end - p.start, 2.0 * quarter / 3, 2) << "triplet note " << i + 1 << " of pass " << pass + 1;
            EXPECT_NEAR(p.start - played[pass * 6].start, i * 2.0 * quarter / 3, 2) << "its start";
        }
    EXPECT_EQ(played[3].end - played[3].start, quarter) << "the fourth note keeps its value";
    EXPECT_FALSE(words.empty()) << "the lyrics go with the notes";
}

}  // namespace notation_on_x
