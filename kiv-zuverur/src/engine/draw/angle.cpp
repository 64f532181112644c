#include "engine/draw/angle.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "numeric/tolerance.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::draw {

namespace {

constexpr double kAnglePi = 3.141592653589793;
// Only these denominators are tried, in this order: the first that fits wins,
// so 6π/8 is found at 4 and reads 3π/4.
constexpr std::array<std::int64_t, 8> kAngleDenominators{1, 2, 3, 4, 6, 8, 12, 16};

// A whole-valued double as a signed 64-bit integer, held at the ends of the
// range instead of overflowing (10^20 radians is a whole multiple of π whose
// numerator does not fit).
std::int64_t saturating_whole(double n) {
  constexpr double kTwo63 = 9223372036854775808.0;
  if (n >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (n <= -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(n);
}

std::uint64_t euclid_gcd(std::uint64_t a, std::uint64_t b) {
  while (b != 0) {
    const std::uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

std::string fraction_of_pi(std::int64_t n, std::int64_t d) {
  // |n| in unsigned arithmetic: the negated minimum does not fit a signed value.
  const std::uint64_t magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::uint64_t g = euclid_gcd(magnitude, static_cast<std::uint64_t>(d));
  if (g < 2) g = 1;
  const std::int64_t k = n / static_cast<std::int64_t>(g);
  const std::int64_t m = d / static_cast<std::int64_t>(g);
  const std::string below = m == 1 ? std::string() : "/" + std::to_string(m);
  if (k == 0) return "0";
  if (k == -1) return "-π" + below;
  if (k == 1) return "π" + below;
  return std::to_string(k) + "π" + below;
}

// Four decimals, correctly rounded from the double's exact value (ties to the
// even digit), then trailing zeros and a trailing point dropped.
std::string four_decimals(double theta) {
  if (std::isnan(theta)) return "NaN";
  if (std::isinf(theta)) return theta > 0 ? "inf" : "-inf";
  // Only angles below about 2^52·π get here (any larger double is a whole
  // multiple of π), so the digits before the point are few.
  std::array<char, 400> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), theta, std::chars_format::fixed, 4);
  if (ec != std::errc()) internal_fault("an angle's decimal text does not fit its buffer");
  std::string text(buffer.data(), end);
  while (!text.empty() && text.back() == '0') text.pop_back();
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

std::string angle(double theta) {
  const double q = theta / kAnglePi;
  for (const std::int64_t d : kAngleDenominators) {
    const double x = d == 1 ? q : q * static_cast<double>(d);
    const double n = std::round(x);  // halves away from zero
    // A NaN difference (NaN or an infinite angle) fails this test.
    if (std::fabs(x - n) < tolerance::kSameAngle) return fraction_of_pi(saturating_whole(n), d);
  }
  return four_decimals(theta);
}

}  // namespace kiv_zuverur::engine::draw
