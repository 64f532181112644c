#include "engine/request/form.hpp"
#include "engine/compile/request.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/catalog/registry.hpp"
#include "engine/checks/critique.hpp"
#include "engine/compile/compile.hpp"
#include "engine/compile/options.hpp"
#include "engine/fabric/fabric.hpp"
#include "engine/members.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/refusal.hpp"
#include "engine/repair/repair.hpp"
#include "engine/request/job_request.hpp"
#include "engine/verdict/verdict.hpp"
#include "json.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/read/binding.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::catalog {

// ---- noise ----

namespace {

Error noise_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J003")}; }

using text::joined;

std::string param_names(const std::vector<registry::Param>& params) {
  std::vector<std::string> names;
  for (const registry::Param& p : params) names.push_back(p.name);
  return joined(names);
}

// "{meaning}, {min} to {max}"
std::string range_of(const registry::Param& p) {
  return p.meaning + ", " + text::display(p.min) + " to " + text::display(p.max);
}

bool within(const registry::Param& p, double v) { return p.min <= v && v <= p.max; }

// The parameter values of one channel from its member of "noise".
Result<std::vector<double>> values_of(const std::string& name, const std::vector<registry::Param>& params,
                                      const Json& v) {
  if (v.is_null()) return std::vector<double>(params.size(), 0.0);
  if (v.is_number()) {
    if (params.size() != 1) {
      return noise_refusal("noise " + name + " is an object of its parameters: " + param_names(params));
    }
    const double x = v.get<double>();
    if (!within(params[0], x)) return noise_refusal("noise " + name + " is " + range_of(params[0]));
    return std::vector<double>{x};
  }
  if (v.is_object()) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      const bool known = std::any_of(params.begin(), params.end(),
                                     [&](const registry::Param& p) { return p.name == it.key(); });
      if (!known) {
        return noise_refusal("noise " + name + ": no parameter " + it.key() + "; its parameters are " +
                             param_names(params));
      }
    }
    std::vector<double> values;
    for (const registry::Param& p : params) {
      const auto it = v.find(p.name);
      if (it == v.end() || !it->is_number()) {
        return noise_refusal("noise " + name + ": give " + p.name + " (" + range_of(p) + ")");
      }
      const double x = it->get<double>();
      if (!within(p, x)) return noise_refusal("noise " + name + "." + p.name + " is " + range_of(p));
      values.push_back(x);
    }
    return values;
  }
  if (params.size() == 1) return noise_refusal("noise " + name + " is a number: " + range_of(params[0]));
  return noise_refusal("noise " + name + " is an object of its parameters: " + param_names(params));
}

double* field_of(BuiltinNoise& model, std::string_view name) {
  if (name == "depolarizing_1q") return &model.depolarizing_1q;
  if (name == "depolarizing_2q") return &model.depolarizing_2q;
  if (name == "amplitude_damping") return &model.amplitude_damping;
  if (name == "dephasing") return &model.dephasing;
  if (name == "readout") return &model.readout;
  return nullptr;
}

}  // namespace

Result<Noise> noise_in(const std::vector<registry::Entry>& channels, const Json& request) {
  return noise_in(channels, JobRequest(request));
}

Result<Noise> noise_in(const std::vector<registry::Entry>& channels, const JobRequest& request) {
  Noise out;
  const Json* member = request.member("noise");
  if (member == nullptr) return out;
  const Json& noise = *member;
  if (!noise.is_object()) return noise_refusal("\"noise\" is an object");

  std::vector<std::string> names;
  for (const registry::Entry& e : channels) names.push_back(e.identity.name);
  for (auto it = noise.begin(); it != noise.end(); ++it) {
    if (std::find(names.begin(), names.end(), it.key()) == names.end()) {
      return noise_refusal("noise " + it.key() + ": no such channel; the channels are " + joined(names));
    }
  }

  BuiltinNoise model;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const registry::Entry& entry = channels[i];
    const registry::Channel* channel = entry.channel();
    if (channel == nullptr) internal_fault("the registry's channel list holds a component of another kind");
    const auto it = noise.find(entry.identity.name);
    const Json v = it == noise.end() ? Json() : *it;
    KIV_TRY(std::vector<double> values, values_of(entry.identity.name, channel->params(), v));
    if (std::all_of(values.begin(), values.end(), [](double x) { return x == 0.0; })) continue;
    KIV_CHECK(registry::validate(*channel, values));
    if (entry.identity.origin == registry::Origin::BuiltIn) {
      if (double* field = field_of(model, entry.identity.name)) *field = values[0];
    }
    out.uses.push_back(Use{i, std::move(values)});
  }
  out.model = model;
  return out;
}

