/*
 * Turns a state vector or a density matrix into the numbers of a probe's answer. The listings
 * filter, sort and cut off the entries, and return the count from before the cut-off. Both forms
 * of state share one partial trace, `reduce`, and differ only in how they supply an entry; its
 * matrices then feed the purity, the entropy and the Bloch vector. For entanglement, `cut_of` runs
 * first and its result, error included, is passed on: a refusal becomes a note and an absent cut
 * becomes null. Qubit 0 is the highest bit of an index throughout.
 */
#include "engine/debug/reduced.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>
#include <string>

#include "engine/debug/arith.hpp"
#include "engine/debug/state.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

// At or below this an amplitude's phase means nothing and is written 0.
constexpr double kPhaseless = 1e-24;

using Entry = std::pair<std::uint64_t, double>;  // (index, p)

// p descending by the doubles' total order, ties by index ascending.
void sort_likeliest(std::vector<Entry>& entries) {
  // The total order keeps the comparison valid for whatever doubles arrive, which `std::sort`
  // requires, and the index makes the result unique. For p = {0.25, 0.5, 0, 0.25} the kept entries
  // come out as indices 1, 0, 3.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const std::strong_ordering order = std::strong_order(a.second, b.second);
    if (order != std::strong_ordering::equal) return order == std::strong_ordering::greater;
    return a.first < b.first;
  });
}

// Σ over the tables' pairs of entry(a, b), divided by the trace when positive.
template <class EntryOf>
std::vector<linalg::C> reduce(std::uint32_t n, std::span<const std::uint32_t> qubits, const EntryOf& entry_of) {
  // `tables[i]` holds the full indices at which the chosen qubits spell i, with the remaining
  // qubits running through their values in the same order in every table. For n = 2 and qubit 1
  // the tables are {0, 2} and {1, 3}.
  const auto tables = split(n, qubits);
  const std::size_t side = tables.size();
  std::vector<linalg::C> out(side * side);
  for (std::size_t i = 0; i < side; ++i) {
    for (std::size_t j = 0; j < side; ++j) {
      linalg::C sum;
      // Pairing the l-th entries gives row and column the same values on the qubits left out,
      // which is what tracing them out means. In the example above, out[0][1] = entry(0, 1) +
      // entry(2, 3).
      for (std::size_t l = 0; l < tables[i].size(); ++l) sum = sum + entry_of(tables[i][l], tables[j][l]);
      out[i * side + j] = sum;
    }
  }
  double trace = 0.0;
  for (std::size_t i = 0; i < side; ++i) trace = trace + out[i * side + i].re;
  // A zero or NaN trace fails this test, so a zero vector yields a zero matrix instead of NaNs.
  if (trace > 0.0) {
    for (linalg::C& c : out) c = linalg::C{c.re / trace, c.im / trace};
  }
  return out;
}

// For a Hermitian matrix the sum of |c|² equals the trace of its square, so this is the purity
// without a matrix product.
double squares(const std::vector<linalg::C>& matrix) {
  double sum = 0.0;
  for (const linalg::C& c : matrix) sum = sum + (c.re * c.re + c.im * c.im);
  return sum;
}

std::vector<double> eigenvalues(const std::vector<linalg::C>& matrix) {
  // The matrix is square and stored flat, so its side is the root of its size. Rounding to nearest
  // keeps a root just below a whole number from losing one.
  const auto side = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(matrix.size()))));
  return linalg::hermitian_eigh(matrix, side).values;
}

// The cut's complement in ascending order.
std::vector<std::uint32_t> others_of(const std::vector<std::uint32_t>& cut, std::uint32_t n) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t q = 0; q < n; ++q) {
    if (std::find(cut.begin(), cut.end(), q) == cut.end()) out.push_back(q);
  }
  return out;
}

Json cut_json(const std::vector<std::uint32_t>& cut) { return Json(cut); }

}  // namespace

Json number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

std::pair<Json, std::uint64_t> amplitudes(const zuverur_sv::StateVector& psi, std::uint64_t top) {
  std::vector<Entry> entries;
  for (std::uint64_t i = 0; i < psi.re.size(); ++i) {
    const double p = psi.re[i] * psi.re[i] + psi.im[i] * psi.im[i];
    // p can underflow to 0 for a tiny but non-zero amplitude, which is then neither listed nor
    // counted. A NaN fails the comparison as well.
    if (p > 0.0) entries.emplace_back(i, p);
  }
  sort_likeliest(entries);
  Json out = Json::array();
  // `top` limits only the list. With `top` = 0 the list is empty and the count is still complete.
  const std::uint64_t shown = std::min<std::uint64_t>(top, entries.size());
  for (std::uint64_t e = 0; e < shown; ++e) {
    const auto [i, p] = entries[e];
    Json entry = Json::object();
    entry["bits"] = bits_of(i, psi.n_qubits);
    entry["re"] = psi.re[i];
    entry["im"] = psi.im[i];
    entry["p"] = p;
    // The phase is in units of π: an amplitude of -1 gives 1, and i gives 0.5. The threshold
    // applies to p, so it corresponds to a magnitude of 1e-12.
    entry["phase"] = p > kPhaseless ? repro::atan2(psi.im[i], psi.re[i]) / std::numbers::pi : 0.0;
    out.push_back(std::move(entry));
  }
  return {std::move(out), entries.size()};
}

