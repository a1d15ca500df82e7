// The program on a private X server takes the opening of MIDI files while it runs and gives it
// back when it ends: the user's list of default applications names a player for both MIDI
// types; while the program runs the list names the program's own entry; after "Quitter"
// (Ctrl+Q) the list is as it was, byte for byte, the program's entry is gone and the desktop's
// own tool (xdg-mime) answers the player again. The program itself runs no desktop tool: stand-ins
// first on its PATH note any run.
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
        if (!saved_path.empty()) ::setenv("PATH", saved_path.c_str(), 1);
        stop_program(program);
    }
    std::string step_picture() const override { return std::string(test_output_dir()) + "/midi_association_step.png"; }
    // What xdg-mime answers for `type` with the test's home as the desktop's folders.
    std::string default_of(const std::string& type) const
    {
        const std::string command = "XDG_CONFIG_HOME='" + (home / "config") + "' XDG_DATA_HOME='" + (home / "data") +
            "' '" + tool + "' query default " + type;
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // Puts stand-ins of the desktop's tools first on the PATH the program inherits; each notes
    // its runs in `tool_log`.
    void put_stand_ins_first()
    {
        const std::string bin = home / "bin";
        std::filesystem::create_directories(bin);
        for (const char* name : {"xdg-mime", "xdg-settings", "update-desktop-database", "gio"}) {
            std::ofstream(bin + "/" + name) << "#!/bin/sh\necho \"$0 $*\" >> '" << tool_log << "'\n";
            std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
        }
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    }
    pid_t program = 0;
    std::string tool = XvfbServer::find_program("xdg-mime");  // the desktop's own
    std::string tool_log = home / "tools.log";
    std::string saved_path;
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

    put_stand_ins_first();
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
    EXPECT_FALSE(std::filesystem::exists(tool_log)) << "the program ran a desktop tool: " << read_file(tool_log);
}

}  // namespace midi_association_on_x
