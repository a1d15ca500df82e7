// The names typed in a file dialog: bare names, paths inside the folder, from the root and from
// the home folder, with "." and ".."; and what Return does with each.
#include "framework/TypedPath.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedPath, NamesAndPathsAreTakenFromTheFolderTheRootOrHome)
{
    // A backslash separates like a slash, and blanks alone give an empty path, not the folder
    // itself. Climbing stops at the root: four ".." from /data/scores, two levels deep, still give
    // "/". In "./a/./b/../c.bcc" each "." vanishes and ".." removes b, which leaves a/c.bcc.
    const struct {
        const char* typed;
        const char* path;
    } cases[] = {
        {"Menuet.bcc", "/data/scores/Menuet.bcc"},
        {"Valses/Menuet.bcc", "/data/scores/Valses/Menuet.bcc"},
        {"Valses\\Menuet.bcc", "/data/scores/Valses/Menuet.bcc"},
        {"/tmp/x.mid", "/tmp/x.mid"},
        {"/tmp//y/", "/tmp/y"},
        {"~", "/home/anne"},
        {"~/Partitions", "/home/anne/Partitions"},
        {"~anne", "/data/scores/~anne"},  // another user's home is not looked up
        {"..", "/data"},
        {"../../../..", "/"},
        {"./a/./b/../c.bcc", "/data/scores/a/c.bcc"},
        {"/", "/"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(typed_path("/data/scores", c.typed, "/home/anne"), c.path) << c.typed;
}

// What is on the disk is passed in as flags, so no files are needed here.
TEST(TypedPath, ReturnOpensAFolderChoosesAFileOrSaysWhatIsMissing)
{
    // With nothing typed the other flags do not matter. An existing folder is opened, even when
    // saving. Otherwise opening depends on the file alone, while saving a new file needs its
    // parent folder.
    const struct {
        bool typed, save, exists, is_folder, parent_is_folder;
        TypedAction action;
    } cases[] = {
        {false, false, false, false, true, TypedAction::Nothing},
        {true, false, true, true, true, TypedAction::OpenFolder},
        {true, true, true, true, true, TypedAction::OpenFolder},
        {true, false, true, false, true, TypedAction::Choose},
        {true, false, false, false, true, TypedAction::SayMissingFile},
        {true, false, false, false, false, TypedAction::SayMissingFile},
        {true, true, false, false, true, TypedAction::Choose},  // a new file
        {true, true, true, false, true, TypedAction::Choose},  // replaced (the caller asks)
        {true, true, false, false, false, TypedAction::SayMissingFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typed_action(c.typed, c.save, c.exists, c.is_folder, c.parent_is_folder), c.action)
            << c.typed << c.save << c.exists << c.is_folder << c.parent_is_folder;
}

// typed_path gives an empty path for both "" and "  "; this check tells them apart, since an empty
// field does not count as blanks.
TEST(TypedPath, OnlyANameOfBlanksIsSaidToNameNoFile)
{
    const struct {
        const char* typed;
        bool only_blanks;
    } cases[] = {
        {"", false}, {" ", true}, {"   ", true}, {" \t ", true}, {" Valse ", false}, {"a", false},
    };
    // The quotes make blanks and tabs visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(typed_only_blanks(c.typed), c.only_blanks) << '"' << c.typed << '"';
}

}  // namespace
