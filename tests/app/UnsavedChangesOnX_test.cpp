// Ending the real program from outside on a private X server: SIGTERM or SIGINT while a modal
// box is open (the logo box of the start, a message box, the save dialog) cancels the box and
// ends the program within a few seconds; a score changed and not saved is kept, opens again at
// the next start as it was left, with a notice saying so, and is then saved under a name the
// user gives. The
// screenshots are written for a person to look at.
#include "platform/TempFolder.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "support/OwnApplication.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace unsaved_changes_on_x {

namespace {

constexpr int kPaletteLeft = 704;  // the palettes' column, right of the score
constexpr int kToolsTop = 70;  // the tools' palette, the first of the column
constexpr uint32_t kActiveTitle = platform::kActiveTitleBarColour;  // the title bar of the active window
constexpr int kFrameTitleHeight = 24;  // the frame's own title bar, at the top
// The save question on a screen of 1024 by 768: a point of its title bar, and "Annuler".
constexpr int kQuestionTitleX = 450, kQuestionTitleY = 323;
constexpr int kCancelX = 645, kCancelY = 413;
constexpr uint32_t kNoticeMark = 0xC08000;  // the "!" of a message box that only tells

// The program ended when the test leaves, whatever way it leaves.
struct Running {
    pid_t pid;
    ~Running()
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

class UnsavedChangesOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string step_picture() const override { return kOutput + "/unsaved_changes_step.png"; }

    // Sends `signal` and waits for the program to end: how long it took, and its exit status in
    // `status` (-1 when it did not end by itself within a generous wait, or ended by a signal).
    std::chrono::steady_clock::duration end_with(pid_t pid, int signal, int* status) const
    {
        ::kill(pid, signal);
        return ended_by_itself(pid, status);
    }
    // Waits for the program to end after it was asked to: how long it took, and its status as
    // `end_with` gives it.
    std::chrono::steady_clock::duration ended_by_itself(pid_t pid, int* status) const
    {
        const auto start = std::chrono::steady_clock::now();
        int raw = 0;
        const bool ended = wait_until([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; },
                                      std::chrono::milliseconds(20), kGenerousWait);
        const auto took = std::chrono::steady_clock::now() - start;
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        *status = ended && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return took;
    }

    // How long the program took to end after the signal, in milliseconds: printed, and kept as
    // the test's property `name`, for a person to read. It is no pass mark: under the sanitizers on
    // a machine whose every core is busy, the same end takes from one second to more than ten.
    // What each test checks is that the program ended by itself, with status 0, without anyone
    // answering a box (`end_with`).
    static void report_exit(const char* name, std::chrono::steady_clock::duration took)
    {
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        std::printf("%s: %lld ms\n", name, ms);
        RecordProperty(name, std::to_string(ms));
    }

    // The first staff on the screen and its measures, once there is one (written to `png`).
    bool staff_shown(const std::string& png) const
    {
        return wait_for([&] {
            cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + png);
            if (!image) return false;
            const ScreenStaff staff = first_screen_staff(image, kPaletteLeft - 10);
            cairo_surface_destroy(image);
            return staff.lines.size() == 5 && staff.bars.size() >= 3;
        });
    }

    // "Fichier" and its n-th enabled item.
    void menu_item(int n) const
    {
        ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the menu opens";
        ASSERT_TRUE(menu_down(n));
    }

    // An active title bar below the frame's own: a box is open over the frame (no document
    // window being open).
    bool box_shown() const
    {
        int x = 0, y = 0;
        return first_area_below(take_screenshot(server.display(), kNoPicture), kFrameTitleHeight, &x, &y);
    }
    static bool first_area_below(const ScreenShot& s, int top, int* x, int* y)
    {
        for (int j = top; j < s.height; j++)
            for (int i = 0; i + 20 < s.width; i++)
                if (s.at(i, j) == kActiveTitle && s.at(i + 20, j) == kActiveTitle && s.at(i, j + 8) == kActiveTitle) {
                    *x = i;
                    *y = j;
                    return true;
                }
        return false;
    }

