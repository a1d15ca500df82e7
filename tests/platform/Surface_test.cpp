#include "platform/Surface.h"

#include "platform/DrawingTestSupport.h"

#include <cairo-script.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using drawing_test::count_differences;
using drawing_test::ink_box;
using platform::Box;
using platform::Brush;
using platform::Paint;
using platform::Pen;
using platform::Surface;
using platform::Vertex;

namespace {

const int32_t kWhite = 0xFFFFFF;
const int32_t kBlack = 0;
const int32_t kRed = 0x0000FF;  // 0x00BBGGRR

std::unique_ptr<Surface> white(int32_t w = 80, int32_t h = 60)
{
    std::unique_ptr<Surface> s = Surface::create_image(w, h);
    EXPECT_NE(s, nullptr);
    return s;
}

int count_ink(const Surface& s)
{
    int n = 0;
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x)
            if (s.pixel(x, y) != kWhite) ++n;
    return n;
}

// A busy picture: coloured stripes, a gradient and antialiased text, so that an inversion that
// is off by one level anywhere shows.
std::unique_ptr<Surface> busy_picture()
{
    std::unique_ptr<Surface> s = white(120, 80);
    for (int32_t x = 0; x < 120; ++x)
        s->fill({x, 0, x + 1, 80}, (x * 2) | ((255 - x * 2) << 8) | ((x * 37 % 256) << 16));
    s->set_font(platform::Font::create({"Arial", 18, 0, 0}));
    s->set_text_color(0x204080);
    s->draw_text(4, 40, "Brindlecot");
    return s;
}

}  // namespace

TEST(Surface, LinesLeaveOutTheirLastPixelExceptVerticalOnes)
{
    struct Case {
        Vertex from, to;
        Box ink;
        int pixels;
    };
    const Case cases[] = {
        {{5, 10}, {5, 20}, {5, 10, 6, 21}, 11},  // vertical: both ends
        {{5, 20}, {5, 10}, {5, 10, 6, 21}, 11},  // drawn upwards
        {{5, 10}, {15, 10}, {5, 10, 15, 11}, 10},  // horizontal: x = 5 to 14
        {{15, 10}, {5, 10}, {6, 10, 16, 11}, 10},  // leftwards: x = 15 down to 6
        {{0, 0}, {10, 10}, {0, 0, 10, 10}, 10},  // diagonal: (0,0) to (9,9)
        {{2, 3}, {22, 13}, {2, 3, 22, 13}, 20},  // shallow: one pixel per column
    };
    for (const Case& c : cases) {
        std::unique_ptr<Surface> s = white();
        s->draw_line(c.from.x, c.from.y, c.to.x, c.to.y);
        EXPECT_EQ(ink_box(*s), c.ink) << c.from.x << "," << c.from.y;
        EXPECT_EQ(count_ink(*s), c.pixels) << c.from.x << "," << c.from.y;
        EXPECT_EQ(s->position(), c.to);
    }
}

TEST(Surface, LineToMovesThePenAndKeepsToThePenColourAndWidth)
{
    std::unique_ptr<Surface> s = white();
    s->set_pen({kRed, 1, Pen::Style::solid});
    s->move_to(10, 10);
    s->line_to(30, 10);
    s->line_to(30, 30);
    EXPECT_EQ(s->position(), (Vertex{30, 30}));
    EXPECT_EQ(s->pixel(10, 10), kRed);
    EXPECT_EQ(s->pixel(30, 10), kRed);  // drawn by the second line
    EXPECT_EQ(s->pixel(30, 30), kWhite);

    std::unique_ptr<Surface> wide = white();
    wide->set_pen({kBlack, 3, Pen::Style::solid});
    wide->draw_line(10, 20, 50, 20);
    Box ink = ink_box(*wide);
    EXPECT_EQ(ink.bottom - ink.top, 3);

    std::unique_ptr<Surface> none = white();
    none->set_pen({kBlack, 1, Pen::Style::none});
    none->draw_line(0, 0, 40, 40);
    EXPECT_EQ(count_ink(*none), 0);
}

TEST(Surface, ShapesKeepInsideTheirBox)
{
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
        Box box;
    };
    const Box box{10, 8, 61, 39};
    const Case cases[] = {
        {"rectangle", [&](Surface& s) { s.rectangle(box); }, box},
        {"reversed corners",
         [&](Surface& s) {
             s.rectangle({61, 39, 10, 8});
         },
         box},
        {"ellipse", [&](Surface& s) { s.ellipse(box); }, box},
        {"round rect", [&](Surface& s) { s.round_rect(box, 12, 12); }, box},
        {"wide pen",
         [&](Surface& s) {
             s.set_pen({kBlack, 4, Pen::Style::solid});
             s.rectangle(box);
         },
         box},
        {"one pixel",
         [&](Surface& s) {
             s.rectangle({5, 5, 6, 6});
         },
         Box{5, 5, 6, 6}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Surface> s = white();
        c.draw(*s);
        EXPECT_EQ(ink_box(*s), c.box) << c.name;
    }
}

