/*
 * Checks file access through paths written with backslashes, in mixed case and in Windows-1252,
 * against a disk with case-sensitive UTF-8 names. The fixture makes a temporary folder the current
 * directory, so relative paths resolve inside it; the tests create files under their real names
 * and then reach them through other spellings. The plain tests at the end cover replacing a file
 * whole, the permission rule for doing so, and taking the name from a path.
 */
#include "platform/FileSystem.h"

#include "TempFolder.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

// Makes the parent folders first, because a stream does not create them. The unnamed stream closes
// at the end of its statement, so the text can be read back at once.
void write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Takes over the file and closes it. A null file gives an empty text, so a failed open shows up as
// a content mismatch rather than a crash.
std::string read_all(FILE* f)
{
    std::string text;
    if (!f) return text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Runs each test inside its own folder as the current directory.
class FileSystemTest : public ::testing::Test {
protected:
    // The current directory belongs to the whole process, so the former one is kept to be put back
    // after each test.
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
    }
    // Runs before the fixture's members are destroyed, so the process has already left the
    // temporary folder when its destructor runs.
    void TearDown() override { std::filesystem::current_path(previous); }

    TempFolder folder;
    std::filesystem::path previous;
};

// On disk the accented folder has a UTF-8 small e grave, while the path gives the Windows-1252
// capital, byte C8. Finding it takes both a change of encoding and case folding beyond ASCII.
TEST_F(FileSystemTest, ResolvesBackslashMixedCasePaths)
{
    write(folder / "misc/CLASSES.RES", "res");
    write(folder / "misc/Options.txt", "options");
    write(folder / "misc/Biblioth\xC3\xA8que d'origine/Air.bcc", "air");
    struct Case {
        const char* path;
        const char* content;
    };
    // "MISC\sub\..\CLASSES.RES" resolves although no folder "sub" exists: the pair cancels out in
    // the text of the path, without a look at the disk.
    const Case cases[] = {
        {"MISC\\classes.res", "res"},
        {"Misc\\OPTIONS.TXT", "options"},
        {"misc/Options.txt", "options"},
        {".\\MISC\\.\\classes.res", "res"},
        {"MISC\\sub\\..\\CLASSES.RES", "res"},
        {"MISC\\BIBLIOTH\xC8QUE D'ORIGINE\\air.BCC", "air"},  // accented capital, Windows-1252
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(open_file(c.path, "rb")), c.content) << c.path;

    // The absolute form, as composed from the program folder, works the same way.
    EXPECT_EQ(read_all(open_file(folder.path() + "\\MISC\\Classes.res", "rb")), "res");
}

// The result takes the spelling found on disk but comes back in Windows-1252: the folder stored
// with the bytes C3 A8 is shown with the single byte E8. A separator at the end is dropped.
TEST_F(FileSystemTest, SystemPathsHaveOneSeparatorAndTheNamesOnDisk)
{
    std::filesystem::create_directories(folder / "data/Mes variations");
    std::filesystem::create_directories(folder / "Biblioth\xC3\xA8que d'origine");
    const std::string base = folder.path();
    struct Case {
        std::string given, shown;
    };
    const Case cases[] = {
        {base + "\\Mes variations", base + "/Mes variations"},  // not made yet: spelled as given
        {base + "/data\\MES VARIATIONS", base + "/data/Mes variations"},
        {base + "\\data\\.\\Mes variations\\", base + "/data/Mes variations"},
        {base + "\\BIBLIOTH\xC8QUE D'ORIGINE", base + "/Biblioth\xE8que d'origine"},  // Windows-1252
        {"C:\\Windows", "C:\\Windows"},  // refused: as given
    };
    for (const Case& c : cases) EXPECT_EQ(system_path(c.given), c.shown) << c.given;
}

TEST_F(FileSystemTest, AFileHasOneAbsolutePathFromAnyFolderAndInAnyCase)
{
    write(folder / "a/Misc/Music.res", "a");
    write(folder / "b/MISC/MUSIC.RES", "b");
    // Made canonical because the temporary folder may be reached through a symbolic link, while
    // the current directory is reported with links resolved.
    const std::string base = std::filesystem::canonical(folder.path()).string();
    struct Case {
        const char* here;
        std::string path;
        std::string absolute;
    };
    // The same relative path names a different file from "a" and from "b", and a full path gives
    // the same file from either.
    const Case cases[] = {
        {"a", "MISC\\MUSIC.RES", base + "/a/Misc/Music.res"},
        {"a", "misc/music.RES", base + "/a/Misc/Music.res"},
        {"b", "MISC\\MUSIC.RES", base + "/b/MISC/MUSIC.RES"},
        {"b", "misc\\..\\Misc\\.\\music.res", base + "/b/MISC/MUSIC.RES"},
        {"a", base + "\\B\\Misc\\Music.res", base + "/b/MISC/MUSIC.RES"},  // already absolute
        {"a", "Misc\\Absent.res", base + "/a/Misc/Absent.res"},  // not there: spelled as given
    };
    for (const Case& c : cases) {
        // Moves into the case's folder, since relative paths start from there; TearDown restores
        // the directory.
        std::filesystem::current_path(folder / c.here);
        std::string absolute;
        ASSERT_TRUE(absolute_path(c.path, &absolute)) << c.here << " " << c.path;
        EXPECT_EQ(absolute, c.absolute) << c.here << " " << c.path;
    }
    std::string absolute;
    // The last case left the process in "a", so this path leads to a file that exists. It is
    // refused because it climbs above its starting folder on the way, even though it comes back.
    EXPECT_FALSE(absolute_path("..\\a\\Misc\\Music.res", &absolute));  // as resolve_path refuses it
}

