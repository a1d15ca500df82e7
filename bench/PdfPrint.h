#pragma once
// Printing the current score's pages to a PDF file on the "PDF file" printer, every page drawn
// as the print command draws it, at the page setup's `reduction` (1 for full size).
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "editor/ScorePrinting.h"
#include "framework/CPrinter.h"
#include "layout/ScoreDrawing.h"
#include "layout/SystemHeaders.h"
#include "score/MusicSettings.h"

// A PDF file of the run's temporary folder, named `name`.
inline std::string bench_pdf_path(const char* name)
{
    return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name;
}

// Pages 1 to `pages` of the current score printed to `file`; false when the printer does not open.
inline bool print_pages_to_pdf(const std::string& file, short pages, float reduction = 1.0f)
{
    CPrinter printer;
    printer.output_file = file;
    printer.set_min_max_page(1, pages);
    if (!printer.verify_printer_driver() || !printer.job_dialog() || !printer.start_document("Bench")) return false;
    const float sx =
        reduction * printer.get_printing_width_pixel() / (float)printer.get_printing_width_mm() * 254 / 720;
    const float sy =
        reduction * printer.get_printing_height_pixel() / (float)printer.get_printing_height_mm() * 254 / 720;
    const PrintedExtent extent = etendue_imprimee();
    const HeaderPass headers;
    for (short p = 1; p <= pages; p++) {
        printer.start_page();
        cur_drawing_page = p;
        dessiner_page_partition(p, &printer, sx, sy, extent);
        printer.stop_page();
    }
    printer.stop_document();
    return true;
}

// The size of `file` in kilobytes, 0 when it is missing.
inline double file_kb(const std::string& file)
{
    struct stat written;
    return stat(file.c_str(), &written) == 0 ? written.st_size / 1024.0 : 0;
}
