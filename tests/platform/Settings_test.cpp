#include "platform/DesktopDefaults.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/Locations.h"
#include "platform/Registry.h"

#include "TempFolder.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using namespace platform;

namespace {

TEST(Registry, KeepsValuesAcrossRunsAndIgnoresCase)
{
    TempFolder folder;
    const std::string file = folder / "config/settings.txt";
    {
        Registry r(file);
        EXPECT_TRUE(r.write(kProgramKey, "DataDir", "/home/\xE9l\xE8ve/Brindlecot"));
        EXPECT_TRUE(r.write("HKEY_CLASSES_ROOT\\midfile\\shell\\open\\command", "", "brindlecot %1"));
        EXPECT_TRUE(r.create_key("HKEY_CLASSES_ROOT\\.rmi"));
        // What the file could not give back as written is refused and leaves it intact.
        struct Refused {
            const char* key;
            const char* name;
            const char* value;
        };
        const Refused refused[] = {
            {kProgramKey, "Bad", "two\nlines"}, {kProgramKey, "two\rlines", "x"}, {"Software\n[Injected]", "Name", "x"},
            {kProgramKey, "[Injected", "x]"},   {kProgramKey, "#Hidden", "x"},    {kProgramKey, "@", "not the default"},
            {kProgramKey, "a=b", "x"},
        };
        for (const Refused& c : refused) EXPECT_FALSE(r.write(c.key, c.name, c.value)) << c.name;
        EXPECT_FALSE(r.create_key("Software\r\n[Injected]"));
    }
    Registry r(file);
    std::string value;
    ASSERT_TRUE(r.read("hkey_current_user\\software\\brindle-cot", "datadir", &value));
    EXPECT_EQ(value, "/home/\xE9l\xE8ve/Brindlecot");
    ASSERT_TRUE(r.read("HKEY_CLASSES_ROOT\\MIDFILE\\Shell\\Open\\Command", "", &value));
    EXPECT_EQ(value, "brindlecot %1");
    EXPECT_TRUE(r.key_exists("HKEY_CLASSES_ROOT\\.RMI"));
    EXPECT_FALSE(r.read("HKEY_CLASSES_ROOT\\.rmi", "", &value));
    EXPECT_FALSE(r.key_exists("HKEY_CLASSES_ROOT\\.mid"));
    EXPECT_FALSE(r.key_exists("Injected"));
    EXPECT_FALSE(r.key_exists("Injected=x"));
    EXPECT_FALSE(r.read(kProgramKey, "", &value));

    // Defaults answer until a value is written, and are never saved.
    r.set_default(kProgramKey, kProgramDirValue, "/usr/share/brindlecot");
    ASSERT_TRUE(r.read(kProgramKey, kProgramDirValue, &value));
    EXPECT_EQ(value, "/usr/share/brindlecot");
    EXPECT_TRUE(r.write(kProgramKey, kProgramDirValue, "/opt/brindlecot"));
    ASSERT_TRUE(r.read(kProgramKey, kProgramDirValue, &value));
    EXPECT_EQ(value, "/opt/brindlecot");
    EXPECT_TRUE(r.remove_value(kProgramKey, kProgramDirValue));
    Registry again(file);
    EXPECT_FALSE(again.read(kProgramKey, kProgramDirValue, &value));
}

std::string text_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every writer of settings, each writing `text` (what the settings store writes for
// ProgramDir=/ici) to the file it is given.
struct SettingsWriter {
    const char* what;
    std::function<bool(const std::string&)> write;
};
std::vector<SettingsWriter> settings_writers(const std::string& written_text)
{
    return {
        {"a file written whole",
         [written_text](const std::string& path) {
             return write_file_whole(path, [&](FILE* f) {
                 return std::fwrite(written_text.data(), 1, written_text.size(), f) == written_text.size();
             });
         }},
        {"a desktop list",
         [written_text](const std::string& path) { return replace_desktop_file(path, written_text); }},
        {"the settings store",
         [](const std::string& path) {
             Registry r(path);
             return r.write(kProgramKey, "ProgramDir", "/ici");
         }},
    };
}

// A settings file the user keeps elsewhere and links into the settings folder (with the rest of
// their own settings, say) is written where the link leads, the link kept, by every writer of
// settings; a file keeps its permissions, and the temporary file beside it does not stay.
TEST(SettingsFiles, ALinkedSettingsFileIsWrittenWhereTheLinkLeadsWithItsPermissions)
{
    const std::string written_text = "[HKEY_CURRENT_USER\\Software\\Brindle-Cot]\nProgramDir=/ici\n";
    const std::vector<SettingsWriter> writers = settings_writers(written_text);
    const struct {
        const char* what;
        bool linked;
        unsigned mode;
    } files[] = {{"a linked file", true, 0644}, {"a private linked file", true, 0600}, {"a private file", false, 0600}};
    for (const auto& w : writers) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(w.what) + ", " + f.what);
            TempFolder folder;
            std::filesystem::create_directories(folder / "dotfiles");
            std::filesystem::create_directories(folder / "config");
            const std::string kept = folder / "dotfiles/settings.txt";
            const std::string named = folder / "config/settings.txt";
            const std::string file = f.linked ? kept : named;
            std::ofstream(file, std::ios::binary) << "old\n";
            ASSERT_EQ(::chmod(file.c_str(), f.mode), 0);
            if (f.linked) {
                ASSERT_EQ(::symlink(kept.c_str(), named.c_str()), 0);
            }
            ASSERT_TRUE(w.write(named));
            struct stat st;
            ASSERT_EQ(::lstat(named.c_str(), &st), 0);
            EXPECT_EQ(S_ISLNK(st.st_mode), f.linked);
            EXPECT_EQ(text_of(file), written_text);
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, f.mode);
            for (const std::string& where : {folder / "dotfiles", folder / "config"}) {
                for (const auto& e : std::filesystem::directory_iterator(where)) {
                    EXPECT_EQ(e.path().filename(), "settings.txt") << e.path();
                }
            }
        }
    }
}

