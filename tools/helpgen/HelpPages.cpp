/*
 * Turns a Markdown guide and a page table into linked HTML help pages held in memory. The table's
 * text is read first into page entries, each naming sections of the guide and their anchors. The
 * guide is then cut into parts at its headings and bold leads, and each page gathers the parts its
 * sections name and renders them as HTML between two copies of the navigation links. The index
 * page instead lists the other pages and carries the whole guide. File names of pictures met while
 * rendering are collected in a set on the way, and a failure comes back as false with a message.
 */
#include "HelpPages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace helpgen {

namespace {

// Being deeper than any heading, a lead goes along with the heading section it stands in, and a
// section that is itself a lead ends at the next part, whether lead or heading.
constexpr int kLeadLevel = 7;  // a bold paragraph lead: deeper than every heading
// Bounds both sides: a line with more marks than this is not read as a heading, and a shifted
// level is held to it, since HTML stops at h6.
constexpr int kDeepestHeading = 6;
constexpr int kIndexPage = 1;
constexpr int kLargestPage = 999;  // three digits

// The look of every page: the guide's tables ruled, the pictures within the page.
constexpr const char* kStyle = "body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; "
                               "line-height: 1.4; color: #222; }\n"
                               "nav { font-size: 90%; margin: 0.5em 0; }\n"
                               "h1 { border-bottom: 2px solid #8a6d3b; padding-bottom: 0.2em; }\n"
                               "table { border-collapse: collapse; margin: 0.5em 0; }\n"
                               "th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; "
                               "vertical-align: top; }\n"
                               "th { background: #f3eee4; }\n"
                               "code { background: #f3f3f3; padding: 0 0.2em; }\n"
                               "img { max-width: 100%; border: 1px solid #ccc; }\n"
                               "figcaption { font-size: 90%; color: #555; }\n"
                               "section { margin-bottom: 1.5em; }\n";

// The carriage return of a Windows line end is dropped here because trim and blank know just
// spaces and tabs: a line left holding one would not count as blank and would not end its
// paragraph.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool blank(const std::string& line)
{
    return trim(line).empty();
}

// The level of a heading line ("### Name"), 0 for another line; its name in `name`.
int heading_level(const std::string& line, std::string* name)
{
    // The marks must start the line, number one to six and be followed by a space, so "#Name", an
    // indented "# Name" and a line of bare marks are ordinary text. The name is written when the
    // line is a heading and left untouched otherwise.
    size_t n = 0;
    while (n < line.size() && line[n] == '#') n++;
    if (n == 0 || n > kDeepestHeading || n >= line.size() || line[n] != ' ') return 0;
    if (name) *name = trim(line.substr(n + 1));
    return (int)n;
}

// The bold lead of a paragraph ("**The score editor.** ...") without its full stop, or "".
std::string bold_lead(const std::string& line)
{
    if (line.compare(0, 2, "**") != 0) return "";
    // In "**Ab.** x" the closing marks are at 5 and the full stop at 4, so the name is the 2
    // characters from position 2: end - 3 leaves out the two opening marks and the stop. An end
    // below 4 would leave an empty name, as in "**.**", and is refused.
    const size_t end = line.find("**", 2);
    if (end == std::string::npos || end < 4 || line[end - 1] != '.') return "";
    return line.substr(2, end - 3);
}

// A text for a page, and inside an attribute's quotes.
std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}
std::string escape_attribute(const std::string& s)
{
    // Quotes are replaced after escape has run; the other way round, the ampersand of each
    // "&quot;" would itself be escaped and show up as text.
    std::string out;
    for (char c : escape(s)) out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

// A "[text](target)" at `at` (after its '!' for a picture): the text, the target and the end.
bool bracket_link(const std::string& s, size_t at, std::string* text, std::string* target, size_t* end)
{
    // A position at the end of the text is allowed, as a '!' may be its last character. The three
    // results are written on success and left alone otherwise, and the target runs to the first
    // ')'.
    if (at >= s.size() || s[at] != '[') return false;
    const size_t close = s.find("](", at);
    if (close == std::string::npos) return false;
    const size_t stop = s.find(')', close + 2);
    if (stop == std::string::npos) return false;
    *text = s.substr(at + 1, close - at - 1);
    *target = s.substr(close + 2, stop - close - 2);
    *end = stop + 1;
    return true;
}

std::string picture_html(const std::string& alt, const std::string& file, std::set<std::string>* pictures)
{
    // The name is recorded as the guide writes it, while the page gets it escaped. Callers that
    // pass a null set get the HTML without the recording.
    if (pictures) pictures->insert(file);
    return "<img src=\"" + escape_attribute(file) + "\" alt=\"" + escape_attribute(alt) + "\">";
}

// One line's inline marks as HTML.
std::string inline_html(const std::string& s, std::set<std::string>* pictures)
{
    std::string out;
    bool strong = false;
    // The order of the tests matters. Code comes first, so that stars and brackets inside
    // backticks stay literal, and a picture is tried at its '!', before its bracket could be taken
    // for a link. A mark that opens nothing, such as a lone backtick or '!', falls through to the
    // escaped single character below.
    for (size_t i = 0; i < s.size();) {
        std::string text, target;
        size_t end = 0;
        if (s[i] == '`') {
            const size_t close = s.find('`', i + 1);
            if (close != std::string::npos) {
                out += "<code>" + escape(s.substr(i + 1, close - i - 1)) + "</code>";
                i = close + 1;
                continue;
            }
        } else if (s.compare(i, 2, "**") == 0) {
            out += strong ? "</strong>" : "<strong>";
            strong = !strong;
            i += 2;
            continue;
        } else if (s[i] == '!' && bracket_link(s, i + 1, &text, &target, &end)) {
            out += picture_html(text, target, pictures);
            i = end;
            continue;
        } else if (bracket_link(s, i, &text, &target, &end)) {
            // The link's text goes through this function again, so bold or code inside a link is
            // rendered too.
            out += "<a href=\"" + escape_attribute(target) + "\">" + inline_html(text, pictures) + "</a>";
            i = end;
            continue;
        }
        out += escape(std::string(1, s[i]));
        i++;
    }
    // Bold left open is closed at the end of the text, so it cannot run on into the next cell,
    // paragraph or heading.
    if (strong) out += "</strong>";
    return out;
}

// The cells of a table row ("| a | `b` |"), a '|' inside `code` kept in its cell.
std::vector<std::string> table_cells(const std::string& row)
{
    std::string r = trim(row);
    // The outer bars are taken off first, since each would otherwise add an empty cell at its end
    // of the row. The row "| a | `b|c` |" gives the two cells "a" and "`b|c`", the backticks kept
    // for inline_html to turn into code.
    if (!r.empty() && r.front() == '|') r.erase(0, 1);
    if (!r.empty() && r.back() == '|') r.pop_back();
    std::vector<std::string> cells(1);
    bool code = false;
    for (char c : r) {
        if (c == '`') code = !code;
        if (c == '|' && !code)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    for (std::string& cell : cells) cell = trim(cell);
    return cells;
}

bool table_rule(const std::string& row)
{
    // One empty cell is enough to refuse the row, so a blank second row is not mistaken for the
    // rule under a header.
    for (const std::string& cell : table_cells(row))
        if (cell.empty() || cell.find_first_not_of("-: ") != std::string::npos) return false;
    return true;
}

std::string table_html(const std::vector<std::string>& rows, std::set<std::string>* pictures)
{
    std::string out = "<table>\n";
    // The first row is a header when the second is a rule, and that rule is then left out of the
    // page. Without it every row becomes plain cells; a rule further down is shown as an ordinary
    // row.
    const bool header = rows.size() > 1 && table_rule(rows[1]);
    for (size_t i = 0; i < rows.size(); i++) {
        if (header && i == 1) continue;
        const char* cell = header && i == 0 ? "th" : "td";
        out += "<tr>";
        for (const std::string& c : table_cells(rows[i]))
            out += std::string("<") + cell + ">" + inline_html(c, pictures) + "</" + cell + ">";
        out += "</tr>\n";
    }
    return out + "</table>\n";
}

// A line holding only a picture: its text and file.
bool picture_line(const std::string& line, std::string* alt, std::string* file)
{
    const std::string t = trim(line);
    size_t end = 0;
    // The link must end exactly where the trimmed line does. With words after it, the picture
    // stays inline in its paragraph instead of becoming a figure with a caption.
    return t.size() > 1 && t[0] == '!' && bracket_link(t, 1, alt, file, &end) && end == t.size();
}

// The anchors written before a section's name ("L002 L003 Name"), taken off the name.
std::vector<int> leading_anchors(std::string* name)
{
    std::vector<int> anchors;
    for (;;) {
        std::string& n = *name;
        // An anchor is an L, exactly three digits and a space: the first non-digit after the L
        // must be at position 4. "L002 L003 Name" gives 2 and 3 and leaves "Name", while a name
        // such as "L0021 x" is left whole.
        if (n.size() < 5 || n[0] != 'L' || n.find_first_not_of("0123456789", 1) != 4 || n[4] != ' ') break;
        anchors.push_back(std::atoi(n.substr(1, 3).c_str()));
        n = trim(n.substr(5));
    }
    return anchors;
}

std::vector<std::string> split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(s);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(trim(part));
    // getline gives no field after a final separator. Adding it lets "001 | Index |" count as
    // three fields, and makes a section list ending in ';' show up as a section without a name.
    if (!s.empty() && s.back() == separator) parts.emplace_back();  // an empty last field
    return parts;
}

std::string anchor_name(int anchor)
{
    // The remainder keeps the number to three digits, so the name fits the buffer and has the form
    // leading_anchors reads.
    char name[8];
    std::snprintf(name, sizeof name, "L%03d", anchor % 1000);
    return name;
}

std::string page_head(const std::string& title)
{
    // The body is left open here; make_help_pages adds the content and the closing tags.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escape(title) +
        " - Brindlecot</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
}

// The links to the index and to the pages before and after `at` in the table.
std::string page_nav(const std::vector<PageEntry>& table, size_t at)
{
    // Neighbours follow the order of the table, not the page numbers, and the first and last pages
    // simply lack the link on their side.
    std::string nav = "<nav><a href=\"" + page_file_name(kIndexPage) + "\">Index</a>";
    if (at > 0)
        nav += " | <a href=\"" + page_file_name(table[at - 1].number) + "\">&larr; " + escape(table[at - 1].title) +
            "</a>";
    if (at + 1 < table.size())
        nav += " | <a href=\"" + page_file_name(table[at + 1].number) + "\">" + escape(table[at + 1].title) +
            " &rarr;</a>";
    return nav + "</nav>\n";
}

// The section's heading level in the guide, for the shift that makes it a second-level heading.
int section_level(const std::vector<GuidePart>& parts, const std::string& name)
{
    // Takes the first part of that name, as section_lines does, so the level belongs to the lines
    // that were shown. The 0 for an unknown name does not reach the shift, because make_help_pages
    // stops earlier when the section is not found.
    for (const GuidePart& p : parts)
        if (p.name == name) return p.level;
    return 0;
}

std::string index_html(const std::vector<PageEntry>& table, const std::vector<GuidePart>& parts,
                       std::set<std::string>* pictures)
{
    std::string body = "<h2>Pages</h2>\n<ul>\n";
    for (const PageEntry& e : table) {
        if (e.number == kIndexPage) continue;
        const std::string file = page_file_name(e.number);
        body += "<li><a href=\"" + file + "\">" + escape(e.title) + "</a>";
        std::string shown;
        // Relies on every section having at least one anchor, which read_page_table ensures. The
        // first anchor is the id of the section on its page, so the link lands on its start.
        for (const PageSection& s : e.sections)
            shown += std::string(shown.empty() ? "" : ", ") + "<a href=\"" + file + "#" + anchor_name(s.anchors[0]) +
                "\">" + inline_html(s.name, nullptr) + "</a>";
        body += (shown.empty() ? "" : ": " + shown) + "</li>\n";
    }
    body += "</ul>\n";
    // Joined in order, the parts give back the whole guide, including the text before its first
    // heading. The shift of 1 puts the guide's top headings at h2, under the page's own h1.
    std::vector<std::string> guide;
    for (const GuidePart& p : parts) guide.insert(guide.end(), p.lines.begin(), p.lines.end());
    return body + markdown_html(guide, 1, pictures);
}

}  // namespace

