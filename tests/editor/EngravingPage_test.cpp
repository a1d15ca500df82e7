// The pages of a 40-measure piece for two staves as the printer draws them, written as PNG
// pictures at 150 dots per inch for a person to read: rhythms of both hands, accidentals, ties,
// beams, a key change, chord symbols, lyrics under both staves, staff names and a brace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../score/DocumentFileSupport.h"
#include "EditorFixture.h"
#include "editor/EditorLookups.h"
#include "editor/ScorePrinting.h"
#include "framework/CPrinter.h"
#include "layout/DrawingTest.h"
#include "layout/EngravingScore.h"
#include "layout/Justification.h"
#include "layout/PageFitting.h"
#include "layout/PageLayout.h"
#include "layout/SystemHeaders.h"
#include "platform/Font.h"
#include "platform/PdfInfo.h"
#include "platform/PrintJob.h"
#include "score/CLyrics.h"
#include "score/CSymbol.h"
#include "score/ToolNumbers.h"

namespace {

constexpr float kDotsPerUnit = 150.0f / 72.0f;  // a score unit is a point of the page

class EngravingPage : public DrawingTest {};

// Signs of the shipped symbols over a note.
constexpr short kMarcato = 2204, kTrill = 2206, kTurn = 2207;

}  // namespace

TEST_F(EngravingPage, PagesOfTheTestPieceAsPictures)
{
    EngravingScore score(&panel);
    ASSERT_GE(score.d->tot_pag, 1);
    for (short page = 1; page <= score.d->tot_pag; page++) {
        std::unique_ptr<Surface> picture =
            Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
        picture->fill({0, 0, picture->width(), picture->height()}, 0xFFFFFF);
        CPrinter printer;
        printer.dc = picture.get();
        cur_drawing_page = page;
        dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
        printer.dc = nullptr;
        picture->flush();
        const std::string png = drawing_test::output_file("engraving_page_" + std::to_string(page) + ".png");
        EXPECT_TRUE(picture->write_png(png)) << png;
    }
}

namespace {

// Pixels of the grey picture `pixels` (`width` a row) in which ink is wanted or allowed.
constexpr unsigned char kInk = 96, kSomeInk = 224;

// Of the inked pixels of `a`, those with nothing inked in `b` at or around them (a pixel each
// way leaves room for the edges that antialiasing shades otherwise).
int inked_alone(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int32_t width, int32_t height)
{
    int alone = 0;
    for (int32_t y = 1; y + 1 < height; y++)
        for (int32_t x = 1; x + 1 < width; x++) {
            if (a[(size_t)(y * width + x)] > kInk) continue;
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; dy++)
                for (int32_t dx = -1; dx <= 1 && !near; dx++) near = b[(size_t)((y + dy) * width + x + dx)] <= kSomeInk;
            alone += !near;
        }
    return alone;
}

// The grey levels of a picture, `width` by `height` from its top-left corner.
std::vector<unsigned char> grey_levels(cairo_surface_t* picture, int32_t width, int32_t height)
{
    std::vector<unsigned char> grey((size_t)(width * height), 255);
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            grey[(size_t)(y * width + x)] = (unsigned char)((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3);
        }
    return grey;
}

}  // namespace

// The pages printed to a PDF file look like the pages drawn as pictures: a printed page hands
// its lines, glyphs and shapes of one colour to the PDF backend together and in another order
// than drawn, and nothing may be lost, added or moved on the way. Both at 150 dots per inch,
// the PDF read back by a PDF reader: every inked pixel of either has ink at or beside it in the
// other. The pages are written as PNG pictures to look at.
TEST_F(EngravingPage, ThePrintedPagesLookLikeThePagesDrawn)
{
    EngravingScore score(&panel);
    const short pages = score.d->tot_pag;
    ASSERT_GE(pages, 2);
    platform::PageSetup setup;
    setup.dots_per_inch = 150;
    const std::string pdf = drawing_test::output_file("engraving_printed.pdf");
    {
        std::unique_ptr<platform::PrintJob> job = platform::PrintJob::start(setup, pdf);
        ASSERT_NE(job, nullptr);
        for (short page = 1; page <= pages; page++) {
            CPrinter printer;
            printer.dc = job->begin_page();
            ASSERT_NE(printer.dc, nullptr);
            cur_drawing_page = page;
            dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
            printer.dc = nullptr;
            ASSERT_TRUE(job->end_page());
        }
        ASSERT_TRUE(job->finish());
    }
    for (short page = 1; page <= pages; page++) {
        std::unique_ptr<Surface> drawn =
            Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
        CPrinter printer;
        printer.dc = drawn.get();
        cur_drawing_page = page;
        dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
        printer.dc = nullptr;
        const std::string drawn_png = drawing_test::output_file("engraving_drawn_" + std::to_string(page) + ".png");
        ASSERT_TRUE(drawn->write_png(drawn_png));
        const std::string printed = drawing_test::output_file("engraving_printed_" + std::to_string(page));
        pdf_test::run("pdftoppm -r 150 -singlefile -png -f " + std::to_string(page) + " -l " + std::to_string(page) +
                      " '" + pdf + "' '" + printed + "'");
        cairo_surface_t* read = cairo_image_surface_create_from_png((printed + ".png").c_str());
        cairo_surface_t* mine = cairo_image_surface_create_from_png(drawn_png.c_str());
        ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS) << "pdftoppm (poppler-utils) reads " << pdf;
        const int32_t width = std::min(cairo_image_surface_get_width(read), cairo_image_surface_get_width(mine));
        const int32_t height = std::min(cairo_image_surface_get_height(read), cairo_image_surface_get_height(mine));
        const std::vector<unsigned char> on_paper = grey_levels(read, width, height);
        const std::vector<unsigned char> on_screen = grey_levels(mine, width, height);
        EXPECT_GT(std::count_if(on_paper.begin(), on_paper.end(), [](unsigned char g) { return g <= kInk; }), 20000)
            << "page " << page;
        EXPECT_EQ(inked_alone(on_paper, on_screen, width, height), 0) << "page " << page << ": ink only on paper";
        EXPECT_EQ(inked_alone(on_screen, on_paper, width, height), 0) << "page " << page << ": ink only drawn";
        cairo_surface_destroy(read);
        cairo_surface_destroy(mine);
    }
}

namespace {

// Draws page 1 of the current score, logging every operation, at 150 dots per inch.
std::vector<DrawnOp> logged_page()
{
    std::vector<DrawnOp> ops;
    std::unique_ptr<Surface> picture =
        Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
    picture->set_log(&ops);
    CPrinter printer;
    printer.dc = picture.get();
    cur_drawing_page = 1;
    dessiner_page_partition(1, &printer, kDotsPerUnit, kDotsPerUnit);
    printer.dc = nullptr;
    return ops;
}

int32_t text_width(const DrawnOp& op)
{
    std::shared_ptr<const platform::Font> font = platform::Font::create({op.font, op.font_size, 0, 0});
    return font ? font->string_width(op.text) : 0;
}

}  // namespace

// The staff names stand clear of the brace or bracket beside them, however the names are placed
// and whichever groups the staves; a name already clear stays where the settings put it.
TEST_F(EngravingPage, StaffNamesStandClearOfBracesAndBrackets)
{
    struct Case {
        short group;  // 1 brace, 2 bracket
        short position, x_nom;  // how the names are placed
        bool clear_already;
    };
    const Case cases[] = {
        {1, 1, 6, false}, {2, 1, 6, false}, {1, 3, 6, false}, {1, 0, 6, false}, {1, 1, 40, true}, {2, 1, 40, true},
    };
    for (const Case& c : cases) {
        const std::string what = "group " + std::to_string(c.group) + ", position " + std::to_string(c.position) +
            ", x_nom " + std::to_string(c.x_nom);
        EngravingScore score(&panel, 12);
        Document* d = score.d;
        d->ins[1].accol_type = c.group;
        d->position_nom = c.position;
        for (short p = 1; p <= 2; p++) d->ins[p].x_nom = c.x_nom;
        mise_en_page(1.0f, 1.0f, &panel);
        const std::vector<DrawnOp> ops = logged_page();
        // Each system's brace or bracket: its left edge and its height on the page.
        struct Group {
            int32_t left, top, bottom;
        };
        std::vector<Group> groups;
        for (const DrawnOp& op : ops) {
            if (c.group == 1 && op.kind == DrawnOp::Kind::text && op.font == "Marcatino" && op.text == "{")
                groups.push_back({op.points[0].x, op.points[0].y - op.font_size, op.points[0].y});
            if (c.group == 2 && op.kind == DrawnOp::Kind::polygon && op.points.size() == 6) {
                Group g{op.points[0].x, op.points[0].y, op.points[0].y};
                for (const platform::Vertex& v : op.points) {
                    g.left = std::min(g.left, v.x);
                    g.top = std::min(g.top, v.y);
                    g.bottom = std::max(g.bottom, v.y);
                }
                groups.push_back(g);
            }
        }
        ASSERT_FALSE(groups.empty()) << what;
        int names = 0;
        for (const DrawnOp& op : ops) {
            if (op.kind != DrawnOp::Kind::text) continue;
            if (op.text != "Chant" && op.text != "Piano" && op.text != "Ch." && op.text != "Pno") continue;
            const int32_t y = op.points[0].y, right = op.points[0].x + text_width(op);
            for (const Group& g : groups) {
                if (y < g.top || y > g.bottom + 20) continue;  // another system's
                names++;
                EXPECT_LE(right, g.left) << what << ", " << op.text;
            }
            if (c.clear_already && (op.text == "Chant" || op.text == "Piano")) {
                // Right-aligned, x_nom units left of the first system's first measure.
                const short first_x = mesure_systeme(d->pag[1]->sys[1], 1, 1)->x;
                EXPECT_NEAR(right, (first_x - c.x_nom) * kDotsPerUnit, 3) << what << ", " << op.text;
            }
        }
        EXPECT_GE(names, 4) << what;
    }
}