// ---- the request form ----

namespace {

constexpr std::size_t kMostObservables = 256;
constexpr std::size_t kMostAmplitudes = 64;
constexpr std::uint64_t kMostShots = 1000000;
constexpr std::size_t kMostParams = 1024;

// Every member some reader of a job request takes, at every depth: the
// form's own, those it checks beside the rest ("target", "fabric",
// "verdict"), the route planner's "contract", those a request names to be
// refused here ("provider", a set's "programs" and "sweep", "dry_run"), the
// pulse run's "pulse", the front end's "source" and the window's account of
// the program's history ("history"). A member whose own reader checks the
// names inside it (the noise, the intent, the contract, the mitigation, the
// repair's choices, the parameters, a target's document, the pulse options)
// has no table here.
constexpr members::Member kObservableMembers[] = {{"pauli"}, {"coeff"}};
constexpr members::Table kObservable{"an observable", kObservableMembers};
constexpr members::Shape kObservableShape{&kObservable};
constexpr members::Member kSourceMembers[] = {{"format"}};
constexpr members::Table kSource{"a source", kSourceMembers};

// The job request's table, "options" held to the built-in methods' names
// (`options_table`) or, where a method registered from outside may read
// others, to none.
std::vector<members::Member> job_members(bool builtin_options) {
  const members::Shape options = builtin_options ? members::Shape{&options_table()} : members::Shape{};
  return {
      {"qasm"},
      {"params"},
      {"method"},
      {"options", options},
      {"shots"},
      {"seed"},
      {"observables", {.each = &kObservableShape}},
      {"amplitudes"},
      {"noise"},
      {"target"},
      {"compile", {&compile::kCompile}},
      {"intent"},
      {"verdict"},
      {"repair"},
      {"mitigate"},
      {"contract"},
      {"fabric"},
      {"provider"},
      {"programs"},
      {"sweep"},
      {"dry_run"},
      {"pulse"},
      {"source", {&kSource}},
      {"history"},
  };
}

const members::Table& job_table(bool builtin_options) {
  static const std::vector<members::Member> builtin = job_members(true);
  static const std::vector<members::Member> open = job_members(false);
  static const members::Table builtin_table{"a job request", builtin};
  static const members::Table open_table{"a job request", open};
  return builtin_options ? builtin_table : open_table;
}

// Whether every method of the registry is built in, so that only the
// built-ins' options can be read.
bool methods_built_in(const registry::Registry& registry) {
  return std::all_of(registry.methods.begin(), registry.methods.end(),
                     [](const registry::Entry& entry) { return entry.identity.origin == registry::Origin::BuiltIn; });
}

// A member that exists and is not null; null otherwise.
const Json* present(const Json& request, const char* name) {
  if (!request.is_object()) return nullptr;
  const auto it = request.find(name);
  return it == request.end() || it->is_null() ? nullptr : &*it;
}


Error refused(std::string message, std::string_view code) { return Error{refusal::tag(std::move(message), code)}; }

// Whether the reading runs the compile a request asks for, or reads its
// options and passes only (a verifier's reading, which runs nothing).
enum class Compiling : std::uint8_t { Run, Read };

FormRead read_form_as(const registry::Registry& registry, const JobRequest& request, bool whole, Compiling compiling);
Error refused(Error inner, std::string_view code) { return refusal::tag(std::move(inner), code); }

bool holds_whole_gate(const qasm::Program& program) {
  return std::any_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); });
}

