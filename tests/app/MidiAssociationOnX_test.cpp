// The program on a private X server takes the opening of MIDI files while it runs and gives it
// back when it ends: the user's list of default applications names a player for both MIDI
// types; while the program runs the list names the program's own entry; after "Quitter"
// (Ctrl+Q) the list is as it was, byte for byte, the program's entry is gone and the desktop's
// own tool (xdg-mime) answers the player again.
#include "XWindows.h"
#include "support/TestPaths.h"
#include "framework/XKeys.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace midi_association_on_x {

namespace {

constexpr const char* kProgramEntry = "brindlecot-midfile.desktop";
const std::string kDefaults = "[Default Applications]\ntext/plain=editor.desktop\naudio/midi=player.desktop\n"
                              "audio/x-midi=player.desktop\n";

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MidiAssociationOnX : public ::testing::Test, protected ProgramOnX {
protected:
    void TearDown() override
    {
        if (program <= 0) return;
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
    }
    std::string step_png() const override { return std::string(test_output_dir()) + "/midi_association_step.png"; }
    // What xdg-mime answers for `type` with the test's home as the desktop's folders.
    std::string default_of(const std::string& type) const
    {
        const std::string command = "XDG_CONFIG_HOME='" + (home / "config") + "' XDG_DATA_HOME='" + (home / "data") +
            "' xdg-mime query default " + type;
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    pid_t program = 0;
};

}  // namespace

TEST_F(MidiAssociationOnX, TheProgramTakesTheOpeningOfMidiFilesWhileItRunsAndGivesItBack)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("xdg-mime");
    const std::string list = home / "config/mimeapps.list";
    const std::string applications = home / "data/applications";
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(applications);
    std::ofstream(applications + "/player.desktop")
        << "[Desktop Entry]\nType=Application\nName=Player\nExec=true %f\nMimeType=audio/midi;audio/x-midi;\n";
    std::ofstream(list, std::ios::binary) << kDefaults;
    ASSERT_EQ(default_of("audio/midi"), "player.desktop");

    program = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    EXPECT_TRUE(wait_for([&] { return read_file(list).find(kProgramEntry) != std::string::npos; }))
        << "while it runs, the program opens MIDI files";
    EXPECT_TRUE(std::filesystem::exists(applications + "/" + kProgramEntry));
    EXPECT_TRUE(settled());

    key("q", true);
    EXPECT_TRUE(wait_program_exit(program)) << "Ctrl+Q ends the program";
    program = 0;
    EXPECT_EQ(read_file(list), kDefaults) << "the list of defaults is given back byte for byte";
    EXPECT_FALSE(std::filesystem::exists(applications + "/" + kProgramEntry)) << "the program's entry is gone";
    EXPECT_EQ(default_of("audio/midi"), "player.desktop");
    EXPECT_EQ(default_of("audio/x-midi"), "player.desktop");
}

}  // namespace midi_association_on_x