TEST(Surface, RectangleOutlinesTheBoxAndFillsWithTheBrush)
{
    std::unique_ptr<Surface> s = white(200, 100);
    s->set_brush({kWhite, Brush::Kind::none});
    s->rectangle({100, 50, 110, 60});
    EXPECT_EQ(s->pixel(100, 50), kBlack);
    EXPECT_EQ(s->pixel(109, 59), kBlack);
    EXPECT_EQ(s->pixel(105, 55), kWhite);  // hollow
    EXPECT_EQ(s->pixel(110, 55), kWhite);
    EXPECT_EQ(count_ink(*s), 36);

    s->set_brush({kRed, Brush::Kind::solid});
    s->ellipse({20, 20, 61, 41});
    EXPECT_EQ(s->pixel(40, 30), kRed);  // inside
    EXPECT_EQ(s->pixel(20, 30), kBlack);  // the outline at the leftmost column
    EXPECT_EQ(s->pixel(21, 21), kWhite);  // the box's corner is outside the ellipse

    s->set_brush({kRed, Brush::Kind::cross_hatch});
    s->set_pen({kBlack, 1, Pen::Style::none});
    s->rectangle({120, 10, 160, 50});
    int red = 0, blank = 0;
    for (int32_t y = 10; y < 50; ++y)
        for (int32_t x = 120; x < 160; ++x) (s->pixel(x, y) == kRed ? red : blank)++;
    EXPECT_EQ(red, 40 * 5 + 40 * 5 - 25);  // five lines each way, crossing 25 times
    EXPECT_EQ(blank, 1600 - red);
}

// A box filled with the colour of its solid outline is only filled: its pixels are those of the
// box filled in that colour, normal or inverting, for boxes from one pixel up and pens up to the
// box's size.
TEST(Surface, BoxFilledInItsOutlineColourIsTheFilledBox)
{
    struct Case {
        Box box;
        int32_t pen_width;
    };
    const Case cases[] = {
        {{5, 5, 6, 6}, 1},     {{10, 8, 61, 39}, 1}, {{10, 8, 61, 39}, 4},
        {{20, 20, 22, 50}, 2}, {{3, 40, 70, 43}, 3}, {{61, 39, 10, 8}, 1},
    };
    for (Paint paint : {Paint::normal, Paint::invert})
        for (const Case& c : cases) {
            std::unique_ptr<Surface> shape = busy_picture();
            std::unique_ptr<Surface> filled = busy_picture();
            shape->set_paint(paint);
            shape->set_pen({kRed, c.pen_width, Pen::Style::solid});
            shape->set_brush({kRed, Brush::Kind::solid});
            shape->rectangle(c.box);
            if (paint == Paint::normal)
                filled->fill(c.box, kRed);
            else
                filled->invert(c.box);
            EXPECT_EQ(count_differences(*shape, *filled), 0)
                << "box " << c.box.left << "," << c.box.top << " pen " << c.pen_width
                << (paint == Paint::invert ? ", inverting" : "");
        }
}

TEST(Surface, PolygonsCurvesAndArcs)
{
    std::unique_ptr<Surface> s = white(100, 100);
    std::vector<Vertex> triangle{{10, 10}, {50, 10}, {10, 50}};
    s->set_brush({kRed, Brush::Kind::solid});
    s->polygon(triangle.data(), 3);
    EXPECT_EQ(ink_box(*s), (Box{10, 10, 51, 51}));
    EXPECT_EQ(s->pixel(20, 20), kRed);
    EXPECT_EQ(s->pixel(45, 45), kWhite);

    std::unique_ptr<Surface> c = white(100, 100);
    std::vector<Vertex> curve{{10, 90}, {10, 10}, {90, 10}, {90, 90}};
    c->bezier(curve.data(), 4);
    Box ink = ink_box(*c);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 91);
    EXPECT_GE(ink.bottom, 90);
    EXPECT_GT(ink.top, 20);  // a curve stays inside its control points' hull

    std::unique_ptr<Surface> a = white(100, 100);
    a->arc({10, 10, 91, 91}, 0, 90);  // the upper right quarter
    ink = ink_box(*a);
    EXPECT_EQ(ink.right, 91);
    EXPECT_EQ(ink.top, 10);
    EXPECT_GE(ink.left, 49);
    EXPECT_LE(ink.bottom, 52);
}

TEST(Surface, ClipKeepsEveryOperationInsideItsBox)
{
    std::unique_ptr<Surface> s = white();
    s->set_clip({10, 10, 20, 30});
    s->fill({0, 0, 80, 60}, kRed);
    s->draw_line(0, 40, 79, 0);
    s->set_pixel(5, 5, kBlack);
    s->draw_text(0, 40, "WWWWWWWWWW");
    EXPECT_EQ(ink_box(*s), (Box{10, 10, 20, 30}));
    EXPECT_TRUE(s->clip_touches({15, 25, 40, 50}));
    EXPECT_FALSE(s->clip_touches({20, 10, 40, 50}));  // starts at the excluded right edge

    s->reset_clip();
    s->fill({0, 0, 80, 60}, kRed);
    EXPECT_EQ(s->pixel(0, 0), kRed);
}