namespace {

struct PageBox {
    int32_t left, top, right, bottom;
    bool meets(const PageBox& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// The box of a drawn operation on the page: a text from its font's size and width, a line or a
// polygon around its points, a music-font glyph as a small box around its drawing point.
PageBox box_of(const DrawnOp& op)
{
    if (op.kind == DrawnOp::Kind::text) {
        const int32_t x = op.points[0].x, y = op.points[0].y;
        if (op.font == "Marcatino") {
            const int32_t half = (int32_t)(3 * kDotsPerUnit);
            return {x, y - half, x + 3 * half, y + half};
        }
        return {x, y - op.font_size * 3 / 4, x + text_width(op), y + op.font_size / 5};
    }
    PageBox b{op.points[0].x, op.points[0].y, op.points[0].x + 1, op.points[0].y + 1};
    for (const platform::Vertex& v : op.points) {
        b.left = std::min(b.left, v.x);
        b.top = std::min(b.top, v.y);
        b.right = std::max(b.right, v.x + 1);
        b.bottom = std::max(b.bottom, v.y + 1);
    }
    return b;
}

bool is_syllable(const std::string& t)
{
    static const char* const kSung[] = {"Au", "clair", "de",    "la",      "lu-", "ne,",  "mon", "a-",
                                        "mi", "Pier-", "rot,",  "pr\xEA-", "te-", "moi",  "ta",  "plu-",
                                        "me", "pour",  "\xE9-", "crire",   "un",  "mot.", "oh"};
    for (const char* s : kSung)
        if (t == s) return true;
    return false;
}

}  // namespace

// On the drawn pages, no syllable, text or chord symbol stands on a note head, an accidental, a
// stem, a beam or a line of another staff, in its system or the systems next to it: each text
// is measured against the music of every staff but its own (the staff a syllable hangs under,
// the staff a chord symbol stands over).
TEST_F(EngravingPage, TextsStandClearOfTheOtherStavesMusic)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    for (short page = 1; page <= d->tot_pag; page++) {
        std::vector<DrawnOp> ops;
        std::unique_ptr<Surface> picture =
            Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
        picture->set_log(&ops);
        CPrinter printer;
        printer.dc = picture.get();
        cur_drawing_page = page;
        dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
        printer.dc = nullptr;
        // The tops of the page's staves, in page order.
        std::vector<int32_t> tops;
        for (short k = 1; k <= d->pag[page]->tot_sys; k++) {
            Systeme* sys = d->sys[d->pag[page]->sys[k]];
            for (short j = 1; j <= sys->tot_por; j++)
                tops.push_back((int32_t)(d->mes[d->por[sys->por[j]]->mes[1]]->py * kDotsPerUnit));
        }
        const int32_t staff_height = (int32_t)(24 * kDotsPerUnit);
        // The staff a point of music belongs to: the nearest one.
        auto staff_of = [&](int32_t y) {
            size_t best = 0;
            for (size_t i = 1; i < tops.size(); i++)
                if (std::abs(y - (tops[i] + staff_height / 2)) < std::abs(y - (tops[best] + staff_height / 2)))
                    best = i;
            return best;
        };
        struct Music {
            PageBox box;
            size_t staff;
        };
        std::vector<Music> music;
        for (const DrawnOp& op : ops) {
            const bool glyph = op.kind == DrawnOp::Kind::text && op.font == "Marcatino" && op.text != "{";
            if (!glyph && op.kind != DrawnOp::Kind::line && op.kind != DrawnOp::Kind::polygon &&
                op.kind != DrawnOp::Kind::fill)
                continue;
            const PageBox b = box_of(op);
            if (b.right - b.left > 200 * kDotsPerUnit && b.bottom - b.top > 2) continue;  // not music
            music.push_back({b, staff_of((b.top + b.bottom) / 2)});
        }
        int checked = 0;
        for (const DrawnOp& op : ops) {
            if (op.kind != DrawnOp::Kind::text || op.font == "Marcatino" || op.text.empty()) continue;
            if (op.text == "Chant" || op.text == "Piano" || op.text == "Ch." || op.text == "Pno") continue;
            const PageBox b = box_of(op);
            // A syllable's staff is the one above it, a chord symbol's or a text's the one below.
            size_t own = 0;
            const bool sung = is_syllable(op.text);
            for (size_t i = 0; i < tops.size(); i++)
                if (sung ? tops[i] + staff_height <= b.top : tops[i] >= b.bottom) {
                    own = i;
                    if (!sung) break;
                }
            checked++;
            for (const Music& m : music)
                if (m.staff != own && m.box.meets(b))
                    ADD_FAILURE() << "page " << page << ": \"" << op.text << "\" at " << b.left << "," << b.top
                                  << " meets the music of staff " << m.staff << " at " << m.box.left << "," << m.box.top
                                  << "-" << m.box.right << "," << m.box.bottom;
        }
        EXPECT_GT(checked, 5) << "page " << page;
    }
}

// The tempo text written over the first measure, where a chord symbol stands too, is drawn
// clear of every chord symbol (letters, qualities and the music font's accidentals) and of
// every other text of the page.
TEST_F(EngravingPage, TheTempoTextStandsClearOfTheChordSymbols)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    const std::vector<DrawnOp> ops = logged_page();
    ASSERT_GE(d->tot_pag, 1);
    std::vector<PageBox> tempo, others;
    for (const DrawnOp& op : ops) {
        if (op.kind != DrawnOp::Kind::text || op.text.empty() || op.text == "{") continue;
        (op.text == "Allegretto" ? tempo : others).push_back(box_of(op));
    }
    ASSERT_EQ(tempo.size(), 1u);
    for (const PageBox& o : others)
        EXPECT_FALSE(o.meets(tempo[0])) << "a text at " << o.left << "," << o.top << "-" << o.right << "," << o.bottom
                                        << " meets the tempo at " << tempo[0].left << "," << tempo[0].top << "-"
                                        << tempo[0].right << "," << tempo[0].bottom;
}

// On the drawn pages no chord symbol stands on a note head, a stem, a flag or a beam of the staff
// it is written over, also where the melody climbs over the staff under it (the first note of
// every fifth measure two ledger lines up): the letters and figures of each symbol (the texts
// over a staff that are neither syllables, names nor the tempo) are measured against the heads
// (the music font's most used size), the lines other than staff and bar lines, and the beams.
TEST_F(EngravingPage, ChordSymbolsStandClearOfTheirOwnStaffsNotesAndStems)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    for (short c = 5; c <= EngravingScore::COLUMNS; c += 5) {
        CMeasure* m = score.measure(c, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) {
                n->y = -10;
                break;
            }
    }
    ColumnRun run;
    for (short c = 1; c <= EngravingScore::COLUMNS; c++)
        justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr, &run);
    mise_en_page(1.0f, 1.0f, &panel);
    int checked = 0;
    for (short page = 1; page <= d->tot_pag; page++) {
        std::vector<DrawnOp> ops;
        std::unique_ptr<Surface> picture =
            Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
        picture->set_log(&ops);
        CPrinter printer;
        printer.dc = picture.get();
        cur_drawing_page = page;
        dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
        printer.dc = nullptr;
        picture->flush();
        if (page == 1) picture->write_png(drawing_test::output_file("engraving_chord_symbols_over_high_notes.png"));
        // The staves of the page (top and bottom line) and the x of their bar lines.
        std::vector<std::pair<int32_t, int32_t>> staves;
        std::vector<int32_t> bars;
        for (short k = 1; k <= d->pag[page]->tot_sys; k++) {
            Systeme* sys = d->sys[d->pag[page]->sys[k]];
            for (short j = 1; j <= sys->tot_por; j++) {
                Portee* staff = d->por[sys->por[j]];
                const int32_t top = (int32_t)((d->mes[staff->mes[1]]->py + 2) * kDotsPerUnit);
                staves.push_back({top, top + (int32_t)(24 * kDotsPerUnit)});
                for (short c = 1; c <= staff->tot_mes; c++) {
                    CMeasure* m = d->mes[staff->mes[c]];
                    bars.push_back((int32_t)(m->x * kDotsPerUnit));
                    bars.push_back((int32_t)((m->x + m->width) * kDotsPerUnit));
                }
            }
        }
        std::map<int32_t, int> glyph_sizes;
        for (const DrawnOp& op : ops)
            if (op.kind == DrawnOp::Kind::text && op.font == "Marcatino") glyph_sizes[op.font_size]++;
        int32_t head_size = 0;
        for (const auto& [size, count] : glyph_sizes)
            if (count > glyph_sizes[head_size]) head_size = size;
        // The staff a point belongs to: the one it stands in or over (the next one down).
        const auto staff_under = [&](int32_t y) {
            for (size_t i = 0; i < staves.size(); i++)
                if (y < staves[i].second) return i;
            return staves.size();
        };
        const auto is_bar = [&](const PageBox& b) {
            for (int32_t x : bars)
                if (std::abs(b.left - x) <= 2 && b.right - b.left <= 4) return true;
            return false;
        };
        struct Music {
            PageBox box;
            size_t staff;
        };
        std::vector<Music> music;
        for (const DrawnOp& op : ops) {
            const bool head = op.kind == DrawnOp::Kind::text && op.font == "Marcatino" && op.font_size == head_size;
            if (!head && op.kind != DrawnOp::Kind::line && op.kind != DrawnOp::Kind::polygon) continue;
            const PageBox b = box_of(op);
            if (b.bottom - b.top <= 2 && b.right - b.left > 30) continue;  // a staff line
            if (!head && is_bar(b)) continue;
            music.push_back({b, staff_under((b.top + b.bottom) / 2)});
        }
        for (const DrawnOp& op : ops) {
            if (op.kind != DrawnOp::Kind::text || op.font == "Marcatino" || op.text.empty()) continue;
            if (op.text == "Chant" || op.text == "Piano" || op.text == "Ch." || op.text == "Pno") continue;
            if (op.text == "Allegretto" || is_syllable(op.text)) continue;
            const PageBox b = box_of(op);
            const size_t own = staff_under(b.bottom);
            if (own >= staves.size() || b.bottom > staves[own].first) continue;  // not over a staff
            checked++;
            for (const Music& m : music)
                if (m.staff == own && m.box.meets(b))
                    ADD_FAILURE() << "page " << page << ": \"" << op.text << "\" at " << b.left << "," << b.top << "-"
                                  << b.right << "," << b.bottom << " meets its staff's music at " << m.box.left << ","
                                  << m.box.top << "-" << m.box.right << "," << m.box.bottom;
        }
    }
    EXPECT_GT(checked, EngravingScore::COLUMNS);
}

