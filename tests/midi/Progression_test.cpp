// The progress box of long commands: the lines it shows, and a text list that cannot be read.
#include "midi/Progression.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CLabel.h"
#include "framework/CResFile.h"
#include "platform/FileSystem.h"

namespace {

// The program folder of the build as the current directory, where the texts are read.
class ProgressBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::current_directory();
        ASSERT_TRUE(platform::set_current_directory(build_data_dir()));
    }
    void TearDown() override
    {
        free_res_files();
        platform::set_current_directory(previous);
    }
    std::string previous;
};

std::string label_text(short n)
{
    CLabel* l = application->dial_patience ? application->dial_patience->label(n) : nullptr;
    return l ? std::string(l->text.get()) : std::string("<no label>");
}

std::string resource_line(short group, short line)
{
    CString s;
    gr_string("MISC", "MUSIC.RES", group, line, &s);
    return s.get();
}

TEST_F(ProgressBox, ShowsEachLineWithItsCount)
{
    struct Case {
        short which, group, line, current, last;
        std::string expected_prefix;  // empty: the resource's line
    };
    const Case cases[] = {
        {1, 66, 2, 3, 7, ""},
        {2, 65, 24, 120, 2500, ""},
        {2, 65, 24, 121, 2500, ""},
        // Another text on a line that showed counts, with a shorter count, then a longer one.
        {2, 66, 2, 9, 10, ""},
        {2, 66, 2, 10, 10, ""},
        // A list that is not in the file leaves only the count.
        {1, 9999, 1, 4, 9, " "},
    };
    Progression progress(10, 0, 66, 12);
    ASSERT_NE(application->dial_patience, nullptr);
    ASSERT_FALSE(resource_line(66, 2).empty()) << "the texts are read from the program folder";
    for (const Case& c : cases) {
        progress.ligne(c.which, c.group, c.line, c.current, c.last);
        std::string prefix = c.expected_prefix.empty() ? resource_line(c.group, c.line) + " " : c.expected_prefix;
        EXPECT_EQ(label_text(c.which), prefix + std::to_string(c.current) + " / " + std::to_string(c.last))
            << c.group << "/" << c.line;
    }
    progress.ligne_seule(66, 2);
    EXPECT_EQ(label_text(1), resource_line(66, 2));
    progress.fin();
    EXPECT_EQ(application->dial_patience, nullptr);
}

// A list that cannot be read is said once a run: not once a line, nor once a job (an export
// opens a box a file, a test of many files many boxes).
TEST_F(ProgressBox, SaysAMissingTextListOncePerRun)
{
    application->missing_resources = MissingResources();
    testing::internal::CaptureStderr();
    for (int job = 1; job <= 3; job++) {
        Progression progress(10, 0, 66, 12);
        for (short k = 1; k <= 500; k++) {
            progress.ligne(2, 9998, 1, k, 500);
            progress.ligne(1, 9998, 2, k, 500);
        }
        EXPECT_EQ(label_text(2), " 500 / 500") << "job " << job;
    }
    std::string said = testing::internal::GetCapturedStderr();
    size_t times = 0;
    for (size_t at = said.find("9998"); at != std::string::npos; at = said.find("9998", at + 1)) times++;
    EXPECT_EQ(times, 1u) << said;
    EXPECT_EQ(said, missing_string_list_line("MUSIC.RES", 9998));
}

}  // namespace
