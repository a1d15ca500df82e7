#include "platform/PrintJob.h"
#include "support/TestPaths.h"

#include "platform/DrawingTestSupport.h"
#include "platform/PdfInfo.h"
#include "platform/Font.h"
#include "platform/MusicFont.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using platform::PageSetup;
using platform::PrintJob;
using platform::Surface;

namespace {

using pdf_test::info_field;
using pdf_test::run;

void print_pages(PrintJob& job, int count)
{
    for (int page = 1; page <= count; ++page) {
        Surface* s = job.begin_page();
        ASSERT_NE(s, nullptr);
        s->set_font(platform::Font::create({"Times New Roman", 200, 0, 0}));
        s->draw_text(600, 800, "Page " + std::to_string(page) + " \xE9t\xE9");
        s->set_pen({0, 12, platform::Pen::Style::solid});
        s->set_brush({0, platform::Brush::Kind::none});
        s->rectangle({600, 1000, job.page_width() - 600, 2000});
        s->set_font(platform::Font::create({"Marcatino", 400, 0, 0}));
        s->draw_text(800, 1500, "g#AU");
        ASSERT_TRUE(job.end_page());
    }
}

// Whether the allocation made between the two looks at the heap came from its top: the heap grew
// for it, or the free space at its top shrank. One served from a chunk that earlier work freed
// lower in the heap leaves both as they were. (A sanitizer's allocator keeps no such heap: its
// figures are all 0, and every allocation counts.)
bool from_the_top(const struct mallinfo2& before, const struct mallinfo2& after)
{
    return before.arena == 0 || after.arena > before.arena || after.keepcost < before.keepcost;
}

// Working buffers of the heap, allocated one above the other at its top and filled; the
// compiler is told they are used, so that it keeps them. What the tests before left free lower
// in the heap is taken first, into `fillers`, which the caller frees after its measure: the
// buffers lie at the top whatever ran before in the process.
std::vector<char*> buffers_at_the_top(int count, size_t size, std::vector<char*>& fillers)
{
    std::vector<char*> buffers;
    while ((int)buffers.size() < count) {
        const struct mallinfo2 before = mallinfo2();
        char* b = static_cast<char*>(std::malloc(size));
        std::memset(b, (int)buffers.size() + 1, size);
        asm volatile("" : : "r"(b) : "memory");
        (from_the_top(before, mallinfo2()) ? buffers : fillers).push_back(b);
    }
    return buffers;
}

}  // namespace

// Buffers freed at the top of the heap stay with the program while a job is open (a page's
// drawing and compression allocate and free the same ones for every page, and asking the
// system for them again costs a page fault for every page of memory, every printed page); once
// the job is over, the heap gives such memory back again.
TEST(PrintJob, MemoryFreedAtTheHeapTopStaysWithTheProgramWhileAJobIsOpen)
{
    constexpr int kBuffers = 8;
    constexpr size_t kBuffer = 96 << 10;  // under the size the allocator maps on its own
    struct Case {
        bool job_open;
        bool kept;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        std::unique_ptr<PrintJob> job =
            c.job_open ? PrintJob::start(PageSetup{}, drawing_test::output_file("heap_top.pdf")) : nullptr;
        ASSERT_EQ(job != nullptr, c.job_open);
        std::vector<char*> fillers;
        std::vector<char*> buffers = buffers_at_the_top(kBuffers, kBuffer, fillers);
        const size_t held = mallinfo2().arena;
        for (auto b = buffers.rbegin(); b != buffers.rend(); ++b) std::free(*b);
        const size_t after = mallinfo2().arena;
        for (char* f : fillers) std::free(f);
        if (c.kept)
            EXPECT_EQ(after, held) << "job open";
        else  // a sanitizer's allocator keeps no such heap: its figures are all 0
            EXPECT_TRUE(held == 0 || after + kBuffers * kBuffer / 2 <= held) << held << " -> " << after;
    }
}

