#pragma once
// The built program run by a test on a private X server, with settings of its own under a
// test folder; and screenshots of that server.

#include <algorithm>
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/XWindows.h"
#include "support/TestPaths.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/WindowManager.h"
#include "platform/XClient.h"
#include "platform/XvfbScreenFile.h"
#include "platform/XvfbServer.h"
#include "support/OwnPicture.h"
#include "support/ProgramsAsleep.h"
#include "support/ScreenShot.h"
#include "support/WaitUntil.h"

// How far from a click a test puts the next press so that it is never taken for a double click,
// however soon it follows.
constexpr int kBeyondDoubleClick = platform::kDoubleClickDistance + 4;

// The program built beside the tests.
inline std::string built_program_path()
{
    return std::filesystem::path(build_data_dir()).parent_path().string() + "/src/brindlecot";
}

// How long a test waits for the program it started to show its score: the start loads the
// synthesizer and lays the score out, which under the thread sanitizer with every core busy
// takes more than a minute by itself.
inline constexpr std::chrono::seconds kProgramStartWait{180};

// Starts the program on `display` with the program folder `program_dir`, its settings, data and
// standard error (appended to "stderr.txt") under `home`, and the arguments `args`. The logo box
// of the start, which waits for the user, is left out unless `logo_box` asks for it. The program
// ends with the test program however that ends: left running after a crash, it would hold the
// test's output open (its standard output is the test's), and the test runner would wait for
// that output to the end of the test's time limit.
inline pid_t start_program_on_x(const TempFolder& home, const std::string& display, const std::string& program_dir,
                                const std::vector<std::string>& args, bool logo_box = false)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid > 0) {
        // The screen is at rest only once the program has done its work as well.
        watch_process_on_display(display, pid);
        return pid;
    }
    if (pid < 0) return pid;
    // Killed outright: a test program that is gone answers none of its questions.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::unsetenv("BRINDLECOT_HEADLESS");
    if (logo_box)
        ::unsetenv("BRINDLECOT_NO_LOGO");
    else
        ::setenv("BRINDLECOT_NO_LOGO", "1", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("BRINDLECOT_DATA", program_dir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    if (!std::freopen((home / "stderr.txt").c_str(), "a", stderr)) ::_exit(126);
    const std::string path = built_program_path();
    std::vector<char*> argv{const_cast<char*>("brindlecot")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
}

// The built program folder copied under `home` (the program only reads it), without the MIDI
// settings of the build machine so that the program takes its built-in synthesizer.
inline std::string copy_program_folder(const TempFolder& home)
{
    const std::string dir = home / "program";
    if (!std::filesystem::exists(dir)) {
        std::filesystem::copy(build_data_dir(), dir, std::filesystem::copy_options::recursive);
        std::filesystem::remove(dir + "/misc/MIDIWIN.PFR");
    }
    return dir;
}

// The demonstration scripts under `folder`: the files whose names end in ".DEM", in any case.
inline std::vector<std::string> scripts_under(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, e);
         !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e)) {
        std::string name = it->path().filename().string();
        for (char& c : name) c = (char)std::toupper((unsigned char)c);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DEM") == 0) found.push_back(it->path().string());
    }
    return found;
}

