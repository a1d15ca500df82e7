#pragma once
// The help pages made from the user guide (docs/USER-GUIDE.md) and the table of pages
// (data/help/pages.txt): each page shows the guide's sections that the table names, each
// section with its anchors ("L001", ...) that the program's help references point to, and page
// 001 is the index of every page followed by the whole guide. The guide stays the one text of
// the help: the pages are written again from it at every build.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace helpgen {

// A part of the guide: a heading with its level (1 to 6) and name as written ("Notes" with its
// quotes), or the bold lead of a paragraph of "The windows" (level 7, its name without the
// full stop); its lines go up to the next part.
struct GuidePart {
    int level = 0;
    std::string name;
    std::vector<std::string> lines;
};

// The guide cut into its parts; the lines before the first heading are a part of level 0.
std::vector<GuidePart> guide_parts(const std::string& markdown);

// The lines of the section `name`: its part and the deeper parts that follow it; false when the
// guide has no such part.
bool section_lines(const std::vector<GuidePart>& parts, const std::string& name, std::vector<std::string>* lines);

// A section of a page with the anchor numbers it carries.
struct PageSection {
    std::vector<int> anchors;
    std::string name;
};

// A line of the table: the page number, its title and its sections.
struct PageEntry {
    int number = 0;
    std::string title;
    std::vector<PageSection> sections;
};

// The table's pages in the order written; false with `error` ("line N: ...") for a line that
// does not read, a page number written twice or a table without page 001.
bool read_page_table(const std::string& text, std::vector<PageEntry>* pages, std::string* error);

// The file name of a page as the program asks for it ("070.HTM").
std::string page_file_name(int number);

// Markdown of the guide as HTML: headings (one level deeper per `shift`), paragraphs, tables,
// pictures, and inside the lines `code`, **bold**, [links](to) and ![pictures](file). The
// pictures' files are added to `pictures`.
std::string markdown_html(const std::vector<std::string>& lines, int shift, std::set<std::string>* pictures);

// The HTML of every page by file name, and the pictures they show (paths relative to the
// guide's folder); false with `error` when a section of the table is not in the guide.
struct HelpPages {
    std::map<std::string, std::string> pages;
    std::set<std::string> pictures;
};
bool make_help_pages(const std::string& guide, const std::vector<PageEntry>& table, HelpPages* out, std::string* error);

}  // namespace helpgen