TEST(Surface, InvertingTwiceRestoresEveryPixel)
{
    Vertex star[] = {{60, 5}, {75, 70}, {10, 25}, {110, 25}, {45, 70}};
    Vertex curve[] = {{5, 70}, {30, 0}, {90, 100}, {115, 10}};
    struct Case {
        const char* name;
        std::function<void(Surface&)> draw;
    };
    const Case cases[] = {
        {"line", [](Surface& s) { s.draw_line(3, 70, 117, 4); }},
        {"wide dashed line",
         [](Surface& s) {
             s.set_pen({kBlack, 3, Pen::Style::dash});
             s.draw_line(0, 30, 119, 50);
         }},
        {"rectangle",
         [](Surface& s) {
             s.rectangle({10, 10, 70, 50});
         }},
        {"hatched rectangle",
         [](Surface& s) {
             s.set_brush({kRed, Brush::Kind::cross_hatch});
             s.rectangle({10, 10, 70, 50});
         }},
        {"ellipse",
         [](Surface& s) {
             s.ellipse({20, 5, 100, 75});
         }},
        {"round rect",
         [](Surface& s) {
             s.set_pen({kBlack, 2, Pen::Style::solid});
             s.round_rect({5, 5, 115, 75}, 20, 30);
         }},
        {"self-crossing polygon", [&](Surface& s) { s.polygon(star, 5); }},
        {"curve", [&](Surface& s) { s.bezier(curve, 4); }},
        {"arc",
         [](Surface& s) {
             s.arc({10, 10, 110, 70}, 30, 250);
         }},
        {"text",
         [](Surface& s) {
             s.set_font(platform::Font::create({"Times New Roman", 30, 2, 0}));
             s.draw_text(5, 50, "Ave \xBF");
         }},
        {"filled box",
         [](Surface& s) {
             s.fill({3, 3, 50, 50}, kRed);
         }},
        {"one column",
         [](Surface& s) {
             s.invert({40, 0, 41, 80});
         }},
    };
    std::unique_ptr<Surface> original = busy_picture();
    for (const Case& c : cases) {
        std::unique_ptr<Surface> s = busy_picture();
        s->set_paint(Paint::invert);
        c.draw(*s);
        EXPECT_GT(count_differences(*s, *original), 0) << c.name;
        if (std::string(c.name) == "text") s->write_png(drawing_test::output_file("surface-inverted-text.png"));
        c.draw(*s);
        EXPECT_EQ(count_differences(*s, *original), 0) << c.name;
    }
}

TEST(Surface, InvertingAOnePixelColumnChangesExactlyThatColumn)
{
    std::unique_ptr<Surface> s = busy_picture();
    std::unique_ptr<Surface> original = busy_picture();
    s->invert({40, 10, 41, 50});
    for (int32_t y = 0; y < s->height(); ++y)
        for (int32_t x = 0; x < s->width(); ++x) {
            bool inside = x == 40 && y >= 10 && y < 50;
            int32_t expected = inside ? original->pixel(x, y) ^ 0xFFFFFF : original->pixel(x, y);
            ASSERT_EQ(s->pixel(x, y), expected) << x << "," << y;
        }
}

TEST(Surface, PixelsReadBackAsProgramColours)
{
    std::unique_ptr<Surface> s = white();
    s->set_pixel(3, 4, 0x123456);
    EXPECT_EQ(s->pixel(3, 4), 0x123456);
    EXPECT_EQ(s->pixel(4, 4), kWhite);
    EXPECT_EQ(s->pixel(-1, 0), -1);
    EXPECT_EQ(s->pixel(80, 0), -1);
    s->set_pixel(80, 0, kBlack);  // outside: ignored
    s->set_clip({10, 10, 20, 20});
    s->set_pixel(3, 4, kBlack);
    EXPECT_EQ(s->pixel(3, 4), 0x123456);
}

TEST(Surface, DrawsIntoExternalPixelMemory)
{
    const int32_t w = 30, h = 20, stride = 32 * 4;
    std::vector<uint32_t> memory(stride / 4 * h, 0xFFFFFFFFu);
    std::unique_ptr<Surface> s = Surface::over_pixels(memory.data(), w, h, stride);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind(), Surface::Kind::pixels);
    s->fill({2, 3, 5, 6}, kRed);
    s->flush();
    EXPECT_EQ(memory[3 * 32 + 2] & 0xFFFFFF, 0xFF0000u);  // native 0xAARRGGBB
    EXPECT_EQ(memory[3 * 32 + 5] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(memory[30], 0xFFFFFFFFu);  // the row's padding is left alone
    s->draw_text(1, 15, "Opaque");  // antialiased glyphs and inverted shapes keep it opaque
    s->set_paint(Paint::invert);
    s->ellipse({0, 0, 30, 20});
    s->flush();
    for (uint32_t p : memory) ASSERT_EQ(p >> 24, 0xFFu);
    memory[10 * 32 + 10] = 0xFF00FF00u;  // written by its owner
    EXPECT_EQ(s->pixel(10, 10), 0x00FF00);

    EXPECT_EQ(Surface::over_pixels(memory.data(), w, h, 16), nullptr);  // stride too short
    EXPECT_EQ(Surface::over_pixels(nullptr, w, h, stride), nullptr);
}

TEST(Surface, CopiesBetweenSurfaces)
{
    std::unique_ptr<Surface> source = busy_picture();
    std::unique_ptr<Surface> target = white(60, 40);
    target->copy(*source, {30, 20, 70, 50}, 10, 5);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(target->pixel(10 + x, 5 + y), source->pixel(30 + x, 20 + y)) << x << "," << y;
    EXPECT_EQ(target->pixel(9, 5), kWhite);
    EXPECT_EQ(target->pixel(50, 5), kWhite);

    target->copy(*source, {30, 20, 70, 50}, 10, 5, platform::CopyMode::inverted);
    EXPECT_EQ(target->pixel(12, 7), source->pixel(32, 22) ^ 0xFFFFFF);

    // Within one surface, as when scrolling: the areas overlap.
    std::unique_ptr<Surface> scrolled = busy_picture();
    scrolled->copy(*scrolled, {0, 0, 100, 80}, 20, 0);
    for (int32_t x = 0; x < 100; x += 7) ASSERT_EQ(scrolled->pixel(x + 20, 40), source->pixel(x, 40)) << x;
}

