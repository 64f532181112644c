// A member for tests: any id, fingerprint, label and capacity, the host's
// own kernels underneath, and answers made wrong on request, so that the
// audit and demotion paths (which only act on members graded bit-exact)
// can be driven.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuverur_landscape/member.hpp"

namespace kiv_zuverur::zuverur_landscape::member::testing {

class FakeMember final : public Member {
 public:
  std::string id_text = "fake:member";
  std::string fingerprint_text = "fake-fingerprint";
  std::string label_text = "A member made up for tests.";
  capacity::Capacity declared;
  bool wrong_settle = false;                 // flips the settled state's first cell
  std::optional<std::size_t> wrong_chain;    // flips that chain's first cell
  std::optional<std::string> chains_error;   // every chains call fails with it
  std::optional<Metered> reading;

  std::string id() const override { return id_text; }
  std::string_view class_() const override { return "fake"; }
  std::string label() const override { return label_text; }
  Result<settle::Outcome> settle(const settle::Workload& workload, std::span<const std::int8_t> start,
                                 std::uint32_t budget) const override {
    settle::Outcome out = workload.settle(start, budget);
    if (wrong_settle && !out.state.empty()) out.state[0] = static_cast<std::int8_t>(out.state[0] == 1 ? -1 : 1);
    return out;
  }
  Result<std::vector<settle::Outcome>> chains(const settle::Workload& workload, std::span<const run::Chain> chains,
                                              std::span<const double> schedule) const override {
    if (chains_error) return Error{*chains_error};
    auto out = CpuReference().chains(workload, chains, schedule);
    if (out.ok() && wrong_chain && *wrong_chain < out->size() && !(*out)[*wrong_chain].state.empty()) {
      std::int8_t& cell = (*out)[*wrong_chain].state[0];
      cell = static_cast<std::int8_t>(cell == 1 ? -1 : 1);
    }
    return out;
  }
  std::optional<Metered> meter() const override { return reading; }
  capacity::Capacity capacity() const override { return declared; }
  std::string fingerprint() const override { return fingerprint_text; }
};

// The fake member certified with the given grades (bit-exact by default).
inline Certified certified_fake(Demotions& demotions, FakeMember member = {}, bool certified = false,
                                Grade settle_grade = Grade::bit_exact, Grade sample_grade = Grade::bit_exact) {
  return Certified(std::make_unique<FakeMember>(std::move(member)), demotions, certified, settle_grade, sample_grade);
}

}  // namespace kiv_zuverur::zuverur_landscape::member::testing
