// The program's own members: the order of start-up, the close request, the file handed over by
// a second start, and files dropped on the frame window.
#include "ShellFixture.h"

#include "app/MenuCommands.h"
#include "app/OptionFiles.h"
#include "app/UnsavedChanges.h"
#include "app/ViewBrindlecot.h"
#include "app/IdlePace.h"
#include "framework/HandOver.h"
#include "framework/EventDispatch.h"
#include "platform/Menu.h"
#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CScroll.h"
#include "framework/ControlHandlers.h"
#include "editor/Editeur.h"
#include "framework/CUserPanel.h"
#include "framework/UserFiles.h"
#include "midi/MidiFileCapture.h"
#include "midi/SmfBuilder.h"
#include "platform/Cp1252.h"
#include "layout/PageLayout.h"
#include "score/Piste.h"
#include "score/CMeasure.h"
#include "score/DocumentServices.h"
#include "score/ScoreItems.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "layout/ScoreDrawing.h"
#include "tools/ScoreDispatchClefs.h"
#include "support/StaffLines.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <sys/stat.h>

namespace {

std::vector<std::string> g_calls;

using Application = ShellFixture;

// Takes every waiting message; the paints are drawn, so that they do not come back.
void take_messages_painting(platform::Message& m)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    while (wm->peek_message(m, true))
        if (m.kind == platform::MessageKind::Paint) wm->dispatch_message(m);
}

TEST_F(Application, StartUpRunsItsStepsInOrderAndTheCloseRequestSavesTheOptions)
{
#define STEP(field, name) shell_steps.field = [] { g_calls.push_back(name); }
    STEP(load_menu, "menu");
    STEP(init_devices, "joystick");
    STEP(init_music, "music classes");
    STEP(read_settings, "options");
    STEP(probe_tablet, "tablet");
    STEP(show_logo, "logo box");
    STEP(open_first_document, "first document");
    STEP(start_capture, "capture MIDI files");
    STEP(move_user_folders, "move user folders");
    STEP(write_settings, "write options");
    STEP(quit_devices, "release devices");
    STEP(quit_music, "quit music classes");
#undef STEP
    g_calls.clear();
    app_start();
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"menu", "joystick", "music classes", "options", "tablet", "logo box",
                                        "first document", "capture MIDI files", "move user folders"}));
    // A close request cancelled at the save question changes nothing.
    const std::string path = write_score(home / "a.bcc");
    ASSERT_EQ(load_document(path.c_str()), 1);
    doc->modif = 1;
    answer = kAnswerCancel;
    g_calls.clear();
    EXPECT_EQ(app_stop(), 0);
    EXPECT_NE(doc, nullptr);
    EXPECT_TRUE(g_calls.empty());
    answer = kAnswerDontSave;
    EXPECT_EQ(app_stop(), 1);
    EXPECT_EQ(doc, nullptr);
    app_quit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"write options", "release devices", "quit music classes"}));
}

// A close request (a signal) that comes while the start waits on the logo box or on a box of
// the first document's opening ends the start there: nothing more is opened or started, so
// that the program ends at once.
const char* g_quit_at = "";
void record_step(const char* name)
{
    g_calls.push_back(name);
    if (std::strcmp(name, g_quit_at) == 0) platform::WindowManager::current()->post_quit(0);
}

TEST_F(Application, ACloseRequestDuringTheStartEndsItThere)
{
#define STEP(field, name) shell_steps.field = [] { record_step(name); }
    STEP(load_menu, "menu");
    STEP(init_devices, "joystick");
    STEP(init_music, "music classes");
    STEP(read_settings, "options");
    STEP(probe_tablet, "tablet");
    STEP(show_logo, "logo box");
    STEP(open_first_document, "first document");
    STEP(start_capture, "capture MIDI files");
    STEP(move_user_folders, "move user folders");
#undef STEP
    const std::vector<std::string> before_logo{"menu", "joystick", "music classes", "options", "tablet"};
    const struct {
        const char* quit_at;
        std::vector<std::string> after_tablet;
    } cases[] = {
        {"tablet", {}},
        {"logo box", {"logo box"}},
        {"first document", {"logo box", "first document"}},
        {"capture MIDI files", {"logo box", "first document", "capture MIDI files", "move user folders"}},
        {"", {"logo box", "first document", "capture MIDI files", "move user folders"}},
    };
    for (const auto& c : cases) {
        g_quit_at = c.quit_at;
        g_calls.clear();
        app_start();
        std::vector<std::string> expected = before_logo;
        expected.insert(expected.end(), c.after_tablet.begin(), c.after_tablet.end());
        EXPECT_EQ(g_calls, expected) << c.quit_at;
        platform::Message m;
        EXPECT_EQ(wm->quit_posted(), *c.quit_at != 0) << c.quit_at;
        if (*c.quit_at)
            while (wm->get_message(m)) {  // up to the quit, taken for the next case
            }
        EXPECT_FALSE(wm->quit_posted());
    }
    g_quit_at = "";
    shell_steps = default_shell_steps();
}

