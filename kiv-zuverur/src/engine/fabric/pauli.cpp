/*
 * Runs the body of the pauli method with a propagation function bound to the place the ask
 * selects. An ask that stays on the processor gets a function wrapping cpu_propagate, and the
 * pauli registry is not consulted. Otherwise the ask is resolved to a list of members, and the
 * body is run on them in turn until one succeeds. The result carries the body's entries and,
 * unless the place was left to auto, a report of where they were computed. The public entry points
 * supply this process's own site, while the inner ones accept another.
 */
#include "engine/fabric/pauli.hpp"

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/fabric/fabric.hpp"
#include "engine/fabric/members.hpp"
#include "engine/refusal.hpp"
#include "hash.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_spd/check.hpp"

namespace kiv_zuverur::engine::fabric {

namespace {

constexpr std::string_view kKernel = "kiv.zuverur.spd/propagate";

// N is the key width fixed at compile time, which is why the caller needs a switch to get here
// from a register size known only at run time. The pair holds the estimate and the threshold the
// run ended at.
template <std::size_t N>
std::pair<zuverur_spd::SpdResult, double> run_width(const zuverur_spd::RotCircuit& circuit,
                                                    std::span<const zuverur_spd::ObservableTerm> terms,
                                                    const zuverur_spd::Truncation& truncation,
                                                    std::uint64_t term_cap, std::size_t threads) {
  // The library takes the thread count before the term cap, the reverse of this function's own
  // order; both are integers, so a swap would compile silently.
  return zuverur_spd::run<N>(circuit.ops, terms, truncation, threads, static_cast<std::size_t>(term_cap));
}

// Whether the ask keeps the sum on this computer's processor.
bool on_cpu(const Ask& ask) {
  switch (ask.form) {
    case Ask::Form::Auto:
    case Ask::Form::Cpu: return true;
    // Naming the CPU member by its id counts as asking for the CPU. The form Member needs at least
    // one name, because front() on an empty list is undefined.
    case Ask::Form::Member: return ask.names.front() == zuverur_fabric::detect_local().id;
    default: return false;
  }
}

Error pauli_place_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J013")}; }

// A missing or non-string field becomes an empty string, so composing a refusal does not throw
// over a malformed entry.
std::string spd_listed_text(const nlohmann::ordered_json& entry, const char* name) {
  if (!entry.is_object()) return {};
  const auto it = entry.find(name);
  if (it == entry.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The pauli members present, the back ends that could not be used and the
// devices not placed, as the pauli method's refusals describe them.
std::string spd_here(const imp::SpdRegistry& registry) {
  std::string text = "the pauli method's members are cpu";
  for (const imp::SpdMember& member : registry.members) text += ", " + member.key + " (" + member.id + ")";
  for (const auto& entry : registry.unusable) {
    text += "; " + spd_listed_text(entry, "backend") + ": " + spd_listed_text(entry, "why");
  }
  for (const auto& entry : registry.unplaced) {
    text += "; " + spd_listed_text(entry, "backend") + " " + spd_listed_text(entry, "key") +
            " not placed: " + spd_listed_text(entry, "why");
  }
  return text + "; this build reaches no accelerator for it (the engine's zuverur_fabric_cuda feature)";
}

// One member's run of the whole ladder; a runner that throws fails like one
// that answers a message.
Result<nlohmann::ordered_json> on_member(const imp::SpdMember& member, const PauliBody& body) {
  // Calling an empty std::function would throw bad_function_call; testing first gives the report a
  // plain reason, and the next member is still tried.
  if (!member.runner) return Error{"it runs no propagation"};
  try {
    return body(member.runner);
  } catch (const std::exception& e) {
    return Error{std::string("its runner stopped: ") + e.what()};
  }
}

}  // namespace

namespace imp {

Result<Propagated> cpu_propagate(const zuverur_spd::RotCircuit& circuit,
                                 std::span<const zuverur_spd::ObservableTerm> terms,
                                 const zuverur_spd::Truncation& truncation, std::uint64_t term_cap,
                                 std::size_t threads) {
  // Comes before the width is chosen, so the propagation below starts only from a circuit and
  // terms that passed.
  KIV_CHECK(zuverur_spd::check(circuit, terms));
  // The pool's guard has stopped and joined every worker by the time an
  // exception reaches this frame, so a failed rung leaves no thread behind.
  try {
    std::pair<zuverur_spd::SpdResult, double> ran;
    // Turns the run-time width into one of five instantiations. The default takes whatever is not
    // 1, 2, 4 or 8, so a new width in key_width needs its own case here.
    switch (zuverur_spd::key_width(circuit.qubits)) {
      case 1: ran = run_width<1>(circuit, terms, truncation, term_cap, threads); break;
      case 2: ran = run_width<2>(circuit, terms, truncation, term_cap, threads); break;
      case 4: ran = run_width<4>(circuit, terms, truncation, term_cap, threads); break;
      case 8: ran = run_width<8>(circuit, terms, truncation, term_cap, threads); break;
      default: ran = run_width<16>(circuit, terms, truncation, term_cap, threads); break;
    }
    return Propagated{ran.first, ran.second};
  } catch (const std::exception& e) {
    // The exception becomes an ordinary error, so a body sees a failed propagation as a Result and
    // can pass the message on.
    return Error{std::string("the sparse Pauli propagation stopped: ") + e.what()};
  }
}

}  // namespace imp

namespace imp {

// The pointers refer to elements of the site's registry, so that registry must stay alive and
// unchanged while they are used. A successful answer holds at least one member.
Result<std::vector<const SpdMember*>> spd_members(const Site& site, const Ask& ask) {
  switch (ask.form) {
    case Ask::Form::Accelerator: {
      const SpdRegistry& found = site.spd_members();
      if (found.members.empty()) {
        return pauli_place_refusal("fabric accelerator: no member certified for the pauli method here; " +
                                   spd_here(found));
      }
      std::vector<const SpdMember*> every;
      // Discovery order is kept, and it becomes the order in which the members are tried.
      for (const SpdMember& member : found.members) every.push_back(&member);
      return every;
    }
    case Ask::Form::Member: {
      const std::string& name = ask.names.front();
      const SpdRegistry& found = site.spd_members();
      // Ids are searched before keys, so an exact id picks its member even when its key is shared
      // by others.
      for (const SpdMember& member : found.members)
        if (member.id == name) return std::vector<const SpdMember*>{&member};
      std::vector<const SpdMember*> keyed;
      for (const SpdMember& member : found.members)
        if (member.key == name) keyed.push_back(&member);
      if (keyed.size() == 1) return keyed;
      if (keyed.empty()) {
        return pauli_place_refusal("fabric: no member " + name + " for the pauli method here; " + spd_here(found));
      }
      std::string ids;
      for (const SpdMember* member : keyed) ids += (ids.empty() ? "" : ", ") + member->id;
      // Two members with one key are refused instead of picking the first; the message lists their
      // ids so the request can be repeated with one of them.
      return pauli_place_refusal("fabric: " + std::to_string(keyed.size()) + " members have the key " + name +
                                 "; name one by its id (" + ids + ")");
    }
    default: return pauli_place_refusal("fabric: the pauli method's sum of terms runs on the CPU or on one member");
  }
}

// ordered_json keeps insertion order, so the order of these assignments is the order of the fields
// in the report.
nlohmann::ordered_json spd_json(const SpdMember& member) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["member"] = member.id;
  record["key"] = member.key;
  record["class"] = class_word(member.member_class);
  record["implementation"] = member.certificate.implementation;
  record["parity"] = tier(member.certificate.parity);
  record["certificate"] = hash::hex(member.certificate.hash());
  record["corpus"] = hash::hex(member.certificate.corpus);
  record["generator"] = member.certificate.generator;
  record["cases"] = member.certificate.cases;
  return record;
}

Result<PauliRun> pauli(const Site& site, const nlohmann::ordered_json& request, std::size_t threads,
                       const PauliBody& body) {
  // An ask that cannot be read returns its error here, before the body runs or a registry is
  // consulted.
  KIV_TRY(const Ask ask, asked(request));
  return pauli(site, ask, threads, body);
}

Result<PauliRun> pauli(const Site& site, const Ask& ask, std::size_t threads, const PauliBody& body) {
  if (on_cpu(ask)) {
    // Captures the thread count by value and leaves the other four arguments to the body, which
    // may call this several times with different truncations.
    const Propagation cpu = [threads](const zuverur_spd::RotCircuit& circuit,
                                      std::span<const zuverur_spd::ObservableTerm> terms,
                                      const zuverur_spd::Truncation& truncation, std::uint64_t term_cap) {
      return cpu_propagate(circuit, terms, truncation, term_cap, threads);
    };
    KIV_TRY(nlohmann::ordered_json entries, body(cpu));
    PauliRun run{std::move(entries), std::nullopt};
    // Auto leaves the report empty; a CPU that was asked for, by form or by id, is reported.
    if (ask.form != Ask::Form::Auto) {
      nlohmann::ordered_json report = cpu_json(kKernel);
      complete(report, kKernel, ask, std::string("its sum of terms on the CPU, as the job asked"));
      run.report = std::move(report);
    }
    return run;
  }
  KIV_TRY(const std::vector<const SpdMember*> members, spd_members(site, ask));
  std::vector<std::pair<const SpdMember*, std::string>> failed;
  for (const SpdMember* member : members) {
    // The whole body is run again for each member, so entries from a failed attempt are not mixed
    // with those of the next.
    auto ran = on_member(*member, body);
    if (!ran.ok()) {
      failed.emplace_back(member, std::move(ran).error().message);
      continue;
    }
    std::string why =
        "its sum of terms on " + member->key + " (" + member->id + "), certified bit-exact against the CPU";
    // With members A and B, if A fails and B succeeds, the report describes B, its reason says
    // that A's key failed first, and this array holds A's record with its message under "why".
    nlohmann::ordered_json fell_back = nlohmann::ordered_json::array();
    if (!failed.empty()) {
      std::string keys;
      for (const auto& [earlier, message] : failed) {
        keys += (keys.empty() ? "" : ", ") + earlier->key;
        nlohmann::ordered_json entry = spd_json(*earlier);
        entry["why"] = message;
        fell_back.push_back(std::move(entry));
      }
      why += "; " + keys + " failed during the run first";
    }
    nlohmann::ordered_json report = spd_json(*member);
    complete(report, kKernel, ask, why);
    // The field is written only when a member failed earlier, so its absence means the first
    // member tried succeeded.
    if (!fell_back.empty()) report["fell_back_from"] = std::move(fell_back);
    return PauliRun{std::move(ran).value(), std::move(report)};
  }
  // Reached only when every member failed. Failures are joined in the order tried, as in "k1
  // failed during the run: m1; k2 failed during the run: m2", so no cause is lost.
  std::string failures;
  for (const auto& [member, message] : failed) {
    failures += (failures.empty() ? "" : "; ") + member->key + " failed during the run: " + message;
  }
  return pauli_place_refusal("fabric: " + failures);
}

}  // namespace imp

// The temporary site lives until the call returns, and the result holds its own JSON values
// instead of pointers to members.
Result<PauliRun> pauli(const nlohmann::ordered_json& request, std::size_t threads, const PauliBody& body) {
  return imp::pauli(imp::site(), request, threads, body);
}

// Skips the parsing step, for a caller that has already read the ask from its request.
Result<PauliRun> pauli(const Ask& ask, std::size_t threads, const PauliBody& body) {
  return imp::pauli(imp::site(), ask, threads, body);
}

}  // namespace kiv_zuverur::engine::fabric