// What counts is the depth at each step: "misc\..\..\x" goes to 1, 0 and then -1, and is refused,
// while "a\..\b" stops at 0 and is accepted.
TEST_F(FileSystemTest, RefusesPathsThatLeaveTheirBase)
{
    std::string resolved;
    for (const char* path : {"..\\..\\etc", "..", "misc\\..\\..\\x", "C:\\Windows"})
        EXPECT_FALSE(resolve_path(path, &resolved)) << path;
    EXPECT_EQ(open_file("..\\..\\etc\\passwd", "rb"), nullptr);
    ASSERT_TRUE(resolve_path_in("/base", "a\\..\\b", &resolved));
    EXPECT_EQ(resolved, "/base/b");
    // Above the root there is nowhere to climb, so ".." is dropped there instead of making the
    // path fail.
    ASSERT_TRUE(resolve_path("\\..\\tmp", &resolved));  // an absolute path stays under the root
    EXPECT_EQ(resolved, "/tmp");
}

// One sequence in which later steps use the files and folders left by earlier ones, so the order
// of the calls matters.
TEST_F(FileSystemTest, NewFilesKeepTheCaseGivenInsideExistingFolders)
{
    std::filesystem::create_directories(folder / "Misc");
    // The folder part matches the existing "Misc", so no second folder "MISC" appears beside it;
    // the new file's own name has no match and is kept as given.
    FILE* f = open_file("MISC\\MidiFileToOpen.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x.mid", f);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(folder / "Misc/MidiFileToOpen.txt"));
    EXPECT_TRUE(file_exists("misc\\midifiletoopen.TXT"));
    // The new name comes in Windows-1252 and must reach the disk in UTF-8, as the next check sees:
    // byte E9 becomes C3 A9.
    EXPECT_TRUE(copy_file("misc\\midifiletoopen.txt", "MISC\\Copie \xE9t\xE9.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Misc/Copie \xC3\xA9t\xC3\xA9.txt"));
    EXPECT_TRUE(rename_file("MISC\\copie \xC9T\xC9.TXT", "misc\\moved.txt"));
    EXPECT_TRUE(remove_file("MISC\\MOVED.TXT"));
    EXPECT_FALSE(file_exists("Misc\\moved.txt"));
    std::filesystem::create_directories(folder / "Misc/Empty folder.txt");
    EXPECT_FALSE(remove_file("misc\\empty folder.txt"));  // a folder is not a file
    EXPECT_TRUE(is_directory("Misc\\Empty folder.txt"));
    // An empty file copies; a file copied onto itself is refused and keeps its content.
    write(folder / "Misc/Empty.txt", "");
    EXPECT_TRUE(copy_file("MISC\\empty.txt", "Misc\\Empty copy.txt"));
    EXPECT_TRUE(file_exists("misc\\empty copy.txt"));
    write(folder / "Misc/Keep.txt", "kept");
    // Two spellings of one file. Opening the target for writing would empty the source before it
    // was read, so the copy has to recognise them as the same file.
    EXPECT_FALSE(copy_file("Misc\\Keep.txt", "MISC\\KEEP.TXT"));
    EXPECT_EQ(read_all(open_file("Misc\\Keep.txt", "rb")), "kept");
    EXPECT_FALSE(copy_file("Misc\\absent.txt", "Misc\\other.txt"));
    EXPECT_FALSE(copy_file("Misc", "Misc\\folder copy"));
    // Creates both missing levels in one call, inside the folder already on disk.
    EXPECT_TRUE(make_directory("MISC\\Mes compositions\\Essais"));
    EXPECT_TRUE(is_directory("misc\\mes compositions\\essais"));
    EXPECT_TRUE(set_current_directory("MISC"));
    // Reports the name on disk, "Misc", and not the "MISC" that was asked for.
    EXPECT_EQ(current_directory(), folder / "Misc");
}