std::vector<GuidePart> guide_parts(const std::string& markdown)
{
    // The first part has no name and level 0, and takes the lines before any heading or lead.
    std::vector<GuidePart> parts(1);
    bool paragraph_start = true;
    for (const std::string& line : split_lines(markdown)) {
        std::string name;
        const int level = heading_level(line, &name);
        const std::string lead = paragraph_start ? bold_lead(line) : "";
        if (level)
            parts.push_back({level, name, {}});
        else if (!lead.empty())
            parts.push_back({kLeadLevel, lead, {}});
        // Pushed after the new part is opened, so a heading or lead line belongs to the part it
        // starts and is rendered with it.
        parts.back().lines.push_back(line);
        // A lead counts at the start of the guide, after a blank line or right after a heading;
        // bold words opening a later line of a paragraph do not cut it.
        paragraph_start = blank(line) || level;
    }
    return parts;
}

bool section_lines(const std::vector<GuidePart>& parts, const std::string& name, std::vector<std::string>* lines)
{
    for (size_t i = 0; i < parts.size(); i++) {
        if (parts[i].level == 0 || parts[i].name != name) continue;
        lines->clear();
        // Takes the part and those after it while they are deeper. For parts of levels 2, 3, 7, 2,
        // the first takes the 3 and the 7 and stops at the second 2. When a name occurs twice, the
        // first one is used.
        for (size_t j = i; j < parts.size() && (j == i || parts[j].level > parts[i].level); j++)
            lines->insert(lines->end(), parts[j].lines.begin(), parts[j].lines.end());
        return true;
    }
    return false;
}

