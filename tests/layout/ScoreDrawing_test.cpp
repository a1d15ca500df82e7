// Drawing of a score: a two-staff, four-measure score drawn to a picture and checked through
// the surface's log of what was drawn, inversion, the printer's rules, and the mended faults
// (staff colour of the middle line, MIDI display of an empty measure, page numbers in long
// texts, text layout).
#include "layout/ScoreDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Vector.h"
#include "layout/DrawingRules.h"
#include "layout/DrawingScore.h"
#include "layout/DrawingTest.h"
#include "platform/DrawingTestSupport.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"

TEST_F(DrawingTest, TwoStavesFourMeasures)
{
    DrawingScore score(&panel);
    doc->col[2] = rgb(0, 0, 128);
    const float zoom = 2.0f;
    start((int32_t)((score.width + 10) * zoom), (int32_t)(165 * zoom));
    score.draw(&panel, zoom);
    ASSERT_TRUE(surface->write_png(drawing_test::output_file("score_two_staves.png")));

    // Signs at the start: the clefs on their lines, two sharps per staff, common time.
    ASSERT_EQ(glyphs('g').size(), 1u);
    EXPECT_EQ(glyphs('g')[0]->points[0], (platform::Vertex{(10 + 2) * 2, (40 + 18) * 2}));
    ASSERT_EQ(glyphs('f').size(), 1u);
    EXPECT_EQ(glyphs('f')[0]->points[0].y, (40 + 70 + 6) * 2);
    EXPECT_EQ(glyphs('#').size(), 5u);  // four in the keys, one before a note
    EXPECT_EQ(glyphs('n').size(), 2u);
    EXPECT_EQ(glyphs('b').size(), 2u);
    EXPECT_EQ(glyphs('t').size(), 2u);
    // Heads: 22 black, 5 half, 1 whole; four dots (three on the dotted chord); rests of every
    // value from whole to 16th.
    EXPECT_EQ(glyphs('A').size(), 22u);
    EXPECT_EQ(glyphs('B').size(), 5u);
    EXPECT_EQ(glyphs('C').size(), 1u);
    EXPECT_EQ(glyphs('.').size(), 4u);
    // The chords of measure 1, stems down: the lower head of each second stands one step to
    // the left of the others, and the quarter chord's natural steps left of its flat and
    // sharp, which share one column.
    std::vector<const DrawnOp*> halves = glyphs('B');
    std::vector<int> half_x;
    for (const DrawnOp* op : halves)
        if (op->points[0].x < score.measure(2, 1)->x * zoom) half_x.push_back(op->points[0].x);
    ASSERT_EQ(half_x.size(), 3u);
    EXPECT_EQ(half_x[0], half_x[1] - (int)(6 * zoom));  // items in order 14, 11, 5
    EXPECT_EQ(half_x[1], half_x[2]);
    // (Accidentals are drawn right-aligned on their place, so their glyph widths differ by a
    // few pixels.)
    const DrawnOp* sharp = glyphs('#')[2];  // after the two of the first key signature
    const DrawnOp* natural = glyphs('n')[0];
    const DrawnOp* flat = glyphs('b')[0];
    EXPECT_LT(natural->points[0].x, flat->points[0].x - (int)(3 * zoom));
    EXPECT_LT(natural->points[0].x, sharp->points[0].x - (int)(3 * zoom));
    EXPECT_NEAR(sharp->points[0].x, flat->points[0].x, 2 * zoom);
    const char rests[] = {'S', 'T', 'U', 'V', 'W'};
    const size_t rest_count[] = {1, 1, 2, 2, 2};
    for (int i = 0; i < 5; i++) EXPECT_EQ(glyphs(rests[i]).size(), rest_count[i]) << rests[i];
    // Beamed groups are polygons of four corners; the lone eighth has its flag.
    EXPECT_GE(polygons(4).size(), 6u);
    // The rising eighths of measure 2 have rising beams.
    int sloped = 0;
    for (short i = 1; i <= score.measure(2, 1)->total(); i++)
        if (CBeams* beam = score.measure(2, 1)->get_beams_item(i)) {
            EXPECT_LT(beam->y2.get(1), beam->y1.get(1));
            sloped++;
        }
    EXPECT_EQ(sloped, 2);
    EXPECT_EQ(glyphs('j').size() + glyphs('k').size(), 1u);
    // Texts: lyrics, the text block, the chord symbol, the triplet's number.
    EXPECT_EQ(texts("Sing").size(), 1u);
    EXPECT_EQ(texts("on").size(), 1u);
    EXPECT_EQ(texts("Allegretto").size(), 1u);
    EXPECT_EQ(texts("D").size(), 1u);  // the chord symbol: root and type
    EXPECT_EQ(texts("m7").size(), 1u);
    EXPECT_EQ(texts("3").size(), 1u);
    // The tie over the third bar line: one curve, from measure 3 into measure 4.
    std::vector<platform::Vertex> ends = curve_ends();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_LT(ends[0].x, score.measure(4, 1)->x * zoom);
    EXPECT_GT(ends[1].x, score.measure(4, 1)->x * zoom);
    // Staff lines: five per measure, every one of them, the middle one too, in the staff colour.
    int lines = 0;
    for (const DrawnOp* op : find(DrawnOp::Kind::rectangle))
        if (op->points[1].x - op->points[0].x >= 100) {
            lines++;
            EXPECT_EQ(op->color, rgb(0, 0, 128));
        }
    EXPECT_EQ(lines, 40);
    // Every head lies inside its staff's height range.
    for (const DrawnOp* op : glyphs('A')) {
        EXPECT_GE(op->points[0].y, 30 * 2);
        EXPECT_LE(op->points[0].y, 150 * 2);
    }
}