std::pair<Json, std::uint64_t> probabilities(std::span<const double> p, std::uint32_t n, std::uint64_t top) {
  std::vector<Entry> entries;
  for (std::uint64_t i = 0; i < p.size(); ++i) {
    // The comparison is strict: a probability equal to the threshold is dropped, and so is a NaN.
    if (p[i] > kNegligible) entries.emplace_back(i, p[i]);
  }
  sort_likeliest(entries);
  Json out = Json::array();
  const std::uint64_t shown = std::min<std::uint64_t>(top, entries.size());
  for (std::uint64_t e = 0; e < shown; ++e) {
    Json entry = Json::object();
    entry["bits"] = bits_of(entries[e].first, n);
    entry["p"] = entries[e].second;
    out.push_back(std::move(entry));
  }
  return {std::move(out), entries.size()};
}

std::vector<linalg::C> reduced_pure(const zuverur_sv::StateVector& psi, std::span<const std::uint32_t> qubits) {
  return reduce(psi.n_qubits, qubits, [&](std::uint64_t a, std::uint64_t b) {
    const double ra = psi.re[a], ia = psi.im[a], rb = psi.re[b], ib = psi.im[b];
    // This is ψ[a] times the conjugate of ψ[b], the entry (a, b) of |ψ⟩⟨ψ|. Computing it on demand
    // avoids building the full matrix, whose side is 2^n.
    return linalg::C{ra * rb + ia * ib, ia * rb - ra * ib};
  });
}

std::vector<linalg::C> reduced_rho(const Rho& rho, std::span<const std::uint32_t> qubits) {
  return reduce(rho.n, qubits, [&](std::uint64_t a, std::uint64_t b) {
    // The density matrix is stored flat in a vector of 2n qubits, with the row in the high n bits
    // and the column in the low n bits.
    const std::uint64_t at = (a << rho.n) + b;
    return linalg::C{rho.vector.re[at], rho.vector.im[at]};
  });
}

Json reduced_json(std::span<const std::uint32_t> qubits, const std::vector<linalg::C>& reduced) {
  const std::size_t side = std::size_t{1} << qubits.size();
  Json matrix = Json::array();
  for (std::size_t i = 0; i < side; ++i) {
    Json row = Json::array();
    for (std::size_t j = 0; j < side; ++j) {
      // `at` throws if the matrix has fewer than 4^k entries for k listed qubits, so a list that
      // does not fit the matrix cannot read past its end.
      const linalg::C& c = reduced.at(i * side + j);
      row.push_back(Json::array({c.re, c.im}));
    }
    matrix.push_back(std::move(row));
  }
  Json out = Json::object();
  out["qubits"] = Json(std::vector<std::uint32_t>(qubits.begin(), qubits.end()));
  out["matrix"] = std::move(matrix);
  out["purity"] = squares(reduced);
  out["entropy_bits"] = entropy(eigenvalues(reduced));
  out["note"] = "row and column indices are the qubits' bits, the first listed qubit the most significant";
  return out;
}

Json bloch_json(std::uint32_t qubit, const std::vector<linalg::C>& reduced) {
  // The matrix is row-major, so entry 2 is the conjugate of entry 1 and adds nothing to the
  // vector. For |1⟩ only r11 is 1, which gives z = -1 and p1 = 1.
  const linalg::C r00 = reduced.at(0), r01 = reduced.at(1), r11 = reduced.at(3);
  // Adding +0.0 (and subtracting from it) turns a negative zero positive.
  const double x = (r01.re + r01.re) + 0.0;
  const double y = 0.0 - 2.0 * r01.im;
  const double z = (r00.re - r11.re) + 0.0;
  Json out = Json::object();
  out["qubit"] = qubit;
  out["x"] = x;
  out["y"] = y;
  out["z"] = z;
  out["length"] = std::sqrt((x * x + y * y) + z * z);
  out["purity"] = squares(reduced);
  out["p1"] = r11.re;
  return out;
}

Result<std::optional<std::vector<std::uint32_t>>> cut_of(const std::optional<std::vector<std::uint32_t>>& cut,
                                                         std::uint32_t n) {
  std::vector<std::uint32_t> chosen;
  if (cut) {
    chosen = *cut;
  } else {
    // Below two qubits there is nothing to divide, and that is a success without a value. A cut
    // named explicitly for one qubit is refused by the checks below instead.
    if (n < 2) return std::optional<std::vector<std::uint32_t>>{};
    for (std::uint32_t q = 0; q < n / 2; ++q) chosen.push_back(q);
  }
  const bool out_of_range = std::any_of(chosen.begin(), chosen.end(), [n](std::uint32_t q) { return q >= n; });
  // Requiring fewer than n entries here also keeps the subtraction for the smaller side from
  // wrapping below zero.
  if (chosen.empty() || chosen.size() >= n || out_of_range) {
    return Error{"a cut is some of the program's " + std::to_string(n) + " qubits, not none and not all"};
  }
  std::vector<std::uint32_t> sorted = chosen;
  std::sort(sorted.begin(), sorted.end());
  // Duplicates are looked for in a copy, because the answer gives the cut back in the order it was
  // asked for. They must be ruled out before the sides are measured: {2, 2} would count as two
  // qubits.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return Error{"a cut names each qubit once"};
  const std::size_t smaller = std::min<std::size_t>(chosen.size(), n - chosen.size());
  if (smaller > kMostCutQubits) {
    return Error{"the entanglement across a cut is computed here when one side has at most " +
                 std::to_string(kMostCutQubits) + " qubits"};
  }
  return std::optional(std::move(chosen));
}