// The logo box as the program builds it: the painted logo read back at its size and centred at
// the top, OK shown, closing it by Return or Escape; without a screen the box returns at once.
TEST_F(Application, TheLogoBoxShowsThePaintedLogoAndItsOkButton)
{
    CDialog* box = new CDialog("MISC", "Brindlecot.res", 9, default_dialog_handler, 0);
    CButton* ok = box->button(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(box->enter_item, 1);
    EXPECT_EQ(box->esc_item, 1);
    CBitmap* logo = new CBitmap(box, 50, "aproposde.bmp");
    ASSERT_NE(logo->hbm, nullptr) << "the logo is painted at build time into misc/Bitmaps";
    EXPECT_EQ(logo->get_width(), 480);
    EXPECT_EQ(logo->get_height(), 210);
    EXPECT_LE(logo->get_width() + 2 * 16, box->get_width());
    EXPECT_LT(210 + 12, ok->get_y()) << "OK below the logo";
    // Wine around the edge, paper inside.
    EXPECT_EQ(logo->hbm->pixel(5, 105) & 0xFF, 0x73);
    EXPECT_GT(logo->hbm->pixel(240, 20) & 0xFF, 0xF0);
    delete box;
    apropos();  // headless: nobody could close it
    g_calls.clear();
    shell_steps = default_shell_steps();
    shell_steps.show_logo();
}

// The developers' menu is taken away at start-up unless asked for, and its keys go with it:
// Ctrl+R and Ctrl+J (recording a demonstration, the list of demonstrations) give nothing then,
// while the keys of the menus shown stay.
TEST_F(Application, TheKeysOfTheDevelopersMenuGoWithIt)
{
    struct Case {
        bool developers_menu;
        char letter;
        bool taken;
    };
    const Case cases[] = {
        {false, 'Q', true},  {false, 'C', true}, {false, 'M', true}, {false, 'R', false},
        {false, 'J', false}, {true, 'R', true},  {true, 'J', true},
    };
    for (const Case& c : cases) {
        if (c.developers_menu)
            ::setenv("BRINDLECOT_DEBUG_MENU", "1", 1);
        else
            ::unsetenv("BRINDLECOT_DEBUG_MENU");
        shell_steps = default_shell_steps();
        shell_steps.load_menu();
        ::unsetenv("BRINDLECOT_DEBUG_MENU");
        platform::Message m;
        m.kind = platform::MessageKind::KeyDown;
        m.key = static_cast<platform::Key>(c.letter);
        m.modifiers = platform::ModControl;
        // Asked of no window, so that a key taken sends its command nowhere.
        EXPECT_EQ(platform::translate_accelerator(0, application->haccel, m), c.taken)
            << "Ctrl+" << c.letter << (c.developers_menu ? ", the developers' menu shown" : "");
    }
}

TEST_F(Application, TheCommandLineFileWinsOverTheLastDocument)
{
    const std::string last = write_score(data + "/Mes variations/Last.bcc");
    const std::string given = write_score(home / "Given.bcc");
    write_last_document(last.c_str());
    shell_steps = default_shell_steps();
    shell_steps.open_first_document();
    EXPECT_EQ(doc_path(), last);
    discard_document();
    command_line.file = given;
    shell_steps.open_first_document();
    EXPECT_EQ(doc_path(), given);
}

// Changes kept by a run ended from outside come back also when the next start names a file:
// the kept score opens first, and the named file's opening asks whether to save it, as any
// opening does, after a notice that names it.
TEST_F(Application, KeptChangesAreOfferedBeforeTheCommandLineFile)
{
    struct Case {
        const char* what;
        short answer;
        bool given_opens, kept_saved;
    } const cases[] = {
        {"saved", kAnswerSave, true, true},
        {"not saved", kAnswerDontSave, true, false},
        {"cancelled: the kept score stays open, still changed", kAnswerCancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string own = write_score(data + "/Mes variations/Kept.bcc");
        const std::string given = write_score(home / "Given.bcc", 2);
        const std::string before = bytes(own);
        ASSERT_EQ(open_given_file(own.c_str()), 1);
        CMeasure* first = doc->mes[doc->por[doc->sys[1]->por[1]]->mes[1]];
        CDataObject* note = first->get_item(first->total());
        first->remove(first->total());  // the measure's note, freed here
        delete note;
        modification = doc->modif = 1;
        ASSERT_TRUE(keep_unsaved_changes());
        discard_document();
        ASSERT_TRUE(platform::file_exists(user_file("Recovery.bcc")));

        questions.clear();
        boxes.clear();
        answer = c.answer;
        chosen = own;  // a score opened by its path is saved where the user says, over itself here
        command_line.file = given;
        shell_steps = default_shell_steps();
        shell_steps.open_first_document();
        EXPECT_EQ(doc_path(), c.given_opens ? given : own);
        ASSERT_EQ(questions.size(), 1u) << "the save question, once";
        EXPECT_NE(questions[0].find("Kept"), std::string::npos) << questions[0];
        // The notice comes first and once (saving over the score's own file then asks about it).
        ASSERT_FALSE(boxes.empty()) << "the notice";
        EXPECT_EQ(boxes[0], kept_changes_notice("Kept"));
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), boxes[0]), 1);
        EXPECT_EQ(bytes(own) != before, c.kept_saved);
        if (!c.given_opens) {
            EXPECT_TRUE(modification || doc->modif);
        }
        // Saved or let go, the kept changes are taken back; cancelled, they stay kept until the
        // score is saved.
        EXPECT_EQ(platform::file_exists(user_file("Recovery.bcc")), !c.given_opens);
        EXPECT_EQ(platform::file_exists(user_file("Recovery.txt")), !c.given_opens);
        discard_document();
        command_line.file.clear();
        chosen.clear();
    }
}

// Kept changes come back under the score's own name, which its window shows from the start,
// and with its own file, to which "Enregistrer" writes them without asking.
TEST_F(Application, KeptChangesComeBackUnderTheScoresOwnNameAndFile)
{
    const std::string own = write_score(data + "/Mes compositions/Valse.bcc");
    ASSERT_EQ(open_given_file(own.c_str()), 1);
    modification = doc->modif = 1;
    ASSERT_TRUE(keep_unsaved_changes());
    discard_document();
    variation = composition = named = modification = 0;

    // Drawn while it opens (the window is shown before the file's opening ends), the window
    // takes the name as it changes, without waiting for the score's next drawing.
    ASSERT_TRUE(reopen_unsaved_changes());
    ASSERT_NE(view, nullptr);
    const std::string title = wm->title(view->get_win()->hwnd);
    EXPECT_EQ(title.rfind("\"Valse\"", 0), 0u) << title;
    EXPECT_EQ(title.find("Recovery"), std::string::npos) << title;
    EXPECT_EQ(doc_path(), own);
    EXPECT_EQ(composition, 1);
    EXPECT_EQ(named, 1);

    dialogs.clear();
    menu_handler(106);
    EXPECT_TRUE(dialogs.empty()) << "saved to its own file";
    EXPECT_EQ(modification, 0);
    EXPECT_FALSE(platform::file_exists(user_file("Recovery.bcc"))) << "the kept changes are saved";
}

// Kept changes that cannot be opened again are said once: the failed opening's box and a notice
// of where their bytes are now, put aside under another name, so that the next start neither
// tries them again nor says so again; a document put aside before is replaced.
TEST_F(Application, KeptChangesThatCannotBeOpenedArePutAsideOnce)
{
    const std::string kept = user_system_file("Recovery.bcc"), aside = user_system_file(kUnreadableKeptDocument);
    const std::string note = user_system_file("Recovery.txt");
    const std::string damaged = "not a score at all";
    for (const std::string& before : {std::string(), std::string("an older one")}) {
        SCOPED_TRACE(before.empty() ? "nothing put aside before" : "one put aside before");
        if (!before.empty()) write(aside, before);
        write(kept, damaged);
        write(note, "whatever the note says");
        boxes.clear();
        EXPECT_FALSE(reopen_unsaved_changes());
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_FALSE(std::filesystem::exists(note));
        EXPECT_EQ(bytes(aside), damaged) << "the kept bytes stay, under the other name";
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes.back().find("Recovery (illisible).bcc"), std::string::npos) << boxes.back();

        boxes.clear();
        EXPECT_FALSE(reopen_unsaved_changes()) << "the next start";
        EXPECT_TRUE(boxes.empty()) << "says nothing again";
        std::filesystem::remove(aside);
    }
}

