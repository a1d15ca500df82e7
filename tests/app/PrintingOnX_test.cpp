// Printing in the program on a private X server, as a user does it: a library score set to
// landscape in "Mise en page..." and printed through "Imprimer..." to a PDF file named in the
// save dialog, in the user's folder, its page shown in landscape too, its title centred on the
// turned page; and a MIDI file of four
// tracks opened and printed on A4 under the name the dialog proposes, without the composer's
// name it proposes; and a MIDI file long enough for several pages, each printed with its
// number; and a library score turned to landscape in the play-along view, whose second page the
// Ctrl arrows then reach. The PDF files are read back by pdfinfo and their pages turned into pictures by
// pdftoppm, on which the music keeps a margin from the paper's edges; the screenshots and pages
// are written for a person to look at.
#include "../layout/DrawingTest.h"
#include "support/TestPaths.h"
#include "../layout/EngravingScore.h"
#include "../score/DocumentFileSupport.h"
#include "app/XWindows.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "midi/SmfBuilder.h"
#include "platform/PdfInfo.h"
#include "layout/PageLayout.h"
#include "platform/XvfbServer.h"
#include "support/OwnApplication.h"
#include "support/ProgramOnX.h"
#include "tools/TextBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace printing_on_x {

namespace {

// The screen of the test's X server: the program centres its boxes on it.
constexpr int kScreenW = 1024, kScreenH = 768;
// The printer boxes: "Mise en page" and "Imprimer", as wide as each other, and the page
// setup's "Paysage" (the second of its orientation buttons, 26 pixels under the first) in it.
constexpr int kPrinterBoxW = 380, kSetupBoxH = 226, kPrintBoxH = 256;
constexpr int kLandscapeX = 30 + 8, kLandscapeY = 96 + 26 + 12;

// Points of the screen on the score's page at 100 %: right of a portrait A4 page's right edge
// (inside a landscape one, clear of the palettes), and below a landscape page's bottom edge.
constexpr int kBeyondPortraitX = 650, kBeyondPortraitY = 650;
constexpr int kBelowLandscapeX = 300, kBelowLandscapeY = 720;
constexpr uint32_t kPaper = 0xFFFFFF;
// The palettes' column right of the score, and the top of the tools' palette.
constexpr int kPaletteLeft = 704, kToolsTop = 70;

// The screen point of client point (x, y) of a box of client size (w, h) centred on the screen
// (a border of one pixel, a title bar of twenty).
std::pair<int, int> box_point(int w, int h, int x, int y)
{
    return {(kScreenW - w) / 2 + 1 + x, (kScreenH - h) / 2 + 21 + y};
}

// A song in four tracks over sixteen measures: a melody, a counter-melody, a bass and chords,
// each with its instrument and name.
Bytes four_track_song()
{
    SmfTrack tempo, melody, counter, bass, chords;
    tempo.text(0, 0x03, "Valse des saisons").tempo(0, 500000).time_sig(0, 4, 2).key_sig(0, 0, 0).end();
    melody.text(0, 0x03, "Flute").program(0, 0, 73);
    counter.text(0, 0x03, "Violon").program(0, 1, 40);
    bass.text(0, 0x03, "Basse").program(0, 2, 32);
    chords.text(0, 0x03, "Piano").program(0, 3, 0);
    for (int m = 0; m < 16; m++) {
        for (int i = 0; i < 8; i++) melody.note(0, 0, 72 + (m + i) % 12, 240);
        for (int i = 0; i < 4; i++) counter.note(0, 1, 64 + (m * 3 + i) % 9, 480);
        bass.note(0, 2, 36 + m % 7, 960).note(0, 2, 43 + m % 5, 960);
        chords.on(0, 3, 60).on(0, 3, 64).on(0, 3, 67).off(1920, 3, 60).off(0, 3, 64).off(0, 3, 67);
    }
    return smf(1, 480, {tempo, melody.end(), counter.end(), bass.end(), chords.end()});
}

// A melody of `measures` measures of quavers on one track, long enough for several pages.
Bytes long_melody(int measures)
{
    SmfTrack tempo, melody;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    melody.text(0, 0x03, "Hautbois").program(0, 0, 68);
    for (int i = 0; i < 8 * measures; i++) melody.note(0, 0, 64 + (i * 5) % 17, 240);
    return smf(1, 480, {tempo, melody.end()});
}

// How close the darkest marks of a page picture come to its left and right edges, in pixels
// (-1 when the picture cannot be read or is blank).
std::pair<int, int> room_at_the_sides(const std::string& png)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    std::pair<int, int> room{-1, -1};
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        int left = w, right = -1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                if ((c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80)
                    left = std::min(left, x), right = std::max(right, x);
            }
        if (right >= 0) room = {left, w - 1 - right};
    }
    cairo_surface_destroy(image);
    return room;
}

