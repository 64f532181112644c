// Calls in calibration expressions: maths, waveform templates and captures;
// waveforms stored once by their content.
#include <bit>
#include <cmath>

#include "qasm/pulse/pulse_lower.hpp"
#include "qasm/pulse/pulse_templates.hpp"
#include "hash.hpp"
#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace waveform_values {

constexpr double kMostAngle = 1048576.0;
constexpr std::string_view kTemplates = "constant, gaussian, sech, gaussian_square, drag, sine";

// A double's bit pattern as 16 lower-case hexadecimal digits.
std::string hex(double x) { return hash::hex_word(std::bit_cast<std::uint64_t>(x)); }

bool finite_number(const V& v) { return v.is(V::Kind::Number) && std::isfinite(v.re); }

// The kind phrase of a value a finite number was wanted for ("a number" for
// an infinite or NaN one too).
std::string kind_of(const V& v) { return std::string(phrase(v.kind)); }

bool is_capture(std::string_view name) {
  return name == "capture" || name == "capture_v0" || name == "capture_v1" || name == "capture_v2" ||
         name == "capture_v3" || name == "capture_v4";
}

bool on_character_boundary(std::string_view source, std::size_t at) {
  return at == source.size() || (at < source.size() && (static_cast<unsigned char>(source[at]) & 0xC0) != 0x80);
}

}  // namespace waveform_values

diag::Result<V> Lower::call_value(const ast::E::Call& call, const ast::Loc& loc, const Locals& locals) {
  namespace W = waveform_values;
  using W::kMostAngle;
  const std::string& name = call.name.text;
  if (name == "sin" || name == "cos" || name == "exp" || name == "sqrt") {
    if (call.args.size() != 1) return fail("Q104", loc, name + " takes one argument");
    KIV_TRY(const V x, eval(call.args[0], locals));
    if (!W::finite_number(x)) return fail("Q110", loc, name + " takes a number, not " + W::kind_of(x));
    if ((name == "sin" || name == "cos") && std::fabs(x.re) > kMostAngle) {
      // Beyond this the reproducible sine has no digits left to give.
      return fail("Q110", loc,
                  name + " of " + text::brief(x.re) + " radians: an angle is at most " + text::display(kMostAngle) +
                      " radians in size");
    }
    if (name == "exp") return V::number(repro::exp(x.re));
    if (name == "sqrt") {
      if (x.re < 0.0) return fail("Q110", loc, "the square root of a negative number");
      return V::number(std::sqrt(x.re));
    }
    const auto [sine, cosine] = repro::trig::sin_cos(x.re);
    return V::number(name == "sin" ? sine : cosine);
  }
  if (const std::optional<Template> shape = template_named(name)) return template_value(*shape, call, loc, locals);
  if (W::is_capture(name)) return capture(call, loc, locals);
  if (name == "newframe") {
    return fail("Q455", loc,
                "newframe makes a frame in a declaration: `frame f = newframe(d0, 5.0e9, 0);` in a `cal` block");
  }
  if (name == "get_phase" || name == "get_frequency") {
    return fail("Q455", loc, name + ": the reader does not read a frame's state back; keep the value in a constant");
  }
  return fail("Q455", loc,
              name + " is not a function a calibration takes: sin, cos, sqrt, exp, the waveform templates (" +
                  std::string(W::kTemplates) + ") and the captures");
}

