/*
 * Turns a request's ask into a placement for a statevector job, or into a refusal that says what
 * stands in the way. `resolve` picks one path by the form of the ask, and the paths for named or
 * listed members share `look_up`, `capacity_of` and `qualifies`. A refusal is for asks that name a
 * target; the automatic path falls back to the CPU at each step that does not work out. Placements
 * hold pointers into the site's registry, so the registry must stay in place while they are used.
 * `said` later turns the placement into a sentence.
 */
#include "engine/fabric/resolve.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/refusal.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_fabric/sv64.hpp"

namespace kiv_zuverur::engine::fabric::imp {

namespace {

// The widest gate that needs no wide certificate: tests are written as greater than this, so 3
// passes and 4 is the first width that counts as wide.
constexpr std::uint64_t kNarrowestWide = 3;

Error resolve_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J013")}; }

// The CPU's own names are answered without the registry, so a job on the
// CPU never pays for discovering the members.
Result<Named> look_up(const Site& site, const std::string& cpu_id, const std::string& name) {
  // An empty `Named` stands for the CPU.
  if (name == "cpu" || name == cpu_id) return Named{};
  return named(site.members(), name);
}

// A member with no capacity function counts as holding 0 qubits, so it fails the size test instead
// of being called through an empty function.
std::uint32_t capacity_of(const Accelerator& member) { return member.runner.capacity ? member.runner.capacity() : 0; }

// Doubles ordered totally (-NaN < -inf < ... < -0 < +0 < ... < +inf < NaN),
// so a member time that is NaN cannot make the choice depend on order.
std::int64_t total_order_key(double value) {
  // Copies the bit pattern, as a cast would convert the number instead.
  std::int64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // For a negative value the shifts give a mask of all ones but the sign bit, and the XOR reverses
  // the order of the magnitudes; positive values get a zero mask and stay as they are. So -0.0
  // becomes -1, just below the 0 of +0.0.
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

std::string decimal_text(std::uint64_t value) { return std::to_string(value); }

Result<Placed> every_accelerator(const Site& site, std::uint32_t qubits, std::uint64_t width) {
  const Registry& found = site.members();
  if (found.members.empty()) {
    return resolve_refusal("fabric accelerator: no certified accelerator member here; " + here(found));
  }
  // Keeps registry order, which is the order the members are later tried in.
  Placed::Members members;
  for (const Accelerator& member : found.members)
    if (qualifies(member, qubits, width)) members.members.push_back(&member);
  if (!members.members.empty()) return Placed{std::move(members)};
  // Nobody qualified, so find out which reason to give. If some member is large enough, only the
  // gate width can have ruled it out; otherwise the size is to blame, as with 22 qubits where the
  // largest member holds 20.
  std::uint32_t largest = 0;
  for (const Accelerator& member : found.members) largest = std::max(largest, capacity_of(member));
  if (largest >= qubits) {
    return resolve_refusal("fabric accelerator: " + narrow_only(static_cast<std::uint32_t>(width)));
  }
  return resolve_refusal("fabric accelerator: a state of " + decimal_text(qubits) +
                         " qubits; the largest member here holds " + decimal_text(largest) +
                         " (give a list of members to split it)");
}

Result<Placed> one_member(const Site& site, const std::string& name, std::uint32_t qubits, std::uint64_t width) {
  // An unknown or ambiguous name returns its own refusal from here.
  KIV_TRY(const Named found, look_up(site, zuverur_fabric::detect_local().id, name));
  if (found.cpu()) return Placed{Placed::Cpu{}};
  const Accelerator& member = *found.member;
  if (qualifies(member, qubits, width)) return Placed{Placed::Members{{&member}}};
  // Size is tested first, so what remains after this branch is a member that is large enough but
  // not exact for wide gates.
  if (capacity_of(member) < qubits) {
    return resolve_refusal("fabric " + name + ": a state of " + decimal_text(qubits) + " qubits; " + member.key +
                           " holds at most " + decimal_text(capacity_of(member)) +
                           " (give a list of members to split it)");
  }
  return resolve_refusal("fabric " + name + ": " + narrow_only(static_cast<std::uint32_t>(width)));
}

Result<Placed> split_over(const Site& site, const std::vector<std::string>& names, std::uint32_t qubits,
                          std::uint64_t width) {
  const std::size_t n = names.size();
  // Trailing zeros equal log2 for a power of two, so 4 names give k = 2. The arithmetic below
  // relies on the count of names being one.
  const auto k = static_cast<std::uint32_t>(std::countr_zero(n));
  // Must come before the subtraction below, which is unsigned. 8 partitions of a 3-qubit state
  // give k = 3 and are refused, as each would hold a single amplitude.
  if (k >= qubits) {
    return resolve_refusal("fabric: " + decimal_text(n) + " partitions of a " + decimal_text(qubits) +
                           "-qubit state leave no qubit in a partition");
  }
  const std::uint32_t per = qubits - k;
  // A gate has to fit inside one partition. 5 qubits over 4 partitions leave 3 in each, enough for
  // width 3 but not for width 4.
  if (per < width) {
    return resolve_refusal("fabric: " + decimal_text(n) + " partitions leave " + decimal_text(per) +
                           " qubits in each, fewer than the " + decimal_text(width) +
                           " a gate of this job acts on at once; give fewer partitions or a smaller "
                           "fusion");
  }
  // Each slot starts as null, which means the CPU, so the loop fills in only the accelerators.
  Placed::Split placed{per, std::vector<const Accelerator*>(n, nullptr)};
  // Detected once here rather than for each name.
  const std::string cpu_id = zuverur_fabric::detect_local().id;
  for (std::size_t p = 0; p < n; ++p) {
    KIV_TRY(const Named found, look_up(site, cpu_id, names[p]));
    if (found.cpu()) continue;
    const Accelerator& member = *found.member;
    // Compared with the qubits of a partition, not of the whole state, which is why a split can
    // take a state that no single member holds.
    if (capacity_of(member) < per) {
      return resolve_refusal("fabric: a partition of " + decimal_text(per) + " qubits; " + member.key +
                             " holds at most " + decimal_text(capacity_of(member)));
    }
    if (width > kNarrowestWide && !Accelerator::wide_exact(member)) {
      return resolve_refusal("fabric " + member.key + ": " + narrow_only(static_cast<std::uint32_t>(width)));
    }
    placed.partitions[p] = &member;
  }
  return Placed{std::move(placed)};
}

// Automatic placement: a member only where a measured rule of this host
// says it beats the CPU at this size, for a plan at least as long as the
// measured one, and (before discovery) where the saving pays for discovering.
Placed auto_placement(const Site& site, std::uint32_t qubits, std::uint64_t width, std::uint64_t fusion,
                      const GatesOnDemand& gates) {
  // The tests run from cheap to costly: rules first, then building the gates, then planning, then
  // discovery. Each can end on the CPU before the next is paid for.
  std::vector<fabric_measured::Rule> kept;
  for (fabric_measured::Rule& rule : fabric_measured::rules()) {
    if (rule.host == site.host && rule.fusion == fusion && rule.from_qubits <= qubits && qubits <= rule.to_qubits)
      kept.push_back(std::move(rule));
  }
  if (kept.empty()) return Placed{Placed::Cpu{}};

  auto built = gates();
  // A failure to build or plan the gates is not reported from here; it only means there is no
  // basis for choosing a member.
  if (!built.ok()) return Placed{Placed::Cpu{}};
  const auto launches = zuverur_fabric::sv64::plan(qubits, *built, fusion);
  if (!launches) return Placed{Placed::Cpu{}};
  const std::size_t launch_count = launches->size();

  std::vector<std::pair<fabric_measured::Rule, fabric_measured::Row>> based;
  for (fabric_measured::Rule& rule : kept) {
    const auto row = fabric_measured::Rule::basis(rule, qubits);
    // A row measured with 40 launches says nothing about a plan of 30, so its rule is dropped; a
    // plan of 40 or more keeps it.
    if (row && row->launches <= launch_count) based.emplace_back(std::move(rule), *row);
  }
  if (based.empty()) return Placed{Placed::Cpu{}};

  // Once the members are known, discovery costs nothing more and the test is skipped.
  if (!site.discovered()) {
    const auto measured = fabric_measured::measured_host(site.host);
    // Without a measured cost the discovery counts as infinite, so no finite saving can pay for
    // it.
    const double discovery = measured ? measured->discovery_ms : std::numeric_limits<double>::infinity();
    bool pays = false;
    // One rule that pays is enough. With a CPU time of 900, a member time of 300 and a discovery
    // of 500, the saving of 600 covers it.
    for (const auto& [rule, row] : based) pays = pays || row.cpu_ms[0] - row.member_ms[2] >= discovery;
    if (!pays) return Placed{Placed::Cpu{}};
  }
  const Registry& found = site.members();
  if (found.members.empty()) return Placed{Placed::Cpu{}};

  // Points into `based`, which is not changed from here on.
  const std::pair<fabric_measured::Rule, fabric_measured::Row>* best = nullptr;
  const Accelerator* best_member = nullptr;
  for (const auto& entry : based) {
    const Accelerator* candidate = nullptr;
    // A rule names its member by id. If that member is absent on this host or cannot take the job,
    // the rule is passed over and the next one may still win.
    for (const Accelerator& member : found.members) {
      if (member.id == entry.first.member && qualifies(member, qubits, width)) {
        candidate = &member;
        break;
      }
    }
    if (candidate == nullptr) continue;
    // Of equal medians the earlier rule keeps its place.
    if (best == nullptr || total_order_key(entry.second.member_ms[1]) < total_order_key(best->second.member_ms[1])) {
      best = &entry;
      best_member = candidate;
    }
  }
  if (best == nullptr) return Placed{Placed::Cpu{}};
  // The rule is copied into the placement, because `based` ends with this function.
  return Placed{Placed::ByRule{best_member, best->first, qubits}};
}

}  // namespace

// Both halves are needed: a member that holds the state still fails for width 4 unless its wide
// kernel is certified bit-exact.
bool qualifies(const Accelerator& member, std::uint32_t qubits, std::uint64_t width) {
  return capacity_of(member) >= qubits && (width <= kNarrowestWide || Accelerator::wide_exact(member));
}

Result<Placed> resolve(const Site& site, const Ask& ask, std::uint32_t qubits, std::uint64_t width,
                       std::uint64_t fusion, const GatesOnDemand& gates) {
  switch (ask.form) {
    case Ask::Form::Auto: return auto_placement(site, qubits, width, fusion, gates);
    case Ask::Form::Cpu: return Placed{Placed::Cpu{}};
    case Ask::Form::Accelerator: return every_accelerator(site, qubits, width);
    // The Member form must carry a name, as `front` on an empty list is undefined.
    case Ask::Form::Member: return one_member(site, ask.names.front(), qubits, width);
    case Ask::Form::List: return split_over(site, ask.names, qubits, width);
  }
  return Placed{Placed::Cpu{}};
}

// Only the CPU case looks at `asked`; a placement on a member always gets a sentence.
std::optional<std::string> said(const Placed& placed, bool asked) {
  if (std::holds_alternative<Placed::Cpu>(placed.form)) {
    if (asked) return std::string("on the CPU, as the job asked");
    return std::nullopt;
  }
  if (const auto* by_rule = std::get_if<Placed::ByRule>(&placed.form)) {
    return auto_said(*by_rule->member, by_rule->rule, by_rule->qubits);
  }
  if (const auto* members = std::get_if<Placed::Members>(&placed.form)) {
    // Names the first member to be tried. `front` relies on the list having an entry, which the
    // code that builds this form ensures.
    const Accelerator& first = *members->members.front();
    return "its state on " + first.key + " (" + first.id + "), certified bit-exact against the CPU";
  }
  const auto& split = std::get<Placed::Split>(placed.form);
  std::string on;
  // Partitions are listed in order with repeats kept and null shown as cpu, as in "gpu-a, cpu,
  // gpu-a, cpu".
  for (const Accelerator* member : split.partitions) on += (on.empty() ? "" : ", ") + (member ? member->key : "cpu");
  const std::size_t n = split.partitions.size();
  return "its state split by its top " + decimal_text(std::countr_zero(n)) + " qubits into " + decimal_text(n) +
         " partitions, on " + on + ", each certified bit-exact against the CPU";
}

}  // namespace kiv_zuverur::engine::fabric::imp
