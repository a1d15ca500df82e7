#pragma once
// Printing: the configured printers and print jobs. Every printer of this program writes PDF
// files; the list always holds the default printer "PDF file", which writes into the output
// folder given with the job (or the current folder), and may hold more printers read from a
// printer list file.
//
// Printer list file: one printer per line, "name = output folder"; '#' starts a comment.

#include "platform/HeapTop.h"
#include "platform/Surface.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {

extern const char* const kDefaultPrinter;  // "PDF file"

struct PrinterInfo {
    std::string name;
    std::string folder;  // where its files go; "" for the job's own choice
};

// The configured printers, the default one first.
std::vector<PrinterInfo> printers();
// Adds the printers of a printer list file to the list; false when the file cannot be read or
// holds a line that is not "name = folder".
bool load_printer_list(const std::string& path);
// The printer of that exact name, or null.
const PrinterInfo* find_printer(const std::string& name);

struct PageSetup {
    std::string printer = kDefaultPrinter;
    double paper_width_mm = 210;  // the sheet in portrait orientation (A4)
    double paper_height_mm = 297;
    bool landscape = false;
    int32_t dots_per_inch = 600;  // device pixels per inch of the page surfaces

    // The sheet as printed (turned in landscape), in millimetres and in device pixels; the
    // whole sheet is printable (no margins).
    double width_mm() const { return landscape ? paper_height_mm : paper_width_mm; }
    double height_mm() const { return landscape ? paper_width_mm : paper_height_mm; }
    int32_t width_pixels() const;
    int32_t height_pixels() const;
};

class PrintJob {
public:
    // Starts a job that writes `file` (a path; a bare name goes into the printer's folder).
    // Null when the printer is unknown, the setup is unusable or the file cannot be created (a
    // file the user made read-only is not replaced: EACCES);
    // `error`, when given, receives the system's error number of the file (0 when it was made).
    static std::unique_ptr<PrintJob> start(const PageSetup& setup, const std::string& file, int* error = nullptr);

    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // The page in device pixels, as the setup's.
    int32_t page_width() const { return width_; }
    int32_t page_height() const { return height_; }
    const std::string& path() const { return path_; }

    // Starts a page and returns its surface, white and unclipped, with a default pen, brush and
    // font; null when a page is already started or the job is finished.
    Surface* begin_page();
    // Ends the started page; false when none was started.
    bool end_page();
    // Ends the page in progress, writes and closes the file; true when everything was written.
    // The file is written beside the one it replaces and takes its place only then: a job that
    // fails leaves an earlier file of that name as it was.
    bool finish();
    int32_t pages() const { return pages_; }
    // The system's error number of the first write to the file that failed (a full disk: ENOSPC);
    // 0 while every write succeeded.
    int error() const { return error_; }

private:
    PrintJob() = default;
    static cairo_status_t write_to_file(void* job, const unsigned char* data, unsigned int length);

    // Every page allocates and frees the same working buffers (its recording, its compression):
    // they stay with the process from page to page while the job lives.
    KeptHeapTop heap_top_;
    std::FILE* file_ = nullptr;  // the PDF is written here as cairo makes it
    std::string target_;  // the file the job ends in: where a link at `path_` leads
    std::string written_;  // the file written: beside `target_`, which it replaces when whole
    int error_ = 0;
    cairo_surface_t* pdf_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<Surface> page_;
    std::string path_;
    int32_t width_ = 0, height_ = 0;
    double pixels_per_point_ = 1;
    int32_t pages_ = 0;
    bool finished_ = false;
};

}  // namespace platform
