// The user's files: in the folder start-up names, the shipped palette files copied there once
// and never over the user's own; without that folder, in the program directory's "Misc".
#include "framework/ProgramFiles.h"
#include "framework/UserFiles.h"
#include "platform/TempFolder.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A program directory with its shipped palettes, made the program's for the test.
class UserFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(program / "Misc");
        std::ofstream(program / "Misc/TOOL.PAL") << "shipped palettes";
        saved_ = main_dir;
        main_dir = static_cast<char*>(std::calloc(dir_buffer_size, 1));
        std::strncpy(main_dir, program.path().c_str(), dir_buffer_size - 1);
    }
    void TearDown() override
    {
        use_user_folder(std::string());
        std::free(main_dir);
        main_dir = saved_;
    }

    TempFolder program, home;
    const std::string user = home / "config/brindlecot";

private:
    char* saved_ = nullptr;
};

TEST_F(UserFiles, LiveInTheUsersFolderWhichIsMadeOnFirstUse)
{
    use_user_folder(user);
    EXPECT_TRUE(std::filesystem::is_directory(user));
    EXPECT_EQ(user_file("Options.txt"), user + "\\Options.txt");
    EXPECT_EQ(user_system_file("LastDoc.txt"), user + "/LastDoc.txt");
    std::filesystem::remove_all(home / "config");
    // A shipped file is copied even when the folder went away meanwhile.
    EXPECT_EQ(user_copy("TOOL.PAL"), user + "\\TOOL.PAL");
    EXPECT_EQ(bytes(user + "/TOOL.PAL"), "shipped palettes");
}

TEST_F(UserFiles, TheShippedDefaultIsCopiedOnceAndTheUsersEditsStay)
{
    use_user_folder(user);
    ASSERT_EQ(user_copy("TOOL.PAL"), user + "\\TOOL.PAL");
    EXPECT_EQ(bytes(user + "/TOOL.PAL"), "shipped palettes");
    std::ofstream(user + "/TOOL.PAL") << "edited palettes";
    user_copy("TOOL.PAL");
    EXPECT_EQ(bytes(user + "/TOOL.PAL"), "edited palettes");
    EXPECT_EQ(bytes(program / "Misc/TOOL.PAL"), "shipped palettes") << "the program's file is only read";
    // A file the program does not ship is not made.
    user_copy("PAL.PFR");
    EXPECT_FALSE(std::filesystem::exists(user + "/PAL.PFR"));
}

