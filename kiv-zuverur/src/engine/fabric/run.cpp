/*
 * Carries out a resolved placement and returns the final state together with its run report. A CPU
 * placement goes straight to the CPU run, while the other placements first have the gates planned
 * into launches, which then drive a split run, a rule's member or a list of members. The paths
 * differ in how they fail: a rule's member hands the job back to the CPU, a list moves on to its
 * next member, and a split run is refused at its first error. Whole-state failures are kept as
 * messages, so the report can say which members were tried before the one that succeeded.
 */
#include "engine/fabric/run.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/fabric/measured.hpp"
#include "engine/fabric/report.hpp"
#include "engine/refusal.hpp"
#include "zuverur_fabric/sv64.hpp"
#include "zuverur_fabric/sv64_split.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::fabric::imp {

namespace {

using Json = nlohmann::ordered_json;
using zuverur_fabric::sv64::Launch;

constexpr std::string_view kStateKernel = "kiv.zuverur.sv/run";
// A launch on more than 3 qubits makes the whole run wide, which decides how the member records in
// the report are written.
constexpr std::size_t kNarrowLaunch = 3;
// Largest whole state taken back from a member. It is checked before any member runs, and it also
// keeps the 64-bit shift in member_whole in range.
constexpr std::uint32_t kMostHeldQubits = 32;

Error placed_run_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J013")}; }
Error placed_run_refusal(Error inner) { return refusal::tag(std::move(inner), "J013"); }

std::string failed_during_run(const Accelerator& member, const std::string& message) {
  return member.key + " failed during the run: " + message;
}

// Arrays of another length than asked break the runner's contract; they
// are the member's failure, never a state.
std::optional<std::string> wrong_length(const Amplitudes& made, std::uint64_t size, std::string_view what) {
  // Both halves must match exactly, because the callers copy them into buffers of this size and a
  // longer array would write past the end.
  if (made.re.size() == size && made.im.size() == size) return std::nullopt;
  return "it returned " + std::to_string(made.re.size()) + " and " + std::to_string(made.im.size()) +
         " amplitudes for " + std::string(what) + " of " + std::to_string(size);
}

// The state a member makes whole from |0…0⟩, or its message.
Result<zuverur_sv::StateVector> member_whole(const Accelerator& member, std::uint32_t qubits,
                                             const std::vector<Launch>& launches) {
  if (!member.runner.run_whole) return Error{"it runs no whole state"};
  // The optional lets the result outlive the try block, so only the runner's call is guarded.
  std::optional<Result<Amplitudes>> ran;
  try {
    ran.emplace(member.runner.run_whole(qubits, launches));
  } catch (const std::exception& e) {
    // A thrown exception becomes an ordinary failure here, so the callers can still go on to the
    // next member or to the CPU.
    return Error{std::string("its runner stopped: ") + e.what()};
  }
  if (!ran->ok()) return std::move(*ran).error();
  // The shift is done in 64 bits: at 32 qubits the count is 4294967296, one more than 32 bits can
  // hold.
  const std::uint64_t size = std::uint64_t{1} << qubits;
  if (auto wrong = wrong_length(**ran, size, "a state")) return Error{std::move(*wrong)};
  zuverur_sv::StateVector state;
  state.re = zuverur_sv::Amplitudes(size);
  state.im = zuverur_sv::Amplitudes(size);
  std::copy((*ran)->re.begin(), (*ran)->re.end(), state.re.begin());
  std::copy((*ran)->im.begin(), (*ran)->im.end(), state.im.begin());
  state.n_qubits = qubits;
  return state;
}

// A member's partitions go through its run_part; its messages name it. A
// throw leaves the split run, which reports the runner as panicked.
zuverur_fabric::sv64::PartKernel member_kernel(const Accelerator& member) {
  // The kernel keeps a reference, so the accelerator must outlive it. The spans are copied into
  // owned vectors for the runner and written back only after success and a length check, so a
  // failed part leaves them as they were.
  return [&member](std::span<double> re, std::span<double> im, std::span<const Launch> launches) -> Status {
    if (!member.runner.run_part) return Error{failed_during_run(member, "it runs no partition")};
    Amplitudes part{std::vector<double>(re.begin(), re.end()), std::vector<double>(im.begin(), im.end())};
    auto ran = member.runner.run_part(std::move(part), std::vector<Launch>(launches.begin(), launches.end()));
    if (!ran.ok()) return Error::wrapped(member.key + " failed during the run: ", ran.error());
    if (auto wrong = wrong_length(*ran, re.size(), "a partition")) return Error{failed_during_run(member, *wrong)};
    std::copy(ran->re.begin(), ran->re.end(), re.begin());
    std::copy(ran->im.begin(), ran->im.end(), im.begin());
    return success();
  };
}

// Keys a caller adds afterwards, such as fell_back_from and auto, follow the completed ones, since
// ordered_json keeps insertion order.
Json reported(Json record, const Ask& ask, const std::optional<std::string>& why) {
  complete(record, kStateKernel, ask, why);
  return record;
}

// The rule's sentence is built before the outcome is known, because both the member's report and
// the CPU's report start from it.
Result<Run> by_rule(const Ask& ask, const Placed::ByRule& placed, std::uint32_t qubits,
                    const std::vector<gates::Gate>& gates, std::uint64_t fusion, const std::vector<Launch>& launches,
                    bool wide) {
  const Accelerator& member = *placed.member;
  const std::string why = auto_said(member, placed.rule, qubits);
  auto made = member_whole(member, qubits, launches);
  if (made.ok()) {
    Json report = reported(ran_json(member, wide), ask, why);
    report["auto"] = auto_json(placed.rule, qubits);
    return Run{std::move(made).value(), std::move(report)};
  }
  // The fallback starts again from the gates and fusion rather than from the launches. Nothing of
  // the member's attempt enters the state.
  KIV_TRY(zuverur_sv::StateVector state, cpu_run(qubits, gates, fusion));
  Json report = reported(cpu_json(), ask, why + "; " + member.key + " failed during the run, and the CPU ran it");
  Json entry = ran_json(member, wide);
  // The failed member's entry holds the bare message, while the report's own sentence names only
  // the member's key.
  entry["why"] = made.error().message;
  report["fell_back_from"] = Json::array({std::move(entry)});
  report["auto"] = auto_json(placed.rule, qubits);
  return Run{std::move(state), std::move(report)};
}

// Members are tried in the order given and the first success ends the loop. Earlier failures are
// kept for the report, or for the refusal if none succeeds.
Result<Run> on_members(const Ask& ask, const Placed::Members& placed, std::uint32_t qubits,
                       const std::vector<Launch>& launches, bool wide) {
  std::vector<std::pair<const Accelerator*, std::string>> failed;
  for (const Accelerator* member : placed.members) {
    auto made = member_whole(*member, qubits, launches);
    if (!made.ok()) {
      failed.emplace_back(member, made.error().message);
      continue;
    }
    std::string why = "its state on " + member->key + " (" + member->id + "), certified bit-exact against the CPU";
    Json fell_back = Json::array();
    // With no earlier failure the sentence stays plain and fell_back_from is left out of the
    // report altogether.
    if (!failed.empty()) {
      std::string keys;
      for (const auto& [earlier, message] : failed) {
        keys += (keys.empty() ? "" : ", ") + earlier->key;
        Json entry = ran_json(*earlier, wide);
        entry["why"] = message;
        fell_back.push_back(std::move(entry));
      }
      why += "; " + keys + " failed during the run first";
    }
    Json report = reported(ran_json(*member, wide), ask, why);
    if (!fell_back.empty()) report["fell_back_from"] = std::move(fell_back);
    return Run{std::move(made).value(), std::move(report)};
  }
  // Reached only when no member made the state, so the refusal lists each failure in the order
  // tried, joined by semicolons.
  std::string failures;
  for (const auto& [member, message] : failed) {
    failures += (failures.empty() ? "" : "; ") + failed_during_run(*member, message);
  }
  return placed_run_refusal("fabric: " + failures);
}

Result<Run> split_run(const Ask& ask, const Placed& placed, std::uint32_t qubits, const std::vector<Launch>& launches,
                      bool wide) {
  const auto& split = std::get<Placed::Split>(placed.form);
  const SplitRunners runners = split_runners(split);
  std::vector<zuverur_fabric::sv64::PartKernel> kernels;
  // One kernel is made for each distinct runner, in the order of runners.runners, because the
  // owners index into this list.
  kernels.reserve(runners.runners.size());
  for (const Accelerator* runner : runners.runners) {
    kernels.push_back(runner == nullptr ? zuverur_fabric::sv64::replay_kernel() : member_kernel(*runner));
  }
  auto ran = zuverur_fabric::sv64::run_split(qubits, launches, runners.owners, kernels);
  if (!ran.ok()) return placed_run_refusal(Error::wrapped("fabric: ", ran.error()));
  Json partitions = Json::array();
  // The report goes by partition and not by runner, so a member holding two partitions is recorded
  // twice.
  for (const Accelerator* member : split.partitions) {
    partitions.push_back(member == nullptr ? cpu_json() : ran_json(*member, wide));
  }
  // The trailing zero count is the base-2 logarithm only for a power of two: 4 partitions give k =
  // 2, and a 10-qubit state then keeps 8 qubits in each.
  const auto k = static_cast<std::uint32_t>(std::countr_zero(split.partitions.size()));
  Json report = reported(split_json(std::move(partitions), k, qubits - k, ran->segments, ran->exchanges), ask,
                         said(placed, true));
  return Run{std::move(ran->state), std::move(report)};
}

}  // namespace

