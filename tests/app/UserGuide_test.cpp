// The user guide and the README name the program's menus, menu items, tools and keys: each one
// named must be the program's. The menus and their accelerators are read from the program's
// resource text, the palettes and their shortcut keys from the palettes' source, and the keys of
// the score window, the play-along and the lyrics tool are put to the program's own decisions.
#include "app/MenuCommands.h"
#include "app/PlayAlongKeys.h"
#include "support/TestPaths.h"
#include "framework/Event.h"
#include "tools/ScoreDispatchLyrics.h"
#include "tools/ScoreDispatchMidiCursor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
// GCC 12 with the sanitizers warns of members "maybe used uninitialized" inside the standard
// library's regular expressions, in code of that library; the warning is turned off for this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The source tree: the test data folder is tests/data in it.
const std::string kRoot = std::filesystem::path(test_data_dir()).parent_path().parent_path().string();

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// ---- The program's side ----

// A menu item: its text and the key shown for it ("Ctrl+V", "Alt+F4", "" for none).
struct MenuItem {
    std::string text, key;
    int32_t command = 0;  // 0 for a sub-menu
};
// The menus of the menu bar by title, each with its items and its sub-menus' titles.
using Menus = std::map<std::string, std::vector<MenuItem>>;

// The quoted arguments of a record such as item(201,"Volumes...","V").
std::vector<std::string> quoted(const std::string& line)
{
    std::vector<std::string> out;
    static const std::regex q("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), q); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

Menus program_menus()
{
    Menus menus;
    std::vector<std::string> open;  // the popups being read, outermost first
    bool in_menu = false;
    for (const std::string& l : lines_of(slurp(kRoot + "/data/resources/Brindlecot.res.txt"))) {
        if (l.rfind("@menu", 0) == 0) in_menu = true;
        if (!in_menu) continue;
        if (l.rfind("@end", 0) == 0) break;
        const std::vector<std::string> q = quoted(l);
        if (l.rfind("popup(", 0) == 0 && !q.empty()) {
            if (!open.empty()) menus[open.back()].push_back({q[0], ""});
            open.push_back(q[0]);
            menus[q[0]];
        } else if (l.rfind("end()", 0) == 0 && !open.empty()) {
            open.pop_back();
        } else if (l.rfind("item(", 0) == 0 && !q.empty() && !open.empty()) {
            std::string key = q.size() >= 3 ? q[2] : q.size() == 2 && !q[1].empty() ? "Ctrl+" + q[1] : "";
            menus[open.back()].push_back({q[0], key, (int32_t)std::atoi(l.c_str() + 5)});
        }
    }
    return menus;
}

// A tool of a palette with its shortcut character (0 for none).
using Palettes = std::map<std::string, std::map<std::string, char>>;

Palettes program_palettes()
{
    Palettes palettes;
    std::string current;
    static const std::regex palette("^palette \"([^\"]+)\"");
    static const std::regex tool("^tool \"([^\"]+)\" [0-9]+ ('(.)'|0) ");
    for (const std::string& l : lines_of(slurp(kRoot + "/data/tools/palettes.txt"))) {
        std::smatch m;
        if (std::regex_search(l, m, palette)) {
            current = m[1];
            palettes[current];
        } else if (std::regex_search(l, m, tool) && !current.empty()) {
            palettes[current][m[1]] = m[3].matched ? m[3].str()[0] : '\0';
        }
    }
    return palettes;
}

// The tool that a typed character selects or lends: the first tool of the palettes, in their
// order, with that shortcut and a mode that answers it (2 to 4).
std::map<char, short> program_shortcuts()
{
    std::map<char, short> shortcuts;
    static const std::regex tool("^tool \"[^\"]+\" ([0-9]+) '(.)' 0 ([0-9]+)");
    for (const std::string& l : lines_of(slurp(kRoot + "/data/tools/palettes.txt"))) {
        std::smatch m;
        if (!std::regex_search(l, m, tool)) continue;
        const int mode = std::stoi(m[3]);
        if (mode >= 2 && mode <= 4) shortcuts.emplace(m[2].str()[0], (short)std::stoi(m[1]));
    }
    return shortcuts;
}

// The key codes events carry, by the names the guide writes them with.
short key_code(const std::string& name)
{
    static const std::map<std::string, short> named = {
        {"Space", ' '}, {"Return", 13}, {"BackSpace", 8}, {"Tab", 9},   {"Delete", 4},  {"Prior", 1},
        {"Next", 2},    {"Left", 0x1C}, {"Right", 0x1D},  {"Up", 0x1E}, {"Down", 0x1F},
    };
    if (auto it = named.find(name); it != named.end()) return it->second;
    if (name.size() >= 2 && name[0] == 'F' && std::isdigit((unsigned char)name[1])) {
        const int n = std::stoi(name.substr(1));
        return n >= 1 && n <= 15 ? (short)(0xF0 + n) : -1;
    }
    return name.size() == 1 ? (short)(unsigned char)name[0] : -1;
}

// ---- The guide's side ----

// A row of a table of the guide: its section (## ...) and heading (### ...), the name in its
// first cell (the text in double quotes, or the key in backquotes), the key of its second and
// the whole of its second.
struct Row {
    std::string section, heading, name, key;
    int line;
    std::string text;
};

std::string between(const std::string& s, char open, char close)
{
    const size_t a = s.find(open);
    if (a == std::string::npos) return "";
    const size_t b = s.find(close, a + 1);
    return b == std::string::npos ? "" : s.substr(a + 1, b - a - 1);
}

std::vector<Row> guide_rows(const std::string& path)
{
    std::vector<Row> rows;
    std::string section, heading;
    int n = 0;
    for (const std::string& l : lines_of(slurp(path))) {
        n++;
        if (l.rfind("## ", 0) == 0) section = l.substr(3), heading.clear();
        if (l.rfind("### ", 0) == 0) heading = l.substr(4);
        if (l.rfind("|", 0) != 0 || l.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        std::stringstream in(l.substr(1));
        for (std::string c; std::getline(in, c, '|');) cells.push_back(c);
        if (cells.size() < 2) continue;
        const std::string& first = cells[0];
        if (first.find('"') == std::string::npos && first.find('`') == std::string::npos) continue;  // a header
        Row r{section, heading, "", "", n, cells[1]};
        if (first.find('"') != std::string::npos) {
            r.name = between(first, '"', '"');
            r.key = between(cells[1], '`', '`');
        } else {
            r.name = between(first, '`', '`');
        }
        rows.push_back(r);
    }
    return rows;
}

std::string unquoted(const std::string& heading)
{
    return between(heading, '"', '"');
}

// What the guide must say of a key of the step cursor, from what the cursor does with it; empty
// when the cursor does nothing with the key.
std::string step_entry_words(short code, short flags, const std::map<char, short>& shortcuts)
{
    static const char* const kValues[] = {"breve", "whole", "half", "quarter", "eighth",
                                          "16th",  "32nd",  "64th", "128th"};
    switch (step_key_action(code, flags)) {
    case StepKey::Note: return kValues[code - '0'];
    case StepKey::TakeBack: return "takes back";
    case StepKey::NextMeasure: return "next measure";
    case StepKey::PreviousMeasure: return "previous";
    case StepKey::NextItem: return "next note";
    case StepKey::PreviousItem: return "previous note";
    case StepKey::StaffAbove: return "staff above";
    case StepKey::StaffBelow: return "staff below";
    case StepKey::Shortcut: break;
    }
    const auto tool = shortcuts.find((char)code);
    switch (step_shortcut_action(tool == shortcuts.end() ? 0 : tool->second)) {
    case StepShortcut::Dot: return "a dot";
    case StepShortcut::Tie: return "a tie";
    case StepShortcut::StemFlip: return "stem turned";
    case StepShortcut::Beam: return "a beam";
    default: return "";
    }
}

// The faults of a row of the step cursor's keys: the key does nothing there, or the row says
// something else than what it does (also for a "Shift+key" the row names).
std::string step_entry_fault(const Row& r, short code, const std::map<char, short>& shortcuts)
{
    const std::string words = step_entry_words(code, 0, shortcuts);
    if (words.empty()) return "the step cursor does nothing with " + r.name;
    if (r.text.find(words) == std::string::npos) return r.name + " does \"" + words + "\", which the row does not say";
    static const std::regex shifted("Shift\\+(\\w+)");
    for (auto it = std::sregex_iterator(r.text.begin(), r.text.end(), shifted); it != std::sregex_iterator(); ++it) {
        const std::string said = r.text.substr((size_t)(it->position() + it->length()));
        const std::string also = step_entry_words(key_code((*it)[1]), EvfShift, shortcuts);
        if (also.empty() || said.find(also) == std::string::npos)
            return "Shift+" + (*it)[1].str() + " does \"" + also + "\", which the row does not say";
    }
    return "";
}

const std::string kGuide = kRoot + "/docs/USER-GUIDE.md";
const std::string kReadme = kRoot + "/README.md";

TEST(UserGuide, EveryMenuItemAndItsKeyIsTheProgramsMenu)
{
    const Menus menus = program_menus();
    ASSERT_FALSE(menus.empty()) << "the resource text was read";
    int checked = 0;
    for (const Row& r : guide_rows(kGuide)) {
        if (r.section != "Menus") continue;
        const std::string menu = unquoted(r.heading);
        auto m = menus.find(menu);
        ASSERT_NE(m, menus.end()) << "line " << r.line << ": no menu \"" << menu << "\"";
        bool found = false;
        for (const MenuItem& item : m->second)
            if (item.text == r.name) {
                found = true;
                EXPECT_EQ(r.key, item.key) << "line " << r.line << ": the key of \"" << r.name << "\"";
            }
        EXPECT_TRUE(found) << "line " << r.line << ": no item \"" << r.name << "\" in \"" << menu << "\"";
        checked++;
    }
    EXPECT_GE(checked, 30);
}

TEST(UserGuide, EveryToolAndItsKeyIsTheProgramsPalette)
{
    const Palettes palettes = program_palettes();
    ASSERT_FALSE(palettes.empty()) << "the palettes were read";
    int checked = 0;
    for (const Row& r : guide_rows(kGuide)) {
        if (r.section != "Palettes") continue;
        const std::string palette = unquoted(r.heading);
        auto p = palettes.find(palette);
        ASSERT_NE(p, palettes.end()) << "line " << r.line << ": no palette \"" << palette << "\"";
        auto t = p->second.find(r.name);
        if (t == p->second.end()) {
            ADD_FAILURE() << "line " << r.line << ": no tool \"" << r.name << "\" in \"" << palette << "\"";
            continue;
        }
        const std::string key = t->second ? std::string(1, t->second) : "";
        EXPECT_EQ(r.key, key) << "line " << r.line << ": the key of \"" << r.name << "\"";
        checked++;
    }
    EXPECT_GE(checked, 80);
}

// Every key of the "Keys" tables does what its table says it belongs to: the score window's own
// keys, the play-along's, the step cursor's (what it does with each key, as its row says) and the
// lyrics tool's.
TEST(UserGuide, EveryKeyIsOneTheProgramAnswers)
{
    const std::map<char, short> shortcuts = program_shortcuts();
    ASSERT_FALSE(shortcuts.empty()) << "the palettes' shortcuts were read";
    KeyState touching;
    touching.view = true;
    touching.playing = true;
    touching.pages = 9;
    int checked = 0;
    for (const Row& r : guide_rows(kGuide)) {
        if (r.section != "Keys") continue;
        const short code = key_code(r.name);
        ASSERT_GE(code, 0) << "line " << r.line << ": no key \"" << r.name << "\"";
        if (r.heading == "Playing") {
            EXPECT_TRUE(window_key(code)) << "line " << r.line << ": " << r.name;
        } else if (r.heading == "Play-along") {
            const KeyAction a = play_along_key(code, touching).action;
            EXPECT_TRUE(a != KeyAction::PassOn && a != KeyAction::Nothing) << "line " << r.line << ": " << r.name;
        } else if (r.heading == "Step entry") {
            EXPECT_EQ(step_entry_fault(r, code, shortcuts), "") << "line " << r.line;
        } else if (r.heading == "Lyrics") {
            const LyricsKey k = lyrics_key_action(code, 0);
            EXPECT_TRUE(k != LyricsKey::NotMine && k != LyricsKey::Nothing && k != LyricsKey::Character)
                << "line " << r.line << ": " << r.name;
        } else {
            ADD_FAILURE() << "line " << r.line << ": a key table under \"" << r.heading << "\" that no check knows";
        }
        checked++;
    }
    EXPECT_GE(checked, 30);
}

// A path through the menus written "A" > "B" in the README or the guide: B is an item or a
// sub-menu of menu A.
TEST(UserGuide, MenuPathsOfTheReadmeAndTheGuideExist)
{
    const Menus menus = program_menus();
    static const std::regex step("\"([^\"]+)\"\\s*>\\s*(?=\"([^\"]+)\")");
    int checked = 0;
    for (const std::string& path : {kReadme, kGuide}) {
        const std::string text = std::regex_replace(slurp(path), std::regex("\\s+"), " ");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), step); it != std::sregex_iterator(); ++it) {
            const std::string menu = (*it)[1], item = (*it)[2];
            auto m = menus.find(menu);
            if (m == menus.end()) {
                ADD_FAILURE() << path << ": no menu \"" << menu << "\"";
                continue;
            }
            bool found = false;
            for (const MenuItem& i : m->second) found = found || i.text == item;
            // The library's own scores are listed when the menu opens, from its folder.
            if (!found && menu == "Bibliothèque d'origine...")
                found = std::filesystem::exists(kRoot + "/data/library/origin/" + item + ".txt");
            EXPECT_TRUE(found) << path << ": no \"" << item << "\" in \"" << menu << "\"";
            checked++;
        }
    }
    EXPECT_GE(checked, 8);
}

