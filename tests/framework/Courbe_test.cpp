// Curves: the text form, and the arc drawn as two quadratic halves meeting at the apex; on a
// printed page, the band of its passes as one shape that looks like the passes drawn one by one.
#include "framework/Courbe.h"

#include "framework/CUserPanel.h"
#include "platform/DrawingTestSupport.h"
#include "platform/PdfInfo.h"
#include "platform/PrintJob.h"
#include "platform/Surface.h"

#include "TextForms.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using platform::DrawnOp;
using platform::Vertex;
using text_forms::read_from;
using text_forms::written;

namespace {

struct CourbeDeleter {
    void operator()(Courbe* c) const { delete_courbe(c); }
};
using Curve = std::unique_ptr<Courbe, CourbeDeleter>;

Curve curve(std::vector<Vect_point> points)
{
    Curve c(create_courbe(static_cast<short>(points.size())));
    for (size_t i = 0; i < points.size(); i++) c->p[i + 1] = points[i];
    return c;
}

std::string text_of(Courbe* c)
{
    return written([&](FILE* f) { write_texte_courbe(f, c); });
}

Curve read_curve(const std::string& text)
{
    return Curve(read_from<Courbe*>(text, read_texte_courbe));
}

// The line segments of drawing the curve with `passes` passes.
std::vector<DrawnOp> drawn(Courbe* c, short passes)
{
    CUserPanel panel(NO_PARENT);
    auto surface = platform::Surface::create_image(200, 200);
    std::vector<DrawnOp> ops;
    surface->set_log(&ops);
    panel.dc = surface.get();
    panel.set_color(0x0000FF);
    epaisseur_courbe = passes;
    draw_courbe(&panel, c, 50, 50, 0);
    epaisseur_courbe = 1;
    for (const DrawnOp& op : ops) EXPECT_EQ(op.color, 0);  // in black
    return ops;
}

}  // namespace

TEST(Courbe, TextFormRoundTrips)
{
    Curve c = curve({{0, 0}, {10, -5}, {20, 0}});
    EXPECT_EQ(text_of(c.get()), "courbe(3,0,0,10,-5,20,0)\r");
    Curve back = read_curve("courbe(3,0,0,10,-5,20,0)\r");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tot, 3);
    EXPECT_EQ(back->p[2].y, -5);
    Curve copy(dupliquer_courbe(back.get()));
    EXPECT_EQ(text_of(copy.get()), "courbe(3,0,0,10,-5,20,0)\r");
    Curve none(create_courbe(0));
    EXPECT_EQ(text_of(none.get()), "courbe(0)\r");
    // A count that does not read, or is negative, gives no points; missing values stay at 0.
    const struct {
        std::string text;
        short tot;
        std::string rewritten;
    } cases[] = {
        {"courbe(x)\r", 0, "courbe(0)\r"},
        {"courbe(-4,1,2)\r", 0, "courbe(0)\r"},
        {"courbe(3,1,2,3)\r", 3, "courbe(3,1,2,0,0,0,0)\r"},
        {"", 0, "courbe(0)\r"},
    };
    for (const auto& k : cases) {
        Curve r = read_curve(k.text);
        ASSERT_TRUE(r) << k.text;
        EXPECT_EQ(r->tot, k.tot);
        EXPECT_EQ(text_of(r.get()), k.rewritten);
    }
}

TEST(Courbe, HalvesMeetAtTheApex)
{
    // Ends 30 apart: 10 segments a half; the first half ends one pixel right of the apex.
    Curve c = curve({{0, 0}, {15, -10}, {30, 0}});
    std::vector<DrawnOp> ops = drawn(c.get(), 1);
    ASSERT_EQ(ops.size(), 20u);
    EXPECT_EQ(tot_tab_courbe, 10);
    EXPECT_EQ(ops[0].points[0], (Vertex{50, 50}));
    EXPECT_EQ(ops[9].points[1], (Vertex{66, 40}));
    EXPECT_EQ(ops[10].points[0], (Vertex{80, 50}));
    EXPECT_EQ(ops[19].points[1], (Vertex{65, 40}));
    for (size_t i = 1; i < ops.size(); i++) {
        if (i == 10) continue;  // each half is unbroken
        EXPECT_EQ(ops[i].points[0], ops[i - 1].points[1]) << i;
    }
    // Ends 2 pixels apart: one segment a half.
    Curve short_one = curve({{0, 0}, {1, 3}, {2, 0}});
    EXPECT_EQ(drawn(short_one.get(), 1).size(), 2u);
    // Three passes with the apex below the chord: it moves down a pixel each pass.
    Curve below = curve({{0, 0}, {15, 10}, {30, 0}});
    ops = drawn(below.get(), 3);
    ASSERT_EQ(ops.size(), 60u);
    for (int pass = 0; pass < 3; pass++) EXPECT_EQ(ops[20 * pass + 19].points[1], (Vertex{65, 60 + pass})) << pass;
    // Fewer than three points draw nothing.
    Curve two = curve({{0, 0}, {5, 5}});
    EXPECT_TRUE(drawn(two.get(), 1).empty());
}

