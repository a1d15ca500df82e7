#pragma once
// The printers of the machine's print server (CUPS, reached as its client library finds it:
// the CUPS_SERVER variable, the client configuration, or the local server), and sending a
// finished PDF file to one of them.

#include <string>
#include <vector>

namespace platform {

struct CupsPrinter {
    std::string name;
    bool is_default = false;
};

// The server's printers, in the server's order; empty when no server answers.
std::vector<CupsPrinter> cups_printers();

// The print server's name of the paper of that size, given in tenths of a millimetre in portrait
// (the width the shorter side): the standard sizes by their own names, any other as a size of
// its own; "" for no size.
std::string cups_media_name(int width_tenths, int height_tenths);

// Sends the PDF file at `path` to `printer` as a job named `title`, with `copies` copies, on the
// paper named `media` (cups_media_name; "" leaves the printer's own). The job number, or 0 with
// `error` set when the server refuses it.
int cups_print_file(const std::string& printer, const std::string& path, const std::string& title, int copies,
                    const std::string& media, std::string* error);

}  // namespace platform
