/*
 * Checks a version 2 document pair by reusing the version 1 checker. It copies both documents,
 * rewrites the members in which the versions differ to their version 1 values, and runs the
 * version 1 check on the copies. Sentences the rewriting makes meaningless are discarded, and
 * their version 2 counterparts are written from the caller's documents. At the end `closed` sorts
 * everything by rule and merges the numbers of the "and N more" lines.
 */
#include "engine/wasmq/v2.hpp"

#include <algorithm>
#include <optional>

#include "engine/receipt.hpp"
#include "engine/wasmq/wasmq.hpp"
#include "engine/wasmq/v2_energy.hpp"
#include "engine/wasmq/envelope.hpp"
#include "engine/wasmq/form.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq2 {

namespace {

using json::member_or_null;
using wasmq::count;
using wasmq::count_or_zero;
using wasmq::decimal;
using wasmq::sentence;
using wasmq::Version;
using wasmq::Wide;

// The largest 32-bit value, so a sentence without a rule number sorts after all the numbered ones.
constexpr std::uint32_t kNoRule = 4294967295U;
// Must agree with what most_qubits gives for "exact" in version 2.
constexpr std::uint64_t kMostStateVectorQubits = 26;
// At 26 qubits a shot costs 2^27 operations, so 32768 shots reach this limit before any other work
// is added.
constexpr Wide kMostHostWork = 4398046511104;   // 2^42 operations
constexpr Wide kMostEnvelopeBytes = 134217728;  // 2^27

// Decimal digits with an optional leading '+', no more than `most`.
std::optional<std::uint64_t> plain_number(std::string_view text, std::uint64_t most) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `n` never passes `most` or wraps. With `most` 4294967295 and
    // `n` 429496729, a digit 5 is taken and a digit 6 refused.
    if (n > (most - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// The number of a closing "and {} more" line; none for any other sentence.
std::optional<std::uint64_t> dropped_of(std::string_view s) {
  constexpr std::string_view head = "and ";
  constexpr std::string_view tail = " more";
  // The length test comes first because head and tail can share a space: "and more" matches both,
  // and the length computed below would wrap. "and 12 more" leaves "12".
  if (s.size() < head.size() + tail.size() || !s.starts_with(head) || !s.ends_with(tail)) return std::nullopt;
  return plain_number(s.substr(head.size(), s.size() - head.size() - tail.size()), ~std::uint64_t{0});
}

// Replaces a member only where the document has it.
void replace_present(Json& holder, const char* name, Json value) {
  // Writing through `[]` would add an absent member, and the version 1 check would then no longer
  // see that it is absent.
  if (holder.is_object() && holder.contains(name)) holder[name] = std::move(value);
}

// Owns copies, so the rewriting leaves the caller's documents as they are for the version 2 rules.
struct View {
  Json request;
  Json result;
};

// Members that are absent stay absent and the rest is untouched, so the other version 1 rules see
// what the caller gave.
View version_one_view(const Json& request, const Json& result) {
  View view{request, result};
  if (view.request.is_object() && view.request.contains("wasmq")) {
    Json& contract = view.request["wasmq"];
    replace_present(contract, "profile", std::string(wasmq::profile(Version::one)));
    if (contract.is_object() && contract.contains("run")) replace_present(contract["run"], "method", "stabilizer");
  }
  replace_present(view.result, "format", std::string(wasmq::result_format(Version::one)));
  replace_present(view.result, "profile", std::string(wasmq::profile(Version::one)));
  replace_present(view.result, "method", "stabilizer");
  replace_present(view.result, "accuracy", *wasmq::accuracy(Version::one, "stabilizer"));
  replace_present(view.result, "energy", wasmq::unmetered_energy());
  return view;
}

// The version 1 sentences the view does not make wrong; the closing line's
// count goes to `dropped`.
std::vector<std::string> kept_of_version_one(std::vector<std::string> answer, bool exact, std::uint64_t& dropped) {
  std::vector<std::string> kept;
  for (std::string& s : answer) {
    // A closing line is not kept as a sentence; its number is carried to `closed`, which adds it
    // to the final one.
    if (const auto n = dropped_of(s)) {
      dropped += *n;
      continue;
    }
    const std::string_view text = s;
    // Sentences are recognised by how they begin, so rewording them in the version 1 rules means
    // changing these prefixes too. Rules 4, 8 and 11 speak of rewritten members, rule 31 measures
    // the rewritten documents, and rule 30 gives way to the state vector's own work only for
    // "exact".
    if (text.starts_with("rule 4:") || text.starts_with("rule 8: the contract: its method is") ||
        text.starts_with("rule 11:") || text.starts_with("rule 31:") || (exact && text.starts_with("rule 30:"))) {
      continue;
    }
    kept.push_back(std::move(s));
  }
  return kept;
}

// The least work of the state-vector method: every shot over the whole
// state, making the instances and passing their priors, reading the
// modules, every callout and the fuel.
Wide state_vector_work(const Json& contract, const Json& result) {
  const Json& run = member_or_null(contract, "run");
  const Wide shots = count_or_zero(member_or_null(run, "shots"));
  const std::uint64_t qubits = count_or_zero(member_or_null(result, "qubits"));
  // 2^(qubits + 1) operations per shot, 134217728 for 26 qubits. A shift by 128 or more is
  // undefined, so large qubit counts take the largest value instead.
  const Wide amplitudes = qubits > 125 ? wasmq::kMostWide : Wide{1} << (qubits + 1);
  // Under the state "job" the instances are made once, otherwise once per shot.
  const Wide makings = member_or_null(run, "state") == "job" ? 1 : shots;
  Wide per_set = 0;
  Wide module_bytes = 0;
  for (const Json& module : wasmq::elements(member_or_null(contract, "modules"))) {
    const Wide bytes = count_or_zero(member_or_null(module, "bytes"));
    const Wide priors = wasmq::elements(member_or_null(module, "priors")).size();
    // A module of 1000 bytes with 3 priors costs 4096 * 7 + 1000 = 29672 each time it is made.
    per_set = wasmq::add(per_set, wasmq::add(wasmq::times(4096, wasmq::add(wasmq::times(2, priors), 1)), bytes));
    module_bytes = wasmq::add(module_bytes, bytes);
  }
  // Each step stops at the largest value, since a sum that wrapped could fall below the limit.
  // Absent counts add 0, which keeps the result a lower bound.
  Wide work = wasmq::times(shots, amplitudes);
  work = wasmq::add(work, wasmq::times(makings, per_set));
  work = wasmq::add(work, wasmq::times(131072, module_bytes));
  work = wasmq::add(work, wasmq::times(4097, count_or_zero(member_or_null(result, "callouts"))));
  work = wasmq::add(work, wasmq::times(8, count_or_zero(member_or_null(member_or_null(run, "fuel"), "per_job"))));
  return work;
}

void contract_of_version_two(const Json& contract, bool version_two_method, std::vector<std::string>& out) {
  const Json& given = member_or_null(contract, "profile");
  if (given != std::string(wasmq::profile(Version::two))) {
    out.push_back(
        sentence({"rule 4: the contract: its profile is ", json::dump(given), ", not ", wasmq::profile(Version::two)}));
  }
  // Without a `run` there is no method to quote, so rule 8 is silent here.
  if (contract.is_object() && contract.contains("run") && !version_two_method) {
    out.push_back(sentence({"rule 8: the contract: its method is ",
                            json::dump(member_or_null(member_or_null(contract, "run"), "method")),
                            ", where this version of the profile has stabilizer and exact"}));
  }
}

void repeats_of_version_two(const Json& contract, const Json& result, std::vector<std::string>& out) {
  const Json& run = member_or_null(contract, "run");
  const Json& method = member_or_null(run, "method");
  const std::optional<Json> accuracy = wasmq::accuracy(Version::two, method);
  const std::pair<const char*, Json> expected[] = {
      {"format", std::string(wasmq::result_format(Version::two))},
      {"profile", std::string(wasmq::profile(Version::two))},
      {"method", method},
      {"shots", member_or_null(run, "shots")},
      {"seed", member_or_null(run, "seed")},
  };
  // Shared by the table and the accuracy, which cannot be in the table because it may not exist.
  auto compare = [&](const char* name, const Json& want) {
    const Json& given = member_or_null(result, name);
    if (!receipt::same(given, want)) {
      out.push_back(sentence({"rule 11: the result's ", name, " is ", json::dump(given), ", not ", json::dump(want)}));
    }
  };
  for (const auto& [name, want] : expected) compare(name, want);
  // A method version 2 does not know has no accuracy to hold the result to.
  if (accuracy) compare("accuracy", *accuracy);
}

void state_vector_rules(const Json& contract, const Json& result, std::vector<std::string>& out) {
  const Json& qubits = member_or_null(result, "qubits");
  // A value that is not a count is passed over; this sentence is only for counts the state vector
  // cannot hold.
  if (const auto n = count(qubits); n && *n > kMostStateVectorQubits) {
    out.push_back(sentence({"rule 12: the result's qubits are ", json::dump(qubits), ", past the ",
                            decimal(kMostStateVectorQubits), " the state vector holds"}));
  }
  const Wide work = state_vector_work(contract, result);
  if (work > kMostHostWork) {
    out.push_back(sentence({"rule 30: at least ", decimal(work), " operations of a host's work, past the ",
                            decimal(kMostHostWork), " a run asks"}));
  }
}

void envelope_rule(const Json& request, const Json& result, std::vector<std::string>& out) {
  // A pointer, so that an absent contract reaches envelope_bytes as null. The documents are the
  // caller's, because the rewritten copies differ in length.
  const Json* contract = json::member(request, "wasmq");
  const wasmq::Envelope envelope = wasmq::envelope_bytes(contract, result);
  if (envelope.total > kMostEnvelopeBytes) {
    out.push_back(
        sentence({"rule 31: an envelope of ", decimal(envelope.total), " bytes (", decimal(envelope.payload),
                  " of program, modules and priors), past the ", decimal(kMostEnvelopeBytes), " an envelope holds"}));
  }
}

}  // namespace

// "rule 12: ..." gives 12. Text without the prefix, or whose number is unreadable or too large,
// gives kNoRule.
std::uint32_t rule_of(std::string_view s) {
  if (s.size() <= 4 || !s.starts_with("rule ")) return kNoRule;
  std::string_view number = s.substr(5);
  number = number.substr(0, number.find(':'));
  return static_cast<std::uint32_t>(plain_number(number, kNoRule).value_or(kNoRule));
}

std::vector<std::string> closed(std::vector<std::string> sentences, std::uint64_t dropped) {
  // A stable sort keeps the order in which sentences of one rule were found.
  std::stable_sort(sentences.begin(), sentences.end(),
                   [](const std::string& a, const std::string& b) { return rule_of(a) < rule_of(b); });
  sentences = wasmq::listed(std::move(sentences));
  if (dropped == 0) return sentences;
  // `listed` may have ended the list with a closing line of its own. "and 3 more" with 5 dropped
  // becomes "and 8 more", so the list never ends in two such lines.
  const auto already = sentences.empty() ? std::nullopt : dropped_of(sentences.back());
  if (already) {
    sentences.back() = "and " + std::to_string(*already + dropped) + " more";
  } else {
    sentences.push_back("and " + std::to_string(dropped) + " more");
  }
  return sentences;
}

std::vector<std::string> problems(const Json& request, const Json& result) {
  const Json& contract = member_or_null(request, "wasmq");
  const Json& method = member_or_null(member_or_null(contract, "run"), "method");
  // Read from the caller's contract, as the view's method is rewritten to "stabilizer".
  const bool exact = method == "exact";
  const bool version_two_method = wasmq::method_allowed(Version::two, method);

  const View view = version_one_view(request, result);
  std::uint64_t dropped = 0;
  // Starts the list with the kept version 1 sentences; the steps below only append, and `closed`
  // restores the rule order.
  std::vector<std::string> found = kept_of_version_one(wasmq::problems(view.request, view.result), exact, dropped);

  contract_of_version_two(contract, version_two_method, found);
  repeats_of_version_two(contract, result, found);
  if (exact) state_vector_rules(contract, result, found);
  envelope_rule(request, result, found);
  energy(result, found);
  if (const auto path = wasmq::past_exact(member_or_null(result, "energy"))) {
    found.push_back(sentence({"rule 1: the result's `energy.", *path, "` is past 2^53 - 1"}));
  }

  return closed(std::move(found), dropped);
}

}  // namespace kiv_zuverur::engine::wasmq2