    // A message box that only tells is open: its "!" is on the screen.
    bool notice_shown() const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        for (int j = 0; j < s.height; j++)
            for (int i = 0; i < s.width; i++)
                if (s.at(i, j) == kNoticeMark) return true;
        return false;
    }
    // The notice of kept changes at a start: shown (written to `png`), then closed with Return.
    void close_kept_changes_notice(const std::string& png) const
    {
        ASSERT_TRUE(wait_for([&] { return notice_shown(); })) << "the notice of the kept changes";
        EXPECT_TRUE(settled()) << "the drawing is finished";
        shot(png);
        key("Return");
        ASSERT_TRUE(wait_for([&] { return !notice_shown(); })) << "the notice is closed";
    }

    std::string kept_document() const { return home / "config/brindlecot/Recovery.bcc"; }
    std::string kept_note() const { return home / "config/brindlecot/Recovery.txt"; }
};

// The notes of every measure of the first staff, as the number of notes a measure, "|" between.
std::string notes_by_measure(const std::string& path)
{
    // The reader reports to an application object: one of the test's own while it reads.
    CApplication* previous = application;
    make_own_application();
    Document* d = load_from(path);
    if (!d) {
        free_own_application(previous);
        return "unreadable";
    }
    std::string out;
    Portee* first = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= first->tot_mes; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        int notes = 0;
        for (short i = 1; i <= m->total(); i++) notes += m->get_note_item(i) != nullptr;
        out += (c > 1 ? "|" : "") + std::to_string(notes);
    }
    free_loaded(d);
    free_own_application(previous);
    return out;
}

}  // namespace

TEST_F(UnsavedChangesOnX, TheLogoBoxAndAMessageBoxEndOnASignal)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();

    // The logo box of the start waits for the user; SIGTERM (a session's end) and Ctrl+C on a
    // terminal each end the program.
    for (const auto& [signal, name] : {std::pair<int, const char*>{SIGTERM, "logo_box_sigterm_exit_ms"},
                                       std::pair<int, const char*>{SIGINT, "logo_box_sigint_exit_ms"}}) {
        const pid_t pid = start_program_on_x(home, server.display(), program_dir, {}, true);
        const Running running{pid};
        ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); }));
        EXPECT_TRUE(settled()) << "the drawing is finished";
        shot("unsaved_changes_logo_box.png");
        int status = 0;
        const auto took = end_with(pid, signal, &status);
        EXPECT_EQ(status, 0) << name;
        report_exit(name, took);
    }
    // A score file that cannot be read: the message box saying so is open when SIGTERM comes.
    {
        const std::string damaged = home / "abime.bcc";
        std::ofstream(damaged) << "D927-TW005FR\nstructure(\n";
        const pid_t pid = start_program_on_x(home, server.display(), program_dir, {damaged});
        const Running running{pid};
        ASSERT_TRUE(wait_for([&] { return box_shown(); })) << "the message box";
        EXPECT_TRUE(settled()) << "the drawing is finished";
        shot("unsaved_changes_message_box.png");
        int status = 0;
        const auto took = end_with(pid, SIGTERM, &status);
        EXPECT_EQ(status, 0);
        report_exit("message_box_sigterm_exit_ms", took);
    }
    EXPECT_FALSE(std::filesystem::exists(kept_document())) << "nothing changed, nothing kept";
}

