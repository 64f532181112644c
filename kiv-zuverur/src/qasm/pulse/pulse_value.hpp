// A calibration value: what expressions in `cal` and `defcal` bodies, and a
// pulse program's constants and gate arguments, evaluate to. Whole numbers
// are numbers (doubles), exact up to 2^53; durations are held in samples,
// not necessarily whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv_zuverur::qasm::pulse {

struct V {
  enum class Kind : std::uint8_t { Number, Complex, Duration, Boolean, Waveform, Frame, Port, Bit };

  Kind kind = Kind::Number;
  double re = 0.0;  // a number, a complex number's real part, a duration's samples
  double im = 0.0;  // a complex number's imaginary part
  bool truth = false;
  // A waveform's, frame's or port's index; for a bit, the capture
  // instruction that writes it, if any.
  std::optional<std::size_t> index;

  static V number(double x) { return V{Kind::Number, x, 0.0, false, std::nullopt}; }
  static V complex(double re, double im) { return V{Kind::Complex, re, im, false, std::nullopt}; }
  static V duration(double samples) { return V{Kind::Duration, samples, 0.0, false, std::nullopt}; }
  static V boolean(bool b) { return V{Kind::Boolean, 0.0, 0.0, b, std::nullopt}; }
  static V of(Kind kind, std::optional<std::size_t> index) { return V{kind, 0.0, 0.0, false, index}; }

  bool is(Kind k) const { return kind == k; }
};

// "a number", "a complex number", "a duration", ... as messages name a kind.
std::string_view phrase(V::Kind kind);

// Whether x minus its truncation is exactly 0 (NaN is not whole).
bool is_whole(double x);

}  // namespace kiv_zuverur::qasm::pulse