TEST(PrintJob, WritesAMultiPageA4Pdf)
{
    ASSERT_TRUE(platform::MusicFont::load(drawing_test::music_map()));
    std::string path = drawing_test::output_file("print-two-pages.pdf");
    std::remove(path.c_str());
    std::unique_ptr<PrintJob> job = PrintJob::start(PageSetup{}, path);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->page_width(), 4961);  // 210 mm at 600 dots per inch
    EXPECT_EQ(job->page_height(), 7016);
    print_pages(*job, 2);
    EXPECT_TRUE(job->finish());
    EXPECT_EQ(job->pages(), 2);

    std::string info = run("pdfinfo '" + path + "'");
    EXPECT_EQ(info_field(info, "Pages"), "2") << info;
    EXPECT_EQ(info_field(info, "Page size"), "595.276 x 841.89 pts (A4)") << info;
    EXPECT_NE(run("pdftotext -f 2 -l 2 '" + path + "' -").find("Page 2 \xC3\xA9t\xC3\xA9"), std::string::npos);
    std::string fonts = run("pdffonts '" + path + "'");
    EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Emmentaler"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find(" no  "), std::string::npos) << fonts;  // every font embedded
    run("pdftoppm -png -r 30 -f 1 -l 1 '" + path + "' '" + drawing_test::output_file("print-page") + "'");
}

TEST(PrintJob, LandscapeTurnsTheSheet)
{
    std::string path = drawing_test::output_file("print-landscape.pdf");
    PageSetup setup;
    setup.landscape = true;
    setup.dots_per_inch = 300;
    EXPECT_EQ(setup.width_mm(), 297);
    EXPECT_EQ(setup.height_mm(), 210);
    std::unique_ptr<PrintJob> job = PrintJob::start(setup, path);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->page_width(), 3508);
    EXPECT_EQ(job->page_height(), 2480);
    print_pages(*job, 1);
    EXPECT_TRUE(job->finish());
    EXPECT_EQ(info_field(run("pdfinfo '" + path + "'"), "Page size"), "841.89 x 595.276 pts (A4)");
}

TEST(PrintJob, RefusesWhatCannotBePrinted)
{
    PageSetup unknown;
    unknown.printer = "Imprimante du bureau";
    EXPECT_EQ(PrintJob::start(unknown, drawing_test::output_file("x.pdf")), nullptr);
    EXPECT_EQ(PrintJob::start(PageSetup{}, "/no/such/folder/x.pdf"), nullptr);
    EXPECT_EQ(PrintJob::start(PageSetup{}, ""), nullptr);
    PageSetup no_paper;
    no_paper.paper_width_mm = 0;
    EXPECT_EQ(PrintJob::start(no_paper, drawing_test::output_file("x.pdf")), nullptr);

    std::unique_ptr<PrintJob> job = PrintJob::start(PageSetup{}, drawing_test::output_file("order.pdf"));
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->end_page());  // no page started
    Surface* page = job->begin_page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->kind(), Surface::Kind::page);
    EXPECT_EQ(page->pixel(10, 10), -1);  // printed pages have no pixels to read
    EXPECT_FALSE(page->write_png(drawing_test::output_file("page.png")));
    EXPECT_EQ(job->begin_page(), nullptr);  // one page at a time
    EXPECT_TRUE(job->finish());  // ends the page in progress
    EXPECT_EQ(job->begin_page(), nullptr);  // finished
    EXPECT_FALSE(job->finish());
    EXPECT_EQ(job->pages(), 1);
}

TEST(PrintJob, PrintersComeFromTheDefaultAndTheListFile)
{
    ASSERT_FALSE(platform::printers().empty());
    EXPECT_EQ(platform::printers().front().name, "PDF file");
    EXPECT_EQ(platform::find_printer("Partitions"), nullptr);

    std::string list = drawing_test::output_file("printers.txt");
    std::ofstream(list) << "# printers\nPartitions = " << test_output_dir() << "\n\n";
    ASSERT_TRUE(platform::load_printer_list(list));
    const platform::PrinterInfo* p = platform::find_printer("Partitions");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->folder, test_output_dir());
    EXPECT_EQ(platform::printers().front().name, "PDF file");

    PageSetup setup;
    setup.printer = "Partitions";
    std::unique_ptr<PrintJob> job = PrintJob::start(setup, "into-folder.pdf");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->path(), drawing_test::output_file("into-folder.pdf"));

    std::ofstream(list) << "no equals sign here\n";
    EXPECT_FALSE(platform::load_printer_list(list));
    EXPECT_FALSE(platform::load_printer_list(drawing_test::output_file("none.txt")));
}