// What the verdict's smell check takes beside the run.
std::uint64_t verdict_bytes_of(const qasm::Program& program) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  if (!holds_whole_gate(program)) return critique::smells_bound(program);
  const unsigned __int128 gates = qasm::Program::standard_gates(program.ops);
  const std::uint64_t standard = gates > kMost ? kMost : static_cast<std::uint64_t>(gates);
  const std::uint64_t sum = standard > kMost - program.qubit_count ? kMost : standard + program.qubit_count;
  return sum >= (std::uint64_t{1} << 55) ? kMost : sum * 512;
}

// A dry run asks for a plan without a run, which a job here never is: it runs
// in full, or is refused. "dry_run": false asks for the run.
Status dry_run_of(const JobRequest& request) {
  const Json* dry = request.member("dry_run");
  if (dry == nullptr || *dry == Json(false)) return success();
  if (!dry->is_boolean()) return refused("dry_run is true or false, not " + text::excerpt(json::dump(*dry)), "J003");
  return refused(
      "dry_run true: a job here runs in full or not at all; its plan without a run is what plan_job "
      "answers, so leave dry_run out to run it",
      "J003");
}

// Step 6 of reading: the repair a request asks for, replacing the text.
Status repair_into(const Json& choices, std::string& text, std::optional<Json>& repaired) {
  if (choices.is_object() && present(choices, "proposed") != nullptr) {
    return refused("a job's repair takes the person's choices, not a proposal: check a proposal with repair_qasm first",
                   "J022");
  }
  KIV_TRY(const Json out, repair::repair(text, choices));
  const Json* qasm = out.is_object() ? present(out, "qasm") : nullptr;
  if (qasm != nullptr && qasm->is_string()) text = qasm->get<std::string>();
  Json record = Json::object();
  record["qasm"] = text;
  for (const char* member : {"repairs", "needs_person"}) {
    const auto it = out.is_object() ? out.find(member) : out.end();
    record[member] = it == out.end() ? Json() : *it;
  }
  repaired = std::move(record);
  return success();
}

// Step 11: the compile a request asks for, replacing the program; when it
// is only read (`Compiling::Read`), its options and passes alone.
Status compile_into(const registry::Registry& registry, const Json& compile, Request& form, Compiling compiling) {
  KIV_TRY(const compile::Compile asked, compile::read_job_compile(registry.passes, compile));
  if (compiling == Compiling::Read) return success();
  auto outcome = compile::compile_in(registry.passes, form.program, asked);
  if (!outcome.ok()) return refused(Error::wrapped("compile: ", outcome.error()), "J006");
  form.compiled = compile::summary(*outcome);
  Json passes = Json::array();
  const Json& certificate = outcome->certificate;
  const auto list = certificate.is_object() ? certificate.find("passes") : certificate.end();
  if (list != certificate.end() && list->is_array()) {
    for (const Json& entry : *list) {
      Json record = {{"pass", nullptr}, {"verdict", nullptr}};
      if (entry.is_object()) {
        if (const auto pass = entry.find("pass"); pass != entry.end()) record["pass"] = *pass;
        const auto check = entry.find("check");
        if (check != entry.end() && check->is_object()) {
          if (const auto verdict = check->find("verdict"); verdict != check->end()) record["verdict"] = *verdict;
        }
      }
      passes.push_back(std::move(record));
    }
  }
  form.passes = std::move(passes);
  form.program = std::move(outcome->program);
  return success();
}

