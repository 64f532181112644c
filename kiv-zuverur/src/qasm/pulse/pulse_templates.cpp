/*
 * Computes the samples of a waveform template from its complex amplitude, its length and its shape
 * parameters. A name is first resolved to a template, whose argument count includes the amplitude
 * and the length, so the parameters passed on are two fewer. Nothing here checks that enough
 * parameters came; the caller has to. The grouping of each formula is part of the result, since
 * regrouping can change the last bit.
 */
#include "qasm/pulse/pulse_templates.hpp"

#include <cmath>

#include "numeric/repro.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace shapes {

constexpr double kTwoPi = 6.283185307179586;

// The Gaussian factor exp(-(y*y) / ((sigma*2)*sigma)).
double gaussian_factor(double y, double sigma) { return repro::exp((-(y * y)) / ((sigma * 2.0) * sigma)); }

}  // namespace shapes

std::optional<Template> template_named(std::string_view name) {
  if (name == "constant") return Template::Constant;
  if (name == "gaussian") return Template::Gaussian;
  if (name == "sech") return Template::Sech;
  if (name == "gaussian_square") return Template::GaussianSquare;
  if (name == "drag") return Template::Drag;
  if (name == "sine") return Template::Sine;
  return std::nullopt;
}

std::size_t argument_count(Template shape) {
  switch (shape) {
    case Template::Constant: return 2;
    case Template::Gaussian:
    case Template::Sech: return 3;
    case Template::GaussianSquare:
    case Template::Drag:
    case Template::Sine: return 4;
  }
  return 2;
}

std::vector<Sample> template_samples(Template shape, Sample a, std::uint64_t length,
                                     const std::vector<double>& params, double dt_ns) {
  std::vector<Sample> out;
  out.reserve(length);
  // The middle of the sample indices: 4 for 9 samples, 1.5 for 4, so the shapes are symmetric for
  // even lengths too. A length of 0 skips the loop and gives no samples.
  const double centre = (static_cast<double>(length) + (-1.0)) * 0.5;
  for (std::uint64_t k = 0; k < length; ++k) {
    const double kd = static_cast<double>(k);
    const double x = kd - centre;
    double f = 1.0;
    switch (shape) {
      case Template::Constant: out.push_back(a); continue;
      case Template::Gaussian: f = shapes::gaussian_factor(x, params[0]); break;
      case Template::Sech: {
        // With u = exp(-|x/w|), 2u / (u² + 1) equals 1/cosh(x/w). The absolute value keeps u at 1
        // or below, so the exponential cannot overflow far from the centre.
        const double u = repro::exp(-std::fabs(x / params[0]));
        f = (u * 2.0) / ((u * u) + 1.0);
        break;
      }
      case Template::GaussianSquare: {
        // Half the flat width. With 9 samples and a width of 3, h is 1.5: samples 3 to 5 are flat,
        // and sample 2, at distance 2, is 0.5 into the Gaussian edge.
        const double h = params[0] * 0.5;
        const double g = std::fabs(kd - centre);
        f = h >= g ? 1.0 : shapes::gaussian_factor(g - h, params[1]);
        break;
      }
      case Template::Sine: {
        // Cycles per sample: 3.0e8 Hz at 0.5 ns gives 0.15. Whole cycles are removed before the
        // factor 2π, which keeps the sine's argument small in long waveforms.
        const double r = (params[0] * dt_ns) * 1e-9;
        const double m = kd * r;
        f = repro::trig::sin_cos(((m - std::floor(m)) * shapes::kTwoPi) + params[1]).first;
        break;
      }
      case Template::Drag: {
        // The factor is complex, g + i·d, with d the Gaussian's slope times beta. It multiplies
        // the amplitude as a complex number, so this case pushes its own sample and skips the real
        // scaling below.
        const double sigma = params[0];
        const double g = repro::exp((x * x) / ((sigma * -2.0) * sigma));
        const double d = ((x * params[1]) / ((sigma * -1.0) * sigma)) * g;
        out.push_back(Sample{(g * a.re) - (d * a.im), (g * a.im) + (d * a.re)});
        continue;
      }
    }
    out.push_back(Sample{a.re * f, f * a.im});
  }
  return out;
}

}  // namespace kiv_zuverur::qasm::pulse