// Ends the program `pid` started by the test if it still runs: a test's own end, on every path
// it leaves by (a failed assertion's too).
inline void stop_program(pid_t pid)
{
    if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Waits for the program to end, a generous while, then ends it; true when it ended by itself.
inline bool wait_program_exit(pid_t pid)
{
    if (wait_until([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; })) return true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

// True once the Standard MIDI File at `path` is written to its end: its header is there and its
// last track's end-of-track event closes the file.
inline bool midi_file_complete(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() >= 14 + 8 + 3 && bytes.compare(0, 4, "MThd") == 0 &&
        bytes.compare(bytes.size() - 3, 3, "\xFF\x2F\x00", 3) == 0;
}

// The screen of the X server on `display` as a cairo image (null when it cannot be had): read
// from the server's screen file, or from ImageMagick's "import" where the server keeps none.
inline cairo_surface_t* screen_image(const std::string& display)
{
    if (cairo_surface_t* image = read_screen_file(screen_file_of_display(display))) return image;
    const std::string import = XvfbServer::find_program("import");
    if (import.empty()) return nullptr;
    TempFolder scratch;
    const std::string png = scratch / "screen.png";
    const std::string command = "DISPLAY=" + display + " " + import + " -window root '" + png + "'";
    if (std::system(command.c_str()) != 0) return nullptr;
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    cairo_surface_flush(image);
    return image;
}

// `image` written as a PNG at `png` for a person to look at (nothing when `png` is empty). Tests
// running side by side may write the same file: each writes a file of its process first, then
// puts it in place.
inline void keep_picture(cairo_surface_t* image, const std::string& png)
{
    if (!image || png.empty()) return;
    const std::string own = png + "." + std::to_string(::getpid()) + ".png";
    std::error_code ignored;
    if (cairo_surface_write_to_png(image, own.c_str()) == CAIRO_STATUS_SUCCESS)
        std::filesystem::rename(own, png, ignored);
    else
        std::filesystem::remove(own, ignored);
}

// The name given for a screenshot that only tells a step apart: no PNG is written.
inline constexpr const char* kNoPicture = "";

// A screenshot of the whole screen, as a cairo image (null when it cannot be had), kept as a
// PNG at `png` unless that is empty.
inline cairo_surface_t* screenshot(const std::string& display, const std::string& png)
{
    cairo_surface_t* image = screen_image(display);
    keep_picture(image, png);
    return image;
}

// Rows of the screenshot that are mostly dark across the 300 pixels from x0: staff lines.
inline std::vector<int> staff_rows(cairo_surface_t* image, int x0)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto dark = [&](int y) {
        int n = 0;
        for (int x = x0; x < x0 + 300; x++) {
            const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            n += (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60;
        }
        return n;
    };
    // A thin line: dark across, with light rows two pixels above and below.
    std::vector<int> rows;
    for (int y = 2; y + 2 < cairo_image_surface_get_height(image); y++)
        if (dark(y) > 250 && dark(y - 2) < 100 && dark(y + 2) < 100) rows.push_back(y);
    return rows;
}

// Rows of the screenshot that hold a thin dark line along `span` pixels somewhere across: mostly
// dark there, with light rows two pixels above and below (as `staff_rows` asks of its 300
// pixels). A staff of one measure is found as well as a staff across the window. With
// `right_limit`, only what lies left of it is read: the lines of windows floating further right
// (palettes, with their rows of cells) do not fall between a staff's lines.
constexpr int kShortestStaffLine = 150;
inline std::vector<int> thin_line_rows(cairo_surface_t* image, int span = kShortestStaffLine, int right_limit = -1)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int whole = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int width = right_limit >= 0 ? std::min(whole, right_limit) : whole;
    // Dark pixels of each row from its start: row y's first x pixels hold dark[y][x].
    std::vector<std::vector<int>> dark((size_t)height, std::vector<int>((size_t)width + 1, 0));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            const bool d = (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60;
            dark[(size_t)y][(size_t)x + 1] = dark[(size_t)y][(size_t)x] + d;
        }
    const auto in_span = [&](int y, int x) { return dark[(size_t)y][(size_t)(x + span)] - dark[(size_t)y][(size_t)x]; };
    std::vector<int> rows;
    for (int y = 2; y + 2 < height; y++)
        for (int x = 0; x + span <= width; x++)
            if (in_span(y, x) * 6 > span * 5 && in_span(y - 2, x) * 3 < span && in_span(y + 2, x) * 3 < span) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// The mean darkness (0 white to 255 black) of the rectangle [x1, x2) x [y1, y2) of a screenshot.
inline int screen_darkness(cairo_surface_t* image, int x1, int y1, int x2, int y2)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    long sum = 0, n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++, n++) {
            const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            sum += 255 - (((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
        }
    return n ? (int)(sum / n) : 0;
}

// The staves on a screenshot, top to bottom: five evenly spaced staff line rows each, with the
// bar lines that cross them left of `right_limit`.
struct ScreenStaff {
    std::vector<int> lines;
    std::vector<int> bars;
    int gap() const { return lines.size() == 5 ? (lines[4] - lines[0]) / 4 : 0; }
};

// The staves whose lines are among `rows` (thin lines found on the screenshot).
inline std::vector<ScreenStaff> screen_staves(cairo_surface_t* image, int right_limit, const std::vector<int>& rows)
{
    std::vector<ScreenStaff> out;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto dark = [&](int x, int y) {
        const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
    };
    for (size_t i = 0; i + 4 < rows.size();) {
        const int gap = rows[i + 1] - rows[i];
        bool even = gap >= 4 && gap <= 20;
        for (size_t k = i + 1; even && k < i + 4; k++) even = std::abs(rows[k + 1] - rows[k] - gap) <= 1;
        if (!even) {
            i++;
            continue;
        }
        ScreenStaff s;
        s.lines.assign(rows.begin() + (long)i, rows.begin() + (long)i + 5);
        int run_start = -1;
        for (int x = 20; x < right_limit; x++) {
            bool across = true;
            for (int y = s.lines[0]; y <= s.lines[4] && across; y++) across = dark(x, y);
            if (across && run_start < 0) run_start = x;
            if (!across && run_start >= 0) {
                s.bars.push_back((run_start + x - 1) / 2);
                run_start = -1;
            }
        }
        out.push_back(std::move(s));
        i += 5;
    }
    return out;
}

inline std::vector<ScreenStaff> screen_staves(cairo_surface_t* image, int right_limit)
{
    return screen_staves(image, right_limit, staff_rows(image, 120));
}

// The first of them (no lines when there is none).
inline ScreenStaff first_screen_staff(cairo_surface_t* image, int right_limit)
{
    std::vector<ScreenStaff> staves = screen_staves(image, right_limit);
    return staves.empty() ? ScreenStaff{} : std::move(staves.front());
}

// The screen as the program shows it now, read straight from the X server: fast enough to see
// what stands on the screen for a moment only (a screenshot program takes a good part of a
// second).
inline ScreenShot read_screen(const std::string& display)
{
    ScreenShot s;
    s.rgb = read_x_screen(display, &s.width, &s.height);
    return s;
}

// The shot written to `png`, for a person to look at; false when it cannot be written.
inline bool write_screen_png(const ScreenShot& s, const std::string& png)
{
    if (s.rgb.empty()) return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < s.height; y++)
        std::copy_n(s.rgb.begin() + (std::ptrdiff_t)y * s.width, s.width,
                    reinterpret_cast<uint32_t*>(data + y * stride));
    cairo_surface_mark_dirty(image);
    const bool written = cairo_surface_write_to_png(image, png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return written;
}

// The pixels of a screen image (none for no image).
inline ScreenShot shot_of(cairo_surface_t* image)
{
    ScreenShot s;
    if (!image) return s;
    s.width = cairo_image_surface_get_width(image);
    s.height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    s.rgb.resize((size_t)s.width * s.height);
    uint32_t* to = s.rgb.data();
    for (int y = 0; y < s.height; y++) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(data + (size_t)y * stride);
        for (int x = 0; x < s.width; x++) *to++ = from[x] & kPixelColour;
    }
    return s;
}

// The screen as plain pixels, kept as a PNG at `png` unless that is empty. A test looks at the
// screen many times a second while it waits for a step's result: a look that keeps no picture
// reads the server's screen file straight into the pixels.
inline ScreenShot take_screenshot(const std::string& display, const std::string& png)
{
    ScreenShot s;
    if (png.empty() && read_screen_file_pixels(screen_file_of_display(display), &s.rgb, &s.width, &s.height)) return s;
    cairo_surface_t* image = screenshot(display, png);
    s = shot_of(image);
    cairo_surface_destroy(image);
    return s;
}

// The bytes of a screen image (empty for none).
inline std::string image_bytes(cairo_surface_t* image)
{
    if (!image) return std::string();
    return std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(image)),
                       (size_t)cairo_image_surface_get_stride(image) * cairo_image_surface_get_height(image));
}