// Where the bar lines of a grand staff run on through the gap between its staves, no chord
// symbol written over the lower staff stands on one: a symbol at the start of a measure stands
// after its bar line, one at the end before it. Each page is also written as a picture.
TEST_F(EngravingPage, ChordSymbolsOverTheLowerStaffStandClearOfTheBarLines)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    int checked = 0, crossing = 0;
    for (short page = 1; page <= d->tot_pag; page++) {
        std::vector<DrawnOp> ops;
        std::unique_ptr<Surface> picture =
            Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
        picture->fill({0, 0, picture->width(), picture->height()}, 0xFFFFFF);
        picture->set_log(&ops);
        CPrinter printer;
        printer.dc = picture.get();
        cur_drawing_page = page;
        dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
        printer.dc = nullptr;
        picture->flush();
        picture->write_png(drawing_test::output_file("engraving_bar_lines_" + std::to_string(page) + ".png"));
        // The lower staves' tops and the bar lines that run through a gap between two staves.
        std::vector<int32_t> lower_tops;
        for (short k = 1; k <= d->pag[page]->tot_sys; k++) {
            Systeme* sys = d->sys[d->pag[page]->sys[k]];
            for (short j = 2; j <= sys->tot_por; j++)
                lower_tops.push_back((int32_t)((d->mes[d->por[sys->por[j]]->mes[1]]->py + 2) * kDotsPerUnit));
        }
        std::vector<PageBox> bars;
        for (const DrawnOp& op : ops) {
            if (op.kind != DrawnOp::Kind::line && op.kind != DrawnOp::Kind::rectangle) continue;
            const PageBox b = box_of(op);
            if (b.right - b.left > 4) continue;
            for (int32_t top : lower_tops)
                if (b.top < top - 24 * kDotsPerUnit && b.bottom >= top - 2) {
                    bars.push_back(b);
                    crossing++;
                    break;
                }
        }
        for (const DrawnOp& op : ops) {
            if (op.kind != DrawnOp::Kind::text || op.font == "Marcatino" || op.text.empty()) continue;
            if (op.text == "Chant" || op.text == "Piano" || op.text == "Ch." || op.text == "Pno") continue;
            if (op.text == "Allegretto" || is_syllable(op.text)) continue;
            const PageBox b = box_of(op);
            bool over_lower = false;
            for (int32_t top : lower_tops) over_lower |= b.bottom <= top && b.bottom > top - 30 * kDotsPerUnit;
            if (!over_lower) continue;
            checked++;
            for (const PageBox& bar : bars)
                if (bar.meets(b))
                    ADD_FAILURE() << "page " << page << ": \"" << op.text << "\" at " << b.left << "," << b.top << "-"
                                  << b.right << "," << b.bottom << " stands on the bar line at " << bar.left;
        }
    }
    EXPECT_GT(crossing, EngravingScore::COLUMNS);
    EXPECT_GE(checked, EngravingScore::COLUMNS / 2);
}

// In every measure of the piece the notes and rests that start together stand at one x, on
// both staves and in every voice, whatever rhythm each hand has: the treble's eighths and
// sixteenths against the bass's quarters and halves, chords, dotted notes and rests.
TEST_F(EngravingPage, WhatStartsTogetherStandsAtOneXOnBothStaves)
{
    EngravingScore score(&panel);
    int shared = 0;
    for (short c = 1; c <= EngravingScore::COLUMNS; c++) {
        std::vector<std::pair<int32_t, int32_t>> placed;  // start, x on the page
        for (short p = 1; p <= 2; p++) {
            CMeasure* m = score.measure(c, p);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->x, score.measure(c, 1)->x) << "column " << c;
            for (short i = 1; i <= m->total(); i++) {
                if (CNote* n = m->get_note_item(i))
                    placed.push_back({n->start, m->x + n->x});
                else if (CRest* r = m->get_rest_item(i))
                    placed.push_back({r->start, m->x + r->x});
            }
        }
        for (const auto& a : placed)
            for (const auto& b : placed)
                if (&a < &b && a.first == b.first) {
                    shared++;
                    EXPECT_EQ(a.second, b.second) << "column " << c << ", start " << a.first;
                }
    }
    EXPECT_GT(shared, 2 * EngravingScore::COLUMNS);
}

// In every measure of the piece what starts later stands further right, by at least a note
// head's width, on whichever staff it comes: the treble's eighth after a dotted quarter stands
// clear of the bass's quarter on the beat before it, and no two times share one x.
TEST_F(EngravingPage, LaterStartsStandFurtherRightOnBothStaves)
{
    constexpr int32_t kHeadWidth = 8;
    EngravingScore score(&panel);
    int pairs = 0;
    for (short c = 1; c <= EngravingScore::COLUMNS; c++) {
        std::map<int32_t, int32_t> at;  // start, x on the page
        for (short p = 1; p <= 2; p++) {
            CMeasure* m = score.measure(c, p);
            ASSERT_NE(m, nullptr);
            for (short i = 1; i <= m->total(); i++) {
                if (CNote* n = m->get_note_item(i))
                    at[n->start] = m->x + n->x;
                else if (CRest* r = m->get_rest_item(i))
                    at[r->start] = m->x + r->x;
            }
        }
        for (auto it = at.begin(); std::next(it) != at.end(); ++it) {
            pairs++;
            EXPECT_GE(std::next(it)->second - it->second, kHeadWidth)
                << "column " << c << ": start " << std::next(it)->first << " after " << it->first;
        }
    }
    EXPECT_GT(pairs, 4 * EngravingScore::COLUMNS);
}

namespace {

// Draws page 1 of the current score as a picture, logging every operation.
std::vector<DrawnOp> drawn_page_as_picture(const std::string& name)
{
    std::vector<DrawnOp> ops;
    std::unique_ptr<Surface> picture =
        Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
    picture->fill({0, 0, picture->width(), picture->height()}, 0xFFFFFF);
    picture->set_log(&ops);
    CPrinter printer;
    printer.dc = picture.get();
    cur_drawing_page = 1;
    dessiner_page_partition(1, &printer, kDotsPerUnit, kDotsPerUnit);
    printer.dc = nullptr;
    picture->flush();
    EXPECT_TRUE(picture->write_png(drawing_test::output_file(name)));
    return ops;
}

void justify_and_lay_out(EngravingScore& score, CUserPanel* panel)
{
    ColumnRun run;
    const short columns = score.d->por[score.d->sys[1]->por[1]]->tot_mes;
    for (short c = 1; c <= columns; c++) justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, panel, nullptr, &run);
    mise_en_page(1.0f, 1.0f, panel);
}

}  // namespace

// A beamed pair of eighths on the bass staff, on its top line and its middle line, has its
// stems down and its beam under the heads, within the bass staff's reach, not over the staff
// toward the treble: every beam drawn in its measure stands below the staff's top line.
TEST_F(EngravingPage, ABeamedBassPairKeepsItsBeamByTheBassStaff)
{
    EngravingScore score(&panel, 8);
    CMeasure* bass = score.measure(2, 2);  // a low beamed pair, a quarter and a half
    std::vector<CNote*> pair;
    for (short i = 1; i <= bass->total(); i++)
        if (CNote* n = bass->get_note_item(i); n && n->rythm == 4) pair.push_back(n);
    ASSERT_EQ(pair.size(), 2u);
    pair[0]->y = 2;
    pair[1]->y = 14;
    for (CNote* n : pair) n->adjust();
    justify_and_lay_out(score, &panel);
    EXPECT_EQ(pair[0]->gid, pair[1]->gid);
    EXPECT_NE(pair[0]->gid, 0);
    for (CNote* n : pair) EXPECT_EQ(n->dir, 1);
    const std::vector<DrawnOp> ops = drawn_page_as_picture("engraving_bass_pair.png");
    const int32_t top_line = (int32_t)((bass->py + 2) * kDotsPerUnit);
    const int32_t left = (int32_t)(bass->x * kDotsPerUnit), right = (int32_t)((bass->x + bass->width) * kDotsPerUnit);
    int beams = 0;
    for (const DrawnOp& op : ops) {
        if (op.kind != DrawnOp::Kind::polygon || op.points.size() != 4) continue;
        const PageBox b = box_of(op);
        if (b.left < left || b.right > right || b.top < top_line - 60 * kDotsPerUnit ||
            b.bottom > top_line + 60 * kDotsPerUnit)
            continue;
        beams++;
        EXPECT_GT(b.top, top_line) << "a beam at " << b.left << "," << b.top << "-" << b.right << "," << b.bottom;
    }
    EXPECT_EQ(beams, 1);
}

