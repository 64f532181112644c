/*
 * Follows a prepared program depth first through the outcomes of its mid-program measurements and
 * returns the tree as JSON. The entry point builds a root Branch and hands it to walk(), which
 * runs steps in a loop until it meets a branching point or the end of the program. split() makes
 * one edge per outcome and calls walk() again for each, while finish() turns an ended path into a
 * leaf. They share Walk::leaves, whose size is both the next leaf's index and the count held
 * against kMostLeaves.
 */
#include "engine/debug/branches.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>
#include <variant>

#include "engine/debug/debugger.hpp"
#include "engine/debug/reduced.hpp"
#include "numeric/tolerance.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

// An outcome at or below tolerance::kNegligibleProbability is rounding, not a
// branch, and a final entry at or below it is left out; a basis state at or
// below this amplitude is not read.
constexpr double kNoAmplitude = 1e-24;

constexpr std::string_view kExactWeights =
    "exact: a noiseless Clifford program, each outcome's probability 1/2 or 1 by the stabilizer tableau";
// The limit is written out in this text, not built from tolerance::kNegligibleProbability, so a
// change of that constant needs a change here and in the test that repeats the sentence.
constexpr std::string_view kComputedWeights =
    "computed from the state at each measurement, to the method's accuracy; an outcome below 1e-12 is rounding, not "
    "a branch";
constexpr std::string_view kTreeNote =
    "a branch is one outcome of a measurement in the middle of the program (or a reset, on the state-vector "
    "methods); final measurements are not branched but given as each leaf's distribution";

// One outcome to follow from a branching point.
struct Explored {
  std::uint8_t outcome = 0;
  double p = 0.0;
  // Points at a string literal, so nothing owns it; null makes split() leave "p_exact" and
  // "weight_exact" off the edge.
  const char* p_exact = nullptr;  // exact Clifford mode only
};

// A noiseless Clifford program is decided by the tableau, except on the
// density matrix when it resets: the reset mixes the matrix, which a pure
// stabilizer state cannot follow.
bool exact_mode(const Prepared& prepared) {
  if (!prepared.clifford) return false;
  if (prepared.method != Method::density_matrix) return true;
  // Looks at the whole step list, including steps a path may jump over, so one reset anywhere is
  // enough to choose computed weights.
  return std::none_of(prepared.steps.begin(), prepared.steps.end(),
                      [](const qasm::Instr& step) { return std::holds_alternative<qasm::instr::Reset>(step); });
}

// Each basis state's probability, normalised.
std::vector<double> basis_probabilities(const State& state) {
  std::vector<double> p;
  double total = 0.0;
  if (const auto psi = state.pure()) {
    p.resize(psi->re.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      p[i] = psi->re[i] * psi->re[i] + psi->im[i] * psi->im[i];
      total = total + p[i];
    }
  } else {
    const Rho& rho = std::get<Rho>(state.form);
    const std::uint64_t side = std::uint64_t{1} << rho.n;
    p.resize(side);
    for (std::uint64_t i = 0; i < side; ++i) {
      // Basis probabilities are the diagonal of the flattened matrix: for one qubit side is 2, and
      // entries 0 and 3 are read.
      p[i] = rho.vector.re[i * side + i];
      total = total + p[i];
    }
  }
  // The result is conditional on the path taken; the probability of the path itself is kept apart,
  // in Branch::weight.
  for (double& v : p) v = v / total;
  return p;
}

}  // namespace

std::string exact_weight(std::uint32_t halvings) {
  if (halvings == 0) return "1";
  // The shift is done in 64 bits, so large counts must not reach it: 3 gives "1/8", while 63 falls
  // through to "2^-63".
  if (halvings <= 62) return "1/" + std::to_string(std::uint64_t{1} << halvings);
  return "2^-" + std::to_string(halvings);
}

