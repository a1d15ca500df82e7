// Every dialog of the program's resource files opened while three floating panels cover the
// middle of the screen, on a private X server: the dialog stands above them (the pixel under
// its OK button on the X screen is the dialog's), a click on OK or Cancel sent through the X
// server (xdotool) ends it with that button, and afterwards a key typed on the X keyboard
// reaches the document window that had the keyboard before. The program's own windows (the file
// dialogs, the colour and font choosers) are tried the same way, ended by Return and Escape, and
// with the mouse: a double click on a choice confirms, a click on the close box cancels.
#include "framework/CApplication.h"
#include "support/TestPaths.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CResFile.h"
#include "framework/CWindow.h"
#include "framework/ColorChooser.h"
#include "framework/ControlHandlers.h"
#include "framework/FileDialog.h"
#include "framework/FontChooser.h"
#include "framework/Startup.h"
#include "platform/FileSystem.h"
#include "platform/WindowManager.h"
#include "platform/X11Backend.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "support/OwnApplication.h"
#include "support/ProgramGlobals.h"
#include "support/RedrawOracle.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace dialogs_over_panels_on_x {

using namespace platform;

namespace {

constexpr short kTextDialog = 11;
constexpr short kHighestNumber = 999;
const char* const kFiles[] = {"MUSIC.RES", "CLASSES.RES", "COMPOSER.RES", "Brindlecot.res"};

std::vector<short> g_keys;  // the keys the document window got (the filter keeps the characters)

short document_handler(CPanel*, Event* e)
{
    if (e->type == EvKeyDown) g_keys.push_back(e->value);
    return 0;
}

// What the probe does while a window of the program's own runs its loop: once that window is
// active and drawn, it looks at the screen and ends it as a user would (`look`). A window still
// running a generous wait after that is closed, so that the test fails instead of hanging.
struct OwnWindowProbe {
    std::function<void(WindowId dialog)> look;
    bool looked = false;
    bool stuck = false;
    std::chrono::steady_clock::time_point looked_at;
};
OwnWindowProbe* g_probe = nullptr;
constexpr const char* kProbeClass = "DialogProbe";
constexpr int32_t kProbeTimer = 1, kProbePeriodMs = 20;

intptr_t probe_proc(WindowId window, Message& m)
{
    WindowManager* wm = WindowManager::current();
    if (m.kind != MessageKind::Timer || !g_probe || !wm) return default_window_proc(window, m);
    const WindowId active = wm->active_window();
    if (!active || active == wm->top_level(application->hwnd) || !wm->is_modal(active)) return 0;
    if (g_probe->looked) {
        if (g_probe->stuck || std::chrono::steady_clock::now() - g_probe->looked_at < kGenerousWait) return 0;
        g_probe->stuck = true;
        Message close;
        close.kind = MessageKind::Close;
        close.window = active;
        wm->post_message(close);
        return 0;
    }
    Message waiting;
    if (wm->peek_message(waiting, false) && waiting.kind == MessageKind::Paint) return 0;  // not drawn yet
    g_probe->looked = true;
    g_probe->looked_at = std::chrono::steady_clock::now();
    g_probe->look(active);
    return 0;
}

struct OwnWindowCase {
    const char* name;
    std::function<bool()> run;  // shows the window until it ends; true when confirmed
    Point choice;  // a client point of the window where a double click confirms
};

// The program's own windows: the open and save dialogs over a folder holding "air.bcc" (the
// list's second line, under ".."), and the colour and font choosers (their first colour and
// first face).
std::vector<OwnWindowCase> own_window_cases(const std::string& folder)
{
    return {
        {"open file",
         [folder] {
             FileDialogRequest r;
             r.title = "Ouvrir";
             r.directory = folder;
             r.proposed = "air.bcc";
             r.patterns = {"*.bcc"};
             return run_file_list_dialog(r) && r.chosen == folder + "/air.bcc";
         },
         {100, 75}},
        {"save file",
         [folder] {
             FileDialogRequest r;
             r.save = true;
             r.title = "Enregistrer";
             r.directory = folder;
             r.proposed = "air.bcc";
             return run_file_list_dialog(r) && r.chosen == folder + "/air.bcc";
         },
         {100, 75}},
        {"colour",
         [] {
             int32_t colour = 0, custom[16] = {};
             return run_color_chooser(&colour, custom);
         },
         {22, 22}},
        {"font",
         [] {
             FontChoice choice;
             choice.face = "Sans";
             return run_font_chooser(&choice);
         },
         {60, 36}},
    };
}

class DialogsOverPanelsOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_XVFB_RUNNING(server);
        ASSERT_PROGRAM_INSTALLED("xdotool");
        std::unique_ptr<X11Backend> backend = X11Backend::open(server.display().c_str(), {800, 600});
        ASSERT_NE(backend, nullptr);
        x11 = backend.get();
        wm = std::make_unique<WindowManager>(std::move(backend));
        previous = current_directory();
        ASSERT_TRUE(set_current_directory(build_data_dir()));
        app_hooks = default_app_hooks();
        program_application = application;
        program_width = SCREEN_WIDTH, program_height = SCREEN_HEIGHT;
        SCREEN_WIDTH = 800;
        SCREEN_HEIGHT = 600;
        ASSERT_TRUE(register_window_classes());
        make_own_application();
        ASSERT_NE(create_frame_window(), 0u);
        g_keys.clear();
    }
    void TearDown() override
    {
        if (!wm) return;
        for (CWindow* w : panels) delete w;
        delete document;
        free_own_application(program_application);
        wm.reset();
        reset_program_globals();
        free_res_files();
        set_current_directory(previous);
        SCREEN_WIDTH = program_width;
        SCREEN_HEIGHT = program_height;
    }
    // Runs `command` with the test's display.
    int x_command(const std::string& command)
    {
        return std::system(("DISPLAY=" + server.display() + " " + command).c_str());
    }
    // The screen pixel at (x, y) of the X server, 0xRRGGBB (-1 when the screen could not be read),
    // as another client connecting now reads it.
    int64_t x_screen_pixel(int x, int y) { return read_x_pixel(server.display(), x, y); }
    // A document with the keyboard and three panels over the middle of the screen.
    void document_under_panels()
    {
        document = new CWindow(WinChild);
        document->event_handler = document_handler;
        document->show();
        for (int i = 0; i < 3; i++) {
            CWindow* panel = new CWindow(WinTopmost | WinSysMenu);
            panel->set_rect((short)(60 + 40 * i), (short)(60 + 30 * i), (short)(740 - 40 * i), (short)(560 - 30 * i));
            panel->show();
            panels.push_back(panel);
        }
        wm->activate_window(application->hwnd);
        wm->set_focus(document->hwnd);
        pump();
    }
    // A key typed on the X keyboard reaches the document.
    bool key_reaches_document()
    {
        g_keys.clear();
        if (x_command(XvfbServer::find_program("xdotool") + " windowfocus --sync " + std::to_string(x11->x_window()) +
                      " key a") != 0)
            return false;
        return wait_until(
            [&] {
                pump();
                return !g_keys.empty();
            },
            std::chrono::milliseconds(20));
    }
    // A folder of the test's with one score, "air.bcc", for the file dialogs.
    std::string own_folder() const
    {
        const std::string folder = std::string(test_output_dir()) + "/own_windows_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        platform::make_directory(folder);
        std::ofstream(folder + "/air.bcc") << "x";
        return folder;
    }
    // A window that looks, on its timer, for a window of the program's own running its loop
    // (`g_probe`).
    WindowId start_probe()
    {
        wm->register_class({kProbeClass, probe_proc, 0, 0xFFFFFF, Cursor::Arrow});
        WindowOptions options;
        options.class_name = kProbeClass;
        options.rect = {0, 0, 10, 10};
        probe = wm->create_window(options);
        if (probe) wm->set_timer(probe, kProbeTimer, kProbePeriodMs);
        return probe;
    }
    void stop_probe()
    {
        wm->kill_timer(probe, kProbeTimer);
        wm->destroy_window(probe);
    }
    // The middle of the close box in the title bar of top-level window `w`, on the screen.
    Point close_box(WindowId w) const
    {
        const Rect r = wm->window_rect(w);
        int32_t left = r.right, right = r.left, top = r.bottom, bottom = r.top;
        for (int32_t y = r.top; y < r.bottom && y < r.top + 30; y++)
            for (int32_t x = r.left; x < r.right; x++)
                if (wm->frame_part(w, {x, y}) & FrameCloseBox)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        return {(left + right) / 2, (top + bottom) / 2};
    }
    // Runs each of the program's own windows twice, confirmed and cancelled, with `end` (the
    // window, its case, whether to confirm) ending it once it is drawn: the window stands above
    // the panels and has the keyboard, ends as asked, and the keyboard goes back.
    void run_own_windows(const std::string& how,
                         const std::function<void(WindowId, const OwnWindowCase&, bool confirm)>& end)
    {
        for (const OwnWindowCase& c : own_window_cases(own_folder()))
            for (const bool confirm : {true, false}) {
                const std::string name = std::string(c.name) + (confirm ? " confirmed" : " cancelled") + " by " + how;
                OwnWindowProbe look;
                look.look = [&](WindowId dialog) {
                    const Rect client = wm->client_rect(dialog);
                    const Point at = wm->client_to_screen(dialog, {client.right / 2, client.bottom / 2});
                    EXPECT_EQ(wm->top_level(wm->window_at(at)), dialog) << name << ": its middle is the window's";
                    const std::vector<uint32_t> composed = composed_screen(*wm);
                    EXPECT_EQ(x_screen_pixel(at.x, at.y), (int64_t)(composed[(size_t)(at.y * 800 + at.x)] & 0xFFFFFF))
                        << name << ": the X screen shows the window there";
                    EXPECT_EQ(wm->focus(), dialog) << name << ": the window has the keyboard";
                    end(dialog, c, confirm);
                };
                g_probe = &look;
                const bool confirmed = c.run();
                g_probe = nullptr;
                EXPECT_TRUE(look.looked) << name << ": the window was shown";
                EXPECT_FALSE(look.stuck) << name << ": the window ended";
                EXPECT_EQ(confirmed, confirm) << name << ": it ends as it should";
                pump();
                EXPECT_EQ(wm->focus(), document->hwnd) << name << ": the keyboard is back";
                EXPECT_TRUE(key_reaches_document()) << name << ": a key reaches the document";
            }
    }
    // Handles every message waiting, through the program's own step.
    void pump()
    {
        Message m;
        for (int i = 0; i < 2000 && wm->peek_message(m, false); i++) application->idle();
    }

    XvfbServer server{"800x600x24"};
    X11Backend* x11 = nullptr;
    std::unique_ptr<WindowManager> wm;
    std::string previous;
    CApplication* program_application = nullptr;
    short program_width = 0, program_height = 0;
    std::vector<CWindow*> panels;
    CWindow* document = nullptr;
    WindowId probe = 0;
};

