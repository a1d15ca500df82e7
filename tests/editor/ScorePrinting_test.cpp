// Printing the score: a generated two-staff score of three pages printed through the print
// command into a PDF file; the page range, the settings kept in the extract, and a picture of
// the first printed page.
#include "editor/ScorePrinting.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "EditorFixture.h"
#include "framework/CPrinter.h"
#include "layout/DrawingScore.h"
#include "layout/PageSetupAnswer.h"
#include "framework/CResFile.h"
#include "framework/FileDialog.h"
#include "framework/MessageBoxes.h"
#include "framework/UserFiles.h"
#include "layout/PageSetup.h"
#include "layout/StructureEditing.h"
#include "platform/FileSystem.h"
#include "platform/PdfInfo.h"
#include "platform/TempFolder.h"
#include "support/RestoredValue.h"
#include "score/CLyrics.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/MeasureFlags.h"

namespace {

using pdf_test::info_field;
using pdf_test::run;

PrintChoice wanted;  // what the print dialog answers

short print_dialog(const std::vector<std::string>&, short, short, PrintChoice* choice)
{
    const std::string printer = choice->printer;
    *choice = wanted;
    choice->printer = printer;
    return 1;
}
short cancelled_dialog(const std::vector<std::string>&, short, short, PrintChoice*)
{
    return 0;
}

class ScorePrintingTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        previous = platform::current_directory();
        ASSERT_TRUE(platform::set_current_directory(build_data_dir()));  // the page-setup dialog
        const char* old = std::getenv("CUPS_SERVER");
        had_server = old != nullptr;
        saved_server = old ? old : "";
        setenv("CUPS_SERVER", "127.0.0.1:1", 1);  // no print server: "PDF file" is the printer
        printer_dialogs = default_printer_dialogs();
        printer_dialogs.print = print_dialog;
        wanted = PrintChoice{};
        CUserPanel measuring(nullptr);
        // Twelve columns, two per system and two systems per page: three pages.
        auto drawn = std::make_unique<DrawingScore>(&measuring, copies());
        Document* d = drawn->d;
        std::snprintf(d->ins[1].nom, sizeof d->ins[1].nom, "Chant");
        std::snprintf(d->ins[1].abrege, sizeof d->ins[1].abrege, "Ch.");
        std::snprintf(d->ins[2].nom, sizeof d->ins[2].nom, "Basse");
        std::snprintf(d->ins[2].abrege, sizeof d->ins[2].abrege, "B.");
        for (short p = 1; p <= 2; p++) {
            d->ins[p].dx = 60;
            d->ins[p].dy = (short)(40 + 70 * (p - 1));
            d->ins[p].staff_size = 100;
            d->ins[p].x_nom = 40;
            d->ins[p].y_nom = 16;
            d->ins[p].num_type = p == 1 ? 1 : 0;
            d->ins[p].num_dy = -10;
            d->ins[p].relier = 1;
        }
        d->ins[1].accol_type = 1;
        d->ins[1].accol_tot = 2;
        d->ins[1].accol_dx = 8;
        score = std::move(drawn);
        build_pages(d, 2, 2);
        // Room on the left for the names (right-aligned 40 units before the staff) and the brace.
        d->position_nom = 1;
        for (short c = 1; c <= nombre_colonnes(); c++)
            for (short p = 1; p <= 2; p++) {
                score->measure(c, p)->width = 220;
                score->measure(c, p)->px = (short)(score->measure(c, p)->px + 60);
            }
        // A title on page 1 only, a footer on every page from page 2 on.
        add_text(d, "Trois pages", 1, 1, 220, 40);
        add_text(d, "Suite", 3, 2, 260, 800);
        open();
        folder = std::make_unique<TempFolder>();
        printer.output_file = folder->path() + "/score.pdf";
    }
    void TearDown() override
    {
        if (had_server)
            setenv("CUPS_SERVER", saved_server.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
        EditorFixture::TearDown();
        free_res_files();
        platform::set_current_directory(previous);
    }
    static void add_text(Document* d, const char* text, short type, short page, short x, short y)
    {
        CTextBloc* t = new CTextBloc;
        t->text.set(text);
        t->type = type;
        t->page = page;
        t->x = x;
        t->y = y;
        t->w = 200;
        d->ptx[++d->tot_ptx] = t;
    }
    std::string pages() { return info_field(run("pdfinfo " + printer.last_output), "Pages"); }
    // Four-measure copies of the drawing score.
    virtual short copies() const { return 3; }

    bool had_server = false;
    std::string saved_server, previous;
    std::unique_ptr<TempFolder> folder;
    CPrinter printer;
};