TEST_F(DrawingTest, InvertingTwiceRestoresThePicture)
{
    DrawingScore score(&panel);
    start(score.width * 2 + 20, 520);
    score.draw(&panel, 2.0f);
    std::unique_ptr<Surface> before = Surface::create_image(surface->width(), surface->height());
    before->copy(*surface, {0, 0, surface->width(), surface->height()}, 0, 0);
    score.draw(&panel, 2.0f, 2);
    EXPECT_GT(drawing_test::count_differences(*before, *surface), 1000);
    score.draw(&panel, 2.0f, 2);
    EXPECT_EQ(drawing_test::count_differences(*before, *surface), 0);
    // The playing highlight of one note, lit and put back.
    CNote* n = DrawingScore::first_note(score.measure(2, 1));
    CMeasure* m = score.measure(2, 1);
    panel.go_to((short)(m->x * 2), (short)(m->y * 2));
    draw_note_head(n, &panel, 2.0f, 2.0f, RED);
    EXPECT_GT(drawing_test::count_differences(*before, *surface), 0);
    panel.go_to((short)(m->x * 2), (short)(m->y * 2));
    draw_note_head(n, &panel, 2.0f, 2.0f, n->color);
    // Only the head's antialiased edge may keep a trace of the red.
    short head_x = (short)((m->x + n->x) * 2), head_y = (short)((m->y + n->y - 2) * 2);
    for (int32_t y = 0; y < surface->height(); y++)
        for (int32_t x = 0; x < surface->width(); x++)
            if (before->pixel(x, y) != surface->pixel(x, y)) {
                EXPECT_NEAR(x, head_x + 7, 9);
                EXPECT_NEAR(y, head_y, 7);
            }
}

TEST_F(DrawingTest, ScreenOnlyRulesStayOffThePrinter)
{
    struct Case {
        short uid, print_color;
        bool colours;  // document colours used
        bool hidden;  // the hidden voice drawn
    } cases[] = {{7, 0, true, true}, {27, 0, false, false}, {27, 1, true, false}};
    for (const Case& c : cases) {
        DrawingScore score(&panel);
        doc->col[2] = rgb(0, 0, 128);
        doc->col[8] = rgb(0, 128, 0);
        doc->print_color = c.print_color;
        doc->voir_symboles_invisibles = 1;
        voix_visibles = (short)~2;  // voice 2 hidden
        score.note(1, 2, 14, 3, 2);
        panel.uid = c.uid;
        ops.clear();
        start(score.width + 10, 260);
        score.draw(&panel, 1.0f);
        panel.uid = 7;
        size_t black_heads = glyphs('A').size();
        EXPECT_EQ(black_heads, c.hidden ? 23u : 22u) << c.uid;
        EXPECT_EQ(texts("Sing")[0]->color, c.colours ? rgb(0, 128, 0) : BLACK) << c.uid;
        for (const DrawnOp* op : find(DrawnOp::Kind::rectangle)) {
            if (op->points[1].x - op->points[0].x >= 50) {
                EXPECT_EQ(op->color, c.colours ? rgb(0, 0, 128) : BLACK) << c.uid;
            }
        }
        voix_visibles = -1;
    }
}

