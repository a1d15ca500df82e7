// Drawing of the score panel: staves at the zoom and at their instruments' sizes, measure
// numbers, full names then abbreviations, brackets over staves hidden in a system, the page
// furniture, the play indicator and caret drawn twice giving the picture back, and pictures of
// both views to look at.
#include "EditorFixture.h"

#include "editor/StaffFurniture.h"
#include "framework/CScroll.h"
#include "framework/LocalTime.h"
#include "score/CDataObject.h"

#include <cstring>
#include <thread>

namespace {

using platform::DrawnOp;

// The dark rows of pixel column x between rows y0 and y1: first and last.
std::pair<int, int> dark_rows(const platform::Surface& s, int x, int y0, int y1)
{
    int first = -1, last = -1;
    for (int y = y0; y < y1 && y < s.height(); y++) {
        const int32_t c = s.pixel(x, y);
        if ((c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return {first, last};
}

// The position panel reads the page and the page count in the page view, the first column shown,
// the column count and that column's number in the linear view.
TEST(PositionPanel, ReadsThePageOrTheColumnsShown)
{
    struct Case {
        Position p;
        const char* text;
    };
    const Case cases[] = {
        {{1, 1, 0, 0, 0}, "P-1/1"},
        {{2, 3, 0, 0, 0}, "P-2/3"},
        {{0, 0, 1, 8, 1}, "M-1/8 (1)"},
        {{0, 4, 5, 12, 17}, "M-5/12 (17)"},
    };
    for (const Case& c : cases) EXPECT_EQ(position_text(c.p), c.text);
}

TEST_F(EditorFixture, StavesSpanTheirHeightAtTheZoomAndTheirSize)
{
    Document* d = make_score(2, 6);
    d->ins[2].staff_size = 50;
    struct Case {
        short zoom;
        int staff1, staff2;  // pixels from top line to bottom line
    };
    for (const Case& c : {Case{100, 24, 12}, Case{200, 48, 24}}) {
        d->sub_doc[d->cur_sub_doc].zoom_score = c.zoom;
        Editeur* e = open(900, 500);
        log_drawing();
        e->draw();
        const float z = c.zoom / 100.0f;
        const int x = (int)((100 + 150 + 75) * z);  // the middle of column 2
        const auto [top1, bottom1] = dark_rows(*image, x, (int)(30 * z), (int)(75 * z));
        EXPECT_EQ(top1, (int)(40 * z)) << c.zoom;
        EXPECT_NEAR(bottom1 - top1, c.staff1, 1) << c.zoom;
        const auto [top2, bottom2] = dark_rows(*image, x, (int)(100 * z), (int)(150 * z));
        EXPECT_EQ(top2, (int)(110 * z)) << c.zoom;
        EXPECT_NEAR(bottom2 - top2, c.staff2, 1) << c.zoom;
        image->write_png(output("editor_staves_" + std::to_string(c.zoom) + ".png"));
        e->destroy(1);
        editor = nullptr;
    }
}

TEST_F(EditorFixture, MeasureNumbersFollowTheNumberingOfTheirInstrument)
{
    Document* d = make_score(2, 6);
    for (short c = 1; c <= 6; c++)
        for (short p = 1; p <= 2; p++) score->measure(c, p)->number = (short)(20 + c);
    score->measure(2, 1)->number = 0x4000 + 12;  // a fixed number shows its low bits
    score->measure(3, 1)->number = 0x4000;  // no number at all
    struct Case {
        short num1, num2;
        std::vector<std::string> shown, hidden;
    };
    const Case cases[] = {
        // Instrument 1 numbers every measure; staff 2 has no numbering of its own.
        {1, 0, {"21", "12", "24"}, {"23"}},
        // Any positive numbering numbers every measure, on the screen as on paper.
        {2, 0, {"21", "12", "24"}, {"23"}},
        // Only the first measure of the line.
        {-1, 0, {"21"}, {"12", "24"}},
        // Nothing numbered.
        {0, 0, {}, {"21", "12"}},
    };
    for (const Case& c : cases) {
        d->ins[1].num_type = c.num1;
        d->ins[2].num_type = c.num2;
        Editeur* e = open(900, 500);
        log_drawing();
        e->draw();
        for (const std::string& t : c.shown) EXPECT_EQ(texts(t).size(), 1u) << c.num1 << " " << t;
        for (const std::string& t : c.hidden) EXPECT_TRUE(texts(t).empty()) << c.num1 << " " << t;
        e->destroy(1);
        editor = nullptr;
    }
    // Each staff with its own numbering numbers itself: both staves show measure 1's number.
    d->ins[1].num_type = 1;
    d->ins[2].num_type = 1;
    open(900, 500);
    log_drawing();
    editor->draw();
    EXPECT_EQ(texts("21").size(), 2u);
}

TEST_F(EditorFixture, FullNamesOnTheFirstSystemThenAbbreviations)
{
    Document* d = make_score(2, 12);
    std::strcpy(d->ins[1].nom, "Violon");
    std::strcpy(d->ins[1].abrege, "Vl.");
    std::strcpy(d->ins[2].nom, "Basse");
    std::strcpy(d->ins[2].abrege, "B.");
    build_pages(d, 3, 2);
    struct Case {
        short page;
        size_t full, short_names;  // drawings of "Violon" and of "Vl."
    };
    // The linear strip and page 1's first system: full names; every other system: short ones.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 0, 2}}) {
        d->cur_pag = c.page;
        Editeur* e = open(900, 700);
        log_drawing();
        e->draw();
        EXPECT_EQ(texts("Violon").size(), c.full) << c.page;
        EXPECT_EQ(texts("Vl.").size(), c.short_names) << c.page;
        EXPECT_EQ(texts("Basse").size(), c.full) << c.page;
        e->destroy(1);
        editor = nullptr;
    }
    // Centred on its anchor with position 3, ending at it with position 1.
    d->cur_pag = 0;
    for (short position : {0, 1, 3}) {
        d->position_nom = position;
        Editeur* e = open(900, 700);
        log_drawing();
        e->draw();
        const auto found = texts("Violon");
        ASSERT_EQ(found.size(), 1u);
        const short anchor = (short)(100 - d->ins[1].x_nom);
        const short w = e->up->string_width("Violon");
        const short want = position == 1 ? (short)(anchor - w) : position == 3 ? (short)(anchor - w / 2) : anchor;
        EXPECT_NEAR(found[0]->points[0].x, want, 1) << position;
        e->destroy(1);
        editor = nullptr;
    }
}

// Staves laid on one another, as the band's staves lie on the melody's in the linear strip,
// write the name of the first of them only: the others' would be written over it.
TEST(NameClearOfOthers, OnlyTheFirstStaffAtAHeightWritesItsName)
{
    struct Case {
        std::vector<short> tops;
        std::vector<bool> written;
        const char* what;
    };
    const Case cases[] = {
        {{40, 110, 180}, {true, true, true}, "each staff at its own height"},
        {{40, 40, 40}, {true, false, false}, "the band laid on the melody"},
        {{40, 110, 40, 110}, {true, true, false, false}, "laid on staves further up"},
        {{}, {}, "no staff"},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < c.tops.size(); i++) EXPECT_EQ(nom_au_clair(c.tops, i), c.written[i]) << c.what << i;
    EXPECT_FALSE(nom_au_clair(std::vector<short>{40}, 1));
}

TEST_F(EditorFixture, TheLinearStripWritesNoNameOverAnother)
{
    struct Case {
        bool band_on_melody;  // staves 2 to 4 laid at the height of staff 1
        size_t band_names;  // drawings of each band staff's name
        const char* what;
    };
    const Case cases[] = {
        {false, 1, "each staff at its own height"},
        {true, 0, "the band laid on the melody"},
    };
    for (const Case& c : cases) {
        Document* d = make_score(4, 4);
        std::strcpy(d->ins[1].nom, "Chant");
        std::strcpy(d->ins[2].nom, "Guitare");
        std::strcpy(d->ins[3].nom, "Nappe");
        std::strcpy(d->ins[4].nom, "Basse");
        if (c.band_on_melody)
            for (short q = 2; q <= 4; q++) d->ins[q].dy = d->ins[1].dy;
        d->cur_pag = 0;
        Editeur* e = open(900, 700);
        log_drawing();
        e->draw();
        EXPECT_EQ(texts("Chant").size(), 1u) << c.what;
        for (const char* name : {"Guitare", "Nappe", "Basse"}) EXPECT_EQ(texts(name).size(), c.band_names) << c.what;
        e->destroy(1);
        editor = nullptr;
    }
}

TEST_F(EditorFixture, ABracketOpenedOnHiddenStavesReachesTheStavesShown)
{
    Document* d = make_score(5, 4);
    d->ins[1].accol_type = 2;  // a square bracket over four staves
    d->ins[1].accol_tot = 4;
    d->ins[1].accol_dx = 10;
    // One page, one system that shows staves 3, 4 and 5 only.
    build_pages(d, 4, 1);
    Systeme* sys = d->sys[d->pag[1]->sys[1]];
    for (short p = 1; p <= 3; p++) sys->por[p] = sys->por[p + 2];
    sys->tot_por = 3;
    d->cur_pag = 1;
    Editeur* e = open(900, 700);
    e->pox = e->poy = 0;
    log_drawing();
    e->draw();
    std::vector<const DrawnOp*> brackets;
    for (const DrawnOp& op : ops)
        if (op.kind == DrawnOp::Kind::polygon && op.points.size() >= 6) brackets.push_back(&op);
    ASSERT_EQ(brackets.size(), 1u);
    int top = 30000, bottom = -30000;
    for (const auto& pt : brackets[0]->points) {
        top = std::min<int>(top, pt.y);
        bottom = std::max<int>(bottom, pt.y);
    }
    // From the top line of staff 3 (6 units of beak above it) to the bottom line of staff 4.
    EXPECT_EQ(top, score->measure(1, 3)->py - 6);
    EXPECT_EQ(bottom, score->measure(1, 4)->py + 24 + 6);
    image->write_png(output("editor_bracket_hidden_staves.png"));
}

TEST_F(EditorFixture, PageFurnitureFramesThePage)
{
    Document* d = make_score(2, 12);
    build_pages(d, 3, 2);
    d->cur_pag = 1;
    Editeur* e = open(900, 700);  // a panel 884 x 660
    log_drawing();
    e->draw();
    // The page from (10, 5) as the origin is (-10, -5): white inside, grey right of and below it.
    EXPECT_EQ(image->pixel(300, 300) & 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(image->pixel(595 + 10 + 20, 300) & 0xFFFFFF, 0xC0C0C0);
    EXPECT_EQ(image->pixel(5, 300) & 0xFFFFFF, 0xC0C0C0);
    EXPECT_EQ(image->pixel(300, 2) & 0xFFFFFF, 0xC0C0C0);
    EXPECT_EQ(e->pag_ok, 1);
    EXPECT_EQ(e->lin_ok, 0);
}

// The player names the line it plays in; a layout made since (a page setup, a new
// composition) may have taken that line away: the indicator is then drawn over its measure,
// without the line (it once read the missing line and crashed).
TEST_F(EditorFixture, AnIndicatorForALineThatIsGoneStandsOverItsMeasure)
{
    Document* d = make_score(2, 12);
    build_pages(d, 3, 2);
    follow_flags = 0x08;
    d->cur_pag = 1;
    Editeur* e = open(900, 700);
    e->draw();
    short gone = 0;
    for (short s = 1; s <= d->max_sys && !gone; s++)
        if (!d->sys[s]) gone = s;
    for (short line : {gone, (short)(d->max_sys + 5), (short)-3}) {
        SCOPED_TRACE(line);
        if (!line) continue;
        e->invert_indic(1, 2, line, 240);
        EXPECT_EQ(e->indic_edit_height, 0);
        EXPECT_EQ(e->indic_edit_y, score->measure(2, 1)->y - 24);
        e->invert_indic(0, 0, 0, -1);
    }
    e->destroy(1);
    editor = nullptr;
    follow_flags = 0;
}

// The picture stays the same after the indicator and the caret are drawn twice.
TEST_F(EditorFixture, IndicatorAndCaretDrawnTwiceGiveThePictureBack)
{
    Document* d = make_score(2, 12);
    score->note(1, 1, 14);
    score->note(1, 1, 17);
    build_pages(d, 3, 2);
    follow_flags = 0x08;
    for (short page : {0, 1}) {
        d->cur_pag = page;
        Editeur* e = open(900, 700);
        log_drawing();
        e->draw();
        std::vector<int32_t> before;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) before.push_back(image->pixel(x, y));
        const auto same = [&] {
            size_t i = 0, differ = 0;
            for (int y = 0; y < image->height(); y++)
                for (int x = 0; x < image->width(); x++) differ += image->pixel(x, y) != before[i++];
            return differ;
        };
        const short strip = page == 0 ? d->pag[0]->sys[1] : d->pag[1]->sys[1];
        e->invert_indic(1, 2, strip, 240);
        EXPECT_GT(same(), 50u) << "the indicator shows";
        EXPECT_EQ(e->indic_edit_height, page ? 70 + 72 : 0) << "a line across the system in pages";
        e->invert_indic(0, 0, 0, -1);
        EXPECT_EQ(same(), 0u) << page;
        d->curseur_ma = 2;
        d->curseur_pa = 2;
        d->curseur_x = -1;
        e->invert_curseur();
        EXPECT_EQ(d->curseur_x, score->measure(2, 2)->front + 2);
        EXPECT_GT(same(), 20u);
        e->invert_curseur();
        EXPECT_EQ(same(), 0u) << page;
        e->destroy(1);
        editor = nullptr;
    }
    follow_flags = 0;
}

// The indicator's point in the linear view stands low enough for its mark to show under the panel's
// top; in the page view it stands where its staff puts it, the page scrolling to it.
TEST(IndicatorRow, TheLinearViewKeepsTheWholeMarkUnderThePanelsTop)
{
    const struct {
        const char* what;
        short row;
        bool linear;
        short drawn;
    } cases[] = {
        {"linear, well under the top", 100, true, 100},
        {"linear, the mark just under the top", 24, true, 24},
        {"linear, the mark cut by the top", 10, true, 24},
        {"linear, the point over the top", -30, true, 24},
        {"page, near the top", 10, false, 10},
        {"page, over the top", -30, false, -30},
    };
    for (const auto& c : cases) EXPECT_EQ(indicator_row(c.row, c.linear), c.drawn) << c.what;
}

// The play indicator over the first staff of the linear view shows whole at every zoom, though the
// strip starts close over its first staff: the panel's top cut its mark (at 100 %, and at 167 % over
// a first staff placed higher).
TEST_F(EditorFixture, TheLinearViewShowsThePlayIndicatorWhole)
{
    const struct {
        short staff_top;  // the first staff's place in the strip, layout units
        short zoom;
    } cases[] = {{40, 100}, {40, 167}, {20, 100}, {20, 133}, {20, 167}, {20, 200}, {0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "staff at " << c.staff_top << ", zoom " << c.zoom);
        Document* d = make_score(1, 12);
        d->ins[1].dy = c.staff_top;
        d->cur_pag = 0;
        Editeur* e = open(900, 700);
        log_drawing();
        e->appliquer_zoom(c.zoom);
        e->calculer_page_0();
        ASSERT_FALSE(e->ver->enabled()) << "the strip fits the panel";
        e->draw();
        std::vector<int32_t> before;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) before.push_back(image->pixel(x, y));
        e->invert_indic(1, 2, d->pag[0]->sys[1], 240);
        int top = image->height(), changed = 0;
        size_t i = 0;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++)
                if (image->pixel(x, y) != before[i++]) {
                    top = std::min(top, y);
                    changed++;
                }
        EXPECT_GT(changed, 50) << "the indicator shows";
        EXPECT_GT(top, 0) << "the indicator's mark reaches the panel's top, which cuts it";
        e->invert_indic(0, 0, 0, -1);
        e->destroy(1);
        editor = nullptr;
    }
}

TEST_F(EditorFixture, SwitchingStepEntryOffErasesTheCaretOnce)
{
    Document* d = make_score(2, 6);
    Editeur* e = open(900, 500);
    log_drawing();
    e->draw();
    d->curseur_ma = 2;
    d->curseur_pa = 1;
    d->curseur_x = 10;
    const int x = score->measure(2, 1)->x + 10;
    const auto dark = [&] { return dark_rows(*image, x, 20, 80); };
    const auto blank = dark();
    d->curseur = 1;
    e->next_time_curseur = get_time_pos() - 1;
    e->work();
    EXPECT_EQ(e->curseur_visible, 1);
    EXPECT_LT(dark().first, blank.first) << "the caret reaches above the staff";
    d->curseur = 0;
    e->work();
    EXPECT_EQ(e->curseur_visible, 0);
    EXPECT_EQ(dark(), blank);
    e->work();  // nothing more to erase
    EXPECT_EQ(dark(), blank);
}

TEST(CaretPaintedAgain, OnlyWhileStepEntryIsOnAndItsMeasureIsDrawn)
{
    struct Case {
        bool shown, step_entry, on_page, linear;
        short first_column, caret_column;
        bool painted;
    };
    const Case cases[] = {
        {true, true, true, false, 1, 2, true},  // its own page
        {true, true, false, false, 1, 2, false},  // another page shown
        {true, false, true, false, 1, 2, false},  // step entry ended while it was shown
        {false, true, true, false, 1, 2, false},  // hidden in its blink
        {true, true, true, false, 5, 2, true},  // the page view has no first column
        {true, true, true, true, 1, 2, true},  // in the strip
        {true, true, true, true, 3, 2, false},  // left of the strip
        {true, true, false, true, 1, 40, false},  // right of the strip
    };
    for (const Case& c : cases)
        EXPECT_EQ(caret_painted_again(c.shown, c.step_entry, c.on_page, c.linear, c.first_column, c.caret_column),
                  c.painted)
            << c.shown << c.step_entry << c.on_page << c.linear << " " << c.first_column << " " << c.caret_column;
}

// A paint draws the step caret again only on the page that holds its measure and while step entry
// is on: the play turned the page while the caret was shown, and every paint of the new page drew
// it there, over another measure, where no blink took it away, step entry on or off.
TEST_F(EditorFixture, APaintDrawsTheCaretOnlyOnThePageOfItsMeasure)
{
    Document* d = make_score(2, 12);
    build_pages(d, 3, 2);  // page 1: columns 1 to 6, page 2: 7 to 12
    struct Case {
        short page, step_entry;
        bool drawn;
    };
    const Case cases[] = {{1, 1, true}, {2, 1, false}, {1, 0, false}, {2, 0, false}, {0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.step_entry));
        d->cur_pag = c.page;
        d->cur_mes = 1;
        Editeur* e = open(900, 700);
        log_drawing();
        d->curseur = c.step_entry;
        d->curseur_ma = 2;
        d->curseur_pa = 1;
        d->curseur_x = 10;
        e->curseur_visible = 0;
        e->draw();  // the first paint lays the view out
        clear_image();
        e->draw();
        std::vector<int32_t> bare;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) bare.push_back(image->pixel(x, y));
        e->curseur_visible = 1;
        clear_image();
        e->draw();
        size_t i = 0, differ = 0;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) differ += image->pixel(x, y) != bare[i++];
        EXPECT_EQ(differ > 0, c.drawn) << differ << " pixels";
        EXPECT_EQ(e->curseur_visible, c.drawn ? 1 : 0);
        e->destroy(1);
        editor = nullptr;
    }
    d->curseur = 0;
}