// One look at the screen of a display, as bytes that compare with another look's: the server's
// screen file as it stands or, where the server keeps none, a screenshot program's picture, kept
// beside its bytes. A wait looks many times a second: it compares the bytes, and makes an image
// of the look it ends on only (`look_image`).
struct ScreenLook {
    std::string bytes;
    std::shared_ptr<cairo_surface_t> imported;
};

// `*look` taken afresh on `display`, its room used again; no bytes when no look could be had.
inline void look_at_screen(const std::string& display, ScreenLook* look)
{
    look->imported.reset();
    if (read_screen_file_bytes(screen_file_of_display(display), &look->bytes)) return;
    cairo_surface_t* image = screen_image(display);
    look->bytes = image_bytes(image);
    look->imported.reset(image, cairo_surface_destroy);
}

// True when both looks were had and show the same screen.
inline bool same_look(const ScreenLook& a, const ScreenLook& b)
{
    return !a.bytes.empty() && a.bytes == b.bytes;
}

// The look as a cairo image, to read or keep (null for no look).
inline cairo_surface_t* look_image(const ScreenLook& look)
{
    if (look.imported) return cairo_surface_reference(look.imported.get());
    if (look.bytes.empty()) return nullptr;
    return screen_file_image(reinterpret_cast<const unsigned char*>(look.bytes.data()), look.bytes.size());
}

// The look as plain pixels, to read (none for no look).
inline ScreenShot look_shot(const ScreenLook& look)
{
    if (look.imported) return shot_of(look.imported.get());
    ScreenShot s;
    screen_file_pixels(reinterpret_cast<const unsigned char*>(look.bytes.data()), look.bytes.size(), &s.rgb, &s.width,
                       &s.height);
    return s;
}

// Where the pixels of a look are among its bytes (none for no look).
inline std::optional<ScreenFileLayout> look_layout(const ScreenLook& look)
{
    if (!look.imported)
        return screen_file_layout(reinterpret_cast<const unsigned char*>(look.bytes.data()), look.bytes.size());
    ScreenFileLayout layout;
    layout.width = cairo_image_surface_get_width(look.imported.get());
    layout.height = cairo_image_surface_get_height(look.imported.get());
    layout.bytes_per_line = cairo_image_surface_get_stride(look.imported.get());
    return layout;
}

// True when both looks were had, are laid out alike and show the same pixels in `area`: their
// bytes compared there, no pixel converted.
inline bool same_look_in(const ScreenLook& a, const ScreenLook& b, const ScreenArea& area)
{
    const std::optional<ScreenFileLayout> layout = look_layout(a), other = look_layout(b);
    return layout && other && same_layout(*layout, *other) && a.bytes.size() == b.bytes.size() &&
        same_pixels_in(reinterpret_cast<const unsigned char*>(a.bytes.data()),
                       reinterpret_cast<const unsigned char*>(b.bytes.data()), *layout, area.left, area.top, area.right,
                       area.bottom);
}

// The screen's bytes, from a look kept nowhere (empty when none can be had): two of them compare.
inline std::string screen_bytes_of(const std::string& display)
{
    ScreenLook look;
    look_at_screen(display, &look);
    return std::move(look.bytes);
}

// How far apart two screenshots are taken that tell the program has drawn what it had to draw: a
// redraw in several parts pauses between them for less than this, even on a busy machine.
inline constexpr std::chrono::milliseconds kSettleStep{250};
// How often a test looks at the screen for a change it waits for.
inline constexpr std::chrono::milliseconds kShotStep{40};
// How long a test looks at a blinking caret to see it off once: it shows and hides every half
// second, and a busy machine may make a blink late.
inline constexpr std::chrono::milliseconds kCaretBlinkSpan{1500};

// Two looks at the screen, the later first, that a wait takes for the same screen.
using SameLooks = std::function<bool(const ScreenLook& now, const ScreenLook& before)>;

// Waits until the program on `display` has drawn what it had to draw: the X server and every
// program started on it are seen asleep (`processes_asleep_on`) together with a look at the
// screen that is the same as the one `kSettleStep` before (`same`, which is told every pair of
// looks in turn: by default the same bytes). A screen that stays the same alone may be a program
// still at work on a busy machine, or a server with drawing still queued; and two looks taken one
// right after the other tell nothing, the first look is compared with the next a step later only.
// The last look in `*last`; false after a generous wait.
inline bool settled_look(const std::string& display, ScreenLook* last, const SameLooks& same = same_look)
{
    ScreenLook now;
    bool first = true;
    return wait_until(
        [&] {
            const bool asleep = processes_asleep_on(display);
            look_at_screen(display, &now);
            const bool alike = !first && same(now, *last);
            first = false;
            std::swap(now, *last);
            return asleep && alike;
        },
        kSettleStep);
}

