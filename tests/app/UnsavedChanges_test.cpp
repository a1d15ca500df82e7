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

// The note and the terminal's line are UTF-8 throughout, as the system reads them: the name is
// converted from the program's code page, like the path that the system already names so. A
// note left by an earlier version, its name in the program's code page, still reads back.
TEST(UnsavedChanges, TheNoteAndTheTerminalSpeakUtf8)
{
    const std::string name = "Chanson d'\xE9t\xE9 \xE0 No\xEBl";
    const std::string name_utf8 = "Chanson d'\xC3\xA9t\xC3\xA9 \xC3\xA0 No\xC3\xABl";
    const std::string path = "/home/anne/Mes compositions/" + name_utf8 + ".bcc";
    RecoveryNote note;
    note.path = path;
    note.name = name;
    EXPECT_EQ(recovery_note_text(note), "Brindlecot unsaved changes 1\n" + path + "\n" + name_utf8 + "\n0 0 0 0 0 0\n");
    RecoveryNote back;
    ASSERT_TRUE(read_recovery_note(recovery_note_text(note), &back));
    EXPECT_EQ(back.name, name);
    EXPECT_EQ(back.path, path);
    ASSERT_TRUE(read_recovery_note("Brindlecot unsaved changes 1\n" + path + "\n" + name + "\n0 0 0 0 0 0\n", &back));
    EXPECT_EQ(back.name, name) << "an earlier note";
    // A byte the code page leaves undefined is written as the '?' it reads back as: a note read
    // and written again is the same note.
    note.name = "Valse \x8D";
    ASSERT_TRUE(read_recovery_note(recovery_note_text(note), &back));
    EXPECT_EQ(recovery_note_text(back), recovery_note_text(note));

    EXPECT_EQ(changes_kept_line(name, "/home/anne/.config/brindlecot/Recovery.bcc"),
              "brindlecot: the unsaved changes of \"" + name_utf8 +
                  "\" are kept in /home/anne/.config/brindlecot/Recovery.bcc\n");
    EXPECT_EQ(changes_unkept_line(name),
              "brindlecot: the unsaved changes of \"" + name_utf8 + "\" could not be kept\n");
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
