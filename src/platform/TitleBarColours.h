#pragma once
// The colours (0xRRGGBB) the window layer paints title bars with: the active window's, and any
// other's.

#include <cstdint>

namespace platform {

constexpr uint32_t kActiveTitleBarColour = 0x2A5AA0;
constexpr uint32_t kInactiveTitleBarColour = 0x8C8C8C;

}  // namespace platform
