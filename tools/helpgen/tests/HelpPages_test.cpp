// The help pages' writer on small guides and tables.

#include "HelpPages.h"

#include <gtest/gtest.h>

using namespace helpgen;

namespace {

// Checks the help page writer through its four steps: cutting a guide into parts, reading the page
// table, turning Markdown into HTML and building whole pages. The section and page tests share
// this one small guide, so a change to its text alters what both expect. It holds headings of
// levels 1 to 3, two bold leads under "The windows", a picture, a table, and names with quotes and
// an accent. The other two tests carry their own input.
const char* const kGuide = "# Guide\n"
                           "\n"
                           "Intro.\n"
                           "\n"
                           "## The windows\n"
                           "\n"
                           "**The editor.** Edits.\n"
                           "\n"
                           "![The editor](pictures/editor.png)\n"
                           "\n"
                           "**The panels.** Float.\n"
                           "\n"
                           "## Palettes\n"
                           "\n"
                           "Tools.\n"
                           "\n"
                           "### \"Notes\"\n"
                           "\n"
                           "| tool | key |\n"
                           "|---|---|\n"
                           "| \"Noire\" | `3` |\n"
                           "\n"
                           "### \"Clés\"\n"
                           "\n"
                           "Clefs.\n";

// Every line gets a newline, the last one too, so a blank line at the end of a section shows up as
// a second "\n" in the expected text.
std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(HelpPages, ASectionRunsToTheNextHeadingOfItsLevel)
{
    const std::vector<GuidePart> parts = guide_parts(kGuide);
    // "The editor" stops at the next bold lead and keeps the blank line before it, while
    // "Palettes" (level 2) takes in both level 3 headings below it. The last section ends in a
    // single newline: the guide's own final newline must not yield an extra empty line.
    struct Case {
        const char* name;
        const char* lines;
    } cases[] = {
        {"The editor", "**The editor.** Edits.\n\n![The editor](pictures/editor.png)\n\n"},
        {"The panels", "**The panels.** Float.\n\n"},
        {"\"Clés\"", "### \"Clés\"\n\nClefs.\n"},
        {"Palettes",
         "## Palettes\n\nTools.\n\n### \"Notes\"\n\n| tool | key |\n|---|---|\n| \"Noire\" | `3` |\n\n"
         "### \"Clés\"\n\nClefs.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        ASSERT_TRUE(section_lines(parts, c.name, &lines)) << c.name;
        EXPECT_EQ(joined(lines), c.lines) << c.name;
    }
    std::vector<std::string> lines;
    EXPECT_FALSE(section_lines(parts, "Notes", &lines)) << "a heading is named as written, quotes and all";
}

TEST(HelpPages, TheTableGivesEachSectionItsAnchors)
{
    std::vector<PageEntry> pages;
    std::string error;
    // The "#" line is skipped, and the word "index" leaves page 001 without sections. A section
    // without anchors takes the number after the last one used: "Notes" gets 1, "The editor" names
    // 3 and 4, so "Palettes" gets 5 and 2 stays unused.
    ASSERT_TRUE(read_page_table(
        "# pages\n001 | Index | index\n070 | Notes | \"Notes\"; L003 L004 The editor; Palettes\n", &pages, &error))
        << error;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].number, 1);
    EXPECT_TRUE(pages[0].sections.empty());
    ASSERT_EQ(pages[1].sections.size(), 3u);
    EXPECT_EQ(pages[1].sections[0].name, "\"Notes\"");
    EXPECT_EQ(pages[1].sections[0].anchors, std::vector<int>{1});
    EXPECT_EQ(pages[1].sections[1].name, "The editor");
    EXPECT_EQ(pages[1].sections[1].anchors, (std::vector<int>{3, 4}));
    EXPECT_EQ(pages[1].sections[2].anchors, std::vector<int>{5});

    // Line numbers count from 1. An empty third field is a different fault from a missing one, and
    // a missing page 001 has no line number because it concerns the whole table.
    const struct {
        const char* table;
        const char* error;
    } faults[] = {
        {"001 | Index | index\n70 | Notes | \"Notes\"\n", "line 2: the page number has three digits"},
        {"001 | Index | index\n070 | Notes\n", "line 2: a page is written PAGE | TITLE | SECTIONS"},
        {"001 | Index | index\n070 | Notes | \"Notes\"\n070 | Notes | Palettes\n", "line 3: page 070 is written twice"},
        {"001 | Index | index\n070 | Notes | \n", "line 2: page 070 shows no section"},
        {"070 | Notes | \"Notes\"\n", "the table has no page 001, the index"},
    };
    for (const auto& f : faults) {
        // Without this, a message left by the previous case could be compared in place of a new
        // one.
        error.clear();
        EXPECT_FALSE(read_page_table(f.table, &pages, &error)) << f.table;
        EXPECT_EQ(error, f.error) << f.table;
    }
}

