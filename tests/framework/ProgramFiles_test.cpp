/*
 * Checks how the program builds file names, lists folders and finds its program and data
 * directories at start. Most tests make real files in a temporary folder, and the listing tests
 * read them through one full run of the enumeration calls: first, next, end. The settings tests
 * point the XDG variables at a folder of their own, write a settings file there and call
 * init_main_dir, which fills the globals main_dir and data_dir. Since these globals and the
 * current directory belong to the whole process, a test that changes them has to put them back or
 * call quit_main_dir.
 */
#include "framework/ProgramFiles.h"

#include "framework/CApplication.h"
#include "framework/CWindow.h"
#include "framework/MessageBoxes.h"

#include "platform/FileSystem.h"
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Creates an empty file; the name is Windows-1252 like every name of the program.
void touch(const std::string& path)
{
    // A file that cannot be made is passed over here; the listing or name expected later then
    // fails instead.
    if (FILE* f = platform::open_file(path, "wb")) std::fclose(f);
}

// Gathers the names matching the pattern in the order the enumeration gives them; `kinds`, when
// given, gets one entry per name at the same index.
std::vector<std::string> list(const std::string& pattern, std::vector<short>* kinds = nullptr)
{
    std::vector<std::string> names;
    CString name;
    short is_dir = -1;
    const intptr_t h = first_file_enumeration(pattern.c_str(), &name, &is_dir);
    // The first call already delivers a match, so the body runs before the next one is asked for;
    // a handle of 0 means no match and skips the loop.
    for (short more = h ? 1 : 0; more; more = next_file_enumeration(h, &name, &is_dir)) {
        names.push_back(name.get());
        if (kinds) kinds->push_back(is_dir);
    }
    end_file_enumeration(h);
    return names;
}

std::vector<std::string> strings(const CArrayString& a)
{
    std::vector<std::string> v;
    // CArrayString counts from 1, so the last valid index is total() itself.
    for (short i = 1; i <= a.total(); ++i) v.push_back(a.get(i)->get());
    return v;
}

TEST(ProgramFiles, FileNamesJoinTheGivenParts)
{
    const char* n = nullptr;
    // A null part adds nothing, while an empty one still brings its backslash: "a" and "" give
    // "a\". The third part gets a backslash even when nothing stands before it.
    const struct {
        const char *a, *b, *c, *d;
        const char* expected;
    } cases[] = {
        {"C:\\Prog", "Misc", "Options.txt", n, "C:\\Prog\\Misc\\Options.txt"},
        {n, "b", "c", n, "b\\c"},
        {n, n, "c", n, "\\c"},
        {"a", n, n, "d", "a\\d"},
        {"a", "", n, n, "a\\"},
        {n, n, n, n, ""},
    };
    // One string serves all the cases, so each call must replace the former text; the last case
    // expects it to end up empty.
    CString out;
    for (const auto& c : cases) {
        format_file_name(&out, c.a, c.b, c.c, c.d);
        EXPECT_STREQ(out.get(), c.expected);
    }
}

TEST(ProgramFiles, FileNamesMatchExistingEntriesWithoutRegardToCase)
{
    TempFolder folder;
    const std::string dir = folder.path();
    std::filesystem::create_directories(folder / "misc/syn");
    touch(folder / "misc/syn/GM-1.SYN");
    char* saved = main_dir;
    // main_dir borrows the characters of `dir`, so the old pointer has to be back before `dir`
    // goes away. The checks between are EXPECT, which let the test run on to that line after a
    // failure.
    main_dir = const_cast<char*>(dir.c_str());
    // Folders and file are found whatever their case, and the result has the spelling on disk with
    // forward slashes: MISC and SYN become misc/syn.
    EXPECT_EQ(format_file_name("MISC", "SYN", "gm-1.syn"), dir + "/misc/syn/GM-1.SYN");
    EXPECT_EQ(format_file_name("MISC", "MIDIWIN.PFR"), dir + "/misc/MIDIWIN.PFR") << "a new file keeps its name";
    EXPECT_EQ(format_file_name("..", "outside"), "") << "nothing outside the program directory";
    main_dir = saved;
}