// Matching ignores case and covers the whole name, so "*.mid" takes "B.MID" but not "e.midi". The
// folder "Sub.mid" is listed like a file and told apart by its flag.
TEST_F(FileSystemTest, ListsFoldersWithWildcards)
{
    for (const char* name : {"a.mid", "B.MID", "c.Mid", "d.txt", "noext", "e.midi"})
        write(folder / (std::string("Styles/") + name), "");
    std::filesystem::create_directories(folder / "Styles/Sub.mid");
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // "*.*" also matches "noext", which has no dot, as "*" does. A pattern without a match still
    // succeeds, with an empty list.
    const Case cases[] = {
        {"STYLES\\*.mid", {"B.MID", "Sub.mid", "a.mid", "c.Mid"}},
        {"styles\\?.txt", {"d.txt"}},
        {"styles\\*.*", {"B.MID", "Sub.mid", "a.mid", "c.Mid", "d.txt", "e.midi", "noext"}},
        {"styles\\*", {"B.MID", "Sub.mid", "a.mid", "c.Mid", "d.txt", "e.midi", "noext"}},
        {"styles\\z*", {}},
    };
    for (const Case& c : cases) {
        std::vector<DirectoryEntry> entries;
        ASSERT_TRUE(list_directory(c.pattern, &entries)) << c.pattern;
        std::vector<std::string> names;
        for (const DirectoryEntry& e : entries) {
            names.push_back(e.name);
            EXPECT_EQ(e.directory, e.name == "Sub.mid");
        }
        // Sorted because a folder's entries come in no fixed order. The comparison is by bytes,
        // which puts capitals ahead of small letters in the expected lists.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.pattern;
    }
    std::vector<DirectoryEntry> entries;
    // A folder that does not exist is a failure, unlike a folder in which nothing matches.
    EXPECT_FALSE(list_directory("nowhere\\*.*", &entries));
}

}  // namespace

// A file written whole or not at all: a write that fails for want of room (a size limit stands
// for a full disk), or whose writer says it failed, leaves the old file as it was and no
// temporary beside it.
TEST(FileSystem, AFileIsReplacedWholeOrNotAtAll)
{
    // The old text is 50 bytes and the new one 4000, so a limit of 100 stops the new text partway,
    // and neither a cut nor a mixed file could pass for one of them.
    const std::string old_text(50, 'o');
    const struct {
        const char* what;
        rlim_t room;  // the largest file the process may write
        bool writer_succeeds;
        bool replaced;
    } cases[] = {
        {"room enough", RLIM_INFINITY, true, true},
        {"room for part of it", 100, true, false},
        {"no room at all", 0, true, false},
        {"the writer fails", RLIM_INFINITY, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder / "Options.txt";
        write(path, old_text);
        const std::optional<bool> replaced = within_file_size(c.room, [&] {
            // The writer ignores the result of fputs and reports success even when there is no
            // room, so write_file_whole has to notice the failed write itself. Small output may
            // sit in the stream's buffer, and the error then appears only when it is flushed or
            // closed.
            return write_file_whole(path, [&](FILE* f) {
                std::fputs(std::string(4000, 'n').c_str(), f);
                return c.writer_succeeds;
            });
        });
        // Checked with a fatal assertion, because the next line reads the value and an empty
        // optional has none.
        ASSERT_TRUE(replaced.has_value());
        EXPECT_EQ(*replaced, c.replaced);
        EXPECT_EQ(read_all(open_file(path, "rb")), c.replaced ? std::string(4000, 'n') : old_text);
        EXPECT_FALSE(file_exists(path + ".tmp"));
    }
}

// Replacing needs both the writable flag and at least one write bit in the mode, whoever it
// belongs to: 0002 is enough, while 0555 is not. The bits of the file type, as in 0100644, make no
// difference.
TEST(FileSystem, OnlyAFileTheUserMayWriteIsReplaced)
{
    const struct {
        unsigned mode;
        bool writable;
        bool replaced;
    } cases[] = {
        {0644, true, true},  {0600, true, true},  {0200, true, true},    {0002, true, true},
        {0444, true, false}, {0400, true, false}, {0000, true, false},   {0644, false, false},
        {0755, true, true},  {0555, true, false}, {0100644, true, true}, {0100444, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(save_may_replace(c.mode, c.writable), c.replaced) << std::oct << c.mode << " " << c.writable;
}

// Both separators count within one path: in the second case the last one is a backslash after a
// stretch of slashes. A path that ends in a separator has an empty name.
TEST(FileSystem, TheFileNameIsWhatFollowsTheLastSeparatorOfEitherKind)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/moi/Valse.bcc", "Valse.bcc"},
        {"/home/moi/.local/share/brindlecot\\Mes compositions\\Valse.bcc", "Valse.bcc"},
        {"Misc\\Template.dat", "Template.dat"},
        {"Valse.mid", "Valse.mid"},
        {"/home/moi/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(platform::last_path_part(c.path), c.name) << c.path;
}