TEST(HelpPages, MarkdownBecomesHtml)
{
    // Shift -1 turns level 3 into h2. A bar inside backticks does not split a table cell, and
    // quotes are escaped in the alt attribute but not in the caption.
    const struct {
        const char* markdown;
        int shift;
        const char* html;
    } cases[] = {
        {"### \"Notes\"", -1, "<h2>\"Notes\"</h2>\n"},
        {"A **bold** `a<b` and [a link](002.HTM) &\nnext line.", 0,
         "<p>A <strong>bold</strong> <code>a&lt;b</code> and <a href=\"002.HTM\">a link</a> &amp; next line.</p>\n"},
        {"| key | what |\n|---|---|\n| `|` | a bar |", 0,
         "<table>\n<tr><th>key</th><th>what</th></tr>\n<tr><td><code>|</code></td><td>a bar</td></tr>\n</table>\n"},
        {"![The \"menu\"](pictures/menu.png)", 0,
         "<figure><img src=\"pictures/menu.png\" alt=\"The &quot;menu&quot;\"><figcaption>The "
         "\"menu\"</figcaption></figure>\n"},
    };
    for (const auto& c : cases) {
        std::set<std::string> pictures;
        std::vector<std::string> lines;
        std::string line;
        for (const char* p = c.markdown;; p++) {
            // The end of the string also closes a line, so text without a final newline keeps its
            // last line; the break comes before p could step past the terminator.
            if (*p == '\n' || !*p) {
                lines.push_back(line);
                line.clear();
                if (!*p) break;
            } else {
                line += *p;
            }
        }
        EXPECT_EQ(markdown_html(lines, c.shift, &pictures), c.html) << c.markdown;
    }
}

TEST(HelpPages, EachPageHoldsItsAnchorsAndTheIndexLinksEveryPage)
{
    std::vector<PageEntry> table;
    std::string error;
    ASSERT_TRUE(read_page_table("001 | Help | index\n110 | Editor | L001 L002 The editor\n300 | Clefs | \"Clés\"\n",
                                &table, &error));
    HelpPages out;
    ASSERT_TRUE(make_help_pages(kGuide, table, &out, &error)) << error;
    ASSERT_EQ(out.pages.size(), 3u);
    // operator[] would add an empty page for a missing name, so the count is checked first.
    const std::string& editor = out.pages["110.HTM"];
    EXPECT_NE(editor.find("<meta charset=\"utf-8\">"), std::string::npos);
    // The first anchor becomes the section's id, and the second an empty link target inside the
    // page.
    EXPECT_NE(editor.find("<section id=\"L001\">"), std::string::npos);
    EXPECT_NE(editor.find("<a id=\"L002\"></a>"), std::string::npos);
    EXPECT_NE(editor.find("<strong>The editor.</strong> Edits."), std::string::npos);
    EXPECT_EQ(editor.find("Float."), std::string::npos) << "the next paragraph's section is not shown";
    EXPECT_NE(editor.find("<a href=\"300.HTM\">Clefs &rarr;</a>"), std::string::npos);
    EXPECT_NE(out.pages["300.HTM"].find("<h2>\"Clés\"</h2>"), std::string::npos);
    const std::string& index = out.pages["001.HTM"];
    EXPECT_NE(index.find("<a href=\"110.HTM\">Editor</a>: <a href=\"110.HTM#L001\">The editor</a>"), std::string::npos);
    EXPECT_NE(index.find("<a href=\"300.HTM\">Clefs</a>"), std::string::npos);
    // The level 1 heading moves down to h2 here, whereas on page 300 the level 3 heading moves up
    // to h2.
    EXPECT_NE(index.find("<h2>Guide</h2>"), std::string::npos) << "then the whole guide";
    // The picture appears both on page 110 and in the guide on the index, but the set lists it
    // once.
    EXPECT_EQ(out.pictures, std::set<std::string>{"pictures/editor.png"});

    // The table reads well because its reader never sees the guide; the unknown section only fails
    // when the pages are made.
    ASSERT_TRUE(read_page_table("001 | Help | index\n110 | Editor | The score editor\n", &table, &error));
    EXPECT_FALSE(make_help_pages(kGuide, table, &out, &error));
    EXPECT_EQ(error, "page 110.HTM: the guide has no section The score editor");
}

}  // namespace
