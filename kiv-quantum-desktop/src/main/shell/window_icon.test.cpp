/*
 * Draws the icon once, then checks its bytes at chosen pixels and by counting the colours.
 */
#include "main/shell/window_icon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace kiv_zuverur_desktop {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Rows run from the top with four bytes a pixel: (20, 11) starts at byte (11 * 32 + 20) * 4 =
// 1488.
Rgba pixel(const WindowIcon& icon, int x, int y) {
  const std::size_t at = static_cast<std::size_t>(y * kIconSide + x) * 4;
  return {icon[at], icon[at + 1], icon[at + 2], icon[at + 3]};
}

TEST(WindowIcon, ADarkRoundedSquareWithTheSphereAndTheArrow) {
  const WindowIcon icon = window_icon();
  ASSERT_EQ(icon.size(), 4096u);
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(pixel(icon, x, y)[3], 0) << x << "," << y;
  EXPECT_EQ(pixel(icon, 16, 0), (Rgba{0x1c, 0x19, 0x17, 0xff}));
  EXPECT_EQ(pixel(icon, 0, 16), (Rgba{0x1c, 0x19, 0x17, 0xff}));
  std::map<Rgba, int> colours;
  for (int y = 0; y < kIconSide; ++y) {
    for (int x = 0; x < kIconSide; ++x) {
      const Rgba p = pixel(icon, x, y);
      if (p[3] != 0) ++colours[p];
    }
  }
  // Only the three colours, each drawn; the arrow runs up and to the right.
  EXPECT_EQ(colours.size(), 3u);
  // Looking up a missing colour adds it to the map with a count of 0, so these lookups must follow
  // the size check.
  EXPECT_GT(colours[(Rgba{0xd4, 0xa5, 0x74, 0xff})], 40);
  EXPECT_GT(colours[(Rgba{0x7a, 0xa0, 0xff, 0xff})], 10);
  // The centre of this pixel, (20.5, 11.5), lies about 0.71 from the arrow's shaft, within the
  // 0.85 half-width of a line.
  EXPECT_EQ(pixel(icon, 20, 11), (Rgba{0x7a, 0xa0, 0xff, 0xff}));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
