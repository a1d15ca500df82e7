// The buttons at the foot of the program's own modal windows (the file dialogs, the colour and
// font choosers): the mouse alone confirms or cancels them, as Return and Escape do.
#include "framework/ModalWindow.h"

#include "framework/ColorChooser.h"
#include "framework/FileDialog.h"
#include "framework/FontChooser.h"

#include "platform/HeadlessBackend.h"
#include "platform/TempFolder.h"
#include "platform/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "TimerProbe.h"

using namespace platform;

namespace {

// A client area of the file dialog's size: the confirming button spans x 220 to 309 and Annuler
// x 320 to 409, both y 296 to 319.
constexpr int32_t kWidth = 420, kHeight = 328;

TEST(FootButtons, APointLandsOnTheConfirmingButtonOnAnnulerOrOnNeither)
{
    struct Case {
        const char* what;
        Point p;
        FootButton button;
    };
    const Case cases[] = {
        {"inside the confirming button", {260, 308}, FootButton::Confirm},
        {"its top left pixel", {220, 296}, FootButton::Confirm},
        {"its bottom right pixel", {309, 319}, FootButton::Confirm},
        {"inside Annuler", {360, 308}, FootButton::Cancel},
        {"Annuler's bottom right pixel", {409, 319}, FootButton::Cancel},
        {"between the two", {315, 308}, FootButton::None},
        {"right of Annuler", {410, 308}, FootButton::None},
        {"left of the confirming button", {219, 308}, FootButton::None},
        {"above them", {260, 295}, FootButton::None},
        {"under them", {260, 320}, FootButton::None},
        {"in the window's content", {50, 50}, FootButton::None},
    };
    for (const Case& c : cases) EXPECT_EQ(foot_button_at(c.p.x, c.p.y, kWidth, kHeight), c.button) << c.what;
}

TEST(FootButtons, AButtonActsWhenPressedAndReleasedOnIt)
{
    struct Case {
        const char* what;
        Point press, release;
        bool pressed;
        FootButton acts;
    };
    const Case cases[] = {
        {"pressed and released on the confirming button", {260, 308}, {262, 310}, true, FootButton::Confirm},
        {"pressed and released on Annuler", {360, 308}, {360, 308}, true, FootButton::Cancel},
        {"released off the button pressed", {260, 308}, {260, 200}, true, FootButton::None},
        {"released on the other button", {260, 308}, {360, 308}, true, FootButton::None},
        {"pressed beside the buttons, released on one", {100, 200}, {260, 308}, false, FootButton::None},
    };
    for (const Case& c : cases) {
        FootButtons buttons("OK");
        EXPECT_EQ(buttons.press(c.press.x, c.press.y, kWidth, kHeight), c.pressed) << c.what;
        EXPECT_EQ(buttons.release(c.release.x, c.release.y, kWidth, kHeight), c.acts) << c.what;
        EXPECT_EQ(buttons.release(c.release.x, c.release.y, kWidth, kHeight), FootButton::None)
            << c.what << ": a release acts once";
    }
}

// Each of the program's own modal windows, with a choice made in it by a click, ended by a
// click on one of its buttons: the confirming one hands the choice over, Annuler leaves what
// was there before.
TEST(FootButtons, TheMouseAloneConfirmsOrCancelsEachOfTheProgramsOwnWindows)
{
    WindowManager wm(std::make_unique<HeadlessBackend>(Point{640, 480}));
    const WindowId probe = create_probe_window(wm);
    TempFolder folder;
    const auto click = [&](WindowId window, Point p) {
        const Point at = wm.client_to_screen(window, p);
        wm.inject_mouse_move(at);
        wm.inject_mouse_button(ButtonLeft, true, at);
        wm.inject_mouse_button(ButtonLeft, false, at);
    };
    // Once the window shows: a click on a choice (none when `choice` is off the client area),
    // then one on the button. A window the click leaves open is noted, and closed with Escape
    // at the probe's next tick: the queue hands the clicks over before any timer, so that tick
    // comes after them however slow the machine.
    bool left_open = false;
    const auto then_click = [&](Point choice, FootButton button) {
        left_open = false;
        g_on_timer = [&, choice, button] {
            const WindowId window = wm.top_level_windows().front();
            const Rect client = wm.client_rect(window);
            if (choice.x >= 0) click(window, choice);
            const int32_t centre_x =
                button == FootButton::Confirm ? client.width() - 2 * 10 - 90 - 45 : client.width() - 10 - 45;
            click(window, {centre_x, client.height() - 8 - 12});
            g_on_timer = [&, window] {
                if (!wm.exists(window)) return;
                left_open = true;
                wm.inject_key(KeyEscape, true);
            };
            wm.set_timer(probe, 2, 50);
        };
        wm.set_timer(probe, 1, 20);
    };
    enum class Window { Colour, Font, SaveFile };
    struct Case {
        const char* what;
        Window window;
        FootButton button;
        bool confirmed;
    };
    const Case cases[] = {
        {"the colour chooser's OK", Window::Colour, FootButton::Confirm, true},
        {"the colour chooser's Annuler", Window::Colour, FootButton::Cancel, false},
        {"the font chooser's OK", Window::Font, FootButton::Confirm, true},
        {"the font chooser's Annuler", Window::Font, FootButton::Cancel, false},
        {"the save dialog's Enregistrer", Window::SaveFile, FootButton::Confirm, true},
        {"the save dialog's Annuler", Window::SaveFile, FootButton::Cancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.window) {
        case Window::Colour: {
            int32_t customs[16];
            std::fill(customs, customs + 16, 0xFFFFFF);
            int32_t colour = 7;
            then_click({10 + 24 * 4 + 5, 10 + 24 * 2 + 5}, c.button);  // pure blue
            EXPECT_EQ(run_color_chooser(&colour, customs), c.confirmed);
            EXPECT_EQ(colour, c.confirmed ? 0xFF0000 : 7);
            break;
        }
        case Window::Font: {
            FontChoice choice;
            choice.face = "Arial";
            choice.height = -12;
            then_click({245, 28 + 6 * 16 + 5}, c.button);  // the seventh size, 16
            EXPECT_EQ(run_font_chooser(&choice), c.confirmed);
            EXPECT_EQ(choice.height, c.confirmed ? -16 : -12);
            break;
        }
        case Window::SaveFile: {
            FileDialogRequest request;
            request.save = true;
            request.title = "Enregistrer la partition";
            request.directory = folder.path();
            request.proposed = "Chanson.bcc";
            then_click({-1, -1}, c.button);
            EXPECT_EQ(run_file_list_dialog(request), c.confirmed);
            EXPECT_EQ(request.chosen, c.confirmed ? folder.path() + "/Chanson.bcc" : std::string());
            break;
        }
        }
        wm.kill_timer(probe, 2);
        g_on_timer = nullptr;
        EXPECT_FALSE(left_open) << "the button ends the window";
    }
}

}  // namespace
