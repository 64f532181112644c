/*
 * Turns the "pulse" member of a request into checked, typed options, and reads the request's
 * program with them. opts() refuses unknown option names first, then reads the scalar options,
 * then passes ports, qubits and couplings to one helper each, which append to the same Opts. The
 * first problem met ends the reading with a J040 refusal that names the member at fault.
 * read_program() needs finished options, because the ports and the sample period shape how the
 * program is read.
 */
#include "engine/pulse/opts.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

// opts() refuses names that are not listed here before it reads a value, so a new option must be
// added here as well as read there. Refusals print the names in this order.
constexpr std::array<std::string_view, 7> kOptionNames = {"dt_ns",  "levels",    "tolerance", "substeps",
                                                          "qubits", "couplings", "ports"};
constexpr std::uint64_t kMostSubsteps = 4096;
constexpr std::uint64_t kMostQubitIndex = 65535;
// Five digits bound a qubit's name at 99999, which is a wider range than the index bound above,
// used for ports and couplings.
constexpr std::size_t kMostQubitNameDigits = 5;

Error option_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J040")}; }

using text::joined;

// A JSON number that is finite, as a double.
std::optional<double> number_of(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// The name is the full path of the member, such as "pulse.dt_ns", since it opens the refusal.
Result<double> number_member(const Json& value, const std::string& name) {
  const std::optional<double> d = number_of(value);
  if (!d) return option_refusal(name + " is a number");
  return *d;
}

// Ports are appended as they pass, so a refusal can leave earlier ones in out; opts() then returns
// the refusal and drops its partly filled options.
Status read_ports(const Json& given, Opts& out) {
  if (given.is_null()) return success();
  if (!given.is_object()) return option_refusal("pulse.ports is an object: each port's name and {\"kind\", \"qubit\"}");
  for (const auto& [name, port] : given.items()) {
    const std::string prefix = "pulse.ports." + name;
    if (!port.is_object()) return option_refusal(prefix + " is {\"kind\", \"qubit\"}");
    // Unknown members are refused before kind and qubit are looked at, so {"qubit": 0, "gain": 1}
    // is refused for gain and not for the missing kind.
    for (const auto& [member, ignored] : port.items()) {
      if (member != "kind" && member != "qubit") return option_refusal(prefix + "." + member + ": a port gives its kind and its qubit");
    }
    const std::optional<std::string_view> kind = json::string_member(port, "kind");
    // Drive and 0 are placeholders: the branches below set the kind or refuse, and the index is
    // set before the port is stored.
    qasm::pulse::Port read{name, qasm::pulse::PortKind::Drive, 0};
    // The match is exact, so "Drive" is refused. An empty optional equals none of the three names
    // and also ends in the refusal.
    if (kind == "drive") {
      read.kind = qasm::pulse::PortKind::Drive;
    } else if (kind == "measure") {
      read.kind = qasm::pulse::PortKind::Measure;
    } else if (kind == "acquire") {
      read.kind = qasm::pulse::PortKind::Acquire;
    } else {
      return option_refusal(prefix + ".kind is drive, measure or acquire");
    }
    const std::optional<std::uint64_t> qubit = whole_number(json::member_or_null(port, "qubit"));
    // The bound is checked on the 64-bit value, before the cast that would otherwise cut a large
    // index down to a small one.
    if (!qubit || *qubit > kMostQubitIndex) {
      return option_refusal(prefix + ".qubit is a whole number from 0 to " + std::to_string(kMostQubitIndex));
    }
    read.qubit = static_cast<std::uint32_t>(*qubit);
    out.ports.push_back(std::move(read));
  }
  return success();
}

// A qubit's name: one to five decimal digits, leading zeros allowed.
std::optional<std::uint32_t> qubit_index(std::string_view name) {
  // The length limit also keeps the 32-bit sum below from overflowing. An empty name has to be
  // refused here, or the loop would not run and it would pass as qubit 0.
  if (name.empty() || name.size() > kMostQubitNameDigits) return std::nullopt;
  std::uint32_t index = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return index;
}

// A parameter's name and the test its value must pass, in the unit the name ends with.
struct Parameter {
  std::string_view name;
  bool (*within)(double);
};

// Zero is allowed for the Rabi rate but not for the frequency or the two times, and the
// anharmonicity may have either sign. The order here is the order in which a refusal lists the
// names.
constexpr std::array<Parameter, 5> kParameters = {{
    {"frequency_ghz", [](double v) { return v > 0.0 && v <= 1000.0; }},
    {"rabi_mhz", [](double v) { return v >= 0.0 && v <= 100000.0; }},
    {"anharmonicity_mhz", [](double v) { return std::fabs(v) <= 100000.0; }},
    {"t1_us", [](double v) { return v > 0.0 && v <= 1e9; }},
    {"t2_us", [](double v) { return v > 0.0 && v <= 1e9; }},
}};

// The pointer is into the constant table, so it stays valid; null means that no parameter has this
// name.
const Parameter* parameter_named(std::string_view name) {
  for (const Parameter& p : kParameters) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

Status read_qubits(const Json& given, Opts& out) {
  if (given.is_null()) return success();
  if (!given.is_object()) return option_refusal("pulse.qubits is an object: each qubit's index and its parameters");
  for (const auto& [key, parameters] : given.items()) {
    const std::string prefix = "pulse.qubits." + key;
    const std::optional<std::uint32_t> index = qubit_index(key);
    if (!index) return option_refusal(prefix + ": a qubit is named by its index, as \"0\"");
    if (!parameters.is_object()) return option_refusal(prefix + " is an object of the qubit's parameters");
    // All names are checked before any value is, so {"t1_us": "x", "t3_us": 1} is refused for
    // t3_us. The loop after this one relies on it when it uses the looked-up parameter without a
    // null check.
    for (const auto& [name, ignored] : parameters.items()) {
      if (parameter_named(name) == nullptr) {
        std::array<std::string_view, kParameters.size()> names{};
        for (std::size_t i = 0; i < kParameters.size(); ++i) names[i] = kParameters[i].name;
        return option_refusal(prefix + "." + name + ": no such parameter; the parameters are " + joined(names));
      }
    }
    for (const auto& [name, value] : parameters.items()) {
      KIV_TRY(const double d, number_member(value, prefix + "." + name));
      if (!parameter_named(name)->within(d)) {
        return option_refusal(prefix + "." + name + " is " + text::display(d) + ", outside what it can be");
      }
    }
    // Names with leading zeros share an index: "7" followed by "007" leaves one entry, and the
    // later object replaces the earlier one whole instead of merging with it. The values are
    // stored in the units they were given in.
    out.qubits.insert_or_assign(*index, parameters);
  }
  return success();
}

Status read_couplings(const Json& given, Opts& out) {
  if (given.is_null()) return success();
  if (!given.is_array()) return option_refusal("pulse.couplings is a list of {\"qubits\": [a, b], \"zz_khz\": x}");
  for (std::size_t i = 0; i < given.size(); ++i) {
    const Json& element = given[i];
    const std::string prefix = "pulse.couplings[" + std::to_string(i) + "]";
    if (!element.is_object()) return option_refusal(prefix + " is {\"qubits\": [a, b], \"zz_khz\": x}");
    for (const auto& [member, ignored] : element.items()) {
      if (member != "qubits" && member != "zz_khz") {
        return option_refusal(prefix + "." + member + ": a coupling gives its qubits and zz_khz");
      }
    }
    const Json& qubits = json::member_or_null(element, "qubits");
    std::vector<std::uint32_t> taken;
    if (qubits.is_array()) {
      for (const Json& q : qubits) {
        const std::optional<std::uint64_t> index = whole_number(q);
        if (index && *index <= kMostQubitIndex) taken.push_back(static_cast<std::uint32_t>(*index));
      }
    }
    if (taken.size() != 2) return option_refusal(prefix + ".qubits is two qubits' indices");
    if (taken[0] == taken[1]) return option_refusal(prefix + ": a coupling is between two qubits");
    KIV_TRY(const double zz_khz, number_member(json::member_or_null(element, "zz_khz"), prefix + ".zz_khz"));
    // The lower index goes first, so [3, 1] and [1, 3] give the same pair, and kHz become Hz: -50
    // is stored as -50000. A pair given twice is stored twice.
    out.couplings.push_back(Coupling{std::min(taken[0], taken[1]), std::max(taken[0], taken[1]), zz_khz * 1000.0});
  }
  return success();
}

}  // namespace

// A JSON number written as a non-negative integer: no fraction, exponent or
// sign (2.0 and 2e0 are read as floating point, so they are not whole).
std::optional<std::uint64_t> whole_number(const Json& value) {
  // The parser stores a non-negative integer as unsigned, but a value built in C++ from an int is
  // stored as signed; the next branch takes those when they are not negative.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

Result<Opts> opts(const Json& request) { return opts(catalog::JobRequest(request)); }

Result<Opts> opts(const catalog::JobRequest& request) {
  const Json* given = request.given().pulse;
  // No "pulse" member means the defaults, and a null one is treated the same way.
  if (given == nullptr) return Opts{};
  if (!given->is_object()) return option_refusal("\"pulse\" is an object: the run's options");
  for (const auto& [name, ignored] : given->items()) {
    bool known = false;
    // Names are checked ahead of values, so a misspelt option is reported even when an earlier
    // option has a bad value.
    for (std::string_view option : kOptionNames) known = known || option == name;
    if (!known) return option_refusal("pulse." + name + ": no such option; the options are " + joined(kOptionNames));
  }
  Opts out;
  if (const Json* dt = json::member(*given, "dt_ns")) {
    KIV_TRY(out.dt_ns, number_member(*dt, "pulse.dt_ns"));
    // Zero is refused and exactly 1000 is accepted. Infinities and NaN do not get this far, as
    // number_member() takes finite numbers only.
    if (!(out.dt_ns > 0.0 && out.dt_ns <= 1000.0)) {
      return option_refusal("pulse.dt_ns is " + text::display(out.dt_ns) +
                    "; the sample period is more than 0 and at most 1000 ns");
    }
  }
  if (const Json* levels = json::member(*given, "levels")) {
    const std::optional<std::uint64_t> l = whole_number(*levels);
    // An empty optional differs from both numbers, so a value that is not whole, such as 2.0 or
    // "3", is refused here too, and the dereference below has a value.
    if (l != 2u && l != 3u) return option_refusal("pulse.levels is 2 or 3");
    out.levels = static_cast<std::uint32_t>(*l);
  }
  if (const Json* tolerance = json::member(*given, "tolerance")) {
    KIV_TRY(out.tolerance, number_member(*tolerance, "pulse.tolerance"));
    if (!(out.tolerance > 0.0 && out.tolerance < 1.0)) {
      return option_refusal("pulse.tolerance is " + text::display(out.tolerance) + "; it is between 0 and 1");
    }
  }
  // A null leaves substeps empty, as if it were absent, and the integration plan then chooses.
  if (const Json* substeps = json::member(*given, "substeps"); substeps != nullptr && !substeps->is_null()) {
    const std::optional<std::uint64_t> s = whole_number(*substeps);
    if (!s || *s > kMostSubsteps) {
      return option_refusal("pulse.substeps is a whole number from 0 to " + std::to_string(kMostSubsteps));
    }
    if (*s == 0) return option_refusal("pulse.substeps is at least 1");
    out.substeps = static_cast<std::uint32_t>(*s);
  }
  KIV_CHECK(read_ports(json::member_or_null(*given, "ports"), out));
  KIV_CHECK(read_qubits(json::member_or_null(*given, "qubits"), out));
  KIV_CHECK(read_couplings(json::member_or_null(*given, "couplings"), out));
  return out;
}

qasm::pulse::Options reader_options(const Opts& options) {
  qasm::pulse::Options reader;
  reader.ports = options.ports;
  reader.dt_ns = options.dt_ns;
  return reader;
}

Result<Program> read_program(const Json& request, const Opts& options) {
  return read_program(catalog::JobRequest(request), options);
}

Result<Program> read_program(const catalog::JobRequest& request, const Opts& options) {
  // A "qasm" that is not a string, such as 5, is refused in the same way as a missing one.
  const std::optional<std::string_view> text = request.qasm();
  if (!text) {
    return Error{refusal::tag("a job needs \"qasm\": a pulse program (OpenPulse calibrations on physical qubits)",
                              "J001")};
  }
  qasm::diag::Result<qasm::pulse::Reading> reading = qasm::pulse::read(*text, reader_options(options));
  if (!reading.ok()) return reading.error().to_error();
  // The text is a view, so it is copied to let the program outlive the request.
  return Program{std::string(*text), std::move(reading).value()};
}

}  // namespace kiv_zuverur::engine::pulse
