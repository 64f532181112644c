// The cut-rank method's form of a job's program, with the order its table is
// walked along, and the bytes that walk holds.
#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "text.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_cutrank/graph_form.hpp"
#include "zuverur_tableau/phased.hpp"

namespace kiv_zuverur::engine::catalog {

namespace {

// Past this many word operations (Hadamard-like gates times n²·⌈n/64⌉) the
// exact phase tracking would cost more than the job itself.
constexpr std::uint64_t kMostPhaseWork = 50000000000;
// cos(π·p/4) for p = 0..7, exactly as the tables of the phased tableau's
// eighths of a turn; the sine of p is the cosine of (p + 6) mod 8.
constexpr double kCosEighths[8] = {1.0, 0.7071067811865476, 0.0, -0.7071067811865476,
                                   -1.0, -0.7071067811865476, 0.0, 0.7071067811865476};

// The gates whose tableau update needs a row reduction of the phased
// tableau: a Hadamard once, a square root of X twice.
std::uint64_t reductions_of(const zuverur_tableau::Clifford& gate) {
  using K = zuverur_tableau::Clifford::Kind;
  if (gate.kind == K::H) return 1;
  if (gate.kind == K::Sx || gate.kind == K::Sxdg) return 2;
  return 0;
}

}  // namespace

Result<zuverur_cutrank::ProductMeasured> product_measured(const Request& form, bool search) {
  const std::uint32_t n = form.program.qubit_count;
  if (n > zuverur_cutrank::kMaxQubits) {
    return Error{"cutrank holds at most " + std::to_string(zuverur_cutrank::kMaxQubits) + " qubits"};
  }
  KIV_TRY(const zuverur_cutrank::ProductForm split, form.program.product_measured());
  KIV_TRY(const zuverur_cutrank::ProductMeasured identity, zuverur_cutrank::graph_form(n, split.gates, split.finals));
  return zuverur_cutrank::search_order(identity, search);
}

Result<std::uint64_t> cutrank_search_work(const Request& form, bool search) {
  KIV_TRY(const zuverur_cutrank::ProductForm split, form.program.product_measured());
  KIV_TRY(const zuverur_cutrank::ProductMeasured identity,
          zuverur_cutrank::graph_form(form.program.qubit_count, split.gates, split.finals));
  return zuverur_cutrank::search_work(identity, search);
}

std::uint64_t cutrank_bytes(const zuverur_cutrank::ProductMeasured& record, bool single) {
  const std::uint64_t table = saturating_mul(single ? 8 : 16, pow2_saturating(record.widest_cut()));
  const std::uint64_t n = record.n;
  const std::uint64_t words = (n + 63) / 64;
  return saturating_add(saturating_add(saturating_add(table, table / 16), saturating_mul(32 * n, words)), kPlanBytes);
}

Result<std::optional<linalg::C>> cutrank_phase(const Request& form, const zuverur_cutrank::ProductMeasured& record,
                                               std::uint32_t max_cut, bool single) {
  KIV_TRY(const zuverur_cutrank::ProductForm split, form.program.product_measured());
  const std::uint32_t n = form.program.qubit_count;
  std::uint64_t reductions = 0;
  for (const zuverur_tableau::Clifford& gate : split.gates) reductions += reductions_of(gate);
  // Saturated past 2^64: then any reduction at all overflows the work.
  const std::uint64_t per_reduction = saturating_mul(saturating_mul(n, n), (std::uint64_t{n} + 63) / 64);
  std::uint64_t work = 0;
  if (__builtin_mul_overflow(reductions, per_reduction, &work) || work > kMostPhaseWork) {
    return std::optional<linalg::C>{};
  }

  auto created = zuverur_tableau::PhasedTableau::create(n);
  if (!created) return created.error().to_error();
  zuverur_tableau::PhasedTableau tracked_state = std::move(created).value();
  for (const zuverur_tableau::Clifford& gate : split.gates) {
    auto applied = tracked_state.apply(gate);
    if (!applied) return applied.error().to_error();
  }
  const double magnitude = std::exp2(-0.5 * tracked_state.halvings);
  const unsigned p = tracked_state.phase & 7U;
  const linalg::C tracked{magnitude * kCosEighths[p], magnitude * kCosEighths[(p + 6) % 8]};

  if (record.n != n) {
    return zuverur_cutrank::CutRankError{zuverur_cutrank::CutRankError::FinalGates{record.n, n}}.to_error();
  }
  zuverur_cutrank::ProductMeasured unfinished = record;
  const std::vector<gates::M2> identities(record.n, gates::M2{linalg::C{1.0, 0.0}, linalg::C{}, linalg::C{},
                                                              linalg::C{1.0, 0.0}});
  unfinished.weights = zuverur_cutrank::weights(unfinished.locals, identities);
  std::vector<bool> reference(n, false);
  for (std::uint32_t q = 0; q < n; ++q) reference[q] = tracked_state.reference_bit(q);
  auto summed = unfinished.amplitude_in(reference, max_cut, single);
  if (!summed) return summed.error().to_error();

  const double size = summed->im * summed->im + summed->re * summed->re;
  const linalg::C ratio = tracked * linalg::conj(*summed);
  const linalg::C phase = split.phase * linalg::C{ratio.re / size, ratio.im / size};
  const double off = std::fabs(std::hypot(phase.re, phase.im) - 1.0);
  // The two ways to the amplitude agree to the precision of the tables: single
  // or double floats.
  if (off > (single ? 1e-5 : 1e-9)) {
    return Error::internal("the tracked and summed amplitudes differ in modulus by " + text::shortest_exponent(off));
  }
  return std::optional<linalg::C>{phase};
}

}  // namespace kiv_zuverur::engine::catalog
