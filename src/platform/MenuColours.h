#pragma once
// The colours (0xRRGGBB) a pop-up menu and an open drop-down list show: the border the window
// layer draws around every window, theirs among them, the face a menu's items stand on and the
// ground of a list's entries. All are greys or white, the same in the drawing surface's order of
// the channels.

#include <cstdint>

namespace platform {

constexpr uint32_t kThinBorderColour = 0x404040;
constexpr uint32_t kMenuFaceColour = 0xF0F0F0;
constexpr uint32_t kListFaceColour = 0xFFFFFF;

}  // namespace platform
