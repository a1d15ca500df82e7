/*
 * Checks how the default application for a file type is found in, and written to, the desktop's
 * mimeapps.list and defaults.list texts. The earlier tests take the work apart in the order a
 * lookup does it: environment to folders, folders to list paths, list text to entries, entry to
 * installed file, then the whole search. They feed in maps, sets and strings in place of the
 * environment and the disk, so their results do not depend on the machine. The last two work on
 * disk in temporary homes: one writes the user's list, the other compares the answers with those
 * of xdg-mime.
 */
#include "platform/DesktopDefaults.h"

#include "TempFolder.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace platform;

namespace {

// Folders of a desktop with one system folder each.
DesktopFolders folders_of(const std::string& root, std::vector<std::string> desktops = {})
{
    // The menu prefix stays empty here, so a test that wants prefixed defaults.list names has to
    // set it afterwards.
    DesktopFolders f;
    f.config_home = root + "/config";
    f.config_dirs = {root + "/etc"};
    f.data_home = root + "/data";
    f.data_dirs = {root + "/share"};
    f.desktops = std::move(desktops);
    return f;
}

// Reads in binary so that line ends and every other byte compare exactly. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Passes the environment in as a lookup function, so the cases neither read nor change the
// variables of the test process.
TEST(DesktopDefaults, FoldersFromTheEnvironment)
{
    // The expected folders are filled by position: config home, config dirs, data home, data dirs,
    // desktops, menu prefix. Reordering the fields of DesktopFolders would therefore shift these
    // values. In the last case "::rel:/s" splits into two empty parts, "rel" and "/s", and just
    // the absolute "/s" survives, while an empty XDG_CONFIG_DIRS falls back to /etc/xdg as if it
    // were unset.
    const struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        DesktopFolders expected;
    } cases[] = {
        {"nothing set",
         {{"HOME", "/h"}},
         {"/h/.config", {"/etc/xdg"}, "/h/.local/share", {"/usr/local/share", "/usr/share"}, {}, ""}},
        {"all set, trailing slashes dropped",
         {{"HOME", "/h"},
          {"XDG_CONFIG_HOME", "/c/"},
          {"XDG_CONFIG_DIRS", "/e1:/e2"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_DATA_DIRS", "/s1/:/s2"},
          {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
          {"XDG_MENU_PREFIX", "gnome-"}},
         {"/c", {"/e1", "/e2"}, "/d", {"/s1", "/s2"}, {"ubuntu", "GNOME"}, "gnome-"}},
        {"relative and empty folders ignored",
         {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_DATA_DIRS", "::rel:/s"}, {"XDG_CONFIG_DIRS", ""}},
         {"/h/.config", {"/etc/xdg"}, "/h/.local/share", {"/s"}, {}, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers as getenv does, with null for a name that is not set. The pointers lead into the
        // strings of the case's map, which outlives the call.
        const DesktopFolders f = desktop_folders_from([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        // Compared field by field, so that a failure names the folder that differs.
        EXPECT_EQ(f.config_home, c.expected.config_home);
        EXPECT_EQ(f.config_dirs, c.expected.config_dirs);
        EXPECT_EQ(f.data_home, c.expected.data_home);
        EXPECT_EQ(f.data_dirs, c.expected.data_dirs);
        EXPECT_EQ(f.desktops, c.expected.desktops);
        EXPECT_EQ(f.menu_prefix, c.expected.menu_prefix);
    }
}

// Fixes the full search order. The desktop's name is lower-cased and put before mimeapps.list, so
// "X-Cinnamon" gives x-cinnamon-mimeapps.list, and in each folder that file comes ahead of the
// plain one.
TEST(DesktopDefaults, ListsAreSearchedInTheDesktopsOrder)
{
    DesktopFolders f = folders_of("/r", {"X-Cinnamon"});
    // A prefix unrelated to the desktop's name shows that the two are kept apart: "xfce-" appears
    // in the defaults.list names and in none of the mimeapps.list names.
    f.menu_prefix = "xfce-";
    // Config folders come before data folders, and the user's before the system's within each
    // kind. The defaults.list files are looked for in the data folders alone, after the last
    // mimeapps.list.
    const std::vector<std::string> expected = {
        "/r/config/x-cinnamon-mimeapps.list",
        "/r/config/mimeapps.list",
        "/r/etc/x-cinnamon-mimeapps.list",
        "/r/etc/mimeapps.list",
        "/r/data/applications/x-cinnamon-mimeapps.list",
        "/r/data/applications/mimeapps.list",
        "/r/share/applications/x-cinnamon-mimeapps.list",
        "/r/share/applications/mimeapps.list",
        "/r/data/applications/xfce-defaults.list",
        "/r/data/applications/defaults.list",
        "/r/share/applications/xfce-defaults.list",
        "/r/share/applications/defaults.list",
    };
    EXPECT_EQ(default_lists(f), expected);
    // The list that gets written is the plain one in the user's config folder, even when a desktop
    // name gives a more specific file that is searched earlier.
    EXPECT_EQ(user_default_list(f), "/r/config/mimeapps.list");
}

// Parses one list text at a time, without asking whether the entries are installed. Each case
// looks up audio/midi.
TEST(DesktopDefaults, ListedDefaultsOfAType)
{
    using Ids = std::vector<std::string>;
    // A line counts when it stands in [Default Applications] and its key is the exact type, so
    // "audio/midi-x" and "#audio/midi" do not match. Entries are split at semicolons and trimmed:
    // "a.desktop;;b.desktop;" gives two names, the empty pieces being dropped. When the type has
    // two lines, the second is ignored rather than joined to the first.
    const struct Case {
        const char* what;
        std::string text;
        Ids expected;
    } cases[] = {
        {"empty text", "", {}},
        {"type missing", "[Default Applications]\ntext/plain=editor.desktop\n", {}},
        {"one entry", "[Default Applications]\naudio/midi=player.desktop\n", {"player.desktop"}},
        {"several, in order, empty ones left out",
         "[Default Applications]\naudio/midi=a.desktop;;b.desktop;\n",
         {"a.desktop", "b.desktop"}},
        {"spaces around the sign and the entries",
         "[Default Applications]\n audio/midi = a.desktop ; b.desktop\n",
         {"a.desktop", "b.desktop"}},
        {"CRLF", "[Default Applications]\r\naudio/midi=a.desktop\r\ntext/plain=e.desktop\r\n", {"a.desktop"}},
        {"no newline at the end", "[Default Applications]\naudio/midi=a.desktop", {"a.desktop"}},
        {"only in another section", "[Added Associations]\naudio/midi=a.desktop;\n", {}},
        {"another section after",
         "[Default Applications]\ntext/plain=e.desktop\n\n[Added Associations]\naudio/midi=x.desktop;\n",
         {}},
        {"the section after another",
         "[Added Associations]\naudio/midi=x.desktop;\n[Default Applications]\n"
         "audio/midi=a.desktop\n",
         {"a.desktop"}},
        {"the first of two lines",
         "[Default Applications]\naudio/midi=a.desktop\naudio/midi=b.desktop\n",
         {"a.desktop"}},
        {"a longer type with the same start", "[Default Applications]\naudio/midi-x=x.desktop\n", {}},
        {"a comment", "[Default Applications]\n#audio/midi=x.desktop\n", {}},
        {"before any section", "audio/midi=x.desktop\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(listed_defaults(c.text, "audio/midi"), c.expected) << c.what;
}

// An edit may touch the one line of the type and nothing else, since the user's list also holds
// comments and sections that belong to other programs.
TEST(DesktopDefaults, SettingADefaultKeepsEveryOtherByte)
{
    // Has no line end of its own, so each expected text spells out which one it needs: LF, CRLF,
    // or none where the edited last line had none.
    const std::string e = "audio/midi=mine.desktop";
    // Three outcomes are covered: the type's line is replaced in place, a line is added at the end
    // of an existing section, or the section itself is appended after a blank line. An added line
    // goes before the blank lines that close the section, so "text/plain=e.desktop\n\n\n[Other]"
    // keeps both of them between the new line and [Other]. Added lines take the line end the text
    // already uses.
    const struct Case {
        const char* what;
        std::string text, expected;
    } cases[] = {
        {"empty text", "", "[Default Applications]\n" + e + "\n"},
        {"its line replaced, comments and other sections kept",
         "# mine\n[Added Associations]\naudio/midi=x.desktop;\n\n[Default Applications]\n# c\naudio/midi=a.desktop;b;\n"
         "text/plain=e.desktop\n",
         "# mine\n[Added Associations]\naudio/midi=x.desktop;\n\n[Default Applications]\n# c\n" + e +
             "\ntext/plain=e.desktop\n"},
        {"its line replaced in CRLF", "[Default Applications]\r\naudio/midi=a.desktop\r\nx/y=z\r\n",
         "[Default Applications]\r\n" + e + "\r\nx/y=z\r\n"},
        {"its last line without a newline", "[Default Applications]\naudio/midi=a.desktop",
         "[Default Applications]\n" + e},
        {"added at the end of the section, before the blank lines",
         "[Default Applications]\ntext/plain=e.desktop\n\n\n[Other]\nk=v\n",
         "[Default Applications]\ntext/plain=e.desktop\n" + e + "\n\n\n[Other]\nk=v\n"},
        {"added at the end of the text without a newline", "[Default Applications]\ntext/plain=e.desktop",
         "[Default Applications]\ntext/plain=e.desktop\n" + e},
        {"added in CRLF", "[Default Applications]\r\ntext/plain=e.desktop\r\n",
         "[Default Applications]\r\ntext/plain=e.desktop\r\n" + e + "\r\n"},
        {"the section added", "[Added Associations]\naudio/midi=x.desktop;\n",
         "[Added Associations]\naudio/midi=x.desktop;\n\n[Default Applications]\n" + e + "\n"},
        {"the section added after a last line without a newline", "[Added Associations]\nk=v",
         "[Added Associations]\nk=v\n\n[Default Applications]\n" + e + "\n"},
        {"the section added in CRLF", "[Added Associations]\r\nk=v\r\n",
         "[Added Associations]\r\nk=v\r\n\r\n[Default Applications]\r\n" + e + "\r\n"},
        {"a longer type left alone", "[Default Applications]\naudio/midi-x=x.desktop\n",
         "[Default Applications]\naudio/midi-x=x.desktop\n" + e + "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_default(c.text, "audio/midi", "mine.desktop"), c.expected) << c.what;
        // Reads the expected text back with the parser, so writer and parser are held to the same
        // format. A single name must come out, which also shows that the former "a.desktop;b;" was
        // replaced as a whole and not extended.
        EXPECT_EQ(listed_defaults(c.expected, "audio/midi"), std::vector<std::string>{"mine.desktop"}) << c.what;
    }
    // What cannot stand in a line leaves the text as it is.
    const std::string text = "[Default Applications]\naudio/midi=a.desktop\n";
    // A newline would start another line, a semicolon would split one entry into two, and an
    // equals sign in the type would move the end of the key. Such input, like an empty type or
    // entry, must return the text unchanged.
    for (const auto& [type, entry] : std::vector<std::pair<std::string, std::string>>{
             {"audio/midi", ""}, {"", "a.desktop"}, {"audio/midi", "a\nb"}, {"audio/midi", "a;b"}, {"a=b", "x"}})
        EXPECT_EQ(with_default(text, type, entry), text) << type << " " << entry;
}

// A dash in an entry's id may be part of a name or stand for a folder separator, so several paths
// can answer to one id.
TEST(DesktopDefaults, AnEntryIsInstalledByItsFileInAnApplicationsFolder)
{
    // Holds the folders as well as the files, since a search may ask about a folder before looking
    // inside it. "/b/x-y/z.desktop" is the mixed case: in "x-y-z.desktop" the first dash belongs
    // to the folder's name and the second is the separator.
    const std::set<std::string> on_disk = {
        "/a/player.desktop",
        "/b/vendor",
        "/b/vendor/app.desktop",
        "/b/x-y",
        "/b/x-y/z.desktop",
        "/b/p",
        "/b/p/q",
        "/b/p/q/r.desktop",
        "/a/dir.desktop-but",
        "/a/kde4-x.desktop",
    };
    const auto exists = [&](const std::string& p) { return on_disk.count(p) > 0; };
    const std::vector<std::string> folders = {"/a", "/b"};
    // "vendor/app.desktop" is refused although that path exists under /b, because an id has to be
    // written with dashes. "app.desktop" fails as well: a file in a subfolder is not found without
    // the folder's name in its id. "kde4-x.desktop" shows that a dash can also be taken literally.
    const struct Case {
        const char* id;
        bool installed;
    } cases[] = {
        {"player.desktop", true},        {"vendor-app.desktop", true},  {"x-y-z.desktop", true},
        {"p-q-r.desktop", true},         {"kde4-x.desktop", true},      {"missing.desktop", false},
        {"vendor-other.desktop", false}, {"vendor/app.desktop", false}, {"", false},
        {"app.desktop", false},
    };
    for (const Case& c : cases) EXPECT_EQ(entry_installed(folders, c.id, exists), c.installed) << c.id;
}

// Runs the whole search over in-memory files: lists are taken in order, and the first entry that
// is also installed wins.
TEST(DesktopDefaults, TheFirstInstalledDefaultOfTheFirstListThatHasOne)
{
    // These paths must agree with what folders_of("/r") and default_lists produce; a list stored
    // under another path would never be read.
    const std::string user = "/r/config/mimeapps.list", system = "/r/etc/mimeapps.list",
                      data = "/r/data/applications/mimeapps.list", shared = "/r/share/applications/mimeapps.list",
                      older = "/r/share/applications/defaults.list", desktop = "/r/config/mate-mimeapps.list";
    // "gone.desktop", named in several cases, is left out here on purpose: it is the entry that is
    // listed but not installed.
    const std::set<std::string> installed = {"/r/data/applications/a.desktop", "/r/share/applications/b.desktop",
                                             "/r/share/applications/c.desktop"};
    const auto section = [](const std::string& line) { return "[Default Applications]\n" + line + "\n"; };
    const struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string expected;
    } cases[] = {
        {"no list", {}, ""},
        {"type missing", {{user, section("text/plain=a.desktop")}}, ""},
        {"the user's list first",
         {{user, section("audio/midi=a.desktop")}, {system, section("audio/midi=b.desktop")}},
         "a.desktop"},
        {"an entry not installed falls through to the next list",
         {{user, section("audio/midi=gone.desktop")}, {shared, section("audio/midi=b.desktop")}},
         "b.desktop"},
        {"the next entry of the same line", {{user, section("audio/midi=gone.desktop;c.desktop")}}, "c.desktop"},
        {"the system's list",
         {{system, section("audio/midi=c.desktop")}, {data, section("audio/midi=a.desktop")}},
         "c.desktop"},
        {"the data folders' lists",
         {{data, section("audio/midi=gone.desktop")}, {shared, section("audio/midi=b.desktop")}},
         "b.desktop"},
        {"the older list last",
         {{older, section("audio/midi=c.desktop")}, {shared, section("text/plain=b.desktop")}},
         "c.desktop"},
        {"the desktop's own list before the common one",
         {{desktop, section("audio/midi=b.desktop")}, {user, section("audio/midi=a.desktop")}},
         "b.desktop"},
        {"only added associations", {{user, "[Added Associations]\naudio/midi=a.desktop;\n"}}, ""},
    };
    // Each case brings its own lists, while the installed entries are shared by them all.
    for (const Case& c : cases) {
        DesktopFileAccess files;
        // Returns false for a path without a list, which the search has to pass over: most of the
        // candidate paths are missing in each case.
        files.read = [&](const std::string& path, std::string* text) {
            auto it = c.files.find(path);
            if (it == c.files.end()) return false;
            *text = it->second;
            return true;
        };
        files.exists = [&](const std::string& path) { return installed.count(path) > 0; };
        // The MATE desktop is set for every case, so mate-mimeapps.list is always a candidate,
        // though just one case supplies it.
        EXPECT_EQ(default_application_in(folders_of("/r", {"MATE"}), "audio/midi", files), c.expected) << c.what;
    }
}

// The user's list written on disk: made with its folder when missing, replaced whole otherwise.
TEST(DesktopDefaults, SetsTheDefaultInTheUsersList)
{
    TempFolder home;
    // Neither "deep" nor "config" exists yet, so the first call has to create both levels.
    const std::string config = home / "deep/config";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, because the pointer from getenv may stop being valid once the variable
    // is changed.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_TRUE(set_default_application("audio/midi", "a.desktop"));
    EXPECT_EQ(read_file(config + "/mimeapps.list"), "[Default Applications]\naudio/midi=a.desktop\n");
    // A second type is added below the first, then the first is set again. The expected text has
    // c.desktop still on the upper line, which shows that the line was replaced where it stood and
    // not removed and appended.
    EXPECT_TRUE(set_default_application("audio/x-midi", "b.desktop"));
    EXPECT_TRUE(set_default_application("audio/midi", "c.desktop"));
    EXPECT_EQ(read_file(config + "/mimeapps.list"),
              "[Default Applications]\naudio/midi=c.desktop\naudio/x-midi=b.desktop\n");
    std::vector<std::string> names;
    // Lists the whole folder, so that a leftover temporary file of whatever name would show up.
    for (const auto& entry : std::filesystem::directory_iterator(config)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"mimeapps.list"}) << "no file left beside the list";
    // A list too large to be kept whole is not rewritten.
    const std::string large = "[Default Applications]\n" + std::string(kDesktopListBytes, '#') + "\n";
    // The section line takes 23 bytes and the last newline one, so the text is 24 bytes over
    // kDesktopListBytes. The unnamed stream closes at the end of this statement, so the whole text
    // is on disk before the next call reads it.
    std::ofstream(config + "/mimeapps.list", std::ios::binary) << large;
    EXPECT_FALSE(set_default_application("audio/midi", "d.desktop"));
    EXPECT_EQ(read_file(config + "/mimeapps.list"), large);
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// The answers match the desktop's own tool on homes where both follow the same rules.
TEST(DesktopDefaults, AnswersAsTheDesktopsToolDoes)
{
    ASSERT_PROGRAM_INSTALLED("xdg-mime");
    const std::string tool = XvfbServer::find_program("xdg-mime");
    // The expected answer is written out as well, so that the tool and the code under test cannot
    // agree on a wrong one unnoticed.
    const struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // relative to the home
        const char* expected;
    } cases[] = {
        {"the user's list", {{"config/mimeapps.list", "[Default Applications]\naudio/midi=a.desktop\n"}}, "a.desktop"},
        {"an entry not installed passes to the next list",
         {{"config/mimeapps.list", "# c\n[Default Applications]\naudio/midi=gone.desktop\n"},
          {"share/applications/mimeapps.list", "[Default Applications]\naudio/midi=b.desktop;\n"}},
         "b.desktop"},
        {"the older list",
         {{"share/applications/defaults.list", "[Default Applications]\naudio/midi=b.desktop\n"}},
         "b.desktop"},
        {"another type only",
         {{"config/mimeapps.list",
           "[Default Applications]\ntext/plain=a.desktop\n[Added Associations]\n"
           "audio/midi=a.desktop;\n"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so that no list from an earlier case is found by a later one.
        TempFolder home;
        for (const char* dir : {"config", "etc", "data/applications", "share/applications"})
            std::filesystem::create_directories(home / dir);
        // Installed entries that list no type, so that no fallback of the tool finds them.
        for (const char* entry : {"data/applications/a.desktop", "share/applications/b.desktop"})
            std::ofstream(home / entry) << "[Desktop Entry]\nType=Application\nName=A\nExec=true %f\n";
        // Each unnamed stream is closed at the end of its statement, so the files are complete
        // before the tool starts.
        for (const auto& [file, text] : c.files) std::ofstream(home / file, std::ios::binary) << text;
        // Every folder variable points into the temporary home, which keeps the machine's own
        // lists out of the answer. The quotes keep a path with spaces in one piece.
        const std::string env = "HOME='" + home.path() + "' XDG_CONFIG_HOME='" + (home / "config") +
            "' XDG_CONFIG_DIRS='" + (home / "etc") + "' XDG_DATA_HOME='" + (home / "data") + "' XDG_DATA_DIRS='" +
            (home / "share") + "'";
        std::string answer;
        // "env -i" drops the variables of the session running the tests, its desktop name among
        // them, which could otherwise send the tool to other lists. PATH goes with them and has to
        // be given again.
        if (FILE* p = ::popen(("env -i PATH=/usr/bin:/bin " + env + " '" + tool + "' query default audio/midi").c_str(),
                              "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) answer += buffer;
            ::pclose(p);
        }
        // Keeps the first line without its newline. With no newline, find returns npos and the
        // answer stays whole; an empty answer stays empty.
        answer = answer.substr(0, answer.find('\n'));
        // Mirrors the variables given to the tool. Desktops and menu prefix stay empty because the
        // tool's cleared environment names neither.
        DesktopFolders f;
        f.config_home = home / "config";
        f.config_dirs = {home / "etc"};
        f.data_home = home / "data";
        f.data_dirs = {home / "share"};
        EXPECT_EQ(answer, c.expected) << "the tool";
        // Compared with the tool's own answer, so this fails whenever the two differ, whatever the
        // case expects.
        EXPECT_EQ(default_application_in(f, "audio/midi", desktop_disk()), answer);
    }
}
