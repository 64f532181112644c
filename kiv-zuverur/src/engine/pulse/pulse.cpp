/*
 * Estimates what a pulse run costs before it starts: its memory, its work and the byte size of its
 * result. The entry points first prepare the request, then plan_of weighs the memory against the
 * caller's budget, and plan_bound goes on to sizes_of. That order matters because the sizes count
 * the length of the plan's own sentence, so they need a finished plan. The run writes its outcome
 * names with key, so the key widths counted here follow the digits written there.
 */
#include "engine/pulse/pulse.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/pulse/device.hpp"
#include "engine/refusal.hpp"
#include "text.hpp"
#include "engine/request/bound.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

constexpr std::uint64_t kMaximum = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kBaseMemory = 33554432;  // the process's own share of a run
constexpr std::uint64_t kMiB = 1048576;

using catalog::saturating_add;
using catalog::saturating_mul;

// Each partial total goes through saturating_add, so a sum too large for 64 bits stays huge and is
// refused by the budget, where a wrapped sum would look small and pass.
std::uint64_t sum_of(std::initializer_list<std::uint64_t> terms) {
  std::uint64_t total = 0;
  for (std::uint64_t t : terms) total = saturating_add(total, t);
  return total;
}

// From 63 up the answer is kMaximum, so the largest exact power is 2^62. This also keeps the shift
// below 64, past which C++ leaves it undefined.
std::uint64_t power_of_two(std::uint64_t x) { return x >= 63 ? kMaximum : std::uint64_t{1} << x; }

// The length of `text` written as a JSON string literal.
std::uint64_t literal_len(std::string_view text) {
  std::uint64_t length = 2;
  for (const char ch : text) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and counted as a control
    // character; the cast keeps it at one byte.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      length += 2;
    } else if (c < 0x20) {
      length += 6;
    } else {
      length += 1;
    }
  }
  return length;
}

std::string why_of(const zuverur_pulse::Plan& p) {
  return "a pulse schedule of " + std::to_string(p.samples) + " samples (" +
         text::display(static_cast<double>(p.samples) * p.dt_ns) + " ns) on " + list(p.qubits) + " at " +
         std::to_string(p.levels) + " levels: " + std::to_string(p.steps) + " steps of " + text::display(p.step_ns) +
         " ns, each a series of order " + std::to_string(p.order) + ", the error within " +
         text::exponent(p.truncation_bound) + " with rounding estimated at " + text::exponent(p.rounding_estimate);
}

std::uint64_t waveform_samples(const qasm::pulse::Schedule& schedule) {
  std::uint64_t total = 0;
  for (const auto& w : schedule.waveforms) total = saturating_add(total, w.samples.size());
  return total;
}

// The five size terms of a prepared run's result.
std::array<std::uint64_t, 5> sizes_of(const Prepared& prepared, const catalog::Plan& plan) {
  const qasm::pulse::Schedule& schedule = prepared.reading.schedule;
  const std::uint64_t n = prepared.plan.qubits.size();
  const std::uint64_t bits = schedule.bits.size();
  std::vector<const qasm::pulse::Instruction*> captures;
  std::set<std::uint32_t> captured;
  for (const auto& ins : schedule.instructions) {
    if (ins.op != qasm::pulse::Op::Capture) continue;
    captures.push_back(&ins);
    // A set, so a qubit captured twice counts once. Comparing its size with m below tells whether
    // all captures are on different qubits.
    captured.insert(schedule.ports.at(schedule.frames.at(ins.frame).port).qubit);
  }
  const std::uint64_t m = captures.size();

  std::uint64_t width = n;
  std::uint64_t outcomes = power_of_two(n);
  // Without captures the outcomes are the 2^n states of the simulated qubits. With them, a
  // repeated qubit sets both values to 0 and drops the outcome part; otherwise the width is the
  // larger of the declared bits and the captures, since reading_of may write keys of either
  // length.
  if (m > 0) {
    width = captured.size() == m ? std::max(bits, m) : 0;
    outcomes = captured.size() == m ? power_of_two(m) : 0;
  }
  std::uint64_t outcome_term =
      saturating_add(saturating_mul(power_of_two(n), n + 36), saturating_mul(outcomes, saturating_add(width, 36)));
  const std::uint64_t shots = prepared.shots;
  // Adds the counts. For two qubits, no captures and 1024 shots, w is 2 and k is min(4, 1024,
  // 65536) = 4. The digits come to ceil((log10(256) + 1) * 4) = 14, so 304 grows by 6 * 4 + 14 +
  // 144 to 486.
  if (outcomes > 0 && shots > 0) {
    const std::uint64_t w = std::min<std::uint64_t>(width, 4294967295);
    // The inner max avoids a division by zero, and the clamp keeps k at 1 or more, so shots / k
    // below is finite.
    const std::uint64_t limit = std::clamp<std::uint64_t>(16777216 / std::max<std::uint64_t>(w, 1), 1, 65536);
    const std::uint64_t k = std::min({outcomes, shots, limit});
    // An even spread of the shots over k keys takes the most digits, as the logarithm is concave.
    const double estimate =
        std::ceil((std::log10(static_cast<double>(shots) / static_cast<double>(k)) + 1) * static_cast<double>(k));
    const std::uint64_t digits = estimate > 0.0 ? static_cast<std::uint64_t>(estimate) : 0;
    outcome_term = sum_of({outcome_term, saturating_mul(w + 4, k), digits, 144});
  }

  std::uint64_t notes = 0;
  for (const auto& note : prepared.reading.notes) {
    // One byte more per note for the comma between array elements.
    notes = saturating_add(notes, saturating_add(catalog::canonical_len(note.to_json()), 1));
  }
  notes = saturating_mul(notes, 2);

  std::uint64_t base = sum_of({saturating_mul(16, m + n), saturating_mul(2, catalog::canonical_len(Json(plan.why))),
                               16384, saturating_mul(64, n)});
  for (const std::string& bit : schedule.bits) base = sum_of({base, literal_len(bit), 1});
  for (const auto* ins : captures) {
    base = sum_of({base, literal_len(schedule.frames.at(ins->frame).name), 192});
    if (ins->bit && *ins->bit < schedule.bits.size()) base = saturating_add(base, literal_len(schedule.bits[*ins->bit]));
  }
  const std::uint64_t x = sum_of({base, catalog::canonical_len(prepared.description),
                                  prepared.target ? catalog::canonical_len(*prepared.target) : 0});
  // Adds a sixteenth of the document and notes together as margin, rounded down.
  const std::uint64_t document = saturating_add(x, saturating_add(x, notes) / 16);
  return {outcome_term, 0, notes, 0, document};
}

}  // namespace

