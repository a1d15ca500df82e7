// The program itself: no display, an incomplete installation, a second start handing its
// command line over, and the frame window on a real X server (when Xvfb is installed).
#include "framework/HandOver.h"
#include "platform/InstanceLock.h"
#include "support/FolderNotices.h"
#include "support/TestPaths.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/WaitUntil.h"
#include "XClose.h"
#include "XKeys.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The program beside the test programs of the build tree.
std::string program_path()
{
    return std::filesystem::path(test_output_dir()).parent_path().string() + "/src/brindlecot";
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program started with its own settings, folders and display; stderr goes to a file.
class Program {
public:
    Program(const TempFolder& home, const std::string& program_dir, const std::string& display,
            std::vector<std::string> args)
        : stderr_file_(home / ("stderr-" + std::to_string(++started_) + ".txt"))  // one per start
    {
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::unsetenv("BRINDLECOT_HEADLESS");
        ::setenv("BRINDLECOT_NO_LOGO", "1", 1);  // the logo box of the start would wait for a user
        ::unsetenv("DISPLAY");
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("BRINDLECOT_DATA", program_dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        if (::chdir(home.path().c_str()) != 0) ::_exit(126);  // where the command line's files are named from
        if (!std::freopen(stderr_file_.c_str(), "w", stderr)) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>("brindlecot")};
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        const std::string path = program_path();
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ~Program()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running()
    {
        if (!finished_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) finished_ = true;  // reaped here
        return !finished_;
    }
    // The exit code, or -1 when it did not end within a generous deadline or ended by a signal.
    int wait()
    {
        wait_until([&] { return !running(); });
        return finished_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // How it ended, for a failure's message: its exit code, the signal that ended it, or that
    // it still runs.
    std::string ending()
    {
        if (running()) return "still running";
        if (WIFEXITED(status_)) return "exit code " + std::to_string(WEXITSTATUS(status_));
        if (WIFSIGNALED(status_)) return std::string("ended by signal ") + ::strsignal(WTERMSIG(status_));
        return "ended in an unknown way";
    }
    void close() { ::kill(pid_, SIGTERM); }
    void pause() { ::kill(pid_, SIGSTOP); }
    void resume() { ::kill(pid_, SIGCONT); }
    std::string errors() const { return read_file(stderr_file_); }

private:
    std::string stderr_file_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool finished_ = false;
    static inline int started_ = 0;
};

bool wait_for_file_gone(const std::string& path)
{
    return wait_until([&] { return !std::filesystem::exists(path); });
}

// True once a process holds the exclusive lock of the file at `path`, as the kernel lists it
// (looked at without taking the lock, which would turn a start away).
bool lock_held(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, device;
        fields >> number >> kind >> mode >> access >> pid >> device;
        const size_t inode = device.rfind(':');
        if (kind == "FLOCK" && access == "WRITE" && inode != std::string::npos &&
            device.substr(inode + 1) == std::to_string(st.st_ino))
            return true;
    }
    return false;
}

// True once a program started with `home` as its runtime folder holds the lock of the running
// instance; false when none does within the generous wait.
bool instance_lock_taken(const TempFolder& home)
{
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    const std::string lock = platform::InstanceLock::path("BrindlecotMutex");
    ::unsetenv("XDG_RUNTIME_DIR");
    return wait_until([&] { return lock_held(lock); });
}

TEST(Startup, WithoutDisplayItSaysSoInOneLine)
{
    TempFolder home;
    Program p(home, build_data_dir(), "", {});
    EXPECT_EQ(p.wait(), 1);
    const std::string errors = p.errors();
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
}

TEST(Startup, AnIncompleteInstallationIsReported)
{
    TempFolder home;
    std::filesystem::create_directory(home / "config");
    std::filesystem::create_directory(home / "config/brindlecot");
    std::ofstream(home / "config/brindlecot/settings.txt")
        << "[HKEY_CURRENT_USER\\Software\\Brindle-Cot]\nProgramDir=" << (home / "missing") << "\n";
    Program p(home, build_data_dir(), "", {"--headless"});
    EXPECT_EQ(p.wait(), 1);
    EXPECT_NE(p.errors().find("L'installation de Brindle-Cot est incorrecte."), std::string::npos) << p.errors();
}

TEST(Startup, ASecondStartHandsItsCommandLineOver)
{
    TempFolder home;
    const std::string program_dir = home / "program";
    std::filesystem::create_directory(program_dir);
    Program first(home, program_dir, "", {"--headless"});
    ASSERT_TRUE(instance_lock_taken(home)) << "the first start runs";
    // The running program takes a hand-over as soon as it sees it: held still, it leaves the
    // file for the test to read.
    first.pause();
    Program second(home, program_dir, "", {"--headless", "Ma chanson.mid"});
    EXPECT_EQ(second.wait(), 0) << second.ending() << "\n" << second.errors();
    const std::string hand_over = home / "config/brindlecot/MidiFileToOpen.txt";
    // Named from the folder the second start was made in, which the running program is not in.
    const std::string here = std::filesystem::canonical(home.path()).string();
    EXPECT_EQ(read_file(hand_over), here + "/Ma chanson.mid");
    first.resume();
    EXPECT_TRUE(wait_for_file_gone(hand_over)) << "the running program did not take the hand-over";
    // Where the file cannot be written, the second start says so instead of losing it quietly.
    first.pause();
    // A folder of that name comes into the user's folder (made elsewhere and moved in, as a
    // hand-over file may come): the running program is told and looks.
    const std::string made = home / "made";
    std::filesystem::create_directory(made);
    std::filesystem::rename(made, hand_over);
    Program third(home, program_dir, "", {"--headless", "Autre.mid"});
    EXPECT_EQ(third.wait(), 0) << third.ending() << "\n" << third.errors();
    EXPECT_NE(third.errors().find("could not hand \"" + here + "/Autre.mid\" over"), std::string::npos)
        << third.errors();
    // The running program leaves a folder of that name alone: it looks at it (opens it) and it
    // is still there.
    FolderNotices looks(hand_over, IN_OPEN);
    first.resume();
    EXPECT_TRUE(looks.wait_for([](const auto& n) { return FolderNotices::count(n, IN_OPEN) >= 1; }))
        << "the running program did not look for a hand-over";
    EXPECT_TRUE(std::filesystem::is_directory(hand_over));
    EXPECT_TRUE(first.running());
    first.close();
    EXPECT_EQ(first.wait(), 0) << first.ending() << "\n" << first.errors();
}

// A second start names the files of its command line from the folder it was started in, since
// the running program opens them from a folder of its own: a relative path is made absolute (its
// folders as the system resolves them, a link to a file kept), options stay as they are and
// "--headless" is left out.
TEST(Startup, TheHandedOverFilesAreNamedFromTheSecondStartsFolder)
{
    TempFolder home;
    const std::string here = std::filesystem::canonical(home.path()).string();
    const std::string above = std::filesystem::path(here).parent_path().string();
    std::filesystem::create_directories(here + "/sub");
    std::ofstream(here + "/sub/relatif.mid") << "MThd";
    std::filesystem::create_directory_symlink(here + "/sub", here + "/lien");
    std::filesystem::create_symlink(here + "/sub/relatif.mid", here + "/sub/raccourci.mid");
    const struct {
        std::vector<std::string> words;
        std::string here, line;
    } cases[] = {
        {{}, here, ""},
        {{"relatif.mid"}, here, here + "/relatif.mid"},
        {{"./sub/relatif.mid"}, here, here + "/sub/relatif.mid"},
        {{"lien/../lien/relatif.mid"}, here, here + "/sub/relatif.mid"},
        // A link to a file is the name the user gave: its folders are resolved, not the link.
        {{"lien/raccourci.mid"}, here, here + "/sub/raccourci.mid"},
        {{"sub/../lien/./raccourci.mid"}, here, here + "/sub/raccourci.mid"},
        {{"../ailleurs/Valse n\u00B02 (copie).bcc"}, here, above + "/ailleurs/Valse n\u00B02 (copie).bcc"},
        {{"/absent/./a b.mid"}, here, "/absent/a b.mid"},
        {{"--headless", "--editor", "Ma chanson.mid"}, here, "--editor " + here + "/Ma chanson.mid"},
        {{"relatif.mid"}, "", "relatif.mid"},  // no folder to name it from
        // After "--" a name that begins with a hyphen is a file's.
        {{"--", "-Valse.bcc"}, here, "-- " + here + "/-Valse.bcc"},
        {{"--editor", "--", "--headless"}, here, "--editor -- " + here + "/--headless"},
    };
    for (const auto& c : cases) EXPECT_EQ(hand_over_line(c.words, c.here), c.line);
}

// A second start's line shows under the hand-over name only whole, moved there in one step:
// never made, written or closed there, where the running program, which looks for the file at
// each turn of its periodic task, could take the file still empty and lose the line. And a
// second start that finds a hand-over not yet taken leaves it as it is: it writes its own line
// beside it and waits for the running program to take the first before leaving the second.
TEST(Startup, SecondStartsLeaveTheirLinesWholeAndOneAfterTheOther)
{
    TempFolder home;
    const std::string program_dir = home / "program";
    std::filesystem::create_directory(program_dir);
    Program first(home, program_dir, "", {"--headless"});
    ASSERT_TRUE(instance_lock_taken(home)) << "the first start runs";
    first.pause();  // held still, the running program takes nothing
    const std::string folder = home / "config/brindlecot";
    const std::string name = "MidiFileToOpen.txt", hand_over = folder + "/" + name;
    const std::string here = std::filesystem::canonical(home.path()).string();  // the starts' folder
    const std::string lines[] = {"Ma chanson.mid", "Mes chansons/Une autre chanson.mid",
                                 std::string(20000, 'x') + ".mid"};  // longer than a stdio buffer
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        FolderNotices notices(folder, IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
        Program second(home, program_dir, "", {"--headless", line});
        EXPECT_EQ(second.wait(), 0) << second.ending() << "\n" << second.errors();
        EXPECT_EQ(read_file(hand_over), here + "/" + line);
        const auto& seen = notices.so_far();
        EXPECT_EQ(FolderNotices::count(seen, IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE, name), 0)
            << "the hand-over file was written in place";
        EXPECT_EQ(FolderNotices::count(seen, IN_MOVED_TO, name), 1);
        std::filesystem::remove(hand_over);
    }

    // Two starts close together.
    Program a(home, program_dir, "", {"--headless", "Premier.mid"});
    EXPECT_EQ(a.wait(), 0) << a.ending() << "\n" << a.errors();
    FolderNotices beside(folder, IN_CLOSE_WRITE);
    Program b(home, program_dir, "", {"--headless", "Second.mid"});
    EXPECT_TRUE(beside.wait_for([&](const auto& n) {
        return FolderNotices::count(n, IN_CLOSE_WRITE, name + ".", true) > 0;
    })) << "the second line is written beside the first";
    EXPECT_EQ(read_file(hand_over), here + "/Premier.mid") << "a hand-over not yet taken is replaced";
    FolderNotices taken(folder, IN_MOVED_FROM | IN_DELETE);
    first.resume();
    EXPECT_EQ(b.wait(), 0) << b.ending() << "\n" << b.errors();
    EXPECT_TRUE(taken.wait_for([&](const auto& n) {
        return FolderNotices::count(n, IN_MOVED_FROM | IN_DELETE, name) >= 2;
    })) << "the running program takes both";
    EXPECT_TRUE(wait_for_file_gone(hand_over));
    EXPECT_TRUE(first.running());
    first.close();
    EXPECT_EQ(first.wait(), 0) << first.ending() << "\n" << first.errors();
}

// What a screenshot of the program's 800 x 600 frame shows: the colour in the middle of the
// screen (the grey document area) and, under the title bar, the menu bar from the program's
// resources: dark letters on a light strip (counts of dark and light pixels).
struct FrameLook {
    bool taken = false;
    int width = 0;
    uint32_t centre = 0;
    int menu_dark = 0, menu_light = 0;
    bool drawn() const { return taken && centre == 0xABABABu && menu_light > 2000; }
};

FrameLook look_at_frame(const std::string& display)
{
    FrameLook look;
    const std::string shot = std::string(test_output_dir()) + "/framework_brindlecot_xvfb.png";
    const std::string import = XvfbServer::find_program("import");
    if (import.empty()) return look;
    const std::string own = shot + "." + std::to_string(::getpid()) + ".png";
    if (std::system(("DISPLAY=" + display + " " + import + " -window root '" + own + "'").c_str()) != 0) return look;
    cairo_surface_t* image = cairo_image_surface_create_from_png(own.c_str());
    std::error_code ignored;
    std::filesystem::rename(own, shot, ignored);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_height(image) > 300 &&
        cairo_image_surface_get_width(image) > 400) {
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        const auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
        };
        look.taken = true;
        look.width = cairo_image_surface_get_width(image);
        look.centre = pixel(400, 300);
        for (int y = 24; y < 40; y++)
            for (int x = 0; x < 300; x++) {
                const uint32_t c = pixel(x, y);
                look.menu_dark += (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40;
                look.menu_light += (c & 0xFF) > 0xD0 && ((c >> 16) & 0xFF) > 0xD0;
            }
    }
    cairo_surface_destroy(image);
    return look;
}

// The program started on a private X server, once its frame window is there and has drawn its
// menu bar (a loaded machine may take a while to get that far).
class StartupOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_XVFB_RUNNING(server);
        ASSERT_PROGRAM_INSTALLED("import");
        // A copy of the program folder, for the settings the program writes there.
        const std::string program_dir = home / "program";
        std::filesystem::create_directories(program_dir);
        std::filesystem::copy(std::string(build_data_dir()) + "/misc", program_dir + "/misc",
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
        program = std::make_unique<Program>(home, program_dir, server.display(), std::vector<std::string>{});
        wait_until([&] { return !program->running() || !top_level_x_windows(server.display()).empty(); });
        ASSERT_TRUE(program->running()) << program->errors();
        ASSERT_FALSE(top_level_x_windows(server.display()).empty());
        // The frame has drawn its menu bar from the program's resources: it takes keys and clicks.
        ASSERT_TRUE(wait_until([&] { return !program->running() || look_at_frame(server.display()).drawn(); },
                               std::chrono::milliseconds(250)))
            << "the frame draws its document area and menu bar";
        ASSERT_TRUE(program->running()) << program->errors();
    }

    XvfbServer server{"800x600x24"};
    TempFolder home;
    std::unique_ptr<Program> program;
};