TEST(Surface, RecordingReplaysOntoAnotherSurface)
{
    std::unique_ptr<Surface> recording = Surface::create_recording(80, 60);
    std::unique_ptr<Surface> direct = white();
    for (Surface* s : {recording.get(), direct.get()}) {
        s->set_brush({kRed, Brush::Kind::solid});
        s->ellipse({5, 5, 60, 50});
        s->draw_line(0, 59, 79, 0);
        s->draw_text(10, 30, "Rec");
    }
    EXPECT_EQ(recording->pixel(10, 10), -1);  // no pixels of its own
    std::unique_ptr<Surface> replayed = white();
    replayed->copy(*recording, {0, 0, 80, 60}, 0, 0);
    EXPECT_EQ(count_differences(*replayed, *direct), 0);
    EXPECT_TRUE(recording->write_png(drawing_test::output_file("surface-recording.png")));
}

TEST(Surface, WritesASampleOfEveryShape)
{
    std::unique_ptr<Surface> s = white(320, 200);
    s->set_pen({0x800000, 1, Pen::Style::solid});
    s->set_brush({0x80FFFF, Brush::Kind::solid});
    s->rectangle({10, 10, 70, 50});
    s->ellipse({80, 10, 150, 50});
    s->round_rect({160, 10, 230, 50}, 16, 16);
    s->set_brush({0x008000, Brush::Kind::cross_hatch});
    s->rectangle({240, 10, 310, 50});
    Vertex poly[] = {{10, 120}, {40, 60}, {70, 120}, {40, 100}};
    s->set_brush({0xFF8080, Brush::Kind::solid});
    s->polygon(poly, 4);
    s->set_pen({0x0000C0, 3, Pen::Style::solid});
    Vertex curve[] = {{80, 120}, {100, 40}, {140, 160}, {160, 70}};
    s->bezier(curve, 4);
    s->arc({170, 60, 240, 120}, 45, 270);
    s->set_pen({kBlack, 1, Pen::Style::dash});
    s->draw_line(250, 60, 310, 120);
    s->set_pen({kBlack, 1, Pen::Style::dot});
    s->draw_line(250, 120, 310, 60);
    s->set_font(platform::Font::create({"Arial", 16, platform::kFontUnderline, 0}));
    s->draw_text(10, 150, "Arial 16 soulign\xE9");
    s->set_font(platform::Font::create({"Times New Roman", 20, platform::kFontBold | platform::kFontItalic, 0}));
    s->set_text_color(0x802000);
    s->draw_text(310, 185, "Times gras italique", platform::TextAlign::right_baseline);
    s->set_paint(Paint::invert);
    s->fill({0, 130, 320, 160}, kBlack);
    EXPECT_TRUE(s->write_png(drawing_test::output_file("surface-shapes.png")));
}

