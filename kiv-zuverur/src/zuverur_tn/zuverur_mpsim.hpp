// A circuit simulated on a matrix product state: a chain of 1 to 4096 qubit
// sites in canonical form, two-qubit gates applied by a truncating two-site
// update, and the readings taken from the result (Pauli expectations, seeded
// shots, amplitudes).
//
// Site j's tensor holds left_dims[j] × 2 × right_dims[j] entries; entry
// (l, p, r) (left bond l, qubit value p, right bond r) sits at
// (l·2 + p)·right_dims[j] + r. Qubit q of the circuit is site q.
//
// Canonical form: read as a (2·left) × right matrix, every site left of the
// centre has orthonormal columns; read as a left × (2·right) matrix, every
// site right of it has orthonormal rows; the centre carries the norm.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_mpsim {

using linalg::C;

inline constexpr std::uint64_t kMaxSites = 4096;
// The least relative weight a kept direction must exceed, whatever the cutoff
// (the forecast allows a larger cutoff's dropped weight to reach other cuts).
inline constexpr double kCutoffFloor = 1e-12;

// |z|², as the chain and its forecast weigh an amplitude.
inline double norm2(C z) { return z.re * z.re + z.im * z.im; }

class MpsError {
 public:
  enum class Kind { TooManyQubits, NotOnChain, Refusal, WorkPassed };

  static MpsError too_many_qubits(std::uint32_t count) { return {Kind::TooManyQubits, count, {}}; }
  // `position` counts the gate list from 0.
  static MpsError not_on_chain(std::uint64_t position) { return {Kind::NotOnChain, position, {}}; }
  static MpsError refusal(std::string message) { return {Kind::Refusal, 0, std::move(message)}; }
  static MpsError work_passed() { return {Kind::WorkPassed, 0, {}}; }

  Kind kind() const { return kind_; }
  // The requested qubit count or the gate position; 0 for the other kinds.
  std::uint64_t number() const { return number_; }
  // The display text, which is the whole message callers show.
  std::string message() const;
  Error to_error() const { return Error{message()}; }

  bool operator==(const MpsError&) const = default;

 private:
  MpsError(Kind kind, std::uint64_t number, std::string text)
      : kind_(kind), number_(number), text_(std::move(text)) {}
  Kind kind_;
  std::uint64_t number_;
  std::string text_;
};

// Why `run_within` gave no chain.
struct ChainStop {
  struct Failed {
    MpsError error;  // TooManyQubits or NotOnChain
    bool operator==(const Failed&) const = default;
  };
  struct OverBudget {
    std::uint64_t gate_number = 0;  // 1-based position of the gate
    std::uint64_t gate_count = 0;
    std::uint64_t work_spent = 0;
    std::uint64_t bond_reached = 0;  // max_bond_used at the stop
    bool operator==(const OverBudget&) const = default;
  };
  // The stop flag was set.
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  std::variant<Failed, OverBudget, Cancelled> stop;
  bool operator==(const ChainStop&) const = default;
};

// A chain's first gates, run until their work reached a mark: how many it
// applied, the work they took, the bond between each pair of neighbours and
// the centre they left.
struct Opening {
  std::uint64_t gates = 0;
  std::uint64_t work = 0;
  std::vector<std::uint64_t> bonds;
  std::uint64_t centre = 0;
};

struct ChainReport {
  std::vector<std::uint64_t> bond_dims;  // between each pair of neighbours
  std::uint64_t max_bond_used = 1;
  double discarded_weight = 0.0;
  double fidelity_estimate = 1.0;
  std::uint64_t truncations = 0;
  std::uint64_t split_count = 0;
};

// A QR factorisation: k orthonormal columns q and k rows r (each as long as
// the input has columns) with input = q·r up to the negligible residuals.
struct QrFactors {
  std::vector<std::vector<C>> q;
  std::vector<std::vector<C>> r;
};

// Modified Gram–Schmidt, run twice per column. A column whose residual weight
// is at most 1e-28 of the whole input adds no direction, so a rank-deficient
// input gives fewer rows than columns; an input without any direction gives
// the single column e₀ and one zero row. `columns` holds `column_count`
// lists of `row_count` entries.
QrFactors qr(const std::vector<std::vector<C>>& columns, std::size_t column_count, std::size_t row_count);