// A margin no printed page goes without: 5 mm, in pixels of a page rendered at 72 dpi.
constexpr int kLeastMargin = 14;
// How far, in points, a title's middle or a name's end may stand from where it is set.
constexpr double kTitleSlack = 6;

class PrintingOnX : public ::testing::Test, protected ProgramOnX {
protected:
    void SetUp() override
    {
        // No print server: "PDF file" is the only printer offered.
        const char* cups = std::getenv("CUPS_SERVER");
        saved_cups = cups ? cups : "";
        had_cups = cups != nullptr;
        ::setenv("CUPS_SERVER", (home / "no-cups-here").c_str(), 1);
    }
    void TearDown() override
    {
        if (started > 0) {  // a test that stopped half-way leaves no program behind
            ::kill(started, SIGKILL);
            ::waitpid(started, nullptr, 0);
        }
        if (had_cups)
            ::setenv("CUPS_SERVER", saved_cups.c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
    }
    std::string png(const std::string& name) const { return kOutput + "/printing_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }

    // "Fichier" opened and its item `from_last` places above "Quitter" (0: "Quitter") chosen.
    void file_menu_item(int from_last, const std::string& picture)
    {
        ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the menu opens";
        ASSERT_TRUE(menu_up(from_last)) << "the item lit";
        shot(picture);
        ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the box opens";
    }
    // Whether five staff lines at least are on the screen.
    bool staves_shown() const
    {
        cairo_surface_t* image = screen_image(server.display());
        if (!image) return false;
        const size_t lines = staff_rows(image, 120).size();
        cairo_surface_destroy(image);
        return lines >= 5;
    }
    // Whether a box of client size (w, h) is up: its title bar, blue, where it is centred.
    bool box_shown(int w, int h) const
    {
        return wait_for([&] {
            const ScreenShot s = take_screenshot(server.display(), kNoPicture);
            const uint32_t c = s.at((kScreenW + w) / 2 - 30, (kScreenH - h) / 2 + 5);
            const int r = (int)(c >> 16) & 0xFF, b = (int)c & 0xFF;
            return b > 0x80 && b > r + 0x40;
        });
    }
    // Whether the PDF at `path` is whole: the program has written its end-of-file mark.
    static bool pdf_complete(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("%%EOF", text.size() > 32 ? text.size() - 32 : 0) != std::string::npos;
    }
    // The file named `name` written under the test's home (not empty), or "".
    std::string written(const std::string& name) const
    {
        std::string found;
        wait_for([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
                if (e.path().filename() == name && pdf_complete(e.path())) found = e.path().string();
            return !found.empty();
        });
        return found;
    }
    // The MIDI file `name` (its `bytes` written in the home folder) opened in the program, the
    // soloists offered accepted with Return, and printed: "Imprimer..." brings the page setup
    // first (a score read from a MIDI file has had none: A4 portrait offered, Return for OK),
    // then the print box, then the file asked, named after the MIDI file. The steps' pictures are
    // "<shots>_page.png", "_menu", "_setup", "_print" and "_save"; the program is ended and the
    // PDF written left in `*pdf`.
    void print_midi_file(const std::string& name, const Bytes& bytes, const std::string& shots, std::string* pdf)
    {
        const std::string file = home / name;
        write_bytes(file, bytes);
        started = start_program_on_x(home, server.display(), program_folder(), {file});
        ASSERT_TRUE(wait_for([&] {
            for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "Return");
            return staves_shown();
        })) << "the page shows its staves";
        shot(shots + "_page.png");
        file_menu_item(1, shots + "_menu.png");
        ASSERT_TRUE(box_shown(kPrinterBoxW, kSetupBoxH)) << "the page setup shows";
        shot(shots + "_setup.png");
        key("Return");  // OK: the page setup gives way to the print box
        ASSERT_TRUE(box_shown(kPrinterBoxW, kPrintBoxH)) << "the print box shows";
        shot(shots + "_print.png");
        ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file is asked";
        shot(shots + "_save.png");
        key("Return");
        *pdf = written(std::filesystem::path(name).replace_extension(".pdf").string());
        ASSERT_FALSE(pdf->empty()) << "the PDF is written, named after the file";
        ::kill(started, SIGTERM);
        wait_program_exit(started);
        started = 0;
    }
    // Every page of `pdf` as a picture, "<stem>-<page>.png" in the test output folder, beside a
    // copy of the file.
    static std::string pages_as_pictures(const std::string& pdf, const std::string& stem)
    {
        std::filesystem::copy_file(pdf, kOutput + "/" + stem + ".pdf",
                                   std::filesystem::copy_options::overwrite_existing);
        return pdf_test::run("pdftoppm -r 72 -png '" + pdf + "' '" + kOutput + "/" + stem + "'");
    }

    // The first PDF file written under the test's home (not empty), or "".
    std::string written_pdf() const
    {
        std::string found;
        wait_for([&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
                if (e.path().extension() == ".pdf" && pdf_complete(e.path())) found = e.path().string();
            return !found.empty();
        });
        return found;
    }

    std::string saved_cups;
    bool had_cups = false;
    pid_t started = 0;  // the program a test started, until it has ended
};

TEST_F(PrintingOnX, ALibraryScoreIsPrintedInLandscapeToAPdfNamedByTheUser)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    ASSERT_FALSE(XvfbServer::find_program("pdftoppm").empty()) << "poppler-utils are installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Quand les saints.bcc";
    ASSERT_TRUE(std::filesystem::exists(score)) << score;
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return staves_shown(); })) << "the score is drawn";
    shot("printing_score.png");

    // "Mise en page...": "Paysage", then Return for OK.
    file_menu_item(2, "printing_menu_setup.png");
    ASSERT_TRUE(box_shown(kPrinterBoxW, kSetupBoxH)) << "the page setup shows";
    shot("printing_page_setup.png");
    const auto [px, py] = box_point(kPrinterBoxW, kSetupBoxH, kLandscapeX, kLandscapeY);
    ASSERT_TRUE(ticks_box(px, py, [&] { click(server.display(), top_window(), px, py); })) << "Paysage is chosen";
    shot("printing_landscape.png");
    ASSERT_TRUE(dialog_closes([&] { key("Return"); })) << "the page setup closes";
    // The page shown turns too: at 100 %, white right of where the portrait page ended, and
    // grey below where the landscape page ends.
    EXPECT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        return s.at(kBeyondPortraitX, kBeyondPortraitY) == kPaper && s.at(kBelowLandscapeX, kBelowLandscapeY) != kPaper;
    })) << "the page is shown in landscape";
    shot("printing_landscape_score.png");

    // "Imprimer...": Return for OK on "PDF file", then the file's name typed in the save dialog
    // over the proposed one (small letters: the keys are typed without Shift).
    file_menu_item(1, "printing_menu_print.png");
    ASSERT_TRUE(box_shown(kPrinterBoxW, kPrintBoxH)) << "the print box shows";
    shot("printing_print.png");
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file is asked";
    shot("printing_save.png");
    for (size_t i = 0; i < std::string("Quand les saints.pdf").size(); i++) key("BackSpace");
    // The name and Return: the file written under that name tells they were taken.
    for (const char* k : {"s", "a", "i", "n", "t", "s"}) key(k);
    EXPECT_TRUE(settled()) << "the drawing is finished";
    shot("printing_name.png");
    key("Return");
    const std::string pdf = written("saints.pdf");
    ASSERT_FALSE(pdf.empty()) << "the PDF is written";
    EXPECT_EQ(pdf.rfind(home / "data/brindlecot/", 0), 0u) << pdf << " is in the user's folder";
    shot("printing_done.png");
    ::kill(pid, SIGTERM);
    wait_program_exit(pid);

    const std::string info = pdf_test::run("pdfinfo '" + pdf + "'");
    EXPECT_NE(pdf_test::info_field(info, "Page size").find("841.89 x 595"), std::string::npos) << info;
    EXPECT_GE(std::atoi(pdf_test::info_field(info, "Pages").c_str()), 1) << info;
    EXPECT_EQ(pages_as_pictures(pdf, "printing_landscape_page"), "");
    const auto [left, right] = room_at_the_sides(kOutput + "/printing_landscape_page-1.png");
    EXPECT_GE(left, kLeastMargin) << "the music stands inside the paper, left";
    EXPECT_GE(right, kLeastMargin) << "the music stands inside the paper, right";
    // The title centred on the turned page, the composer's name at its right margin, where the
    // staves end (the page of 841.89 points less 15 mm).
    const pdf_test::WordBox first = pdf_test::word_box(pdf, 1, "Quand"), last = pdf_test::word_box(pdf, 1, "saints");
    ASSERT_GE(first.left, 0) << "the title is printed";
    EXPECT_NEAR((first.left + last.right) / 2, 841.89 / 2, kTitleSlack) << "the title is centred";
    EXPECT_NEAR(pdf_test::word_box(pdf, 1, "traditionnel").right, 841.89 - 42, kTitleSlack)
        << "the composer at the right margin";
    std::printf("%s\n", info.c_str());
}