TEST_F(StartupOnX, TheFrameWindowOpensAndClosesCleanly)
{
    Program& p = *program;
    const FrameLook frame = look_at_frame(server.display());
    ASSERT_TRUE(frame.taken) << "a screenshot of the display";
    EXPECT_EQ(frame.width, 800);
    EXPECT_EQ(frame.centre, 0xABABABu);
    EXPECT_GT(frame.menu_dark, 50) << "the names of the menus";
    EXPECT_GT(frame.menu_light, 2000) << "the menu bar";
    ASSERT_TRUE(close_x_windows(server.display()));
    EXPECT_EQ(p.wait(), 0) << p.errors();
    // With no port settings, the sound goes to the built-in synthesizer, and the program says so once.
    const std::string errors = p.errors();
    const size_t sound = errors.find("le son MIDI");
    EXPECT_NE(sound, std::string::npos) << errors;
    EXPECT_EQ(errors.find("le son MIDI", sound + 1), std::string::npos) << errors;
}

TEST_F(StartupOnX, QuitterInTheMenuEndsTheProgram)
{
    Program& p = *program;
    const std::vector<unsigned long> windows = top_level_x_windows(server.display());
    ASSERT_FALSE(windows.empty());
    for (unsigned long w : windows) send_x_key(server.display(), w, "q", true);  // Ctrl+Q
    EXPECT_EQ(p.wait(), 0) << p.errors();
}

}  // namespace