// A file that cannot be made or written ends the job with the system's reason: a folder that
// takes no new file, a name too long, a full disk (every write to /dev/full fails so).
TEST(PrintJob, TellsWhyItsFileCouldNotBeWritten)
{
    const std::string long_name = drawing_test::output_file(std::string(300, 'a') + ".pdf");
    const struct {
        std::string path;
        bool starts;
        int error;
    } cases[] = {{"/proc/Menuet.pdf", false, ENOENT},
                 {long_name, false, ENAMETOOLONG},
                 {"/dev/full", true, ENOSPC},
                 {drawing_test::output_file("written.pdf"), true, 0}};
    for (const auto& c : cases) {
        int error = -1;
        std::unique_ptr<PrintJob> job = PrintJob::start(PageSetup{}, c.path, &error);
        ASSERT_EQ(job != nullptr, c.starts) << c.path;
        if (!job) {
            EXPECT_EQ(error, c.error) << c.path;
            continue;
        }
        EXPECT_EQ(error, 0) << c.path;
        print_pages(*job, 1);
        EXPECT_EQ(job->finish(), c.error == 0) << c.path;
        EXPECT_EQ(job->error(), c.error) << c.path;
    }
}

namespace {

std::string bytes_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Prints `pages` pages of lines to `path` in a child process whose files may hold `room` bytes
// at most (a size limit stands for a full disk); whether the job said it printed.
bool printed_in_child(const std::string& path, int pages, rlim_t room)
{
    return within_file_size(room,
                            [&] {
                                std::unique_ptr<PrintJob> job = PrintJob::start(PageSetup{}, path);
                                bool ok = job != nullptr;
                                for (int page = 1; ok && page <= pages; ++page) {
                                    Surface* s = job->begin_page();
                                    ok = s != nullptr;
                                    if (!ok) break;
                                    s->set_pen({0, 12, platform::Pen::Style::solid});
                                    for (int line = 0; line < 200; ++line) {
                                        s->move_to(100 + line * 20, 100 + (line * 37 + page * 11) % 6000);
                                        s->line_to(4800 - line * 20, 7000 - line * 13);
                                    }
                                    ok = job->end_page();
                                }
                                return ok && job->finish();
                            })
        .value_or(false);
}

}  // namespace

// A print over an earlier PDF replaces it only once the new one is written whole: one that runs
// out of room leaves the earlier file as it was and nothing beside it; a PDF reached through a
// symbolic link is written where the link leads, the link kept; one the user made read-only is
// not replaced.
TEST(PrintJob, AnEarlierPdfIsReplacedWholeOrNotAtAll)
{
    const std::string folder = drawing_test::output_file("print-over");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string earlier = "%PDF-1.4 the earlier score";
    const struct {
        const char* what;
        rlim_t room;
        bool linked;
        unsigned mode;
        bool printed;
    } cases[] = {
        {"room enough", RLIM_INFINITY, false, 0644, true},
        {"room for part of it", 3000, false, 0644, false},
        {"no room at all", 0, false, 0644, false},
        {"through a link", RLIM_INFINITY, true, 0644, true},
        {"through a link, room for part of it", 3000, true, 0644, false},
        {"a read-only file", RLIM_INFINITY, false, 0444, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder + "/score" + std::to_string(++n) + ".pdf";
        const std::string link = folder + "/link" + std::to_string(n) + ".pdf";
        {
            std::ofstream(file, std::ios::binary) << earlier;
        }
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.linked) {
            ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
        }
        EXPECT_EQ(printed_in_child(c.linked ? link : file, 3, c.room), c.printed);
        const std::string now = bytes_of(file);
        if (c.printed) {
            EXPECT_EQ(info_field(run("pdfinfo '" + file + "'"), "Pages"), "3");
        } else {
            EXPECT_TRUE(now == earlier) << now.size() << " bytes";
        }
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        if (c.linked) {
            ASSERT_EQ(::lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            EXPECT_EQ(e.path().extension(), ".pdf") << e.path();  // nothing written beside is left
        }
    }
}