// Three scores of the library printed from the program to PDF files as they come (portrait A4),
// each page turned into a picture at 150 dots per inch for a person to read: one A4 page each at
// least, the music inside the paper.
TEST_F(PrintingOnX, LibraryScoresArePrintedToPdfPagesToRead)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    ASSERT_FALSE(XvfbServer::find_program("pdftoppm").empty()) << "poppler-utils are installed";
    const std::string program_dir = program_folder();
    const std::pair<const char*, const char*> scores[] = {
        {"Au clair de la lune", "clair"}, {"Menuet en sol", "menuet"}, {"Old MacDonald", "farm"}};
    for (const auto& [title, name] : scores) {
        const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/" + title + ".bcc";
        ASSERT_TRUE(std::filesystem::exists(score)) << score;
        const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
        ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << title;
        ASSERT_TRUE(wait_for([&] { return staves_shown(); })) << title;
        file_menu_item(1, "printing_menu_print.png");
        ASSERT_TRUE(box_shown(kPrinterBoxW, kPrintBoxH)) << title;
        ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << title << ": the file is asked";
        for (size_t i = 0; i < std::string(title).size() + 4; i++) key("BackSpace");
        for (const char* c = name; *c; c++) key(std::string(1, *c).c_str());
        key("Return");
        const std::string pdf = written(std::string(name) + ".pdf");
        ASSERT_FALSE(pdf.empty()) << title << ": the PDF is written";
        ::kill(pid, SIGTERM);
        wait_program_exit(pid);
        const std::string info = pdf_test::run("pdfinfo '" + pdf + "'");
        EXPECT_NE(pdf_test::info_field(info, "Page size").find("595"), std::string::npos) << title << info;
        EXPECT_GE(std::atoi(pdf_test::info_field(info, "Pages").c_str()), 1) << title << info;
        const std::string stem = std::string("printing_library_") + name;
        EXPECT_EQ(pdf_test::run("pdftoppm -r 150 -png '" + pdf + "' '" + kOutput + "/" + stem + "'"), "") << title;
        std::filesystem::remove(pdf);
    }
}