// In a measure where the treble's first note stands three ledger lines under its staff and the
// bass has two voices, the upper one's first note two ledger lines over the bass staff with its
// stem up, and nothing is written between the staves, that stem would reach into the treble's
// note: the bass staff of that system moves
// down until the stem clears it, and the other systems keep the distance their settings and
// texts give them.
TEST_F(EngravingPage, AStemReachingIntoTheStaffAbovePushesTheStavesApart)
{
    struct Laid {
        short distance[9], top[9];  // by column: between the staves, the treble's top
        short reach, low_head;
    };
    const auto lay_out = [&](bool high_bass, const char* picture) {
        Laid laid{};
        EngravingScore score(&panel, 8);
        CMeasure* treble = score.measure(6, 1);  // beamed eighths, the first at y 20
        CMeasure* bass = score.measure(6, 2);  // four quarters, the first at y 20
        CNote* low = nullptr;
        CNote* high = nullptr;
        for (short i = 1; i <= treble->total() && !low; i++) low = treble->get_note_item(i);
        for (short i = 1; i <= bass->total() && !high; i++) high = bass->get_note_item(i);
        EXPECT_TRUE(low && high);
        if (!low || !high) return laid;
        low->y = 41;
        low->adjust();
        // Nothing written between the staves there: the music alone meets.
        for (CMeasure* m : {treble, bass})
            for (short i = m->total(); i >= 1; i--)
                if (m->get_lyrics_item(i) || m->get_chorduse_item(i)) {
                    CDataObject* item = m->get_item(i);
                    m->remove(i);
                    delete item;
                }
        for (short i = 1; i <= treble->total(); i++)
            if (CNote* n = treble->get_note_item(i)) n->lid = 0;
        if (high_bass) {
            high->y = -10;
            high->adjust();
            score.note(6, 2, 32, 1, 2);  // a whole note under it in a second voice
        }
        justify_and_lay_out(score, &panel);
        drawn_page_as_picture(picture);
        if (high_bass) {
            EXPECT_EQ(high->dir, 0);
        }
        for (short c = 1; c <= 8; c++) {
            laid.distance[c] = (short)(score.measure(c, 2)->py - score.measure(c, 1)->py);
            laid.top[c] = score.measure(c, 1)->py;
        }
        laid.reach = (short)(high->y - high->height - 4);  // the stem's top, with a beam's thickness
        laid.low_head = (short)(low->y + 3);
        return laid;
    };
    const Laid without = lay_out(false, "engraving_low_treble_note.png");
    const Laid with = lay_out(true, "engraving_high_bass_stem.png");
    EXPECT_GE(with.distance[6], with.low_head - with.reach + 2);
    EXPECT_GT(with.distance[6], without.distance[6]);
    for (short c = 1; c <= 8; c++) {
        if (with.top[c] == with.top[6]) continue;  // the same system
        EXPECT_EQ(with.distance[c], without.distance[c]) << "column " << c;
    }
}

namespace {

// A page block of `kind` (1 the page alone, 3 from the page on) at (x, y) in a font of `size`.
CTextBloc* add_page_text(Document* d, const char* text, short size, short x, short y, short kind, short page)
{
    CTextBloc** grown = new CTextBloc*[d->max_ptx + 2]();
    for (short i = 1; d->ptx && i <= d->max_ptx; i++) grown[i] = d->ptx[i];
    delete[] d->ptx;
    d->ptx = grown;
    CTextBloc* t = new CTextBloc;
    t->type = kind;
    t->page = page;
    t->text.set(text);
    t->font.set_size(size);
    t->ajuster_cadre_texte();
    t->x = x;
    t->y = y;
    d->ptx[++d->max_ptx] = t;
    d->tot_ptx++;
    return t;
}

// The first note of a measure in item order, or null.
CNote* first_note(CMeasure* m)
{
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) return n;
    return nullptr;
}

// The tops of the first staff of every system of every page.
std::vector<short> system_tops(Document* d)
{
    std::vector<short> tops;
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; k <= d->pag[p]->tot_sys; k++)
            tops.push_back(d->mes[d->por[d->sys[d->pag[p]->sys[k]]->por[1]]->mes[1]]->py);
    return tops;
}

// The room between two systems, in page dots: from the bottom line of the upper one's last staff
// to the top line of the lower one's first staff.
std::pair<int32_t, int32_t> room_between(Document* d, short upper_system, short lower_system)
{
    const Systeme* upper = d->sys[upper_system];
    const Systeme* lower = d->sys[lower_system];
    return {(int32_t)((d->mes[d->por[upper->por[upper->tot_por]]->mes[1]]->py + 26) * kDotsPerUnit),
            (int32_t)((d->mes[d->por[lower->por[1]]->mes[1]]->py + 2) * kDotsPerUnit)};
}

// Draws page `page` logging every operation; page 1 (every page with `every_page`) is written
// as a picture named `picture_name`, the page's number before its extension after page 1.
std::vector<DrawnOp> logged_page_number(short page, const std::string& picture_name, bool every_page = false)
{
    std::vector<DrawnOp> ops;
    std::unique_ptr<Surface> picture =
        Surface::create_image((int32_t)(595 * kDotsPerUnit), (int32_t)(842 * kDotsPerUnit));
    picture->fill({0, 0, picture->width(), picture->height()}, 0xFFFFFF);
    picture->set_log(&ops);
    CPrinter printer;
    printer.dc = picture.get();
    cur_drawing_page = page;
    dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
    printer.dc = nullptr;
    picture->flush();
    if (page == 1)
        picture->write_png(drawing_test::output_file(picture_name));
    else if (every_page)
        picture->write_png(drawing_test::output_file(picture_name.substr(0, picture_name.size() - 4) + "_" +
                                                     std::to_string(page) + ".png"));
    return ops;
}

}  // namespace

// Texts put at the head of a page (a title at the top margin, a header on every page, a line
// under it) end above everything the first system of the page draws: its chord symbols, the
// tempo text, its notes and lines move down under them, a small gap between. Texts that meet
// nothing (one in the left margin, a footer at the bottom margin) move nothing, and every page
// still ends above its bottom margin.
TEST_F(EngravingPage, TextsAtTheHeadOfAPageEndAboveItsFirstSystem)
{
    struct Text {
        const char* text;
        short size, x, y, kind;
    };
    struct Case {
        const char* what;
        std::vector<Text> texts;
        bool moves;
    };
    const short margin = 40;  // the score's top, left and bottom margins
    const Case cases[] = {
        {"a title at the top margin", {{"Berceuse", 18, 250, margin, 1}}, true},
        {"a title of two lines in a large font", {{"Berceuse\nd'hiver", 30, 220, margin, 1}}, true},
        {"a title and an origin under it",
         {{"Berceuse", 18, 250, margin, 1}, {"Trad. Bretagne", 11, 450, margin + 22, 1}},
         true},
        {"a header on every page", {{"Recueil", 10, 150, margin, 3}}, true},
        {"a text in the left margin", {{"Ier", 10, 4, margin, 1}}, false},
        {"a footer at the bottom margin", {{"Fin", 10, 280, 841 - margin - 12, 3}}, false},
    };
    std::vector<short> alone;
    {
        EngravingScore score(&panel);
        alone = system_tops(score.d);
    }
    int number = 0;
    for (const Case& c : cases) {
        number++;
        EngravingScore score(&panel);
        Document* d = score.d;
        for (const Text& t : c.texts) add_page_text(d, t.text, t.size, t.x, t.y, t.kind, 1);
        mise_en_page(1.0f, 1.0f, &panel);
        const std::vector<short> tops = system_tops(d);
        if (!c.moves)
            EXPECT_EQ(tops, alone) << c.what;
        else
            EXPECT_GT(tops[0], alone[0]) << c.what;
        const Sub_document& sd = d->sub_doc[d->cur_sub_doc];
        for (short page = 1; page <= d->tot_pag; page++) {
            const std::vector<DrawnOp> ops =
                logged_page_number(page, "engraving_page_texts_" + std::to_string(number) + ".png");
            std::vector<PageBox> texts, others;
            for (const DrawnOp& op : ops) {
                bool written = false;
                for (const Text& t : c.texts) {
                    const std::string lines = std::string("\n") + t.text + "\n";
                    written |= op.kind == DrawnOp::Kind::text && !op.text.empty() && op.font != "Marcatino" &&
                        lines.find("\n" + op.text + "\n") != std::string::npos && (t.kind == 3 || page == 1);
                }
                (written ? texts : others).push_back(box_of(op));
            }
            for (const PageBox& t : texts)
                for (const PageBox& o : others)
                    EXPECT_FALSE(o.meets(t)) << c.what << ", page " << page << ": something at " << o.left << ","
                                             << o.top << "-" << o.right << "," << o.bottom << " meets a text at "
                                             << t.left << "," << t.top << "-" << t.right << "," << t.bottom;
            Page* pg = d->pag[page];
            if (pg->tot_sys < 2) continue;
            Systeme* last = d->sys[pg->sys[pg->tot_sys]];
            EXPECT_LE(d->mes[d->por[last->por[last->tot_por]]->mes[1]]->py + 26, sd.my - sd.mi_i - sd.me_i)
                << c.what << ", page " << page;
        }
    }
}