// A Standard MIDI File of one track with one note.
std::string small_midi()
{
    const unsigned char smf[] = {'M', 'T', 'h',  'd',  0,   0,   0,    6,    0,    0,   0,    1,
                                 0,   120, 'M',  'T',  'r', 'k', 0,    0,    0,    12,  0x00, 0x90,
                                 60,  100, 0x78, 0x80, 60,  0,   0x00, 0xFF, 0x2F, 0x00};
    return std::string(reinterpret_cast<const char*>(smf), sizeof smf);
}

TEST_F(Application, AHandedOverFileOpensOnceByItsKindAndTheHandOverIsDeleted)
{
    const std::string score = write_score(home / "dir with blanks/Handed.bcc");
    write(home / "tune.mid", small_midi());
    write(home / "tune.data", small_midi());  // a MIDI file by its content
    struct Case {
        std::string line;
        std::string opened;  // the document's path afterwards, empty for a MIDI composition
        short from_midi;
    };
    const Case cases[] = {
        {score, score, 0},
        {"--headless " + score, score, 0},
        {home / "tune.mid", "", 1},
        {home / "tune.data", "", 1},
    };
    for (const Case& c : cases) {
        discard_document();
        from_midi = 0;
        write(user_system_file(kHandOverFile), c.line);
        app_periodic_task();
        EXPECT_FALSE(std::filesystem::exists(user_system_file(kHandOverFile))) << c.line;
        ASSERT_NE(doc, nullptr) << c.line;
        EXPECT_EQ(from_midi, c.from_midi) << c.line;
        if (!c.opened.empty()) {
            EXPECT_EQ(doc_path(), c.opened);
        }
        EXPECT_NE(view, nullptr) << "shown: " << c.line;
        Document* opened = doc;
        app_periodic_task();
        EXPECT_EQ(doc, opened) << "acted on once";
    }
    // While a file is being opened the hand-over waits.
    write(user_system_file(kHandOverFile), score);
    file_opening = 1;
    app_periodic_task();
    EXPECT_TRUE(std::filesystem::exists(user_system_file(kHandOverFile)));
    file_opening = 0;
}

// A file handed over while a menu of the frame, or a context menu, is open: the menus close
// before it opens (their owner hears it as the end of the menu loop), nothing is chosen, and the
// score opens.
TEST_F(Application, AHandOverClosesTheOpenMenusBeforeItsFileOpens)
{
    const std::string score = write_score(home / "Handed.bcc");
    CMenu context(1);
    context.insert_item("Copier les mesures", 0, 601, 1, 1);
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar ? "a menu of the bar" : "a context menu");
        discard_document();
        if (bar) {
            ASSERT_TRUE(platform::open_menu_bar_item(application->hwnd, 0));
        } else {
            ASSERT_TRUE(platform::track_popup_menu(context.hmenu, application->hwnd, {200, 200}, false));
        }
        ASSERT_TRUE(platform::menus_open());
        ASSERT_EQ(inmenuloop, 1);
        write(user_system_file(kHandOverFile), score);
        app_periodic_task();
        EXPECT_FALSE(platform::menus_open());
        EXPECT_EQ(inmenuloop, 0);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc_path(), score);
        EXPECT_EQ(platform::WindowManager::current()->capture(), 0u);
    }
}