// The same, the last look as plain pixels, kept as a PNG at `png` unless that is empty; no pixels
// after a generous wait.
inline ScreenShot settled_shot(const std::string& display, const std::string& png)
{
    ScreenLook last;
    const bool settled = settled_look(display, &last);
    ScreenShot s = look_shot(last);
    if (!png.empty()) write_screen_png(s, png);
    return settled ? s : ScreenShot{};
}

// The same, the last look as an image, kept as a PNG at `png` unless that is empty; null after
// a generous wait.
inline cairo_surface_t* settled_screen(const std::string& display, const std::string& png)
{
    ScreenLook last;
    const bool settled = settled_look(display, &last);
    cairo_surface_t* image = look_image(last);
    keep_picture(image, png);
    if (settled) return image;
    cairo_surface_destroy(image);
    return nullptr;
}

// The same as a yes or no; the last look kept as a PNG at `png` unless that is empty.
inline bool screen_settled(const std::string& display, const std::string& png)
{
    ScreenLook last;
    const bool settled = settled_look(display, &last);
    if (!png.empty()) {
        cairo_surface_t* image = look_image(last);
        keep_picture(image, png);
        cairo_surface_destroy(image);
    }
    return settled;
}

// Waits until `found(image)` holds for a look at the screen of `display`, looked at four times a
// second; false after `deadline`. What `found` reads off the screen may not be where it stands
// once the screen is at rest: it is read again there (`found_at_rest`).
inline bool found_on_screen(const std::string& display, const std::function<bool(cairo_surface_t*)>& found,
                            std::chrono::steady_clock::duration deadline = kGenerousWait)
{
    return wait_until(
        [&] {
            cairo_surface_t* now = screen_image(display);
            const bool there = now && found(now);
            cairo_surface_destroy(now);
            return there;
        },
        kSettleStep, deadline);
}

// Waits until `found(image)` holds for a look at the screen of `display`, then until the screen
// is at rest (`settled_screen`, kept as a PNG at `png` unless that is empty), and returns that
// look as an image when `found` holds for it as well, having read it again: what is read off a
// screen still being drawn may stand elsewhere once it is drawn whole (a lower staff found before
// the first, the part of a window where a dialog stood not drawn yet). Null otherwise, the look
// at rest kept all the same for a person to see.
inline cairo_surface_t* found_at_rest(const std::string& display, const std::string& png,
                                      const std::function<bool(cairo_surface_t*)>& found,
                                      std::chrono::steady_clock::duration deadline = kGenerousWait)
{
    const bool seen = found_on_screen(display, found, deadline);
    cairo_surface_t* at_rest = settled_screen(display, png);
    if (seen && at_rest && found(at_rest)) return at_rest;
    cairo_surface_destroy(at_rest);
    return nullptr;
}

// The same as a yes or no.
inline bool shown_at_rest(const std::string& display, const std::string& png,
                          const std::function<bool(cairo_surface_t*)>& found,
                          std::chrono::steady_clock::duration deadline = kGenerousWait)
{
    cairo_surface_t* image = found_at_rest(display, png, found, deadline);
    cairo_surface_destroy(image);
    return image != nullptr;
}

// Does `action` and waits until the pop-up drawn as `look` says that it opens is drawn whole on
// the screen of `display` (`popup_came_up`).
inline bool popup_opens_on(const std::string& display, const PopupLook& look, const std::function<void()>& action)
{
    const ScreenShot before = take_screenshot(display, kNoPicture);
    action();
    ScreenShot last = before;
    return wait_until(
        [&] {
            ScreenShot now = take_screenshot(display, kNoPicture);
            const bool up = popup_came_up(before, last, now, look);
            last = std::move(now);
            return up;
        },
        kShotStep);
}

// A key typed on `window` of the screen of `display` (Ctrl held on request). A key that could
// not be sent fails the test at once: lost, it would show only as a later step that waited in
// vain.
inline void key_on(const std::string& display, unsigned long window, const char* name, bool control = false)
{
    EXPECT_TRUE(window != 0 && send_x_key(display, window, name, control)) << "the key " << name << " sent";
}

// Does `action` and waits until the menu it opens is drawn whole on the screen of `display`
// (`menu_came_up`). A change of the screen alone may be the menu bar's title lit before its menu
// shows, or a menu shown before its items are written.
inline bool menu_opens_on(const std::string& display, const std::function<void()>& action)
{
    return popup_opens_on(display, kMenuLook, action);
}

// Does `action` and waits until the drop-down list it opens is drawn whole (`list_came_up`). A
// change of the screen alone may be the list's box drawn with the focus before its list shows:
// a click on an entry then lands on what lies under the list.
inline bool list_opens_on(const std::string& display, const std::function<void()>& action)
{
    return popup_opens_on(display, kListLook, action);
}

// Does `action` with a pop-up drawn as `look` says open and waits until it has gone from the
// screen of `display` (`popup_went`): its window gone, a click where it stood reaches what stands
// under it.
inline bool popup_closes_on(const std::string& display, const PopupLook& look, const std::function<void()>& action)
{
    const ScreenShot open = take_screenshot(display, kNoPicture);
    action();
    return wait_until([&] { return popup_went(open, take_screenshot(display, kNoPicture), look); }, kShotStep);
}

