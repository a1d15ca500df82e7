// Open menus and what comes over them in the real program on a private X server. A dialog opened
// by a shortcut while a menu is open closes the menu first: the dialog shows with no menu over it
// and takes the keys (Escape closes it, not the menu), and once it is gone the screen is as it was
// before the menu opened. A score handed over by a second start while a menu is open closes the
// menu too, and opens with nothing of the menu left over it. The screenshots are written for a
// person to look at.
#include "support/TestPaths.h"
#include "framework/XKeys.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>

namespace menus_under_dialogs_on_x {

namespace {

// The titles of the menu bar under the frame's title bar: "Fichier" and "Options".
constexpr int kFileTitleX = 30, kOptionsTitleX = 150, kBarY = 32;
constexpr uint32_t kBlack = 0x000000;

// The pixels where two screenshots differ.
int differences(const ScreenShot& a, const ScreenShot& b)
{
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int n = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) n += a.rgb[i] != b.rgb[i];
    return n;
}

class MenusUnderDialogsOnX : public ::testing::Test, protected ProgramOnX {
protected:
    pid_t program = 0;
    void TearDown() override { stop_program(program); }
    std::string png(const std::string& name) const { return kOutput + "/menus_under_dialogs_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    ScreenShot shot_as(const std::string& name) const { return take_screenshot(server.display(), png(name)); }
};

TEST_F(MenusUnderDialogsOnX, ADialogOrAHandedOverScoreClosesTheOpenMenuFirst)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    program = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows";
    // The frame is painted: the screen is no longer black, then stays as it is.
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        return s.width > 0 && s.count(kBlack) < s.width * s.height / 2;
    })) << "the frame is drawn";
    ASSERT_TRUE(settled()) << "the drawing is finished";
    const ScreenShot before = shot_as("before");

    // "Options" open, then Ctrl+M, the shortcut of its "Configuration MIDI...": the dialog comes
    // with the menu gone.
    ASSERT_TRUE(menu_opens([&] { click_at(kOptionsTitleX, kBarY); })) << "the Options menu opens";
    const ScreenShot menu = shot_as("menu");
    ASSERT_EQ(open_menus(menu).size(), 1u);
    ASSERT_TRUE(dialog_opens([&] { key("m", true); })) << "the MIDI configuration dialog opens";
    ASSERT_TRUE(settled()) << "the drawing is finished";
    const ScreenShot dialog = shot_as("dialog");
    // (The dialog's own boxes may read as menus: only the menu's place is looked at.)
    EXPECT_TRUE(menu_went(menu, dialog)) << "no menu stays over the dialog";

    // The keys are the dialog's: Escape closes it (a menu left with the keyboard would take it).
    ASSERT_TRUE(dialog_closes([&] { key("Escape"); })) << "Escape closes the dialog";
    ASSERT_TRUE(settled()) << "the drawing is finished";
    const ScreenShot after = shot_as("after");
    EXPECT_EQ(differences(before, after), 0) << "nothing of the menu or the dialog stays";

    // "Fichier" open while a second start hands a score over: the menu closes, the score opens.
    ASSERT_TRUE(menu_opens([&] { click_at(kFileTitleX, kBarY); })) << "the Fichier menu opens";
    const ScreenShot file_menu = shot_as("file_menu");
    const pid_t second = start_program_on_x(home, server.display(), program_dir, {score});
    EXPECT_TRUE(wait_program_exit(second)) << "the second start hands the score over";
    ASSERT_TRUE(wait_for([&] { return staff_shown(kNoPicture); })) << "the score opens";
    ASSERT_TRUE(settled()) << "the drawing is finished";
    const ScreenShot opened = shot_as("handed_over");
    EXPECT_TRUE(open_menus(opened).empty()) << "no menu stays over the score";
    EXPECT_TRUE(menu_went(file_menu, opened)) << "the menu has gone from its place";
}

// Alt+F4 with a dialog up closes the dialog, as Escape does, and leaves the program running with
// the screen as it was; Alt+F4 again, with no dialog up, ends the program.
TEST_F(MenusUnderDialogsOnX, AltF4ClosesTheDialogInFrontThenTheProgram)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    program = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows";
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        return s.width > 0 && s.count(kBlack) < s.width * s.height / 2;
    })) << "the frame is drawn";
    ASSERT_TRUE(settled()) << "the drawing is finished";
    const ScreenShot before = shot_as("alt_f4_before");

    ASSERT_TRUE(dialog_opens([&] { key("m", true); })) << "the MIDI configuration dialog opens";
    ASSERT_TRUE(dialog_closes([&] { send_x_alt_key(server.display(), top_window().id, "F4"); }))
        << "Alt+F4 closes the dialog";
    ASSERT_TRUE(settled()) << "the drawing is finished";
    EXPECT_EQ(differences(before, shot_as("alt_f4_after")), 0) << "the program runs on as before the dialog";

    send_x_alt_key(server.display(), top_window().id, "F4");
    EXPECT_TRUE(wait_program_exit(program)) << "Alt+F4 with no dialog up ends the program";
    program = 0;
}

}  // namespace

}  // namespace menus_under_dialogs_on_x