TEST_F(ScorePrintingTest, AllPagesMakeAThreePageA4Pdf)
{
    Document* d = score->d;
    ASSERT_EQ(d->tot_pag, 3);
    ASSERT_EQ(imprimer_partition_sur(&printer), 3);
    const std::string info = run("pdfinfo " + printer.last_output);
    EXPECT_EQ(info_field(info, "Pages"), "3") << info;
    EXPECT_NE(info_field(info, "Page size").find("(A4)"), std::string::npos) << info;
    EXPECT_EQ(d->flag_maj & 0x10, 0x10);
    EXPECT_EQ(editeur_non_affichable, 0);
    // The chosen settings stay with the extract for the next print.
    const Sub_document& sd = d->sub_doc[d->cur_sub_doc];
    ASSERT_NE(sd.printer_setup, nullptr);
    EXPECT_STREQ(sd.printer_setup, "PDF file");
    // What the page shows: the names, the title, the notes.
    const std::string text = run("pdftotext -f 1 -l 1 " + printer.last_output + " -");
    EXPECT_NE(text.find("Chant"), std::string::npos) << text;
    EXPECT_NE(text.find("Trois pages"), std::string::npos) << text;
    EXPECT_EQ(text.find("Suite"), std::string::npos) << text;
    const std::string second = run("pdftotext -f 2 -l 2 " + printer.last_output + " -");
    EXPECT_NE(second.find("Ch."), std::string::npos) << second;
    EXPECT_NE(second.find("Suite"), std::string::npos) << second;
    EXPECT_EQ(second.find("Trois pages"), std::string::npos) << second;
    const std::string png = drawing_test::output_file("printed_three_pages");
    run("pdftoppm -r 70 -f 1 -l 1 -singlefile -png " + printer.last_output + " " + png);
    EXPECT_TRUE(std::ifstream(png + ".png").good());
}

// A print run made while the editor's drawing is already held off (a layout at work) leaves it
// held: the run gives the flag back the value it found.
TEST_F(ScorePrintingTest, APrintRunLeavesAnEarlierHoldOnTheEditorInForce)
{
    editeur_non_affichable = 1;
    EXPECT_EQ(imprimer_partition_sur(&printer), 3);
    EXPECT_EQ(editeur_non_affichable, 1);
    editeur_non_affichable = 0;
}

