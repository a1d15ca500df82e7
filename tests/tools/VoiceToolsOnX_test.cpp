// The voice tools in the program on a private X server, taken on the "Voix" palette as a user
// takes them: a score of four whole notes opened in the score editor from the command line;
// voices 5, 6, 7 and 8 clicked on one note each with the X server's pointer (xdotool), then the
// hide-and-show tool on the last. The score kept by "Enregistrer" holds each note in its voice
// and the last one hidden. The screenshots are written for a person to look at.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/DocumentFileSupport.h"
#include "score/ScoreBuilder.h"
#include "support/ProgramOnX.h"

namespace voice_tools_on_x {

namespace {

constexpr short kMeasures = 4;
constexpr int kPaletteLeft = 700;  // the palettes float to the right of it
// The "Voix" palette's cells as it opens on a screen of 1024 x 768, below the other palettes at
// the right: the centre of its first cell, then 25 pixels a column and 27 a row, three to a
// column from the top, in the order of its tools (no voice, voices 1 to 8, hide and show).
constexpr std::pair<int, int> kFirstVoiceCell{891, 615};
constexpr int kVoicesRows = 3, kCellPitch = 27, kCellWidthPitch = 25;
constexpr short kHidden = 0x10;  // a note's flag

// A score of one staff of four 4/4 measures, a whole note on the middle line in each, opened
// maximised; 1 when written.
short write_whole_notes(const std::string& path)
{
    ScoreBuilder score(1, kMeasures);
    score.clef(1, 1, 1);
    score.time(1, 1, 4, 4);
    for (short c = 1; c <= kMeasures; c++) score.note(c, 1, 12, 1);
    Document* d = score.d;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    return save_to(d, path);
}

// The voice and the hidden flag of the first note of each measure of a saved score (empty when
// it cannot be read).
struct NoteKept {
    short voice;
    bool hidden;
    bool operator==(const NoteKept& o) const { return voice == o.voice && hidden == o.hidden; }
};
std::vector<NoteKept> notes_kept(const std::string& path)
{
    std::vector<NoteKept> kept;
    Document* d = load_from(path);
    if (!d) return kept;
    Portee* first = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= kMeasures && c <= first->tot_mes; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) {
                kept.push_back({n->voice, (n->flags & kHidden) != 0});
                break;
            }
    }
    free_loaded(d);
    return kept;
}
std::string describe(const std::vector<NoteKept>& notes)
{
    std::string out;
    for (const NoteKept& n : notes) out += " " + std::to_string(n.voice) + (n.hidden ? "h" : "");
    return out;
}

class VoiceToolsOnX : public ToolBench, protected ProgramOnX {
protected:
    void TearDown() override
    {
        stop_program(program);
        ToolBench::TearDown();
    }
    std::string png(const std::string& name) const { return kOutput + "/voice_tools_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    // The centre of a tool's cell on the "Voix" palette.
    static std::pair<int, int> cell(short tool)
    {
        const int index = tool - tool::VoiceNone, column = index / kVoicesRows, row = index % kVoicesRows;
        return {kFirstVoiceCell.first + column * kCellWidthPitch, kFirstVoiceCell.second + row * kCellPitch};
    }
    // A click of the mouse itself: the X pointer moved to (x, y) of the screen, its button
    // pressed and released there.
    bool mouse_click(std::pair<int, int> p) const { return pointer_click_at(server.display(), p.first, p.second); }
    pid_t program = 0;
};

// The heads of the whole notes on the screen: in each measure of the staff, the rightmost ink
// in the middle line's spaces (the clef and the time signature stand before) and the ink up to
// a head's width left of it; a head is hollow, its two sides dark.
std::vector<std::pair<int, int>> note_heads(cairo_surface_t* image, const ScreenStaff& staff)
{
    std::vector<std::pair<int, int>> heads;
    const int gap = staff.gap(), middle = staff.lines[2];
    const auto dark = [&](int x) {
        return screen_darkness(image, x, middle - gap / 2 + 1, x + 1, middle - 1) > 80 ||
            screen_darkness(image, x, middle + 2, x + 1, middle + gap / 2) > 80;
    };
    for (size_t b = 0; b + 1 < staff.bars.size(); b++) {
        int right_end = -1, left_end = -1;
        for (int x = staff.bars[b + 1] - 3; x > staff.bars[b] + 3 && right_end < 0; x--)
            if (dark(x)) right_end = x;
        for (int x = right_end; right_end >= 0 && x > right_end - 2 * gap && x > staff.bars[b] + 3; x--)
            if (dark(x)) left_end = x;
        if (right_end >= 0 && right_end - left_end >= gap / 2) heads.push_back({(left_end + right_end) / 2, middle});
    }
    return heads;
}

}  // namespace

