// The application object's message boxes, progress box and help pages.
#include "DialogFixture.h"
#include "support/TestPaths.h"

#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CLabel.h"
#include "framework/CSlider.h"
#include "framework/MessageBoxes.h"
#include "framework/ProgramFiles.h"
#include "platform/WindowManager.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

using namespace platform;

namespace {

class MessageBoxes : public DialogFixture {
protected:
    void TearDown() override
    {
        application->close_patience();
        set_message_box_responder(nullptr);
        set_help_viewer(nullptr);
        DialogFixture::TearDown();
    }
};

TEST_F(MessageBoxes, TheTextsAreJoinedByCarriageReturnsAndTheResponderAnswers)
{
    std::vector<MessageBoxRequest> asked;
    set_message_box_responder([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return (short)1;
    });
    application->warning("Un", nullptr, "Deux");
    EXPECT_EQ(application->question("Encore ?"), 1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Un\r\rDeux\r");
    EXPECT_FALSE(asked[0].question);
    EXPECT_TRUE(asked[1].question);
    EXPECT_EQ(application->shown.warnings, 1);
    EXPECT_EQ(application->shown.questions, 1);
    EXPECT_STREQ(application->shown.last_warning.get(), "Encore ?\r\r\r");
}

TEST_F(MessageBoxes, WithoutAScreenAQuestionIsAnsweredNo)
{
    EXPECT_EQ(application->question("Remplacer ?"), 0);
    EXPECT_EQ(application->shown.questions, 1);
}

TEST_F(MessageBoxes, TheBoxIsAnsweredFromTheKeyboard)
{
    set_message_box_responder(show_message_box);
    key(KeyReturn);
    EXPECT_EQ(application->question("Enregistrer ?"), 1) << "Return: Yes, the default";
    key(KeyEscape);
    EXPECT_EQ(application->question("Enregistrer ?"), 0) << "Escape: No";
    key(KeyTab);
    key(KeySpace);
    EXPECT_EQ(application->question("Enregistrer ?"), 0) << "Tab to No, then the space bar";
    key(KeyReturn);
    application->warning("Terminé.");
    EXPECT_EQ(win_array->total(), 0) << "each box is gone once answered";
}

// Return answers with the button the keyboard is on, the one its dotted frame shows: a user who
// moved to Non and confirms with Return is not answered Oui.
TEST_F(MessageBoxes, ReturnAnswersWithTheButtonTheKeyboardIsOn)
{
    struct Typed {
        Key key;
        bool shift;
    };
    const struct {
        const char* name;
        std::vector<Typed> keys;
        short answer;
    } cases[] = {
        {"Return", {{KeyReturn, false}}, 1},
        {"Tab to Non, Return", {{KeyTab, false}, {KeyReturn, false}}, 0},
        {"Shift+Tab to Non, Return", {{KeyTab, true}, {KeyReturn, false}}, 0},
        {"Tab to Non and back to Oui, Return", {{KeyTab, false}, {KeyTab, false}, {KeyReturn, false}}, 1},
        {"Tab to Non, Escape", {{KeyTab, false}, {KeyEscape, false}}, 0},
    };
    set_message_box_responder(show_message_box);
    for (const auto& c : cases) {
        for (const Typed& t : c.keys) key(t.key, t.shift);
        EXPECT_EQ(application->question("Effacer le contenu de cette partition ?"), c.answer) << c.name;
        EXPECT_EQ(win_array->total(), 0) << c.name << ": the box is gone once answered";
    }
}

MessageBoxes* g_fixture = nullptr;
int g_steps = 0;

TEST_F(MessageBoxes, APictureOfAQuestion)
{
    g_fixture = this;
    g_steps = 0;
    app_hooks.periodic_task = [] {
        if (++g_steps == 2) g_fixture->snapshot("message-box-question.png");
    };
    set_message_box_responder(show_message_box);
    wm->inject_mouse_move({10, 10});
    key(KeyReturn);
    EXPECT_EQ(
        application->question("Le document a \xE9t\xE9 modifi\xE9.", "Voulez-vous enregistrer les modifications ?"), 1);
    EXPECT_GE(g_steps, 2);
}

std::vector<std::string> g_captions;  // the title of each box seen running, once each

// Each box shows the caption it is given, and no other: the warnings and questions none, the
// installation error its own.
TEST_F(MessageBoxes, EachBoxShowsItsOwnCaption)
{
    const struct {
        const char* name;
        std::function<void()> show;
        std::string caption;
    } cases[] = {
        {"warning", [] { application->warning("Le fichier est introuvable."); }, ""},
        {"question", [] { application->question("Enregistrer ?"); }, ""},
        {"installation error",
         [] {
             MessageBoxRequest box;
             box.title = installation_error_title;
             box.text = installation_error_text;
             tell_user(box);
         },
         "Erreur..."},
    };
    app_hooks.periodic_task = [] {
        WindowManager* w = WindowManager::current();
        const WindowId box = w->modal_window();
        if (box && w->is_shown(box) && (g_captions.empty() || g_captions.back() != "#" + std::to_string(box)))
            g_captions.push_back(w->title(box)), g_captions.push_back("#" + std::to_string(box));
    };
    set_message_box_responder(show_message_box);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_captions.clear();
        key(KeyReturn);
        c.show();
        ASSERT_EQ(g_captions.size(), 2u) << "one box seen";
        EXPECT_EQ(g_captions[0], c.caption);
    }
}

// A line wider than the room breaks at its last blank that lets it fit, a path without blanks
// after its last '/' that does, anything else at its last character that fits.
TEST(WrapBoxLines, EachLineFitsTheRoom)
{
    const auto seven_each = [](const std::string& t) { return static_cast<int32_t>(t.size()) * 7; };
    const struct {
        std::vector<std::string> lines;
        int32_t room;
        std::vector<std::string> wrapped;
    } cases[] = {
        {{"Court.", "Aussi."}, 70, {"Court.", "Aussi."}},  // nothing to wrap
        {{"Le fichier est introuvable."}, 70, {"Le fichier", "est", "introuvabl", "e."}},
        {{"Un deux trois quatre"}, 100, {"Un deux trois", "quatre"}},
        {{"/home/anne/Mes compositions/Valse.bcc"}, 140, {"/home/anne/Mes", "compositions/", "Valse.bcc"}},
        {{"/home/anne/compositions/Valse.bcc"}, 140, {"/home/anne/", "compositions/", "Valse.bcc"}},
        {{"abcdef"}, 14, {"ab", "cd", "ef"}},
        {{"abc"}, 0, {"a", "b", "c"}},  // no room: one character a line
        {{"", "x"}, 7, {"", "x"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& l : c.lines) shown += l + "|";
        EXPECT_EQ(wrap_box_lines(c.lines, c.room, seven_each), c.wrapped) << shown << " in " << c.room;
    }
}

std::vector<Rect> g_box_rects;

// A warning whose path is longer than the screen is wide wraps inside a box that the screen
// holds whole.
TEST_F(MessageBoxes, ABoxWithALongLineFitsTheScreen)
{
    std::string path = "/home/anne/.local/share/brindlecot/Mes compositions/Une tr\xE8s longue composition";
    while (path.size() < 400) path += " pour piano et orchestre";
    g_box_rects.clear();
    app_hooks.periodic_task = [] {
        WindowManager* w = WindowManager::current();
        const WindowId box = w->modal_window();
        if (box && w->is_shown(box) && g_box_rects.empty()) g_box_rects.push_back(w->screen_window_rect(box));
    };
    set_message_box_responder(show_message_box);
    key(KeyReturn);
    application->warning("Le document n'a pas pu \xEAtre enregistr\xE9.", (path + ".bcc").c_str());
    ASSERT_EQ(g_box_rects.size(), 1u);
    const Rect r = g_box_rects[0];
    const Point screen = wm->screen_size();
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, screen.x);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, screen.y);
}