TEST_F(UnsavedChangesOnX, AScoreChangedWhenTheSaveDialogIsOpenIsKeptAndComesBack)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    const Running first_run{pid};
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); }));

    // "Fichier" > "Nouvelle composition libre..." (the fifth enabled item), three quarters typed
    // at the step cursor in its first measure.
    menu_item(5);
    key("Return");
    ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
    ScreenStaff staff;
    ASSERT_TRUE(empty_staff_shown(kOutput + "/unsaved_changes_new.png", kPaletteLeft - 10, &staff))
        << "an empty staff with its measures";
    ASSERT_TRUE(quarters_typed(staff, kPaletteLeft, kToolsTop, 3)) << "three quarters in the first measure";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    shot("unsaved_changes_typed.png");

    // "Enregistrer" (the ninth enabled item, the score being changed) opens the save dialog,
    // which is open when SIGTERM comes.
    menu_item(9);
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    shot("unsaved_changes_save_dialog.png");
    int status = 0;
    const auto took = end_with(pid, SIGTERM, &status);
    EXPECT_EQ(status, 0);
    report_exit("save_dialog_sigterm_exit_ms", took);
    ASSERT_TRUE(std::filesystem::exists(kept_document())) << "the changes are kept";
    std::filesystem::copy_file(kept_document(), kOutput + "/unsaved_changes_kept.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string typed = notes_by_measure(kept_document());
    EXPECT_EQ(typed.substr(0, 2), "3|") << typed;

    // The next start opens the kept score again, changed and unnamed, and says so: "Enregistrer"
    // asks for a name and writes what was typed.
    pid = start_program_on_x(home, server.display(), program_dir, {});
    const Running second_run{pid};
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; }));
    ASSERT_NO_FATAL_FAILURE(close_kept_changes_notice("unsaved_changes_notice.png"));
    ASSERT_TRUE(staff_shown("unsaved_changes_back.png")) << "the kept score is shown";
    EXPECT_TRUE(std::filesystem::exists(kept_document())) << "kept until the user saves";
    EXPECT_TRUE(std::filesystem::exists(kept_note()));

    // Killed before the save, the run leaves the kept score to the next, which shows it again.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = start_program_on_x(home, server.display(), program_dir, {});
    const Running third_run{pid};
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; }));
    ASSERT_NO_FATAL_FAILURE(close_kept_changes_notice("unsaved_changes_notice_again.png"));
    ASSERT_TRUE(staff_shown("unsaved_changes_back_again.png")) << "the kept score is shown again";
    menu_item(9);
    ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the name is asked";
    for (const char* k : {"r", "e", "p", "r", "i", "s"}) key(k);
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "repris.bcc") saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under its name";
    EXPECT_EQ(notes_by_measure(saved), typed);
    EXPECT_FALSE(std::filesystem::exists(kept_document())) << "the save lets the kept score go";
    EXPECT_FALSE(std::filesystem::exists(kept_note()));
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    EXPECT_FALSE(std::filesystem::exists(kept_document())) << "a close after the save keeps nothing";
}

// However the run is ended from outside, a score changed and not saved is kept: Ctrl+C on the
// terminal, the terminal the program was started from being closed (SIGHUP), and the display
// going away (the X server ends, as at the end of a desktop session). Each run ends by itself
// with status 0, and the kept score holds what was typed. The display goes last: the runs before
// need it.
TEST_F(UnsavedChangesOnX, AChangedScoreIsKeptWhateverEndsTheRunFromOutside)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    struct Ending {
        const char* name;
        std::function<void(pid_t)> end;
    };
    const Ending endings[] = {
        {"terminal_ctrl_c", [](pid_t pid) { ::kill(pid, SIGINT); }},
        {"terminal_closed", [](pid_t pid) { ::kill(pid, SIGHUP); }},
        {"display_gone", [&](pid_t) { server.end(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        std::filesystem::remove(kept_document());
        std::filesystem::remove(kept_note());
        const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
        const Running run{pid};
        ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); }));
        menu_item(5);  // "Nouvelle composition libre..."
        key("Return");
        ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
        ScreenStaff staff;
        ASSERT_TRUE(empty_staff_shown(kOutput + "/unsaved_changes_ended_new.png", kPaletteLeft - 10, &staff))
            << "an empty staff with its measures";
        ASSERT_TRUE(quarters_typed(staff, kPaletteLeft, kToolsTop, 3)) << "three quarters in the first measure";
        ending.end(pid);
        int status = 0;
        ended_by_itself(pid, &status);
        EXPECT_EQ(status, 0) << "ended by itself";
        ASSERT_TRUE(std::filesystem::exists(kept_document())) << "the changes are kept";
        EXPECT_TRUE(std::filesystem::exists(kept_note()));
        EXPECT_EQ(notes_by_measure(kept_document()).substr(0, 2), "3|");
    }
}