TEST(ProgramFiles, DataNamesTakeRelativeFirstPartsInsideTheDataDirectory)
{
    data_dir = static_cast<char*>(std::calloc(dir_buffer_size, 1));
    std::strcpy(data_dir, "/home/u/data");
    const struct {
        const char* a;
        const char* expected;
    } cases[] = {
        {"Mes compositions", "/home/u/data\\Mes compositions\\x.bcc"},
        {"C:\\Docs", "C:\\Docs\\x.bcc"},  // drive letter and colon
        {"ab\\Docs", "ab\\Docs\\x.bcc"},  // a backslash as third character
        {"D", "/home/u/data\\D\\x.bcc"},  // one character is relative
        {"/srv/scores", "/srv/scores\\x.bcc"},  // rooted paths of this system
        {nullptr, "x.bcc"},
    };
    CString out;
    for (const auto& c : cases) {
        format_file_data_name(&out, c.a, c.a ? "x.bcc" : nullptr, nullptr, nullptr);
        // With all four parts null the call above has no name to build, so the null case is built
        // again with the name as second part: no data directory is put before it.
        if (!c.a) format_file_data_name(&out, nullptr, "x.bcc", nullptr, nullptr);
        EXPECT_STREQ(out.get(), c.expected) << (c.a ? c.a : "null");
    }
    quit_main_dir();
    EXPECT_EQ(data_dir, nullptr);
}

TEST(ProgramFiles, ListingIsSortedByteByByteWithoutDotEntries)
{
    TempFolder folder;
    for (const char* name : {"b.bcc", "A.bcc", "a.bcc", "Zed.mid"}) std::ofstream(folder / name);
    // The other names are plain ASCII and can be made directly; this one holds Windows-1252 bytes
    // and goes through platform::open_file, as the program's own names do.
    touch(folder / "\xE9t\xE9.bcc");
    platform::make_directory(folder / "Mes variations");
    std::vector<short> kinds;
    // Capitals come before small letters, and 0xE9 comes last only if bytes compare as unsigned
    // values; as a signed char it would be negative and come first.
    EXPECT_EQ(list(folder.path() + "\\*.*", &kinds),
              (std::vector<std::string>{"A.bcc", "Mes variations", "Zed.mid", "a.bcc", "b.bcc", "\xE9t\xE9.bcc"}));
    EXPECT_EQ(kinds, (std::vector<short>{0, 1, 0, 0, 0, 0}));
    // The pattern matches without regard to case: A.bcc, a.bcc, b.bcc and the accented name make
    // 4.
    EXPECT_EQ(list(folder.path() + "\\*.BCC").size(), 4u);
    EXPECT_TRUE(list(folder.path() + "\\*.wav").empty());
    // A missing folder gives the handle 0, here with null results, and ending the handle 0 must be
    // harmless because list() does so whenever nothing matches.
    EXPECT_EQ(first_file_enumeration((folder / "nowhere\\*.*").c_str(), nullptr, nullptr), 0);
    end_file_enumeration(0);
}

TEST(ProgramFiles, ListingStopsAtFiveThousandMatches)
{
    // Thousands of files are made quickly only in memory.
    std::string pattern = "/dev/shm/brindlecot-test-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) GTEST_SKIP() << "no memory file system";
    const std::string folder = pattern;
    for (int i = 0; i < max_listed_files + 3; ++i) std::ofstream(folder + "/f" + std::to_string(i));
    // Three files more than the limit exist, and the listing must stop without them; which ones
    // are left out is not checked.
    EXPECT_EQ(list(folder + "\\*").size(), static_cast<size_t>(max_listed_files));
    std::filesystem::remove_all(folder);
}

TEST(ProgramFiles, FileNamesForMenusLoseTheirExtension)
{
    TempFolder folder;
    for (const char* name : {"Valse.bcc", "Blues.BCC", "Mixed.Bcc", "x.bcc.bcc", "Tango.mid"}) touch(folder / name);
    platform::make_directory(folder / "Dossier.bcc");
    CArrayString names;
    names.add();
    names.get(1)->set("Zzz");  // already there: not sorted with the new names
    // The result counts the names added, 4, and not the 5 then in the array. The folder
    // Dossier.bcc is no file and is left out.
    EXPECT_EQ(list_files_with_extension(folder.path().c_str(), ".bcc", true, &names), 4);
    // Mixed.Bcc matches the extension but keeps it, as only the all-small and all-capital
    // spellings are taken off; x.bcc.bcc loses both of its endings.
    EXPECT_EQ(strings(names), (std::vector<std::string>{"Zzz", "Blues", "Mixed.Bcc", "Valse", "x"}));

    CArrayString all;
    // A null extension takes files of all kinds, still without the folder.
    EXPECT_EQ(list_files_with_extension(folder.path().c_str(), nullptr, false, &all), 5);
    EXPECT_EQ(strings(all),
              (std::vector<std::string>{"Blues.BCC", "Mixed.Bcc", "Tango.mid", "Valse.bcc", "x.bcc.bcc"}));
    CArrayString none;
    EXPECT_EQ(list_files_with_extension((folder / "missing").c_str(), ".bcc", false, &none), 0);
    EXPECT_EQ(none.total(), 0);
}

