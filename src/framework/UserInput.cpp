#include "framework/UserInput.h"

#include "framework/CApplication.h"
#include "framework/CWindow.h"
#include "framework/EventDispatch.h"
#include "framework/ProgramFiles.h"

#include "platform/Clock.h"
#include "platform/SoundPlayer.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

platform::WindowManager* wm()
{
    return platform::WindowManager::current();
}

bool script_holds_mouse()
{
    return application && (application->script.playing || application->script.recording);
}

// Plays a sound of the program's "Misc\Demos" folder without waiting; a missing or damaged
// file plays nothing.
void play_demo_sound(const char* name)
{
    CString path;
    format_file_name(&path, main_dir, "Misc", "Demos", name);
    platform::sound_player().play_file(path.get());
}

constexpr int32_t kSlidePixelsPerSecond = 350;
constexpr int32_t kLongestSlide = 5000;
constexpr int32_t kSlideStep = 10;  // milliseconds between two pointer positions

}  // namespace

short get_ctrl()
{
    return wm() && wm()->key_pressed(platform::KeyControl) ? 1 : 0;
}

short get_shift()
{
    return wm() && wm()->key_pressed(platform::KeyShift) ? 1 : 0;
}

short get_mouse_left()
{
    if (script_holds_mouse()) return application->script.left_button;
    return wm() && (wm()->mouse_buttons() & platform::ButtonLeft) ? 1 : 0;
}

short get_mouse_right()
{
    if (script_holds_mouse()) return application->script.right_button;
    return wm() && (wm()->mouse_buttons() & platform::ButtonRight) ? 1 : 0;
}

short get_mouse_x()
{
    return wm() ? static_cast<short>(wm()->cursor_position().x) : 0;
}

short get_mouse_y()
{
    return wm() ? static_cast<short>(wm()->cursor_position().y) : 0;
}

void move_mouse(short dx, short dy)
{
    if (!wm()) return;
    const platform::Point p = wm()->cursor_position();
    wm()->set_cursor_position({p.x + dx, p.y + dy});
}

void mouse_clic_left(short, short)
{
    if (wm()) {
        const platform::Point p = wm()->cursor_position();
        wm()->inject_mouse_button(platform::ButtonLeft, true, p);
        wm()->inject_mouse_button(platform::ButtonLeft, false, p);
    }
    play_sound_clic();
}

int32_t slide_duration(int32_t dx, int32_t dy, int32_t ms)
{
    if (ms < 0) {
        const int32_t distance = static_cast<int32_t>(std::lround(std::sqrt(double(dx) * dx + double(dy) * dy)));
        ms = distance * 1000 / kSlidePixelsPerSecond;
    }
    return std::min(ms, kLongestSlide);
}

void slide_mouse_to(short x, short y, int32_t ms)
{
    platform::WindowManager* manager = wm();
    if (!manager) return;
    const platform::Point start = manager->cursor_position();
    ms = slide_duration(x - start.x, y - start.y, ms);
    if (application && application->script.absolu && ms > 0) application->script.time_position += ms;
    const int64_t began = manager->now();
    while (ms > 0 && !TerminerAutoDemo) {
        const int64_t elapsed = manager->now() - began;
        if (elapsed >= ms) break;
        manager->set_cursor_position({static_cast<int32_t>(start.x + elapsed * (x - start.x) / ms),
                                      static_cast<int32_t>(start.y + elapsed * (y - start.y) / ms)});
        if (!manager->run_until(manager->now() + kSlideStep)) break;  // the program quits
    }
    manager->set_cursor_position({x, y});
}

void play_sound_clic()
{
    play_demo_sound("Clic.wav");
}

void play_sound_key()
{
    play_demo_sound("Key.wav");
}

void play_sound_comment() {}

int beep_count = 0;

void beep()
{
    ++beep_count;
    if (wm()) wm()->backend().bell();
}

namespace {

// Escape pressed while a demonstration plays asks it to end, as it does between its pauses: a
// pause drops the other keys, but not that wish.
bool escape_ends_demonstration(bool playing, const std::vector<int32_t>& pressed)
{
    return playing && std::find(pressed.begin(), pressed.end(), platform::KeyEscape) != pressed.end();
}

// Waits `ms` milliseconds drawing what needs drawing (0: only draws what waits now). Without
// `keep` the other messages are taken and dropped, and the user's input with them, unmade: it
// reaches no window, and the release of a button or key held when the wait began stays for the
// window that took its press (which holds the mouse until then). With `keep` nothing but the
// paints is taken: the user's input stays queued as it came, and becomes messages for its windows
// only when the message loop takes it, after the handling that waits here (a press made meanwhile
// lands where it was made, not on the window whose press is being handled). A quit ends the wait
// and stays for the message loop.
void wait_drawing(int32_t ms, bool keep)
{
    platform::WindowManager* manager = wm();
    if (!manager) {
        platform::sleep_ms(ms);
        return;
    }
    const int64_t deadline = manager->now() + ms;
    const platform::WindowManager::HeldInput held = manager->held_input();
    std::vector<int32_t> pressed;  // the keys pressed in the input dropped
    platform::Message m;
    while (!(keep && manager->quit_posted())) {
        const bool taken = keep ? manager->peek_paint(m) : manager->take_dropping_input(m, held, &pressed);
        if (taken && m.kind == platform::MessageKind::Paint) manager->dispatch_message(m);
        if (taken && m.kind == platform::MessageKind::Quit) {
            manager->post_quit(m.id);
            break;
        }
        if (escape_ends_demonstration(application && application->script.playing, pressed)) {
            TerminerAutoDemo = 1;
            break;
        }
        const int64_t now = manager->now();
        // Windows that keep asking to be drawn again do not hold the wait past its time.
        if (ms > 0 && now > deadline) break;
        if (taken) continue;
        if (ms <= 0) break;
        manager->backend().wait(deadline - now + 1);
    }
    // What was drawn shows, even when paints were still coming as the wait ended.
    manager->show_drawn();
}

}  // namespace

void wait_ms(int32_t ms)
{
    wait_drawing(ms, false);
}

void wait_ms_keeping_input(int32_t ms)
{
    wait_drawing(ms, true);
}

void lock_handle(void**) {}