TEST_F(DialogsOverPanelsOnX, EachDialogStandsAboveThePanelsEndsByItsButtonsAndGivesTheKeysBack)
{
    // A document that has the keyboard, and three panels over the middle of the screen.
    document = new CWindow(WinChild);
    document->event_handler = document_handler;
    document->show();
    for (int i = 0; i < 3; i++) {
        CWindow* panel = new CWindow(WinTopmost | WinSysMenu);
        panel->set_rect((short)(60 + 40 * i), (short)(60 + 30 * i), (short)(740 - 40 * i), (short)(560 - 30 * i));
        panel->show();
        panels.push_back(panel);
    }
    wm->activate_window(application->hwnd);
    wm->set_focus(document->hwnd);
    pump();
    const std::string xdotool = XvfbServer::find_program("xdotool");
    const std::string window = std::to_string(x11->x_window());

    int worked = 0;
    for (const char* file : kFiles)
        for (short id = 1; id <= kHighestNumber; id++) {
            if (size_res("MISC", file, kTextDialog, id) <= 0) continue;
            for (const bool ok : {true, false}) {
                const std::string name = std::string(file) + " dialog " + std::to_string(id) + (ok ? " OK" : " Cancel");
                CDialog* d = new CDialog("MISC", file, id, default_dialog_handler, 0);
                const short item = ok ? d->enter_item : d->esc_item;
                CButton* button = item ? d->button(item) : nullptr;
                if (!button || !button->vis || !button->en) {
                    delete d;
                    continue;  // the dialog ends another way (a panel of its own)
                }
                Event ev;
                ASSERT_EQ(d->run_modal(&ev), 1) << name;  // shown
                wm->set_timer(d->hwnd, 1, 20);  // keeps its steps turning while the server answers
                Message waiting;
                while (wm->peek_message(waiting, false) && waiting.kind == MessageKind::Paint && d->run_modal(&ev)) {}
                const Point at =
                    wm->client_to_screen(button->hwnd, {button->get_width() / 2, button->get_height() / 2});
                EXPECT_EQ(wm->top_level(wm->window_at(at)), d->hwnd) << name << ": the button is the dialog's";
                const std::vector<uint32_t> composed = composed_screen(*wm);
                EXPECT_EQ(x_screen_pixel(at.x, at.y), (int64_t)(composed[(size_t)(at.y * 800 + at.x)] & 0xFFFFFF))
                    << name << ": the X screen shows the dialog there";
                ASSERT_EQ(
                    x_command(xdotool + " mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"),
                    0);
                bool ended = false;
                wait_until(
                    [&] {
                        if (!d->run_modal(&ev)) {
                            ended = d->result == item;  // closed by its handler with the button's result
                            return true;
                        }
                        ended = ev.type == EvControl && ev.item == item;
                        return ended;
                    },
                    std::chrono::milliseconds(0));
                EXPECT_TRUE(ended) << name << ": the click reached its button";
                delete d;
                pump();
                EXPECT_EQ(wm->focus(), document->hwnd) << name << ": the keyboard is back";
                g_keys.clear();
                ASSERT_EQ(x_command(xdotool + " windowfocus --sync " + window + " key a"), 0);
                EXPECT_TRUE(wait_until(
                    [&] {
                        pump();
                        return !g_keys.empty();
                    },
                    std::chrono::milliseconds(20)))
                    << name << ": a key reaches the document; focus " << wm->focus() << " document " << document->hwnd
                    << " active " << wm->active_window();
                if (g_keys.empty()) return;
                worked++;
            }
        }
    EXPECT_GE(worked, 40) << "the dialogs with OK and Cancel were tried";
}