// A user's folder that cannot take the shipped file whole leaves no copy cut short, which would
// stand for the user's own file at every later start (palettes missing, options at their
// defaults); the shipped file is read meanwhile, and copied whole once there is room.
TEST_F(UserFiles, AShippedFileIsCopiedWholeOrReadWhereItIs)
{
    const std::string shipped(20000, 'p');
    std::ofstream(program / "Misc/TOOL.PAL") << shipped;
    const std::string in_program = program.path() + "\\Misc\\TOOL.PAL";
    const std::string in_user = user + "\\TOOL.PAL";
    enum Folder { Writable, AFileInItsPlace, FullDisk };
    const struct {
        const char* what;
        Folder folder;
        std::string read;  // the file read for TOOL.PAL
        bool copied;  // the user's copy exists afterwards
    } cases[] = {
        {"a folder that takes the copy", Writable, in_user, true},
        {"a file where the folder should be", AFileInItsPlace, in_program, false},
        {"a disk without room for the copy", FullDisk, in_program, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(home / "config");
        if (c.folder == AFileInItsPlace) {
            std::filesystem::create_directories(home / "config");
            std::ofstream(user) << "not a folder";
        }
        const auto read = [&] {
            use_user_folder(user);
            return user_copy_to_read("TOOL.PAL") == c.read;
        };
        constexpr rlim_t kRoom = 4096;
        if (c.folder == FullDisk)
            EXPECT_EQ(within_file_size(kRoom, read), std::optional<bool>(true)) << c.what;
        else
            EXPECT_TRUE(read()) << c.what;
        EXPECT_EQ(std::filesystem::exists(user + "/TOOL.PAL"), c.copied) << c.what;
        if (c.copied) {
            EXPECT_EQ(bytes(user + "/TOOL.PAL").size(), shipped.size()) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(user + "/TOOL.PAL.tmp")) << c.what;
    }
    // Room again: the next start makes the copy, whole.
    use_user_folder(user);
    EXPECT_EQ(user_copy_to_read("TOOL.PAL"), in_user);
    EXPECT_EQ(bytes(user + "/TOOL.PAL").size(), shipped.size());
}

// A start tells the user when the settings folder cannot keep anything: a file where the folder
// should be, or above it, left every setting of the run unkept without a word.
TEST_F(UserFiles, AFolderThatCannotKeepTheSettingsIsToldAtTheStart)
{
    enum Place { NoUserFolder, Made, AFileInItsPlace, AFileAboveIt };
    const struct {
        const char* what;
        Place place;
        bool keeps;
    } cases[] = {
        {"the program directory's folder", NoUserFolder, true},
        {"a folder made for the user", Made, true},
        {"a file where the folder should be", AFileInItsPlace, false},
        {"a file where a folder above it should be", AFileAboveIt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        use_user_folder(std::string());
        std::filesystem::remove_all(home / "config");
        if (c.place == AFileInItsPlace) {
            std::filesystem::create_directories(home / "config");
            std::ofstream(user) << "not a folder";
        }
        if (c.place == AFileAboveIt) std::ofstream(home / "config") << "not a folder";
        if (c.place != NoUserFolder) use_user_folder(user);
        EXPECT_EQ(user_folder_keeps_files(), c.keeps);
    }
    const std::string notice = unkept_settings_notice(user);
    EXPECT_NE(notice.find("\xAB " + user + " \xBB"), std::string::npos) << notice;
}

TEST_F(UserFiles, WithoutAUserFolderTheyStayInTheProgramDirectory)
{
    EXPECT_EQ(user_file("Options.txt"), program.path() + "\\Misc\\Options.txt");
    EXPECT_EQ(user_system_file("TOOL.PAL"), program / "Misc/TOOL.PAL");
    EXPECT_EQ(user_copy("TOOL.PAL"), program.path() + "\\Misc\\TOOL.PAL");
    EXPECT_EQ(bytes(program / "Misc/TOOL.PAL"), "shipped palettes");
}

// The check a periodic task makes for a file another program leaves: the file under its own
// name, in the user's folder or (without one) in the program's "Misc".
TEST_F(UserFiles, AFileLeftByAnotherProgramIsSeenUnderItsOwnName)
{
    struct Case {
        const char* what;
        bool user_folder;
        const char* written;  // under the folder in use; null: nothing
        bool present;
    } cases[] = {
        {"nothing left", true, nullptr, false},
        {"left in the user's folder", true, "MidiFileToOpen.txt", true},
        {"another file only", true, "Options.txt", false},
        {"left in the program's Misc", false, "MidiFileToOpen.txt", true},
        {"nothing in the program's Misc", false, nullptr, false},
    };
    for (const Case& c : cases) {
        use_user_folder(c.user_folder ? user : std::string());
        const std::string folder = c.user_folder ? user : program / "Misc";
        if (c.written) std::ofstream(folder + "/" + c.written) << "x";
        EXPECT_EQ(user_file_present("MidiFileToOpen.txt"), c.present) << c.what;
        if (c.written) std::filesystem::remove(folder + "/" + c.written);
    }
    // A user folder that went away holds nothing.
    use_user_folder(user);
    std::filesystem::remove_all(home / "config");
    EXPECT_FALSE(user_file_present("MidiFileToOpen.txt"));
}

}  // namespace