// When a file handed over by a second start may open: not while another file opens, a dialog
// runs or a press is being handled; open menus only close first.
TEST(HandOverMayOpen, WaitsForWhatWorksOnTheOpenScore)
{
    struct Case {
        bool file_opening, dialog_running, press_held, menus_open, message_handled;
        bool opens;
    };
    const Case cases[] = {
        {false, false, false, false, false, true}, {true, false, false, false, false, false},
        {false, true, false, false, false, false}, {false, false, true, false, false, false},
        {false, false, true, true, false, true},   {false, true, true, true, false, false},
        {true, false, true, true, false, false},   {false, false, false, false, true, false},
        {false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        HandOverWork work;
        work.file_opening = c.file_opening;
        work.dialog_running = c.dialog_running;
        work.press_held = c.press_held;
        work.menus_open = c.menus_open;
        work.message_handled = c.message_handled;
        EXPECT_EQ(hand_over_may_open(work), c.opens)
            << c.file_opening << c.dialog_running << c.press_held << c.menus_open << c.message_handled;
    }
}

// A file handed over while a dialog runs over the open score, or while a press on it is being
// handled, waits for them to end: opened under them, it closed the score they work on (the
// chord dialog's OK then wrote into a score no longer there, and the program ended; the dialog
// adding measures added them to the score handed over). The task keeps its busy pace meanwhile,
// and the file opens on its first turn after.
TEST_F(Application, AHandOverWaitsForTheDialogOrThePressInProgress)
{
    const std::string open = write_score(home / "Ouverte.bcc"), handed = write_score(home / "Donnee.bcc");
    platform::WindowManager* wm = platform::WindowManager::current();
    enum class Work { Dialog, Press, Command };
    for (const Work at : {Work::Dialog, Work::Press, Work::Command}) {
        SCOPED_TRACE(at == Work::Dialog ? "a dialog" : at == Work::Press ? "a press" : "a command's long job");
        const bool dialog = at == Work::Dialog;
        discard_document();
        ASSERT_EQ(load_document(open.c_str()), 1);
        Document* before = doc;
        CDialog* box = dialog ? new CDialog("MISC", "Brindlecot.res", 9, default_dialog_handler, 0) : nullptr;
        // A menu command whose export turns the periodic task from its progress box.
        std::unique_ptr<CApplication::HandlingMessage> command;
        if (box) {
            ASSERT_NE(box->hwnd, 0u);
            wm->begin_modal(box->hwnd);
        } else if (at == Work::Press) {
            wm->set_capture(application->hwnd);
        } else {
            command = std::make_unique<CApplication::HandlingMessage>(*application);
        }
        write(user_system_file(kHandOverFile), handed);
        app_periodic_task();
        EXPECT_EQ(doc, before) << "the open score stays";
        EXPECT_EQ(doc_path(), open);
        EXPECT_TRUE(std::filesystem::exists(user_system_file(kHandOverFile))) << "the hand-over waits";
        EXPECT_EQ(application->frame_period(), kBusyPeriodMs) << "the task comes back for it";
        if (box)
            delete box;
        else if (at == Work::Press)
            wm->release_capture();
        else
            command.reset();
        app_periodic_task();
        EXPECT_EQ(doc_path(), handed) << "opened once it has ended";
        EXPECT_FALSE(std::filesystem::exists(user_system_file(kHandOverFile)));
    }
}

// Opening a handed-over file is work on the open score too: its save question (and a save's
// progress box) turn the periodic task, which takes no second hand-over meanwhile (opened under
// the question, it closed the score being asked about); the second opens on the next turn.
TEST_F(Application, AHandOverTakesNoOtherWhileItsOwnOpeningAsks)
{
    const std::string open = write_score(home / "Ouverte.bcc"), first = write_score(home / "Premier.bcc");
    const std::string second = write_score(home / "Second.bcc");
    discard_document();
    ASSERT_EQ(load_document(open.c_str()), 1);
    modification = doc->modif = 1;  // the open score asks whether to save it
    std::vector<std::string> shown_under_question;
    set_save_question_responder([&](const char* text) {
        questions.push_back(text);
        // A second start hands another file over while the question is up, and a pump turns.
        write(user_system_file(kHandOverFile), second);
        app_periodic_task();
        shown_under_question.push_back(doc_path());
        return kAnswerDontSave;
    });
    write(user_system_file(kHandOverFile), first);
    app_periodic_task();
    set_save_question_responder([this](const char* text) {
        questions.push_back(text);
        return answer;
    });
    EXPECT_EQ(shown_under_question, std::vector<std::string>{open}) << "nothing opened under the question";
    EXPECT_EQ(doc_path(), first);
    app_periodic_task();
    EXPECT_EQ(doc_path(), second) << "the second, on the next turn";
}

// Hand-overs in the orders a second start and the running program may meet: each one is opened
// once, in the order they were handed over, never lost. One handed over while a file is being
// opened waits, with the periodic task kept at its busy pace so that its next turn takes it
// once the opening ends (its watch's message has been had meanwhile); a second start that finds
// a hand-over not yet taken waits for it to be taken before leaving its own.
TEST_F(Application, EveryHandOverIsOpenedOnceInTheOrderGivenWhateverTheRunningProgramIsDoing)
{
    const std::string first = write_score(home / "Premier.bcc"), second = write_score(home / "Second.bcc");
    struct Case {
        const char* what;
        bool while_opening;  // the first hand-over comes while a file is being opened
        bool two;  // a second start hands the second score over at once, before a turn takes the first
    };
    const Case cases[] = {
        {"one, nothing being opened", false, false},
        {"one, while a file is being opened", true, false},
        {"two close together", false, true},
        {"two close together, while a file is being opened", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        discard_document();
        file_opening = c.while_opening ? 1 : 0;
        ASSERT_TRUE(write_hand_over(first));
        // The second start writes its line beside the first one's and waits for it to be taken.
        std::future<bool> later = std::async(std::launch::async, [&] { return !c.two || write_hand_over(second); });
        app_periodic_task();
        if (c.while_opening) {
            EXPECT_EQ(doc, nullptr) << "nothing is opened while a file is being opened";
            EXPECT_EQ(bytes(user_system_file(kHandOverFile)), first) << "the hand-over waits";
            EXPECT_EQ(application->frame_period(), kBusyPeriodMs) << "the task comes back for it";
            file_opening = 0;
            app_periodic_task();
        }
        EXPECT_EQ(doc_path(), first);
        EXPECT_TRUE(later.get()) << "the second start leaves its line";
        app_periodic_task();
        EXPECT_EQ(doc_path(), c.two ? second : first);
        // Nothing of either hand-over is left in the user's folder.
        const std::filesystem::path hand_over = user_system_file(kHandOverFile);
        for (const auto& entry : std::filesystem::directory_iterator(hand_over.parent_path()))
            EXPECT_NE(entry.path().filename().string().rfind(kHandOverFile, 0), 0u) << entry.path();
    }
}

// A hand-over the running program has not taken within the second start's wait (a program busy
// or held still) is not replaced: the newer line is left after it, and the program opens both, in
// their order, one per turn of its task. The old rule, the newer line in place of the first,
// lost the first file asked for.
TEST_F(Application, AHandOverNotTakenInTimeKeepsItsLineAheadOfTheNewerOne)
{
    const std::string first = write_score(home / "Premier.bcc"), second = write_score(home / "Second.bcc"),
                      third = write_score(home / "Troisième.bcc");
    discard_document();
    const std::string hand_over = user_system_file(kHandOverFile);
    ASSERT_TRUE(write_hand_over(first));
    constexpr int32_t kShortWaitMs = 30;  // nobody takes it meanwhile
    ASSERT_TRUE(write_hand_over(second, kShortWaitMs));
    ASSERT_TRUE(write_hand_over(third, kShortWaitMs));
    EXPECT_EQ(bytes(hand_over), first + "\n" + second + "\n" + third);
    for (const std::string& expected : {first, second, third}) {
        app_periodic_task();
        EXPECT_EQ(doc_path(), expected);
        EXPECT_FALSE(std::filesystem::exists(hand_over));
    }
    EXPECT_TRUE(application->handed_over.empty());
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(hand_over).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(kHandOverFile, 0), 0u) << entry.path();
}

// The frame timer's tick that wakes the program's thread is never lost: whatever waits among the
// window manager's posted ticks (nothing, the same tick, as many other ticks as it keeps), one
// tick of the frame timer comes, once.
TEST_F(Application, TheFrameTickComesOnceWhateverTicksWait)
{
    constexpr int32_t kOtherTimers = 100;
    const platform::WindowId frame = application->hwnd;
    struct Case {
        const char* what;
        bool frame_tick_waits;  // the frame timer's tick waits already
        int32_t others;  // ticks of other timers waiting
    };
    const Case cases[] = {
        {"nothing waits", false, 0},
        {"the same tick waits", true, 0},
        {"some other ticks wait", false, 3},
        {"as many other ticks as are kept", false, (int32_t)platform::WindowManager::kPostedTicks},
    };
    application->pace_frame_timer(kNoPeriod);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Message m;
        take_messages_painting(m);
        if (c.frame_tick_waits) {
            ASSERT_TRUE(wm->post_tick(frame, CApplication::kFrameTimer));
        }
        for (int32_t i = 0; i < c.others; i++) ASSERT_TRUE(wm->post_tick(frame, kOtherTimers + i));
        post_frame_tick(*wm, frame);
        int frame_ticks = 0, other_ticks = 0;
        while (wm->peek_message(m, true)) {
            if (m.kind == platform::MessageKind::Paint) wm->dispatch_message(m);
            if (m.kind != platform::MessageKind::Timer || m.window != frame) continue;
            (m.id == CApplication::kFrameTimer ? frame_ticks : other_ticks)++;
        }
        EXPECT_EQ(frame_ticks, 1);
        EXPECT_EQ(other_ticks, c.others);
    }
}