bool read_page_table(const std::string& text, std::vector<PageEntry>* pages, std::string* error)
{
    // On a failure, the entries read before the faulty line stay in the list, so the result is to
    // be used when true is returned.
    pages->clear();
    const std::vector<std::string> lines = split_lines(text);
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string line = trim(lines[n]);
        if (line.empty() || line[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(n + 1) + ": " + why;
            return false;
        };
        const std::vector<std::string> fields = split(line, '|');
        if (fields.size() != 3) return fail("a page is written PAGE | TITLE | SECTIONS");
        const std::string& number = fields[0];
        if (number.size() != 3 || number.find_first_not_of("0123456789") != std::string::npos)
            return fail("the page number has three digits");
        PageEntry e;
        e.number = std::atoi(number.c_str());
        e.title = fields[1];
        if (e.number < kIndexPage || e.number > kLargestPage) return fail("no page " + number);
        if (e.title.empty()) return fail("page " + number + " has no title");
        for (const PageEntry& other : *pages)
            if (other.number == e.number) return fail("page " + number + " is written twice");
        int last = 0;
        // The index needs its third field to be present, but what it holds is not read: its
        // content comes from the table and the guide.
        if (e.number != kIndexPage)
            for (std::string name : split(fields[2], ';')) {
                PageSection s;
                s.anchors = leading_anchors(&name);
                if (name.empty()) return fail("a section of page " + number + " has no name");
                // A section without an anchor takes the number after the highest so far on its
                // page: "L002 L003 A; B; C" gives A 2 and 3, B 4 and C 5. The count starts again
                // at 1 on each page.
                if (s.anchors.empty()) s.anchors.push_back(last + 1);
                last = std::max(last, *std::max_element(s.anchors.begin(), s.anchors.end()));
                s.name = name;
                e.sections.push_back(s);
            }
        if (e.number != kIndexPage && e.sections.empty()) return fail("page " + number + " shows no section");
        pages->push_back(e);
    }
    const bool index = std::any_of(pages->begin(), pages->end(), [](const PageEntry& e) { return e.number == 1; });
    if (!index) *error = "the table has no page 001, the index";
    return index;
}

