#include "engine/compile/approximate.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/compile/compile.hpp"
#include "engine/synth/rz.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;

constexpr double kLargestShare = 0.5;
// The finest ε the rotation search takes.
constexpr double kFinestShare = 1e-15;

bool off_rotation(const Op& op) {
  if (op.kind != Kind::Rz) return false;
  if (op.params.empty()) internal_fault("an Rz without its angle");
  return !quarter_multiple(op.params[0]).has_value();
}

Result<double> share_of(double epsilon, double spent, std::uint64_t count) {
  if (count == 0) return std::min(epsilon, kLargestShare);
  const double share = std::min((epsilon - spent) / static_cast<double>(count), kLargestShare);
  // Written so that a NaN share fails as well.
  if (!(share >= kFinestShare)) {
    return Error{"ε = " + text::shortest_exponent(epsilon) + " shared by " + std::to_string(count) +
                 " rotations leaves " + text::shortest_exponent(share) + " each, below the " +
                 text::shortest_exponent(kFinestShare) +
                 " a rotation is approximated to; give a larger ε or fewer rotations"};
  }
  return share;
}

Status check_unlowered(const Op& op) {
  for (const double p : op.params) {
    if (!quarter_multiple(p).has_value()) {
      return Error{std::string(qasm::kind_name(op.kind)) + " at an arbitrary angle reached the approximation pass unlowered"};
    }
  }
  return success();
}

// What one run has replaced so far.
struct ApproximateTally {
  std::uint64_t rotations = 0;
  std::uint64_t t_count = 0;
  double distance = 0.0;
  std::vector<nlohmann::ordered_json> records;
};

}  // namespace

Result<PassOutput> approximate_pass(const PassInput& input) {
  if (input.options == nullptr) internal_fault("the approximate pass without its options");
  const double epsilon = input.options->epsilon;
  const auto count = static_cast<std::uint64_t>(std::count_if(input.ops.begin(), input.ops.end(), off_rotation));
  KIV_TRY(const double share, share_of(epsilon, input.spent, count));

  // One search per angle, told apart by its bits: equal angles get equal words.
  std::map<std::uint64_t, synth::rz::Rotation> memo;
  ApproximateTally tally;
  PassOutput out;
  out.ops.reserve(input.ops.size());
  for (const Op& op : input.ops) {
    if (!off_rotation(op)) {
      KIV_CHECK(check_unlowered(op));
      out.ops.push_back(op);
      continue;
    }
    const double theta = op.params[0];
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(theta);
    auto found = memo.find(bits);
    if (found == memo.end()) {
      KIV_TRY(synth::rz::Rotation rotation, synth::rz::rz_by(theta, share));
      found = memo.emplace(bits, std::move(rotation)).first;
    }
    const synth::rz::Rotation& rotation = found->second;
    // Recomputed for every occurrence: the check is of the word used here.
    const double distance = synth::rz::word_distance(rotation.word, theta);
    if (!(distance <= share)) {
      return Error{"the word for rz(" + text::display(theta) + ") is " + text::shortest_exponent(distance) +
                   " away, more than its share " + text::shortest_exponent(share)};
    }
    if (tally.records.size() < kMostRotationRecords) {
      nlohmann::ordered_json entry = nlohmann::ordered_json::object();
      entry["angle"] = record_number(theta);
      entry["t_count"] = rotation.t_count;
      entry["distance"] = record_number(distance);
      entry["k"] = rotation.exponent;
      tally.records.push_back(std::move(entry));
    }
    for (const Kind kind : rotation.word) out.ops.push_back(Op{kind, op.qubits, {}});
    tally.rotations += 1;
    tally.t_count += rotation.t_count;
    tally.distance += distance;
  }

  out.approximated = Approximated{count, share};
  out.record = record(
      "each rotation's Clifford+T word multiplied out in exact ring arithmetic, and its operator-norm distance to the "
      "rotation recomputed from the word in fixed point and rounded up",
      tally.rotations == 0 ? "proof" : "approximate");
  out.record["rotations"] = tally.rotations;
  out.record["epsilon_each"] = record_number(share);
  out.record["t_count"] = tally.t_count;
  out.record["distance"] = record_number(tally.distance);
  out.rotation_records = std::move(tally.records);
  out.distance = tally.distance;
  return out;
}

}  // namespace kiv_zuverur::engine::compile