// The test piece of forty measures for two staves (rhythms of both hands, accidentals, ties over
// bar lines and over line ends, beams, a key change, chord symbols over both staves, lyrics under
// both, a tempo text, staff names, a brace, accents, staccatos, tenutos, a fermata and dynamics
// on the notes) with a title, saved as a score, opened in the program
// and printed through "Imprimer..." to a PDF file: every page is turned into a picture at 150
// dots per inch for a person to read, the texts are read back from the file.
TEST_F(PrintingOnX, TheTestPieceIsPrintedToPdfPagesToRead)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    ASSERT_FALSE(XvfbServer::find_program("pdftoppm").empty()) << "poppler-utils are installed";
    const std::string file = home / "Morceau.bcc";
    {
        ASSERT_NO_FATAL_FAILURE(drawing_test::start_score_drawing());
        CUserPanel measuring(nullptr);
        EngravingScore score(&measuring);
        ASSERT_GT(score.symbols, 20) << "articulations and dynamics on the notes";
        Document* d = score.d;
        CTextBloc* title = new CTextBloc;
        title->type = text_block::PageOnly;
        title->page = 1;
        title->font.set_size(20);
        title->text.set("Morceau d'essai");
        title->ajuster_cadre_texte();
        title->x = (short)((d->sub_doc[d->cur_sub_doc].mx - title->w) / 2);
        title->y = 20;
        text_block::store_page_block(d, title);
        mise_en_page(1.0f, 1.0f, &measuring);  // the first system under the title
        d->sub_doc[d->cur_sub_doc].rpar = CRect{};
        d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // the window opens maximised
        d->mise_en_page_ok = 1;
        CApplication* previous = application;
        make_own_application();
        const short saved = save_to(d, file);
        free_own_application(previous);
        reset_program_globals();
        quit_music_classes();
        ASSERT_EQ(saved, 1);
    }
    const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {file});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return staves_shown(); })) << "the score is drawn";
    shot("printing_test_piece_screen.png");
    file_menu_item(1, "printing_menu_print.png");
    ASSERT_TRUE(box_shown(kPrinterBoxW, kPrintBoxH)) << "the print box shows";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file is asked";
    key("Return");  // under the name proposed
    const std::string pdf = written("Morceau.pdf");
    ASSERT_FALSE(pdf.empty()) << "the PDF is written";
    ::kill(pid, SIGTERM);
    wait_program_exit(pid);
    const std::string info = pdf_test::run("pdfinfo '" + pdf + "'");
    EXPECT_NE(pdf_test::info_field(info, "Page size").find("595"), std::string::npos) << info;
    EXPECT_GE(std::atoi(pdf_test::info_field(info, "Pages").c_str()), 3) << info;
    const std::string text = pdf_test::run("pdftotext '" + pdf + "' -");
    for (const char* t : {"Morceau d'essai", "Allegretto", "Chant", "Pno", "clair", "Pier-", "Em", "mf"})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in " << text;
    EXPECT_EQ(pdf_test::run("pdftoppm -r 150 -png '" + pdf + "' '" + kOutput + "/printing_test_piece'"), "");
    std::printf("%s\n", info.c_str());
}