Json entanglement_pure(const zuverur_sv::StateVector& psi,
                       const Result<std::optional<std::vector<std::uint32_t>>>& cut) {
  if (!cut.ok()) return Json{{"note", cut.error().message}};
  if (!cut->has_value()) return nullptr;
  const std::vector<std::uint32_t>& chosen = **cut;
  const std::uint32_t n = psi.n_qubits;
  // Both sides of a pure state share the same non-zero eigenvalues, so the smaller one gives the
  // same entropy and rank. `cut_of` has limited it to six qubits, a matrix of side 64 at most,
  // while the answer still names the cut as asked.
  const std::vector<std::uint32_t> side = chosen.size() <= n - chosen.size() ? chosen : others_of(chosen, n);
  const std::vector<double> lambda = eigenvalues(reduced_pure(psi, side));
  // The Schmidt rank is the number of non-zero eigenvalues. The threshold keeps rounding residue
  // from counting, so a product state gives 1.
  const auto rank = std::count_if(lambda.begin(), lambda.end(), [](double v) { return v > kNegligible; });
  Json out = Json::object();
  out["cut"] = cut_json(chosen);
  out["entropy_bits"] = entropy(lambda);
  out["schmidt_rank"] = static_cast<std::uint64_t>(rank);
  out["note"] =
      "the von Neumann entropy of either side of a pure state, in bits: 0 for a product across the cut, the number "
      "of qubits on the smaller side at most";
  return out;
}

Json entanglement_rho(const Rho& rho, const Result<std::optional<std::vector<std::uint32_t>>>& cut) {
  if (!cut.ok()) return Json{{"note", cut.error().message}};
  if (!cut->has_value()) return nullptr;
  const std::vector<std::uint32_t>& chosen = **cut;
  const std::uint32_t n = rho.n;
  Json out = Json::object();
  out["cut"] = cut_json(chosen);
  // The limit here is on all n qubits, unlike the smaller-side limit in `cut_of`, because the
  // whole matrix has to be diagonalised. A cut accepted for seven qubits still ends in this note.
  if (n > kMostCutQubits) {
    out["note"] = "the negativity of a mixed state takes its whole eigenproblem, computed here to " +
                  std::to_string(kMostCutQubits) + " qubits";
    return out;
  }
  const std::uint64_t side = std::uint64_t{1} << n;
  double trace = 0.0;
  for (std::uint64_t i = 0; i < side; ++i) trace = trace + rho.vector.re[i * side + i];
  std::uint64_t mask = 0;
  for (const std::uint32_t q : chosen) mask |= std::uint64_t{1} << (n - 1 - q);
  // The partial transpose: the cut's bits exchanged between row and column.
  std::vector<linalg::C> transposed(side * side);
  for (std::uint64_t r = 0; r < side; ++r) {
    for (std::uint64_t c = 0; c < side; ++c) {
      // Each index takes the cut's bits from the other one and keeps its own remaining bits. With
      // n = 2 and the cut {0} the mask is binary 10, so entry (01, 10) is read from (11, 00). The
      // result stays Hermitian, as the solver below needs.
      const std::uint64_t row = (c & mask) | (r & ~mask);
      const std::uint64_t column = (c & ~mask) | (r & mask);
      const std::uint64_t at = row * side + column;
      transposed[r * side + c] = linalg::C{rho.vector.re[at] / trace, rho.vector.im[at] / trace};
    }
  }
  // The eigenvalues sum to 1, so their absolute values exceed 1 only when some are negative. A
  // Bell pair has 0.5 three times and -0.5 once: the sum is 2 and its base-2 logarithm is 1.
  double sum = 0.0;
  for (const double v : linalg::hermitian_eigh(std::move(transposed), side).values) sum = sum + std::fabs(v);
  double negativity = repro::ln(sum) / kLn2;
  // Rounding can leave the sum slightly off 1 and the logarithm slightly off 0, on either side.
  // Such a residue, or a negative zero, is written as plain 0.
  if (std::fabs(negativity) < kNegligible) negativity = 0.0;
  out["log_negativity"] = negativity;
  out["note"] =
      "the logarithmic negativity across the cut, in bits: 0 for a state with a positive partial transpose, which "
      "may still be entangled";
  return out;
}

}  // namespace kiv_zuverur::engine::debug
