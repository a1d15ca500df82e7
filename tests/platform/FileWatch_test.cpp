// The watch of one file of a folder: when the file is written and closed, or moved into the
// folder, the watch says so; other files of the folder and a removal say nothing; once stopped
// it says nothing more.
#include "platform/FileWatch.h"

#include "TempFolder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <future>

#include <fcntl.h>
#include <unistd.h>
#include "support/WrittenFile.h"

using platform::FileWatch;

namespace {

constexpr char kWatched[] = "MidiFileToOpen.txt";

}  // namespace

TEST(FileWatch, SaysWhenItsFileIsWrittenOrMovedInAndNothingForOthers)
{
    TempFolder folder, elsewhere;
    std::atomic<int> told{0};
    FileWatch watch;
    ASSERT_TRUE(watch.start(folder.path(), kWatched, [&] { told++; }));
    EXPECT_TRUE(watch.watching());
    struct Case {
        const char* what;
        void (*act)(const TempFolder& folder, const TempFolder& elsewhere);
        int tells;
    } cases[] = {
        {"the file written", [](const TempFolder& f, const TempFolder&) { write_file(f / kWatched, "a.mid"); }, 1},
        {"the file moved in",
         [](const TempFolder& f, const TempFolder& e) {
             write_file(e / "new.txt", "b.mid");
             std::rename((e / "new.txt").c_str(), (f / kWatched).c_str());
         },
         1},
        {"another file written", [](const TempFolder& f, const TempFolder&) { write_file(f / "other.txt", "x"); }, 0},
        {"the file removed", [](const TempFolder& f, const TempFolder&) { std::remove((f / kWatched).c_str()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told = 0;
        c.act(folder, elsewhere);
        // After an act that says nothing, the file is written: its notice comes after the act's
        // own, so once it is told the act's notice (had there been one) was taken too.
        if (c.tells == 0) write_file(folder / kWatched, "last.mid");
        ASSERT_TRUE(wait_until([&] { return told >= 1; }, std::chrono::milliseconds(1)));
        EXPECT_EQ(told, 1);
    }
    watch.stop();
    EXPECT_FALSE(watch.watching());
    const int stopped_at = told;
    write_file(folder / kWatched, "after.mid");
    EXPECT_EQ(told, stopped_at);
}

// More notices than the system keeps for a watch not read meanwhile: the surplus is lost, the
// file's own among them perhaps, and the system says only that some were lost. The watch then
// says its file may have changed, so that its owner looks.
TEST(FileWatch, WhenTheSystemLostNoticesItSaysTheFileMayHaveChanged)
{
    TempFolder folder;
    std::atomic<int> told{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FileWatch watch;
    // The owner's first answer keeps the watch from reading while the notices pile up.
    ASSERT_TRUE(watch.start(folder.path(), kWatched, [&] {
        told++;
        released.wait();
    }));
    write_file(folder / kWatched, "first.mid");
    ASSERT_TRUE(wait_until([&] { return told >= 1; }, std::chrono::milliseconds(1)));
    long kept = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> kept;
    // Two other files in turn (the system merges a notice with the same one just before it).
    const std::string others[] = {folder / "a.txt", folder / "b.txt"};
    for (long i = 0; i <= kept; i++) ::close(::open(others[i % 2].c_str(), O_WRONLY | O_CREAT, 0644));
    write_file(folder / kWatched, "second.mid");  // its notice finds no room
    release.set_value();
    EXPECT_TRUE(wait_until([&] { return told >= 2; }, std::chrono::milliseconds(1)));
    watch.stop();
}

TEST(FileWatch, AFolderThatDoesNotExistCannotBeWatched)
{
    TempFolder folder;
    FileWatch watch;
    EXPECT_FALSE(watch.start(folder / "absent", kWatched, [] {}));
    EXPECT_FALSE(watch.watching());
}