// Json keeps members in the order they are inserted, so moving these lines changes the dumped text
// as much as editing a string does.
Json describe() {
  Json d = Json::object();
  d["method"] = "pulse";
  d["accuracy"] = "bounded";
  d["circuits"] =
      "pulse programs: OpenPulse calibrations (cal, defcal) on physical qubits, every gate called with its "
      "calibration";
  d["max_qubits"] = 4;
  d["answers"] = Json::array({"counts", "populations", "captures"});
  Json options = Json::object();
  options["pulse"] = "dt_ns, levels, tolerance, substeps, qubits, couplings, ports (the request's \"pulse\")";
  d["options"] = std::move(options);
  return d;
}

std::string key(std::uint64_t value, std::uint32_t width) {
  std::string out(width, '0');
  for (std::uint32_t i = 0; i < width && i < 64; ++i) {
    // Bit i lands i places from the right: for value 5 and width 3, bits 0 and 2 set the last and
    // first digits, giving "101". Bits at or above the width are dropped. Past 64 digits the
    // leading ones stay '0', since a shift by 64 or more is undefined.
    if ((value >> i) & 1) out[width - 1 - i] = '1';
  }
  return out;
}

Result<catalog::Plan> plan_of(const Prepared& prepared, std::uint64_t memory_bytes) {
  const qasm::pulse::Schedule& schedule = prepared.reading.schedule;
  const zuverur_pulse::Plan& p = prepared.plan;
  const std::uint64_t memory =
      sum_of({kBaseMemory, saturating_mul(16, waveform_samples(schedule)), saturating_mul(96, schedule.instructions.size()),
              saturating_mul(64, saturating_add(saturating_mul(p.dim, p.dim), p.samples))});
  // A budget equal to the estimate passes. The message rounds both figures down to whole MiB, so
  // they can print alike for a small excess.
  if (memory > memory_bytes) {
    return Error{refusal::tag("the pulse run takes about " + std::to_string(memory / kMiB) +
                                  " MiB; a job here takes at most " + std::to_string(memory_bytes / kMiB) + " MiB",
                              "J005")};
  }
  catalog::Plan plan;
  plan.method = "pulse";
  plan.why = why_of(p);
  plan.memory_bytes = memory;
  plan.work = p.multiply_adds;
  plan.qubits = static_cast<std::uint32_t>(p.qubits.size());
  return plan;
}

Result<catalog::Plan> plan(const Json& request, std::uint64_t memory_bytes) {
  KIV_TRY(const Prepared prepared, prepare(request));
  return plan_of(prepared, memory_bytes);
}

Result<BoundedPlan> plan_bound(const Json& request, std::uint64_t memory_bytes) {
  return plan_bound(catalog::JobRequest(request), memory_bytes);
}

Result<BoundedPlan> plan_bound(const catalog::JobRequest& request, std::uint64_t memory_bytes) {
  KIV_TRY(const Prepared prepared, prepare(request));
  KIV_TRY(catalog::Plan planned, plan_of(prepared, memory_bytes));
  // The sizes must be taken before planned is moved from, because sizes_of reads its sentence.
  const std::array<std::uint64_t, 5> sizes = sizes_of(prepared, planned);
  return BoundedPlan{std::move(planned), sizes};
}

}  // namespace kiv_zuverur::engine::pulse
