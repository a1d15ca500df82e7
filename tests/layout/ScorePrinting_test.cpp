// Printing the two-staff test score through the printer object: a PDF file that a PDF reader
// takes for two A4 pages, and the same job sent to a print server of the test's own, whose
// queue writes it into a file.
#include "framework/CPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "layout/DrawingScore.h"
#include "layout/DrawingTest.h"
#include "layout/PrivateCups.h"
#include "platform/CupsPrinters.h"
#include "platform/PdfInfo.h"
#include "platform/TempFolder.h"
#include "support/WaitUntil.h"

namespace {

using pdf_test::info_field;
using pdf_test::run;

// Prints the chosen pages of a two-page document: the score across the page's width, the
// second page at half that size.
short print_score(CPrinter& printer, DrawingScore& score)
{
    printer.set_min_max_page(1, 2);
    if (!printer.verify_printer_driver() || !printer.job_dialog()) return 0;
    if (!printer.start_document("Deux port\xE9"
                                "es"))
        return 0;
    const short last = printer.get_last_page() < 2 ? printer.get_last_page() : 2;
    for (short page = printer.get_first_page(); page <= last; page++) {
        if (!printer.start_page()) return 0;
        const short margin = (short)(printer.get_printing_width_pixel() / 20);
        const float zoom =
            (float)(printer.get_printing_width_pixel() - 2 * margin) / (float)(score.width + 20) / (float)page;
        printer.set_origin(margin, margin);
        score.draw(&printer, zoom);
        if (!printer.stop_page()) return 0;
    }
    return printer.stop_document();
}

class ScorePrinting : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        const char* old = std::getenv("CUPS_SERVER");
        had_server = old != nullptr;
        saved_server = old ? old : "";
        setenv("CUPS_SERVER", "127.0.0.1:1", 1);  // no print server until the test starts its own
        printer_dialogs = default_printer_dialogs();
    }
    void TearDown() override
    {
        if (had_server)
            setenv("CUPS_SERVER", saved_server.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
        DrawingTest::TearDown();
    }
    bool had_server = false;
    std::string saved_server;
};

}  // namespace

TEST_F(ScorePrinting, TwoStaffScoreToPdfAndToAPrintServer)
{
    DrawingScore score(&panel);
    TempFolder folder;
    CPrinter printer;
    printer.output_file = folder.path() + "/score.pdf";
    ASSERT_EQ(print_score(printer, score), 1);
    const std::string info = run("pdfinfo " + printer.last_output);
    EXPECT_EQ(info_field(info, "Pages"), "2") << info;
    EXPECT_NE(info_field(info, "Page size").find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    const std::string png = drawing_test::output_file("printed_score");
    run("pdftoppm -r 60 -f 1 -l 1 -singlefile -png " + printer.last_output + " " + png);
    EXPECT_TRUE(std::ifstream(png + ".png").good());

    chmod(folder.path().c_str(), 0755);  // the server's jobs run as its own user
    PrivateCups cups(folder.path() + "/cups");
    const std::string output = folder.path() + "/cups/out/job.pdf";
    std::string why;
    if (!cups.start("Brindlecot_Test", output, &why)) {
        if (geteuid() == 0) FAIL() << why;
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(printer_names(), (std::vector<std::string>{"PDF file", "Brindlecot_Test"}));
    EXPECT_EQ(default_printer_name(), "Brindlecot_Test");
    ASSERT_EQ(printer.setup_printer(0), 1);
    EXPECT_EQ(printer.printer_name(), "Brindlecot_Test");
    ASSERT_EQ(print_score(printer, score), 1) << cups.log();
    EXPECT_GT(printer.last_job, 0);
    // The job reaches the queue's file (the server writes it in its own time).
    std::string arrived;
    wait_until(
        [&] {
            arrived = run("pdfinfo " + output);
            return !info_field(arrived, "Pages").empty();
        },
        std::chrono::milliseconds(100));
    EXPECT_EQ(info_field(arrived, "Pages"), "2") << arrived << cups.log();
    cups.stop();
}

TEST(CupsMediaName, ThePapersOfferedByTheirNamesAndOthersByTheirSize)
{
    const struct {
        int width, height;
        const char* name;
    } cases[] = {
        {2100, 2970, "iso_a4_210x297mm"},
        {2970, 4200, "iso_a3_297x420mm"},
        {1480, 2100, "iso_a5_148x210mm"},
        {2159, 2794, "na_letter_8.5x11in"},
        {2159, 3556, "na_legal_8.5x14in"},
        {2000, 2505, "custom_200x250.5mm_200x250.5mm"},
        {0, 2970, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::cups_media_name(c.width, c.height), c.name) << c.width;
}

TEST_F(ScorePrinting, APrintServerIsToldThePaperChosen)
{
    // A score set up for A3 sent to a printer whose own paper is another comes on A3: the job
    // names the paper, in portrait or landscape alike.
    DrawingScore score(&panel);
    TempFolder folder;
    chmod(folder.path().c_str(), 0755);  // the server's jobs run as its own user
    PrivateCups cups(folder.path() + "/cups");
    const std::string output = folder.path() + "/cups/out/job.pdf";
    std::string why;
    if (!cups.start("Brindlecot_Paper", output, &why)) {
        if (geteuid() == 0) FAIL() << why;
        GTEST_SKIP() << why;
    }
    static PageSetupChoice chosen;
    printer_dialogs.page_setup = [](const std::vector<std::string>&, PageSetupChoice* c) -> short {
        c->paper_width = chosen.paper_width, c->paper_height = chosen.paper_height;
        c->landscape = chosen.landscape;
        return 1;
    };
    const struct {
        short width, height, landscape;
        const char* media;
    } cases[] = {
        {2970, 4200, 1, "media=iso_a3_297x420mm"},
        {2159, 2794, 0, "media=na_letter_8.5x11in"},
        {1480, 2100, 0, "media=iso_a5_148x210mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        std::remove(output.c_str());
        chosen.paper_width = c.width, chosen.paper_height = c.height, chosen.landscape = c.landscape;
        CPrinter printer;
        ASSERT_EQ(printer.setup_printer(1), 1);
        ASSERT_EQ(printer.printer_name(), "Brindlecot_Paper");
        ASSERT_EQ(print_score(printer, score), 1) << cups.log();
        // The job reaches the queue's file, with its options beside it, in the server's own time.
        ASSERT_TRUE(wait_until([&] { return std::ifstream(output).good(); }, std::chrono::milliseconds(100)))
            << cups.log();
        std::ifstream in(output + ".options");
        std::string options((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (char& ch : options)
            if (ch == '\n') ch = ' ';
        EXPECT_NE((" " + options + " ").find(std::string(" ") + c.media + " "), std::string::npos) << options;
    }
    cups.stop();
}