// Does `action` with a dialog up and waits until the dialog has gone from the screen of `display`
// (`dialog_went`). A change of the screen alone may be a button drawn pressed, or a field
// drawn again, before the dialog goes. The screen the step starts from is one that shows the
// dialog up (`dialog_up`): a look read while the server writes the screen file may show its
// upper rows as they were before the dialog came, its title bar not yet there, and the dialog
// would then never be seen to go. False, the action not taken, when no dialog shows up.
inline bool dialog_closes_on(const std::string& display, const std::function<void()>& action,
                             ScreenShot* open_kept = nullptr)
{
    ScreenShot kept;
    ScreenShot& open = open_kept ? *open_kept : kept;
    if (!wait_until([&] { return dialog_up(open = take_screenshot(display, kNoPicture)); }, kShotStep)) return false;
    action();
    return wait_until([&] { return dialog_went(open, take_screenshot(display, kNoPicture)); }, kShotStep);
}

// Does `action`, keys that move in an open menu, and waits until a menu drawn whole on the screen
// of `display` shows its enabled item `n` (from 0) lit (`menu_item_lit`): every key taken. A
// change of the screen alone may be the first key taken only.
inline bool menu_lights_on(const std::string& display, int n, const std::function<void()>& action)
{
    action();
    return wait_until([&] { return menu_item_lit(take_screenshot(display, kNoPicture), n); }, kShotStep);
}

// Does `action` and waits until the dialog it opens is up on the screen of `display`
// (`dialog_came_up`): its title bar drawn active, the frame's inactive. A change of the screen
// alone may be a menu closing before the dialog comes: what is typed then does not reach the
// dialog.
inline bool dialog_opens_on(const std::string& display, const std::function<void()>& action)
{
    const ScreenShot before = take_screenshot(display, kNoPicture);
    action();
    return wait_until([&] { return dialog_came_up(before, take_screenshot(display, kNoPicture)); }, kShotStep);
}

// Waits until the score's first staff, with four bar lines at least, is on the screen left of
// `right_limit` and `window_shown()` holds; the staff in `staff`, read again once the screen is
// drawn whole (a staff found while the score is still being drawn may stand elsewhere at the end).
// The settled screenshot is kept as `png` for a person to look at.
inline bool wait_for_first_staff(const std::string& display, const std::string& png, int right_limit,
                                 ScreenStaff* staff, const std::function<bool()>& window_shown)
{
    return shown_at_rest(
        display, png,
        [&](cairo_surface_t* image) {
            *staff = first_screen_staff(image, right_limit);
            return staff->lines.size() == 5 && staff->bars.size() >= 4 && window_shown();
        },
        kProgramStartWait);
}

// Does `action` and waits until the window it opens shows its title bar on the screen of
// `display` (`window_came_up`).
inline bool window_opens_on(const std::string& display, const std::function<void()>& action)
{
    const ScreenShot before = take_screenshot(display, kNoPicture);
    action();
    return wait_until([&] { return window_came_up(before, take_screenshot(display, kNoPicture)); }, kShotStep);
}

// A column of a palette window's title bar, counted from the window's left edge: past its border,
// before its title's first letter.
constexpr int kPaletteBarColumn = 4;
// A palette window's cells: 24 x 26 pixels, one pixel between, filling each column from the top,
// the first at the top left corner of the window's inside (past its border of three pixels and
// its caption).
constexpr int kPaletteBorder = 3, kPaletteCellWidth = 24, kPaletteCellHeight = 26;

// The middle of the cell at `column` and `row` (from 0) of the palette window whose left edge is
// `left` and whose cells begin `caption` rows below its top edge `top`.
inline std::pair<int, int> palette_cell_middle(int left, int top, int caption, int column, int row)
{
    return {left + kPaletteBorder + column * (kPaletteCellWidth + 1) + kPaletteCellWidth / 2,
            top + caption + row * (kPaletteCellHeight + 1) + kPaletteCellHeight / 2};
}

// How far below the top edge `top` of the palette window whose left edge is `left` its cells
// begin on the screen `s` (its border, title bar and the line under it above them); -1 while no
// title bar is drawn there.
inline int palette_caption_on(const ScreenShot& s, int left, int top)
{
    const int inside = inside_top_under_title(s, left + kPaletteBarColumn, top);
    return inside < 0 ? -1 : inside - top;
}

// The step cursor's cell in the tools' palette: second column, first row.
constexpr int kStepCursorColumn = 1, kStepCursorRow = 0;

// The part of the screen the edits of `staff` are drawn in: its measures left of `right`, with
// room above and below for ledger lines, ties, accidentals and symbols.
inline ScreenArea staff_area(const ScreenStaff& staff, int right)
{
    const int room = 4 * staff.gap();
    return {0, staff.lines[0] - room, right, staff.lines[4] + room};
}

