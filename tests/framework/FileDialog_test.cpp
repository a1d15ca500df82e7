#include "framework/FileDialog.h"
#include "support/TestPaths.h"

#include "framework/ModalWindow.h"
#include "framework/ProgramFiles.h"

#include "platform/FileSystem.h"
#include "platform/HeadlessBackend.h"
#include "platform/Surface.h"
#include "platform/TempFolder.h"
#include "platform/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "TimerProbe.h"

using namespace platform;

namespace {

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        data_dir = static_cast<char*>(std::calloc(dir_buffer_size, 1));
        std::strcpy(data_dir, folder.path().c_str());
        std::ofstream(folder / "Valse.bcc") << "x";
        std::ofstream(folder / "Blues.bcc") << "x";
        std::ofstream(folder / "notes.txt") << "x";
        make_directory(folder / "Mes compositions");
        fd.prompt.set("Ouvrir une partition");
        fd.ext[1].set(".bcc");
        fd.ext[2].set(".mid");
        fd.name.set("old");
        fd.path.set("old path");
    }
    void TearDown() override
    {
        set_file_dialog_responder(nullptr);
        quit_main_dir();
    }
    TempFolder folder;
    File_dialog_struct fd;
};

TEST_F(FileDialogs, PatternsTakeWholeExtensionsAndStopAtTheFirstEmptyOrShortOne)
{
    const struct {
        const char* ext[4];
        std::vector<std::string> patterns;
    } cases[] = {
        {{".bcc", ".mid", ".rmi", ".DEM"}, {"*.bcc", "*.mid", "*.rmi", "*.DEM"}},
        {{".bcc", "", ".mid", ""}, {"*.bcc"}},
        {{".bc", ".mid", "", ""}, {"*.bc"}},
        {{".bccx", "", "", ""}, {"*.bccx"}},
        {{".mid", ".rmi", ".kar", ".midi"}, {"*.mid", "*.rmi", "*.kar", "*.midi"}},
        {{"", ".mid", "", ""}, {}},
    };
    for (const auto& c : cases) {
        CString ext[5];
        for (int i = 0; i < 4; ++i) ext[i + 1].set(c.ext[i]);
        EXPECT_EQ(file_dialog_patterns(ext), c.patterns);
    }
}

TEST_F(FileDialogs, ProposedNamesAreTheDocumentsWithTheExtensionAsked)
{
    const struct {
        const char* name;
        const char* extension;
        const char* proposed;
    } cases[] = {
        {"Au clair de la lune.bcc", ".mid", "Au clair de la lune.mid"},
        {"Chanson.MID", ".mid", "Chanson.mid"},
        {"Chanson.midi", ".pdf", "Chanson.pdf"},
        {"lune", ".mid", "lune.mid"},
        {"v1.2 finale", ".mid", "v1.2 finale.mid"},
        // A dot inside the score's own name is no extension.
        {"Sonate op.2", ".mid", "Sonate op.2.mid"},
        {"Valse op.64", ".pdf", "Valse op.64.pdf"},
        {"Take.five", ".mid", "Take.five.mid"},
        {"Chanson.Kar", ".mid", "Chanson.mid"},
        {"Chanson.wav", ".pdf", "Chanson.pdf"},
        {"a/b\\c", ".mid", "a_b_c.mid"},
        {".bcc", ".mid", ".bcc.mid"},
        {" ", ".mid", "Partition.mid"},
        {nullptr, ".pdf", "Partition.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposed_file_name(c.name, c.extension), c.proposed) << (c.name ? c.name : "null");
}

TEST_F(FileDialogs, ResponderAnswersBothDialogs)
{
    FileDialogRequest asked;
    set_file_dialog_responder([&](FileDialogRequest& r) {
        asked = r;
        r.chosen = folder.path() + "\\Valse.bcc";
        return true;
    });
    ASSERT_EQ(open_file_dialog(&fd), 1);
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.directory, folder.path());
    EXPECT_EQ(asked.title, "Ouvrir une partition");
    EXPECT_EQ(asked.proposed, "old path");
    EXPECT_EQ(asked.patterns, (std::vector<std::string>{"*.bcc", "*.mid"}));
    EXPECT_STREQ(fd.name.get(), "Valse.bcc");
    EXPECT_EQ(std::string(fd.path.get()), folder.path() + "\\Valse.bcc");

    set_file_dialog_responder([&](FileDialogRequest& r) {
        asked = r;
        r.chosen = folder.path() + "\\Mes compositions\\Nouvelle.bcc";
        return true;
    });
    ASSERT_EQ(save_file_dialog(&fd, (folder / "Mes compositions").c_str()), 1);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.directory, folder / "Mes compositions");
    EXPECT_STREQ(fd.name.get(), "Nouvelle.bcc");
    // Opening a file that is not there is not a choice.
    EXPECT_EQ(open_file_dialog(&fd), 0);
    EXPECT_STREQ(fd.name.get(), "Nouvelle.bcc");
}