// A file a writer of settings cannot replace whole stays as it was, and nothing is left beside
// it: one the user made read-only, or one on a disk without room (a size limit on the files the
// writing process may make stands for it).
TEST(SettingsFiles, AFileThatCannotBeReplacedWholeStaysAsItWas)
{
    const std::string written_text = "[HKEY_CURRENT_USER\\Software\\Brindle-Cot]\nProgramDir=/ici\n";
    const struct {
        const char* what;
        unsigned mode;
        rlim_t room;  // the largest file the writer may make
    } files[] = {{"a read-only file", 0444, RLIM_INFINITY}, {"a disk without room", 0644, 10}};
    for (const SettingsWriter& w : settings_writers(written_text)) {
        for (const auto& f : files) {
            SCOPED_TRACE(std::string(w.what) + ", " + f.what);
            TempFolder folder;
            std::filesystem::create_directories(folder / "config");
            const std::string file = folder / "config/settings.txt";
            std::ofstream(file, std::ios::binary) << "old\n";
            ASSERT_EQ(::chmod(file.c_str(), f.mode), 0);
            const std::optional<bool> written = within_file_size(f.room, [&] { return w.write(file); });
            ASSERT_TRUE(written.has_value());
            EXPECT_FALSE(*written) << "the writer says it failed";
            EXPECT_EQ(text_of(file), "old\n");
            struct stat st;
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, f.mode);
            for (const auto& e : std::filesystem::directory_iterator(folder / "config")) {
                EXPECT_EQ(e.path().filename(), "settings.txt") << e.path();
            }
        }
    }
}

TEST(Locations, FreshInstallationFindsBothFolders)
{
    TempFolder folder;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    setenv("BRINDLECOT_DATA", folder.path().c_str(), 1);
    Registry settings = open_settings();
    std::string program, data;
    EXPECT_TRUE(settings.read(kProgramKey, kProgramDirValue, &program));
    EXPECT_TRUE(settings.read(kProgramKey, kDataDirValue, &data));
    EXPECT_EQ(program, folder.path());
    EXPECT_EQ(data, folder / "share/brindlecot");
    EXPECT_EQ(settings.file(), folder / "config/brindlecot/settings.txt");
    EXPECT_TRUE(std::filesystem::is_directory(data));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("BRINDLECOT_DATA");
}

// Whether another process can take the lock `name` (exit status 0 = it could).
bool other_process_takes(const std::string& name)
{
    const pid_t child = fork();
    if (child == 0) {
        InstanceLock lock;
        _exit(lock.acquire(name) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLock, ASecondProcessSeesTheFirst)
{
    TempFolder folder;
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    {
        InstanceLock first;
        ASSERT_TRUE(first.acquire("BrindlecotMutex"));
        EXPECT_FALSE(other_process_takes("BrindlecotMutex"));
        EXPECT_TRUE(other_process_takes("AnotherName"));
    }
    EXPECT_TRUE(other_process_takes("BrindlecotMutex"));  // freed with its holder

    // A runtime folder that does not exist (or cannot be written) is no other instance: the
    // lock goes to the temporary folder and still works between processes.
    setenv("XDG_RUNTIME_DIR", (folder / "missing").c_str(), 1);
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string previous_tmpdir = tmpdir ? tmpdir : "";
    setenv("TMPDIR", folder.path().c_str(), 1);
    {
        InstanceLock first;
        ASSERT_TRUE(first.acquire("BrindlecotMutex"));
        EXPECT_TRUE(first.held());
        EXPECT_EQ(InstanceLock::path("BrindlecotMutex").rfind(folder.path() + "/", 0), 0u);
        EXPECT_FALSE(other_process_takes("BrindlecotMutex"));
    }
    if (tmpdir)
        setenv("TMPDIR", previous_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