Result<Json> Walk::walk(Branch branch, std::size_t depth) {
  const std::vector<qasm::Instr>& steps = prepared->steps;
  // Jumps and branches do not change the bits, so more of them in a row than
  // there are steps go round a loop that never ends.
  std::size_t moves = 0;
  for (;;) {
    // Relaxed order is enough because the flag only asks the walk to end and no other data is read
    // on the strength of it.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return Error{stopped_walk()};
    if (branch.position >= steps.size()) {
      leaves.push_back(finish(branch));
      return Json{{"leaf", leaves.size() - 1}};
    }
    const std::size_t at = branch.position;
    const qasm::Instr& step = steps[at];
    if (const auto* gate = std::get_if<qasm::instr::Gate>(&step)) {
      KIV_CHECK(branch.state.gate(*prepared, gate->op));
      // The tableau takes the same gates as the state, because split() asks the tableau for the
      // odds but collapses both.
      if (branch.tableau) KIV_CHECK(branch.tableau->gate(gate->op));
      branch.position = at + 1;
      moves = 0;
      continue;
    }
    if (const auto* measure = std::get_if<qasm::instr::Measure>(&step)) {
      if (at < prepared->final_flags.size() && prepared->final_flags[at]) {
        // Only noted here: the state stays uncollapsed, and finish() reads these qubits from the
        // state at the end of the path.
        branch.finals.emplace_back(measure->qubit, measure->bit);
        branch.position = at + 1;
        moves = 0;
        continue;
      }
      // split() moves out of the branch for its last outcome, so the loop must not go on with it;
      // the rest of the path is walked inside.
      return split(branch, measure->qubit, measure->bit, depth);
    }
    if (const auto* reset = std::get_if<qasm::instr::Reset>(&step)) {
      auto* rho = std::get_if<Rho>(&branch.state.form);
      // A pure state cannot hold the mixture a reset leaves, so each outcome becomes a path of its
      // own; a density matrix takes the reset in place.
      if (rho == nullptr) return split(branch, reset->qubit, std::nullopt, depth);
      rho->reset(reset->qubit);
      branch.position = at + 1;
      moves = 0;
      continue;
    }
    // With 3 steps, the fourth jump or test in a row fails. Gates, measurements and resets set the
    // count back to 0, so a loop that contains one is not caught here.
    if (++moves > steps.size()) {
      return Error{"the path goes round jumps and branches that pass no gate, measurement or reset"};
    }
    if (const auto* jump = std::get_if<qasm::instr::Jump>(&step)) {
      branch.position = jump->target;
      continue;
    }
    const auto& test = std::get<qasm::instr::Branch>(step);
    const bool holds = qasm::branch_holds(
        test, [&](std::uint32_t b) { return b < branch.bits.size() && branch.bits[b] != 0; });
    // A test that holds falls through to the next step and one that fails jumps to the target; a
    // bit beyond the record counts as 0.
    branch.position = holds ? at + 1 : test.target;
  }
}