TEST_F(MessageBoxes, TheProgressBoxShowsClampsAndCancels)
{
    EXPECT_EQ(application->do_patience(50), 0) << "no box open";
    application->open_patience(120, 1, "Lecture", "Partition", "Page 1");
    CDialog* box = application->dial_patience;
    ASSERT_NE(box, nullptr);
    application->open_patience(0, 1, "Autre", "", "");
    EXPECT_EQ(application->dial_patience, box) << "one box at a time";
    EXPECT_EQ(application->shown.patience_opened, 1);
    EXPECT_EQ(box->progress(3)->get_value(), 100);
    EXPECT_STREQ(box->label(5)->text.get(), "100 %");
    EXPECT_STREQ(box->label(1)->text.get(), "Partition");
    application->patience_string_2("Page 2");
    EXPECT_STREQ(box->label(2)->text.get(), "Page 2");
    EXPECT_TRUE(box->button(4)->vis);

    headless->advance(200);
    EXPECT_EQ(application->do_patience(-5), 0);
    EXPECT_EQ(box->progress(3)->get_value(), 0);
    application->do_patience(40);
    EXPECT_EQ(box->progress(3)->get_value(), 0) << "less than 100 ms later: not shown";
    EXPECT_EQ(application->do_patience(100), 0);
    EXPECT_EQ(box->progress(3)->get_value(), 100) << "100 is always shown";

    click(at(box->button(4)));
    for (int i = 0; i < 10; i++) {
        headless->advance(120);
        application->do_patience(60);
    }
    EXPECT_EQ(application->do_patience(-1), 1) << "cancel was pressed";
    EXPECT_EQ(box->progress(3)->get_value(), 60);
    application->close_patience();
    EXPECT_EQ(application->dial_patience, nullptr);
    EXPECT_EQ(application->do_patience(-1), 0);
    application->open_patience(10, 0, "Écriture", "", "");
    EXPECT_FALSE(application->dial_patience->button(4)->vis) << "no cancel button";
}

