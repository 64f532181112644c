/*
 * Declares waveforms in `cal` blocks, reads them through the whole pulse reader and checks the
 * samples and names in the resulting schedule. The formula test writes each shape out a second
 * time and demands exact equality. The other tests cover the peak at the centre and the sharing of
 * equal waveforms.
 */
#include "qasm/pulse/pulse_templates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "qasm/pulse/pulse.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::qasm::pulse {
namespace {

// The waveforms a `cal` block's declarations make, read at dt 0.5 ns.
std::vector<Waveform> waveforms_of(const std::string& declarations) {
  Options options;
  options.dt_ns = 0.5;
  const auto reading = read("cal { " + declarations + " }", options);
  EXPECT_TRUE(reading.ok()) << reading.error().to_string();
  // After a failed reading the list is empty, so the size assertion in the calling test stops it
  // before any sample is touched.
  return reading.ok() ? reading->schedule.waveforms : std::vector<Waveform>{};
}

// Each template against its formula written out here, sample by sample and
// bit for bit: amplitude (0.3, -0.2), 9 samples, so c = 4.
TEST(PulseTemplates, SamplesFollowTheirFormulas) {
  const double re = 0.3, im = -0.2, n = 9, c = (n - 1.0) * 0.5;
  // Shared by the shapes whose factor is real; drag mixes the two parts of the amplitude and
  // builds its sample itself.
  const auto real_factor = [&](double f) { return Sample{re * f, f * im}; };
  const auto gauss = [](double y, double s) { return repro::exp((-(y * y)) / ((s * 2.0) * s)); };
  struct Case {
    std::string call;
    std::function<Sample(double)> at;  // of k
  };
  const std::vector<Case> cases = {
      {"constant(0.3 - 0.2im, 9dt)", [&](double) { return Sample{re, im}; }},
      {"gaussian(0.3 - 0.2im, 9dt, 1.5dt)", [&](double k) { return real_factor(gauss(k - c, 1.5)); }},
      {"sech(0.3 - 0.2im, 9dt, 2dt)",
       [&](double k) {
         const double u = repro::exp(-std::fabs((k - c) / 2.0));
         return real_factor((u * 2.0) / ((u * u) + 1.0));
       }},
      {"gaussian_square(0.3 - 0.2im, 9dt, 3dt, 1.25dt)",
       [&](double k) {
         const double g = std::fabs(k - c);
         // A flat width of 3 makes the half width 1.5: k = 2 lies 2 from the centre and takes the
         // Gaussian at 0.5.
         return real_factor(1.5 >= g ? 1.0 : gauss(g - 1.5, 1.25));
       }},
      {"drag(0.3 - 0.2im, 9dt, 2dt, 0.7)",
       [&](double k) {
         const double x = k - c;
         // The divisor is (2 · -2) · 2 = -8, so the exponent is -x²/8.
         const double g = repro::exp((x * x) / ((2.0 * -2.0) * 2.0));
         const double d = ((x * 0.7) / ((2.0 * -1.0) * 2.0)) * g;
         return Sample{(g * re) - (d * im), (g * im) + (d * re)};
       }},
      {"sine(0.3 - 0.2im, 9dt, 3.0e8, 0.25)",
       [&](double k) {
         // The step is 0.15 cycles, so at k = 7 m is about 1.05 and only the 0.05 beyond the whole
         // cycle reaches the sine.
         const double m = k * ((3.0e8 * 0.5) * 1e-9);
         return real_factor(repro::trig::sin_cos(((m - std::floor(m)) * 6.283185307179586) + 0.25).first);
       }},
  };
  for (const Case& t : cases) {
    const std::vector<Waveform> made = waveforms_of("waveform w = " + t.call + ";");
    ASSERT_EQ(made.size(), 1u) << t.call;
    ASSERT_EQ(made[0].samples.size(), 9u) << t.call;
    for (std::size_t k = 0; k < 9; ++k) {
      const Sample want = t.at(static_cast<double>(k));
      // No tolerance is allowed, so these formulas must keep the grouping the templates use.
      EXPECT_EQ(made[0].samples[k], want) << t.call << " at " << k;
    }
  }
}

// Five samples have their centre at index 2, where the exponent is zero and the factor 1, so the
// amplitude comes back unchanged.
TEST(PulseTemplates, GaussianPeaksAtItsCentre) {
  const std::vector<Waveform> made = waveforms_of("waveform w = gaussian(1.0, 5dt, 1dt);");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].samples[2], (Sample{1.0, 0.0}));
  EXPECT_EQ(made[0].name, "w");
}

TEST(PulseTemplates, EqualWaveformsAreKeptOnce) {
  // drag with beta 0 has the gaussian's samples but its own key.
  const std::vector<Waveform> made = waveforms_of(
      "waveform g = gaussian(1.0, 5dt, 1dt); waveform h = gaussian(1.0, 5dt, 1dt); "
      "waveform d = drag(1.0, 5dt, 1dt, 0.0); waveform s = {0.1, 0.2im, -0.1}; waveform t = {0.1, 0.2im, -0.1};");
  // Five declarations leave three waveforms: h is dropped in favour of g, and t in favour of s,
  // with the first name kept. d stays although its samples equal g's, which shows that templates
  // are not matched by their samples.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].name, "g");
  EXPECT_EQ(made[0].samples, made[1].samples);
  EXPECT_EQ(made[1].name, "d");
  EXPECT_EQ(made[2].name, "s");
  EXPECT_EQ(made[2].samples, (std::vector<Sample>{{0.1, 0.0}, {0.0, 0.2}, {-0.1, 0.0}}));
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