// The settings file of a test user.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The value is copied because the setenv below may invalidate the pointer from getenv;
        // had_ tells an unset variable from an empty one.
        saved_ = old ? old : "";
        had_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (config_ / "share").c_str(), 1);
        // An output stream creates no folders, so write() needs this one to exist.
        platform::make_directory(config_ / "brindlecot");
    }
    void TearDown() override
    {
        // init_main_dir can leave the directories set even when it returns 0, so they are released
        // after each test, whatever its result.
        quit_main_dir();
        if (had_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    void write(const std::string& values)
    {
        // Opening the stream empties the file, so each call replaces all earlier settings.
        std::ofstream(config_ / "brindlecot/settings.txt") << "[HKEY_CURRENT_USER\\Software\\Brindle-Cot]\n" << values;
    }
    TempFolder config_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(Settings, DirectoriesComeFromTheSettings)
{
    const std::string program = config_ / "program";
    platform::make_directory(program);
    // The program directory is created first because it must exist; the data directory is taken as
    // written, though the test never creates it.
    write("ProgramDir=" + program + "\nDataDir=/home/u/Brindlecot\n");
    EXPECT_EQ(init_main_dir(nullptr), 1);
    EXPECT_EQ(std::string(main_dir), program);
    EXPECT_STREQ(data_dir, "/home/u/Brindlecot");
    quit_main_dir();
    EXPECT_EQ(main_dir, nullptr);
    // A program directory that is not there is an incomplete installation.
    write("ProgramDir=" + program + "/gone\nDataDir=/home/u/Brindlecot\n");
    EXPECT_EQ(init_main_dir(nullptr), 0);
}

TEST_F(Settings, AMissingDirectoryIsAnInstallationError)
{
    std::vector<MessageBoxRequest> boxes;
    set_message_box_responder([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return short{1};
    });
    write("ProgramDir=/opt/brindlecot\nDataDir=\n");
    EXPECT_EQ(init_main_dir(nullptr), 0);
    // The responder holds a reference to `boxes`, so it is removed before the ASSERT below can
    // leave the test.
    set_message_box_responder(nullptr);
    // The user is told in a box of its own, titled like an error.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].question);
    EXPECT_EQ(boxes[0].title, "Erreur...");
    EXPECT_EQ(boxes[0].text,
              "L'installation de Brindle-Cot est incorrecte.  Veuillez l'installer avec le programme "
              "original d'installation.");
    EXPECT_STREQ(main_dir, "/opt/brindlecot");  // kept although the other is missing
    // An empty DataDir counts as missing, and the current directory takes its place although the
    // call fails.
    EXPECT_STREQ(data_dir, platform::current_directory().c_str());
}

// The installation is checked before the window classes exist: a box cannot be made yet, and
// the text goes to the standard error instead of a window that never shows.
TEST(InstallationError, TheBoxBeforeTheWindowClassesExist)
{
    platform::WindowManager wm(std::make_unique<platform::HeadlessBackend>());
    // Remembers whether win_array was there before the application object is made, so that the end
    // deletes it only if it came into being in this test.
    const bool had_windows = win_array != nullptr;
    application = new CApplication("");
    MessageBoxRequest box;
    box.title = installation_error_title;
    box.text = installation_error_text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(show_message_box(box), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("Erreur... L'installation de Brindle-Cot est incorrecte."), std::string::npos) << told;
    EXPECT_TRUE(wm.top_level_windows().empty());
    delete application;
    application = nullptr;
    if (!had_windows) {
        delete win_array;
        win_array = nullptr;
    }
}

TEST_F(Settings, AFreshInstallationFindsTheBuiltProgramDirectory)
{
    // No settings file has been written here, so the program directory has to be found without
    // one.
    EXPECT_EQ(init_main_dir(nullptr), 1);
    EXPECT_TRUE(platform::is_directory(std::string(main_dir) + "\\Misc"));
    const std::string before = platform::current_directory();
    // Makes the program directory the current one, which is why the relative name below is found;
    // the former directory is put back for the tests that follow.
    set_main_dir();
    EXPECT_TRUE(platform::file_exists("MISC\\Brindlecot.res"));
    platform::set_current_directory(before);
}

}  // namespace