TEST_F(FileDialogs, CancelLeavesTheRecordAlone)
{
    set_file_dialog_responder([](FileDialogRequest& r) {
        r.chosen = "/somewhere/x.bcc";
        return false;
    });
    EXPECT_EQ(save_file_dialog(&fd, folder.path().c_str()), 0);
    EXPECT_STREQ(fd.name.get(), "old");
    EXPECT_STREQ(fd.path.get(), "old path");
    set_file_dialog_responder(nullptr);
    WindowManager wm(std::make_unique<HeadlessBackend>());
    EXPECT_EQ(open_file_dialog(&fd), 0);  // no display: nobody to ask
}

class ListDialog : public FileDialogs {
protected:
    void SetUp() override
    {
        FileDialogs::SetUp();
        wm = std::make_unique<WindowManager>(std::make_unique<HeadlessBackend>(Point{640, 480}));
        request.directory = folder.path();
        request.patterns = {"*.bcc"};
        request.title = "Enregistrer la partition";
    }
    void snapshot(const char* name)
    {
        std::vector<uint32_t> pixels(640 * 480);
        const PixelBuffer screen{640, 480, 640 * 4, pixels.data()};
        wm->compose(screen, {0, 0, 640, 480});
        std::unique_ptr<Surface> s = Surface::over_pixels(pixels.data(), 640, 480, 640 * 4);
        std::filesystem::create_directories(test_output_dir());
        EXPECT_TRUE(s->write_png(std::string(test_output_dir()) + "/" + name));
    }
    std::unique_ptr<WindowManager> wm;
    FileDialogRequest request;
};

TEST_F(ListDialog, TypedNameIsSavedInTheFolder)
{
    request.save = true;
    request.proposed = "Sans titre.bcc";
    for (int i = 0; i < 14; ++i) wm->inject_key(KeyBackspace, true), wm->inject_key(KeyBackspace, false);
    wm->inject_text("Menuet.bcc");
    wm->inject_key(KeyReturn, true);
    ASSERT_TRUE(run_file_list_dialog(request));
    EXPECT_EQ(request.chosen, folder.path() + "/Menuet.bcc");
    EXPECT_EQ(wm->top_level_windows().size(), 0u);
}

