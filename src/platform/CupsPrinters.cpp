#include "platform/CupsPrinters.h"

#include <cups/cups.h>

#include <string>

namespace platform {

std::vector<CupsPrinter> cups_printers()
{
    // The server is looked up anew each time, so that a change of CUPS_SERVER is followed.
    cupsSetServer(nullptr);
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<CupsPrinter> list;
    for (int i = 0; i < count; i++)
        if (!dests[i].instance) list.push_back({dests[i].name, dests[i].is_default != 0});
    cupsFreeDests(count, dests);
    return list;
}

namespace {

// The papers the page setup offers, in tenths of a millimetre, by their print server names.
struct NamedPaper {
    int width, height;
    const char* name;
};
constexpr NamedPaper kNamedPapers[] = {
    {2100, 2970, "iso_a4_210x297mm"},   {2970, 4200, "iso_a3_297x420mm"},  {1480, 2100, "iso_a5_148x210mm"},
    {2159, 2794, "na_letter_8.5x11in"}, {2159, 3556, "na_legal_8.5x14in"},
};

// Tenths of a millimetre as the server writes millimetres: whole, or with one decimal.
std::string millimetres(int tenths)
{
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) text += "." + std::to_string(tenths % 10);
    return text;
}

}  // namespace

std::string cups_media_name(int width_tenths, int height_tenths)
{
    if (width_tenths <= 0 || height_tenths <= 0) return "";
    for (const NamedPaper& p : kNamedPapers)
        if (p.width == width_tenths && p.height == height_tenths) return p.name;
    const std::string size = millimetres(width_tenths) + "x" + millimetres(height_tenths) + "mm";
    return "custom_" + size + "_" + size;
}

int cups_print_file(const std::string& printer, const std::string& path, const std::string& title, int copies,
                    const std::string& media, std::string* error)
{
    cupsSetServer(nullptr);
    cups_option_t* options = nullptr;
    int count = 0;
    if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
    if (!media.empty()) count = cupsAddOption("media", media.c_str(), count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), path.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0 && error) *error = cupsLastErrorString() ? cupsLastErrorString() : "the print server refused the job";
    return job > 0 ? job : 0;
}

}  // namespace platform