// A second start's hand-over wakes the resting program even while the window manager keeps as
// many other ticks as it can: the watch's tick then comes with the posted messages, ahead of
// those ticks.
TEST_F(Application, AHandOverWakesTheProgramWhenNoTickCanBePosted)
{
    constexpr int32_t kOtherTimers = 100;
    const std::string score = write_score(home / "Handed.bcc");
    application->pace_frame_timer(kNoPeriod);
    platform::Message m;
    take_messages_painting(m);
    watch_hand_over();
    ASSERT_TRUE(application->hand_over_watch.watching());
    for (int32_t i = 0; i < (int32_t)platform::WindowManager::kPostedTicks; i++)
        ASSERT_TRUE(wm->post_tick(application->hwnd, kOtherTimers + i));
    ASSERT_FALSE(wm->post_tick(application->hwnd, CApplication::kFrameTimer)) << "no room left";
    ASSERT_TRUE(write_hand_over(score));
    // The ticks are looked at, not taken: the first of them stays first until a message passes it.
    EXPECT_TRUE(wait_until([&] {
        return wm->peek_message(m, false) && m.kind == platform::MessageKind::Timer && m.window == application->hwnd &&
            m.id == CApplication::kFrameTimer;
    }));
    application->hand_over_watch.stop();
}