// A Pauli factor of an expectation: a qubit and its letter.
using PauliTerm = std::pair<std::uint32_t, char>;
// One measured value per qubit, entry q being qubit q's.
using Shot = std::vector<std::uint8_t>;

struct Chain {
  std::vector<std::vector<C>> site_tensors;
  std::vector<std::uint64_t> left_dims;
  std::vector<std::uint64_t> right_dims;  // right_dims[j] == left_dims[j + 1]
  std::uint64_t qubit_count = 0;
  std::uint64_t center_site = 0;
  std::uint64_t max_bond = 1;
  double cutoff = 0.0;
  std::uint64_t max_bond_used = 1;
  double discarded_weight = 0.0;
  double fidelity_estimate = 1.0;
  std::uint64_t truncations = 0;
  std::uint64_t split_count = 0;
  std::uint64_t work_spent = 0;  // in the units of `mps_price`; saturates at 2^64 − 1
  std::uint64_t work_budget = 0;

  // n qubits in |0…0⟩ with the centre on site 0; a `max_bond` of 0 counts as
  // 1 and a negative or NaN cutoff as 0. The caller keeps n within 1..4096.
  static Chain fresh(std::uint64_t n, std::uint64_t max_bond, std::uint64_t budget, double cutoff);

  // Builds n qubits in |0…0⟩ and applies the gates in order; the work is
  // compared with the budget after every step (a one-qubit gate, an exchange,
  // a two-site gate), and `stop` is read before each.
  static Result<Chain, ChainStop> run_within(std::uint32_t n, const std::vector<gates::Gate>& gates,
                                             std::uint64_t max_bond, std::uint64_t budget, double cutoff,
                                             const std::atomic<bool>* stop = nullptr);

  // The same chain's first gates, in order, until the work they took
  // reaches `until` (the gate that reaches it is the last), within `budget`;
  // what they left. The rest of the gates are not applied, and the chain
  // itself is not kept.
  static Result<Opening, ChainStop> open(std::uint32_t n, std::span<const gates::Gate> gates, std::uint64_t max_bond,
                                         std::uint64_t budget, double cutoff, std::uint64_t until);

  ChainReport report() const;

  // Moves the orthogonality centre to `target` (below n) by QR steps.
  void move_center(std::uint64_t target);

  // The truncating two-site update of sites i and i + 1 with a 4×4 matrix
  // whose index is 2·(value at site i) + (value at site i + 1). Leaves the
  // centre on site i + 1.
  void apply2_adjacent(std::uint64_t i, std::span<const C> matrix);

  // ⟨ψ|P|ψ⟩ for the Pauli product of `terms` (not divided by the norm).
  Result<double, MpsError> expectation(std::span<const PauliTerm> terms) const;
  // `shots` seeded measurements of every qubit, each handed to `take` as it
  // is drawn, in one buffer that the next shot overwrites: however many
  // shots are asked, one is held. Moves the centre to site 0. False, with
  // only some shots taken, when `stop` was set between two shots.
  bool sample_each(std::uint64_t shots, std::uint64_t seed,
                   const std::function<void(std::span<const std::uint8_t>)>& take,
                   const std::atomic<bool>* stop = nullptr);
  // The same shots, all kept.
  std::vector<Shot> sample(std::uint64_t shots, std::uint64_t seed);
  // ⟨bits|ψ⟩, entry q of `bits` being qubit q's value.
  Result<C, MpsError> amplitude(std::span<const std::uint8_t> bits) const;

  // What the readings cost at the bonds the chain holds, in the units of
  // `work_spent`: `shots` shots with the centre's walk to site 0 before
  // them, one expectation value, one amplitude.
  std::uint64_t sampling_units(std::uint64_t shots) const;
  std::uint64_t expectation_units() const;
  std::uint64_t amplitude_units() const;

 private:
  // Applies the gates from `next` on (while the work is below `until`, when
  // given); `next` ends as the number applied. A stop, when one came.
  std::optional<ChainStop> apply_gates(std::span<const gates::Gate> list, std::uint64_t& next,
                                       std::optional<std::uint64_t> until, const std::atomic<bool>* stop);
  void add_work(std::uint64_t amount);
  void center_step_right();
  void center_step_left();
};

}  // namespace kiv_zuverur::zuverur_mpsim