TEST(Surface, WindowSurfaceFollowsItsBackingStoreAndKeepsItsState)
{
    std::vector<uint32_t> small(20 * 10, 0xFFFFFFFFu), large(40 * 30, 0xFFFFFFFFu);
    std::unique_ptr<Surface> s = Surface::over_pixels(small.data(), 20, 10, 20 * 4);
    ASSERT_NE(s, nullptr);
    s->set_pen({kRed, 1, Pen::Style::solid});
    s->move_to(2, 25);
    s->set_clip({0, 0, 5, 5});
    ASSERT_TRUE(s->retarget(large.data(), 40, 30, 40 * 4));
    EXPECT_EQ(s->width(), 40);
    EXPECT_EQ(s->clip(), (Box{0, 0, 40, 30}));
    s->line_to(30, 25);  // from the kept pen position, in the kept colour
    s->flush();
    EXPECT_EQ(large[25 * 40 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_FALSE(s->retarget(large.data(), 40, 30, 8));
    EXPECT_FALSE(white()->retarget(large.data(), 40, 30, 40 * 4));  // not a window's surface
}

TEST(Surface, PicturesFromMemoryAreDrawnAtTheirOwnSize)
{
    const int32_t picture[] = {kRed, kBlack, kBlack, 0x00FF00, 0x00FF00, kRed};  // 3 x 2
    std::unique_ptr<Surface> s = white(20, 20);
    s->draw_pixels(5, 7, picture, 3, 2);
    EXPECT_EQ(s->pixel(5, 7), kRed);
    EXPECT_EQ(s->pixel(6, 7), kBlack);
    EXPECT_EQ(s->pixel(7, 8), kRed);
    EXPECT_EQ(s->pixel(5, 8), 0x00FF00);
    EXPECT_EQ(ink_box(*s), (Box{5, 7, 8, 9}));
}

namespace {

// The drawing a printed page and a picture both get: runs of black boxes and one-pixel lines,
// a red box over them, a text, a red box over the text and a clipped black box.
void draw_runs(Surface& s)
{
    for (int32_t i = 0; i < 20; ++i) s.fill({2 + 3 * i, 4, 4 + 3 * i, 30}, kBlack);
    s.set_pen({kBlack, 1, Pen::Style::solid});
    for (int32_t i = 0; i < 10; ++i) s.draw_line(0, 32 + 2 * i, 70, 32 + 2 * i);
    for (int32_t i = 0; i < 10; ++i) s.draw_line(72 + 2 * i, 5, 72 + 2 * i, 50);
    s.set_pen({kRed, 1, Pen::Style::solid});
    s.set_brush({kRed, Brush::Kind::solid});
    s.rectangle({10, 10, 40, 20});
    s.set_font(platform::Font::create({"Arial", 14, 0, 0}));
    s.set_text_color(kBlack);
    s.draw_text(5, 58, "Ab");
    s.fill({12, 50, 40, 56}, kRed);
    s.set_clip({0, 0, 40, 60});
    s.fill({30, 0, 50, 8}, kBlack);
    s.reset_clip();
}

}  // namespace

// A printed page hands its backend one fill for a run of solid boxes and straight one-pixel lines
// of one colour (the PDF backend weighs each operation against all those before it), and paints
// what a picture gets from the same drawing: colours, texts and clips keep their order.
TEST(Surface, APrintedPageFillsARunOfBoxesOfOneColourAtOnce)
{
    const int32_t w = 100, h = 60;
    cairo_surface_t* paper = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_t* observer = cairo_surface_create_observer(paper, CAIRO_SURFACE_OBSERVER_NORMAL);
    int fills = 0;
    cairo_surface_observer_add_fill_callback(
        observer, [](cairo_surface_t*, cairo_surface_t*, void* data) { ++*static_cast<int*>(data); }, &fills);
    cairo_t* cr = cairo_create(observer);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    {
        std::unique_ptr<Surface> page = Surface::over_page(cr, w, h, 1.0);
        ASSERT_NE(page, nullptr);
        draw_runs(*page);
    }
    cairo_destroy(cr);
    cairo_surface_finish(observer);
    EXPECT_LE(fills, 5) << "43 boxes, lines and texts of four runs";

    std::unique_ptr<Surface> picture = white(w, h);
    picture->fill({0, 0, w, h}, kWhite);
    draw_runs(*picture);
    picture->flush();
    cairo_surface_flush(paper);
    const unsigned char* data = cairo_image_surface_get_data(paper);
    const int stride = cairo_image_surface_get_stride(paper);
    int differences = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
            const int32_t rgb = (int32_t)(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
            differences += rgb != picture->pixel(x, y);
        }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(count_ink(*picture), 500);
    cairo_surface_destroy(observer);
    cairo_surface_destroy(paper);
}

namespace {

// A curve as the score draws a tie: short slanted steps and flat steps of one pen, then the
// same in red.
void draw_steps(Surface& s, int32_t color, int32_t y0)
{
    s.set_pen({color, 1, Pen::Style::solid});
    s.move_to(10, y0);
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t x = 10 + 8 * i, y = y0 + (i < 5 ? i : 10 - i) * 2;
        s.line_to(x + 4, y + 2);  // slanted
        s.line_to(x + 8, y + 2);  // flat
    }
}

}  // namespace

// On a printed page the steps of a curve, slanted and flat, go out as one stroke per colour, in
// the order drawn, and every step is still inked; a flat line that does not go on from a curve
// goes out as a thin box, stroked along its length.
TEST(Surface, APrintedPageStrokesTheStepsOfACurveAtOnce)
{
    const int32_t w = 100, h = 60;
    cairo_surface_t* paper = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_t* observer = cairo_surface_create_observer(paper, CAIRO_SURFACE_OBSERVER_NORMAL);
    int fills = 0, strokes = 0;
    auto count = [](cairo_surface_t*, cairo_surface_t*, void* data) { ++*static_cast<int*>(data); };
    cairo_surface_observer_add_fill_callback(observer, count, &fills);
    cairo_surface_observer_add_stroke_callback(observer, count, &strokes);
    cairo_t* cr = cairo_create(observer);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    {
        std::unique_ptr<Surface> page = Surface::over_page(cr, w, h, 1.0);
        ASSERT_NE(page, nullptr);
        draw_steps(*page, 0x000000, 10);
        draw_steps(*page, 0x0000FF, 35);
        page->set_pen({0x000000, 1, Pen::Style::solid});
        page->move_to(10, 57);
        page->line_to(90, 57);
    }
    cairo_destroy(cr);
    cairo_surface_finish(observer);
    EXPECT_EQ(strokes, 3) << "20 slanted and 20 flat steps in two colours, and a flat line on its own";
    EXPECT_EQ(fills, 0) << "a flat line is a thin box, stroked";
    cairo_surface_flush(paper);
    const unsigned char* data = cairo_image_surface_get_data(paper);
    const int stride = cairo_image_surface_get_stride(paper);
    auto inked = [&](int32_t x, int32_t y, bool red) {
        const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return red ? r > 128 && g < 128 && b < 128 : r < 160 && g < 160 && b < 160;
    };
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t x = 10 + 8 * i, dy = (i < 5 ? i : 10 - i) * 2;
        EXPECT_TRUE(inked(x + 6, 10 + dy + 2, false)) << "black flat step " << i;
        EXPECT_TRUE(inked(x + 6, 35 + dy + 2, true)) << "red flat step " << i;
        EXPECT_TRUE(inked(x + 4, 57, false)) << "the flat line at " << x + 4;
    }
    cairo_surface_destroy(observer);
    cairo_surface_destroy(paper);
}