TEST_F(EditorFixture, ColouredNotesQueuedFromOtherThreadsReachTheMidiLayer)
{
    make_score(1, 2);
    Editeur* e = open();
    static std::vector<int32_t> seen;
    seen.clear();
    editeur_hooks.midi_special_treatment = [](char* msg, short) {
        seen.push_back((unsigned char)msg[0] | (unsigned char)msg[1] << 8 | (unsigned char)msg[2] << 16);
    };
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; t++)
        senders.emplace_back([e, t] {
            for (int i = 0; i < 100; i++) e->color_note_buffer->push(0x400090 | (t << 8));
        });
    for (std::thread& s : senders) s.join();
    e->work();
    EXPECT_EQ(seen.size(), 400u);
    e->work();
    EXPECT_EQ(seen.size(), 400u) << "the queue was emptied";
    for (int i = 0; i < 3000; i++) e->color_note_buffer->push(1);
    e->work();
    EXPECT_EQ(seen.size(), 400u + 2001u) << "a full queue drops what comes after";
}

// Pictures of a score in both views, to look at.
TEST_F(EditorFixture, PicturesOfBothViews)
{
    Document* d = make_score(2, 12);
    std::strcpy(d->ins[1].nom, "Violon");
    std::strcpy(d->ins[1].abrege, "Vl.");
    std::strcpy(d->ins[2].nom, "Basse");
    std::strcpy(d->ins[2].abrege, "B.");
    d->ins[1].num_type = 1;
    d->ins[1].accol_type = 1;
    d->ins[1].accol_tot = 2;
    d->ins[1].accol_dx = 8;
    for (short c = 1; c <= 12; c++) {
        score->clef(c, 1, 1);
        score->clef(c, 2, 2);
        score->measure(c, 1)->number = c;
        score->note(c, 1, 14, 3);
        score->note(c, 1, 11, 3);
        score->note(c, 1, 8, 2);
        score->note(c, 2, 20, 1);
    }
    build_pages(d, 3, 2);
    std::vector<std::vector<int32_t>> pictures;
    for (short page : {0, 1}) {
        d->cur_pag = page;
        Editeur* e = open(900, 700);
        log_drawing();
        e->draw();
        image->write_png(output(page ? "editor_page_view.png" : "editor_linear_view.png"));
        // Both staves, named, with the notes of the first measure on them.
        EXPECT_EQ(texts("Violon").size(), 1u) << page;
        EXPECT_EQ(texts("Basse").size(), 1u) << page;
        const CMeasure* first = score->measure(1, 1);
        const CMeasure* low = score->measure(1, 2);
        const auto [top, bottom] = dark_rows(*image, first->x + first->width / 2, 0, image->height());
        EXPECT_LE(top, first->y) << page << ": the upper staff's notes";
        EXPECT_GE(bottom, low->y) << page << ": the lower staff";
        std::vector<int32_t> pixels;
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) pixels.push_back(image->pixel(x, y));
        pictures.push_back(std::move(pixels));
        e->destroy(1);
        editor = nullptr;
    }
    EXPECT_NE(pictures[0], pictures[1]) << "the page view is not the linear strip";
}

}  // namespace
