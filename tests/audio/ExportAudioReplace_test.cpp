// The file "Exporter en AUDIO..." writes, as its save dialog gives it: a WAV file already there
// under that name is replaced only when the user says so, with the question the save and the
// MIDI export ask; a name that no file has yet is taken without a question.
#include "app/ShellFixture.h"

#include "audio/ExportAudio.h"

#include <filesystem>
#include <string>

namespace {

class ExportAudioFile : public ShellFixture {};

}  // namespace

TEST_F(ExportAudioFile, TheScoresWholeNameIsProposed)
{
    const struct {
        const char* score;
        const char* proposed;
    } cases[] = {
        {"Op. 2/3 AC/DC", "Op. 2_3 AC_DC"},
        {"Blues\\Rock", "Blues_Rock"},
        {"Sonate op.2", "Sonate op.2"},
    };
    for (const auto& c : cases) {
        chosen.clear();
        dialogs.clear();
        EXPECT_EQ(ask_export_file(c.score), std::string()) << "cancelled";
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].proposed, c.proposed) << c.score;
    }
}

TEST_F(ExportAudioFile, AFileAlreadyThereIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::string kept = "what was there";
    const struct {
        const char* what;
        const char* typed;  // the name typed in the save dialog, empty to cancel
        bool there;  // a file "Chanson.wav" is there before
        short answer;  // the question's answer
        bool asked;
        bool taken;  // the export writes "Chanson.wav"
    } cases[] = {
        {"a new name", "Chanson", false, 1, false, true},
        {"a file there, replaced", "Chanson", true, 1, true, true},
        {"a file there, kept", "Chanson", true, 0, true, false},
        {"a file there, its extension typed, kept", "Chanson.wav", true, 0, true, false},
        {"the dialog cancelled", "", true, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wav = data + "/Chanson.wav";
        std::filesystem::remove(wav);
        if (c.there) write(wav, kept);
        chosen = c.typed[0] ? data + "/" + c.typed : std::string();
        yes = c.answer;
        boxes.clear();
        const std::string path = ask_export_file("Chanson");
        EXPECT_EQ(path, c.taken ? wav : std::string());
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(boxes[0].find("Ce fichier existe d\xE9j\xE0."), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find("Voulez-vous le remplacer ?"), std::string::npos) << boxes[0];
        }
        if (c.there) {
            EXPECT_EQ(bytes(wav), kept) << "nothing is written before the export starts";
        }
    }
}

// A file the user made read-only stays as it is: once the user says to replace it, a box says
// why the export does not write it, and no export starts.
TEST_F(ExportAudioFile, AReadOnlyFileIsNotReplaced)
{
    const std::string kept = "what was there";
    const struct {
        const char* what;
        std::filesystem::perms perms;
        bool taken;
    } cases[] = {
        {"a private file", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, true},
        {"a read-only file", std::filesystem::perms::owner_read | std::filesystem::perms::group_read, false},
        {"a file read-only for everyone", std::filesystem::perms::owner_read, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wav = data + "/Chanson.wav";
        std::filesystem::remove(wav);
        write(wav, kept);
        std::filesystem::permissions(wav, c.perms);
        chosen = data + "/Chanson";
        yes = 1;
        boxes.clear();
        EXPECT_EQ(ask_export_file("Chanson"), c.taken ? wav : std::string());
        ASSERT_EQ(boxes.size(), c.taken ? 1u : 2u);
        if (!c.taken) {
            EXPECT_NE(boxes[1].find("prot\xE9g\xE9 en \xE9"
                                    "criture"),
                      std::string::npos)
                << boxes[1];
        }
        EXPECT_EQ(bytes(wav), kept);
        std::filesystem::permissions(wav, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}
