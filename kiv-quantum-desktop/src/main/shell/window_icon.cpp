#include "main/shell/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace kiv_zuverur_desktop {

namespace {

struct Colour {
  std::uint8_t red, green, blue;
};

constexpr Colour kSquare{0x1c, 0x19, 0x17};  // the stone-900 token
constexpr Colour kSphere{0xd4, 0xa5, 0x74};  // the accent
constexpr Colour kArrow{0x7a, 0xa0, 0xff};   // the dark theme's information colour
constexpr double kCornerRadius = 6.0;
constexpr double kCentre = 15.5;
constexpr double kSphereRadius = 10.0;
constexpr double kStroke = 0.85;  // half the width of every drawn line

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double along = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + along * dx), y - (ay + along * dy));
}

bool inside_rounded_square(double x, double y) {
  const double near_x = std::clamp(x, kCornerRadius, kIconSide - kCornerRadius);
  const double near_y = std::clamp(y, kCornerRadius, kIconSide - kCornerRadius);
  return std::hypot(x - near_x, y - near_y) <= kCornerRadius;
}

bool on_sphere(double x, double y) {
  const double from_centre = std::hypot(x - kCentre, y - kCentre);
  if (std::abs(from_centre - kSphereRadius) <= kStroke) return true;
  // The equator as a flattened ellipse, and a band across the upper half.
  const double equator = std::hypot((x - kCentre) / kSphereRadius, (y - kCentre) / 3.0);
  if (from_centre < kSphereRadius && std::abs(equator - 1.0) * 3.0 <= kStroke) return true;
  return from_centre < kSphereRadius && std::abs(y - (kCentre - 5.5)) <= kStroke * 0.8;
}

bool on_arrow(double x, double y) {
  const double tip_x = kCentre + 8.5, tip_y = kCentre - 8.5;
  return segment_distance(x, y, kCentre, kCentre, tip_x, tip_y) <= kStroke ||
         segment_distance(x, y, tip_x, tip_y, tip_x - 4.5, tip_y) <= kStroke ||
         segment_distance(x, y, tip_x, tip_y, tip_x, tip_y + 4.5) <= kStroke;
}

}  // namespace

WindowIcon window_icon() {
  WindowIcon pixels{};
  for (int row = 0; row < kIconSide; ++row) {
    for (int column = 0; column < kIconSide; ++column) {
      const double x = column + 0.5, y = row + 0.5;
      if (!inside_rounded_square(x, y)) continue;  // stays transparent
      const Colour colour = on_arrow(x, y) ? kArrow : on_sphere(x, y) ? kSphere : kSquare;
      std::uint8_t* pixel = &pixels[static_cast<std::size_t>(row * kIconSide + column) * 4];
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
      pixel[3] = 0xff;
    }
  }
  return pixels;
}

}  // namespace kiv_zuverur_desktop
