/*
 * Keeps the process-wide printer list and turns pages drawn on a Surface into a PDF through cairo.
 * A job goes from start() through pairs of begin_page() and end_page() to finish(), and the pages
 * share one cairo context, one after the other. Cairo hands the PDF bytes to write_to_file(),
 * which puts them in the job's stream and remembers the first error; finish() reads that error to
 * decide whether the written file may replace the target. The destructor calls finish() too, so a
 * job that is dropped early still ends its output.
 */
#include "platform/PrintJob.h"

#include "platform/FileSystem.h"

#include <cairo-pdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>

namespace platform {

const char* const kDefaultPrinter = "PDF file";

namespace {

// Cairo measures PDF pages in points, 72 to the inch: 210 mm make about 595.28 points.
const double kPointsPerMm = 72 / 25.4;
// The ending of the file a job writes beside the one it is to replace.
constexpr char kWrittenEnding[] = ".part";

// The list is built at the first call, so it already holds the default printer when code in
// another file asks for it during static initialisation.
std::vector<PrinterInfo>& configured()
{
    static std::vector<PrinterInfo> list{{kDefaultPrinter, ""}};
    return list;
}

std::string trimmed_text(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Rounds to the nearest pixel: 210 mm at 600 dots per inch are 4960.6, so 4961.
int32_t to_pixels(double mm, int32_t dots_per_inch)
{
    return static_cast<int32_t>(std::lround(mm * dots_per_inch / 25.4));
}

}  // namespace

int32_t PageSetup::width_pixels() const
{
    return to_pixels(width_mm(), dots_per_inch);
}

int32_t PageSetup::height_pixels() const
{
    return to_pixels(height_mm(), dots_per_inch);
}

std::vector<PrinterInfo> printers()
{
    return configured();
}

// The pointer leads into the shared list itself; load_printer_list() may move the entries when it
// adds some, so don't keep it across such a call.
const PrinterInfo* find_printer(const std::string& name)
{
    for (const PrinterInfo& p : configured())
        if (p.name == name) return &p;
    return nullptr;
}

// Entries gather in `read` first, so a bad line further down leaves the configured list as it was.
// A name already in the list keeps its earlier entry, also when it comes twice in one file. The
// folder may be empty, the name may not.
bool load_printer_list(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return false;
    std::vector<PrinterInfo> read;
    std::string line;
    while (std::getline(in, line)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        line = trimmed_text(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        PrinterInfo p{trimmed_text(line.substr(0, eq)), trimmed_text(line.substr(eq + 1))};
        if (p.name.empty()) return false;
        read.push_back(p);
    }
    for (const PrinterInfo& p : read)
        if (!find_printer(p.name)) configured().push_back(p);
    return true;
}

std::unique_ptr<PrintJob> PrintJob::start(const PageSetup& setup, const std::string& file, int* error)
{
    // `error` stays 0 when the setup is refused, which lets the caller tell that from a file that
    // could not be made.
    if (error) *error = 0;
    const PrinterInfo* printer = find_printer(setup.printer);
    if (!printer || file.empty() || setup.paper_width_mm <= 0 || setup.paper_height_mm <= 0 || setup.dots_per_inch < 72)
        return nullptr;
    std::unique_ptr<PrintJob> job(new PrintJob);
    // Only a name without any '/' goes into the printer's folder; "out/a.pdf" is taken as given.
    job->path_ = file.find('/') == std::string::npos && !printer->folder.empty() ? printer->folder + "/" + file : file;
    // At 600 dots per inch this is 8.33 pixels to the point, the scale between the page surface's
    // pixels and the PDF's points.
    job->pixels_per_point_ = setup.dots_per_inch / 72.0;
    job->width_ = setup.width_pixels();
    job->height_ = setup.height_pixels();
    // The PDF goes where a link leads, the link kept. An earlier PDF there stays whole until the
    // new one is written whole beside it; one the user made read-only is not replaced. What is
    // not a file of its own (a device) is written as it is.
    job->target_ = linked_file(job->path_);
    struct stat st;
    const bool device = ::stat(job->target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (!device && !may_take_place_of(job->target_)) {
        if (error) *error = EACCES;
        return nullptr;
    }
    job->written_ = device ? job->target_ : job->target_ + kWrittenEnding;
    job->file_ = std::fopen(job->written_.c_str(), "wb");
    if (!job->file_) {
        if (error) *error = errno;
        return nullptr;
    }
    // Cairo keeps the bare job pointer for its writes, so the job must outlive the surface. From
    // here on a failed return lets the destructor close the stream and remove the partial file.
    job->pdf_ = cairo_pdf_surface_create_for_stream(&PrintJob::write_to_file, job.get(),
                                                    setup.width_mm() * kPointsPerMm, setup.height_mm() * kPointsPerMm);
    if (cairo_surface_status(job->pdf_) != CAIRO_STATUS_SUCCESS) return nullptr;
    job->cr_ = cairo_create(job->pdf_);
    return job;
}

cairo_status_t PrintJob::write_to_file(void* job, const unsigned char* data, unsigned int length)
{
    PrintJob* self = static_cast<PrintJob*>(job);
    // After one failure nothing more is written, so `error_` keeps the first cause and not a later
    // one.
    if (self->error_) return CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, self->file_) == length) return CAIRO_STATUS_SUCCESS;
    self->error_ = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
}

PrintJob::~PrintJob()
{
    finish();
    if (cr_) cairo_destroy(cr_);
    if (pdf_) cairo_surface_destroy(pdf_);
    // finish() leaves `file_` null once it has run; the stream is still open here only when there
    // was no PDF surface to finish.
    if (file_) {
        std::fclose(file_);
        if (written_ != target_) std::remove(written_.c_str());
    }
}

Surface* PrintJob::begin_page()
{
    if (page_ || finished_) return nullptr;
    // The context is the same for every page, so a clip set on the page before would otherwise
    // carry over.
    cairo_reset_clip(cr_);
    page_ = Surface::over_page(cr_, width_, height_, pixels_per_point_);
    ++pages_;
    return page_.get();
}

bool PrintJob::end_page()
{
    if (!page_) return false;
    // The surface draws through `cr_`; it goes before the page is sent out, so that it cannot draw
    // on the next one.
    page_.reset();
    cairo_show_page(cr_);
    return true;
}

bool PrintJob::finish()
{
    // Works once: a second call, such as the destructor's, returns false and touches nothing.
    if (finished_ || !pdf_) return false;
    end_page();
    finished_ = true;
    // Cairo may still write through write_to_file() here, so the stream has to stay open until
    // this is done.
    cairo_surface_finish(pdf_);
    // What the stream buffered reaches the disk only now: a full disk may tell so here.
    if (std::fflush(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    const bool beside = written_ != target_;
    if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    file_ = nullptr;
    // A job without a page does not count as whole, and its file does not replace an earlier one.
    const bool whole = cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS && !error_ && pages_ > 0;
    if (!beside) return whole;
    if (whole && take_place_of(written_, target_)) return true;
    if (!error_) error_ = errno ? errno : EIO;
    std::remove(written_.c_str());
    return false;
}

}  // namespace platform