Result<Json> Walk::split(Branch& branch, std::uint32_t qubit, std::optional<std::uint32_t> bit, std::size_t depth) {
  // depth is the number of branching points already passed, so the 1024th arrives with 1023 and is
  // followed, and the 1025th is refused.
  if (depth >= kMostBranchingDepth) {
    return Error{"a path of this program passes more than " + std::to_string(kMostBranchingDepth) +
                 " measurements in the middle; step one path with outcomes instead"};
  }
  const bool measuring = bit.has_value();
  const bool mixed = std::holds_alternative<Rho>(branch.state.form);
  const double flip = measuring && mixed && prepared->noise ? prepared->noise->readout : 0.0;
  const double p1 = branch.state.prob_one(qubit);
  // The chance of the recorded value, not of the qubit's: with flip 0.1, a qubit that is certainly
  // 0 still reads 1 with probability 0.1.
  const double reads_one = (1.0 - flip) * p1 + flip * (1.0 - p1);
  const double reads_zero = 1.0 - reads_one;

  std::vector<Explored> explored;
  bool random = false;
  if (branch.tableau) {
    KIV_TRY(const double one, branch.tableau->prob_one(qubit));
    // The tableau gives 0 or 1 for a determined qubit; any other answer is taken as an even split,
    // which is why 0.5 can be written below without rounding.
    random = one != 0.0 && one != 1.0;
    if (random) {
      explored = {{0, 0.5, "1/2"}, {1, 0.5, "1/2"}};
    } else {
      explored = {{static_cast<std::uint8_t>(one == 1.0 ? 1 : 0), 1.0, "1"}};
    }
  } else {
    // The kept probabilities are not rescaled when the other outcome is dropped, so the path's
    // weight can fall short by the amount left out.
    if (reads_zero > tolerance::kNegligibleProbability) explored.push_back({0, reads_zero, nullptr});
    if (reads_one > tolerance::kNegligibleProbability) explored.push_back({1, reads_one, nullptr});
  }

  // Described before the loop, since the last outcome moves the branch away; each event below
  // starts from a copy of this node.
  Json node = prepared->describe(branch.position);
  Json edges = Json::array();
  for (std::size_t e = 0; e < explored.size(); ++e) {
    const Explored& take = explored[e];
    // Each outcome followed to its end adds at least one leaf, so having another to follow when
    // the list is full means the tree would pass the limit.
    if (leaves.size() >= kMostLeaves) {
      return Error{"this program's measurements branch more than " + std::to_string(kMostLeaves) +
                   " ways; step one path with outcomes instead"};
    }
    // The last outcome takes the branch itself; the others a copy.
    Branch copy;
    if (e + 1 < explored.size()) {
      copy = branch;
    } else {
      copy = std::move(branch);
    }
    if (auto* rho = std::get_if<Rho>(&copy.state.form)) {
      // Takes the readout error too, because a recorded value does not settle the qubit's true one
      // when flip is above 0.
      rho->record(qubit, take.outcome, flip);
    } else {
      KIV_CHECK(copy.state.collapse(qubit, take.outcome));
    }
    // A reset must end in 0, so the path that found 1 flips the qubit after collapsing; the
    // tableau gets the same flip below.
    if (!measuring && take.outcome == 1) KIV_CHECK(copy.state.flip(qubit));
    if (copy.tableau) {
      // A determined outcome has probability 1 and leaves the tableau as it is, so it is neither
      // collapsed nor counted as a halving.
      if (random) {
        KIV_CHECK(copy.tableau->collapse(qubit, take.outcome == 1));
        ++copy.halvings;
      }
      if (!measuring && take.outcome == 1) KIV_CHECK(copy.tableau->flip(qubit));
    }
    copy.weight = copy.weight * take.p;
    if (measuring && *bit < copy.bits.size()) copy.bits[*bit] = take.outcome;
    copy.outcomes.push_back(take.outcome);
    Json event = node;
    event["outcome"] = take.outcome;
    event["p"] = number(take.p);
    copy.events.push_back(std::move(event));
    copy.position = copy.position + 1;
    // Read now because walk() takes the copy by move, and the edge still needs both values
    // afterwards.
    const double weight = copy.weight;
    const std::uint32_t halvings = copy.halvings;

    KIV_TRY(Json child, walk(std::move(copy), depth + 1));
    Json edge = Json::object();
    edge["outcome"] = take.outcome;
    edge["p"] = number(take.p);
    edge["weight"] = number(weight);
    if (take.p_exact != nullptr) {
      edge["p_exact"] = take.p_exact;
      edge["weight_exact"] = exact_weight(halvings);
    }
    if (child.contains("leaf")) {
      edge["leaf"] = std::move(child["leaf"]);
    } else {
      edge["then"] = std::move(child);
    }
    edges.push_back(std::move(edge));
  }
  node["branches"] = std::move(edges);
  return node;
}

