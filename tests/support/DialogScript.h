#pragma once
// A headless program for a test that works a modal dialog of the program: steps run one after
// the other while the dialog has the message loop (support/DialogSteps.h); clicks are injected
// where a user would click; the screen is written to a PNG. The resources are those of the
// build. A fixture that names a folder prefix gets a program folder of the test's own
// (test-output/<prefix>-<test name>, with its MISC folder) for the time of the test.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/AppFixture.h"
#include "support/TestPaths.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CTextedit.h"
#include "framework/HeadlessInput.h"
#include "framework/ProgramFiles.h"
#include "framework/WindowLookup.h"
#include "platform/Control.h"
#include "platform/FileSystem.h"
#include "platform/Surface.h"
#include "support/DialogSteps.h"
#include "support/ScreenPicture.h"

class DialogScript : public AppFixture {
public:
    using Steps = std::vector<std::function<void()>>;

    void SetUp() override
    {
        saved_application = application;
        AppFixture::SetUp();
        SCREEN_WIDTH = 800;
        SCREEN_HEIGHT = 600;
        previous = platform::current_directory();
        ASSERT_TRUE(platform::set_current_directory(build_data_dir()));  // the dialogs' resources
        saved_dir = main_dir;
        if (folder_prefix().empty()) return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::string(test_output_dir()) + "/" + folder_prefix() + "-" + info->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/MISC");
        main_dir = folder.data();
    }
    void TearDown() override
    {
        steps.stop();
        main_dir = saved_dir;
        platform::set_current_directory(previous);
        SCREEN_WIDTH = SCREEN_HEIGHT = 0;
        AppFixture::TearDown();
        application = saved_application;
    }
    // The prefix of the test's own program folder; none (the program folder left as it is)
    // when empty.
    virtual std::string folder_prefix() const { return std::string(); }

    // The first dialog on screen, or null.
    CDialog* top_dialog()
    {
        for (platform::WindowId w : wm->top_level_windows())
            if (CDialog* d = dynamic_cast<CDialog*>(get_cpan_from_handle(w))) return d;
        return nullptr;
    }
    // The top-level dialog that holds the three items.
    CDialog* find_dialog(short a, short b, short c)
    {
        for (platform::WindowId w : wm->top_level_windows())
            if (CPanel* p = get_cpan_from_handle(w); p && p->find_child(a) && p->find_child(b) && p->find_child(c))
                return (CDialog*)p;
        return nullptr;
    }
    // Clicks at (x, y) of `p`, its centre by default.
    void click(CPanel* p, int32_t x = -1, int32_t y = -1)
    {
        ASSERT_NE(p, nullptr);
        if (x < 0) x = p->get_width() / 2;
        if (y < 0) y = p->get_height() / 2;
        inject_click(*wm, wm->client_to_screen(p->hwnd, {x, y}));
    }
    // Clicks at (x, y) of item `id` of the first dialog on screen.
    void click(short id, int32_t x, int32_t y)
    {
        CPanel* p = top_dialog()->find_child(id);
        ASSERT_NE(p, nullptr) << id;
        click(p, x, y);
    }
    // The centre of column k of n of a drawing area of the first dialog, at half its height.
    void click_column(short id, short k, short n)
    {
        CPanel* p = top_dialog()->find_child(id);
        ASSERT_NE(p, nullptr) << id;
        click(p, p->get_width() / n * k + p->get_width() / n / 2, p->get_height() / 2);
    }
    // Two steps: drops pop-up `id` of `dialog()` down, then clicks its entry.
    Steps choose(std::function<CDialog*()> dialog, short id, short entry)
    {
        return {[this, dialog, id] { click(dialog()->popup(id)); },
                [this, dialog, id, entry] {
                    auto* combo =
                        static_cast<platform::ComboControl*>(platform::Control::of(dialog()->popup(id)->hwnd));
                    ASSERT_TRUE(combo->dropped());
                    // The list opens on its choice: scrolled first, as its scroll bar would, to
                    // put the entry asked for on its first row.
                    combo->set_top(entry - 1);
                    inject_click(*wm,
                                 wm->client_to_screen(combo->drop_window(),
                                                      {10, 1 + combo->row_height() * (entry - 1 - combo->top()) + 3}));
                }};
    }
    // The text of edit field `id` of the first dialog on screen.
    std::string field(short id)
    {
        CString text;
        top_dialog()->te(id)->get_text(&text);
        return text.get();
    }
    void escape() { wm->inject_key(platform::KeyEscape, true); }

    // Starts running `list` while a dialog is on screen; the test then opens the dialog.
    void script(Steps list)
    {
        steps.start(*wm, std::move(list), [this] { return top_dialog() != nullptr; });
    }
    // Runs `body`, which opens a dialog and works it to its end, while the steps run once a
    // dialog is up (`ready`); every step must have run by the end.
    void run(std::vector<Steps> groups, std::function<bool()> ready, std::function<void()> body)
    {
        std::vector<DialogSteps::Step> all;
        for (auto& g : groups)
            for (auto& s : g) all.push_back(s);
        steps.start(*wm, std::move(all), std::move(ready));
        body();
        steps.stop();
        EXPECT_TRUE(steps.all_ran()) << "every step ran: " << steps.ran() << " of " << steps.total();
    }
    // The screen with `d` drawn afresh, as test-output/<name>.
    void snapshot(CDialog* d, const std::string& name)
    {
        std::filesystem::create_directories(test_output_dir());
        ASSERT_TRUE(write_panel_picture(*wm, d, std::string(test_output_dir()) + "/" + name));
    }

    CApplication* saved_application = nullptr;
    std::string previous, folder;
    char* saved_dir = nullptr;
    DialogSteps steps;
};
