// Members: the processors that run the emulator's two kernels for a job.
// `Member` is what every member offers; `CpuReference` runs the host's own
// kernels and is the only member the system ships. `Certified` is a member
// as one job uses it: its declared capacity, the grade of each kernel, its
// demotion and its audit log, and the label and descriptions answers show.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"
#include "result.hpp"
#include "zuverur_landscape/capacity.hpp"
#include "zuverur_landscape/run_audit.hpp"
#include "zuverur_landscape/kernels/settle.hpp"

namespace kiv_zuverur::zuverur_landscape::member {

inline constexpr std::string_view kSettleKernel = "kiv.zuverur.landscape/settle";
inline constexpr std::string_view kSampleKernel = "kiv.zuverur.landscape/sample";

// How far a kernel's answers are trusted; the words are what answers write.
enum class Grade : std::uint8_t { reference = 0, bit_exact = 1, statistical = 2, uncertified = 3 };
// "reference", "bit-exact", "statistical" or "uncertified".
std::string_view word(Grade grade);

// One reading of a member's energy meter.
struct Metered {
  std::uint64_t joules_micro = 0;
  std::uint64_t window_us = 0;
  json::Json class_;  // the meter's own description; may hold "energy_uncertainty"
  std::optional<std::string> scope;

  // The readings of two calls as one: none unless both are present with the
  // same scope and the same class (its "energy_uncertainty" aside); then the
  // first with energies and windows summed (saturating), and, when both
  // carry an uncertainty, the larger relative_ppm over the summed windows.
  static std::optional<Metered> and_(const std::optional<Metered>& first, const std::optional<Metered>& second);

  // {"joules_micro", "window_us", "class", "scope"}, scope null when absent.
  json::Json json() const;
  bool operator==(const Metered&) const = default;
};

// A processor that runs the settling and the sampling kernel. Members are
// called from the job's thread and, for chains, from several threads at once.
class Member {
 public:
  virtual ~Member() = default;
  virtual std::string id() const = 0;
  virtual std::string_view class_() const = 0;  // a short class word
  virtual std::string label() const = 0;        // a paragraph describing the member
  virtual Result<settle::Outcome> settle(const settle::Workload& workload, std::span<const std::int8_t> start,
                                         std::uint32_t budget) const = 0;
  // One outcome per chain, in the chains' order, or an error.
  virtual Result<std::vector<settle::Outcome>> chains(const settle::Workload& workload,
                                                      std::span<const run::Chain> chains,
                                                      std::span<const double> schedule) const = 0;
  // The energy reading of the call just made, when the member has a meter.
  virtual std::optional<Metered> meter() const = 0;
  virtual capacity::Capacity capacity() const = 0;
  // After the id and a blank, the key of the member's demotions.
  virtual std::string fingerprint() const = 0;
};

// The host's own kernels on this computer; no state, no limits, no meter.
class CpuReference final : public Member {
 public:
  std::string id() const override;
  std::string_view class_() const override;
  std::string label() const override;
  Result<settle::Outcome> settle(const settle::Workload& workload, std::span<const std::int8_t> start,
                                 std::uint32_t budget) const override;
  Result<std::vector<settle::Outcome>> chains(const settle::Workload& workload, std::span<const run::Chain> chains,
                                              std::span<const double> schedule) const override;
  std::optional<Metered> meter() const override;
  capacity::Capacity capacity() const override;
  std::string fingerprint() const override;
};

class Demotions;

// A value that one thread at a time works on in place. A second use while
// the first is still under way is a broken expectation and stops the
// program, as that can only be the host's own re-entrance.
template <class T>
class BorrowCell {
 public:
  template <class F>
  decltype(auto) with(F&& use) {
    if (borrowed_) internal_fault("a member's cell was borrowed twice");
    borrowed_ = true;
    struct Release {
      bool& borrowed;
      ~Release() { borrowed = false; }
    } release{borrowed_};
    return std::forward<F>(use)(value_);
  }

 private:
  T value_{};
  bool borrowed_ = false;
};

// A member as one job uses it. Belongs to that job's thread.
class Certified {
 public:
  // `certified` selects the wording of the label's capacity sentences.
  Certified(std::unique_ptr<Member> member, Demotions& demotions, bool certified, Grade settle_grade,
            Grade sample_grade);

  // The reference member: no limits, certified, both kernels graded reference.
  static Certified reference(Demotions& demotions);

  const capacity::Capacity& capacity() const { return capacity_; }
  const Member& member() const { return *member_; }
  Demotions& demotions() const { return *demotions_; }
  bool certified() const { return certified_; }
  Grade settle_grade() const { return settle_grade_; }
  Grade sample_grade() const { return sample_grade_; }
  // The grade of a kernel: the settle grade for the settling kernel, the
  // sample grade for every other.
  Grade grade_of(std::string_view kernel) const;

  // Why the member was demoted in this process, if it was.
  std::optional<std::string> demoted() const;
  // Works on the demotion reason in place (see `BorrowCell`).
  template <class F>
  decltype(auto) with_demoted(F&& use) const {
    return demoted_.with(std::forward<F>(use));
  }

  void log_audit(json::Json entry) const;
  std::vector<json::Json> audits() const;
  // The log's entries, leaving it empty.
  std::vector<json::Json> take_audits() const;

  // The member's label with its capacity and chains sentences, the grade
  // of its sampling kernel and its demotion.
  std::string label() const;

 private:
  capacity::Capacity capacity_;
  std::unique_ptr<Member> member_;
  Demotions* demotions_;
  mutable BorrowCell<std::optional<std::string>> demoted_;
  mutable BorrowCell<std::vector<json::Json>> audits_;
  bool certified_;
  Grade settle_grade_;
  Grade sample_grade_;
};

// The parity word answers write for a kernel: "reference" for a reference
// grade, "uncertified" once the member is demoted, else the grade's word.
std::string_view parity(const Certified& member, std::string_view kernel);

// {"id", "class", "kernel", "parity"} for one kernel; `with_capacity`
// completes it.
json::Json describe(const Certified& member, std::string_view kernel);

// {"id", "class", "kernels": [{"kernel", "parity"}, ...]} for the distinct
// kernels in order of first appearance, completed by `with_capacity`.
json::Json describe_all(const Certified& member, std::span<const std::string_view> kernels);

// Adds "capacity" when the member declares a limit and "demoted" when it
// was demoted.
json::Json with_capacity(const Certified& member, json::Json description);

// Nothing when a state a member reports has one cell per variable of the
// workload, each -1, 0 or +1; else what is wrong with it (its count first).
std::optional<std::string> check_cells(std::span<const std::int8_t> state, const settle::Workload& workload);

// Nothing when a chain the member reports fits the workload and schedule,
// else what is wrong with it.
std::optional<std::string> check_chain(const settle::Outcome& outcome, const settle::Workload& workload,
                                       std::span<const double> schedule);

}  // namespace kiv_zuverur::zuverur_landscape::member