// Tab and Shift+Tab go from the name to the buttons and back; Return presses the button the
// keyboard is on, and saves the name typed when it is on the name. Space presses the button the
// keyboard is on too, and types nothing into the name (an Escape follows it, which a dialog
// still open takes).
TEST_F(ListDialog, ReturnOrSpacePressesTheButtonTabLeftTheKeyboardOn)
{
    struct Case {
        const char* name;
        int tabs;
        bool shift;
        Key press;
        bool saved;
    };
    const Case cases[] = {
        {"on the name", 0, false, KeyReturn, true},
        {"one Tab: on Enregistrer", 1, false, KeyReturn, true},
        {"two Tabs: on Annuler", 2, false, KeyReturn, false},
        {"three Tabs: back on the name", 3, false, KeyReturn, true},
        {"Shift+Tab: on Annuler", 1, true, KeyReturn, false},
        {"Shift+Tab twice: on Enregistrer", 2, true, KeyReturn, true},
        {"Space on Enregistrer", 1, false, KeySpace, true},
        {"Space on Annuler", 2, false, KeySpace, false},
        {"Shift+Tab twice, Space: on Enregistrer", 2, true, KeySpace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request.save = true;
        request.proposed = "Menuet.bcc";
        request.chosen.clear();
        if (c.shift) wm->inject_key(KeyShift, true);
        for (int i = 0; i < c.tabs; ++i) wm->inject_key(KeyTab, true), wm->inject_key(KeyTab, false);
        if (c.shift) wm->inject_key(KeyShift, false);
        wm->inject_key(c.press, true);
        wm->inject_key(c.press, false);
        wm->inject_key(KeyEscape, true);
        EXPECT_EQ(run_file_list_dialog(request), c.saved);
        if (c.saved) {
            EXPECT_EQ(request.chosen, folder.path() + "/Menuet.bcc");
        }
        EXPECT_EQ(wm->top_level_windows().size(), 0u);
        Message left;
        while (wm->peek_message(left, true)) {}
    }
}

TEST(FootFocus, TabGoesFromTheFieldToTheButtonsAndBack)
{
    struct Case {
        FootButton at;
        bool back;
        FootButton next;
    };
    const Case cases[] = {
        {FootButton::None, false, FootButton::Confirm},  {FootButton::Confirm, false, FootButton::Cancel},
        {FootButton::Cancel, false, FootButton::None},   {FootButton::None, true, FootButton::Cancel},
        {FootButton::Cancel, true, FootButton::Confirm}, {FootButton::Confirm, true, FootButton::None},
    };
    for (const Case& c : cases) EXPECT_EQ(next_foot_focus(c.at, c.back), c.next) << (int)c.at << " " << c.back;
}

TEST(FootFocus, ReturnAndSpacePressTheButtonTheKeyboardIsOn)
{
    struct Case {
        Key key;
        FootButton at;
        FootButton pressed;
    };
    const Case cases[] = {
        {KeyReturn, FootButton::None, FootButton::Confirm},   {KeyReturn, FootButton::Confirm, FootButton::Confirm},
        {KeyReturn, FootButton::Cancel, FootButton::Cancel},  {KeySpace, FootButton::None, FootButton::None},
        {KeySpace, FootButton::Confirm, FootButton::Confirm}, {KeySpace, FootButton::Cancel, FootButton::Cancel},
        {KeyTab, FootButton::Confirm, FootButton::None},      {KeyA, FootButton::Cancel, FootButton::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foot_button_pressed(c.key, c.at), c.pressed) << c.key << " " << static_cast<int>(c.at);
}

TEST_F(ListDialog, AProposedNameIsReplacedByWhatIsTyped)
{
    // The proposed name stands selected: typing replaces it, Backspace erases it whole and then
    // one character at a time; Return alone takes it as proposed. Ctrl+A selects the whole name
    // again, for the same.
    struct Case {
        const char* keys;  // '\b' for Backspace, '\1' for Ctrl+A
        const char* chosen;
    };
    for (const Case& c : {Case{"melo", "melo"}, Case{"\bAir", "Air"}, Case{"Airs\b", "Air"}, Case{"", "Chanson.mid"},
                          Case{"Air\1Bal", "Bal"}, Case{"Air\1\bBal", "Bal"}, Case{"\1Bal", "Bal"},
                          Case{"\b\1Bal", "Bal"}, Case{"Air\1", "Air"}}) {
        request.save = true;
        request.proposed = "Chanson.mid";
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '\b') {
                wm->inject_key(KeyBackspace, true);
                wm->inject_key(KeyBackspace, false);
            } else if (*k == '\1') {
                wm->inject_key(KeyControl, true);
                wm->inject_key(KeyA, true);
                wm->inject_key(KeyA, false);
                wm->inject_key(KeyControl, false);
            } else {
                wm->inject_text(std::string(1, *k));
            }
        }
        wm->inject_key(KeyReturn, true);
        ASSERT_TRUE(run_file_list_dialog(request)) << c.keys;
        EXPECT_EQ(request.chosen, folder.path() + "/" + c.chosen) << c.keys;
    }
}