SplitRunners split_runners(const Placed::Split& split) {
  SplitRunners found;
  for (const Accelerator* member : split.partitions) {
    const auto at = std::find(found.runners.begin(), found.runners.end(), member);
    // For a new member the distance to the end is the index it is about to get, so the owner is
    // recorded before the push. Partitions a, null, a, null give runners a, null and owners 0, 1,
    // 0, 1.
    found.owners.push_back(static_cast<std::size_t>(at - found.runners.begin()));
    if (at == found.runners.end()) found.runners.push_back(member);
  }
  return found;
}

Result<Run> run(const Ask& ask, const Placed& placed, std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                std::uint64_t fusion) {
  if (std::holds_alternative<Placed::Cpu>(placed.form)) {
    KIV_TRY(zuverur_sv::StateVector state, cpu_run(qubits, gates, fusion));
    // Under Auto a CPU run carries no report; a job that named the CPU gets one.
    if (ask.form == Ask::Form::Auto) return Run{std::move(state), std::nullopt};
    return Run{std::move(state), reported(cpu_json(), ask, said(placed, true))};
  }
  auto planned = zuverur_fabric::sv64::plan(qubits, gates, fusion);
  // A planning error is returned without the J013 tag, since it concerns the gates and not the
  // placement.
  if (!planned) return planned.error().to_error();
  const std::vector<Launch>& launches = *planned;
  // Width is read from the planned launches, not from the fusion setting: fusion 4 stays narrow if
  // no launch touches more than 3 qubits.
  const bool wide = std::any_of(launches.begin(), launches.end(), [](const Launch& launch) {
    return zuverur_fabric::sv64::launch_bits(launch).size() > kNarrowLaunch;
  });
  if (std::holds_alternative<Placed::Split>(placed.form)) return split_run(ask, placed, qubits, launches, wide);
  // A whole state on a member comes back as one the CPU state vector holds.
  if (qubits > kMostHeldQubits) return zuverur_sv::SvError::too_large().to_error();
  if (const auto* rule = std::get_if<Placed::ByRule>(&placed.form)) {
    return by_rule(ask, *rule, qubits, gates, fusion, launches, wide);
  }
  // Members is the one form left here; std::get would throw on a form not handled above.
  return on_members(ask, std::get<Placed::Members>(placed.form), qubits, launches, wide);
}

}  // namespace kiv_zuverur::engine::fabric::imp
