#pragma once
// The colours (0xRRGGBB) a pop-up menu shows: the border the window layer draws around every
// window, a menu's among them, and the face its items stand on. Both are greys, the same in the
// drawing surface's order of the channels.

#include <cstdint>

namespace platform {

constexpr uint32_t kThinBorderColour = 0x404040;
constexpr uint32_t kMenuFaceColour = 0xF0F0F0;

}  // namespace platform