// A new composition made in the program ("Nouvelle composition libre...", its measures empty),
// four quarters typed at the step cursor in its first measure, and the score printed through
// "Imprimer...": one page, whose one line ends with the measure holding the quarters; the empty
// measures the composition was begun with do not print as empty staves after the music.
TEST_F(PrintingOnX, ANewCompositionPrintsItsMusicWithoutItsEmptyMeasures)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    ASSERT_FALSE(XvfbServer::find_program("pdftoppm").empty()) << "poppler-utils are installed";
    started = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); }));
    // "Fichier" > "Nouvelle composition libre...", the assistant that opens over it put away.
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    ScreenStaff staff;
    ASSERT_TRUE(empty_staff_shown(png("new_composition_empty"), kPaletteLeft - 10, &staff)) << "the empty staff";
    // Four quarters typed at the step cursor in the first measure, which is then put away.
    ASSERT_TRUE(quarters_typed(staff, kPaletteLeft, kToolsTop, 4))
        << "the four quarters are drawn in the first measure";
    ASSERT_TRUE(settled());
    shot("printing_new_composition_notes.png");

    file_menu_item(1, "printing_menu_print.png");
    ASSERT_TRUE(box_shown(kPrinterBoxW, kPrintBoxH)) << "the print box shows";
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the file is asked";
    key("Return");  // under the name proposed
    const std::string pdf = written_pdf();
    ASSERT_FALSE(pdf.empty()) << "the PDF is written";
    ::kill(started, SIGTERM);
    wait_program_exit(started);
    started = 0;

    const std::string info = pdf_test::run("pdfinfo '" + pdf + "'");
    EXPECT_EQ(std::atoi(pdf_test::info_field(info, "Pages").c_str()), 1) << info;
    EXPECT_EQ(pages_as_pictures(pdf, "printing_new_composition"), "");
    EXPECT_EQ(pdf_test::run("pdftoppm -r 150 -png '" + pdf + "' '" + kOutput + "/printing_new_composition_150'"), "");
    const std::string page = kOutput + "/printing_new_composition_150-1.png";
    cairo_surface_t* image = cairo_image_surface_create_from_png(page.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << page;
    const std::vector<ScreenStaff> staves = screen_staves(image, cairo_image_surface_get_width(image) - 1);
    cairo_surface_destroy(image);
    // One line of music: each staff of the composition once, the line ending with the first
    // measure's bar line (a bar line at the staff's start and one at its end).
    ASSERT_GE(staves.size(), 1u) << "the music is printed";
    EXPECT_LE(staves.size(), 2u) << "one line only";
    for (const ScreenStaff& st : staves) EXPECT_LE(st.bars.size(), 3u) << "one measure on the line";
    std::printf("%s\n", info.c_str());
}