namespace {

// What a drawing of the music is, read from how it is drawn: a glyph of the music font by its
// character, a line by its direction and length, a filled shape by its points.
enum class Music { head, accidental, rest, dot, glyph, stem, bar, staff_line, ledger, beam, tie, articulation, other };

const char* music_name(Music m)
{
    static const char* const kNames[] = {"a note head", "an accidental",   "a rest",       "a dot",         "a sign",
                                         "a stem",      "a bar line",      "a staff line", "a ledger line", "a beam",
                                         "a tie",       "an articulation", "a drawing"};
    return kNames[(int)m];
}

// `staff_lines`: the heights of the page's staff lines; a bar line runs down from a staff's top
// line to its bottom one at least, a stem does not.
Music music_of(const DrawnOp& op, const std::set<int32_t>& staff_lines)
{
    if (op.kind == DrawnOp::Kind::text) {
        const unsigned char c = op.text.empty() ? 0 : (unsigned char)op.text[0];
        if (c >= 'A' && c <= 'N') return Music::head;
        if (c >= 'R' && c <= 'Z') return Music::rest;
        if (c == '#' || c == 'b' || c == 'n' || c == 'x' || c == 'w') return Music::accidental;
        if (c == '.') return Music::dot;
        if (c == '\'' || c == '-' || c == '>' || c == '^' || c == 'o') return Music::articulation;
        return Music::glyph;
    }
    const PageBox b = box_of(op);
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    const int32_t space = (int32_t)(6 * kDotsPerUnit);
    if (op.kind == DrawnOp::Kind::line || op.kind == DrawnOp::Kind::rectangle) {
        if (w <= 4) {
            const int32_t staff = (int32_t)(24 * kDotsPerUnit);
            const bool from_top_line = staff_lines.count(b.top) || staff_lines.count(b.top + 1);
            const bool to_bottom_line = staff_lines.lower_bound(b.top + staff - 2) != staff_lines.end() &&
                *staff_lines.lower_bound(b.top + staff - 2) <= b.top + staff + 2;
            return from_top_line && to_bottom_line && h >= staff - 2 ? Music::bar : Music::stem;
        }
        if (h <= 4) return w > 6 * space ? Music::staff_line : Music::ledger;
        return Music::other;
    }
    if (op.kind == DrawnOp::Kind::polygon && op.points.size() == 4) return Music::beam;
    return Music::other;
}

// The ink of a music-font glyph on the page, as the font draws it.
PageBox glyph_box(const DrawnOp& op)
{
    std::shared_ptr<const platform::Font> font = platform::Font::create({op.font, op.font_size, 0, 0});
    const unsigned char c = op.text.empty() ? 0 : (unsigned char)op.text[0];
    if (!font || !font->glyph(c).drawn) return box_of(op);
    const platform::FontGlyph& g = font->glyph(c);
    cairo_glyph_t one{g.index, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font->scaled(g.face, true), &one, 1, &e);
    const double x = op.points[0].x + g.dx + e.x_bearing, y = op.points[0].y + g.dy + e.y_bearing;
    return {(int32_t)std::floor(x), (int32_t)std::floor(y), (int32_t)std::ceil(x + e.width),
            (int32_t)std::ceil(y + e.height)};
}

// The kinds of music drawn on a page that must not meet: an accidental and a tie, a bar line, a
// stem, a beam, another note's head, a rest or a dot; a note head and a bar line or a rest; a
// dot and a bar line; a tie and a rest; an articulation and anything of the music but a sign.
bool must_not_meet(Music a, Music b)
{
    static const std::pair<Music, Music> kPairs[] = {
        {Music::accidental, Music::tie},
        {Music::accidental, Music::bar},
        {Music::accidental, Music::stem},
        {Music::accidental, Music::beam},
        {Music::accidental, Music::head},
        {Music::accidental, Music::rest},
        {Music::accidental, Music::dot},
        {Music::accidental, Music::accidental},
        {Music::head, Music::bar},
        {Music::head, Music::rest},
        {Music::dot, Music::bar},
        {Music::tie, Music::rest},
        {Music::articulation, Music::head},
        {Music::articulation, Music::stem},
        {Music::articulation, Music::bar},
        {Music::articulation, Music::beam},
        {Music::articulation, Music::staff_line},
        {Music::articulation, Music::ledger},
        {Music::articulation, Music::accidental},
        {Music::articulation, Music::dot},
        {Music::articulation, Music::rest},
        {Music::articulation, Music::tie},
        {Music::articulation, Music::articulation},
    };
    for (const auto& [x, y] : kPairs)
        if ((a == x && b == y) || (a == y && b == x)) return true;
    return false;
}

// The drawings of music on a page that meet though they must not, as "what" / "what it meets"
// at their places.
std::vector<std::string> music_meetings_on(const std::vector<DrawnOp>& ops)
{
    struct Drawn {
        PageBox box;
        Music what;
    };
    std::set<int32_t> staff_lines;
    for (const DrawnOp& op : ops)
        if ((op.kind == DrawnOp::Kind::line || op.kind == DrawnOp::Kind::rectangle) && !op.points.empty() &&
            music_of(op, {}) == Music::staff_line)
            staff_lines.insert(box_of(op).top);
    std::vector<Drawn> music;
    // A tie or a slur is drawn as a run of short lines, each beginning where the one before ends.
    const auto chained = [](const DrawnOp& a, const DrawnOp& b) {
        return a.kind == DrawnOp::Kind::line && b.kind == DrawnOp::Kind::line && a.points.size() == 2 &&
            b.points.size() == 2 && a.points[1].x == b.points[0].x && a.points[1].y == b.points[0].y;
    };
    for (size_t i = 0; i < ops.size(); i++) {
        const DrawnOp& op = ops[i];
        if (op.points.empty() || op.inverted || op.kind == DrawnOp::Kind::invert) continue;
        size_t end = i;
        while (end + 1 < ops.size() && chained(ops[end], ops[end + 1])) end++;
        if (end >= i + 2) {
            PageBox b = box_of(op);
            for (size_t k = i + 1; k <= end; k++) {
                const PageBox o = box_of(ops[k]);
                b = {std::min(b.left, o.left), std::min(b.top, o.top), std::max(b.right, o.right),
                     std::max(b.bottom, o.bottom)};
            }
            // A line drawn in pieces (a staff line around what it leaves out) stays level.
            if (b.bottom - b.top > 2) music.push_back({b, Music::tie});
            i = end;
            continue;
        }
        if (op.kind == DrawnOp::Kind::text && (op.text.empty() || op.font != "Marcatino" || op.text == "{")) continue;
        const Music what = music_of(op, staff_lines);
        if (what == Music::other || what == Music::glyph) continue;
        music.push_back({op.kind == DrawnOp::Kind::text ? glyph_box(op) : box_of(op), what});
    }
    const auto name = [](const Drawn& d) {
        return std::string(music_name(d.what)) + " at " + std::to_string(d.box.left) + "," + std::to_string(d.box.top) +
            "-" + std::to_string(d.box.right) + "," + std::to_string(d.box.bottom);
    };
    std::vector<std::string> found;
    for (size_t i = 0; i < music.size(); i++)
        for (size_t j = i + 1; j < music.size(); j++)
            if (must_not_meet(music[i].what, music[j].what) && music[i].box.meets(music[j].box))
                found.push_back(name(music[i]) + " / " + name(music[j]));
    return found;
}

// True when drawing `m` is a rectangle, filled or not, that holds the whole of `text`: the
// frame of a label written in it.
bool frames(const std::pair<PageBox, const DrawnOp*>& m, const PageBox& text)
{
    const DrawnOp::Kind k = m.second->kind;
    const PageBox& b = m.first;
    return (k == DrawnOp::Kind::rectangle || k == DrawnOp::Kind::fill) && b.left <= text.left &&
        text.right <= b.right && b.top <= text.top && text.bottom <= b.bottom;
}

// What meets on a drawn page: each text (syllable, chord symbol, text block, name) against every
// other text and every drawing of the music (note heads, accidentals, signs, stems, beams, ties,
// staff and bar lines), as "text" / "what it meets" at their places; then the drawings of the
// music that must not meet each other.
std::vector<std::string> meetings_on(const std::vector<DrawnOp>& ops)
{
    std::vector<std::pair<PageBox, const DrawnOp*>> texts, music;
    for (const DrawnOp& op : ops) {
        if (op.points.empty() || op.inverted || op.kind == DrawnOp::Kind::invert) continue;
        if (op.kind == DrawnOp::Kind::text && op.text.empty()) continue;
        const PageBox b = box_of(op);
        if (b.right - b.left > 400 * kDotsPerUnit && b.bottom - b.top > 400 * kDotsPerUnit) continue;  // the page
        const bool text = op.kind == DrawnOp::Kind::text && op.font != "Marcatino";
        (text ? texts : music).push_back({b, &op});
    }
    std::vector<std::string> found;
    const auto name = [](const std::pair<PageBox, const DrawnOp*>& x) {
        const DrawnOp& op = *x.second;
        std::string what = op.kind == DrawnOp::Kind::text ? "\"" + op.text + "\"" : "a drawing";
        return what + " at " + std::to_string(x.first.left) + "," + std::to_string(x.first.top) + "-" +
            std::to_string(x.first.right) + "," + std::to_string(x.first.bottom);
    };
    for (size_t i = 0; i < texts.size(); i++) {
        for (size_t j = i + 1; j < texts.size(); j++)
            if (texts[i].first.meets(texts[j].first)) found.push_back(name(texts[i]) + " / " + name(texts[j]));
        for (const auto& m : music)
            if (texts[i].first.meets(m.first) && !frames(m, texts[i].first))
                found.push_back(name(texts[i]) + " / " + name(m));
    }
    const std::vector<std::string> music_found = music_meetings_on(ops);
    found.insert(found.end(), music_found.begin(), music_found.end());
    return found;
}

}  // namespace