TEST_F(DialogsOverPanelsOnX, TheProgramsOwnWindowsStandAboveThePanelsEndByReturnAndEscapeAndGiveTheKeysBack)
{
    document_under_panels();
    const std::string xdotool = XvfbServer::find_program("xdotool");
    const std::string window = std::to_string(x11->x_window());
    ASSERT_NE(start_probe(), 0u);
    const auto keys = [&](WindowId, const OwnWindowCase&, bool confirm) {
        EXPECT_EQ(x_command(xdotool + " windowfocus --sync " + window + " key " + (confirm ? "Return" : "Escape")), 0);
    };
    run_own_windows("the keyboard", keys);
    stop_probe();
}

TEST_F(DialogsOverPanelsOnX, TheProgramsOwnWindowsEndByADoubleClickOnAChoiceAndByTheirCloseBox)
{
    document_under_panels();
    ASSERT_FALSE(XvfbServer::find_program("xdotool").empty()) << "xdotool is needed";
    ASSERT_NE(start_probe(), 0u);
    const auto mouse = [&](WindowId dialog, const OwnWindowCase& c, bool confirm) {
        const Point at = confirm ? wm->client_to_screen(dialog, c.choice) : close_box(dialog);
        ASSERT_TRUE(confirm || (wm->frame_part(dialog, at) & FrameCloseBox)) << c.name << ": a close box";
        EXPECT_TRUE(pointer_at(server.display(), at.x, at.y, confirm ? pointer_double_click() : "click 1"));
    };
    run_own_windows("the mouse", mouse);
    stop_probe();
}

}  // namespace

}  // namespace dialogs_over_panels_on_x
