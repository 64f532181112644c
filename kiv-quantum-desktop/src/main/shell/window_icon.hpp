// The window's icon: 32 by 32 pixels of red, green, blue and alpha, drawn
// when the shell's context is built. A dark rounded square in the page's
// darkest surface colour, a sphere in the accent colour with its equator, and
// an arrow in the information colour from the centre to the upper right.
#pragma once

#include <array>
#include <cstdint>

namespace kiv_zuverur_desktop {

inline constexpr int kIconSide = 32;
using WindowIcon = std::array<std::uint8_t, kIconSide * kIconSide * 4>;

WindowIcon window_icon();

}  // namespace kiv_zuverur_desktop