// Every page of every score of the library, drawn as the printer draws it: no text meets another
// text or a drawing of the music. The first page of each is written as a picture.
using LibraryPages = EditorFixture;

TEST_F(LibraryPages, NoTextMeetsAnythingOnTheirPages)
{
    const std::string folder = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xC3\xA8que d'origine";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bcc") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 13u);
    int pages = 0;
    for (const std::string& path : names) {
        Document* d = load_from(path);
        ASSERT_NE(d, nullptr) << path;
        const std::string title = std::filesystem::path(path).stem().string();
        for (short page = 1; page <= d->tot_pag; page++) {
            std::vector<DrawnOp> ops;
            std::unique_ptr<Surface> picture =
                Surface::create_image((int32_t)(d->sub_doc[d->cur_sub_doc].mx * kDotsPerUnit),
                                      (int32_t)(d->sub_doc[d->cur_sub_doc].my * kDotsPerUnit));
            picture->fill({0, 0, picture->width(), picture->height()}, 0xFFFFFF);
            picture->set_log(&ops);
            CPrinter printer;
            printer.dc = picture.get();
            cur_drawing_page = page;
            dessiner_page_partition(page, &printer, kDotsPerUnit, kDotsPerUnit);
            printer.dc = nullptr;
            picture->flush();
            if (page == 1) picture->write_png(drawing_test::output_file("library_" + title + ".png"));
            pages++;
            for (const std::string& m : meetings_on(ops)) ADD_FAILURE() << title << ", page " << page << ": " << m;
        }
        free_loaded(d);
    }
    EXPECT_GE(pages, 13);
}

// Every score of the library printed to a PDF file as the print command prints it (its printed
// extent, one header pass, A4 at its own reduction): a page of the file for each page the print
// counts. The files stay in the output folder, to be read or turned into pictures.
TEST_F(LibraryPages, EveryScorePrintsToAPdfFileOfItsPages)
{
    const char* server = std::getenv("CUPS_SERVER");
    const std::string kept_server = server ? server : "";
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);  // no print server: "PDF file" is the printer
    const std::string folder = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xC3\xA8que d'origine";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bcc") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 13u);
    for (size_t n = 0; n < names.size(); n++) {
        Document* d = load_from(names[n]);
        ASSERT_NE(d, nullptr) << names[n];
        const std::string title = std::filesystem::path(names[n]).stem().string();
        const PrintedExtent extent = etendue_imprimee();
        CPrinter printer;
        printer.output_file = drawing_test::output_file("library_print_" + std::to_string(n + 1) + ".pdf");
        printer.set_min_max_page(1, extent.last_page);
        ASSERT_TRUE(printer.verify_printer_driver() && printer.job_dialog() && printer.start_document(title.c_str()))
            << title;
        const float reduction = d->sub_doc[d->cur_sub_doc].reduction / 100.0f;
        const float sx = reduction * printer.get_printing_width_pixel() / printer.get_printing_width_mm() * 254 / 720;
        const float sy = reduction * printer.get_printing_height_pixel() / printer.get_printing_height_mm() * 254 / 720;
        {
            const HeaderPass headers;
            for (short p = 1; p <= extent.last_page; p++) {
                ASSERT_TRUE(printer.start_page()) << title << ", page " << p;
                cur_drawing_page = p;
                dessiner_page_partition(p, &printer, sx, sy, extent);
                ASSERT_TRUE(printer.stop_page()) << title << ", page " << p;
            }
        }
        printer.stop_document();
        const std::string info = pdf_test::run("pdfinfo '" + printer.last_output + "'");
        EXPECT_EQ(pdf_test::info_field(info, "Pages"), std::to_string(extent.last_page)) << title << info;
        free_loaded(d);
    }
    if (server)
        setenv("CUPS_SERVER", kept_server.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
}

// Every page of the test piece, drawn as the printer draws it: no syllable, chord symbol or text
// meets another text or a drawing of the music; a syllable under the last note of a measure of
// the grand staff stands before the bar line that runs down to the bass staff.
TEST_F(EngravingPage, NothingMeetsOnThePagesOfTheTestPiece)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    for (short page = 1; page <= d->tot_pag; page++) {
        const std::vector<DrawnOp> ops = logged_page_number(page, "engraving_no_meetings.png");
        for (const std::string& m : meetings_on(ops)) ADD_FAILURE() << "page " << page << ": " << m;
        EXPECT_FALSE(page_staves_stand_too_close(page, &panel)) << "page " << page;
    }
}

// The test piece with more written on it, every page drawn as the printer draws it: nothing
// meets (no two texts, no text and a drawing of the music, no two drawings of the music that
// must stay apart) and no staff stands on the texts of the one above. Each case adds one kind
// of writing: a title at the top margin of page 1, a second verse under the treble, the other
// signs over the treble's notes, the verses moved down, high notes under the chord symbols,
// sharps at both ends of the ties and a dynamic under the bass's lowest notes.
TEST_F(EngravingPage, NothingMeetsWhenMoreIsWrittenOnTheTestPiece)
{
    struct Case {
        const char* what;
        void (*write)(EngravingScore&);
    } cases[] = {
        {"a title at the top margin of page 1",
         [](EngravingScore& s) {
             CTextBloc* title = add_page_text(s.d, "Morceau d'essai", 20, 0, 40, 1, 1);
             title->x = (short)((s.d->sub_doc[s.d->cur_sub_doc].mx - title->w) / 2);
         }},
        {"a second verse under the treble",
         [](EngravingScore& s) {
             for (short c = 1; c <= EngravingScore::COLUMNS; c++) {
                 CMeasure* m = s.measure(c, 1);
                 for (short i = 1; i <= m->total(); i++)
                     if (CLyrics* l = object_as<CLyrics>(m->get_item(i))) l->text[1].set("la");
             }
         }},
        {"a marcato, a trill and a turn over the first treble notes",
         [](EngravingScore& s) {
             for (short c = 1; c <= EngravingScore::COLUMNS; c += 3) {
                 CMeasure* m = s.measure(c, 1);
                 CNote* n = nullptr;
                 for (short i = 1; i <= m->total() && !n; i++) n = m->get_note_item(i);
                 const short tools[] = {kMarcato, kTrill, kTurn};
                 if (n && !n->sid) s.symbol(c, 1, n, tools[(c / 3) % 3]);
             }
         }},
        {"the verses moved down two staff spaces, as the verse tool leaves them",
         [](EngravingScore& s) {
             for (short c = 1; c <= EngravingScore::COLUMNS; c++)
                 for (short p = 1; p <= 2; p++) {
                     CMeasure* m = s.measure(c, p);
                     for (short i = 1; i <= m->total(); i++)
                         if (CLyrics* l = m->get_lyrics_item(i)) l->y[0] = (short)(l->y[0] + 12);
                 }
         }},
        {"a note on the first ledger line over the staff under every chord symbol of the treble",
         [](EngravingScore& s) {
             for (short c = 1; c <= EngravingScore::COLUMNS; c++) {
                 CMeasure* m = s.measure(c, 1);
                 for (short i = 1; i <= m->total(); i++)
                     if (CNote* n = m->get_note_item(i); n && !n->cid && !n->gid && !n->sid) {
                         n->y = -4;
                         n->adjust();
                         break;
                     }
             }
         }},
        {"the tied chords sharpened on both sides of the bar line",
         [](EngravingScore& s) {
             for (short c = 1; c <= EngravingScore::COLUMNS; c++) {
                 CMeasure* m = s.measure(c, 1);
                 for (short i = 1; i <= m->total(); i++)
                     if (CNote* n = m->get_note_item(i); n && (n->flags & 3)) n->alt = 4;
             }
         }},
        {"a dynamic under the bass's lowest notes",
         [](EngravingScore& s) {
             for (short c = 2; c <= EngravingScore::COLUMNS; c += 3)
                 if (CNote* n = first_note(s.measure(c, 2)); n && !n->sid) s.symbol(c, 2, n, EngravingScore::Forte);
         }},
    };
    int picture = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "engraving_more_written_" + std::to_string(++picture) + ".png";
        EngravingScore score(&panel);
        Document* d = score.d;
        c.write(score);
        ColumnRun run;
        for (short col = 1; col <= EngravingScore::COLUMNS; col++)
            justifier_mesure(col, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr, &run);
        mise_en_page(1.0f, 1.0f, &panel);
        for (short page = 1; page <= d->tot_pag; page++) {
            const std::vector<DrawnOp> ops = logged_page_number(page, name, true);
            for (const std::string& m : meetings_on(ops)) ADD_FAILURE() << "page " << page << ": " << m;
            EXPECT_FALSE(page_staves_stand_too_close(page, &panel)) << "page " << page;
        }
    }
}

