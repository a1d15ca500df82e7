// The note kept beside a document whose changes a run ended from outside could not ask about:
// written and read back whole, and refused when any part of it is missing or out of range.
#include "app/UnsavedChanges.h"
#include "framework/UserFiles.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnsavedChanges, TheNoteComesBackAsItWasWritten)
{
    RecoveryNote note;
    note.path = "/home/u/.local/share/brindlecot/Mes compositions/Ma valse (2).bcc";
    note.name = "Ma valse, \"la 2\"";
    note.composition = note.named = 1;
    note.play_along = true;
    RecoveryNote back;
    ASSERT_TRUE(read_recovery_note(recovery_note_text(note), &back));
    EXPECT_EQ(back.path, note.path);
    EXPECT_EQ(back.name, note.name);
    EXPECT_EQ(back.variation, 0);
    EXPECT_EQ(back.composition, 1);
    EXPECT_EQ(back.from_midi, 0);
    EXPECT_EQ(back.named, 1);
    EXPECT_EQ(back.untitled, 0);
    EXPECT_TRUE(back.play_along);
    // A document without a file of its own yet.
    RecoveryNote unnamed;
    unnamed.name = "Nouvelle composition";
    unnamed.untitled = 1;
    ASSERT_TRUE(read_recovery_note(recovery_note_text(unnamed), &back));
    EXPECT_EQ(back.path, "");
    EXPECT_EQ(back.untitled, 1);
    EXPECT_FALSE(back.play_along);
}

// The file that keeps the changes is named as the user reads paths: the program's own '\'
// between the settings folder and the file's name would show in the box that says the changes
// could not be written there.
TEST(UnsavedChanges, TheKeptFileIsNamedWithSlashesInTheBox)
{
    TempFolder folder;
    use_user_folder(folder.path());
    const std::string file = kept_document_file();
    use_user_folder(std::string());
    EXPECT_EQ(file, folder.path() + "/Recovery.bcc");
    EXPECT_NE(unkept_changes_notice("Valse", file).find(folder.path() + "/Recovery.bcc"), std::string::npos);
}

TEST(UnsavedChanges, ADamagedNoteIsRefused)
{
    const std::string header = "Brindlecot unsaved changes 1\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another header", "Brindlecot unsaved changes 2\n/a.bcc\nA\n0 0 0 1 0 0\n"},
        {"cut after the path", header + "/a.bcc\n"},
        {"cut after the name", header + "/a.bcc\nA\n"},
        {"a flag missing", header + "/a.bcc\nA\n0 0 0 1 0\n"},
        {"a flag of 2", header + "/a.bcc\nA\n0 2 0 1 0 0\n"},
        {"a negative flag", header + "/a.bcc\nA\n0 0 -1 1 0 0\n"},
        {"a word for a flag", header + "/a.bcc\nA\n0 0 oui 1 0 0\n"},
        {"more than the flags", header + "/a.bcc\nA\n0 0 0 1 0 0 7\n"},
    };
    for (const auto& c : cases) {
        RecoveryNote note;
        note.name = "untouched";
        EXPECT_FALSE(read_recovery_note(c.text, &note)) << c.what;
        EXPECT_EQ(note.name, "untouched") << c.what;
    }
    RecoveryNote note;
    EXPECT_TRUE(read_recovery_note(header + "/a.bcc\nA\n0 0 0 1 0 0\n", &note)) << "the same, whole";
}

}  // namespace