// The box runs beside its job, not as a modal dialog, and yet stands above the floating panels
// and palettes (kept above the other windows) as it opens: under one it could not be seen.
TEST_F(MessageBoxes, TheProgressBoxStandsAboveTheFloatingPanels)
{
    CWindow* panel = new CWindow(WinTopmost | WinSysMenu);
    panel->set_rect(0, 0, 800, 600);
    panel->show();
    application->open_patience(0, 0, "Exportation MIDI", "", "");
    CDialog* box = application->dial_patience;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(wm->top_level(wm->window_at(at(box))), box->hwnd) << "the middle of the box is the box's";
    application->close_patience();
    EXPECT_EQ(wm->top_level(wm->window_at(at(panel))), panel->hwnd) << "the panel again once the box is gone";
    delete panel;
}

// The box is drawn and put on the screen as it opens, and only the box: a window waiting to be
// drawn (a score just opened, whose drawing lays out the measures it shows) is drawn when the
// job lets the loop turn, not in the middle of the job's first steps.
TEST_F(MessageBoxes, TheProgressBoxDrawsItselfAndNoOtherWindowAsItOpens)
{
    CWindow* waiting = new CWindow(WinNormal);
    waiting->set_rect(50, 50, 400, 300);
    waiting->show();
    pump();
    waiting->dirty();
    ASSERT_FALSE(wm->update_area(waiting->hwnd).empty());
    headless->take_presented();
    application->open_patience(0, 0, "Mise en page", "", "");
    CDialog* box = application->dial_patience;
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(wm->update_area(box->hwnd).empty()) << "the box is drawn";
    EXPECT_TRUE(headless->take_presented().contains(at(box))) << "and on the screen";
    EXPECT_FALSE(wm->update_area(waiting->hwnd).empty()) << "the other window still waits to be drawn";
    application->close_patience();
    delete waiting;
}

