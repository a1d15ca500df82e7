// The score-library menus: which files of a library folder get which ids, the menus built from
// them, and the table a choice is looked up in.
#include "ShellFixture.h"

#include "app/LibraryMenus.h"
#include "app/MenuCommands.h"
#include "app/OptionFiles.h"
#include "framework/HeadlessInput.h"

#include "platform/Menu.h"

namespace {

using LibraryMenus = ShellFixture;

std::string touch(const std::string& path)
{
    ShellFixture::write(path, "");
    return path;
}

TEST_F(LibraryMenus, EntriesTakeIdsInNameOrderOneLevelDown)
{
    const std::string top = data + "/Mes compositions";
    touch(top + "/Air.bcc");
    touch(top + "/Blues/Deux.bcc");
    touch(top + "/Blues/Un.BCC");
    touch(top + "/Blues/Deep/Lost.bcc");  // two levels down: not listed
    touch(top + "/Valse.bcc");
    touch(top + "/Notes.txt");
    touch(top + "/Suite.bcc.old");
    touch(top + "/Etude.Bcc");
    struct Expected {
        short id;
        const char* text;
        const char* file;  // empty for a folder
    };
    const Expected expected[] = {
        {5001, "Air", "Air.bcc"},     {5002, "Blues", ""},          {5003, "Deux", "Blues/Deux.bcc"},
        {5004, "Un", "Blues/Un.BCC"}, {5005, "Etude", "Etude.Bcc"}, {5006, "Suite", "Suite.bcc.old"},
        {5007, "Valse", "Valse.bcc"},
    };
    const std::vector<LibraryEntry> entries = walk_library(kLibraryCompositions);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); i++) {
        EXPECT_EQ(entries[i].id, expected[i].id);
        EXPECT_EQ(entries[i].text, expected[i].text);
        EXPECT_EQ(entries[i].folder, !*expected[i].file);
        CString path;
        const short found = build_model_path(expected[i].id, &path, kLibraryCompositions);
        EXPECT_EQ(found, *expected[i].file ? 1 : 0) << expected[i].id;
        std::string p = path.get();
        std::replace(p.begin(), p.end(), '\\', '/');
        EXPECT_EQ(p, *expected[i].file ? top + "/" + expected[i].file : "") << expected[i].id;
    }
    CString path;
    EXPECT_EQ(build_model_path(5008, &path, kLibraryCompositions), 0);
}

// The entries are in the order of the texts the menu shows: a name comes before the longer
// names it starts, though its file's ".bcc" sorts after a blank or a hyphen.
TEST_F(LibraryMenus, EntriesAreInTheOrderOfTheirMenuTexts)
{
    const std::string top = data + "/Mes compositions";
    touch(top +
          "/Valse n\xC2\xB0"
          "2 (copie).bcc");
    touch(top + "/Valse.bcc");
    touch(top + "/Valse-Musette.bcc");
    touch(top + "/Suites/Suite (2).bcc");
    touch(top + "/Suites/Suite.bcc");
    touch(top + "/Suites.bcc");
    const char* expected[] = {"Suites",
                              "Suite",
                              "Suite (2)",
                              "Suites",
                              "Valse",
                              "Valse n\xB0"
                              "2 (copie)",
                              "Valse-Musette"};
    const std::vector<LibraryEntry> entries = walk_library(kLibraryCompositions);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); i++) {
        EXPECT_EQ(entries[i].text, expected[i]) << i;
        EXPECT_EQ(entries[i].id, 5001 + (short)i);
    }
    CString path;
    ASSERT_EQ(build_model_path(5006, &path, kLibraryCompositions), 1);
    EXPECT_NE(std::string(path.get())
                  .find("Valse n\xB0"
                        "2 (copie).bcc"),
              std::string::npos);
}