diag::Result<V> Lower::template_value(Template shape, const ast::E::Call& call, const ast::Loc& loc,
                                      const Locals& locals) {
  namespace W = waveform_values;
  const std::string& name = call.name.text;
  const std::size_t wanted = argument_count(shape);
  if (call.args.size() != wanted) {
    return fail("Q456", loc,
                name + " takes " + std::to_string(wanted) + " arguments, not " + std::to_string(call.args.size()));
  }
  std::vector<V> args;
  for (const ast::Expr& arg : call.args) {
    KIV_TRY(V value, eval(arg, locals));
    args.push_back(value);
  }
  const V& amp = args[0];
  const bool real = W::finite_number(amp);
  const bool complex = amp.is(V::Kind::Complex) && std::isfinite(amp.re) && std::isfinite(amp.im);
  if (!real && !complex) {
    return fail("Q456", loc, "a waveform's amplitude is a real or complex number, not " + W::kind_of(amp));
  }
  const Sample a{amp.re, real ? 0.0 : amp.im};
  KIV_TRY(const std::uint64_t n, samples(args[1], "a waveform's length", loc));
  if (n < 1 || n > kMostWaveformSamples) {
    return fail("Q456", loc,
                "a waveform is 1 to " + std::to_string(kMostWaveformSamples) + " samples long, not " +
                    std::to_string(n));
  }
  std::string key = name + ":" + W::hex(a.re) + W::hex(a.im) + ":" + std::to_string(n);

  std::vector<double> params;
  const auto duration_param = [&](const V& v, const char* what, bool zero_allowed) -> diag::Result<Unit> {
    if (!v.is(V::Kind::Duration)) {
      return fail("Q456", loc, std::string(what) + " is a duration (`40dt`), not " + W::kind_of(v));
    }
    const bool fits = std::isfinite(v.re) && (zero_allowed ? v.re >= 0.0 : v.re > 0.0);
    if (!fits) {
      return fail("Q456", loc,
                  std::string(what) + " is " + text::display(v.re) + " samples; it is " +
                      (zero_allowed ? "0 or more" : "more than 0"));
    }
    params.push_back(v.re);
    return Unit{};
  };
  const auto number_param = [&](const V& v, const char* what) -> diag::Result<Unit> {
    if (!W::finite_number(v)) return fail("Q456", loc, std::string(what) + " is a number, not " + W::kind_of(v));
    params.push_back(v.re);
    return Unit{};
  };
  switch (shape) {
    case Template::Constant: break;
    case Template::Gaussian:
    case Template::Sech: KIV_CHECK(duration_param(args[2], "sigma", false)); break;
    case Template::GaussianSquare:
      KIV_CHECK(duration_param(args[2], "the flat width", true));
      KIV_CHECK(duration_param(args[3], "sigma", false));
      if (params[0] > static_cast<double>(n)) {
        return fail("Q456", loc,
                    "the flat width, " + text::display(params[0]) + " samples, is longer than the waveform, " +
                        std::to_string(n));
      }
      break;
    case Template::Drag:
      KIV_CHECK(duration_param(args[2], "sigma", false));
      KIV_CHECK(number_param(args[3], "beta"));
      break;
    case Template::Sine:
      KIV_CHECK(number_param(args[2], "the frequency"));
      KIV_CHECK(number_param(args[3], "the phase"));
      break;
  }
  for (const double p : params) key += ":" + W::hex(p);

  std::vector<Sample> made = template_samples(shape, a, n, params, options_.dt_ns);
  for (const Sample& s : made) {
    if (!std::isfinite(s.re) || !std::isfinite(s.im)) {
      return fail("Q456", loc, name + " has a sample that is not a finite number");
    }
  }
  const bool whole_chars = loc.end > loc.start && loc.end <= source_.size() &&
                           W::on_character_boundary(source_, loc.start) && W::on_character_boundary(source_, loc.end);
  std::string display = whole_chars ? std::string(source_.substr(loc.start, loc.end - loc.start)) : name;
  return wave(key, std::move(display), std::move(made), loc);
}

diag::Result<V> Lower::wave(const std::string& key, std::string display, std::vector<Sample> made,
                            const ast::Loc& loc) {
  if (const auto found = waveform_keys_.find(key); found != waveform_keys_.end()) {
    return V::of(V::Kind::Waveform, found->second);
  }
  if (sample_total_ + made.size() > kMostSamplesInAll) {
    return fail("Q456", loc, "the waveforms hold more than " + std::to_string(kMostSamplesInAll) + " samples in all");
  }
  sample_total_ += made.size();
  const std::size_t index = schedule_.waveforms.size();
  schedule_.waveforms.push_back(Waveform{std::move(display), std::move(made)});
  waveform_named_.push_back(false);
  waveform_keys_.emplace(key, index);
  return V::of(V::Kind::Waveform, index);
}

diag::Result<Unit> Lower::known_template(const ast::Expr& e) const {
  const auto* call = std::get_if<ast::E::Call>(&e.kind);
  if (call == nullptr) return Unit{};
  const std::string& name = call->name.text;
  if (name == "sin" || name == "cos" || name == "exp" || name == "sqrt" || template_named(name)) return Unit{};
  return fail("Q456", e.loc,
              name + " is not a waveform template the reader samples: " + std::string(waveform_values::kTemplates) +
                  " are, and explicit samples {s0, s1, …}");
}

diag::Result<V> Lower::sample_list(const ast::E::Set& set, const ast::Loc& loc, const Locals& locals) {
  if (set.items.empty() || set.items.size() > kMostWaveformSamples) {
    return fail("Q456", loc, "a waveform holds 1 to " + std::to_string(kMostWaveformSamples) + " samples");
  }
  std::vector<Sample> made;
  made.reserve(set.items.size());
  std::string key = "samples:";
  for (const ast::Expr& item : set.items) {
    KIV_TRY(const V v, eval(item, locals));
    const bool numeric = v.is(V::Kind::Number) || v.is(V::Kind::Complex);
    const Sample s{v.re, v.is(V::Kind::Complex) ? v.im : 0.0};
    if (!numeric || !std::isfinite(s.re) || !std::isfinite(s.im)) {
      return fail("Q456", item.loc,
                  "a waveform's sample is a real or complex number, not " + std::string(phrase(v.kind)));
    }
    key += waveform_values::hex(s.re) + waveform_values::hex(s.im);
    made.push_back(s);
  }
  std::string display = "samples(" + std::to_string(made.size()) + ")";
  return wave(key, std::move(display), std::move(made), loc);
}

}  // namespace kiv_zuverur::qasm::pulse