// A MIDI file opened from the shell is laid out on the paper's own page, whatever the size of
// the window: the template's A4 (shown at 50 %) less 10 mm all round, and the composition's
// first page is shown.
TEST_F(Application, AMidiFilePageIsLaidOutOnThePaper)
{
    write(home / "tune.mid", small_midi());
    std::string file = home / "tune.mid";
    midifile_captured(file.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    const Sub_document& s = doc->sub_doc[1];
    EXPECT_EQ(s.mx, 1190) << "210 mm at 50 %";
    EXPECT_EQ(s.my, 1683) << "297 mm at 50 %";
    for (short mm : {s.mme_g, s.mme_d, s.mme_s, s.mme_i}) EXPECT_EQ(mm, 10);
    EXPECT_EQ(doc->cur_pag, 1) << "shown as pages";
    EXPECT_EQ(doc->mise_en_page_ok, 1);
}

// A MIDI file of several pages opens with the bars of its page view: the page bar runs over
// its pages, the vertical bar down the page, and the keys turn the pages (once the bars stayed
// those of the empty view opened before the pages were laid out, and neither clicks nor keys
// left the first page).
TEST_F(Application, AMidiFileOfSeveralPagesOpensWithTheBarsThatTurnItsPages)
{
    SmfTrack melody;
    for (int i = 0; i < 2000; i++) melody.note(0, 0, 60 + (i * 5) % 14, 480);
    const Bytes bytes = smf(0, 480, {melody.end()});
    std::ofstream(home / "long.mid", std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    midifile_captured((home / "long.mid").c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_GE(doc->tot_pag, 2);
    ASSERT_TRUE(view && view->shows_score());
    Editeur* e = static_cast<Editeur*>(view);
    ASSERT_NE(e->page_scroll, nullptr) << "the page bar";
    EXPECT_TRUE(e->page_scroll->enabled());
    EXPECT_EQ(e->page_scroll->get_value(), 1);
    ASSERT_NE(e->ver, nullptr);
    EXPECT_TRUE(e->ver->enabled()) << "the page is taller than the window";
    // Read down to the foot of page 1, then turned: page 2 shows from its top (it showed its
    // foot, blank paper on a short last page).
    Event down{};
    down.type = EvKey;
    down.value = 2;  // Page Down
    for (int i = 0; i < 20; i++) e->dispatch(&down);
    const short foot = e->oy;
    ASSERT_GT(foot, 100) << "scrolled down the page";
    Event next_page{};
    next_page.type = EvKey;
    next_page.value = 29;  // right arrow
    next_page.flags = EvfCtrl;
    EXPECT_EQ(e->dispatch(&next_page), 1);
    EXPECT_EQ(doc->cur_pag, 2);
    EXPECT_LT(e->oy, 0) << "the top of the page";
    EXPECT_EQ(e->ver->get_value(), e->oy);
}

// Opens a MIDI file of one part long enough for three staves, written at `path`.
void open_long_part(const std::string& path)
{
    SmfTrack melody;
    for (int i = 0; i < PISTE_MAX_EVENTS + 400; i++) melody.note(0, 0, 48 + (i * 5) % 36, 120);
    const Bytes file = smf(0, 480, {melody.end()});
    std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());
    midifile_captured(path.c_str());
}

// A score saved by an older opening of MIDI files keeps the staves that continue a long part at
// the height of the staff they continue, its pages laid out so, one staff over another. Opened,
// each staff stands under the one above it in every line of every page; the file is kept in the
// tests' output folder for a look in the program.
TEST_F(Application, AStoredScoreWithAPartStackedOnOneStaffOpensWithItsStavesOneUnderAnother)
{
    open_long_part(home / "long.mid");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->tot_ins, 3);
    ASSERT_EQ(staves_not_apart(doc), "");
    for (short k = 2; k <= 3; k++) doc->ins[k].dy = doc->ins[1].dy;
    mise_en_page(1.0f, 1.0f, view->up);
    ASSERT_NE(staves_not_apart(doc), "") << "stacked as the older opening left them";
    const std::string stacked = kOutput + "/stacked-staves.bcc";
    std::filesystem::create_directories(kOutput);
    ASSERT_EQ(save_to(doc, stacked), 1);

    ASSERT_EQ(load_document(stacked.c_str()), 1);
    ASSERT_EQ(doc->tot_ins, 3);
    EXPECT_LT(doc->ins[1].dy, doc->ins[2].dy);
    EXPECT_LT(doc->ins[2].dy, doc->ins[3].dy);
    EXPECT_GE(doc->tot_pag, 2);
    EXPECT_EQ(doc->mise_en_page_ok, 1);
    EXPECT_EQ(staves_not_apart(doc), "");
    EXPECT_EQ(doc->modif, 0);
}

// A tempo change in the middle of a MIDI file stays with the score made from it: saved and opened
// again in the play-along view, which plays its melody's track anew from the notation, the
// track still holds the change (it kept only its volumes, and the piece played at its first
// tempo to the end).
TEST_F(Application, AMidiFilesTempoChangeStaysWithTheScoreOpenedAgain)
{
    SmfTrack melody;
    melody.tempo(0, 666667);  // 90 quarters a minute
    for (int i = 0; i < 16; i++) {
        if (i == 8) melody.tempo(0, 428571);  // 140 from the third measure
        melody.note(0, 0, 60 + i % 8, 480);
    }
    const Bytes bytes = smf(0, 480, {melody.end()});
    std::ofstream(home / "tempo.mid", std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    midifile_captured((home / "tempo.mid").c_str());
    ASSERT_NE(doc, nullptr);
    const auto tempo_changes = [] {
        std::vector<std::pair<int32_t, int>> changes;
        for (short t = 1; t <= doc->tot_piste; t++)
            for (short i = 1; doc->piste[t] && i <= doc->piste[t]->tot; i++)
                if (const MidiEvent& e = doc->piste[t]->event[i]; is_tempo_event(e))
                    changes.emplace_back(e.time, e.buf[1] * 256 + e.buf[2]);
        return changes;
    };
    const std::vector<std::pair<int32_t, int>> opened = {{8 * 480, 140}};
    ASSERT_EQ(tempo_changes(), opened);
    EXPECT_EQ(doc->tempo, 90);
    const std::string path = home / "tempo.bcc";
    ASSERT_EQ(save_to(doc, path), 1);
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    ASSERT_NE(play_along_view(), nullptr);
    EXPECT_EQ(tempo_changes(), opened);
    EXPECT_EQ(doc->tempo, 90);
    play_along_view()->transfert();
    EXPECT_EQ(tempo_changes(), opened) << "played anew again, the track holds the change once";
}

// A MIDI file's sustain pedal and expression on its soloist's part stay with the score: the
// play-along plays the soloist's track anew from its notation, which holds neither, and the
// part was played without its pedal (and exported so).
TEST_F(Application, AMidiFilesPedalAndExpressionStayWithTheSoloist)
{
    SmfTrack melody;
    melody.cc(0, 0, 64, 127).cc(0, 0, 11, 90);
    for (int i = 0; i < 8; i++) {
        if (i == 4) melody.cc(0, 0, 64, 0).cc(0, 0, 11, 60);
        melody.note(0, 0, 60 + i, 480);
    }
    const Bytes bytes = smf(0, 480, {melody.end()});
    std::ofstream(home / "pedal.mid", std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    midifile_captured((home / "pedal.mid").c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->ins[1].in_roll & 1, 0) << "the melody is the soloist";
    const auto controllers = [] {
        std::vector<std::vector<int>> found;
        for (short i = 1; doc->piste[1] && i <= doc->piste[1]->tot; i++) {
            const MidiEvent& e = doc->piste[1]->event[i];
            if ((e.buf[0] & 0xF0) == 0xB0 && (e.buf[1] == 64 || e.buf[1] == 11))
                found.push_back({(int)e.time, e.buf[1], e.buf[2]});
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::vector<std::vector<int>> written = {{0, 11, 90}, {0, 64, 127}, {1920, 11, 60}, {1920, 64, 0}};
    EXPECT_EQ(controllers(), written) << "opened";
    const std::string path = home / "pedal.bcc";
    ASSERT_EQ(save_to(doc, path), 1);
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    ASSERT_NE(play_along_view(), nullptr);
    EXPECT_EQ(controllers(), written) << "opened again in the play-along view";
    play_along_view()->transfert();
    EXPECT_EQ(controllers(), written) << "played anew, the track keeps them once";
}

// The chooser's answer of the clef test below: clef 3 (the F clef on the middle line) inside the
// measure, its notes keeping their pitch.
short inside_f_clef(short)
{
    return encode_clef_choice({3, true, true, false});
}

// The texts (music-font glyphs) a drawing of the score panel draws.
std::vector<platform::DrawnOp> texts_drawn(CUserPanel* p, const std::function<void()>& draw)
{
    std::vector<platform::DrawnOp> ops;
    p->get_dc()->set_log(&ops);
    draw();
    p->get_dc()->set_log(nullptr);
    std::vector<platform::DrawnOp> texts;
    for (const platform::DrawnOp& op : ops)
        if (op.kind == platform::DrawnOp::Kind::text) texts.push_back(op);
    return texts;
}

// A clef put with the clef tool into a score opened from a MIDI file is drawn where it stands.
// The composition keeps the working mode of an imported file (8) while it is edited, and an
// inserted alto, tenor or octave clef moved its notes to keep their pitch but was not drawn:
// the staff showed them under the look of the clef before it, at wrong pitches.
TEST_F(Application, AClefInsertedInAScoreOpenedFromAMidiFileIsDrawn)
{
    SmfTrack melody;
    for (int i = 0; i < 8; i++) melody.note(0, 0, 72 + i % 4, 480);
    const Bytes bytes = smf(0, 480, {melody.end()});
    write(home / "melody.mid", std::string(bytes.begin(), bytes.end()));
    midifile_captured((home / "melody.mid").c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(view && view->shows_score());
    Editeur* e = static_cast<Editeur*>(view);
    ASSERT_EQ(working_mode, 8) << "the imported composition's working mode";

    // The clef tool pressed in the middle of the first measure of the first staff.
    CMeasure* m = mesure_maitre(doc, 1, 1);
    ASSERT_NE(m, nullptr);
    short (*const saved_chooser)(short) = clef_chooser;
    clef_chooser = inside_f_clef;
    const short tool_before = pal->get_tool();
    pal->set_tool(tool::Clef, 0);
    short x = (short)((m->x + m->width / 2) * e->scalex - e->ox), y = (short)((m->y + 12) * e->scaley - e->oy);
    e->up->local_to_global(&x, &y);
    wm->inject_mouse_move({x, y});
    wm->inject_mouse_button(platform::ButtonLeft, true, {x, y});
    wm->inject_mouse_button(platform::ButtonLeft, false, {x, y});
    platform::Message message;
    for (int i = 0; i < 1000 && wm->peek_message(message, false); i++) application->idle();
    clef_chooser = saved_chooser;
    pal->set_tool(tool_before, 0);
    CClef* inserted = nullptr;
    for (short i = 1; i <= m->total(); i++)
        if (CClef* c = m->get_clef_item(i); c && c->type == 2) inserted = c;
    ASSERT_NE(inserted, nullptr) << "the clef is in the measure";
    ASSERT_EQ(inserted->id, 3);

    // The score panel draws the clef's glyph (as the clef drawn alone shows it) where the clef
    // stands in its measure.
    const std::vector<platform::DrawnOp> alone = texts_drawn(e->up, [&] {
        e->up->go_to(0, 0);
        draw_clef(inserted, e->up, 0, e->scalex, e->scaley);
    });
    ASSERT_EQ(alone.size(), 1u);
    const float left = (m->x + inserted->x) * e->scalex - e->ox;
    int drawn_there = 0;
    for (const platform::DrawnOp& op : texts_drawn(e->up, [&] { e->draw(); }))
        if (op.text == alone[0].text && op.font == alone[0].font && !op.points.empty() && op.points[0].x >= left - 2 &&
            op.points[0].x <= left + 20 * e->scalex)
            drawn_there++;
    EXPECT_EQ(drawn_there, 1) << "the F clef on the middle line, at x " << left;
}

// A score whose staves stand apart opens with its pages as they were saved.
TEST_F(Application, AStoredScoreWithItsStavesApartKeepsItsPages)
{
    open_long_part(home / "long.mid");
    ASSERT_NE(doc, nullptr);
    auto places = [] {
        std::vector<short> y = {doc->tot_pag};
        for (short m = 1; m <= doc->tot_mes; m++) y.push_back(doc->mes[m] ? doc->mes[m]->py : (short)-1);
        return y;
    };
    const std::vector<short> saved = places();
    const std::string path = home / "apart.bcc";
    ASSERT_EQ(save_to(doc, path), 1);
    ASSERT_EQ(load_document(path.c_str()), 1);
    EXPECT_TRUE(places() == saved) << "pages and staves as saved";
    EXPECT_EQ(doc->mise_en_page_ok, 1);
}

TEST_F(Application, ADroppedScoreOpensAsAScoreAndNothingOpensWhileAFileIsBeingOpened)
{
    std::string score = write_score(home / "Dropped.bcc");
    app_open_document(&score[0]);
    EXPECT_EQ(doc_path(), score);
    EXPECT_EQ(from_midi, 0);
    std::string other = write_score(home / "Other.bcc");
    file_opening = 1;
    app_open_document(&other[0]);
    file_opening = 0;
    EXPECT_EQ(doc_path(), score);
}

// A score opened by its path (the command line, a second start, a file dropped) is of the
// library whose folder holds it, as the same score chosen in that library's menu: the user's
// own scores are saved back to their file, and a score of the program's library or of no
// library is saved as a variation under a name the user gives. Either can be saved under
// another name.
TEST_F(Application, AScoreOpenedByItsPathIsOfTheLibraryThatHoldsIt)
{
    const std::string origin = program + "/Biblioth\xC3\xA8que d'origine/Lune.bcc";
    struct Case {
        std::string path;
        short composition, variation, named;
    } const cases[] = {
        {write_score(data + "/Mes compositions/Valse n\u00B02 (copie).bcc"), 1, 0, 1},
        {write_score(data + "/Mes compositions/Suites/Suite.bcc"), 1, 0, 1},
        {write_score(data + "/Mes variations/Air.bcc"), 0, 1, 1},
        {write_score(data + "/Ma librairie/Morceau.bcc"), 0, 1, 1},
        {write_score(origin), 0, 1, 0},
        {write_score(home / "Ailleurs.bcc"), 0, 0, 0},
        // The word in a name is not the folder.
        {write_score(data + "/Mes variations/Mes compositions.bcc"), 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        discard_document();
        variation = composition = named = modification = 0;
        // As the command line and the hand-over give it: the program's spelling.
        const std::string given = platform::utf8_to_cp1252(c.path);
        ASSERT_EQ(open_given_file(given.c_str()), 1);
        EXPECT_EQ(composition, c.composition);
        EXPECT_EQ(variation, c.variation);
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(modification, 0);
        EXPECT_EQ(menu_command_enabled(107), c.composition || c.variation) << "\"Enregistrer sous...\"";

        // "Enregistrer" after a change: straight to the file, or a name asked for.
        dialogs.clear();
        modification = doc->modif = 1;
        const auto written = std::filesystem::last_write_time(c.path);
        std::filesystem::last_write_time(c.path, written - std::chrono::hours(1));
        menu_handler(106);
        ASSERT_EQ(dialogs.size(), c.named ? 0u : 1u);
        if (c.named) {
            EXPECT_EQ(modification, 0);
            EXPECT_GT(std::filesystem::last_write_time(c.path), written - std::chrono::hours(1)) << "written back";
        } else {
            EXPECT_NE(dialogs[0].directory.find("Mes variations"), std::string::npos) << dialogs[0].directory;
        }
    }
}

// A score named on the command line through a symbolic link is of the library of the folder
// the link is in, or of the folder the score lies in: a link in a folder of the user's to a score
// kept elsewhere, a link elsewhere to a score of the user's, a folder of the user's that is
// itself a link. "Enregistrer" after a change writes the score where it lies, the link kept,
// without asking for a name.
TEST_F(Application, AScoreNamedThroughALinkIsSavedBackToTheFileItLeadsTo)
{
    const std::string kept = write_score(home / "Partitions/valse.bcc");
    const std::string suite = write_score(data + "/Mes compositions/Suite.bcc");
    const std::string air = write_score(home / "Variations a part/Air.bcc");
    std::filesystem::create_directory_symlink(home / "Variations a part", data + "/Mes variations");
    const struct {
        std::string link, to, lies;
        short composition, variation;
    } cases[] = {
        {data + "/Mes compositions/Valse.bcc", kept, kept, 1, 0},
        {home / "Raccourci.bcc", suite, suite, 1, 0},
        {data + "/Mes variations/Air.bcc", "", air, 0, 1},  // the folder is the link
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        if (!c.to.empty()) {
            ASSERT_EQ(::symlink(c.to.c_str(), c.link.c_str()), 0);
        }
        discard_document();
        variation = composition = named = modification = 0;
        // Started in the link's folder, with the link's name.
        const std::filesystem::path link(c.link);
        ASSERT_EQ(::chdir(link.parent_path().c_str()), 0);
        std::string name = link.filename().string();
        std::vector<char*> argv{const_cast<char*>("brindlecot"), name.data()};
        const CommandLine read = read_command_line((int)argv.size(), argv.data());
        ASSERT_EQ(open_given_file(read.file.c_str()), 1);
        EXPECT_EQ(composition, c.composition);
        EXPECT_EQ(variation, c.variation);
        EXPECT_EQ(named, 1);

        dialogs.clear();
        modification = doc->modif = 1;
        const auto written = std::filesystem::last_write_time(c.lies) - std::chrono::hours(1);
        std::filesystem::last_write_time(c.lies, written);
        menu_handler(106);
        EXPECT_EQ(dialogs.size(), 0u) << "a name asked for";
        EXPECT_EQ(modification, 0);
        EXPECT_GT(std::filesystem::last_write_time(c.lies), written) << "written back";
        EXPECT_EQ(std::filesystem::is_symlink(c.link), !c.to.empty());
    }
}

// The start's and the exit's steps read and write the desktop's lists themselves: a desktop tool
// first on the PATH (a stand-in that notes each run) is never run, while the start points both
// MIDI types at the program and the exit gives the list back as it was.
TEST_F(Application, TheStartAndTheExitRunNoDesktopTool)
{
    const std::string bin = home / "bin", log = home / "tool.log", list = home / "config/mimeapps.list";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(home / "config");
    for (const char* tool : {"xdg-mime", "xdg-settings", "update-desktop-database", "gio"}) {
        std::ofstream(bin + "/" + tool) << "#!/bin/sh\necho \"$0 $*\" >> '" << log << "'\n";
        std::filesystem::permissions(bin + "/" + tool, std::filesystem::perms::owner_all);
    }
    const std::string before = "[Default Applications]\ntext/plain=editor.desktop\n";
    std::ofstream(list, std::ios::binary) << before;
    const char* vars[] = {"PATH", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::vector<std::string> saved;
    for (const char* v : vars) saved.push_back(std::getenv(v) ? std::getenv(v) : "");
    ::setenv("PATH", (bin + ":" + saved[0]).c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data-home").c_str(), 1);

    shell_steps = default_shell_steps();
    shell_steps.start_capture();
    std::ifstream taken_in(list, std::ios::binary);
    const std::string taken((std::istreambuf_iterator<char>(taken_in)), std::istreambuf_iterator<char>());
    shell_steps.quit_devices();
    for (size_t i = 0; i < saved.size(); i++) ::setenv(vars[i], saved[i].c_str(), 1);

    EXPECT_EQ(taken, before + "audio/midi=" + MIDFILE_ENTRY + "\naudio/x-midi=" + MIDFILE_ENTRY + "\n")
        << "the start points both types at the program";
    std::ifstream given_in(list, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(given_in)), std::istreambuf_iterator<char>()), before)
        << "the exit gives the list back";
    EXPECT_FALSE(std::filesystem::exists(log)) << "no desktop tool ran";
    EXPECT_FALSE(std::filesystem::exists(midifile_capture_settings_path())) << "the exit took the saved settings back";
}

}  // namespace

// A score named on the command line and the score of a script's "open" event are played, as the
// library's scores are: they open in the play-along view; "--editor" on the command line opens
// its score in the score editor.
TEST_F(Application, TheCommandLineAndAScriptOpenTheirScoreInThePlayAlongView)
{
    write_score(program + "/misc/Demos/Essai.bcc");
    const std::string given = write_score(home / "Given.bcc");
    for (const bool editor : {false, true}) {
        command_line.file = given;
        command_line.editor = editor;
        shell_steps = default_shell_steps();
        shell_steps.open_first_document();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(doc_path(), given);
        EXPECT_EQ(view->get_type() == kPlayAlongViewType, !editor) << "the command line's score, editor " << editor;
        discard_document();
    }
    command_line = CommandLine{};
    ASSERT_TRUE(play_script_opening("Essai.bcc"));
    CScript& s = application->script;
    ASSERT_NE(view, nullptr);
    EXPECT_NE(doc_path().find("Essai.bcc"), std::string::npos);
    EXPECT_EQ(view->get_type(), kPlayAlongViewType) << "the script's score";
    s.clear();
}

// The command line's words: the first that is no option names the file (made absolute when it
// exists, else kept as written), and
// "--editor", wherever it stands before "--", asks for the score editor; after "--" every word
// names a file.
TEST(CommandLineWords, TheFileAndTheEditorOption)
{
    const struct {
        std::vector<std::string> words;
        std::string file;
        bool editor;
    } cases[] = {
        {{}, "", false},
        {{"/tmp/a.bcc"}, "/tmp/a.bcc", false},
        {{"--editor", "/tmp/a.bcc"}, "/tmp/a.bcc", true},
        {{"/tmp/a.bcc", "--editor"}, "/tmp/a.bcc", true},
        {{"-x", "/tmp/a.bcc", "/tmp/b.bcc"}, "/tmp/a.bcc", false},
        {{"--editor"}, "", true},
        {{"missing.bcc"}, "missing.bcc", false},
        // After "--" a name may begin with a hyphen, and "--editor" is a file's name.
        {{"--", "-Valse.bcc"}, "-Valse.bcc", false},
        {{"--editor", "--", "-Valse.bcc", "/tmp/a.bcc"}, "-Valse.bcc", true},
        {{"--", "--editor"}, "--editor", false},
        {{"-x", "--", "--", "/tmp/a.bcc"}, "--", false},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("brindlecot")};
        for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
        const CommandLine read = read_command_line((int)argv.size(), argv.data());
        EXPECT_EQ(read.file, c.file);
        EXPECT_EQ(read.editor, c.editor) << c.file;
    }
}

// A script's "open" event opens its score of "Misc\\Demos" in place of the open one, asking first
// about the open one's unsaved changes (kept when the user cancels); what a script replays
// leaves the document unmodified.

TEST_F(Application, AScriptOpensItsDemonstrationScoreAskingFirstAboutUnsavedChanges)
{
    write_score(program + "/misc/Demos/Essai.bcc");
    const std::string first = write_score(data + "/first.bcc");
    struct Case {
        short answer;
        bool opened;
    };
    for (const Case& c : {Case{kAnswerCancel, false}, Case{kAnswerDontSave, true}}) {
        ASSERT_EQ(load_document(first.c_str()), 1);
        doc->modif = 1;
        answer = c.answer;
        questions.clear();
        ASSERT_TRUE(play_script_opening("Essai.bcc"));
        CScript& s = application->script;
        EXPECT_EQ(s.playing, 0);
        EXPECT_EQ(questions.size(), 1u) << c.answer;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc_path().find("Essai.bcc") != std::string::npos, c.opened) << doc_path();
        EXPECT_EQ(doc->modif, 0) << c.answer;
        s.clear();
    }
}