// The menu items the README says stay greyed are those the program has no command for: an item
// given a command since is not said to be missing.
TEST(UserGuide, TheItemsTheReadmeSaysStayGreyedHaveNoCommand)
{
    const Menus menus = program_menus();
    std::map<std::string, int32_t> commands;
    for (const auto& [title, items] : menus)
        for (const MenuItem& i : items)
            if (i.command) commands[i.text] = i.command;
    // The README's list items, each joined with the lines that go on with it.
    std::vector<std::string> bullets;
    for (const std::string& l : lines_of(slurp(kReadme))) {
        if (l.rfind("- ", 0) == 0)
            bullets.push_back(l);
        else if (l.rfind("  ", 0) == 0 && !bullets.empty())
            bullets.back() += " " + l.substr(2);
        else
            bullets.emplace_back();
    }
    int greyed = 0;
    for (const std::string& b : bullets) {
        if (b.find("stay greyed") == std::string::npos) continue;
        for (const std::string& name : quoted(b)) {
            auto c = commands.find(name);
            if (c == commands.end()) continue;  // a menu's title
            EXPECT_FALSE(menu_command_known(c->second)) << "\"" << name << "\" has a command";
            greyed++;
        }
    }
    EXPECT_GE(greyed, 1);
}

TEST(UserGuide, EveryPictureIsThere)
{
    static const std::regex picture("!\\[[^\\]]*\\]\\(([^)]+)\\)");
    for (const std::string& path : {kReadme, kGuide}) {
        const std::string text = slurp(path);
        const std::string folder = std::filesystem::path(path).parent_path().string();
        int pictures = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), picture); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + (*it)[1].str())) << path << ": " << (*it)[1];
            pictures++;
        }
        EXPECT_GE(pictures, 1) << path;
    }
}

}  // namespace