TEST_F(PrintingOnX, AnImportedMidiFileIsPrintedOnA4UnderItsName)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    ASSERT_FALSE(XvfbServer::find_program("pdftoppm").empty()) << "poppler-utils are installed";
    std::string pdf;
    ASSERT_NO_FATAL_FAILURE(print_midi_file("Valse.mid", four_track_song(), "printing_midi", &pdf));

    const std::string info = pdf_test::run("pdfinfo '" + pdf + "'");
    EXPECT_NE(pdf_test::info_field(info, "Page size").find("595.276 x 841.89"), std::string::npos) << info;
    EXPECT_GE(std::atoi(pdf_test::info_field(info, "Pages").c_str()), 1) << info;
    // The title is printed; the composer's name, left as the composition proposed it, is not.
    const std::string text = pdf_test::run("pdftotext -f 1 -l 1 '" + pdf + "' -");
    EXPECT_NE(text.find("Valse"), std::string::npos) << text;
    EXPECT_EQ(text.find("Compositeur"), std::string::npos) << text;
    EXPECT_EQ(pages_as_pictures(pdf, "printing_midi_printed"), "");
    const auto [left, right] = room_at_the_sides(kOutput + "/printing_midi_printed-1.png");
    EXPECT_GE(left, kLeastMargin) << "the music stands inside the paper, left";
    EXPECT_GE(right, kLeastMargin) << "the music stands inside the paper, right";
    std::printf("%s\n", info.c_str());
}