// Between two systems of a page of the test piece, what hangs under the upper system's bass
// staff (its syllables and dynamics) and the chord symbols over the next system's treble are two
// rows, read each with its own staff: the lowest text of the one ends two staff spaces at least
// above the highest chord symbol of the other, wherever along the staves each stands, and every
// dynamic stands nearer its own staff's bottom line than the chord symbols under it.
TEST_F(EngravingPage, TextsBetweenTwoSystemsStandInTwoRowsEachByItsStaff)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    const int32_t rows_gap = (int32_t)(12 * kDotsPerUnit);  // two staff spaces
    int pairs = 0, dynamics = 0;
    for (short page = 1; page <= d->tot_pag; page++) {
        const std::vector<DrawnOp> ops = logged_page_number(page, "engraving_rows_between_systems.png");
        const Page* pg = d->pag[page];
        for (short k = 1; k < pg->tot_sys; k++) {
            const auto [upper_bottom, lower_top] = room_between(d, pg->sys[k], pg->sys[k + 1]);
            int32_t hanging = upper_bottom, standing = lower_top;
            std::vector<PageBox> marks;  // the dynamics
            for (const DrawnOp& op : ops) {
                if (op.kind != DrawnOp::Kind::text || op.text.empty() || op.font == "Marcatino") continue;
                const PageBox b = box_of(op);
                if (b.top < upper_bottom || b.bottom > lower_top) continue;
                const bool dynamic = op.text == "p" || op.text == "mf" || op.text == "f";
                if (dynamic || is_syllable(op.text)) {
                    hanging = std::max(hanging, b.bottom);
                    if (dynamic) marks.push_back(b);
                } else if (op.text[0] >= 'A' && op.text[0] <= 'G') {  // a chord symbol's root
                    standing = std::min(standing, b.top);
                }
            }
            ASSERT_LT(standing, lower_top) << "page " << page << ", system " << k + 1 << ": chord symbols over it";
            pairs++;
            EXPECT_GE(standing - hanging, rows_gap) << "page " << page << ", under system " << k;
            for (const PageBox& m : marks) {
                dynamics++;
                EXPECT_LT(m.top - upper_bottom, standing - m.bottom)
                    << "page " << page << ", the dynamic at " << m.left << "," << m.top;
            }
        }
    }
    EXPECT_GE(pairs, 8);
    EXPECT_GE(dynamics, 4);
}

// The bass's first notes written low, on the third ledger line under the staff in every other
// measure, each with a syllable, the treble's first notes high over its staff and no chord symbol
// over it: the bass's verse line goes
// down under the low notes, and the next system down the page with it, so that every verse line
// under a system still ends two staff spaces at least above the next system's music.
TEST_F(EngravingPage, AVerseLineLoweredUnderLowNotesTakesTheNextSystemDown)
{
    EngravingScore score(&panel);
    Document* d = score.d;
    for (short c = 1; c <= EngravingScore::COLUMNS; c += 2)
        if (CNote* n = first_note(score.measure(c, 2))) {
            n->y = 44;
            n->adjust();
            if (!n->lid) score.lyric(c, 2, n, "oh");
        }
    // The treble's first notes three ledger lines over the staff, and no chord symbols over it:
    // nothing but its music stands under the verse line.
    for (short c = 1; c <= EngravingScore::COLUMNS; c++)
        if (CNote* n = first_note(score.measure(c, 1)); n && !n->cid) {
            n->y = -16;
            n->adjust();
        }
    for (short c = 1; c <= EngravingScore::COLUMNS; c++)
        for (short p = 1; p <= 2; p++) {
            CMeasure* m = score.measure(c, p);
            for (short i = m->total(); i >= 1; i--)
                if (CChordUse* u = m->get_chorduse_item(i)) {
                    m->remove(i);
                    delete u;
                }
        }
    ColumnRun run;
    for (short col = 1; col <= EngravingScore::COLUMNS; col++)
        justifier_mesure(col, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr, &run);
    mise_en_page(1.0f, 1.0f, &panel);
    const int32_t rows_gap = (int32_t)(12 * kDotsPerUnit);  // two staff spaces
    int pairs = 0;
    for (short page = 1; page <= d->tot_pag; page++) {
        const std::vector<DrawnOp> ops = logged_page_number(page, "engraving_verse_lowered.png", true);
        const Page* pg = d->pag[page];
        for (short k = 1; k < pg->tot_sys; k++) {
            const auto [upper_bottom, lower_top] = room_between(d, pg->sys[k], pg->sys[k + 1]);
            int32_t verse = upper_bottom, verse_top = upper_bottom;
            for (const DrawnOp& op : ops)
                if (op.kind == DrawnOp::Kind::text && is_syllable(op.text)) {
                    const PageBox b = box_of(op);
                    if (b.top > upper_bottom && b.bottom < lower_top && b.bottom > verse) {
                        verse = b.bottom;
                        verse_top = b.top;
                    }
                }
            ASSERT_GT(verse, upper_bottom) << "page " << page << ": a verse line under system " << k;
            // The top of the next system's music as lines draw it: its top line, or higher the
            // ledger lines and stems of its notes, all under the verse line's top.
            int32_t music = lower_top;
            for (const DrawnOp& op : ops) {
                if (op.kind == DrawnOp::Kind::text) continue;
                const PageBox b = box_of(op);
                if (b.top > verse_top && b.top < music) music = b.top;
            }
            pairs++;
            EXPECT_GE(music - verse, rows_gap) << "page " << page << ", under system " << k;
        }
    }
    EXPECT_GE(pairs, 4);
}

// The check of the music against itself finds what the page would show wrong: an accidental
// moved onto its measure's bar line, a sharp written under the end of the tie that reaches its
// note, two accidentals of a chord set on each other; the test piece as written shows none.
TEST_F(EngravingPage, TheMusicChecksFindAccidentalsOnBarLinesAndTies)
{
    struct Case {
        const char* what;
        short fault;  // 0 none, 1 accidental on the bar line, 2 a sharp under a tie's end, 3 accidentals on
            // each other, 4 an accent on its head
        const char* found;  // the pair reported, "" none
    };
    const Case cases[] = {
        {"the piece as written", 0, ""},
        {"an accidental moved onto its bar line", 1, "an accidental at"},
        {"a sharp under the end of a tie", 2, "a tie at"},
        {"an accidental on another", 3, "an accidental at"},
        {"an accent moved onto its note's head", 4, "an articulation at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngravingScore score(&panel);
        Document* d = score.d;
        // A note with an accidental and a tied pair in measures of staff 1 on the first page.
        short columns = 0;
        for (short k = 1; k <= d->pag[1]->tot_sys; k++)
            columns = (short)(columns + d->por[d->sys[d->pag[1]->sys[k]]->por[1]]->tot_mes);
        CNote *accidental = nullptr, *tied = nullptr, *partner = nullptr;
        short alt = 0, accidental_column = 0;
        for (short col = 2; col <= columns; col++) {
            CMeasure* m = score.measure(col, 1);
            CNote* first = nullptr;
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i); n && (!first || n->x < first->x)) first = n;
            for (short i = 1; i <= m->total() && !accidental; i++)
                if (CNote* n = m->get_note_item(i); n && n->alt && n != first)
                    accidental = n, alt = n->alt, accidental_column = col;
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i); n && (n->flags & 0x01) && !tied)
                    for (CMeasure* next : {m, col < columns ? score.measure((short)(col + 1), 1) : m})
                        for (short j = 1; j <= next->total(); j++)
                            if (CNote* o = next->get_note_item(j);
                                o && o != n && (o->flags & 0x02) && o->y == n->y && !partner)
                                tied = n, partner = o;
        }
        ASSERT_NE(accidental, nullptr);
        if (c.fault == 1) accidental->dax = (short)(6 - accidental->x);
        if (c.fault == 2) {
            ASSERT_NE(partner, nullptr);
            partner->alt = alt;
        }
        if (c.fault == 3) {
            CNote* other = score.note(accidental_column, 1, accidental->y);
            other->alt = alt;
            other->x = accidental->x;
            other->dax = 2;
            other->start = accidental->start;
        }
        if (c.fault == 4) {
            CSymbol* accent = nullptr;
            CNote* on = nullptr;
            for (short col = 1; col <= columns && !accent; col++) {
                CMeasure* m = score.measure(col, 1);
                for (short i = 1; i <= m->total() && !accent; i++)
                    if (CSymbol* s = m->get_symbol_item(i); s && s->tool_id == EngravingScore::Accent) accent = s;
                for (short i = 1; i <= m->total() && accent && !on; i++)
                    if (CNote* n = m->get_note_item(i); n && n->sid == accent->note_id) on = n;
            }
            ASSERT_NE(on, nullptr) << "an accent on page 1";
            accent->set_local_param(2, (short)(on->y - 2));
        }
        const std::vector<DrawnOp> ops = logged_page_number(1, "engraving_music_meetings.png");
        const std::vector<std::string> found = music_meetings_on(ops);
        if (!*c.found) {
            EXPECT_TRUE(found.empty()) << found.front();
            continue;
        }
        bool seen = false;
        for (const std::string& f : found) seen = seen || f.find(c.found) != std::string::npos;
        EXPECT_TRUE(seen) << (found.empty() ? std::string("nothing found") : found.front());
    }
}