// The composer's name a new composition proposes is an invitation on the page shown, not part
// of the printed score: the print leaves it out, and prints a name the user typed instead.
TEST_F(ScorePrintingTest, TheComposerPromptIsLeftOutOfThePrint)
{
    struct Case {
        const char* composer;
        bool printed;
    } cases[] = {{kComposerPrompt, false}, {"Durand", true}, {"Compositeurs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composer);
        Document* d = score->d;
        add_text(d, c.composer, 1, 1, 300, 90);
        printer.last_output.clear();
        ASSERT_EQ(imprimer_partition_sur(&printer), 3);
        const std::string text = run("pdftotext -f 1 -l 1 " + printer.last_output + " -");
        EXPECT_NE(text.find("Trois pages"), std::string::npos) << text;
        EXPECT_EQ(text.find(c.composer) != std::string::npos, c.printed) << text;
        delete d->ptx[d->tot_ptx];
        d->ptx[d->tot_ptx--] = nullptr;
    }
}

// A score for many instruments: its system is taller than the paper, the lower staff standing
// past the paper's bottom. The page prints smaller, whole: the lower staff's name is on the
// paper, not lost past its edge; a page that fits prints at the reduction.
TEST_F(ScorePrintingTest, AStaffPastThePapersBottomIsPrintedOnThePaper)
{
    for (short c = 1; c <= nombre_colonnes(); c++) score->measure(c, 2)->py = (short)(score->measure(c, 2)->py + 1000);
    wanted.range = 1;
    wanted.first = 1;
    wanted.last = 1;
    ASSERT_EQ(imprimer_partition_sur(&printer), 1);
    const std::string boxes = run("pdftotext -bbox -f 1 -l 1 " + printer.last_output + " -");
    const std::string page_tag = "<page width=\"";
    const size_t at = boxes.find("height=\"", boxes.find(page_tag));
    ASSERT_NE(at, std::string::npos) << boxes;
    const double height = std::atof(boxes.c_str() + at + 8);
    const size_t word = boxes.find(">Basse<");
    ASSERT_NE(word, std::string::npos) << "the lower staff's name is printed\n" << boxes;
    const size_t ymax = boxes.rfind("yMax=\"", word);
    ASSERT_NE(ymax, std::string::npos) << boxes;
    EXPECT_LE(std::atof(boxes.c_str() + ymax + 6), height) << boxes;
}

// The same page with eight verses sung under the lower staff's first measure, their lines
// spread apart (as "Hauteur des couplets" leaves them): the page prints smaller still, so that
// the lower verses too come onto the paper instead of running off its bottom.
TEST_F(ScorePrintingTest, VersesUnderAStaffPastThePapersBottomArePrintedOnThePaper)
{
    for (short c = 1; c <= nombre_colonnes(); c++) score->measure(c, 2)->py = (short)(score->measure(c, 2)->py + 1000);
    constexpr short kFirstVerse = 15, kVerseSpread = 45;
    CLyrics* verses = new CLyrics;
    verses->x = 40;
    for (short v = 0; v < CLyrics::VERSES; v++) {
        const std::string word = "Couplet" + std::to_string(v + 1);
        verses->text[v].set(word.c_str());
        verses->y[v] = (short)(kFirstVerse + kVerseSpread * v);
    }
    score->measure(1, 2)->add(verses);
    wanted.range = 1;
    wanted.first = 1;
    wanted.last = 1;
    ASSERT_EQ(imprimer_partition_sur(&printer), 1);
    const std::string boxes = run("pdftotext -bbox -f 1 -l 1 " + printer.last_output + " -");
    const size_t at = boxes.find("height=\"", boxes.find("<page width=\""));
    ASSERT_NE(at, std::string::npos) << boxes;
    const double height = std::atof(boxes.c_str() + at + 8);
    for (short v = 1; v <= CLyrics::VERSES; v++) {
        SCOPED_TRACE(v);
        const size_t word = boxes.find(">Couplet" + std::to_string(v) + "<");
        ASSERT_NE(word, std::string::npos) << "the verse is printed on the paper\n" << boxes;
        const size_t ymax = boxes.rfind("yMax=\"", word);
        ASSERT_NE(ymax, std::string::npos) << boxes;
        EXPECT_LE(std::atof(boxes.c_str() + ymax + 6), height) << boxes;
    }
}

TEST(PrintedPageScale, WhatHangsUnderTheStavesComesOntoThePaper)
{
    struct Case {
        const char* name;
        int32_t staves_bottom, drawn_bottom, usable_bottom, paper_bottom;
        float scale;
    };
    const Case cases[] = {
        {"a page that fits, its verses in the margin, prints at the reduction", 700, 820, 800, 840, 1.0f},
        {"staves past the paper, the verses on what is left of it", 1600, 1640, 800, 840, 0.5f},
        {"staves past the paper, verses reaching further still", 1600, 2100, 800, 840, 0.4f},
        {"staves that fit, verses running off the paper", 780, 1050, 800, 840, 0.8f},
        {"no paper known: the reduction", 1600, 2100, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(echelle_de_page(c.staves_bottom, c.drawn_bottom, c.usable_bottom, c.paper_bottom), c.scale);
    }
}

TEST(PrintedPageScale, APageTallerThanThePaperIsDrawnSmallerToFitIt)
{
    struct Case {
        const char* name;
        int32_t staves_bottom, usable_bottom;
        float scale;
    };
    const Case cases[] = {
        {"a page that fits prints at the reduction", 700, 800, 1.0f},
        {"a page that just fits too", 800, 800, 1.0f},
        {"twenty staves on A4 print at about half size", 1600, 800, 0.5f},
        {"a page reaching a quarter past the paper", 1000, 800, 0.8f},
        {"no usable height known: the reduction", 1000, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(echelle_de_page(c.staves_bottom, c.usable_bottom), c.scale);
    }
}

TEST_F(ScorePrintingTest, PageRangesAreCutToTheDocument)
{
    struct Case {
        short first, last;
        short printed;
    };
    const Case cases[] = {{2, 2, 1}, {0, 2, 2}, {2, 99, 2}, {3, 1, 1}, {4, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        wanted.range = 1;
        wanted.first = c.first;
        wanted.last = c.last;
        printer.last_output.clear();
        EXPECT_EQ(imprimer_partition_sur(&printer), c.printed);
        if (c.printed) {
            EXPECT_EQ(pages(), std::to_string(c.printed));
        }
        EXPECT_EQ(editeur_non_affichable, 0);
        EXPECT_EQ(wm->cursor(), platform::Cursor::Arrow) << "the wait cursor goes, also when nothing prints";
    }
}

TEST_F(ScorePrintingTest, APdfFileHoldsEveryCopyAskedForInTurn)
{
    // Page 1 alone holds the title, pages 2 and 3 the footer: the file's pages tell which page
    // of the score each one is, copy after copy.
    struct Case {
        short range, first, last, copies;
        const char* pages;  // the score's page printed on each page of the file, "T" or "S"
    };
    const Case cases[] = {
        {0, 1, 3, 1, "TSS"},
        {0, 1, 3, 2, "TSSTSS"},
        {1, 1, 2, 3, "TSTSTS"},
        {1, 3, 3, 2, "SS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pages) + ", " + std::to_string(c.copies) + " copies");
        wanted.range = c.range;
        wanted.first = c.first;
        wanted.last = c.last;
        wanted.copies = c.copies;
        printer.last_output.clear();
        const std::string expected = c.pages;
        ASSERT_EQ(imprimer_partition_sur(&printer), (short)expected.size());
        ASSERT_EQ(pages(), std::to_string(expected.size()));
        std::string printed;
        for (size_t page = 1; page <= expected.size(); page++) {
            const std::string n = std::to_string(page);
            const std::string text = run("pdftotext -f " + n + " -l " + n + " " + printer.last_output + " -");
            const bool title = text.find("Trois pages") != std::string::npos;
            const bool footer = text.find("Suite") != std::string::npos;
            printed += title && !footer ? 'T' : footer && !title ? 'S' : '?';
        }
        EXPECT_EQ(printed, expected);
    }
}

TEST(CopiesDrawn, APdfFileDrawsEveryCopyAndAPrintServerOne)
{
    const struct {
        const char* printer;
        short copies, drawn;
    } cases[] = {
        {"PDF file", 1, 1}, {"PDF file", 3, 3}, {"PDF file", 0, 1}, {"Bureau", 1, 1}, {"Bureau", 4, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(copies_drawn(c.printer, c.copies), c.drawn) << c.printer << " " << c.copies;
}

TEST_F(ScorePrintingTest, NothingIsPrintedWhenTheDialogIsCancelledAndAScoreWithoutPagesIsLaidOutFirst)
{
    printer_dialogs.print = cancelled_dialog;
    EXPECT_EQ(imprimer_partition_sur(&printer), 0);
    EXPECT_TRUE(printer.last_output.empty());
    printer_dialogs.print = print_dialog;
    score->d->mise_en_page_ok = 0;
    score->d->tot_pag = 0;
    PageSetupAnswer ok(2);  // the page-setup dialog comes first
    EXPECT_NE(imprimer_partition_sur(&printer), 0);
    EXPECT_EQ(ok.shown, 1);
    EXPECT_EQ(score->d->mise_en_page_ok, 1);
    EXPECT_GE(score->d->tot_pag, 1);
    EXPECT_FALSE(printer.last_output.empty());
}

namespace {

// Takes from every measure of `column` all it holds but its clef, key and time signatures.
void empty_column(ScoreBuilder& score, short column)
{
    for (short staff = 1; staff <= 2; staff++) {
        CMeasure* m = score.measure(column, staff);
        for (short i = m->total(); i >= 1; i--) {
            if (m->get_clef_item(i) || m->get_keysig_item(i) || m->get_timesig_item(i)) continue;
            CDataObject* item = m->get_item(i);
            m->remove(i);
            delete item;
        }
    }
}

// What the printer draws on page `page`, as the drawing operations of a picture.
std::vector<platform::DrawnOp> printed_ops(short page)
{
    std::vector<platform::DrawnOp> ops;
    std::unique_ptr<platform::Surface> picture = platform::Surface::create_image(600, 850);
    picture->set_log(&ops);
    CPrinter printer;
    printer.dc = picture.get();
    cur_drawing_page = page;
    dessiner_page_partition(page, &printer, 1.0f, 1.0f);
    printer.dc = nullptr;
    return ops;
}

// The right end of what the printer draws on page `page` from the line of `line_top` down, but
// its texts, in score units.
int32_t right_end_of_lines(short page, const CMeasure* line_top)
{
    const std::vector<platform::DrawnOp> ops = printed_ops(page);
    int32_t right = 0;
    for (const platform::DrawnOp& op : ops)
        if (op.kind != platform::DrawnOp::Kind::text && op.points[0].y >= line_top->py - 10)
            for (const platform::Vertex& v : op.points) right = std::max(right, v.x);
    return right;
}

// Whether the printer draws on page `page` the thick stroke of a final bar line at the end of
// measure `m`, over its staff: a filled box three units wide or more whose right side is the
// measure's end.
bool final_bar_at_end_of(short page, const CMeasure* m)
{
    const std::vector<platform::DrawnOp> ops = printed_ops(page);
    const int32_t end = m->x + m->width;
    for (const platform::DrawnOp& op : ops) {
        const bool filled = op.kind == platform::DrawnOp::Kind::fill || op.kind == platform::DrawnOp::Kind::rectangle;
        if (!filled || op.points.empty()) continue;
        int32_t left = op.points[0].x, right = left, top = op.points[0].y, bottom = top;
        for (const platform::Vertex& v : op.points) {
            left = std::min(left, v.x), right = std::max(right, v.x);
            top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        }
        if (right - left >= 3 && right - left <= 6 && std::abs(right - end) <= 2 && top <= m->py + 1 &&
            bottom >= m->py + 23)
            return true;
    }
    return false;
}

}  // namespace

// The empty measures left after the music (those a composition is begun with) are not printed:
// the print stops after the last column in which a measure holds a note, a rest, a syllable, a
// chord symbol or a text the page shows, on the page of that column, and the staves of that
// column's line end with it, closed by a final bar line. A text block kept far off the page holds
// no music; a score with no music at all prints all its pages. The measures stay in the score.
TEST_F(ScorePrintingTest, PrintingStopsAfterTheLastColumnHoldingMusic)
{
    struct Case {
        const char* what;
        short music_through;  // the columns after it are emptied
        short hidden_text_in;  // a text block far off the page put in that column, 0 none
        short rest_in;  // a whole rest written in that column, 0 none
        short last_column, pages;
    };
    // Each case goes on from what the one before left.
    const Case cases[] = {
        {"music in every column", 12, 0, 0, 12, 3},
        {"music through the first column of the third page", 9, 0, 0, 9, 3},
        {"music through the last column of the second page", 8, 0, 0, 8, 2},
        {"music through the middle of the first page's second line, a style's hidden data after it", 3, 11, 0, 3, 1},
        {"a whole rest written after the music", 3, 0, 6, 6, 2},
        {"no music at all", 0, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (short column = (short)(c.music_through + 1); column <= 12; column++) empty_column(*score, column);
        if (c.hidden_text_in) {
            CTextBloc* b = new CTextBloc;
            b->text.set("Style");
            b->y = -10000;
            b->h = 12;
            score->measure(c.hidden_text_in, 1)->add(b);
        }
        if (c.rest_in) score->rest(c.rest_in, 1, 1);
        EXPECT_EQ(derniere_colonne_musicale(), c.last_column);
        EXPECT_EQ(derniere_page_imprimee(), c.pages);
        const PrintedExtent extent = etendue_imprimee();
        EXPECT_EQ(extent.last_music_column, c.last_column);
        EXPECT_EQ(extent.last_page, c.pages);
        printer.last_output.clear();
        EXPECT_EQ(imprimer_partition_sur(&printer), c.pages);
        EXPECT_EQ(pages(), std::to_string(c.pages));
        EXPECT_EQ(nombre_colonnes(), 12) << "the measures stay in the score";
        if (c.last_column > 0) {
            CMeasure* last = score->measure(c.last_column, 1);
            const int32_t right = right_end_of_lines(c.pages, last);
            EXPECT_LE(right, last->x + last->width + 1);
            EXPECT_GE(right, last->x + last->width - 1);
            EXPECT_TRUE(final_bar_at_end_of(c.pages, last)) << "the printed music ends with a final bar line";
        }
        const std::string png = drawing_test::output_file("printed_up_to_the_music_" + std::to_string(c.last_column));
        run("pdftoppm -r 50 -f " + std::to_string(c.pages) + " -l " + std::to_string(c.pages) + " -singlefile -png " +
            printer.last_output + " " + png);
    }
}

// The empty measures after the music are left out of the print only while nothing in them
// changes: a measure with a new key (a new mode alone included), time or clef, or one the user added with the add-measures
// command, is printed with every column before it, however empty; a signature that repeats what
// is in force, or a courtesy one at a line's end, keeps nothing.
TEST_F(ScorePrintingTest, EmptyMeasuresThatCarryAChangeArePrinted)
{
    for (short column = 7; column <= 12; column++) empty_column(*score, column);
    struct Case {
        const char* what;
        std::function<void()> make;  // what the case puts into the empty columns
        short last_column, pages;
    };
    const auto courtesy = [&](short column) {
        CKeySig* k = score->key(column, 1, 3);
        k->flags |= 0x0001;
    };
    const auto added = [&](short column) {
        for (short staff = 1; staff <= 2; staff++) score->measure(column, staff)->flags |= measure_flag::AddedByUser;
    };
    const Case cases[] = {
        {"nothing after the music", [] {}, 6, 2},
        {"a new key", [&] { score->key(9, 1, -3); }, 9, 3},
        {"the key in force written again", [&] { score->key(9, 1, 2); }, 6, 2},
        {"a change of mode alone", [&] { score->key(9, 1, 2)->mode = kMinorKeyMode; }, 9, 3},
        {"a courtesy key at a line's end", [&] { courtesy(8); }, 6, 2},
        {"a new time on the lower staff", [&] { score->time(10, 2, 3, 4); }, 10, 3},
        {"the time in force written again", [&] { score->time(10, 2, 4, 4); }, 6, 2},
        {"a new clef", [&] { score->clef(11, 1, 2); }, 11, 3},
        {"the clef in force written again", [&] { score->clef(11, 1, 1); }, 6, 2},
        {"a measure the user added", [&] { added(12); }, 12, 3},
        {"a measure the user added before the last", [&] { added(8); }, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (short column = 7; column <= 12; column++)
            for (short staff = 1; staff <= 2; staff++) {
                CMeasure* m = score->measure(column, staff);
                m->flags &= (short)~measure_flag::AddedByUser;
                for (short i = m->total(); i >= 1; i--) {
                    CDataObject* item = m->get_item(i);
                    m->remove(i);
                    delete item;
                }
            }
        CMeasure::count_signs_change();
        c.make();
        CMeasure::count_signs_change();
        const PrintedExtent extent = etendue_imprimee();
        EXPECT_EQ(extent.last_music_column, c.last_column);
        EXPECT_EQ(extent.last_page, c.pages);
        printer.last_output.clear();
        EXPECT_EQ(imprimer_partition_sur(&printer), c.pages);
        EXPECT_EQ(pages(), std::to_string(c.pages));
        CMeasure* last = score->measure(c.last_column, 1);
        EXPECT_TRUE(final_bar_at_end_of(c.pages, last)) << "the print ends with the measure kept";
        const std::string png = drawing_test::output_file("printed_through_column_" + std::to_string(c.last_column));
        run("pdftoppm -r 50 -f " + std::to_string(c.pages) + " -l " + std::to_string(c.pages) + " -singlefile -png " +
            printer.last_output + " " + png);
    }
    // The measures the add-measures command appends are the user's: printed though empty.
    for (short column = 7; column <= 12; column++) {
        score->measure(column, 1)->flags &= (short)~measure_flag::AddedByUser;
        score->measure(column, 2)->flags &= (short)~measure_flag::AddedByUser;
    }
    ASSERT_EQ(etendue_imprimee().last_music_column, 6);
    ajouter_effacer(score->d->por[score->d->sys[1]->por[1]]->mes[12], 1.0f, 1.0f, nullptr, {1, 2, 0, 2, 2});
    ASSERT_EQ(nombre_colonnes(), 14);
    EXPECT_EQ(etendue_imprimee().last_music_column, 14);
    printer.last_output.clear();
    const short printed = imprimer_partition_sur(&printer);
    EXPECT_EQ(printed, score->d->tot_pag);
    const std::string png = drawing_test::output_file("printed_with_added_measures");
    run("pdftoppm -r 50 -f " + std::to_string(printed) + " -l " + std::to_string(printed) + " -singlefile -png " +
        printer.last_output + " " + png);
}

// A score without any key: an empty measure after the music that sets A minor changes the key
// (its mode) and is printed.
TEST_F(ScorePrintingTest, AnEmptyMeasureSettingAMinorWithNoKeyBeforeIsPrinted)
{
    for (short column = 1; column <= 12; column++)
        for (short staff = 1; staff <= 2; staff++) {
            CMeasure* m = score->measure(column, staff);
            for (short i = m->total(); i >= 1; i--)
                if (CKeySig* k = m->get_keysig_item(i)) {
                    m->remove(i);
                    delete k;
                }
        }
    for (short column = 7; column <= 12; column++) empty_column(*score, column);
    CMeasure::count_signs_change();
    ASSERT_EQ(etendue_imprimee().last_music_column, 6);
    score->key(9, 1, 0)->mode = kMinorKeyMode;
    CMeasure::count_signs_change();
    EXPECT_EQ(etendue_imprimee().last_music_column, 9);
    printer.last_output.clear();
    EXPECT_EQ(imprimer_partition_sur(&printer), 3);
    EXPECT_TRUE(final_bar_at_end_of(3, score->measure(9, 1))) << "the print ends with the measure kept";
}

// Whether a measure changes what is in force at its start, as the print asks it of the empty
// measures after the music: a key is a change when its accidentals or its mode differ from the
// key in force (none in force: C major).
TEST(PrintedChanges, AMeasureChangesTheKeyByItsAccidentalsOrItsMode)
{
    constexpr short kNone = 99;  // no key in force
    struct Case {
        const char* what;
        short in_force_value, in_force_mode, value, mode;
        bool change;
    } cases[] = {
        {"D major after G major", 1, kMajorKeyMode, 2, kMajorKeyMode, true},
        {"G major again", 1, kMajorKeyMode, 1, kMajorKeyMode, false},
        {"E minor after G major", 1, kMajorKeyMode, 1, kMinorKeyMode, true},
        {"G major after E minor", 1, kMinorKeyMode, 1, kMajorKeyMode, true},
        {"G major with no key before", kNone, 0, 1, kMajorKeyMode, true},
        {"C major with no key before", kNone, 0, 0, kMajorKeyMode, false},
        {"A minor with no key before", kNone, 0, 0, kMinorKeyMode, true},
        {"F major with no key before", kNone, 0, -1, kMajorKeyMode, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMeasure m;
        CKeySig* k = new CKeySig;
        k->value = c.value, k->mode = c.mode;
        for (short i = 0; i < std::abs(c.value); i++) k->add_accidental((short)(22 + 6 * i), i, c.value > 0 ? 4 : 2);
        m.add(k);
        CKeySig in_force;
        in_force.value = c.in_force_value, in_force.mode = c.in_force_mode;
        EXPECT_EQ(porte_un_changement(&m, 1, c.in_force_value == kNone ? nullptr : &in_force, nullptr), c.change);
    }
}

// Forty measures laid out from scratch on A4 at 100 % by the print command: the lines fill
// the width between the margins, the pages take the lines down the page; every page is
// written as a picture to look at.
class FortyMeasures : public ScorePrintingTest {
protected:
    short copies() const override { return 10; }
};

TEST_F(FortyMeasures, LaidOutOnA4AndPrinted)
{
    Document* d = score->d;
    ASSERT_EQ(nombre_colonnes(), 40);
    Sub_document& sd = d->sub_doc[d->cur_sub_doc];
    sd.mmx = 210;
    sd.mmy = 297;
    sd.mme_g = sd.mme_d = sd.mme_s = sd.mme_i = 5;
    sd.mmi_g = sd.mmi_d = sd.mmi_s = sd.mmi_i = 10;
    sd.reduction = 100;
    sd.reserve_titre_mm = 20;
    sd.mes_par_por = sd.sys_par_pag = 0;
    sd.dist_syst = 4;
    d->mise_en_page_ok = 0;
    PageSetupAnswer ok(2);  // the page-setup dialog as it stands: A4 from the default printer
    const short printed = imprimer_partition_sur(&printer);
    EXPECT_EQ(ok.shown, 1);
    ASSERT_GE(printed, 1);
    EXPECT_EQ(d->mise_en_page_ok, 1);
    EXPECT_EQ(pages(), std::to_string(d->tot_pag));
    // Every line ends one unit short of the right margin, but the score's last, whose measures
    // are spread no wider than those of the line before it and end inside the margin.
    const short right = (short)(sd.mx - sd.mi_d - sd.me_d - 1);
    Portee* before = nullptr;
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; k <= d->pag[p]->tot_sys; k++) {
            Portee* staff = d->por[d->sys[d->pag[p]->sys[k]]->por[1]];
            CMeasure* last = d->mes[staff->mes[staff->tot_mes]];
            const bool score_end = p == d->tot_pag && k == d->pag[p]->tot_sys;
            if (!score_end) {
                EXPECT_EQ(last->x + last->width, right) << "page " << p << " line " << k;
                before = staff;
                continue;
            }
            EXPECT_LE(last->x + last->width, right);
            ASSERT_NE(before, nullptr);
            auto spread = [&](Portee* s) {  // width a whole measure of music, without line starts
                int32_t width = 0, ticks = 0;
                for (short i = 1; i <= s->tot_mes; i++) {
                    width += d->mes[s->mes[i]]->width - d->mes[s->mes[i]]->front;
                    ticks += d->mes[s->mes[i]]->length;
                }
                return (double)width * 1920 / ticks;
            };
            EXPECT_LE(spread(staff), spread(before) + 1);
        }
    for (short p = 1; p <= d->tot_pag; p++) {
        const std::string png = drawing_test::output_file("forty_measures_page_" + std::to_string(p));
        run("pdftoppm -r 60 -f " + std::to_string(p) + " -l " + std::to_string(p) + " -singlefile -png " +
            printer.last_output + " " + png);
        EXPECT_TRUE(std::ifstream(png + ".png").good()) << png;
    }
}

PageSetupChoice paper_asked;  // what the page setup before the print box answers

short paper_setup(const std::vector<std::string>&, PageSetupChoice* choice)
{
    choice->landscape = paper_asked.landscape;
    choice->paper_width = paper_asked.paper_width;
    choice->paper_height = paper_asked.paper_height;
    return 1;
}

// A score read from a MIDI file shows the page setup before the print box. The paper chosen
// there is the score's: its forty measures, laid out on A4 portrait, are laid out again on that
// paper and printed whole on it, none standing past the paper's right edge, every page of the
// new layout printed; "Mise en page..." shows that paper next time.
TEST_F(FortyMeasures, ThePaperChosenBeforeTheMidiScoresPrintBoxIsTheOneItsPagesAreLaidOutOn)
{
    const RestoredValue<short> imported(working_mode, 8);
    struct Case {
        const char* paper;
        short width, height, landscape;  // tenths of a millimetre
        short mmx, mmy;
        const char* size;  // as pdfinfo says it
    } cases[] = {{"A5 portrait", 1480, 2100, 0, 148, 210, "419.528 x 595.276"},
                 {"A4 landscape", 2100, 2970, 1, 297, 210, "841.89 x 595.276"},
                 {"A3 portrait", 2970, 4200, 0, 297, 420, "841.89 x 1190.55"}};
    Document* d = score->d;
    Sub_document& sd = d->sub_doc[d->cur_sub_doc];
    printer_dialogs.page_setup = paper_setup;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        sd.mmx = 210;
        sd.mmy = 297;
        sd.mme_g = sd.mme_d = sd.mme_s = sd.mme_i = 5;
        sd.mmi_g = sd.mmi_d = sd.mmi_s = sd.mmi_i = 10;
        sd.reduction = 100;
        sd.mes_par_por = sd.sys_par_pag = 0;
        std::free(sd.printer_setup);
        sd.printer_setup = nullptr;
        sd.size_printer_setup = 0;
        d->mise_en_page_ok = 0;
        ASSERT_EQ(dialogue_mise_en_page(1, 1.0f, 1.0f, editor->up, 0), 1) << "laid out on A4 portrait";
        ASSERT_EQ(sd.mx, 595);
        paper_asked.paper_width = c.width;
        paper_asked.paper_height = c.height;
        paper_asked.landscape = c.landscape;
        printer.last_output.clear();
        CPrinter asked;
        asked.output_file = printer.output_file;
        const short printed = imprimer_partition_sur(&asked);
        EXPECT_EQ(std::vector<short>({sd.mmx, sd.mmy}), std::vector<short>({c.mmx, c.mmy}));
        EXPECT_EQ(printed, d->tot_pag);
        const std::string info = run("pdfinfo '" + asked.last_output + "'");
        EXPECT_NE(info_field(info, "Page size").find(c.size), std::string::npos) << info;
        EXPECT_EQ(info_field(info, "Pages"), std::to_string(d->tot_pag)) << info;
        const short paper_right = mm_en_unites(c.mmx, sd.reduction);  // the printed paper's right edge
        short columns = 0, cut = 0;
        for (short p = 1; p <= d->tot_pag; p++)
            for (short k = 1; k <= d->pag[p]->tot_sys; k++) {
                Portee* staff = d->por[d->sys[d->pag[p]->sys[k]]->por[1]];
                columns = (short)(columns + staff->tot_mes);
                const CMeasure* last = d->mes[staff->mes[staff->tot_mes]];
                if (last->x + last->width > paper_right) cut++;
            }
        EXPECT_EQ(cut, 0) << "lines running past the paper's right edge";
        EXPECT_EQ(columns, 40) << "every measure on a page";
    }
}

short landscape_setup(const std::vector<std::string>&, PageSetupChoice* choice)
{
    choice->landscape = 1;
    return 1;
}

// "PDF file" asks where to write, proposing the score's name in the folder of the last print;
// the orientation chosen in the page setup is kept in the score and reaches the PDF's pages.
TEST_F(ScorePrintingTest, APdfIsWrittenWhereTheUserSaysInTheOrientationChosen)
{
    TempFolder user;
    use_user_folder(user.path());
    Document* d = score->d;
    d->nom->set("Trois pages.bcc");
    CPrinter setup;
    printer_dialogs.page_setup = landscape_setup;
    ASSERT_EQ(setup.setup_printer(1), 1);
    Sub_document& sd = d->sub_doc[d->cur_sub_doc];
    sd.mme_g = 12, sd.mme_d = 14, sd.mme_s = 16, sd.mme_i = 18;
    prendre_papier_imprimante(setup, 1.0f, 1.0f, nullptr);
    ASSERT_NE(sd.printer_setup, nullptr);
    EXPECT_EQ(sd.mmx, 297);
    EXPECT_EQ(sd.mmy, 210);
    // A PDF file prints to the paper's edge: the score's margins stay as they were.
    EXPECT_EQ(std::vector<short>({sd.mme_g, sd.mme_d, sd.mme_s, sd.mme_i}), std::vector<short>({12, 14, 16, 18}));

    std::vector<FileDialogRequest> asked;
    std::string answer = folder->path() + "/Mon air";
    set_file_dialog_responder([&](FileDialogRequest& r) {
        asked.push_back(r);
        r.chosen = answer;
        return !answer.empty();
    });
    printer.output_file.clear();
    ASSERT_EQ(imprimer_partition_sur(&printer), 3);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].patterns, std::vector<std::string>{"*.pdf"});
    EXPECT_NE(asked[0].proposed.find("/Trois pages.pdf"), std::string::npos) << asked[0].proposed;
    EXPECT_EQ(printer.last_output, folder->path() + "/Mon air.pdf");
    const std::string info = run("pdfinfo '" + printer.last_output + "'");
    EXPECT_EQ(info_field(info, "Pages"), "3") << info;
    EXPECT_NE(info_field(info, "Page size").find("841.89 x 595"), std::string::npos) << info;

    // The next print starts in that folder; cancelling its dialog prints nothing.
    CPrinter again;
    answer.clear();
    EXPECT_EQ(imprimer_partition_sur(&again), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].directory, folder->path());
    EXPECT_TRUE(again.last_output.empty());
    set_file_dialog_responder(nullptr);
    use_user_folder(std::string());
}

// A PDF that cannot be written is told in a box that names the file and, where the system
// says why, the reason: a folder that takes no new file, a name too long, a full disk (the file
// chosen leads to /dev/full). The next print still proposes the folder of the last PDF written.
TEST_F(ScorePrintingTest, APdfThatCannotBeWrittenIsToldAndItsFolderNotProposedAgain)
{
    TempFolder user;
    use_user_folder(user.path());
    const std::string full = folder->path() + "/plein.pdf";
    ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
    std::vector<std::string> boxes;
    set_message_box_responder([&](const MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return (short)1;
    });
    std::vector<FileDialogRequest> asked;
    std::string answer;
    set_file_dialog_responder([&](FileDialogRequest& r) {
        asked.push_back(r);
        r.chosen = answer;
        return true;
    });
    answer = folder->path() + "/bon";
    printer.output_file.clear();
    ASSERT_EQ(imprimer_partition_sur(&printer), 3);
    EXPECT_TRUE(boxes.empty());

    const char kPrintFailed[] = "La partition n'a pas pu \xEAtre imprim\xE9"
                                "e.\r";
    const std::string long_name = folder->path() + "/" + std::string(300, 'a');
    const struct {
        std::string chosen;
        const char* reason;
    } cases[] = {{"/proc/Menuet", "Ce dossier n'accepte pas de nouveau fichier : choisissez-en un autre."},
                 {long_name, "Le nom du fichier est trop long : choisissez-en un plus court."},
                 {full, "Le disque est plein."}};
    for (const auto& c : cases) {
        boxes.clear();
        answer = c.chosen;
        CPrinter again;
        EXPECT_EQ(imprimer_partition_sur(&again), 0) << c.chosen;
        ASSERT_EQ(boxes.size(), 1u) << c.chosen;
        const std::string first_lines = std::string(kPrintFailed) + with_pdf_extension(c.chosen);
        EXPECT_EQ(boxes[0].rfind(first_lines, 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        EXPECT_FALSE(platform::file_exists(long_name + ".pdf"));
    }
    ASSERT_EQ(asked.size(), 4u);
    for (size_t i = 1; i < asked.size(); i++) EXPECT_EQ(asked[i].directory, folder->path()) << i;
    set_message_box_responder(nullptr);
    set_file_dialog_responder(nullptr);
    use_user_folder(std::string());
}

TEST(PdfNames, TheScoresNameWithALowerCaseExtension)
{
    const struct {
        const char* name;
        const char* proposed;
    } cases[] = {{"Au clair de la lune.bcc", "Au clair de la lune.pdf"},
                 {"tune.MID", "tune.pdf"},
                 {"a/b", "a_b.pdf"},
                 {"", "Partition.pdf"},
                 {nullptr, "Partition.pdf"},
                 {"v1.2 finale", "v1.2 finale.pdf"}};
    for (const auto& c : cases) EXPECT_EQ(proposed_pdf_name(c.name), c.proposed) << (c.name ? c.name : "null");
    EXPECT_EQ(with_pdf_extension("/x/Mon air"), "/x/Mon air.pdf");
    EXPECT_EQ(with_pdf_extension("/x/Mon air.PDF"), "/x/Mon air.PDF");
}

}  // namespace