std::string page_file_name(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "%03d.HTM", number % 1000);
    return name;
}

std::string markdown_html(const std::vector<std::string>& lines, int shift, std::set<std::string>* pictures)
{
    std::string out, paragraph;
    // Lines are joined before their marks are rendered, so bold or a link may begin on one line
    // and end on the next. Every other kind of block calls this first, to keep the output in the
    // order of the guide.
    auto end_paragraph = [&]() {
        if (!paragraph.empty()) out += "<p>" + inline_html(paragraph, pictures) + "</p>\n";
        paragraph.clear();
    };
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        std::string name, alt, file;
        if (const int level = heading_level(line, &name)) {
            end_paragraph();
            // The clamp keeps the tag between h1 and h6: a level 6 heading shifted by 1 stays h6.
            const std::string h = "h" + std::to_string(std::clamp(level + shift, 1, kDeepestHeading));
            out += "<" + h + ">" + inline_html(name, pictures) + "</" + h + ">\n";
        } else if (trim(line).compare(0, 1, "|") == 0) {
            end_paragraph();
            std::vector<std::string> rows;
            for (; i < lines.size() && trim(lines[i]).compare(0, 1, "|") == 0; i++) rows.push_back(lines[i]);
            // The inner loop stops on the first line after the table; stepping back lets the outer
            // loop's increment land on that line instead of skipping it.
            i--;
            out += table_html(rows, pictures);
        } else if (picture_line(line, &alt, &file)) {
            end_paragraph();
            // The caption repeats the picture's text without a set, as the file has already been
            // recorded by picture_html.
            out += "<figure>" + picture_html(alt, file, pictures) + "<figcaption>" + inline_html(alt, nullptr) +
                "</figcaption></figure>\n";
        } else if (blank(line)) {
            end_paragraph();
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + trim(line);
        }
    }
    // Text that runs to the last line has no blank line after it to end its paragraph.
    end_paragraph();
    return out;
}