TEST(Courbe, FuzzedTextEndsCleanly)
{
    std::mt19937 rng(182);
    const std::string seed = "courbe(4,0,0,10,-5,20,0,30,7)\r";
    for (int i = 0; i < 2000; i++) {
        Curve c = read_curve(text_forms::mutate(seed, rng));
        ASSERT_TRUE(c);
        EXPECT_GE(c->tot, 0);
        text_of(c.get());
    }
}

namespace {

// Whether the pixel at (x, y) of a picture read from a PNG file is ink (darker than mid-grey).
bool inked(cairo_surface_t* picture, int32_t x, int32_t y)
{
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(
        data + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(picture) + static_cast<ptrdiff_t>(x) * 4);
    return (pixel & 0xFF) < 128;
}

}  // namespace

// A tie printed at 600 dots per inch is as thick as many pixels: its passes, drawn one by one,
// made a polyline each in the PDF file (most of a page's size and printing time). On paper the
// band goes out as one curved shape; read back from the PDF it covers the pixels the passes
// cover on a picture, but for the edges.
TEST(Courbe, OnPaperThePassesAreOneShapeThatLooksTheSame)
{
    const struct {
        const char* name;
        std::vector<Vect_point> points;
        short passes;
    } cases[] = {
        {"tie-below", {{0, 0}, {160, 40}, {320, 0}}, 12},    {"tie-above", {{0, 60}, {170, 10}, {340, 60}}, 12},
        {"slanted-slur", {{0, 90}, {90, 0}, {300, 20}}, 10}, {"short-tie", {{0, 0}, {30, 10}, {60, 0}}, 6},
        {"one-pass", {{0, 0}, {100, 20}, {200, 0}}, 1},
    };
    const int32_t left = 600, top = 600, width = 420, height = 200;  // the area read back
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Curve arc = curve(c.points);
        epaisseur_courbe = c.passes;
        // On a picture of the page's pixels: the passes one by one.
        auto picture = platform::Surface::create_image(width, height);
        ASSERT_NE(picture, nullptr);
        {
            CUserPanel panel(NO_PARENT);
            panel.dc = picture.get();
            draw_courbe(&panel, arc.get(), 40, 50, 0);
            panel.dc = nullptr;
        }
        // On a printed page at 600 dots per inch: one operation.
        const std::string pdf = drawing_test::output_file(std::string("curve-") + c.name + ".pdf");
        std::vector<DrawnOp> ops;
        {
            std::unique_ptr<platform::PrintJob> job = platform::PrintJob::start(platform::PageSetup{}, pdf);
            ASSERT_NE(job, nullptr);
            platform::Surface* page = job->begin_page();
            ASSERT_NE(page, nullptr);
            page->set_log(&ops);
            CUserPanel panel(NO_PARENT);
            panel.dc = page;
            draw_courbe(&panel, arc.get(), left + 40, top + 50, 0);
            panel.dc = nullptr;
            page->set_log(nullptr);
            ASSERT_TRUE(job->end_page());
            ASSERT_TRUE(job->finish());
        }
        epaisseur_courbe = 1;
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].kind, DrawnOp::Kind::polygon);
        EXPECT_EQ(ops[0].color, 0);

        const std::string stem = drawing_test::output_file(std::string("curve-") + c.name);
        EXPECT_EQ(pdf_test::run("pdftoppm -r 600 -x " + std::to_string(left) + " -y " + std::to_string(top) + " -W " +
                                std::to_string(width) + " -H " + std::to_string(height) + " -singlefile -png '" + pdf +
                                "' '" + stem + "-paper'"),
                  "");
        ASSERT_TRUE(picture->write_png(stem + "-passes.png"));
        cairo_surface_t* paper = cairo_image_surface_create_from_png((stem + "-paper.png").c_str());
        ASSERT_EQ(cairo_surface_status(paper), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(paper), width);
        ASSERT_EQ(cairo_image_surface_get_height(paper), height);
        auto passes_inked = [&](int32_t x, int32_t y) { return (picture->pixel(x, y) & 0xFF) < 128; };
        auto paper_inked = [&](int32_t x, int32_t y) { return inked(paper, x, y); };
        // Ink of one picture with ink of the other at most a pixel away: the same band but for
        // its rim.
        auto near = [&](auto& other, int32_t x, int32_t y) {
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height && other(x + dx, y + dy))
                        return true;
            return false;
        };
        int passes_ink = 0, paper_ink = 0, passes_near = 0, paper_near = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (passes_inked(x, y)) passes_ink++, passes_near += near(paper_inked, x, y);
                if (paper_inked(x, y)) paper_ink++, paper_near += near(passes_inked, x, y);
            }
        cairo_surface_destroy(paper);
        ASSERT_GT(passes_ink, 0);
        EXPECT_GE(passes_near * 100, passes_ink * 99) << passes_near << " of " << passes_ink;
        EXPECT_GE(paper_near * 100, paper_ink * 99) << paper_near << " of " << paper_ink;
        // Neither is much thicker than the other.
        EXPECT_LT(std::abs(passes_ink - paper_ink) * 5, passes_ink) << passes_ink << " " << paper_ink;
    }
}