TEST_F(ListDialog, TheFolderLineShowsTheFolderAsTheSystemNamesIt)
{
    // The program composes folders with backslashes and any letter case; the dialog shows and
    // answers the folder with one separator, spelled as on disk.
    request.directory = folder.path() + "\\MES COMPOSITIONS\\";
    request.save = true;
    request.proposed = "Nocturne.bcc";
    const WindowId probe = create_probe_window(*wm);
    wm->set_timer(probe, 1, 50);
    g_on_timer = [&] {
        snapshot("file_dialog_save_folder.png");
        wm->inject_key(KeyReturn, true);
    };
    ASSERT_TRUE(run_file_list_dialog(request));
    g_on_timer = nullptr;
    EXPECT_EQ(request.chosen, folder.path() + "/Mes compositions/Nocturne.bcc");
}

// A name typed longer than its field shows its end, the caret after it, inside the field: the
// start of the name gives way, and nothing is drawn past the field.
TEST_F(ListDialog, ALongTypedNameShowsItsEndAndTheCaretInsideTheField)
{
    request.save = true;
    request.proposed = "Air.bcc";
    const std::string typed = "Variations sur un theme populaire pour piano a quatre mains, deuxieme version.bcc";
    wm->inject_key(KeyBackspace, true);  // the proposed name goes whole
    wm->inject_key(KeyBackspace, false);
    wm->inject_text(typed);
    const WindowId probe = create_probe_window(*wm);
    wm->set_timer(probe, 1, 50);
    int32_t width = 0, rightmost_ink = -1;
    g_on_timer = [&] {
        const WindowId dialog = wm->active_window();
        const PixelBuffer p = wm->pixels(dialog);
        width = p.width;
        for (int32_t y = 24; y < 38; y++)
            for (int32_t x = 0; x < p.width; x++) {
                const uint32_t c = p.row(y)[x];
                if (std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}) < 0x40)
                    rightmost_ink = std::max(rightmost_ink, x);
            }
        snapshot("file_dialog_long_name.png");
        wm->inject_key(KeyReturn, true);
    };
    ASSERT_TRUE(run_file_list_dialog(request));
    g_on_timer = nullptr;
    EXPECT_EQ(request.chosen, folder.path() + "/" + typed) << "the whole name is kept";
    ASSERT_GT(width, 100);
    const int32_t field_right = width - 8;
    EXPECT_LT(rightmost_ink, field_right) << "nothing drawn past the field";
    EXPECT_GT(rightmost_ink, field_right - 12) << "the end of the name and the caret reach the field's end";
}

