/*
 * Turns the JSON of a provider job into a Request, or into an error that says what to change.
 * read_members checks the member names against a table, while read_named reads the values: the
 * provider first, then the limits on the other members, then the program, its exact circuit, the
 * shots and the seed. It stops at the first problem, so the order of the checks decides which
 * message a caller sees. The label and provenance functions below translate between the words used
 * in documents and the classes they stand for.
 */
#include "engine/provider/provider.hpp"

#include "engine/members.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::provider {

namespace {

// An explicit null counts as absent; any other value counts as given, even false or an empty list.
bool given(const Json& request, std::string_view name) { return !json::member_or_null(request, name).is_null(); }

// Members that read_named goes on to refuse, such as "noise", are listed too, so that they get its
// specific reason instead of failing as unknown names.
constexpr members::Member kProviderJobMembers[] = {{"provider"}, {"qasm"},    {"observables"}, {"amplitudes"},
                                                   {"noise"},    {"method"},  {"options"},     {"shots"},
                                                   {"seed"},     {"contract"}};
constexpr members::Table kProviderJob{"a provider job's request", kProviderJobMembers};

}  // namespace

Status read_members(const Json& request) {
  KIV_CHECK(members::check(request, {&kProviderJob}, "J003"));
  return success();
}

// The request's own "provider" wins over `name`, which is used only when the member is absent or
// null.
Result<Request> read_named(const Json& request, std::optional<std::string_view> name) {
  Request read;
  const Json& named = json::member_or_null(request, "provider");
  if (named.is_string()) {
    read.provider = named.get<std::string>();
  } else if (!named.is_null()) {
    // Run as the caller's provider, the job would go where it did not say.
    return Error{refusal::tag("provider is a provider's name, not " + text::excerpt(json::dump(named)), "J003")};
  } else if (name) {
    read.provider = std::string(*name);
  }
  // Catches both a missing name and an empty one, from either source.
  if (read.provider.empty()) return Error{"a provider job names its provider: \"provider\": \"<name>\""};
  const Json& qasm = json::member_or_null(request, "qasm");
  if (!qasm.is_string()) return Error{"a job needs \"qasm\": an OpenQASM 3 program"};
  // The refusal names where the number sits, so that a number in a member
  // this reader otherwise ignores is found as readily as one it reads.
  if (std::optional<std::string> path = receipt::inexact_number(request)) {
    return Error{"`" + *path +
                 "`: a whole number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads "
                 "it alike and the receipt binds it"};
  }
  for (const auto& [member, reason] : {
           std::pair{"observables", "a device answers counts; ask for shots, and take expectation values from the counts"},
           std::pair{"amplitudes", "a device answers counts, not amplitudes"},
           std::pair{"noise", "a device's noise is its own; a noise model is for the engine's methods"},
       }) {
    if (given(request, member)) return Error{"\"" + std::string(member) + "\": " + reason};
  }
  const Json& method = json::member_or_null(request, "method");
  // "auto" and "provider" leave the choice to the provider job, as does leaving the member out.
  if (!method.is_null() && method != "auto" && method != "provider") {
    return Error{"\"method\": " + json::dump(method) +
                 " names one of the engine's methods; a provider job runs on the provider's device"};
  }
  const Json& options = json::member_or_null(request, "options");
  // An empty object asks for nothing and passes.
  if (!options.is_null() && !(options.is_object() && options.empty())) {
    return Error{"\"options\": a provider job takes none; the options are the engine's methods'"};
  }
  KIV_TRY(auto lines, qasm::parse_lines(qasm.get_ref<const std::string&>()));
  read.program = std::move(lines.first);
  // Steps are refused before the circuit is built, so the code below handles only programs
  // measured at the end.
  if (read.program.steps) {
    return Error{"this program measures a qubit and then acts on it, resets a qubit after its first gate, or acts on "
                 "measured bits; a provider job takes programs whose measurements all come at the end"};
  }
  // For example, π/4 is 2π·1/2^3 and passes, while π/3 has no such form and is refused.
  auto circuit = read.program.dyadic();
  if (!circuit.ok()) {
    return Error::wrapped(
        "a provider job is compiled exactly to the device's own gates, so every angle must be a dyadic "
        "multiple of 2π (2πm/2^k): ",
        circuit.error());
  }
  read.circuit = std::move(circuit).value();
  const Json& shots = json::member_or_null(request, "shots");
  // Absent shots leave the default of Request in place; a given number must lie from 1 to
  // kMostShots.
  if (!shots.is_null()) {
    const std::optional<std::uint64_t> asked = json::whole_count(shots);
    if (!asked) return Error{"\"shots\" is a whole number"};
    if (*asked == 0) return Error{"a provider job asks for counts: give at least one shot"};
    if (*asked > kMostShots) {
      return Error{std::to_string(*asked) + " shots; at most " + std::to_string(kMostShots)};
    }
    read.shots = *asked;
  }
  const Json& seed = json::member_or_null(request, "seed");
  if (!seed.is_null()) {
    read.seed = json::whole_count(seed);
    // This tests whether a number was read, not its value, so a seed of 0 is accepted.
    if (!read.seed) return Error{"\"seed\" is a whole number"};
  }
  return read;
}

std::string_view CountsSource::label() const {
  switch (value) {
    case Value::Shots:
      return "shots";
    case Value::VendorCounts:
      return "vendor_counts";
    case Value::Probabilities:
      return "probabilities";
  }
  // Reached only if value holds none of the three enumerators.
  return "shots";
}

std::optional<CountsSource> CountsSource::from_label(std::string_view text) {
  // A new Value must be added to this list as well as to label(), or its label will not read back.
  for (Value v : {Value::Shots, Value::VendorCounts, Value::Probabilities}) {
    if (CountsSource{v}.label() == text) return CountsSource{v};
  }
  return std::nullopt;
}

std::optional<std::string_view> class_of_provenance(std::string_view provenance) {
  if (provenance == "silicon") return "measured";
  // Without a colon, find returns npos and the whole word is kept; "simulator:sv1" is cut to
  // "simulator". Silicon is compared whole above, so a suffix on it falls through to nullopt.
  const std::string_view kind = provenance.substr(0, provenance.find(':'));
  if (kind == "simulator" || kind == "emulator") return "simulated";
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::provider