// Where a second voice's stems run down from the staff, or a note stands on ledger lines under
// it, the syllables of the staff go down under them, the whole line of the system at one height,
// and the staff under makes room; a chord symbol over a note high above the staff with its stem
// up goes up over it. Where nothing meets a syllable, the line keeps its height.
TEST_F(EngravingPage, SyllablesAndChordSymbolsStandClearOfTheirStaffsNotes)
{
    struct Case {
        const char* what;
        std::vector<short> second_voice;  // half notes under the sung quarters of measure 5
        short low_note;  // the first quarter moved there (0 stays)
        bool lowered;
    };
    const Case cases[] = {
        {"a second voice's stems down", {26, 29}, 0, true},
        {"a note on three ledger lines under the staff", {}, 41, true},
        {"a high note with its stem up under the chord symbol", {}, -10, false},
        {"nothing under the staff", {}, 0, false},
    };
    for (const Case& c : cases) {
        EngravingScore score(&panel, 8);
        CMeasure* m = score.measure(5, 1);  // four sung quarters
        CLyrics* sung = nullptr;
        for (short i = 1; i <= m->total() && !sung; i++) sung = m->get_lyrics_item(i);
        ASSERT_NE(sung, nullptr);
        const short before = sung->y[0];
        for (short i = 1; c.low_note && i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) {
                n->y = c.low_note;
                n->adjust();
                break;
            }
        for (short y : c.second_voice) score.note(5, 1, y, 2, 2);
        justify_and_lay_out(score, &panel);
        const std::vector<DrawnOp> ops =
            drawn_page_as_picture(std::string("engraving_syllables_") + (c.lowered ? "lowered_" : "kept_") +
                                  std::to_string(&c - cases) + ".png");
        for (const std::string& found : meetings_on(ops)) ADD_FAILURE() << c.what << ": " << found;
        if (c.lowered) {
            EXPECT_GT(sung->y[0], before) << c.what;
        } else {
            EXPECT_EQ(sung->y[0], before) << c.what;
        }
        // The line stays level: every syllable of the system's treble at one height.
        for (short col = 4; col <= 6; col++) {
            CMeasure* other = score.measure(col, 1);
            if (other->py != m->py) continue;
            for (short i = 1; i <= other->total(); i++)
                if (CLyrics* l = other->get_lyrics_item(i)) {
                    EXPECT_EQ(l->y[0], sung->y[0]) << c.what << ", " << col;
                }
        }
    }
}

// A metronome mark written under a chord symbol, on the measure's first note or pressed away
// from the notes at the symbol's place: the symbol rises over the whole mark, its note value
// with its stem as well as its "= 100", and nothing on the page stands on anything else.
TEST_F(EngravingPage, AChordSymbolStandsOverTheMetronomeMarkUnderIt)
{
    constexpr short kColumn = 7, kTempo = 100;
    const struct Case {
        const char* what;
        bool on_note;
        short x, y;  // where a mark away from the notes is pressed (its note value left of x)
    } cases[] = {
        {"on the first note", true, 0, 0},
        {"away from the notes, its note value under the symbol", false, 30, -20},
        {"away from the notes, its figures under the symbol", false, 16, -20},
    };
    for (const Case& c : cases) {
        EngravingScore score(&panel, 8);
        CMeasure* m = score.measure(kColumn, 1);
        CNote* first = nullptr;
        for (short i = 1; i <= m->total() && !first; i++) first = m->get_note_item(i);
        ASSERT_NE(first, nullptr);
        CSymbol* mark = nullptr;
        if (c.on_note) {
            score.symbol(kColumn, 1, first, tool::TempoQuarter);
            for (short i = 1; i <= m->total(); i++)
                if (CSymbol* s = m->get_symbol_item(i); s && s->tool_id == tool::TempoQuarter) mark = s;
        } else {
            mark = new CSymbol;
            mark->tool_id = tool::TempoQuarter;
            mark->set_local_param(1, c.x);
            mark->set_local_param(2, c.y);
            m->add(mark);
        }
        ASSERT_NE(mark, nullptr) << c.what;
        mark->set_local_param(21, kTempo);
        justify_and_lay_out(score, &panel);
        const std::vector<DrawnOp> ops =
            drawn_page_as_picture("engraving_metronome_mark_" + std::to_string(&c - cases) + ".png");
        int marks = 0;
        for (const DrawnOp& op : ops) marks += op.kind == DrawnOp::Kind::text && op.text == "= 100";
        EXPECT_EQ(marks, 1) << c.what;
        for (const std::string& found : meetings_on(ops)) ADD_FAILURE() << c.what << ": " << found;
    }
}

// The labels an arrangement writes over the first staff, the chord of each measure in red at
// its fixed height and the style of a section in blue above it, stand clear of the chord
// symbols, of a high note's stem and of each other, also where a long style name runs over the
// next measure's label. Where they meet nothing they keep their height.
TEST_F(EngravingPage, ArrangementLabelsStandClearOfSymbolsNotesAndEachOther)
{
    struct Case {
        const char* what;
        const char* style;  // the blue label of measures 1 and 2
        short high_note;  // the first note of measure 3 moved there (0 stays)
        short chord_y;  // the height of the chord symbols over the staff (0: as the piece has them)
    };
    const Case cases[] = {
        {"short labels", "Pop", 0, 0},
        {"a long style name over the next measure's", "Styles Vari\xE9t\xE9s / Introduction longue", 0, 0},
        {"a high note under the chord label", "Pop", -16, 0},
        {"chord symbols where the tool puts them", "Pop", 0, -14},
        {"chord symbols put higher", "Pop", 0, -18},
        {"chord symbols put just under the label", "Pop", 0, -24},
    };
    for (const Case& c : cases) {
        EngravingScore score(&panel, 8);
        std::vector<CTextBloc*> labels;
        const auto label = [&](short column, const char* text, int32_t colour, short y) {
            CTextBloc* b = new CTextBloc;
            b->color = colour;
            b->text.set(text);
            b->font.set_size(10);
            b->ajuster_cadre_texte();
            b->x = 4;
            b->y = y;
            score.measure(column, 1)->add(b);
            labels.push_back(b);
        };
        for (short col = 1; col <= 8; col++) label(col, "Am7", 0x0000FF, -30);
        label(1, c.style, 0xFF0000, -50);
        label(2, c.style, 0xFF0000, -50);
        for (short col = 1; c.chord_y && col <= 8; col++) {
            CMeasure* m = score.measure(col, 1);
            for (short i = 1; i <= m->total(); i++)
                if (CChordUse* u = m->get_chorduse_item(i)) u->y = c.chord_y;
        }
        if (c.high_note) {
            CMeasure* m = score.measure(3, 1);
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i)) {
                    n->y = c.high_note;
                    n->adjust();
                    break;
                }
        }
        justify_and_lay_out(score, &panel);
        const std::vector<DrawnOp> ops =
            drawn_page_as_picture(std::string("engraving_labels_") + std::to_string(&c - cases) + ".png");
        for (const std::string& found : meetings_on(ops)) ADD_FAILURE() << c.what << ": " << found;
    }
}

// Every library score whose melody has its left hand on a second staff is printed as a grand
// staff: on each page, each system of two staves of music or more has a brace drawn beside it.
TEST_F(LibraryPages, AMelodyWithItsLeftHandIsJoinedByABrace)
{
    const std::string folder = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xC3\xA8que d'origine";
    int grand_staves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".bcc") continue;
        Document* d = load_from(entry.path().string());
        ASSERT_NE(d, nullptr) << entry.path();
        for (short page = 1; page <= d->tot_pag; page++) {
            int systems = 0, braces = 0;
            // Staves of music: a staff that shows library elements takes no brace.
            for (short k = 1; k <= d->pag[page]->tot_sys; k++) {
                const Systeme* sys = d->sys[d->pag[page]->sys[k]];
                short music = 0;
                for (short p = 1; p <= sys->tot_por; p++) {
                    const Portee* staff = d->por[sys->por[p]];
                    music += staff->tot_mes < 1 || !(d->mes[staff->mes[1]]->flags & 0x08);
                }
                if (music >= 2) systems++;
            }
            for (const DrawnOp& op : logged_page_number(page, "library_brace.png"))
                if (op.kind == DrawnOp::Kind::text && op.font == "Marcatino" && op.text == "{") braces++;
            EXPECT_EQ(braces, systems) << entry.path().stem() << ", page " << page;
            grand_staves += systems;
        }
        free_loaded(d);
    }
    EXPECT_GE(grand_staves, 6);
}

// In every library score whose melody has its left hand on a second staff, the bass staff of
// each system stands under the treble at a pianist's distance, on the page as on the screen
// (both show the laid-out pages): ten staff spaces at least from top line to top line, not
// wedged one space under it, and no further than what is written between the staves asks for.
TEST_F(LibraryPages, TheLeftHandStandsUnderTheMelodyAtAPianistsDistance)
{
    constexpr short kLeast = 60, kMost = 96;  // score units from top line to top line
    const std::string folder = std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xC3\xA8que d'origine";
    int systems = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".bcc") continue;
        Document* d = load_from(entry.path().string());
        ASSERT_NE(d, nullptr) << entry.path();
        for (short page = 1; page <= d->tot_pag; page++)
            for (short k = 1; k <= d->pag[page]->tot_sys; k++) {
                Systeme* sys = d->sys[d->pag[page]->sys[k]];
                if (sys->tot_por < 2 || d->ins[1].accol_type != 1) continue;
                const short treble = d->mes[d->por[sys->por[1]]->mes[1]]->py;
                const short bass = d->mes[d->por[sys->por[2]]->mes[1]]->py;
                EXPECT_GE(bass - treble, kLeast) << entry.path().stem() << ", page " << page << ", line " << k;
                EXPECT_LE(bass - treble, kMost) << entry.path().stem() << ", page " << page << ", line " << k;
                systems++;
            }
        free_loaded(d);
    }
    EXPECT_GE(systems, 6);
}