// A MIDI file long enough for several pages, opened and printed: every page carries its number
// and the page count, the way the composition's first page shows them on the screen.
TEST_F(PrintingOnX, ALongMidiFileIsPrintedWithItsNumberOnEveryPage)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("pdftotext").empty()) << "poppler-utils are installed";
    std::string pdf;
    ASSERT_NO_FATAL_FAILURE(print_midi_file("Sonate.mid", long_melody(360), "printing_long_midi", &pdf));

    const std::string info = pdf_test::run("pdfinfo '" + pdf + "'");
    const int pages = std::atoi(pdf_test::info_field(info, "Pages").c_str());
    ASSERT_GE(pages, 2) << info;
    for (int p = 1; p <= pages; p++) {
        const std::string page = std::to_string(p);
        std::string text = pdf_test::run("pdftotext -f " + page + " -l " + page + " '" + pdf + "' -");
        // "- 1 / 3 -", which the text extraction reads without its blanks.
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        const std::string number = "-" + page + "/" + std::to_string(pages);
        EXPECT_NE(text.find(number), std::string::npos) << "page " << p << ": " << text.substr(0, 80);
    }
    EXPECT_EQ(pages_as_pictures(pdf, "printing_long_midi"), "");
    std::printf("%s\n", info.c_str());
}

// The pixels of a screenshot left of the palettes' column: the score's page as it shows.
std::vector<uint32_t> page_part(const ScreenShot& s)
{
    std::vector<uint32_t> page;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < std::min(s.width, kPaletteLeft); x++) page.push_back(s.at(x, y));
    return page;
}

// Whether two pictures of the page show the same page: fewer than one pixel in a thousand differ.
bool same_page(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.empty() || a.size() != b.size()) return false;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n < a.size() / 1000;
}

// A library score in the play-along view set to landscape in "Mise en page...": its last system
// goes to a second page, which "2" shows; then from the first page ("1") Ctrl+Right turns to that
// second page and Ctrl+Left back to the first, as for a score that had its pages when opened.
TEST_F(PrintingOnX, APageSetupThatMakesASecondPageLetsTheCtrlArrowsTurnToIt)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(score)) << score;
    started = start_program_on_x(home, server.display(), program_dir, {score});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return staves_shown(); })) << "the score is drawn";

    file_menu_item(2, png("turn_menu_setup"));
    ASSERT_TRUE(box_shown(kPrinterBoxW, kSetupBoxH)) << "the page setup shows";
    const auto [px, py] = box_point(kPrinterBoxW, kSetupBoxH, kLandscapeX, kLandscapeY);
    ASSERT_TRUE(ticks_box(px, py, [&] { click(server.display(), top_window(), px, py); })) << "Paysage is chosen";
    ASSERT_TRUE(dialog_closes([&] { key("Return"); })) << "the page setup closes";
    ASSERT_TRUE(settled()) << "the landscape page drawn";
    const std::vector<uint32_t> first = page_part(take_screenshot(server.display(), png("turn_page1")));

    auto shows = [&](const std::vector<uint32_t>& page, const std::string& picture) {
        return wait_for([&] {
                   return same_page(page, page_part(take_screenshot(server.display(), kNoPicture))) && settled();
               }) &&
            !take_screenshot(server.display(), png(picture)).rgb.empty();
    };
    key("2");
    ASSERT_TRUE(wait_for([&] { return !same_page(first, page_part(take_screenshot(server.display(), kNoPicture))); }))
        << "2 shows the second page";
    ASSERT_TRUE(settled()) << "the second page drawn";
    const std::vector<uint32_t> second = page_part(take_screenshot(server.display(), png("turn_page2")));

    struct Turn {
        const char* from;
        const char* arrow;
        const std::vector<uint32_t>* to;
        const char* picture;
    };
    const Turn turns[] = {{"1", "Right", &second, "turn_ctrl_right"}, {"2", "Left", &first, "turn_ctrl_left"}};
    for (const Turn& t : turns) {
        key(t.from);
        ASSERT_TRUE(shows(t.to == &second ? first : second, std::string(t.picture) + "_from")) << "page " << t.from;
        key(t.arrow, true);
        EXPECT_TRUE(shows(*t.to, t.picture)) << "page " << t.from << ", then Ctrl+" << t.arrow;
    }
    ::kill(started, SIGTERM);
    wait_program_exit(started);
    started = 0;
}

}  // namespace

}  // namespace printing_on_x
