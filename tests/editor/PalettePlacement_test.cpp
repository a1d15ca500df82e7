// Where the palette windows open on a small screen: the shipped palettes on a 1024 x 768 screen
// each show whole inside the frame with their whole title and without covering one another,
// and a place stored off the frame opens inside it while the file keeps what it holds, closed or
// not; every shipped tool has a cell that a click reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/EditorServices.h"
#include "support/TestPaths.h"
#include "editor/PaletteWindows.h"
#include "framework/AppFixture.h"
#include "framework/CRect.h"
#include "framework/Event.h"
#include "framework/WindowLookup.h"
#include "score/MusicGlobals.h"
#include "score/ProgramFolder.h"
#include "score/ToolNumbers.h"

namespace {

class PalettePlacement : public AppFixture {
protected:
    PalettePlacement() { screen_size = {1024, 768}; }
    void SetUp() override
    {
        AppFixture::SetUp();
        SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;
        for (const char* name : {"TOOL.PAL", "TOOL.DEF", "PAL.PFR"})
            std::filesystem::copy_file(std::string(build_data_dir()) + "/misc/" + name, folder.dir + "/MISC/" + name);
        install_editor_hooks();
        saved_pal = pal;
        pal = new CToolsManager;
        ASSERT_GE(pal->tot_pal, 2);
    }
    void TearDown() override
    {
        delete pal;
        pal = saved_pal;
        AppFixture::TearDown();
        SCREEN_WIDTH = SCREEN_HEIGHT = 0;
    }
    // The frame's client area on the screen.
    platform::Rect frame_area() const
    {
        short x = 0, y = 0;
        get_main_window_client_origin(&x, &y);
        CRect r;
        get_main_screen_area(&r);
        return {x, y, x + r.x2, y + r.y2};
    }
    std::string pfr() const
    {
        std::ifstream in(folder.dir + "/MISC/PAL.PFR", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The left and top of palette `id` as its line of the file holds them, before the palette
    // reads them (and keeps them on the screen).
    platform::Point stored_place(short id) const
    {
        std::istringstream lines(pfr());
        std::string line;
        for (short n = 1; n <= id && std::getline(lines, line); n++) {}
        platform::Point p{};
        std::istringstream(line) >> p.x >> p.y;
        return p;
    }

    ProgramFolder folder;
    CToolsManager* saved_pal = nullptr;
};

}  // namespace

TEST_F(PalettePlacement, TheShippedPalettesShowWholeWithTheirTitlesOnA1024By768Screen)
{
    ouvrir_palettes_partition();
    const platform::Rect area = frame_area();
    ASSERT_GT(area.width(), 0);
    std::vector<platform::Rect> seen;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
        if (!pal->win[s]) continue;
        const platform::WindowId h = pal->win[s]->hwnd;
        const platform::Rect r = wm->screen_window_rect(h);
        const std::string title = wm->title(h);
        EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
            << title << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
        EXPECT_TRUE(wm->title_fits(h)) << title << " in a window " << r.width() << " wide";
        for (const platform::Rect& o : seen) EXPECT_TRUE(r.intersected(o).empty()) << title << " covers another";
        seen.push_back(r);
    }
    EXPECT_EQ((short)seen.size(), pal->tot_pal);
}

TEST_F(PalettePlacement, APlaceOffTheFrameOpensInsideItAndTheFileKeepsIt)
{
    const platform::Rect area = frame_area();
    struct Case {
        short x1, y1, x2, y2;
        short kept_x, kept_y;  // the place written back on closing
    } cases[] = {
        {990, 700, 1039, 888, 990, 700},  // past the right and bottom edges
        {-40, 5, 9, 193, 0, 5},  // before the left edge and above the frame's client area
        {300, 200, 1400, 900, 300, 200},  // larger than the frame
    };
    for (const Case& c : cases) {
        ecrire_position_palette(16, c.x1, c.y1, c.x2, c.y2);
        const std::string stored = pfr();
        ASSERT_EQ(pal->ouvrir_palette(16), 1);
        const platform::WindowId h = pal->win[1]->hwnd;
        const platform::Rect r = wm->screen_window_rect(h);
        EXPECT_GE(r.left, area.left) << c.x1;
        EXPECT_GE(r.top, area.top) << c.x1;
        if (r.width() <= area.width()) {
            EXPECT_LE(r.right, area.right) << c.x1;
        }
        if (r.height() <= area.height()) {
            EXPECT_LE(r.bottom, area.bottom) << c.x1;
        }
        EXPECT_EQ(pfr(), stored) << "opening writes nothing";
        // Closing keeps the place the file gave the palette, not the one this frame or screen
        // pushed it to (a window larger than the frame has no such place along that side).
        pal->fermer_palette(16);
        const platform::Point kept = stored_place(16);
        if (c.x2 - c.x1 <= area.width()) {
            EXPECT_EQ(kept.x, c.kept_x) << c.x1;
        }
        if (c.y2 - c.y1 <= area.height()) {
            EXPECT_EQ(kept.y, c.kept_y) << c.x1;
        }
    }
}

// A palette that opens in a frame too small for its place shows inside it, and goes back to its
// place when the program's window grows again, instead of staying pushed over the others; one
// whose place is inside the small frame stays there.
TEST_F(PalettePlacement, APaletteOpenedInASmallerFrameGoesBackToItsPlaceWhenTheFrameGrows)
{
    constexpr platform::Point kFull{1024, 768};
    constexpr platform::Point kSmaller{640, 480};
    struct Case {
        const char* what;
        short x1, y1, x2, y2;
    } cases[] = {
        {"past the smaller frame's right and bottom edges", 700, 500, 780, 620},
        {"past its right edge", 800, 100, 880, 220},
        {"inside it", 100, 100, 180, 220},
    };
    for (const Case& c : cases) {
        headless->resize_screen(kSmaller);
        pump();
        ecrire_position_palette(16, c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(pal->ouvrir_palette(16), 1) << c.what;
        const platform::WindowId h = pal->win[1]->hwnd;
        const platform::Rect small = frame_area();
        const platform::Rect shown = wm->screen_window_rect(h);
        EXPECT_TRUE(shown.left >= small.left && shown.top >= small.top && shown.right <= small.right &&
                    shown.bottom <= small.bottom)
            << c.what;
        headless->resize_screen(kFull);
        pump();
        const platform::Rect back = wm->screen_window_rect(h);
        EXPECT_EQ(back.left, c.x1) << c.what;
        EXPECT_EQ(back.top, c.y1) << c.what;
        EXPECT_EQ(back.width(), shown.width()) << c.what;
        EXPECT_EQ(back.height(), shown.height()) << c.what;
        pal->fermer_palette(16);
        short x1, y1, x2, y2;
        lire_position_palette(16, &x1, &y1, &x2, &y2);
        EXPECT_EQ(x1, c.x1) << c.what;
        EXPECT_EQ(y1, c.y1) << c.what;
    }
}

// A palette the smaller frame pushed, closed while the frame is small (the score closed), keeps
// its place: opened again once the frame has grown, it stands where it stood before, not over
// the others where the small frame had pushed it. One the user moved in the small frame keeps
// the place the user gave it. So too when the program started on the smaller screen, which the
// next start on the larger one would otherwise show the palettes piled against its edge.
TEST_F(PalettePlacement, APaletteClosedInASmallerFrameKeepsItsPlace)
{
    constexpr platform::Point kFull{1024, 768};
    constexpr platform::Point kSmaller{640, 480};
    constexpr short kPlaced[4] = {800, 400, 880, 520};
    constexpr short kMovedTo[2] = {200, 150};
    const struct {
        const char* what;
        bool opened_small;  // opened in the smaller frame, else in the full one before it shrank
        bool moved;  // moved by the user in the smaller frame
        bool started_small;  // the program started on the smaller screen
    } cases[] = {
        {"opened in the full frame, which then shrank", false, false, false},
        {"opened in the smaller frame", true, false, false},
        {"moved in the smaller frame", true, true, false},
        {"opened on the smaller screen the program started on", true, false, true},
        {"moved on the smaller screen the program started on", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen's size as the program takes it when it starts.
        SCREEN_WIDTH = (short)(c.started_small ? kSmaller.x : kFull.x);
        SCREEN_HEIGHT = (short)(c.started_small ? kSmaller.y : kFull.y);
        headless->resize_screen(c.opened_small ? kSmaller : kFull);
        pump();
        ecrire_position_palette(16, kPlaced[0], kPlaced[1], kPlaced[2], kPlaced[3]);
        ASSERT_EQ(pal->ouvrir_palette(16), 1);
        headless->resize_screen(kSmaller);
        pump();
        const platform::Rect pushed = wm->screen_window_rect(pal->win[1]->hwnd);
        ASSERT_TRUE(pushed.right <= kSmaller.x && pushed.bottom <= kSmaller.y) << "pushed onto the smaller screen";
        if (c.moved) pal->win[1]->set_position(kMovedTo[0], kMovedTo[1]);
        pal->fermer_palette(16);
        const platform::Point kept = stored_place(16);
        EXPECT_EQ(kept.x, c.moved ? kMovedTo[0] : kPlaced[0]);
        EXPECT_EQ(kept.y, c.moved ? kMovedTo[1] : kPlaced[1]);
        headless->resize_screen(kFull);
        pump();
        ASSERT_EQ(pal->ouvrir_palette(16), 1);
        const platform::Rect again = wm->screen_window_rect(pal->win[1]->hwnd);
        EXPECT_EQ(again.left, c.moved ? kMovedTo[0] : kPlaced[0]);
        EXPECT_EQ(again.top, c.moved ? kMovedTo[1] : kPlaced[1]);
        pal->fermer_palette(16);
    }
}

// Every tool of the shipped palettes has a cell inside its palette's window, and the lyrics
// tools stand together in the score tools palette: the typing tool, then the verse-height and
// extender tools, each chosen by a click on its cell.
TEST_F(PalettePlacement, EveryShippedToolHasAVisibleCellAndTheLyricsToolsStandTogether)
{
    ouvrir_palettes_partition();
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
        if (!pal->win[s]) continue;
        const Palette_outil* p = pal->find_palette(pal->tid[s]);
        ASSERT_NE(p, nullptr);
        for (short k = 1; k <= p->tot; k++) {
            short x = 0, y = 0;
            EXPECT_EQ(pal->localize_tool(pal->win[s], p->outil[k]->id, &x, &y), 1)
                << p->outil[k]->nom << " of " << p->nom << " has no cell in the window";
        }
    }

    const Palette_outil* score_tools = pal->find_palette(16);
    ASSERT_NE(score_tools, nullptr);
    short lyrics_at = 0;
    for (short k = 1; k <= score_tools->tot; k++)
        if (score_tools->outil[k]->id == tool::Lyrics) lyrics_at = k;
    ASSERT_GT(lyrics_at, 0);
    ASSERT_LE(lyrics_at + 2, score_tools->tot);
    EXPECT_EQ(score_tools->outil[lyrics_at + 1]->id, tool::LyricsSpacingNarrow);
    EXPECT_EQ(score_tools->outil[lyrics_at + 2]->id, tool::LyricsSpacingWide);

    CWindow* window = pal->win[1];
    ASSERT_EQ(pal->is_window_palette(window), 16);
    for (short wanted : {tool::Lyrics, tool::LyricsSpacingNarrow, tool::LyricsSpacingWide, tool::Pointer}) {
        short x = 0, y = 0;
        ASSERT_EQ(pal->localize_tool(window, wanted, &x, &y), 1) << wanted;
        window->find_child(1)->global_to_local(&x, &y);
        Event e;
        e.type = EvPress, e.x = x, e.y = y, e.flags = EvfLeft;
        EXPECT_EQ(pal->dispatch(&e, window), 1) << wanted;
        EXPECT_EQ(pal->tool, wanted) << "the click on its cell chooses it";
    }
}