// Steps 12 and 13: the observables and the amplitudes.
Status answers_into(const JobRequest& request, Request& form) {
  const std::uint32_t n = form.program.qubit_count;
  if (const Json* list = request.member("observables")) {
    if (!list->is_array()) return refused("\"observables\" is a list", "J003");
    if (list->size() > kMostObservables) {
      return refused("at most " + std::to_string(kMostObservables) + " observables", "J005");
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
      const Json& entry = (*list)[i];
      auto o = observable(entry, n);
      if (!o.ok()) return refused(std::move(o).error(), "J003");
      // A coefficient that is no number counts as 1.
      const Json* coeff = entry.is_object() ? present(entry, "coeff") : nullptr;
      if (coeff != nullptr && !coeff->is_number()) {
        form.passed_over.push_back(
            passed_over_note(json::element_location("observables", i) + ".coeff", *coeff, "is not a number", "1 used"));
      }
      form.observables.push_back(std::move(*o));
    }
  }
  if (const Json* list = request.member("amplitudes")) {
    const std::string bound =
        "\"amplitudes\" is a list of at most " + std::to_string(kMostAmplitudes) + " bit strings";
    if (!list->is_array()) return refused(bound, "J003");
    if (list->size() > kMostAmplitudes) return refused(bound, "J005");
    for (const Json& entry : *list) {
      if (!entry.is_string()) return refused("an amplitude is a bit string", "J003");
      const std::string& bits = entry.get_ref<const std::string&>();
      if (bits.size() != n || bits.find_first_not_of("01") != std::string::npos) {
        return refused(bits + ": an amplitude's bit string has one 0 or 1 per qubit (" + std::to_string(n) +
                           "), qubit " + std::to_string(static_cast<std::int64_t>(n) - 1) + " first",
                       "J003");
      }
      form.amplitudes.push_back(bits);
    }
  }
  return success();
}

// Step 19: the mitigation a request asks for.
Status mitigation_into(const JobRequest& request, const Json& mitigate, Request& form) {
  if (request.has_target()) {
    return refused("mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" "
                   "model",
                   "J008");
  }
  auto options = mitigate::Options::read(mitigate, form.seed);
  if (!options.ok()) return refused(std::move(options).error(), "J008");
  const Status admitted =
      mitigate::admits(*options, form.program, form.noise, form.observables.size(), form.shots);
  if (!admitted.ok()) return refused(admitted.error(), "J008");
  for (std::string& note : mitigate::passed_over(mitigate, *options)) form.passed_over.push_back(std::move(note));
  form.mitigate = mitigate;
  return success();
}

// Unicode white space, as a label's tokens are split at it.
bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at `i` of UTF-8 text and its length in bytes; a byte that
// starts no well-formed sequence stands for itself.
std::pair<char32_t, std::size_t> code_point(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len <= 1 || i + len > s.size()) return {b, 1};
  char32_t c = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return {b, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, len};
}

std::vector<std::string_view> tokens_of(std::string_view label) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < label.size()) {
    const auto [c, len] = code_point(label, i);
    if (white_space(c)) {
      if (i > start) tokens.push_back(label.substr(start, i - start));
      start = i + len;
    }
    i += len;
  }
  if (start < label.size()) tokens.push_back(label.substr(start));
  return tokens;
}

// A token that reads whole as a finite number (an optional sign first).
std::optional<double> number_token(std::string_view token) {
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  if (token.empty() || token[0] == '+') return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Digits with an optional leading '+', within 32 bits.
std::optional<std::uint32_t> qubit_index(std::string_view digits) {
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint32_t q = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), q);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return q;
}

}  // namespace

Result<Observable> observable(const Json& value, std::uint32_t qubits) {
  Observable o;
  if (value.is_string()) {
    o.label = value.get<std::string>();
  } else if (value.is_object()) {
    const auto pauli = value.find("pauli");
    if (pauli == value.end() || !pauli->is_string()) return Error{"an observable object needs \"pauli\""};
    o.label = pauli->get<std::string>();
    const auto coeff = value.find("coeff");
    if (coeff != value.end() && coeff->is_number()) o.coefficient = coeff->get<double>();
  } else {
    return Error{"an observable is a string like \"Z0 Z1\" or {\"pauli\": ..., \"coeff\": ...}"};
  }
  std::vector<std::string_view> tokens = tokens_of(o.label);
  std::size_t first = 0;
  if (!tokens.empty()) {
    if (const auto factor = number_token(tokens[0])) {
      o.coefficient *= *factor;
      first = 1;
    }
  }
  // Two finite factors can still multiply past the largest double; such a
  // coefficient would make every value of the observable infinite, or NaN.
  if (!std::isfinite(o.coefficient)) return Error{o.label + ": its coefficient is not a finite number"};
  for (std::size_t t = first; t < tokens.size(); ++t) {
    const std::string token(tokens[t]);
    char letter = token[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 'X' && letter != 'Y' && letter != 'Z' && letter != 'I') {
      return Error{token + ": a Pauli factor is X, Y, Z or I and a qubit, like Z3"};
    }
    const auto q = qubit_index(std::string_view(token).substr(1));
    if (!q) return Error{token + ": no qubit index"};
    if (*q >= qubits) {
      return Error{token + ": qubit " + std::to_string(*q) + " of a " + std::to_string(qubits) + "-qubit program"};
    }
    const bool twice =
        std::any_of(o.factors.begin(), o.factors.end(), [&](const auto& f) { return f.first == *q; });
    if (twice) return Error{o.label + ": qubit " + std::to_string(*q) + " named twice"};
    if (letter != 'I') o.factors.emplace_back(*q, letter);
  }
  return o;
}