TEST_F(DrawingTest, MidiDisplayOfAMeasureWithoutLengthDrawsItsFrame)
{
    ScoreBuilder score(1, 1);
    score.note(1, 1, 14);
    CMeasure* m = score.measure(1, 1);
    m->flags = 4;
    m->length = 0;
    m->x = 10;
    m->y = 20;
    start(200, 100);
    m->draw_object(&panel, 1, nullptr, 0, 1.0f, 1.0f);
    EXPECT_EQ(find(DrawnOp::Kind::line).size(), 2u);  // the frame at the top and bottom lines
    EXPECT_TRUE(find(DrawnOp::Kind::text).empty());  // no item drawn
    m->length = 1920;
    ops.clear();
    m->draw_object(&panel, 1, nullptr, 0, 1.0f, 1.0f);
    EXPECT_EQ(find(DrawnOp::Kind::line).size(), 3u);  // and the note's line
}

namespace {

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

}  // namespace

TEST_F(DrawingTest, TextLayout)
{
    start(2000, 300);
    panel.set_font("Arial", 12, 0);
    struct Case {
        std::string text;
        short align, width, interligne, page;
        std::vector<std::string> lines;
    } cases[] = {
        {"Page $1", 1, 200, 100, 3, {"Page 3"}},
        {"Cost $$1", 1, 200, 100, 3, {"Cost $3"}},
        {"- $1 / 3 -", 1, 200, 100, 2, {"- 2 / 3 -"}},
        {"- $1 / 1 -", 1, 200, 100, 1, {}},
        {"- $1 / 1 - ici", 1, 200, 100, 1, {"- 1 / 1 - ici"}},
        {std::string(600, '$') + "1", 1, 200, 100, 4, {std::string(599, '$') + "4"}},
        {repeat("$1", 400), 1, 200, 100, 12345, {repeat("12345", 400)}},
        {"one\ntwo  \nthree", 1, 10, 100, 1, {"one", "two", "three"}},
        {"aaa bbb\nccc ddd eee", 4, 70, 100, 1, {}},
        {"unbreakableword", 4, 10, 100, 1, {"unbreakableword"}},
    };
    for (const Case& c : cases) {
        ops.clear();
        cur_drawing_page = c.page;
        short w = c.width, h = 0;
        draw_justifie_texte(&panel, c.text.c_str(), (short)c.text.size(), c.align, 0, 10, 10, &w, &h, c.interligne);
        std::vector<std::string> drawn;
        for (const DrawnOp* op : find(DrawnOp::Kind::text)) drawn.push_back(op->text);
        if (c.align == 4) {
            // Justified text goes character by character; rebuild the lines from the baselines.
            std::vector<std::string> lines;
            int32_t y = -1;
            for (const DrawnOp* op : find(DrawnOp::Kind::text)) {
                if (op->points[0].y != y) lines.emplace_back();
                y = op->points[0].y;
                lines.back() += op->text;
            }
            if (c.lines.empty()) {
                ASSERT_GE(lines.size(), 2u) << c.text;
                std::string joined;
                for (const std::string& l : lines) joined += l + " ";
                EXPECT_EQ(joined, "aaa bbb ccc ddd eee ") << "reflowed as one paragraph";
            } else {
                EXPECT_EQ(lines, c.lines) << c.text;
            }
            continue;
        }
        EXPECT_EQ(drawn, c.lines) << c.text;
    }
    // Centred lines at 150 % of a 12-point font are 18 apart.
    ops.clear();
    short w = 200, h = 0;
    draw_justifie_texte(&panel, "ab\ncd", 5, 3, 0, 0, 0, &w, &h, 150);
    std::vector<const DrawnOp*> lines = find(DrawnOp::Kind::text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]->points[0].y - lines[0]->points[0].y, 18);
    EXPECT_EQ(lines[0]->points[0].x, (200 - panel.string_width("ab")) / 2);
}