bool make_help_pages(const std::string& guide, const std::vector<PageEntry>& table, HelpPages* out, std::string* error)
{
    const std::vector<GuidePart> parts = guide_parts(guide);
    for (size_t at = 0; at < table.size(); at++) {
        const PageEntry& e = table[at];
        std::string body;
        if (e.number == kIndexPage) body = index_html(table, parts, &out->pictures);
        for (const PageSection& s : e.sections) {
            std::vector<std::string> lines;
            // Stops at the first section the guide lacks; pages made before it stay in the result.
            if (!section_lines(parts, s.name, &lines)) {
                *error = "page " + page_file_name(e.number) + ": the guide has no section " + s.name;
                return false;
            }
            const int level = section_level(parts, s.name);
            body += "<section id=\"" + anchor_name(s.anchors[0]) + "\">\n";
            // The further anchors become empty elements at the top of the section, so links to any
            // of its numbers arrive at the same place.
            for (size_t k = 1; k < s.anchors.size(); k++) body += "<a id=\"" + anchor_name(s.anchors[k]) + "\"></a>\n";
            // The shift brings the section's own heading to h2 and keeps the steps below it: a
            // level 3 section is shifted by -1, its level 4 headings becoming h3. A lead's part
            // holds no heading, so it needs no shift.
            body += markdown_html(lines, level == kLeadLevel ? 0 : 2 - level, &out->pictures) + "</section>\n";
        }
        const std::string nav = page_nav(table, at);
        out->pages[page_file_name(e.number)] =
            page_head(e.title) + nav + "<h1>" + escape(e.title) + "</h1>\n" + body + nav + "</body>\n</html>\n";
    }
    return true;
}

}  // namespace helpgen
