// Virtual distillation on two copies: each observable as Tr(ρ² O)/Tr(ρ²),
// which weighs the noisy state's dominant component above the rest.
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/run.hpp"
#include "numeric/linalg.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate {

namespace {

// ρ² of a density matrix held as the doubled state vector: entry (r, c) of
// ρ at r·2^n + c. Zero entries of the left factor are skipped.
std::vector<linalg::C> square(const zuverur_noisy::DensityMatrix& rho) {
  const std::uint64_t dim = std::uint64_t{1} << rho.n;
  const auto& re = rho.state.re;
  const auto& im = rho.state.im;
  std::vector<linalg::C> s(dim * dim, linalg::C{0.0, 0.0});
  for (std::uint64_t i = 0; i < dim; ++i) {
    for (std::uint64_t k = 0; k < dim; ++k) {
      const double ar = re[i * dim + k], ai = im[i * dim + k];
      if (ar == 0 && ai == 0) continue;
      for (std::uint64_t j = 0; j < dim; ++j) {
        const double br = re[k * dim + j], bi = im[k * dim + j];
        linalg::C& out = s[i * dim + j];
        out.re = out.re + (ar * br - ai * bi);
        out.im = out.im + (ar * bi + ai * br);
      }
    }
  }
  return s;
}

// Re Tr(S P) over the masks of P.
double trace_with(const std::vector<linalg::C>& s, std::uint32_t n, const PauliMasks& p) {
  const std::uint64_t dim = std::uint64_t{1} << n;
  double sum = 0;
  for (std::uint64_t h = 0; h < dim; ++h) {
    const linalg::C& entry = s[h * dim + (h ^ p.flip)];
    const bool negative = (std::popcount(h & p.phase) & 1) != 0;
    // Re(i^ys × entry), then the sign of (−1)^popcount(h AND phase).
    double term = 0;
    switch (p.ys % 4) {
      case 0: term = entry.re; break;
      case 1: term = -entry.im; break;
      case 2: term = -entry.re; break;
      default: term = entry.im; break;
    }
    sum += negative ? -term : term;
  }
  return sum;
}

}  // namespace

Result<Outcome> vd(const Frame& frame) {
  const std::uint32_t n = frame.program.qubit_count;
  auto rho = zuverur_noisy::DensityMatrix::evolve_steps(n, steps_of(frame.gates, frame.noise));
  if (!rho.ok()) return rho.error().to_error();
  const std::vector<linalg::C> s = square(*rho);
  const std::uint64_t dim = std::uint64_t{1} << n;
  double purity = 0;
  for (std::uint64_t i = 0; i < dim; ++i) purity += s[i * dim + i].re;
  const std::uint64_t m = frame.options.shots;
  Outcome outcome;
  for (std::size_t k = 0; k < frame.observables.size(); ++k) {
    const catalog::Observable& observable = frame.observables[k];
    const double num = trace_with(s, n, masks_of(n, observable));
    const double value = rho->expectation(zuverur_noisy::PauliTerm{1.0, observable.factors});
    splitmix::SplitMix64 raw_stream = stream(frame.options.seed, 3 * k + 1);
    splitmix::SplitMix64 num_stream = stream(frame.options.seed, 3 * k + 2);
    splitmix::SplitMix64 purity_stream = stream(frame.options.seed, 3 * k + 3);
    const double r = shot_estimate(value, m, raw_stream);
    const double a = shot_estimate(num, m, num_stream);
    const double q = shot_estimate(purity, m, purity_stream);
    if (q <= 0) return bad("the estimated purity is not positive with these shots: give more shots");
    const double sigma_r = shot_stderr(r, m), sigma_a = shot_stderr(a, m), sigma_q = shot_stderr(q, m);
    const double v = a / q;
    const double stderr = std::sqrt((v * v) * (sigma_q * sigma_q) + sigma_a * sigma_a) / q;
    outcome.rows.push_back(row(r, sigma_r, v, stderr, frame.ideal[k], observable));
  }
  outcome.details["copies"] = 2;
  outcome.details["purity"] = number(purity);
  outcome.details["estimated"] = "Tr(\xCF\x81\xC2\xB2 O) and Tr(\xCF\x81\xC2\xB2), each with the shots given";
  outcome.circuits = 2;
  return outcome;
}

}  // namespace kiv_zuverur::engine::mitigate
