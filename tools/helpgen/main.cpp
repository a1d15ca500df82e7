// helpgen GUIDE TABLE OUTDIR: writes the program's help pages into OUTDIR ("001.HTM", the index,
// and one page for each line of TABLE) from the user guide GUIDE (Markdown), and copies the
// pictures the pages show beside them, in the same folders as beside the guide. A section of the
// table that the guide lacks, or a picture that is missing, is an error: nothing is written then.

#include "HelpPages.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool read_text(const std::filesystem::path& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "helpgen: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: helpgen GUIDE TABLE OUTDIR\n");
        return 2;
    }
    const std::filesystem::path guide_path = argv[1], table_path = argv[2], out_dir = argv[3];
    std::string guide, table_text, error;
    if (!read_text(guide_path, &guide)) return fail("cannot read " + guide_path.string());
    if (!read_text(table_path, &table_text)) return fail("cannot read " + table_path.string());
    std::vector<helpgen::PageEntry> table;
    if (!helpgen::read_page_table(table_text, &table, &error)) return fail(table_path.string() + ": " + error);
    helpgen::HelpPages pages;
    if (!helpgen::make_help_pages(guide, table, &pages, &error)) return fail(error);
    const std::filesystem::path guide_dir = guide_path.parent_path();
    for (const std::string& picture : pages.pictures)
        if (!std::filesystem::is_regular_file(guide_dir / picture)) return fail("no picture " + picture);

    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    for (const auto& [name, html] : pages.pages) {
        std::ofstream out(out_dir / name, std::ios::binary);
        if (!(out << html)) return fail("cannot write " + (out_dir / name).string());
    }
    for (const std::string& picture : pages.pictures) {
        const std::filesystem::path to = out_dir / picture;
        std::filesystem::create_directories(to.parent_path(), ec);
        if (!std::filesystem::copy_file(guide_dir / picture, to, std::filesystem::copy_options::overwrite_existing, ec))
            return fail("cannot copy " + picture);
    }
    return 0;
}