TEST_F(DrawingTest, ChordSymbolsOverEveryMeasure)
{
    DrawingScore score(&panel);
    CChordProgression* prog = doc->sub_doc[doc->cur_sub_doc].chprog;
    const char* names[] = {"Dm7", "G7/B", "EbMaj7", "F#dim7"};
    for (short m = 1; m <= 4; m++) {
        if (m > 1) {
            CChordUse* use = new CChordUse;
            use->x = 20;
            use->y = -12;
            score.measure(m, 1)->add(use);
        }
        CChord chord;
        std::string name = names[m - 1];
        ASSERT_TRUE(chord.set_chord_name(&name[0])) << name;
        prog->set_chord(m, 0, &chord);
    }
    const float zoom = 2.0f;
    start((int32_t)((score.width + 10) * zoom), (int32_t)(165 * zoom));
    score.draw(&panel, zoom);
    ASSERT_TRUE(surface->write_png(drawing_test::output_file("score_chord_symbols.png")));
    // Roots, accidentals, types and basses, each its own text of the template; a flat is the
    // music font's glyph.
    for (const char* t : {"D", "m7", "G", "7", "/", "B", "E", "Maj7", "F", "#"}) EXPECT_GE(texts(t).size(), 1u) << t;
    EXPECT_GE(glyphs('b').size(), 1u);
    EXPECT_EQ(texts("b").size(), 0u);
    EXPECT_EQ(texts("dim7").size(), 0u);  // its drawing stands in for the name
}

// A symbol shows the chord in force in its own measure, whichever measure a tool touched last:
// a score opened and drawn before any tool was used shows every symbol.
TEST_F(DrawingTest, EachChordSymbolShowsTheChordOfItsOwnMeasure)
{
    DrawingScore score(&panel);
    CChordProgression* prog = doc->sub_doc[doc->cur_sub_doc].chprog;
    const char* names[] = {"Dm7", "G7"};
    for (short m = 2; m <= 3; m++) {
        CChordUse* use = new CChordUse;
        use->x = 20;
        use->y = -12;
        score.measure(m, 1)->add(use);
        CChord chord;
        std::string name = names[m - 2];
        ASSERT_TRUE(chord.set_chord_name(&name[0])) << name;
        prog->set_chord(m, 0, &chord);
    }
    start((int32_t)(score.width + 10), 165);
    for (short touched : {0, 1, 3}) {
        SCOPED_TRACE(touched);
        last_ma = touched;
        last_pa = 1;
        ops.clear();
        for (short m = 2; m <= 3; m++) score.measure(m, 1)->draw_object(&panel, 1, nullptr, 0, 1.0f, 1.0f);
        EXPECT_EQ(texts("D").size(), 1u);
        EXPECT_EQ(texts("m7").size(), 1u);
        EXPECT_EQ(texts("G").size(), 1u);
        EXPECT_EQ(texts("7").size(), 1u);
    }
}