TEST_F(LibraryMenus, TheMenusShowTheLibrariesAndAChoiceUsesTheTableOfTheirOpening)
{
    const std::string origin = program + "/Biblioth\xC3\xA8que d'origine";
    write_score(origin + "/Au clair.bcc");
    write_score(origin + "/Berceuse.bcc");
    touch(data + "/Mes variations/Folk/Ballade.bcc");
    create_library_tree();
    platform::MenuHandle bar = application->menu->hmenu;
    platform::MenuHandle file = platform::menu_sub_menu(bar, 0);
    platform::MenuHandle library = platform::menu_sub_menu(file, 0);
    ASSERT_EQ(platform::menu_item_count(library), 2);
    std::string text;
    platform::menu_item_text(library, 1, &text);
    EXPECT_EQ(text, "Berceuse");
    EXPECT_EQ(platform::menu_item_command(library, 1), 2002);
    platform::MenuHandle variations = platform::menu_sub_menu(file, 1);
    ASSERT_EQ(platform::menu_item_count(variations), 1);
    platform::MenuHandle folk = platform::menu_sub_menu(variations, 0);
    ASSERT_NE(folk, 0u);
    EXPECT_EQ(platform::menu_item_command(folk, 0), 3002);
    EXPECT_EQ(platform::menu_item_count(platform::menu_sub_menu(file, 2)), 0) << "the placeholder is gone";
    // Built again, the menus do not grow.
    create_library_tree();
    EXPECT_EQ(platform::menu_item_count(platform::menu_sub_menu(file, 0)), 2);

    // The first score removed after the menu opened: its id opens nothing, and the next id still
    // opens the score that the menu showed under it.
    std::filesystem::remove(origin + "/Au clair.bcc");
    EXPECT_EQ(open_library_entry(2001), 0);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(open_library_entry(2002), 1);
    EXPECT_NE(doc_path().find("Berceuse.bcc"), std::string::npos);
    EXPECT_EQ(native_path(read_last_document()), doc_path());
}

// A score in a folder of a library is chosen through the folder's sub-menu, as a user clicks
// "Fichier", the library and the folder in turn: each pop-up opens as its item is clicked (the
// folder's did not, for the menus were built again as it opened and took it away), and the
// score chosen in the last opens.
TEST_F(LibraryMenus, AScoreInAFolderIsChosenThroughTheFoldersSubMenu)
{
    struct Case {
        const char* library;  // under the data folder
        int32_t submenu;  // its place in "Fichier", from 0
        const char* first;  // a score at the top of the library, before the folder
        const char* score;  // the score in the folder, the folder's second
    };
    const Case cases[] = {
        {"Mes compositions", 3, "Air.bcc", "Blues/Deux.bcc"},
        {"Mes variations", 1, "Ballade.bcc", "Folk/Valse.BCC"},
        {"Ma librairie", 2, "Aria.bcc", "Bach/Menuet.bcc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        discard_document();
        const std::string top = data + "/" + c.library;
        write_score(top + "/" + c.first);
        write_score(top + "/" + std::filesystem::path(c.score).parent_path().string() + "/Autre.bcc");
        const std::string score = write_score(top + "/" + c.score);
        const auto click = [&](int32_t level, int32_t position) {
            platform::Rect r;
            ASSERT_TRUE(platform::menu_item_screen_rect(application->hwnd, platform::open_menu(level), position, &r));
            inject_click(*wm, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            run_waiting(*wm);
        };
        ASSERT_TRUE(platform::open_menu_bar_item(application->hwnd, 0));
        run_waiting(*wm);
        ASSERT_NO_FATAL_FAILURE(click(0, c.submenu));
        ASSERT_NE(platform::open_menu(1), 0u);
        ASSERT_NO_FATAL_FAILURE(click(1, 1));
        ASSERT_NE(platform::open_menu(2), 0u) << "the folder's sub-menu opens";
        EXPECT_EQ(platform::menu_item_count(platform::open_menu(2)), 2);
        ASSERT_NO_FATAL_FAILURE(click(2, 1));
        EXPECT_FALSE(platform::menus_open());
        ASSERT_NE(doc, nullptr);
        std::string opened = doc_path();
        std::replace(opened.begin(), opened.end(), '\\', '/');
        EXPECT_EQ(opened, score);
    }
}

TEST(LibraryTreeOnOpening, FoldersAreReadAgainUnlessAFoldersSubMenuOpens)
{
    struct Case {
        int32_t popups_open;
        bool rebuilt;
        const char* what;
    };
    const Case cases[] = {
        {0, true, "a title of the bar, a context menu or an accelerator"},
        {1, true, "a library's own sub-menu under \"Fichier\""},
        {2, false, "a folder's sub-menu inside a library"},
        {3, false, "deeper still"},
    };
    for (const Case& c : cases) EXPECT_EQ(library_tree_rebuilt_on_opening(c.popups_open), c.rebuilt) << c.what;
}

TEST_F(LibraryMenus, ALibraryStopsAt999Entries)
{
    const std::string top = data + "/Ma librairie";
    std::filesystem::create_directories(top);
    for (int i = 0; i < 1003; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.bcc", i);
        touch(top + name);
    }
    const std::vector<LibraryEntry> entries = walk_library(kLibraryMine);
    ASSERT_EQ(entries.size(), 999u);
    EXPECT_EQ(entries.back().id, 4999);
    EXPECT_EQ(entries.back().text, "0998");
    EXPECT_EQ(library_kind_of(4999), kLibraryMine);
    EXPECT_EQ(library_kind_of(5000), 0);
    EXPECT_EQ(library_kind_of(2000), 0);
    EXPECT_EQ(library_kind_of(6000), 0);
}

}  // namespace