TEST_F(MessageBoxes, HelpAddressesNameThePageAndAnchor)
{
    std::vector<std::string> opened;
    set_help_viewer([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    application->language_code.set("FR");
    application->help(5 * 65536 + 3);
    application->help(5 * 65536);
    ASSERT_EQ(opened.size(), 2u);
    auto ends_with = [](const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(ends_with(opened[0], "\\Misc\\HelpFR\\FR005.HTM#L003")) << opened[0];
    EXPECT_TRUE(ends_with(opened[1], "\\Misc\\HelpFR\\FR005.HTM")) << opened[1];

    // A panel without help inside a window that has some: the window's page.
    CWindow* w = new CWindow(WinNormal);
    w->set_rect(100, 100, 400, 300);
    w->help_reference = 70 * 65536 + 1;
    w->show();
    CUserPanel* inner = new CUserPanel(w);
    inner->set_rect(10, 10, 100, 100);
    inner->show();
    wm->set_cursor_position(at(inner));
    application->help(0);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(ends_with(opened[2], "FR070.HTM#L001")) << opened[2];
    delete w;

    // No viewer: the user is told in one line.
    std::vector<std::string> told;
    set_help_viewer([](const std::string&) { return false; });
    set_message_box_responder([&](const MessageBoxRequest& r) {
        told.push_back(r.text);
        return (short)1;
    });
    application->help(5 * 65536);
    ASSERT_EQ(told.size(), 1u);
    const size_t end = told[0].find('\r');
    EXPECT_NE(told[0].substr(0, end).find("aide"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].substr(end), "\r\r\r") << "one line";
}

}  // namespace

namespace {

// A program folder with help page FR005.HTM, and a stand-in desktop browser that writes the
// address it was given into a file.
class HelpInTheBrowser : public MessageBoxes {
protected:
    void SetUp() override
    {
        MessageBoxes::SetUp();
        // One folder per test: the tests may run at the same time.
        root = std::string(test_output_dir()) + "/help in browser " +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/program/Misc/HelpFR");
        std::filesystem::create_directories(root + "/bin");
        std::ofstream(root + "/program/Misc/HelpFR/FR005.HTM") << "<html></html>\n";
        std::ofstream(root + "/bin/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << root << "/opened\"\n";
        std::filesystem::permissions(root + "/bin/xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        setenv("PATH", (root + "/bin:" + saved_path).c_str(), 1);
        saved_main_dir = main_dir;
        program = root + "/program";
        main_dir = &program[0];
        application->language_code.set("FR");
        set_message_box_responder([this](const MessageBoxRequest& r) {
            told.push_back(r.text);
            return (short)1;
        });
    }
    void TearDown() override
    {
        main_dir = saved_main_dir;
        setenv("PATH", saved_path.c_str(), 1);
        std::filesystem::remove_all(root);
        MessageBoxes::TearDown();
    }
    std::string opened()
    {
        std::ifstream in(root + "/opened");
        std::string address;
        std::getline(in, address);
        std::filesystem::remove(root + "/opened");
        return address;
    }
    std::string root, saved_path, program;
    char* saved_main_dir = nullptr;
    std::vector<std::string> told;
};

TEST_F(HelpInTheBrowser, ThePageOpensAsALocalFileWithItsAnchor)
{
    // The address is the page's absolute path as a URL, blanks written %20.
    auto is_page = [](const std::string& url, const std::string& end) {
        return url.rfind("file:///", 0) == 0 && url.find(' ') == std::string::npos && url.size() > end.size() &&
            url.compare(url.size() - end.size(), end.size(), end) == 0;
    };
    application->help(5 * 65536 + 3);
    std::string url = opened();
    EXPECT_TRUE(is_page(url, "/program/Misc/HelpFR/FR005.HTM#L003")) << url;
    EXPECT_NE(url.find("/help%20in%20browser%20"), std::string::npos) << url;
    application->help(5 * 65536);
    url = opened();
    EXPECT_TRUE(is_page(url, "/program/Misc/HelpFR/FR005.HTM")) << url;
    EXPECT_TRUE(told.empty());
}

// Each reason the help is not shown is told in one line that names it: a page missing from the
// program's folder, or no browser to show a page that is there.
TEST_F(HelpInTheBrowser, AMissingPageOrBrowserIsToldInOneLine)
{
    const std::string no_page = "les pages de l'aide ne sont pas install\xE9"
                                "es.";
    const std::string no_viewer = "le programme d'affichage de l'aide n'est pas install\xE9.";
    application->help(6 * 65536);
    EXPECT_EQ(opened(), "") << "no page 6: the browser is not started";
    setenv("PATH", (root + "/nowhere").c_str(), 1);
    application->help(5 * 65536);
    EXPECT_EQ(opened(), "");
    ASSERT_EQ(told.size(), 2u);
    for (const std::string& line : told) EXPECT_EQ(line.substr(line.find('\r')), "\r\r\r") << line;
    EXPECT_NE(told[0].find(no_page), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find(no_viewer), std::string::npos) << told[0];
    EXPECT_NE(told[1].find(no_viewer), std::string::npos) << "no browser: " << told[1];
}

}  // namespace