bool may_run_whole(const Json& request) { return JobRequest(request).may_run_whole(); }

Result<std::string> bind_params(std::string_view text, const Json* params) {
  std::vector<std::pair<std::string, const Json*>> members;
  if (params != nullptr && !params->is_null()) {
    if (!params->is_object()) {
      return refused("\"params\" is an object: each parameter's name and its value, as {\"theta\": 0.3}", "J050");
    }
    for (auto it = params->begin(); it != params->end(); ++it) members.emplace_back(it.key(), &it.value());
  }
  // A parameter is declared with the word `input`: a text without the word,
  // bound to nothing, is the text itself, as the scan below finds (a text
  // that does not scan is returned as it is too), and is not scanned.
  if (members.empty() && text.find("input") == std::string_view::npos) return std::string(text);
  const auto declared = qasm::parameters(text);
  // A text that does not scan is read later, which reports its fault.
  if (!declared.ok()) return std::string(text);
  if (declared->empty() && members.empty()) return std::string(text);
  if (members.size() > kMostParams) {
    return refused(std::to_string(members.size()) + " params; a job binds at most " + std::to_string(kMostParams),
                   "J050");
  }
  qasm::binding::Values values;
  for (const auto& [name, value] : members) {
    const bool known = std::any_of(declared->begin(), declared->end(), [&](const auto& d) { return d.first == name; });
    if (!known) {
      const auto ints = qasm::inputs(text);
      if (ints.ok() && std::find(ints->begin(), ints->end(), name) != ints->end()) {
        return refused("params: `" + name +
                           "` is an integer input, a generator's size, not a parameter: the program is written out "
                           "at it first (\"inputs\" on the MCP tools, --input on the command line), or swept",
                       "J050");
      }
      return refused(Error::coded("params: the program declares no parameter `" + name + "` (`input float " + name +
                                      ";` or `input angle " + name + ";`)",
                                  "Q114"),
                     "J050");
    }
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
      return refused("params: `" + name + "` takes a finite number, not " + value->dump(), "J050");
    }
    values[name] = value->get<double>();
  }
  for (const auto& [name, type] : *declared) {
    if (values.find(name) == values.end()) {
      return refused(
          Error::coded("the program's parameter `" + name + "` (`input " + type + " " + name +
                           ";`) has no value: give it in \"params\", as {\"" + name + "\": 0.5}, or sweep it",
                       "Q114"),
          "J050");
    }
  }
  auto bound = qasm::bind(text, values);
  if (!bound.ok()) return refused(std::move(bound).error(), "J050");
  return std::move(*bound);
}

Result<std::pair<Request, std::vector<Use>>> read_form(const registry::Registry& registry, const Json& request,
                                                        bool whole) {
  return read_form(registry, JobRequest(request), whole);
}

FormRead read_form(const registry::Registry& registry, const JobRequest& request, bool whole) {
  return read_form_as(registry, request, whole, Compiling::Run);
}

Status check_form(const registry::Registry& registry, const JobRequest& request, bool whole) {
  KIV_CHECK(read_form_as(registry, request, whole, Compiling::Read));
  return success();
}

