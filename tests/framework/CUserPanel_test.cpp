// The drawing surface: line end points, inversion that undoes itself, text modes and measures,
// the origin, polygons, and the buffered paint; a picture of every operation is written for
// a person to look at.
#include "AppFixture.h"
#include "support/TestPaths.h"

#include "framework/CUserPanel.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Panel colours keep red in the low byte: 0x0000FF is red and 0xFF0000 is blue, the reverse of the
// window's pixel store.
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0;

// Gives each test a shown window with a white 320 by 200 panel. The last argument of the drawing
// calls is the mode: 0 draws in the current colour, 1 in white, 2 inverts what is there, and 3 is
// another mode that a second identical call undoes.
class Drawing : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window = new CWindow(WinNormal);
        wm->set_window_rect(window->hwnd, {0, 0, 400, 300});
        window->show();
        up = new CUserPanel(window);
        up->set_rect(0, 0, 320, 200);
        up->show();
        up->fill_rect(0, 0, 320, 200, 1);  // white background
    }
    void TearDown() override
    {
        // The window was made after the base set-up, so it goes before the base tear-down.
        delete window;
        AppFixture::TearDown();
    }
    // Every pixel of the panel, to compare pictures.
    std::vector<int32_t> picture()
    {
        // Row by row, so pixel (x, y) is at index y * 320 + x; the test of what reaches the screen
        // relies on this order.
        std::vector<int32_t> out;
        for (short y = 0; y < 200; y++)
            for (short x = 0; x < 320; x++) out.push_back(up->get_pixel(x, y));
        return out;
    }
    void save(const char* name) { up->get_dc()->write_png(std::string(test_output_dir()) + "/" + name); }

    CWindow* window = nullptr;
    CUserPanel* up = nullptr;
};

TEST_F(Drawing, LinesKeepTheirEndPointRule)
{
    // A vertical line paints both its ends: rows 10 to 20 make 11 pixels. The loop looks one row
    // further on each side.
    up->draw_line(5, 10, 5, 20, 0);
    for (short y = 9; y <= 21; y++) EXPECT_EQ(up->get_pixel(5, y), y >= 10 && y <= 20 ? kBlack : kWhite) << y;
    short x, y;
    up->get_pc(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 20);
    // A horizontal line leaves out its last pixel, so x 5 to 15 paints columns 5 to 14. The
    // current point still moves to 15, the end that was asked for.
    up->draw_line(5, 30, 15, 30, 0);
    for (short i = 4; i <= 16; i++) EXPECT_EQ(up->get_pixel(i, 30), i >= 5 && i <= 14 ? kBlack : kWhite) << i;
    up->get_pc(&x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 30);
    // Upwards, the vertical line also keeps both ends.
    up->draw_line(40, 20, 40, 10, 0);
    EXPECT_EQ(up->get_pixel(40, 10), kBlack);
    EXPECT_EQ(up->get_pixel(40, 20), kBlack);
    EXPECT_EQ(up->get_pixel(40, 9), kWhite);
}

TEST_F(Drawing, InversionUndoesItself)
{
    up->set_color(0x0000FF);
    up->fill_rect(20, 20, 60, 60, 0);
    up->set_font("Arial", 20, FontBold);
    up->go_to(10, 100);
    up->draw_string("Brindlecot", 0);
    const std::vector<int32_t> before = picture();
    // A one-pixel-wide rectangle inverts exactly its column.
    up->fill_rect(30, 10, 31, 70, 2);
    EXPECT_EQ(up->get_pixel(30, 10), kBlack);
    // Inversion flips all 24 colour bits: red 0x0000FF becomes 0xFFFF00 and white becomes black.
    // Column 31 and row 70 are the far edges of the rectangle and stay as they were.
    EXPECT_EQ(up->get_pixel(30, 30), 0xFFFF00);
    EXPECT_EQ(up->get_pixel(31, 30), 0x0000FF);
    EXPECT_EQ(up->get_pixel(30, 70), kWhite);
    up->fill_rect(30, 10, 31, 70, 2);
    EXPECT_EQ(picture(), before);
    for (short mode : {2, 3}) {
        up->fill_rect(10, 10, 50, 50, mode);
        up->fill_rect(10, 10, 50, 50, mode);
        EXPECT_EQ(picture(), before) << mode;
    }
    up->set_color(0x00A000);
    // Each shape is drawn twice with the same arguments, and the second drawing must bring back
    // every pixel of the first picture.
    for (int shape = 0; shape < 3; shape++) {
        if (shape == 0) up->draw_rect(15, 15, 90, 90, 2), up->draw_rect(15, 15, 90, 90, 2);
        if (shape == 1) up->fill_ellipse(15, 15, 90, 90, 2), up->fill_ellipse(15, 15, 90, 90, 2);
        if (shape == 2) up->draw_line(0, 0, 200, 120, 2), up->draw_line(0, 0, 200, 120, 2);
        EXPECT_EQ(picture(), before) << shape;
    }
}