// A chord symbol sets its quality against its root: a root without an accidental leaves no room
// for one, and one with an accidental has it between them.
TEST_F(DrawingTest, AChordSymbolSetsItsQualityAgainstItsRoot)
{
    ASSERT_NE(chord_library, nullptr);
    CChordLibrary& library = *chord_library;
    struct Case {
        const char* name;
        bool accidental;
    } cases[] = {{"D7", false}, {"C7", false}, {"Dm7", false}, {"G7/B", false}, {"F#7", true}, {"Bbm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChord chord;
        std::string name = c.name;
        ASSERT_TRUE(chord.set_chord_name(&name[0]));
        Vect_dessin* d = library.create_chord_symbol(&chord);
        ASSERT_NE(d, nullptr);
        ASSERT_GE(d->tot, 3);
        const Vect_texte* root = static_cast<const Vect_texte*>(d->v[1]);
        const Vect_texte* accidental = static_cast<const Vect_texte*>(d->v[2]);
        const Vect_texte* quality = static_cast<const Vect_texte*>(d->v[3]);
        CUserPanel measure(nullptr);
        measure.set_font(root->police, root->taille, root->style);
        const short root_end = (short)(root->x + measure.string_width(root->s) + 1);
        if (c.accidental) {
            EXPECT_EQ(accidental->x, root_end);
            EXPECT_GT(quality->x, root_end);
        } else {
            EXPECT_STREQ(accidental->s, "");
            EXPECT_EQ(quality->x, root_end) << "one unit after the root, no room for a missing accidental";
        }
        delete_vect_dessin(d);
    }
}

// A note lit by the playback has its head drawn whole in the highlight colour: across the head,
// from its left edge to its right, no column shows the page through it (a stem may cross it), and
// a black head is filled from its top to its bottom in every column. Each note of the score lit
// in turn (black, half and whole heads, stems up and down, seconds in chords, a ledger line), at
// the zooms the editor offers.
TEST_F(DrawingTest, ALitHeadHasNoColumnOfThePageThroughIt)
{
    const float zooms[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f};
    for (const float zoom : zooms) {
        SCOPED_TRACE(zoom);
        DrawingScore score(&panel);
        panel.uid = 7;  // the editor's page: the screen-only highlight applies
        std::vector<std::pair<CMeasure*, CNote*>> notes;
        for (short p = 1; p <= 2; p++)
            for (short c = 1; c <= 4; c++) {
                CMeasure* m = score.measure(c, p);
                for (short i = 1; i <= m->total(); i++)
                    if (CNote* n = m->get_note_item(i)) notes.emplace_back(m, n);
            }
        ASSERT_GT(notes.size(), 20u);
        for (size_t k = 0; k < notes.size(); k++) {
            const auto& [m, n] = notes[k];
            SCOPED_TRACE("the note at y " + std::to_string(n->y) + " in the measure at x " + std::to_string(m->x));
            n->flags |= 0x100;
            ops.clear();
            start((int32_t)((score.width + 10) * zoom), (int32_t)(165 * zoom));
            score.draw(&panel, zoom);
            n->flags &= ~0x100;
            const std::string png = "lit_head_" + std::to_string((int)(zoom * 100)) + "_" + std::to_string(k) + ".png";
            const auto is_lit = [&](int32_t x, int32_t y) { return surface->pixel(x, y) == highlight_note; };
            // The head's columns: those where the highlight shows.
            int32_t left = surface->width(), right = -1;
            for (int32_t x = 0; x < surface->width(); x++)
                for (int32_t y = 0; y < surface->height(); y++)
                    if (is_lit(x, y)) left = std::min(left, x), right = std::max(right, x);
            ASSERT_LE(left, right) << "the head is lit";
            // Rows of the head, and its middle row.
            int32_t top = surface->height(), bottom = -1;
            for (int32_t y = 0; y < surface->height(); y++)
                for (int32_t x = left; x <= right; x++)
                    if (is_lit(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
            const int32_t middle = (top + bottom) / 2;
            int32_t gaps = 0;
            // Every column holds the highlight, or a stem crossing the head's middle.
            for (int32_t x = left; x <= right; x++) {
                bool lit_column = false;
                for (int32_t y = top; y <= bottom; y++) lit_column = lit_column || is_lit(x, y);
                gaps += !lit_column && surface->pixel(x, middle) == WHITE;
            }
            // A black head: every row filled from its first lit pixel to its last.
            for (int32_t y = top; n->rythm >= 3 && y <= bottom; y++) {
                int32_t first = right + 1, last = left - 1;
                for (int32_t x = left; x <= right; x++)
                    if (is_lit(x, y)) first = std::min(first, x), last = std::max(last, x);
                for (int32_t x = first; x <= last; x++) gaps += surface->pixel(x, y) == WHITE;
            }
            EXPECT_EQ(gaps, 0) << "page pixels through the head between the columns " << left << " and " << right
                               << " (" << png << ")";
            if (gaps) {
                ASSERT_TRUE(surface->write_png(drawing_test::output_file(png)));
            }
        }
    }
}
