#pragma once
// What a turn of the mouse wheel scrolls. A list scrolls its own rows; any other window passes
// the turn to a scroll bar of its own along that side (the nearest to the pointer when it has
// several), which asks for a line per notch as a click on its arrow does, or else to its parent.
// A window that holds no bar up to its top-level one scrolls nothing.

#include "platform/Geometry.h"
#include "platform/Message.h"

#include <cstdint>
#include <vector>

namespace platform {

// Rows a list scrolls for one notch of the wheel.
constexpr int32_t kWheelRows = 3;

// A turn of the wheel as the display tells it: notches (positive toward the user: down, or
// right when sideways).
struct WheelTurn {
    int32_t notches = 0;
    bool sideways = false;
};
// The turn an X pointer button stands for: 4 up, 5 down, 6 left, 7 right, Shift held turning an
// up or down turn sideways (as a mouse without a sideways wheel scrolls along a line); none (0
// notches) for the other buttons.
WheelTurn wheel_turn(uint32_t button, bool shift);

// Of the scroll bars `bars` (client rectangles of one window), the one nearest to `point`: the
// one it stands in, else the one the least far from it (the first of those equally far). -1
// when there is none.
int32_t nearest_bar(const std::vector<Rect>& bars, Point point);

// The default processing of a Wheel message by `window`; 1 when something took the turn.
intptr_t wheel_scroll(WindowId window, Message& message);

}  // namespace platform