TEST_F(Drawing, InvertedTextRestoresAndOnlyACharacterAdvances)
{
    up->set_font("Arial", 24, 0);
    // A black band behind the text, so that inversion is tried on dark pixels and not just on the
    // white background.
    up->fill_rect(0, 80, 320, 120, 0);
    const std::vector<int32_t> before = picture();
    short x, y;
    up->go_to(10, 110);
    // An inverted string leaves the current point where it was, so the second call below hits the
    // same pixels without another go_to.
    up->draw_string("Inverted", 2);
    up->get_pc(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_NE(picture(), before);
    up->draw_string("Inverted", 2);
    EXPECT_EQ(picture(), before);
    // An inverted character does advance, by its own width. The point has to be set back before
    // the character is drawn again to undo it.
    up->draw_char('W', 2);
    up->get_pc(&x, &y);
    EXPECT_EQ(x, 10 + up->char_width('W'));
    up->go_to(10, 110);
    up->draw_char('W', 2);
    EXPECT_EQ(picture(), before);
    up->go_to(10, 50);
    up->draw_string("ab", 0);
    up->get_pc(&x, &y);
    EXPECT_EQ(x, 10 + up->string_width("ab"));
}

// What a drawing outside a paint changed, as a box of the panel, and whether it is empty.
struct Changed {
    // The bounds start crossed over, so the first changed pixel sets all four through min and max.
    // They are inclusive: one changed pixel gives left == right, and the width is right - left +
    // 1.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    bool empty() const { return right < left; }
};

// Drawn outside a paint, each drawing reaches the screen where it changed pixels, and no more
// than about where: the screen takes what it drew (an italic letter's ink beyond its advance
// and its line included), not the whole panel.
TEST_F(Drawing, DrawingOutsideAPaintShowsWhatItChangedAndLittleMore)
{
    struct Case {
        const char* what;
        std::function<void()> draw;
        bool tight = true;  // a curve is shown as far as the points that shape it
    };
    // Five points as x, y pairs, which is why the polygon calls below pass 5 for ten numbers.
    const int32_t star[] = {100, 40, 130, 150, 60, 80, 150, 80, 70, 150};
    // The cases draw on the same panel one after another and their order matters: the erasing line
    // goes over the thin line before it, and on a white panel it would change nothing and fail the
    // check for an empty change.
    const std::vector<Case> cases = {
        {"thin line", [&] { up->draw_line(40, 30, 90, 60, 0); }},
        {"thick line",
         [&] {
             // The pen width outlasts the call, so it is set back to 1 for the cases that follow.
             up->set_pen_width(7);
             up->draw_line(200, 150, 150, 120, 0);
             up->set_pen_width(1);
         }},
        {"erasing line", [&] { up->draw_line(40, 30, 90, 60, 1); }},
        {"rectangle", [&] { up->draw_rect(10, 10, 60, 40, 0); }},
        {"inverted box", [&] { up->fill_rect(200, 20, 240, 60, 2); }},
        {"filled ellipse", [&] { up->fill_ellipse(120, 100, 170, 140, 0); }},
        {"polygon", [&] { up->fill_poly(5, star, 0); }},
        {"curved polygon", [&] { up->fill_curved_poly(5, star, 2); }, false},
        {"text",
         [&] {
             up->set_font("Arial", 14, 0);
             up->go_to(20, 180);
             up->draw_string("Brindlecot", 0);
         }},
        {"italic letters past their advance",
         [&] {
             // The slanted f and j reach outside their advance widths, so a shown area worked out
             // from the advance alone would cut them off.
             up->set_font("DejaVu Serif", 60, FontItalic);
             up->go_to(150, 120);
             up->draw_string("fj", 0);
         }},
        {"inverted character",
         [&] {
             up->set_font("DejaVu Serif", 60, FontItalic);
             up->go_to(250, 120);
             up->draw_char('f', 2);
         }},
        {"pixel", [&] { up->put_pixel(300, 190, 0xFF0000); }},
    };
    // Presented areas come in screen coordinates; this point is subtracted later to compare them
    // with panel pixels.
    const Point origin = wm->client_to_screen(up->hwnd, {0, 0});
    // Present and throw away what the set-up drew, or the first case would be charged with the
    // whole panel.
    pump();
    headless->take_presented();
    for (const Case& c : cases) {
        const std::vector<int32_t> before = picture();
        c.draw();
        const std::vector<int32_t> after = picture();
        pump();  // the loop's turn presents what waits
        const Rect shown = headless->take_presented().moved(-origin.x, -origin.y);
        Changed changed;
        for (int32_t y = 0; y < 200; y++)
            for (int32_t x = 0; x < 320; x++)
                if (after[y * 320 + x] != before[y * 320 + x]) {
                    changed.left = std::min(changed.left, x);
                    changed.right = std::max(changed.right, x);
                    changed.top = std::min(changed.top, y);
                    changed.bottom = std::max(changed.bottom, y);
                }
        ASSERT_FALSE(changed.empty()) << c.what;
        // Both corners are pixels that changed, so the shown area must contain them, its far edges
        // being one further.
        EXPECT_TRUE(shown.contains({changed.left, changed.top}) && shown.contains({changed.right, changed.bottom}))
            << c.what << ": changed " << changed.left << "," << changed.top << " to " << changed.right << ","
            << changed.bottom << "; shown " << shown.left << "," << shown.top << " to " << shown.right << ","
            << shown.bottom;
        // The smoothing, the pen and a text's line may reach a few pixels further.
        constexpr int32_t kMargin = 8;
        if (!c.tight) continue;
        // The extra 1 is there because the changed bounds are inclusive, and the margin counts on
        // both sides: the inverted box changes 40 columns, so up to 40 + 16 = 56 may be shown.
        EXPECT_LE(shown.width(), changed.right - changed.left + 1 + 2 * kMargin) << c.what;
        EXPECT_LE(shown.height(), changed.bottom - changed.top + 1 + 2 * kMargin) << c.what;
    }
}

TEST_F(Drawing, TextMeasures)
{
    // The ascii calls take the first 100 characters and drop the line breaks among them. Here
    // those 100 hold 3 line feeds and 14 carriage returns, so 83 letters x are measured; the last
    // 50 characters must not count.
    std::string long_text;
    for (int i = 0; i < 150; i++) long_text += (i % 30 == 29) ? '\n' : (i % 7 == 6 ? '\r' : 'x');
    std::string cleaned;
    for (int i = 0; i < 100; i++)
        if (long_text[(size_t)i] != '\r' && long_text[(size_t)i] != '\n') cleaned += long_text[(size_t)i];
    EXPECT_EQ(up->string_width_ascii(long_text.c_str()), up->string_width(cleaned.c_str()));
    up->go_to(0, 20);
    up->draw_string_ascii(long_text.c_str(), 0);
    short x, y;
    up->get_pc(&x, &y);
    // The text started at x 0, so the current point is the drawn width itself, with the same cut
    // and the same dropped characters as in the measure.
    EXPECT_EQ(x, up->string_width(cleaned.c_str()));

    up->set_font("Arial", 10, 0);
    short w = 0, h = 0;
    up->size_text_bloc("first\rsecond line", 1, &w, &h);
    EXPECT_EQ(h, 42);
    // A carriage return splits the block into lines, and the width is that of the widest one.
    EXPECT_EQ(w, up->string_width("second line"));
    CFont nine;
    nine.set_size(9);
    EXPECT_EQ(up->set_font(&nine, 1.5f), 1);
    // The scaled size is cut to a whole number: 9 * 1.5 = 13.5 gives 13.
    EXPECT_EQ(up->get_font()->get_size(), 13);
    EXPECT_GT(up->get_font_ascent(), 0);
    EXPECT_EQ(up->get_resolution_x(), 2.8346f);
}

// The lowest row holding a dark pixel, or -1.
short lowest_ink(CUserPanel* up)
{
    // Searching from the bottom row up makes the first hit the lowest one. Only pure black counts,
    // so grey pixels from smoothed edges are passed over.
    for (short y = 199; y >= 0; y--)
        for (short x = 0; x < 320; x++)
            if (up->get_pixel(x, y) == kBlack) return y;
    return -1;
}

TEST_F(Drawing, AfterATextBlockTextsStandOnTheCurrentPoint)
{
    up->set_font("Arial", 20, 0);
    up->go_to(10, 100);
    up->draw_string("H", 0);
    EXPECT_EQ(lowest_ink(up), 99);  // on the baseline
    // Wipe out the first H, or its foot on row 99 would be found again below the second one.
    up->fill_rect(0, 0, 320, 200, 1);
    // Even an empty block changes how later text is placed: the current point then marks the
    // bottom of the line, descent included, and no longer the baseline. With a descent of 4, the H
    // would end on row 95 instead of 99.
    up->draw_text_bloc("", 1, 0, 0, 10, 10);
    up->go_to(10, 100);
    up->draw_string("H", 0);
    EXPECT_EQ(lowest_ink(up), 99 - up->get_font_descent());
}

TEST_F(Drawing, TheOriginShiftsEverything)
{
    up->set_origin(100, 50);
    // The current point is kept relative to the origin, so it reads back as 0, 0 and not as 100,
    // 50.
    up->go_to(0, 0);
    short x, y;
    up->get_pc(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    up->draw_rect(0, 0, 10, 10, 0);
    // Pixels are read relative to the origin too, so it goes back to 0 before the panel positions
    // are checked. The 10 by 10 outline should cover columns 100 to 109 and rows 50 to 59 and
    // leave its inside white.
    up->set_origin(0, 0);
    EXPECT_EQ(up->get_pixel(100, 50), kBlack);
    EXPECT_EQ(up->get_pixel(109, 59), kBlack);
    EXPECT_EQ(up->get_pixel(110, 50), kWhite);
    EXPECT_EQ(up->get_pixel(99, 50), kWhite);
    EXPECT_EQ(up->get_pixel(104, 54), kWhite);
    up->set_clip_rect(0, 0, 50, 50);
    EXPECT_EQ(up->rectangle_visible(40, 40, 60, 60), 1);
    // The clip's far edges are outside it, so a rectangle starting at 50, 50 only touches the clip
    // and does not count as visible.
    EXPECT_EQ(up->rectangle_visible(50, 50, 60, 60), 0);
    up->fill_rect(0, 0, 100, 100, 0);
    EXPECT_EQ(up->get_pixel(49, 49), kBlack);
    EXPECT_EQ(up->get_pixel(50, 50), kWhite);
}

TEST_F(Drawing, PolygonsLeaveTheCallersPoints)
{
    up->set_origin(20, 20);
    int32_t points[] = {0, 0, 60, 0, 30, 40};
    const std::vector<int32_t> copy(points, points + 6);
    // The origin has to be added to a copy of the points. If it were added in place, the outline
    // drawn next from the same array would be shifted twice.
    up->fill_poly(3, points, 0);
    up->draw_poly(3, points, 0);
    EXPECT_EQ(std::vector<int32_t>(points, points + 6), copy);
    // Relative to the origin, row 10 of the triangle runs from about x 8 to 52, so 30 is well
    // inside. Without the origin this pixel would lie above the triangle, whose top edge is on
    // panel row 20.
    EXPECT_EQ(up->get_pixel(30, 10), kBlack);
}

TEST_F(Drawing, APictureOfEveryOperation)
{
    // Pen width, brush and colour stay set from one call to the next, so each is changed back
    // before a shape that should not have it.
    up->set_color(0x000000);
    up->draw_line(10, 10, 100, 40, 0);
    up->set_pen_width(3);
    up->set_color(0x0000C0);
    up->draw_rect(10, 50, 80, 90, 0);
    up->set_pen_width(1);
    up->set_color(0x00A000);
    up->set_brush(1);
    up->fill_rect(90, 50, 160, 90, 0);
    up->set_brush(0);
    up->set_color(0xC00000);
    up->fill_ellipse(170, 50, 240, 90, 0);
    up->draw_ellipse(250, 50, 310, 90, 0);
    up->set_color(0x000000);
    up->draw_dotted_rect(10, 100, 150, 140, 4, 0);
    int32_t star[] = {200, 100, 215, 140, 180, 115, 220, 115, 185, 140};
    up->set_color(0x808000);
    up->fill_poly(5, star, 0);
    up->set_color(0x000000);
    up->set_font("Times New Roman", 16, FontItalic);
    up->draw_text_bloc("Left\rsecond", 1, 10, 150, 90, 45);
    up->draw_text_bloc("Centre\rsecond", 3, 110, 150, 90, 45);
    up->draw_text_bloc("Right\rsecond", 2, 220, 150, 90, 45);
    up->fill_rect(10, 150, 300, 195, 3);
    save("framework_drawing_surface.png");
    // The one check made here is that the pixel just before the first line's start stays white;
    // the rest is judged from the saved picture.
    EXPECT_EQ(up->get_pixel(9, 9), 0xFFFFFF);
}

TEST_F(Drawing, ACrossHatchLastsUntilTheNextColour)
{
    // Count of the panel's white pixels inside (x1, y1)-(x2, y2), far edges out.
    auto whites = [this](short x1, short y1, short x2, short y2) {
        int n = 0;
        for (short y = y1; y < y2; y++)
            for (short x = x1; x < x2; x++) n += up->get_pixel(x, y) == kWhite;
        return n;
    };
    up->set_color(0x0000C0);
    up->set_brush(1);
    up->fill_rect(10, 10, 50, 50, 0);
    EXPECT_EQ(up->get_pixel(10, 30), 0x0000C0);  // the one-pixel outline
    // The inside is 38 by 38, or 1444 pixels, and more than half of them, over 722, must stay
    // white between the hatch lines.
    EXPECT_GT(whites(11, 11, 49, 49), 38 * 38 / 2);  // hatched inside
    up->set_pen_width(2);  // a new pen keeps the brush
    up->fill_rect(60, 10, 100, 50, 0);
    EXPECT_GT(whites(61, 11, 99, 49), 38 * 38 / 2);
    up->set_color(0x00A000);  // a new colour brings a solid brush
    up->fill_rect(110, 10, 150, 50, 0);
    // A solid fill leaves none of the 40 * 40 = 1600 pixels white, so this fails if the hatch
    // outlives the colour change.
    EXPECT_EQ(whites(110, 10, 150, 50), 0);
    EXPECT_EQ(up->get_pixel(130, 30), 0x00A000);
}

TEST_F(Drawing, DottedRectanglesAlternateDashesAndGaps)
{
    up->draw_dotted_rect(10, 20, 30, 40, 4, 0);
    // Top and bottom: dashes of 4 pixels every 8 from x 10, the last one cut at x 30 (left
    // out, as a line's last pixel); the sides: dashes of 5 pixels (both ends of a vertical
    // line are drawn) every 8 from y 20, the last one reaching y 40.
    for (short x = 11; x < 30; x++) {
        // Dashes cover columns 10 to 13, 18 to 21 and 26 to 29.
        const bool dash = (x - 10) % 8 < 4;
        EXPECT_EQ(up->get_pixel(x, 20), dash ? kBlack : kWhite) << x;
        EXPECT_EQ(up->get_pixel(x, 40), dash ? kBlack : kWhite) << x;
    }
    EXPECT_EQ(up->get_pixel(31, 20), kWhite);
    for (short y = 20; y <= 40; y++) {
        // Here the remainder 4 still belongs to the dash, unlike above: rows 20 to 24, 28 to 32
        // and 36 to 40.
        const bool dash = (y - 20) % 8 <= 4;
        EXPECT_EQ(up->get_pixel(10, y), dash ? kBlack : kWhite) << y;
        EXPECT_EQ(up->get_pixel(30, y), dash ? kBlack : kWhite) << y;
    }
    EXPECT_EQ(up->get_pixel(10, 41), kWhite);
    // A dash of 0 or less would never advance: the outline is drawn whole instead.
    for (short dash : {0, -3}) {
        // Clean the panel for each value, or the outline left by dash 0 would satisfy the checks
        // for dash -3.
        up->fill_rect(0, 0, 320, 200, 1);
        up->draw_dotted_rect(50, 60, 70, 80, dash, 0);
        for (short i = 0; i <= 20; i++) {
            EXPECT_EQ(up->get_pixel((short)(50 + i), 60), kBlack) << dash << " " << i;
            EXPECT_EQ(up->get_pixel(70, (short)(60 + i)), kBlack) << dash << " " << i;
        }
        // These two pixels lie where a dash of -3 would run if it were followed backwards from the
        // corner: to the left of x 50 and above y 60.
        EXPECT_EQ(up->get_pixel(48, 60), kWhite) << dash;  // nothing outside the box
        EXPECT_EQ(up->get_pixel(50, 57), kWhite) << dash;
    }
}

short g_paints = 0;
// Paints a blue box and counts its calls. It is a plain function with no access to the fixture, so
// the count is kept in a global that the test sets to 0 first. The cast holds because the tests
// install it on a CUserPanel.
short paint_handler(CPanel* panel, Event* e)
{
    if (e->type != EvPaint) return 0;
    g_paints++;
    CUserPanel* up = static_cast<CUserPanel*>(panel);
    EXPECT_EQ(up->get_color(), 0xFFFFFF);  // every buffered paint starts white
    up->set_color(0xFF0000);
    up->fill_rect(10, 10, 60, 40, 0);
    return 1;
}

TEST_F(Drawing, ABufferedPaintReachesTheWindowWhole)
{
    up->set_color(0x00FF00);
    up->fill_rect(0, 0, 320, 200, 0);  // green: the buffer must cover it with white
    up->offscreen_redraw(1);
    up->event_handler = paint_handler;
    g_paints = 0;
    // Marking the panel dirty and then updating it must lead to exactly one paint.
    up->dirty(1);
    up->update();
    EXPECT_EQ(g_paints, 1);
    EXPECT_EQ(up->get_pixel(20, 20), 0xFF0000);
    EXPECT_EQ(up->get_pixel(100, 100), 0xFFFFFF);
    // Looks at the window's own pixels as well, to show that the buffer was copied there. The mask
    // leaves out the top byte, which is not part of the colour.
    const PixelBuffer pb = wm->pixels(up->hwnd);
    EXPECT_EQ(pb.row(20)[20] & 0xFFFFFF, 0x0000FFu);  // 0xRRGGBB in the store: blue
    up->offscreen_redraw(0);
    // Switching buffering off must also let go of the bitmap.
    EXPECT_EQ(up->offscreen_bmp, nullptr);
}

short g_fill_everything = 0;
short fill_handler(CPanel* panel, Event* e)
{
    if (e->type != EvPaint) return 0;
    CUserPanel* up = static_cast<CUserPanel*>(panel);
    // The test turns the filling on and off between paints, so that one handler can first dirty
    // the whole window and then draw nothing.
    if (g_fill_everything) {
        up->set_color(0x0000FF);
        // Large enough to cover the panel wherever the origin is: with origin 60 it spans -940 to
        // 1059 in panel coordinates.
        up->fill_rect(-1000, -1000, 1000, 1000, 0);
    }
    return 1;
}

TEST_F(Drawing, EveryBufferedPaintStartsWhiteWhateverTheOrigin)
{
    up->offscreen_redraw(1);
    up->event_handler = fill_handler;
    // Taken once and read after every paint below, so it must be a view of the window's live
    // pixels and not a copy.
    const PixelBuffer pb = wm->pixels(up->hwnd);
    for (short origin : {-50, 0, 60}) {
        up->set_origin(origin, origin);
        g_fill_everything = 1;
        up->dirty(1);
        up->update();
        ASSERT_EQ(pb.row(100)[300] & 0xFFFFFF, 0xFF0000u) << origin;  // red everywhere
        g_fill_everything = 0;  // the next paint draws nothing: the window is white again
        up->dirty(1);
        up->update();
        // The samples include the edges, where a white fill moved along with the origin would fall
        // short: with origin 60 it would miss x 0 and 30, and with -50 it would end at 270 and
        // miss 300 and 319.
        for (int32_t y : {0, 100, 199})
            for (int32_t x : {0, 30, 160, 300, 319})
                EXPECT_EQ(pb.row(y)[x] & 0xFFFFFF, 0xFFFFFFu) << origin << " " << x << "," << y;
    }
    up->set_origin(0, 0);
    up->offscreen_redraw(0);
}

TEST(DrawingWithoutWindow, ASurfaceWithoutParentMeasuresAndDraws)
{
    // With a null parent the panel has no window handle but still has a surface of its own, so
    // measuring, drawing and reading pixels all work.
    CUserPanel scratch(nullptr);
    EXPECT_EQ(scratch.hwnd, 0u);
    scratch.set_font("Arial", 30, 0);
    EXPECT_GT(scratch.string_width("Wide"), scratch.string_width("i"));
    scratch.fill_rect(0, 0, 10, 10, 0);
    EXPECT_EQ(scratch.get_pixel(5, 5), 0);
    // NO_PARENT, unlike a null parent, gives no drawing context at all. Drawing calls must then do
    // nothing, and get_pixel answers -1, which no 24-bit colour can equal.
    CUserPanel printer(NO_PARENT);
    EXPECT_EQ(printer.get_dc(), nullptr);
    printer.fill_rect(0, 0, 10, 10, 0);  // nothing to draw on: nothing happens
    EXPECT_EQ(printer.get_pixel(5, 5), -1);
}

}  // namespace
