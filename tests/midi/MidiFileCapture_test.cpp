#include "midi/MidiFileCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/DesktopDefaults.h"
#include "platform/TempFolder.h"
#include "framework/ProgramFiles.h"
#include "support/FileSizeLimit.h"

namespace {

// Private desktop folders and program folder; a "player" application that plays MIDI files
// before the program starts.
class MidiFileCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : vars) {
            const char* old = std::getenv(v);
            saved_env.push_back(old ? old : "");
        }
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_DIRS", (folder / "system").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (folder / "system-config").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        std::system(
            ("mkdir -p '" + folder / "data/applications' '" + folder / "config' '" + folder / "program/MISC'").c_str());
        saved_dir = main_dir;
        program = folder / "program";
        main_dir = program.data();
    }
    void TearDown() override
    {
        main_dir = saved_dir;
        for (size_t i = 0; i < saved_env.size(); i++) setenv(vars[i], saved_env[i].c_str(), 1);
    }
    void install_player(bool with_play)
    {
        std::ofstream(folder / "data/applications/player.desktop")
            << "[Desktop Entry]\nType=Application\nName=Player\nExec=true %f\nMimeType=audio/midi;audio/x-midi;\n";
        std::ofstream(folder / "config/mimeapps.list")
            << "[Default Applications]\naudio/midi=player.desktop\naudio/x-midi=player.desktop\n";
        // An entry of the program left from before, with or without its "play" action.
        std::ofstream entry(midifile_entry_path());
        entry << "[Desktop Entry]\nType=Application\nName=Old\nExec=old-program %f\n";
        if (with_play) entry << "Actions=play;\n\n[Desktop Action play]\nName=Play\nExec=old-player %f\n";
    }
    // The desktop's default application of `type` in the private folders, as the desktop's
    // lists of defaults give it (platform/DesktopDefaults.h, held to the desktop's own tool by
    // its tests): an entry named there and installed, "" when none is.
    static std::string default_of(const char* type) { return platform::default_application(type); }
    std::string read(const std::string& path)
    {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    std::string saved_file() { return folder / "program/MISC/MidiFileHandler.txt"; }
    // The four lines of the saved settings before the list of defaults that follows them.
    std::string saved_settings()
    {
        const std::string text = read(saved_file());
        size_t end = 0;
        for (int line = 0; line < 4 && end != std::string::npos; line++) end = text.find('\n', end + (line > 0));
        return end == std::string::npos ? text : text.substr(0, end);
    }

    const char* vars[5] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                           "XDG_CURRENT_DESKTOP"};
    std::vector<std::string> saved_env;
    TempFolder folder;
    std::string program;
    char* saved_dir = nullptr;
};