Json Walk::finish(const Branch& branch) {
  const std::vector<double> p = basis_probabilities(branch.state);
  const std::uint32_t n = prepared->program.qubit_count;
  const std::uint32_t m = prepared->program.bit_count;
  const double flip = prepared->noise ? prepared->noise->readout : 0.0;
  const std::size_t k = branch.finals.size();
  // One pattern per combination of misread final measurements: two of them with flip 0.1 give four
  // patterns, weighing 0.81, 0.09, 0.09 and 0.01.
  const std::uint64_t patterns = flip > 0.0 ? std::uint64_t{1} << k : 1;

  std::map<std::string, double> distribution;
  std::vector<std::uint8_t> bits;
  for (std::uint64_t i = 0; i < p.size(); ++i) {
    if (!(p[i] > kNoAmplitude)) continue;
    for (std::uint64_t f = 0; f < patterns; ++f) {
      // Starts from the path's own record, so bits written in the middle survive unless a final
      // measurement overwrites them; the finals are applied in program order.
      bits = branch.bits;
      double w = p[i];
      for (std::size_t j = 0; j < k; ++j) {
        const auto [qubit, bit] = branch.finals[j];
        const bool flipped = ((f >> j) & 1u) != 0;
        // Qubit 0 is the highest bit of the basis index: with n = 3, index 4 reads qubit 0 as 1
        // and the others as 0.
        const bool read = (((i >> (n - 1 - qubit)) & 1u) != 0) != flipped;
        if (bit < bits.size()) bits[bit] = read ? 1 : 0;
        if (flip > 0.0) w = w * (flipped ? flip : 1.0 - flip);
      }
      std::string text(m, '0');
      // Bit 0 is the rightmost character; the record may be wider than the declared bits, and the
      // surplus is not shown.
      for (std::uint32_t b = 0; b < m && b < bits.size(); ++b) text[m - 1 - b] = bits[b] != 0 ? '1' : '0';
      // Basis states that differ only in unmeasured qubits give the same text, so their weights
      // add up.
      distribution[text] += w;
    }
  }
  std::vector<std::pair<std::string, double>> kept;
  for (auto& [text, w] : distribution) {
    if (w > tolerance::kNegligibleProbability) kept.emplace_back(text, w);
  }
  // The map gives the texts in increasing order, so a stable sort by
  // probability leaves equal ones in it.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.second, b.second) == std::strong_ordering::greater;
  });
  Json final_json = Json::array();
  for (const auto& [text, w] : kept) final_json.push_back(Json{{"bits", text}, {"p", number(w)}});

  Json leaf = Json::object();
  // Must be taken before walk() appends the leaf; the index walk() then returns is the same
  // number.
  leaf["leaf"] = leaves.size();
  leaf["path"] = branch.events;
  leaf["outcomes"] = branch.outcomes;
  leaf["weight"] = number(branch.weight);
  leaf["final"] = std::move(final_json);
  leaf["final_outcomes"] = kept.size();
  if (exact) leaf["weight_exact"] = exact_weight(branch.halvings);
  return leaf;
}

Result<Json> branches(const Json& request, const std::atomic<bool>* stop) {
  KIV_TRY(const Prepared prepared, prepare(request));
  return branches(prepared, stop);
}

Result<Json> branches(const Prepared& prepared, const std::atomic<bool>* stop) {
  const std::uint32_t n = prepared.program.qubit_count;
  Walk walk;
  walk.prepared = &prepared;
  walk.stop = stop;
  walk.exact = exact_mode(prepared);

  Branch root;
  if (walk.exact) {
    auto tableau = zuverur_tableau::Tableau::create(n);
    if (!tableau) return tableau.error().to_error();
    // The Clifford lists sit behind a shared pointer to const, so copying that pointer for another
    // path does not copy the lists.
    root.tableau = dynamic::Stabilizer{
        std::make_shared<const std::vector<std::vector<zuverur_tableau::Clifford>>>(*prepared.clifford),
        std::move(tableau).value()};
  }
  KIV_TRY(root.state, State::zero(prepared.method, n));
  // The record is sized from the steps as well as the declared bits, so it can be wider than
  // bit_count; every bit starts at 0.
  root.bits.assign(dynamic::width(prepared.steps, prepared.program.bit_count), 0);
  KIV_TRY(Json tree, walk.walk(std::move(root)));

  // Negative zero is the exact neutral start of a floating-point sum.
  double total = -0.0;
  for (const Json& leaf : walk.leaves) {
    const Json& weight = leaf["weight"];
    if (weight.is_number()) total = total + weight.get<double>();
  }
  Json answer = Json::object();
  answer["ok"] = true;
  answer["method"] = prepared.method.name();
  answer["accuracy"] = prepared.method.accuracy();
  answer["weights"] = walk.exact ? kExactWeights : kComputedWeights;
  answer["qubits"] = n;
  answer["bits"] = prepared.program.bit_count;
  // A program without branching points comes back as a bare leaf reference, which is answered as a
  // null tree beside its single leaf.
  answer["tree"] = tree.contains("leaf") ? Json(nullptr) : std::move(tree);
  answer["leaves"] = std::move(walk.leaves);
  answer["total_weight"] = number(total);
  answer["note"] = kTreeNote;
  return answer;
}

}  // namespace kiv_zuverur::engine::debug
