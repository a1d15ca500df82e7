#pragma once
// Whether a dialog's button is drawn at a point of a screenshot of the program on X, the mouse
// of the X server, and the files a dialog wrote.

#include "platform/XClient.h"
#include "support/ProgramOnX.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// A point of the screen.
struct At {
    int x, y;
};

constexpr uint32_t kButtonFace = 0xF0F0F0;

inline bool shadow(uint32_t c)
{
    return ((c >> 16) & 0xFF) <= 0xB0 && ((c >> 8) & 0xFF) <= 0xB0 && (c & 0xFF) <= 0xB0;
}

// Whether a button is drawn around the point: a few rows above it, a row of one colour other
// than the button's face across 50 pixels (the button's top edge), and a few rows below, a row of
// shadow across them (its bottom edge).
inline bool button_around(const ScreenShot& s, At p)
{
    const auto across = [&](int y, const std::function<bool(uint32_t)>& is) {
        for (int x = p.x - 25; x <= p.x + 25; x++)
            if (!is(s.at(x, y))) return false;
        return true;
    };
    bool top = false, bottom = false;
    for (int d = 4; d <= 16 && !top; d++) {
        const uint32_t edge = s.at(p.x - 25, p.y - d);
        top = edge != kButtonFace && across(p.y - d, [&](uint32_t c) { return c == edge; });
    }
    for (int d = 4; d <= 16 && !bottom; d++) bottom = across(p.y + d, shadow);
    return top && bottom;
}

// xdotool run on the X server `display` with `arguments`: real input of the X server.
inline bool xdotool_on(const std::string& display, const std::string& arguments)
{
    const std::string command = "DISPLAY=" + display + " " + XvfbServer::find_program("xdotool") + " " + arguments;
    return std::system(command.c_str()) == 0;
}

// The mouse moved to a point of the screen and its left button clicked there.
inline bool mouse_click_on(const std::string& display, At p)
{
    return pointer_click_at(display, p.x, p.y);
}

// The first file under `folder` whose name ends with `suffix` ("" when there is none).
inline std::string file_ending_with(const std::string& folder, const std::string& suffix)
{
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, e);
         !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e)) {
        const std::string name = it->path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return it->path().string();
    }
    return "";
}