// Changes kept by a run ended from outside are not passed over by a start that names a file:
// the kept score opens first, a notice says so, and the named file's opening asks whether to
// save it. Cancelled,
// the kept score stays open, still changed, and a new SIGTERM keeps it again: nothing of it is
// lost over the two runs, and its own file is left as it was.
TEST_F(UnsavedChangesOnX, AStartThatNamesAFileAsksAboutTheKeptScoreFirst)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();
    const std::string library = program_dir + "/Biblioth\xC3\xA8que d'origine/";
    const std::string own = home / "Ma valse.bcc", given = home / "Autre.bcc";
    std::filesystem::copy_file(library + "Au clair de la lune.bcc", own);
    std::filesystem::copy_file(library + "Fr\xC3\xA8re Jacques.bcc", given);
    std::filesystem::create_directories(home / "config/brindlecot");
    std::filesystem::copy_file(library + "Jingle Bells.bcc", kept_document());
    std::ofstream(kept_note()) << "Brindlecot unsaved changes 1\n" << own << "\nMa valse\n0 0 0 0 0 0\n";
    const std::string kept_notes = notes_by_measure(kept_document());
    ASSERT_NE(kept_notes, notes_by_measure(own));

    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", given});
    const Running running{pid};
    // The question stands in the middle of the screen, its title bar across it.
    const auto question_shown = [&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        return s.width > kQuestionTitleX + 100 && s.at(kQuestionTitleX, kQuestionTitleY) == kActiveTitle &&
            s.at(kQuestionTitleX + 100, kQuestionTitleY) == kActiveTitle;
    };
    ASSERT_NO_FATAL_FAILURE(close_kept_changes_notice("unsaved_changes_kept_notice.png"));
    ASSERT_TRUE(wait_for(question_shown)) << "the save question of the kept score";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    shot("unsaved_changes_kept_question.png");
    EXPECT_TRUE(std::filesystem::exists(kept_document())) << "kept until the user saves";
    click_at(kCancelX, kCancelY);  // "Annuler"
    ASSERT_TRUE(wait_for([&] { return !question_shown(); })) << "the question is answered";
    ASSERT_TRUE(staff_shown("unsaved_changes_kept_stays.png")) << "the kept score stays open";

    int status = 0;
    const auto took = end_with(pid, SIGTERM, &status);
    EXPECT_EQ(status, 0);
    report_exit("kept_score_sigterm_exit_ms", took);
    ASSERT_TRUE(std::filesystem::exists(kept_document())) << "kept again";
    EXPECT_EQ(notes_by_measure(kept_document()), kept_notes);
    EXPECT_EQ(notes_by_measure(own), notes_by_measure(library + "Au clair de la lune.bcc")) << "its own file as it was";
}

// Changes that cannot be kept at a SIGTERM (the recovery file cannot be written: a folder stands
// in its place) are not lost without a word: a box says so and the program stays open with the
// changed score; a second SIGTERM ends it.
TEST_F(UnsavedChangesOnX, ChangesThatCannotBeKeptAreSaidAndTheProgramStaysOpen)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
    const Running run{pid};
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); }));
    menu_item(5);
    key("Return");
    ASSERT_TRUE(assistant_closed()) << "the assistant over the new composition closes";
    ScreenStaff staff;
    ASSERT_TRUE(empty_staff_shown(kOutput + "/unsaved_changes_unkept_new.png", kPaletteLeft - 10, &staff))
        << "an empty staff with its measures";
    ASSERT_TRUE(quarters_typed(staff, kPaletteLeft, kToolsTop, 3)) << "three quarters in the first measure";
    std::filesystem::create_directories(kept_document());

    ::kill(pid, SIGTERM);
    ASSERT_TRUE(wait_for([&] { return notice_shown(); })) << "the box saying the changes are not kept";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    shot("unsaved_changes_not_kept.png");
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the program stays open";
    key("Return");
    ASSERT_TRUE(wait_for([&] { return !notice_shown(); })) << "the box is closed";
    ASSERT_TRUE(staff_shown("unsaved_changes_unkept_score.png")) << "the changed score is still there";
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the program stays open";

    int status = 0;
    const auto took = end_with(pid, SIGTERM, &status);
    EXPECT_EQ(status, 0);
    report_exit("unkept_second_sigterm_exit_ms", took);
    EXPECT_TRUE(std::filesystem::is_directory(kept_document()));
}

}  // namespace unsaved_changes_on_x
