// A dialog that runs beside the windows (shown active, not run modally), worked through the
// application's own message pump with injected keys: Tab and Shift+Tab go round its controls in
// the order of a modal dialog, and a text field with the keyboard keeps Ctrl+A, which elsewhere
// is a menu shortcut.
#include "DialogFixture.h"
#include "TestResources.h"

#include "framework/CMenu.h"
#include "framework/CResFile.h"
#include "framework/CString.h"
#include "framework/CTextedit.h"
#include "framework/ControlHandlers.h"
#include "framework/WindowLookup.h"
#include "platform/Keys.h"
#include "platform/WindowManager.h"

#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace dialogs_beside {

namespace {

constexpr int32_t kCtrlACommand = 304;  // the menu item Ctrl+A is the shortcut of
constexpr short kField = 7, kOk = 1000;

std::vector<int32_t> g_commands;

void record_command(int32_t id)
{
    g_commands.push_back(id);
}

class DialogsBeside : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        g_commands.clear();
        app_hooks.menu_handler = record_command;
        application->menu->assigned = 1;  // as start-up marks it
        application->load_menu(1);
        ASSERT_NE(application->haccel, 0u);
        d = new CDialog(kTestResourceFolder, kTestResourceFile, kEveryControlDialog, default_dialog_handler,
                        WinSysMenu);
        d->show_active();
        ASSERT_EQ(wm->active_window(), d->hwnd);
    }
    void TearDown() override
    {
        delete d;
        DialogFixture::TearDown();
    }
    short focused_item() const
    {
        const CPanel* p = get_cpan_from_handle(wm->focus());
        return p && p->parent == d ? p->item_id : (short)0;
    }
    void tab(bool back)
    {
        key(KeyTab, back);
        pump();
    }
    void control_a()
    {
        wm->inject_key(KeyControl, true);
        wm->inject_key(KeyA, true);
        wm->inject_key(KeyA, false);
        wm->inject_key(KeyControl, false);
        pump();
    }
    std::string field_text()
    {
        CString text;
        d->te(kField)->get_text(&text);
        return text.get() ? text.get() : "";
    }
    CDialog* d = nullptr;
};

TEST_F(DialogsBeside, TabGoesRoundTheControlsAndShiftTabBack)
{
    // The order of the same dialog run modally: from the text field, OK, Cancel, then from the
    // top the check box, the radio group (its checked button, one stop), the pop-up list.
    const std::vector<short> forward{kField, kOk, 1001, 4, 2, 6, kField};
    std::vector<short> order{focused_item()};
    for (size_t i = 1; i < forward.size(); i++) {
        tab(false);
        order.push_back(focused_item());
    }
    EXPECT_EQ(order, forward);
    std::vector<short> back{focused_item()};
    for (size_t i = 1; i < forward.size(); i++) {
        tab(true);
        back.push_back(focused_item());
    }
    EXPECT_EQ(back, std::vector<short>(forward.rbegin(), forward.rend()));
    EXPECT_EQ(wm->active_window(), d->hwnd) << "the dialog keeps the activation";
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(DialogsBeside, TabOnTheDialogItselfGoesToItsControls)
{
    // Activated by its title bar, the dialog holds the keys itself: Tab goes to the control it
    // opens on, Shift+Tab to the one before it.
    for (const auto& [back, reached] : {std::pair<bool, short>{false, kField}, {true, 6}}) {
        wm->set_focus(d->hwnd);
        tab(back);
        EXPECT_EQ(focused_item(), reached) << (back ? "Shift+Tab" : "Tab");
    }
}

TEST_F(DialogsBeside, AFieldWithTheKeysTakesCtrlAWhereTheMenuTakesItElsewhere)
{
    // Ctrl+A then "x": in the field, the whole text is replaced; on a button, the menu's
    // command runs and the field keeps its text.
    struct Case {
        const char* where;
        short focus;
        const char* text_after;
        std::vector<int32_t> commands;
    };
    const Case cases[] = {
        {"the field", kField, "x", {}},
        {"the OK button", kOk, "Do r\xE9 mi", {kCtrlACommand}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        g_commands.clear();
        d->te(kField)->set_text("Do r\xE9 mi");
        d->te(kField)->set_selection(2, 2);
        wm->set_focus(d->find_child(c.focus)->hwnd);
        control_a();
        wm->inject_text("x");
        pump();
        EXPECT_EQ(field_text(), c.text_after);
        EXPECT_EQ(g_commands, c.commands);
    }
}

TEST(FieldKeys, OnlyCtrlAloneWithAStaysInAField)
{
    const struct {
        Key key;
        int32_t modifiers;
        bool in_field;
        bool kept;
    } cases[] = {
        {KeyA, ModControl, true, true},
        {KeyA, ModControl, false, false},
        {KeyA, ModControl | ModShift, true, false},
        {KeyA, ModControl | ModAlt, true, false},
        {KeyA, 0, true, false},
        {static_cast<Key>('V'), ModControl, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field_keeps_key(c.key, c.modifiers, c.in_field), c.kept)
            << c.key << " " << c.modifiers << " " << c.in_field;
}

}  // namespace

}  // namespace dialogs_beside