TEST_F(MidiFileCapture, TakesOverMidiFilesAndGivesThemBack)
{
    for (bool with_play : {true, false}) {
        SCOPED_TRACE(with_play ? "with a play action" : "without a play action");
        install_player(with_play);
        start_midifile_capture();
        EXPECT_EQ(default_of("audio/midi"), MIDFILE_ENTRY);
        EXPECT_EQ(default_of("audio/x-midi"), MIDFILE_ENTRY);
        std::string entry = read(midifile_entry_path());
        EXPECT_NE(entry.find("Exec=" + midifile_command() + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("[Desktop Action play]"), std::string::npos);
        EXPECT_EQ(saved_settings(),
                  std::string("player.desktop\nplayer.desktop\nold-program %f\n") + (with_play ? "old-player %f" : ""));

        stop_midifile_capture();
        EXPECT_FALSE(exists(saved_file()));
        EXPECT_EQ(default_of("audio/midi"), "player.desktop");
        EXPECT_EQ(default_of("audio/x-midi"), "player.desktop");
        entry = read(midifile_entry_path());
        EXPECT_NE(entry.find("Exec=old-program %f\n"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("[Desktop Action play]") != std::string::npos, with_play) << entry;
    }
}

TEST_F(MidiFileCapture, ARunThatNeverEndedKeepsTheFirstSettings)
{
    install_player(true);
    start_midifile_capture();
    // The run stops without its exit; the next one starts over its own settings.
    start_midifile_capture();
    EXPECT_EQ(saved_settings(), "player.desktop\nplayer.desktop\nold-program %f\nold-player %f");
    stop_midifile_capture();
    EXPECT_EQ(default_of("audio/midi"), "player.desktop");
}

TEST_F(MidiFileCapture, NothingBeforeMeansNothingAfter)
{
    start_midifile_capture();
    EXPECT_EQ(saved_settings(), "\n\n\n");
    EXPECT_EQ(default_of("audio/midi"), MIDFILE_ENTRY);
    stop_midifile_capture();
    EXPECT_FALSE(exists(midifile_entry_path()));  // no entry left behind
    EXPECT_EQ(default_of("audio/midi"), "");
}

// The desktop's own list of defaults names no entry that the exit deleted.
TEST_F(MidiFileCapture, NothingBeforeLeavesNoDefaultOnTheDeletedEntry)
{
    start_midifile_capture();
    ASSERT_NE(read(folder / "config/mimeapps.list").find(MIDFILE_ENTRY), std::string::npos);
    stop_midifile_capture();
    EXPECT_EQ(read(folder / "config/mimeapps.list").find(MIDFILE_ENTRY), std::string::npos)
        << read(folder / "config/mimeapps.list");
}

// Whatever the user's list of defaults held for MIDI files, a run gives it back byte for byte:
// a type's several defaults, a type with none of its own (the desktop then falls back on an
// application that lists it), its added associations, and no list at all.
TEST_F(MidiFileCapture, TheListOfDefaultsIsGivenBackAsItWasFound)
{
    struct Case {
        const char* what;
        bool list;  // a list of defaults before the run
        std::string text;
        const char* mid;  // the defaults of "audio/midi" and "audio/x-midi" it gives, before and after
        const char* rmi;
    } cases[] = {
        {"no list", false, "", "", ""},
        {"other types only", true, "[Default Applications]\ntext/plain=editor.desktop\n", "", ""},
        {"several defaults of one type, none of the other", true,
         "[Default Applications]\ntext/plain=editor.desktop\naudio/midi=player.desktop;other.desktop;\n",
         "player.desktop", ""},
        {"both types and their added associations", true,
         "[Added Associations]\naudio/x-midi=other.desktop;\n\n[Default Applications]\naudio/x-midi=other.desktop\n"
         "audio/midi=player.desktop\nimage/png=viewer.desktop\n",
         "player.desktop", ""},  // no other.desktop installed
        {"an empty list", true, "", "", ""},
        {"CRLF lines", true, "[Default Applications]\r\ntext/plain=editor.desktop\r\naudio/midi=player.desktop\r\n",
         "player.desktop", ""},
        {"no newline at the end", true, "# mine\n[Default Applications]\naudio/midi=player.desktop", "player.desktop",
         ""},
    };
    const std::string list = folder / "config/mimeapps.list";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(list.c_str());
        std::remove(midifile_entry_path().c_str());
        std::ofstream(folder / "data/applications/player.desktop")
            << "[Desktop Entry]\nType=Application\nName=Player\nExec=true %f\nMimeType=audio/midi;audio/x-midi;\n";
        if (c.list) std::ofstream(list) << c.text;
        ASSERT_EQ(default_of("audio/midi"), c.mid);
        ASSERT_EQ(default_of("audio/x-midi"), c.rmi);
        start_midifile_capture();
        ASSERT_NE(read(list).find(MIDFILE_ENTRY), std::string::npos) << "taken over";
        EXPECT_EQ(default_of("audio/midi"), MIDFILE_ENTRY);
        EXPECT_EQ(default_of("audio/x-midi"), MIDFILE_ENTRY);
        stop_midifile_capture();
        EXPECT_EQ(exists(list), c.list);
        if (c.list) {
            EXPECT_EQ(read(list), c.text);
        }
        EXPECT_FALSE(exists(midifile_entry_path()));
        EXPECT_EQ(default_of("audio/midi"), c.mid);
        EXPECT_EQ(default_of("audio/x-midi"), c.rmi);
    }
}

// A default set by someone else during the run is kept: the exit sets back only the two types.
TEST_F(MidiFileCapture, ADefaultChangedDuringTheRunIsKept)
{
    install_player(false);
    std::remove(midifile_entry_path().c_str());
    std::ofstream(folder / "data/applications/editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=true %f\nMimeType=text/plain;\n";
    start_midifile_capture();
    // Another program sets its own default in the user's list, as the desktop's tool would.
    const std::string list = folder / "config/mimeapps.list";
    std::string text = read(list);
    const std::string section = "[Default Applications]\n";
    ASSERT_NE(text.find(section), std::string::npos) << text;
    text.insert(text.find(section) + section.size(), "text/plain=editor.desktop\n");
    std::ofstream(list) << text;
    stop_midifile_capture();
    EXPECT_EQ(default_of("text/plain"), "editor.desktop");
    EXPECT_EQ(default_of("audio/midi"), "player.desktop");
    EXPECT_EQ(default_of("audio/x-midi"), "player.desktop");
    EXPECT_EQ(read(folder / "config/mimeapps.list").find(MIDFILE_ENTRY), std::string::npos);
}

// Settings the start cannot keep are not taken over: a full disk (a size limit on the files a
// process writes stands for it) or no folder to keep them in leaves no cut file for the exit to
// read, and the desktop after the run holds what it held before it, byte for byte: the user's
// player and the program's entry from before with its commands.
TEST_F(MidiFileCapture, SettingsThatCannotBeSavedAreNotTakenOver)
{
    const auto without_room = [] {
        return within_file_size(0,
                                [] {
                                    start_midifile_capture();
                                    return true;
                                })
            .has_value();
    };
    const struct {
        const char* what;
        std::function<bool()> start;  // false when the start could not be run
    } cases[] = {
        {"a full disk", without_room},
        {"a file where the settings' folder should be",
         [&] {
             std::filesystem::remove_all(program + "/MISC");
             std::ofstream(program + "/MISC") << "not a folder";
             start_midifile_capture();
             return true;
         }},
    };
    const std::string list = folder / "config/mimeapps.list";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(program + "/MISC");
        std::filesystem::create_directories(program + "/MISC");
        install_player(true);
        const std::string entry = read(midifile_entry_path()), defaults = read(list);
        ASSERT_TRUE(c.start());
        EXPECT_EQ(default_of("audio/midi"), "player.desktop") << "taken over";
        EXPECT_FALSE(exists(saved_file()));
        EXPECT_FALSE(exists(saved_file() + ".tmp"));
        stop_midifile_capture();  // the run's exit
        EXPECT_EQ(read(midifile_entry_path()), entry);
        EXPECT_EQ(read(list), defaults);
        EXPECT_EQ(default_of("audio/midi"), "player.desktop");
        EXPECT_EQ(default_of("audio/x-midi"), "player.desktop");
    }
}

TEST(MimeappsWithoutEntry, TakesTheEntryOutOfTheDefaultsOnly)
{
    const std::string e = MIDFILE_ENTRY;
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        // Its only default: the line goes.
        {"[Default Applications]\naudio/midi=" + e + "\n", "[Default Applications]\n"},
        // Among others, with and without the closing semicolon.
        {"[Default Applications]\naudio/midi=" + e + ";player.desktop;\n",
         "[Default Applications]\naudio/midi=player.desktop;\n"},
        {"[Default Applications]\naudio/midi=player.desktop;" + e + "\n",
         "[Default Applications]\naudio/midi=player.desktop\n"},
        // Other types, other sections and other entries stay as they are.
        {"[Default Applications]\ntext/plain=editor.desktop\naudio/midi=" + e +
             "\n\n[Added Associations]\naudio/midi=" + e + ";\n",
         "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\naudio/midi=" + e + ";\n"},
        {"[Default Applications]\naudio/midi=other-" + e + "\n",
         "[Default Applications]\naudio/midi=other-" + e + "\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mimeapps_without_entry(c.text, e), c.expected) << c.text;
}

TEST_F(MidiFileCapture, CommandIsQuotedForADesktopEntry)
{
    std::string c = midifile_command();
    ASSERT_GE(c.size(), 5u);
    EXPECT_EQ(c.front(), '"');
    EXPECT_EQ(c.substr(c.size() - 4), "\" %f");
}

}  // namespace
