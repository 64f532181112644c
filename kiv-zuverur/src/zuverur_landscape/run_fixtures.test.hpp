// What the tests of the runs share: a prepared job from a program text,
// and a member whose settle, chains and meter readings a test writes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run::testing {

// The job of a program text that reads, without exact truths.
inline Job prepared_job(const std::string& text) {
  auto program = program::read(text);
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error().plain());
  return Job(std::move(program).value(), std::nullopt, std::nullopt);
}

// A member whose answers the test gives: the host's own kernels unless a
// hook replaces them, and the meter reading of the k-th chains call from
// `readings` (none past its end). Counts its calls.
class HookedMember final : public member::Member {
 public:
  using SettleHook = std::function<Result<settle::Outcome>(const settle::Workload&, std::span<const std::int8_t>,
                                                           std::uint32_t)>;
  using ChainsHook = std::function<Result<std::vector<settle::Outcome>>(
      const settle::Workload&, std::span<const Chain>, std::span<const double>)>;

  std::string id_text = "hooked:member";
  capacity::Capacity declared;
  SettleHook on_settle;
  ChainsHook on_chains;
  std::vector<std::optional<member::Metered>> readings;
  std::shared_ptr<std::size_t> settles = std::make_shared<std::size_t>(0);
  std::shared_ptr<std::size_t> chain_calls = std::make_shared<std::size_t>(0);

  std::string id() const override { return id_text; }
  std::string_view class_() const override { return "hooked"; }
  std::string label() const override { return "A member whose answers a test writes."; }
  Result<settle::Outcome> settle(const settle::Workload& workload, std::span<const std::int8_t> start,
                                 std::uint32_t budget) const override {
    ++*settles;
    return on_settle ? on_settle(workload, start, budget) : Result<settle::Outcome>(workload.settle(start, budget));
  }
  Result<std::vector<settle::Outcome>> chains(const settle::Workload& workload, std::span<const Chain> chains,
                                              std::span<const double> schedule) const override {
    ++*chain_calls;
    return on_chains ? on_chains(workload, chains, schedule) : member::CpuReference().chains(workload, chains, schedule);
  }
  std::optional<member::Metered> meter() const override {
    const std::size_t k = *chain_calls;
    return k >= 1 && k <= readings.size() ? readings[k - 1] : std::nullopt;
  }
  capacity::Capacity capacity() const override { return declared; }
  std::string fingerprint() const override { return "hooked-fingerprint"; }
};

inline member::Certified certified_hooked(member::Demotions& demotions, HookedMember member,
                                          member::Grade grade = member::Grade::statistical) {
  return member::Certified(std::make_unique<HookedMember>(std::move(member)), demotions, false, grade, grade);
}

}  // namespace kiv_zuverur::zuverur_landscape::run::testing