namespace {

FormRead read_form_as(const registry::Registry& registry, const JobRequest& request, bool whole, Compiling compiling) {
  // 1. A set is not one job.
  if (request.member("programs") != nullptr || request.member("sweep") != nullptr) {
    return refused(
        "this request is a set (\"programs\" or \"sweep\"): this build runs one job at a time and takes "
        "no set; send each program as a job of its own",
        "J007");
  }
  // 2. How controlled gates are held.
  if (const Json* controls = request.controls()) {
    const std::string* word = controls->is_string() ? &controls->get_ref<const std::string&>() : nullptr;
    if (word == nullptr || (*word != "whole" && *word != "standard")) {
      return refused("options.controls is \"whole\" or \"standard\", not " + controls->dump(), "J003");
    }
    if (*word == "whole") {
      if (!request.may_run_whole()) {
        return refused("options.controls \"whole\": this job runs standard gates, as one with a compile, noise, "
                       "mitigation, a device target or a named place on the fabric does; leave it out",
                       "J003");
      }
      if (const auto& name = request.method()) {
        if (*name != "auto" && *name != "exact" && *name != "statevector") {
          return refused(
              "options.controls \"whole\": " + *name + " runs standard gates; exact and statevector hold a gate whole",
              "J003");
        }
      }
    }
  }
  // 3. Providers are reached elsewhere.
  if (request.names_provider()) {
    return refused(
        "this job names a provider: it runs on the person's own device, through a host that holds their "
        "credentials (the desktop app's Your hardware, through its run_on_provider command); this host's methods "
        "do not reach providers",
        "J002");
  }
  // 4. The program.
  if (!request.qasm()) {
    return refused("a job needs \"qasm\": an OpenQASM 3 program", "J001");
  }
  // A member no reader takes, at any depth, a misspelt one among them, would
  // run as if it were absent, and the receipt would bind a request that says
  // otherwise.
  KIV_TRY(std::vector<std::string> passed,
          members::check(request.raw(), {&job_table(methods_built_in(registry))}, "J003"));
  KIV_CHECK(dry_run_of(request));
  // No GiB at all would plan a method on no memory, and say it ran on it.
  if (request.options().memory_gb == 0) {
    return refused(
        "options.memory_gb 0: a method plans within 1 GiB or more; leave it out for the method's own "
        "(16 for pauli, 8 for tensor_network, each held to the job's memory)",
        "J003");
  }
  Request form;
  form.passed_over = std::move(passed);
  // 5. Parameters. A text bound to nothing and with no `input` declaration
  // is the text itself, as binding finds it: it is read where it stands, not
  // copied (a long program is held once).
  const std::string_view given = *request.qasm();
  const Json* params = request.given().params;
  std::string changed;  // the text as binding and repair leave it, when they are asked for
  bool own = false;
  if (params != nullptr || given.find("input") != std::string::npos) {
    KIV_TRY(changed, bind_params(given, params));
    own = true;
  }
  // 6. Repair.
  if (const Json* choices = request.given().repair; choices != nullptr && *choices != Json(false)) {
    if (!own) changed = given;
    own = true;
    KIV_CHECK(repair_into(*choices, changed, form.repaired));
  }
  const std::string_view text = own ? std::string_view(changed) : std::string_view(given);
  // 7. Reading.
  auto reading = whole && request.may_run_whole() ? qasm::read_whole(text) : qasm::read_with(text, qasm::Inputs{});
  if (!reading.ok()) return reading.error().to_error();
  form.program = std::move(reading->program);
  form.notes = std::move(reading->notes);
  const bool intent = request.has_intent();
  // 8. The intent checks read standard gates: the text must read that way too.
  if (intent && holds_whole_gate(form.program)) {
    const auto standard = qasm::read(text);
    if (!standard.ok()) return standard.error().to_error();
  }
  // 9. Intents.
  if (intent) {
    const Result<std::vector<Json>>& intents = request.intents();
    if (!intents.ok()) return intents.error();
    KIV_CHECK(verdict::fit(*intents, form.program.bit_count));
  }
  // 10. The verdict's smell check.
  form.verdict_bytes = request.verdict_asked() ? verdict_bytes_of(form.program) : 0;
  // 11. Compile.
  if (const Json* compile = request.member("compile")) KIV_CHECK(compile_into(registry, *compile, form, compiling));
  // 12, 13. Observables and amplitudes.
  KIV_CHECK(answers_into(request, form));
  // 14, 15. Shots: a whole number however written (1e3 is 1000); one too
  // large for 64 bits is still past the limit, never passed over.
  const bool answers = !form.observables.empty() || !form.amplitudes.empty();
  form.shots = answers ? 0 : 1024;
  if (const Json* given = request.member("shots")) {
    if (const auto shots = whole_number(given)) {
      if (*shots > kMostShots) {
        return refused(std::to_string(*shots) + " shots; at most " + std::to_string(kMostShots), "J005");
      }
      form.shots = *shots;
    } else if (given->is_number() && given->get<double>() >= 0x1.0p64) {
      return refused(text::brief(given->get<double>()) + " shots; at most " + std::to_string(kMostShots), "J005");
    } else {
      form.passed_over.push_back(
          passed_over_note("shots", *given, not_whole(*given), std::to_string(form.shots) + " used"));
    }
  }
  if (form.shots == 0 && !answers) {
    return refused("the job asks for nothing: give shots, observables or amplitudes", "J004");
  }
  // 16. Noise.
  const Result<Noise>& noise_read = request.noise(registry);
  if (!noise_read.ok()) return noise_read.error();
  Noise noise = *noise_read;
  form.noise = noise.model;
  // 17. The intent checks and the mitigation model the built-in channels only.
  const bool registered = std::any_of(noise.uses.begin(), noise.uses.end(), [&](const Use& use) {
    return registry.channels.at(use.position).identity.origin != registry::Origin::BuiltIn;
  });
  if (registered && intent) {
    return refused("intent: this job's noise names a registered channel, and the intent checks model the built-in "
                   "channels alone; run it without the intent, or with the built-in channels",
                   "J065");
  }
  const Json* mitigate = request.member("mitigate");
  if (registered && request.has_mitigate()) {
    return refused("mitigate: the mitigation models the built-in channels alone, and this job's noise names a "
                   "registered channel",
                   "J008");
  }
  // 18. Seed.
  form.seed = request.seed().value_or(1);
  if (request.seed_sent() && !request.seed()) {
    const Json& seed = *request.member("seed");
    form.passed_over.push_back(passed_over_note("seed", seed, not_whole(seed), "1 used"));
  }
  // 19. Mitigation.
  if (mitigate != nullptr) KIV_CHECK(mitigation_into(request, *mitigate, form));
  // 20. Method and options.
  form.method = std::string(request.method_or_auto());
  if (const Json* method = request.member("method"); method != nullptr && !request.method()) {
    form.passed_over.push_back(passed_over_note("method", *method, "is not a method's name", "auto used"));
  }
  // Only the pulse method, named, reads "pulse": "auto" never chooses it.
  if (request.member("pulse") != nullptr && form.method != "pulse") {
    form.passed_over.push_back("pulse: only the pulse method reads it; passed over");
  }
  if (const Json* source = request.member("source")) {
    const Json* format = source->is_object() ? present(*source, "format") : nullptr;
    if (!source->is_object()) {
      form.passed_over.push_back(passed_over_note("source", *source, "is not an object", "the qasm front end used"));
    } else if (format != nullptr && !format->is_string()) {
      form.passed_over.push_back(passed_over_note("source.format", *format, "is not a string", "qasm used"));
    } else if (const auto name = request.source_format();
               name && registry.identity(registry::ComponentKind::FrontEnd, *name) == nullptr) {
      // "qasm" is always read as OpenQASM; a format no front end here reads
      // names none of the components that took part.
      form.passed_over.push_back(passed_over_note("source.format", *format, "names no front end here", "qasm used"));
    }
  }
  if (request.verdict_not_boolean() && request.member("verdict") != nullptr && !intent) {
    form.passed_over.push_back(
        passed_over_note("verdict", *request.member("verdict"), "is not true or false", "no verdict asked"));
  }
  form.options = request.options();
  form.controls_whole = request.controls_whole();
  if (const Json* options = request.member("options")) {
    for (std::string& note : options_passed_over(*options)) form.passed_over.push_back(std::move(note));
  }
  return std::pair{std::move(form), std::move(noise.uses)};
}

}  // namespace

}  // namespace kiv_zuverur::engine::catalog