namespace {

// What a printed page hands its backend, as the text of a Cairo script.
std::string page_script(const std::function<void(Surface&)>& draw)
{
    std::string script;
    cairo_device_t* device = cairo_script_create_for_stream(
        [](void* out, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &script);
    cairo_surface_t* paper = cairo_script_surface_create(device, CAIRO_CONTENT_COLOR, 600, 200);
    cairo_t* cr = cairo_create(paper);
    {
        std::unique_ptr<Surface> page = Surface::over_page(cr, 600, 200, 1.0);
        if (page) draw(*page);
    }
    cairo_destroy(cr);
    cairo_surface_finish(paper);
    cairo_surface_destroy(paper);
    cairo_device_finish(device);
    cairo_device_destroy(device);
    return script;
}

int occurrences(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

}  // namespace

// A score draws its staff lines measure by measure, each measure's notes after its lines. On a
// printed page the lines of a row that go on from one another become one box, and the glyphs of
// one colour go out together, one text object per font: in each case the staff lines of ten
// measures make five lines, the glyphs of each font one showing, whatever lies between them.
TEST(Surface, APrintedPageDrawsARowOnceAndTheGlyphsOfAFontTogether)
{
    const struct {
        const char* name;
        int32_t overlap;  // how far a measure's lines reach into the next measure's
        bool slanted_line;  // a slanted line (a stem's flag, a hairpin) between measures
        int glyph_showings;
    } cases[] = {
        {"lines end to end", 0, false, 2},
        {"lines over the bar line", 2, false, 2},
        {"a slanted line in every measure", 1, true, 2},
    };
    for (const auto& c : cases) {
        const std::string script = page_script([&](Surface& page) {
            auto notes = platform::Font::create({"Times New Roman", 24, 0, 0});
            auto words = platform::Font::create({"Arial", 12, 0, 0});
            for (int32_t m = 0; m < 10; ++m) {
                const int32_t left = 20 + 50 * m;
                for (int32_t line = 0; line < 5; ++line)
                    page.fill({left, 40 + 6 * line, left + 50 + c.overlap, 41 + 6 * line}, kBlack);
                page.set_text_color(kBlack);
                page.set_font(notes);
                page.draw_text(left + 10, 52, "q");
                page.set_font(words);
                page.draw_text(left + 10, 80, "la");
                if (c.slanted_line) {
                    page.set_pen({kBlack, 1, Pen::Style::solid});
                    page.draw_line(left + 20, 30, left + 30, 20);
                }
            }
        });
        // Five lines (thin boxes go out as strokes of their thickness), and the slanted lines.
        EXPECT_EQ(occurrences(script, " m "), c.slanted_line ? 15 : 5) << c.name;
        EXPECT_EQ(occurrences(script, " rectangle"), 0) << c.name;
        EXPECT_EQ(occurrences(script, "show-glyphs") + occurrences(script, "show-text-glyphs"), c.glyph_showings)
            << c.name;
    }
    // Another colour in between sends what is held before it: the red text goes out on its own,
    // after the black glyphs and lines, and the black drawn after it anew.
    const std::string script = page_script([&](Surface& page) {
        page.set_font(platform::Font::create({"Arial", 12, 0, 0}));
        page.fill({20, 40, 70, 41}, kBlack);
        page.draw_text(20, 60, "a");
        page.set_text_color(kRed);
        page.draw_text(40, 60, "b");
        page.set_text_color(kBlack);
        page.draw_text(60, 60, "c");
        page.fill({70, 40, 120, 41}, kBlack);
    });
    EXPECT_EQ(occurrences(script, " m "), 2);
    EXPECT_EQ(occurrences(script, "show-glyphs") + occurrences(script, "show-text-glyphs"), 3);
    // A box thicker than a line is filled.
    const std::string thick = page_script([&](Surface& page) { page.fill({20, 40, 70, 60}, kBlack); });
    EXPECT_EQ(occurrences(thick, " rectangle"), 1);
    EXPECT_EQ(occurrences(thick, " m "), 0);
}

namespace {

// How a printed page over a picture handed its drawing to the backend, and the picture it made.
struct PaperRun {
    int fills = 0;
    int strokes = 0;
    int differences = -1;  // pixels that differ from a picture drawn alike
};

// Draws on a printed page over a white picture, counting the fills and strokes its backend gets,
// and on a picture; returns the counts and how many pixels of the two pictures differ.
PaperRun on_paper_and_picture(int32_t w, int32_t h, const std::function<void(Surface&)>& draw)
{
    PaperRun run;
    cairo_surface_t* paper = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_t* observer = cairo_surface_create_observer(paper, CAIRO_SURFACE_OBSERVER_NORMAL);
    auto count = [](cairo_surface_t*, cairo_surface_t*, void* data) { ++*static_cast<int*>(data); };
    cairo_surface_observer_add_fill_callback(observer, count, &run.fills);
    cairo_surface_observer_add_stroke_callback(observer, count, &run.strokes);
    cairo_t* cr = cairo_create(observer);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    run.fills = 0;
    {
        std::unique_ptr<Surface> page = Surface::over_page(cr, w, h, 1.0);
        if (page) draw(*page);
    }
    cairo_destroy(cr);
    cairo_surface_finish(observer);
    std::unique_ptr<Surface> picture = white(w, h);
    draw(*picture);
    picture->flush();
    cairo_surface_flush(paper);
    const unsigned char* data = cairo_image_surface_get_data(paper);
    const int stride = cairo_image_surface_get_stride(paper);
    run.differences = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
            const int32_t rgb = (int32_t)(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
            run.differences += rgb != picture->pixel(x, y);
        }
    cairo_surface_destroy(observer);
    cairo_surface_destroy(paper);
    return run;
}

// A beam as the score draws it: a slanted band of four corners, `dx` along.
void beam(Surface& s, int32_t x, int32_t y, int32_t dx = 30)
{
    const Vertex corners[] = {{x, y}, {x + dx, y - 6}, {x + dx, y - 2}, {x, y + 4}};
    s.polygon(corners, 4);
}

// A tie as the score draws it: two curves, one over the other, closed into a crescent.
void tie(Surface& s, int32_t x, int32_t y)
{
    const Vertex outline[] = {{x, y},          {x + 10, y - 8}, {x + 30, y - 8}, {x + 40, y},
                              {x + 30, y - 5}, {x + 10, y - 5}, {x, y}};
    s.curved_polygon(outline, 7);
}

void paint_shapes(Surface& s, int32_t fill, int32_t outline)
{
    s.set_brush({fill, Brush::Kind::solid});
    s.set_pen({outline, 1, Pen::Style::solid});
}

}  // namespace

// A score's beams and ties are closed shapes of one colour, drawn among its lines and glyphs.
// A printed page hands its backend the shapes of one colour together, as few paths as can be
// (a path is filled alternately, so shapes that reach into one another go out in separate
// paths), and paints what a picture gets from the same drawing.
TEST(Surface, APrintedPagePaintsTheShapesOfOneColourAsFewPaths)
{
    const struct {
        const char* name;
        std::function<void(Surface&)> draw;
        int fills, strokes;
    } cases[] = {
        {"six beams apart with a line between each",
         [](Surface& s) {
             paint_shapes(s, kBlack, kBlack);
             for (int32_t i = 0; i < 6; ++i) {
                 beam(s, 10 + 40 * (i % 3), 20 + 30 * (i / 3));
                 s.fill({10, 70 + 2 * i, 200, 71 + 2 * i}, kBlack);
             }
         },
         1, 2},  // the six beams' fill and outline as one path; the lines as one stroke
        {"ties and beams apart",
         [](Surface& s) {
             paint_shapes(s, kBlack, kBlack);
             for (int32_t i = 0; i < 3; ++i) {
                 tie(s, 10 + 60 * i, 30);
                 beam(s, 20 + 60 * i, 60);
             }
         },
         1, 1},
        {"two beams that cross, a third apart",
         [](Surface& s) {
             paint_shapes(s, kBlack, kBlack);
             beam(s, 10, 30);
             const Vertex crossing[] = {{10, 20}, {40, 34}, {40, 38}, {10, 24}};
             s.polygon(crossing, 4);
             beam(s, 100, 30);
         },
         1, 1},  // convex: filled together by the non-zero rule
        {"a self-crossing shape and a beam",
         [](Surface& s) {
             paint_shapes(s, kBlack, kBlack);
             const Vertex bow[] = {{10, 10}, {50, 50}, {50, 10}, {10, 50}};
             s.polygon(bow, 4);
             beam(s, 100, 30);
         },
         1, 1},
        {"a red beam between black ones",
         [](Surface& s) {
             paint_shapes(s, kBlack, kBlack);
             beam(s, 10, 30);
             paint_shapes(s, kRed, kRed);
             beam(s, 60, 30);
             paint_shapes(s, kBlack, kBlack);
             beam(s, 110, 30);
         },
         3, 3},
        {"filled without an outline",
         [](Surface& s) {
             paint_shapes(s, kBlack, kBlack);
             s.set_pen({kBlack, 1, Pen::Style::none});
             for (int32_t i = 0; i < 4; ++i) beam(s, 10 + 40 * i, 30);
         },
         1, 0},
        {"outlined in another colour than the fill",
         [](Surface& s) {
             paint_shapes(s, kBlack, kRed);
             for (int32_t i = 0; i < 3; ++i) beam(s, 10 + 40 * i, 30);
         },
         3, 3},
    };
    for (const auto& c : cases) {
        const PaperRun run = on_paper_and_picture(220, 90, c.draw);
        EXPECT_EQ(run.fills, c.fills) << c.name;
        EXPECT_EQ(run.strokes, c.strokes) << c.name;
        EXPECT_EQ(run.differences, 0) << c.name;
    }
}

namespace surface_paths {

using platform::HeldShape;
using platform::ShapePaint;

HeldShape shape_at(int32_t left, const ShapePaint& paint, bool convex = false)
{
    HeldShape s;
    s.paint = paint;
    s.convex = convex;
    s.bounds = {left, 0, left + 10, 10};
    return s;
}

// The shapes of each path, in the order the paths begin.
std::vector<std::vector<size_t>> paths_of(const std::vector<HeldShape>& shapes)
{
    std::vector<std::vector<size_t>> out;
    for (const platform::ShapePath& p : platform::shape_paths(shapes)) out.push_back(p.shapes);
    return out;
}

}  // namespace surface_paths

// Shapes go out in one path while they are painted alike and none reaches into another; a
// shape that meets every path begun goes into a new one.
TEST(Surface, ShapesGoOutInOnePathWhilePaintedAlikeAndApart)
{
    using namespace surface_paths;
    const ShapePaint outlined{true, true, 1}, filled{true, false, 1}, wide{true, true, 3};
    const struct {
        const char* name;
        std::vector<HeldShape> shapes;
        std::vector<std::vector<size_t>> paths;
    } cases[] = {
        {"three apart", {shape_at(0, outlined), shape_at(20, outlined), shape_at(40, outlined)}, {{0, 1, 2}}},
        {"the third meets the first",
         {shape_at(0, outlined), shape_at(20, outlined), shape_at(5, outlined)},
         {{0, 1}, {2}}},
        {"touching edges do not meet", {shape_at(0, outlined), shape_at(10, outlined)}, {{0, 1}}},
        {"painted otherwise", {shape_at(0, outlined), shape_at(20, filled), shape_at(40, outlined)}, {{0, 2}, {1}}},
        {"another pen width", {shape_at(0, outlined), shape_at(20, wide)}, {{0}, {1}}},
        {"one meeting both paths begun",
         {shape_at(0, outlined), shape_at(5, outlined), shape_at(3, outlined)},
         {{0}, {1}, {2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(paths_of(c.shapes), c.paths) << c.name;
}

// Convex shapes (beams) go out in one path however they overlap, filled by the non-zero rule;
// a shape that is not convex keeps to the rule of shapes apart, and a convex one apart from a
// path of such shapes joins it.
TEST(Surface, ConvexShapesGoOutInOnePathThoughTheyOverlap)
{
    using namespace surface_paths;
    const ShapePaint filled{true, true, 1};
    const struct {
        const char* name;
        std::vector<HeldShape> shapes;
        std::vector<std::vector<size_t>> paths;
        bool first_non_zero;
    } cases[] = {
        {"convex, overlapping",
         {shape_at(0, filled, true), shape_at(5, filled, true), shape_at(8, filled, true)},
         {{0, 1, 2}},
         true},
        {"convex, then one that is not over them",
         {shape_at(0, filled, true), shape_at(5, filled, true), shape_at(3, filled)},
         {{0, 1}, {2}},
         true},
        {"not convex, then a convex one apart", {shape_at(0, filled), shape_at(30, filled, true)}, {{0, 1}}, false},
        {"not convex, then convex ones over it",
         {shape_at(0, filled), shape_at(5, filled, true), shape_at(3, filled, true)},
         {{0}, {1, 2}},
         false},
        {"not convex, overlapping", {shape_at(0, filled), shape_at(5, filled)}, {{0}, {1}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths_of(c.shapes), c.paths) << c.name;
        EXPECT_EQ(platform::shape_paths(c.shapes).front().non_zero, c.first_non_zero) << c.name;
    }
}

TEST(Surface, ConvexTurnOfPolygons)
{
    using platform::Vertex;
    const struct {
        const char* name;
        std::vector<Vertex> points;
        int turn;
    } cases[] = {
        {"a beam, clockwise on the page", {{0, 0}, {40, -10}, {40, -6}, {0, 4}}, 1},
        {"the same beam the other way", {{0, 4}, {40, -6}, {40, -10}, {0, 0}}, -1},
        {"a square with a corner on a straight edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1},
        {"an arrow head, not convex", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, 0},
        {"a bow tie, crossing itself", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0},
        {"a star going round twice", {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}}, 0},
        {"a line, no area", {{0, 0}, {10, 0}, {20, 0}}, 0},
        {"two corners", {{0, 0}, {10, 0}}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::convex_turn(c.points.data(), (int32_t)c.points.size()), c.turn) << c.name;
}

// The glyphs of one font held on a printed page go out in the order drawn, so that each stands
// where it was asked for; a glyph drawn again where one like it stands goes out once, another
// glyph at its place, or one a shade off, still goes out.
TEST(Surface, HeldGlyphsGoOutOnceInTheOrderDrawn)
{
    const struct {
        const char* name;
        std::vector<cairo_glyph_t> drawn;
        std::vector<cairo_glyph_t> sent;
    } cases[] = {
        {"note heads of a scale, then of another staff",
         {{2, 10, 50}, {2, 20, 47}, {2, 30, 44}, {2, 40, 50}, {2, 12, 20}, {2, 25, 20}},
         {{2, 10, 50}, {2, 20, 47}, {2, 30, 44}, {2, 40, 50}, {2, 12, 20}, {2, 25, 20}}},
        {"a head drawn again where it stands, after others",
         {{2, 40, 50}, {2, 10, 50}, {2, 20, 50}, {2, 10, 50}, {2, 40, 50}},
         {{2, 40, 50}, {2, 10, 50}, {2, 20, 50}}},
        {"a head and a sharp at one place", {{7, 10, 50}, {2, 10, 50}}, {{7, 10, 50}, {2, 10, 50}}},
        {"half a pixel apart", {{2, 10.5, 50}, {2, 10, 50}}, {{2, 10.5, 50}, {2, 10, 50}}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<cairo_glyph_t> glyphs = c.drawn;
        platform::drawn_once(glyphs);
        ASSERT_EQ(glyphs.size(), c.sent.size()) << c.name;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].index, c.sent[i].index) << c.name << ", glyph " << i;
            EXPECT_EQ(glyphs[i].x, c.sent[i].x) << c.name << ", glyph " << i;
            EXPECT_EQ(glyphs[i].y, c.sent[i].y) << c.name << ", glyph " << i;
        }
    }
}

// The boxes of one colour held on a printed page go out as few as cover the same pixels: along a
// row (one top and bottom) the boxes that meet or overlap make one, in whatever order they were
// drawn; boxes of other rows, or apart, stay apart.
TEST(Surface, HeldBoxesJoinAlongTheirRows)
{
    const struct {
        const char* name;
        std::vector<Box> drawn;
        std::vector<Box> sent;
    } cases[] = {
        {"a staff line drawn measure after measure",
         {{0, 5, 50, 6}, {50, 5, 100, 6}, {100, 5, 150, 6}},
         {{0, 5, 150, 6}}},
        {"the measures drawn last to first", {{100, 5, 150, 6}, {50, 5, 100, 6}, {0, 5, 50, 6}}, {{0, 5, 150, 6}}},
        {"over the bar line", {{0, 5, 52, 6}, {50, 5, 100, 6}}, {{0, 5, 100, 6}}},
        {"a line drawn again where it stands", {{0, 5, 50, 6}, {0, 5, 50, 6}}, {{0, 5, 50, 6}}},
        {"a short line inside a long one", {{0, 5, 100, 6}, {20, 5, 30, 6}}, {{0, 5, 100, 6}}},
        {"two ledger lines a gap apart", {{10, 5, 20, 6}, {30, 5, 40, 6}}, {{10, 5, 20, 6}, {30, 5, 40, 6}}},
        {"a thicker box on the row", {{0, 5, 50, 6}, {50, 5, 100, 7}}, {{0, 5, 50, 6}, {50, 5, 100, 7}}},
        {"rows from the top", {{0, 20, 50, 21}, {0, 5, 50, 6}}, {{0, 5, 50, 6}, {0, 20, 50, 21}}},
        {"stems side by side", {{10, 0, 11, 30}, {11, 0, 12, 30}}, {{10, 0, 12, 30}}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::joined_rows(c.drawn), c.sent) << c.name;
}