// What a display test of the program holds, mixed into its fixture: a private 1024 x 768 X
// server, a test home for the program's folder, settings and data, and the steps a user takes
// on the program's topmost window, each checked on the screen.
//
//     const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
//     ASSERT_TRUE(wait_for([&] { return top_window() != 0; }));
//     ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })); // the "Fichier" menu opens
//     ASSERT_TRUE(menu_down(1));                          // its first item lit
//     ASSERT_TRUE(dialog_opens([&] { key("Return"); })); // the dialog it opens is up
class ProgramOnX {
protected:
    std::string program_folder() const { return copy_program_folder(home); }
    // The topmost shown top-level window (id 0 while there is none).
    XWindow top_window() const
    {
        const std::vector<XWindow> w = shown_windows(server.display());
        return w.empty() ? XWindow{0, 0, 0, 0, 0} : w.back();
    }
    // True as soon as `done()` is, looked at four times a second; false after a generous wait
    // (or `deadline`, for what takes longer than a step of the program).
    static bool wait_for(const std::function<bool()>& done,
                         std::chrono::steady_clock::duration deadline = kGenerousWait)
    {
        return wait_until(done, std::chrono::milliseconds(250), deadline);
    }
    // The screen's bytes, from a screenshot kept nowhere (empty when none can be had).
    std::string screen_bytes() const { return screen_bytes_of(server.display()); }
    // True when the screen, kept at `png` unless that is empty, shows a staff of a score: five evenly spaced lines,
    // however short (a score of one measure). A frame not painted yet is black all over and
    // shows none.
    bool staff_shown(const std::string& png) const
    {
        cairo_surface_t* image = screenshot(server.display(), png);
        if (!image) return false;
        const int width = cairo_image_surface_get_width(image);
        const bool shown = !screen_staves(image, width, thin_line_rows(image)).empty();
        cairo_surface_destroy(image);
        return shown;
    }
    // Waits until the program has drawn what it had to draw (`screen_settled`).
    bool settled() const { return screen_settled(server.display(), step_png()); }
    // Does `action` and waits until the screen's pixels in `area` differ from what they were
    // before, then until the screen is at rest: an edit drawn where it was made, every part of its
    // drawing done. A change elsewhere (a palette's cell, a redraw left from the step before) is
    // not taken for it.
    bool draws_in(const ScreenArea& area, const std::function<void()>& action) const
    {
        const ScreenShot before = take_screenshot(server.display(), kNoPicture);
        action();
        return wait_until([&] { return !same_in(before, take_screenshot(server.display(), kNoPicture), area); },
                          kShotStep) &&
            settled();
    }
    // The columns of `area` that hold ink while a blinking caret in it is off: the fewest that the
    // screen shows while it is looked at for `kCaretBlinkSpan`, or until the count has changed
    // (the caret shown or hidden). A caret elsewhere leaves the count as it is.
    int columns_caret_off(const ScreenArea& area) const
    {
        int fewest = -1, most = -1;
        wait_until(
            [&] {
                const int n = inked_columns(take_screenshot(server.display(), kNoPicture), area);
                fewest = fewest < 0 ? n : std::min(fewest, n);
                most = std::max(most, n);
                return most > fewest;
            },
            kShotStep, kCaretBlinkSpan);
        return fewest;
    }
    // Waits until a caret blinks in `area`: the columns holding ink there change with nothing
    // else done, a syllable or a text being selected.
    bool caret_blinks_in(const ScreenArea& area) const
    {
        const int first = inked_columns(take_screenshot(server.display(), kNoPicture), area);
        return wait_for([&] { return inked_columns(take_screenshot(server.display(), kNoPicture), area) != first; });
    }
    // Does `action`, text typed at a caret in `area` (or that brings the caret there), and waits
    // until the text written there is wider than it was with the caret off, by more than the
    // caret: a letter written at least.
    bool writes_in(const ScreenArea& area, const std::function<void()>& action) const
    {
        const int before = columns_caret_off(area);
        action();
        return wait_for([&] {
            return inked_columns(take_screenshot(server.display(), kNoPicture), area) > before + kCaretColumns;
        });
    }
    // Does `action`, keys that take text back, and waits until the text in `area` is no wider
    // than `columns`, the caret beside it.
    bool writes_back_in(const ScreenArea& area, int columns, const std::function<void()>& action) const
    {
        action();
        return wait_for([&] {
            return inked_columns(take_screenshot(server.display(), kNoPicture), area) <= columns + kCaretColumns;
        });
    }
    // Does `action`, a click on a palette's cell, and waits until the cell around (x, y), a point
    // near its middle, is drawn chosen (`cell_chosen`), or (`chosen` false) not; false when the
    // cell was drawn so before, which would tell nothing of the click.
    bool cell_turns(int x, int y, bool chosen, const std::function<void()>& action) const
    {
        const auto shown = [&] { return cell_chosen(take_screenshot(server.display(), kNoPicture), x, y); };
        if (shown() == chosen) return false;
        action();
        return wait_for([&] { return shown() == chosen; });
    }
    bool picks_cell(int x, int y, const std::function<void()>& action) const { return cell_turns(x, y, true, action); }
    // Does `action` and waits until the step cursor's cell of the tools' palette, whose window's
    // top left corner is (left, top), is drawn chosen while the cursor is on, or (`on` false) not
    // once it is off; false when the cell showed that before. The cursor itself blinks on the
    // staff: what the staff shows does not tell whether it is on.
    bool step_cursor_turns(int left, int top, bool on, const std::function<void()>& action) const
    {
        const int caption = palette_caption(left, top);
        if (caption < 0) return false;
        const auto [x, y] = palette_cell_middle(left, top, caption, kStepCursorColumn, kStepCursorRow);
        return cell_turns(x, y, on, action);
    }
    // "p", `count` times "3", "p": quarters typed at the step cursor in the first measure of
    // `staff`, shown empty before, and the cursor put away. Waits for the cursor come and gone
    // (its cell of the tools' palette whose window's top left corner is (left, top) drawn chosen,
    // then not) and for `count` runs of columns changed in the measure, a head and its stem each.
    bool quarters_typed(const ScreenStaff& staff, int left, int top, int count) const
    {
        if (staff.bars.size() < 2 || !settled()) return false;
        const ScreenShot empty = take_screenshot(server.display(), kNoPicture);
        if (!step_cursor_turns(left, top, true, [&] { key("p"); })) return false;
        for (int i = 0; i < count; i++) key("3");
        if (!step_cursor_turns(left, top, false, [&] { key("p"); })) return false;
        return wait_for([&] {
            return column_runs(changed_columns(empty, take_screenshot(server.display(), kNoPicture),
                                               staff.lines[0] - 2 * staff.gap(), staff.lines[4] + 2 * staff.gap(),
                                               staff.bars[1])) == static_cast<size_t>(count);
        });
    }
    // Does `action`, a click on a check box or a radio button, and waits until the box around
    // (x, y), a point of its square or circle, shows its tick or dot (`ticked_at`); false when it
    // showed one before.
    bool ticks_box(int x, int y, const std::function<void()>& action) const
    {
        if (ticked_at(take_screenshot(server.display(), kNoPicture), x, y)) return false;
        action();
        return box_ticked(x, y);
    }
    // Does `action` and waits until the menu it opens is drawn whole (`menu_opens_on`).
    bool menu_opens(const std::function<void()>& action) const { return menu_opens_on(server.display(), action); }
    // Does `action` and waits until the drop-down list it opens is drawn whole (`list_opens_on`).
    bool list_opens(const std::function<void()>& action) const { return list_opens_on(server.display(), action); }
    // Does `action`, with a drop-down list or a menu open, and waits until it is gone
    // (`popup_closes_on`).
    bool list_closes(const std::function<void()>& action) const
    {
        return popup_closes_on(server.display(), kListLook, action);
    }
    bool menu_closes(const std::function<void()>& action) const
    {
        return popup_closes_on(server.display(), kMenuLook, action);
    }
    // Does `action` with a dialog up and waits until the dialog is gone (`dialog_closes_on`). A
    // dialog still up at the end is kept as the step's picture, for a person to see what stood
    // on the screen, with what the program was doing then beside it (`programs_report_on`).
    bool dialog_closes(const std::function<void()>& action) const
    {
        ScreenShot open;
        const ProgramsUse use = programs_use_on(server.display());
        if (dialog_closes_on(server.display(), action, &open)) return true;
        const std::string png = step_png();
        const ScreenShot now = take_screenshot(server.display(), png);
        write_screen_png(open, png + ".open.png");
        std::ofstream report(png + ".programs.txt");
        const auto bars = [&](const char* what, const std::vector<TitleBar>& all) {
            report << what << ":";
            for (const TitleBar& b : all) report << " [" << b.left << "-" << b.right << " at " << b.top << "]";
            report << "\n";
        };
        report << "the frame's title bar inactive before the step: " << frame_bar_inactive(open) << "\n";
        bars("active title bars before the step", active_title_bars(open));
        bars("title bars now", all_title_bars(now));
        report << programs_report_on(server.display(), use);
        return false;
    }
    // Does `action` and waits until an open menu shows its enabled item `n` (from 0) lit
    // (`menu_lights_on`).
    bool menu_lights(int n, const std::function<void()>& action) const
    {
        return menu_lights_on(server.display(), n, action);
    }
    // Waits until the check box around (x, y) of the screen, a point of its square, shows its tick,
    // or (`ticked` false) none (`ticked_at`).
    bool box_ticked(int x, int y, bool ticked = true) const
    {
        return wait_for([&] { return ticked_at(take_screenshot(server.display(), kNoPicture), x, y) == ticked; });
    }
    // Down pressed `n` times in the menu that has just opened, nothing lit in it: its n-th enabled
    // item lit.
    bool menu_down(int n) const
    {
        return menu_lights(n - 1, [&] {
            for (int i = 0; i < n; i++) key("Down");
        });
    }
    // Up pressed `n` + 1 times in the menu that has just opened, nothing lit in it: its enabled
    // item `n` places above the last lit (0: the last), every key taken.
    bool menu_up(int n) const
    {
        for (int i = 0; i <= n; i++) key("Up");
        return wait_for([&] { return menu_item_lit_from_last(take_screenshot(server.display(), kNoPicture), n); });
    }
    // Does `action` and waits until the window it opens shows its title bar (`window_opens_on`).
    bool window_opens(const std::function<void()>& action) const { return window_opens_on(server.display(), action); }
    // Does `action` and waits until the dialog it opens is up (`dialog_opens_on`).
    bool dialog_opens(const std::function<void()>& action) const { return dialog_opens_on(server.display(), action); }
    // Does `action`, a step taken in the dialog up (the lowest title bar drawn active), and waits
    // until the dialog shows its answer: more of its columns drawn anew than a blinking caret
    // takes (a choice inverted, a text typed, over a chosen one or not), the drawing at its end.
    bool dialog_answers(const std::function<void()>& action) const
    {
        const ScreenShot before = take_screenshot(server.display(), kNoPicture);
        const std::vector<TitleBar> bars = active_title_bars(before);
        if (bars.empty()) return false;
        const TitleBar dialog = bars.back();
        action();
        return wait_for([&] {
                   const std::vector<int> changed = changed_columns(
                       before, take_screenshot(server.display(), kNoPicture), dialog.top, before.height, dialog.right);
                   return std::count_if(changed.begin(), changed.end(), [&](int x) { return x >= dialog.left; }) >
                       kCaretColumns;
               }) &&
            settled();
    }
    // The same on the screen now (`palette_caption_on`).
    int palette_caption(int left, int top) const
    {
        return palette_caption_on(take_screenshot(server.display(), kNoPicture), left, top);
    }
    // A screenshot kept for a person to look at, in the test output folder.
    void shot(const std::string& name) const
    {
        cairo_surface_destroy(screenshot(server.display(), std::string(test_output_dir()) + "/" + name));
    }
    // A left click at (x, y) of the topmost window, and a key typed there (Ctrl held on request).
    void click_at(int x, int y) const { click(server.display(), top_window(), x, y); }
    // A left double click at (x, y) of the topmost window: its presses stamped by the X server's
    // clock a quick hand's gap apart, so that it is one however busy the program is.
    void double_click_at(int x, int y) const { double_click(server.display(), top_window(), x, y); }
    // A key typed on the topmost window (`key_on`: one that could not be sent fails the test).
    void key(const char* name, bool control = false) const { key_on(server.display(), top_window().id, name, control); }
    // The X pointer moved to (x, y) of the topmost window and its left button pressed and
    // released there by the X server's test extension (xdotool), as a mouse does; false when
    // xdotool is missing or fails.
    bool pointer_click(int x, int y) const
    {
        const XWindow w = top_window();
        return pointer_click_at(server.display(), w.x + x, w.y + y);
    }
    // The path of the file named `filename` somewhere under the home folder, or "".
    std::string find_in_home(const std::string& filename) const
    {
        std::error_code ignored;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path(), ignored))
            if (e.path().filename() == filename) return e.path().string();
        return "";
    }
    // "Enregistrer", the ninth enabled item of the "Fichier" menu that `open_menu` opens: the name
    // typed letter by letter, then Return. The path of "<name>.bcc" once written, "" when the
    // menu, the question or the file did not come.
    std::string save_through_menu(const std::function<void()>& open_menu, const std::string& name) const
    {
        if (!menu_opens(open_menu)) return "";
        if (!menu_down(9)) return "";
        if (!dialog_opens([&] { key("Return"); })) return "";
        for (char c : name) key(std::string(1, c).c_str());
        key("Return");
        std::string saved;
        wait_for([&] { return !(saved = find_in_home(name + ".bcc")).empty(); });
        return saved;
    }
    // The composition assistant's client area on the screen, once it shows (its chord grid's
    // current cell in blue, whichever chord the measure it opens on makes current): it stands at
    // the frame's client origin, its title bar the first bar of the colour of a window not active
    // from the top (the frame's own is active), its client area under that bar. False when the
    // assistant did not show.
    bool assistant_origin(int* x, int* y) const
    {
        constexpr int kAssistantTitleBar = 20;
        int gx = 0, gy = 0;
        const auto shown = [&] { return take_screenshot(server.display(), kNoPicture).first_area(0x0000FF, &gx, &gy); };
        if (!wait_for(shown)) return false;
        if (!take_screenshot(server.display(), kNoPicture).first_area(platform::kInactiveTitleBarColour, x, y))
            return false;
        *y += kAssistantTitleBar;
        return true;
    }
    // A new composition opens with the composition assistant over it, its chord grid's current
    // cell in blue: Ctrl+C ("Aide à la composition libre...") closes it and gives the score the
    // whole window back. False when the assistant did not show or did not go.
    bool assistant_closed() const
    {
        const auto assistant_shown = [&] {
            int x = 0, y = 0;
            return take_screenshot(server.display(), kNoPicture).first_area(0x0000FF, &x, &y);
        };
        if (!wait_for(assistant_shown)) return false;
        key("c", true);
        return wait_for([&] { return !assistant_shown(); });
    }
    // "Fichier" > "Nouvelle composition libre..." (the fifth enabled item of the menu whose title
    // is at the menu bar's left), chosen by the keyboard, and the assistant that opens over the new
    // composition closed. False when the menu, its choice or the assistant did not show, or the
    // assistant did not go.
    bool new_free_composition() const
    {
        if (!menu_opens([&] { send_x_click(server.display(), top_window().id, 30, 32); })) return false;
        if (!menu_down(5)) return false;
        key("Return");
        return assistant_closed();
    }
    // Waits until the screen, shot to `png`, shows a staff of five lines left of `right_limit`
    // with at least two measures (three bar lines), as an empty score shows it; the staff is
    // written to `*staff` when one is given. The staff is read off the screen at rest once one
    // shows: a window still being drawn may show a lower staff before the first, whose rows a
    // test would then watch in vain.
    bool empty_staff_shown(const std::string& png, int right_limit, ScreenStaff* staff = nullptr,
                           std::chrono::steady_clock::duration deadline = kGenerousWait) const
    {
        return shown_at_rest(
            server.display(), png,
            [&](cairo_surface_t* image) {
                ScreenStaff found = first_screen_staff(image, right_limit);
                const bool shown = found.lines.size() == 5 && found.bars.size() >= 3;
                if (staff) *staff = std::move(found);
                return shown;
            },
            deadline);
    }
    // The lines `script` (Python, run by the system's interpreter) prints about `file`.
    std::vector<std::string> python_lines(const std::string& script, const std::string& file) const
    {
        const std::string path = home / "reader.py", out = file + ".txt";
        std::ofstream(path) << script;
        const std::string command = "/usr/bin/python3 '" + path + "' '" + file + "' > '" + out + "'";
        std::vector<std::string> lines;
        if (std::system(command.c_str()) != 0) return lines;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Ends the program `pid` if it still runs (on a failed assertion's path too), and keeps what
    // it wrote to its standard error as `kept`, beside the test's pictures.
    void end_program(pid_t pid, const std::string& kept) const
    {
        stop_program(pid);
        if (std::filesystem::exists(home / "stderr.txt"))
            std::filesystem::copy_file(home / "stderr.txt", kept, std::filesystem::copy_options::overwrite_existing);
    }
    // Where the screenshots that only tell a change apart are written: the fixture's name for
    // them, with the running test's name put in (`own_picture`).
    std::string step_png() const { return own_picture(step_picture()); }
    virtual std::string step_picture() const { return std::string(test_output_dir()) + "/program_on_x_step.png"; }

    XvfbServer server{"1024x768x24"};
    TempFolder home;
};