TEST_F(VoiceToolsOnX, VoicesFiveToEightAndHideTakenOnThePaletteActOnTheNotesClicked)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    const std::string score = home / "Rondes.bcc";
    ASSERT_EQ(write_whole_notes(score), 1);
    ASSERT_EQ(notes_kept(score), (std::vector<NoteKept>(kMeasures, NoteKept{1, false})));
    program = start_program_on_x(home, server.display(), program_dir, {"--editor", score});

    // The staff and its four notes, read off the screen at rest: found while the window is still
    // being drawn, they may stand elsewhere once it is drawn whole.
    ScreenStaff staff;
    std::vector<std::pair<int, int>> heads;
    const auto four_heads = [&](cairo_surface_t* image) {
        staff = first_screen_staff(image, kPaletteLeft);
        heads = staff.lines.size() == 5 ? note_heads(image, staff) : std::vector<std::pair<int, int>>{};
        return heads.size() == (size_t)kMeasures;
    };
    ASSERT_TRUE(found_on_screen(server.display(), four_heads)) << "the score's four notes are shown";
    cairo_surface_t* at_rest = settled_screen(server.display(), png("opened"));
    ASSERT_TRUE(at_rest) << "the drawing is finished";
    four_heads(at_rest);
    cairo_surface_destroy(at_rest);
    ASSERT_EQ(heads.size(), (size_t)kMeasures);
    std::printf("note heads at");
    for (const auto& h : heads) std::printf(" (%d, %d)", h.first, h.second);
    std::printf("\n");

    // Each tool taken on the palette (its cell shows it chosen), then its note clicked. A voice
    // leaves the note as it is drawn (the score shows no colours by voice); the hide-and-show
    // tool takes the note off the screen.
    const struct {
        short tool;
        size_t note;  // 0 the first measure's
    } steps[] = {{tool::VoiceNone + 5, 0},
                 {tool::VoiceNone + 6, 1},
                 {tool::VoiceNone + 7, 2},
                 {tool::VoiceLast, 3},
                 {tool::VoiceHide, 3}};
    for (const auto& s : steps) {
        SCOPED_TRACE("tool " + std::to_string(s.tool));
        const auto [cell_x, cell_y] = cell(s.tool);
        EXPECT_TRUE(picks_cell(cell_x, cell_y, [&] {
            ASSERT_TRUE(mouse_click({cell_x, cell_y}));
        })) << "the tool is taken";
        ASSERT_TRUE(settled()) << "the drawing is finished";
        ASSERT_LT(s.note, heads.size());
        const int x = heads[s.note].first, y = heads[s.note].second;
        ASSERT_TRUE(mouse_click(heads[s.note]));
        if (s.tool == tool::VoiceHide) {
            EXPECT_TRUE(wait_for([&] {
                cairo_surface_t* image = screen_image(server.display());
                if (!image) return false;
                // Only the staff's middle line crosses the head's place.
                const bool gone = screen_darkness(image, x - 4, y - staff.gap() / 2 + 1, x + 5, y - 1) < 10 &&
                    screen_darkness(image, x - 4, y + 2, x + 5, y + staff.gap() / 2) < 10;
                cairo_surface_destroy(image);
                return gone;
            })) << "the note is hidden";
        }
        ASSERT_TRUE(settled()) << "the drawing is finished";
        take_screenshot(server.display(), png("tool_" + std::to_string(s.tool)));
    }

    // "Fichier" > "Enregistrer": kept as a variation under the name typed, each note in the
    // voice given, the last one hidden.
    const std::string saved = save_through_menu([&] { click_at(30, 32); }, "voix");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    const std::vector<NoteKept> expected{{5, false}, {6, false}, {7, false}, {8, true}};
    std::vector<NoteKept> kept;
    EXPECT_TRUE(wait_for([&] { return (kept = notes_kept(saved)) == expected; }))
        << "the voices kept:" << describe(kept);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(program)) << "the program ends on Ctrl+Q";
    program = 0;
}

}  // namespace voice_tools_on_x