TEST(TypedNameStart, TheEndOfTheNameFitsTheRoom)
{
    const auto seven_each = [](const std::string& t) { return static_cast<int32_t>(t.size()) * 7; };
    const struct {
        const char* name;
        int32_t room;
        size_t start;
    } cases[] = {
        {"Air.bcc", 100, 0},  // fits whole
        {"Air.bcc", 49, 0},  // just fits
        {"Air.bcc", 48, 1},  // one character gives way
        {"Menuet en sol.bcc", 70, 7},  // the last ten characters
        {"Air", 0, 3},  // no room: nothing shown
        {"", 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typed_name_start(c.name, c.room, seven_each), c.start) << c.name << " in " << c.room;
}

TEST(LineNamingPath, ThePathGivesWayAndTheWordsAroundItStay)
{
    const auto seven_each = [](const std::string& t) { return static_cast<int32_t>(t.size()) * 7; };
    const struct {
        const char* path;
        int32_t room;
        const char* line;
    } cases[] = {
        {"/home/anne/Rock n", 7 * 25, "<< /home/anne/Rock n >> !"},  // fits whole
        {"/home/anne/Rock n", 7 * 24, "<< \x85/anne/Rock n >> !"},  // the first folder goes
        {"/home/anne/Rock n", 7 * 18, "<< \x85/Rock n >> !"},  // all the folders go
        {"/home/anne/Rock n", 7 * 13,
         "<< \x85"
         "ck n >> !"},  // then the start of the name
        {"Absente.bcc", 7 * 13, "<< \x85.bcc >> !"},  // a bare name
    };
    for (const auto& c : cases)
        EXPECT_EQ(line_naming_path("<< ", c.path, " >> !", c.room, seven_each), c.line) << c.path << " in " << c.room;
}

// Saving into a folder that is not there, the red line that says so ends inside the dialog,
// however long the folder's path: it gives up its first folders.
TEST_F(ListDialog, AMissingFolderIsSaidInsideTheDialog)
{
    request.save = true;
    request.directory = folder / "Mes compositions";
    const WindowId probe = create_probe_window(*wm);
    wm->set_timer(probe, 1, 50);
    int32_t width = 0, leftmost_red = -1, rightmost_red = -1;
    bool said = false;
    g_on_timer = [&] {
        const WindowId dialog = wm->active_window();
        const PixelBuffer p = wm->pixels(dialog);
        width = p.width;
        for (int32_t y = p.height - 62; y < p.height - 40; y++)
            for (int32_t x = 0; x < p.width; x++) {
                const uint32_t c = p.row(y)[x];
                if (((c >> 16) & 0xFF) > 0x80 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60) {
                    rightmost_red = std::max(rightmost_red, x);
                    leftmost_red = leftmost_red < 0 ? x : leftmost_red;
                }
            }
        snapshot("file_dialog_missing_folder.png");
        said = true;
        wm->inject_key(KeyEscape, true);
    };
    wm->inject_text("Une chanson pour la rentree des classes/Rock n/roll");
    wm->inject_key(KeyReturn, true);
    EXPECT_FALSE(run_file_list_dialog(request));
    g_on_timer = nullptr;
    ASSERT_TRUE(said);
    ASSERT_GT(width, 100);
    EXPECT_GE(leftmost_red, 0) << "the line is there";
    EXPECT_LT(rightmost_red, width - 8) << "it ends before the dialog's margin";
}

// Return on a name of blanks, saving or opening, says in red that it names no file; the dialog
// stays up for another name.
TEST_F(ListDialog, ANameOfBlanksIsSaidInsideTheDialog)
{
    const WindowId probe = create_probe_window(*wm);
    for (const bool save : {true, false}) {
        request.save = save;
        request.proposed.clear();
        wm->set_timer(probe, 1, 50);
        int32_t red = 0;
        bool looked = false;
        g_on_timer = [&] {
            const PixelBuffer p = wm->pixels(wm->active_window());
            for (int32_t y = p.height - 62; y < p.height - 40; y++)
                for (int32_t x = 0; x < p.width; x++) {
                    const uint32_t c = p.row(y)[x];
                    red += ((c >> 16) & 0xFF) > 0x80 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
                }
            snapshot(save ? "file_dialog_blank_name_save.png" : "file_dialog_blank_name_open.png");
            looked = true;
            wm->inject_key(KeyEscape, true);
        };
        wm->inject_text("   ");
        wm->inject_key(KeyReturn, true);
        EXPECT_FALSE(run_file_list_dialog(request)) << save;
        g_on_timer = nullptr;
        ASSERT_TRUE(looked) << save;
        EXPECT_GT(red, 0) << "the line is there, saving " << save;
    }
}

TEST_F(ListDialog, ListShowsFoldersThenMatchingFiles)
{
    // While the dialog is up, a timer of another window keeps a picture of it and presses
    // Return on "Blues.bcc", three lines down past ".." and "[Mes compositions]".
    const WindowId probe = create_probe_window(*wm);
    wm->set_timer(probe, 1, 50);
    for (Key k : {KeyDown, KeyDown, KeyDown}) wm->inject_key(k, true), wm->inject_key(k, false);
    g_on_timer = [&] {
        snapshot("file_dialog.png");
        wm->inject_key(KeyReturn, true);
    };
    request.save = false;
    ASSERT_TRUE(run_file_list_dialog(request));
    g_on_timer = nullptr;
    EXPECT_EQ(request.chosen, folder.path() + "/Blues.bcc");

    // An unknown name cannot be opened, so Return does nothing there; Escape cancels.
    wm->inject_text("Inconnu.bcc");
    wm->inject_key(KeyReturn, true);
    wm->inject_key(KeyEscape, true);
    request.chosen.clear();
    EXPECT_FALSE(run_file_list_dialog(request));
    EXPECT_TRUE(request.chosen.empty());
}

// Files written by earlier versions with an upper-case extension are listed by a lower-case one.
TEST_F(ListDialog, ExtensionsAreMatchedInAnyLetterCase)
{
    std::ofstream(folder / "Ancien.MID") << "x";
    request.patterns = {"*.mid"};
    request.save = false;
    for (Key k : {KeyDown, KeyDown, KeyDown}) wm->inject_key(k, true), wm->inject_key(k, false);
    wm->inject_key(KeyReturn, true);
    ASSERT_TRUE(run_file_list_dialog(request));
    EXPECT_EQ(request.chosen, folder.path() + "/Ancien.MID");
}

// A path is typed: a folder and Return opens it, a missing file is said in the dialog (its
// picture is kept), and a path from the root is saved where it says.
TEST_F(ListDialog, TypedPathsOpenFoldersAndMissingFilesAreSaid)
{
    make_directory(folder / "Mes compositions/Valses");
    std::ofstream(folder / "Mes compositions/Valses/Lente.bcc") << "x";
    const WindowId probe = create_probe_window(*wm);
    wm->set_timer(probe, 1, 50);
    int step = 0;
    bool shot = false;
    g_on_timer = [&] {
        switch (step++) {
        case 0:
            wm->inject_text("Mes compositions/Valses");
            wm->inject_key(KeyReturn, true);  // the folder opens
            wm->inject_text("Absente.bcc");
            wm->inject_key(KeyReturn, true);  // said missing
            wm->set_timer(probe, 1, 50);  // the probe's timers fire once: the next step
            break;
        case 1:
            snapshot("file_dialog_missing_file.png");
            shot = true;
            for (int i = 0; i < 11; ++i) wm->inject_key(KeyBackspace, true), wm->inject_key(KeyBackspace, false);
            wm->inject_text("Lente.bcc");
            wm->inject_key(KeyReturn, true);
            break;
        default: break;
        }
    };
    request.save = false;
    ASSERT_TRUE(run_file_list_dialog(request));
    g_on_timer = nullptr;
    EXPECT_TRUE(shot);
    EXPECT_EQ(request.chosen, folder.path() + "/Mes compositions/Valses/Lente.bcc");

    // Saving, a path from the root names the file; a folder that is not there is said.
    request.save = true;
    request.chosen.clear();
    request.proposed.clear();
    wm->inject_text(folder / "Nulle part/Menuet.bcc");
    wm->inject_key(KeyReturn, true);
    for (size_t i = 0; i < (folder / "Nulle part/Menuet.bcc").size(); ++i)
        wm->inject_key(KeyBackspace, true), wm->inject_key(KeyBackspace, false);
    wm->inject_text(folder / "Mes compositions/../Menuet.bcc");
    wm->inject_key(KeyReturn, true);
    ASSERT_TRUE(run_file_list_dialog(request));
    EXPECT_EQ(request.chosen, folder.path() + "/Menuet.bcc");
}

}  // namespace
