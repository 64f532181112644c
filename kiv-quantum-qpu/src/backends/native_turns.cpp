/*
 * Builds a JSON job from a compiled program, sends it to an HTTP service, and reads the service's
 * answers back as a device, a job status and counts. body is the one place where the job is
 * written: submit posts it, and execution reads it to state which settings were sent. Reads go
 * through get and the post through request, which puts the key on both. Nothing is kept between
 * calls, so each read asks the service again. counts_stated must be given the program that was
 * submitted, because its final_layout says which qubit each classical bit reads.
 */
#include "native_turns.hpp"

#include <cmath>

#include "base/decimal.hpp"
#include "base/overloaded.hpp"
#include "base/probability_counts.hpp"
#include "cloud_signing.hpp"
#include "engine/provider/execution.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::native_turns {

namespace native = kiv_zuverur::zuverur_toolchain::native;

namespace {

constexpr std::string_view kSimulator = "simulator";
// An outcome is read into 64 bits, one for each qubit, so a device of this width still has a bit
// for its last qubit.
constexpr std::uint64_t kMostBackendQubits = 64;

QpuError turns_configuration_error(std::string text) { return QpuError{QpuError::Configuration{std::move(text)}}; }
QpuError turns_counts_error(std::string text) { return QpuError{QpuError::Counts{std::move(text)}}; }

// A turn as the service takes it: m / 2^k, no factor 2π.
double turn_value(native::Dyadic turn) { return static_cast<double>(turn.m) / std::ldexp(1.0, turn.k); }

std::string dyadic_debug(native::Dyadic turn) {
  return "Dyadic { m: " + std::to_string(turn.m) + ", k: " + std::to_string(turn.k) + " }";
}

// The gate's debug form: Rz(0, Dyadic { m: 1, k: 2 }).
std::string gate_debug(const native::NativeGate& gate) {
  const auto q = [](native::Place p) { return std::to_string(p); };
  // There is no catch-all here, so a new kind of gate does not compile until it is given a debug
  // form.
  return std::visit(Overloaded{
                        [&](const native::Rz& g) { return "Rz(" + q(g.q) + ", " + dyadic_debug(g.theta) + ")"; },
                        [&](const native::Sx& g) { return "Sx(" + q(g.q) + ")"; },
                        [&](const native::X& g) { return "X(" + q(g.q) + ")"; },
                        [&](const native::Prx& g) {
                          return "Prx(" + q(g.q) + ", " + dyadic_debug(g.theta) + ", " + dyadic_debug(g.phi) + ")";
                        },
                        [&](const native::Cz& g) { return "Cz(" + q(g.a) + ", " + q(g.b) + ")"; },
                        [&](const native::Gpi& g) { return "Gpi(" + q(g.q) + ", " + dyadic_debug(g.phi) + ")"; },
                        [&](const native::Gpi2& g) { return "Gpi2(" + q(g.q) + ", " + dyadic_debug(g.phi) + ")"; },
                        [&](const native::Zz& g) {
                          return "Zz(" + q(g.a) + ", " + q(g.b) + ", " + dyadic_debug(g.theta) + ")";
                        },
                        [&](const native::Xx& g) {
                          return "Xx(" + q(g.a) + ", " + q(g.b) + ", " + dyadic_debug(g.theta) + ")";
                        },
                        [&](const native::Move& g) { return "Move(" + q(g.q) + ", " + q(g.r) + ")"; },
                    },
                    gate);
}

// The gate as the service's circuit writes it, with the width it needs;
// none for a gate outside gpi, gpi2 and zz.
std::optional<std::pair<Json, std::uint32_t>> circuit_gate(const native::NativeGate& gate) {
  using Out = std::optional<std::pair<Json, std::uint32_t>>;
  // The generic case at the end turns any other gate into none, which body reports as a refusal.
  // The width is one past the highest place: a zz on 2 and 5 needs 6.
  return std::visit(
      Overloaded{
          [](const native::Gpi& g) -> Out {
            // The phase goes out as a fraction of a turn: m 3 and k 2 give 3 / 4 = 0.75.
            return std::pair{Json{{"gate", "gpi"}, {"target", g.q}, {"phase", turn_value(g.phi)}}, g.q + 1u};
          },
          [](const native::Gpi2& g) -> Out {
            return std::pair{Json{{"gate", "gpi2"}, {"target", g.q}, {"phase", turn_value(g.phi)}}, g.q + 1u};
          },
          [](const native::Zz& g) -> Out {
            return std::pair{Json{{"gate", "zz"}, {"targets", {g.a, g.b}}, {"angle", turn_value(g.theta)}},
                             std::max<std::uint32_t>(g.a, g.b) + 1u};
          },
          [](const auto&) -> Out { return std::nullopt; },
      },
      gate);
}

}  // namespace

Coupling complete(std::uint16_t n) {
  std::vector<native::PlacePair> pairs;
  // Each pair is made once, lower place first: n = 3 gives (0,1), (0,2) and (1,2), and n = 1 gives
  // none.
  for (std::uint32_t j = 0; j < n; ++j) {
    for (std::uint32_t k = j + 1; k < n; ++k) pairs.emplace_back(static_cast<native::Place>(j), static_cast<native::Place>(k));
  }
  auto coupling = Coupling::create(n, pairs);
  // The pairs are distinct and below n by construction, so a refusal here is a fault of this
  // program and not of the service's answer.
  if (!coupling.ok()) kiv_zuverur::internal_fault("a complete map is valid");
  return std::move(coupling).value();
}

transport::Request NativeTurns::request(transport::Method method, std::string url) const {
  transport::Request request;
  request.method = method;
  request.url = std::move(url);
  request.headers.emplace_back("Authorization", "apiKey " + key_);
  request.headers.emplace_back("Accept", "application/json");
  // Tells the transport that a key is aboard, for its rule that a credential goes only over https
  // or over plain http to this computer.
  request.carries_credential = true;
  return request;
}

QpuResult<Json> NativeTurns::get(std::string url) const {
  KIV_TRY(const transport::Response response, transport_->send(request(transport::Method::Get, std::move(url))));
  return json_ok(response);
}

QpuResult<Device> NativeTurns::device() {
  KIV_TRY(const Json record, get(endpoint_ + "/backends/" + backend_));
  KIV_TRY(const Json* qubits, field(record, "qubits"));
  std::uint64_t n = 0;  // 0 for anything but a whole number
  if (qubits->is_number_unsigned()) n = qubits->get<std::uint64_t>();
  // is_number_integer holds for unsigned numbers too, so both lines run for them. A value above
  // the signed range turns negative here and leaves n as the line above set it, for the limit
  // below to refuse. A double such as 11.0 passes neither test and n stays 0.
  if (qubits->is_number_integer() && qubits->get<std::int64_t>() > 0) n = static_cast<std::uint64_t>(qubits->get<std::int64_t>());
  // Must come before the cast to 16 bits below, where 65537 would turn into 1.
  if (n < 1 || n > kMostBackendQubits) return QpuError{QpuError::Unexpected{"qubits"}};
  Device device;
  // Any other backend keeps the provenance a new Device starts with, which the tests expect to be
  // Silicon.
  if (backend_ == kSimulator) {
    device.provenance = kiv_zuverur::zuverur_fabric::Simulator{"native-turns simulator, noise " + noise_.value_or("ideal")};
  }
  device.name = "native-turns:" + backend_;
  device.coupling = complete(static_cast<std::uint16_t>(n));
  device.basis = native::kGpiZz;
  return device;
}

QpuResult<Json> NativeTurns::body(const NativeProgram& program, std::uint64_t shots) const {
  // Checked before the gates, so even an empty program of another family is refused.
  if (program.basis != native::kGpiZz) return turns_configuration_error("this service runs gpi, gpi2 and zz");
  std::uint32_t width = 0;
  // Measured qubits count towards the width even when no gate touches them: a final_layout of 5
  // and 2 starts it at 6, and a gate on 7 then raises it to 8. With nothing measured and no gates
  // it is 0.
  for (const native::Place q : program.final_layout) width = std::max<std::uint32_t>(width, q + 1u);
  Json circuit = Json::array();
  for (const native::NativeGate& gate : program.gates) {
    auto written = circuit_gate(gate);
    if (!written) return turns_configuration_error(gate_debug(gate) + " is not one of this service's native gates");
    circuit.push_back(std::move(written->first));
    width = std::max(width, written->second);
  }
  // The dumped text keeps the order in which the keys are set here, and the tests compare that
  // text whole.
  Json body = Json::object();
  body["type"] = "ionq.circuit.v1";
  body["backend"] = backend_;
  body["shots"] = shots;
  body["settings"] = {{"error_mitigation", {{"debiasing", false}}}};
  body["input"] = {{"gateset", "native"}, {"qubits", width}, {"circuit", std::move(circuit)}};
  // A noise model set for any other backend is left out without an error.
  if (backend_ == kSimulator && noise_) body["noise"] = {{"model", *noise_}};
  return body;
}

QpuResult<std::string> NativeTurns::submit(const NativeProgram& program, std::uint64_t shots) {
  // A program that body refuses returns here, before anything is sent.
  KIV_TRY(const Json job, body(program, shots));
  transport::Request post = request(transport::Method::Post, endpoint_ + "/jobs");
  post.headers.insert(post.headers.begin(), {"Content-Type", "application/json"});
  post.body = kiv_zuverur::json::dump(job);
  KIV_TRY(const transport::Response response, transport_->send(post));
  KIV_TRY(const Json answer, json_ok(response));
  KIV_TRY(const std::string_view id, field_str(answer, "id"));
  // id is only a view, so the caller gets a copy that outlives the answer.
  return std::string(id);
}

QpuResult<JobStatus> NativeTurns::status(std::string_view id) {
  // Encoding keeps an id with a slash or question mark inside one path segment: a/b becomes a%2Fb.
  KIV_TRY(const Json record, get(endpoint_ + "/jobs/" + cloud_tasks::encode(id)));
  KIV_TRY(const std::string_view word, field_str(record, "status"));
  if (word == "ready" || word == "started" || word == "submitted") return JobStatus{JobStatus::Pending{}};
  if (word == "completed") return JobStatus{JobStatus::Done{}};
  // Every other word ends the job, and the word itself is passed on. The failure goes along as
  // JSON text, or as empty text when the record has none.
  const Json* failure = kiv_zuverur::json::member(record, "failure");
  return JobStatus{JobStatus::Ended{std::string(word), failure ? kiv_zuverur::json::dump(*failure) : ""}};
}

QpuResult<StatedCounts> NativeTurns::counts_stated(std::string_view id, const NativeProgram& program,
                                                   std::uint64_t shots, const std::optional<QubitNames>&) {
  const std::string job = endpoint_ + "/jobs/" + cloud_tasks::encode(id);
  KIV_TRY(const Json record, get(job));
  StatedCounts stated;
  // Energy is optional: a missing stats, a missing kwh or one that is not a number leaves
  // service_kwh unset and the counts still stand.
  if (const Json& kwh = kiv_zuverur::json::member_or_null(kiv_zuverur::json::member_or_null(record, "stats"), "kwh");
      kwh.is_number()) {
    stated.info.service_kwh = kwh.get<double>();
  }
  KIV_TRY(const Json probabilities, get(job + "/results/probabilities"));
  // items() walks an array as well, with its indexes as keys, so a list would otherwise be read as
  // outcomes 0, 1, 2 and so on.
  if (!probabilities.is_object()) return QpuError{QpuError::Unexpected{"probabilities is not a map"}};
  KIV_TRY(ProbabilityTable table, ProbabilityTable::over(program.qubits));
  for (const auto& [key, value] : probabilities.items()) {
    // Both "0" and "+0" are read as 0, and their probabilities add up in the table.
    const auto outcome = plus_decimal(key);
    if (!outcome) return turns_counts_error("outcome " + kiv_zuverur::text::quoted(key) + " is not a decimal integer");
    // The −1 stands for anything that is not a number, so the one check below refuses null, text
    // and negative values alike.
    const double probability = value.is_number() ? value.get<double>() : -1;
    if (!std::isfinite(probability) || probability < 0) {
      return turns_counts_error("probability of " + kiv_zuverur::text::quoted(key));
    }
    std::uint64_t index = 0;
    // Moves each measured qubit's bit to its classical bit. With final_layout holding just qubit
    // 1, outcome 2 (binary 10) gives index 1, while outcome 4 sets only an unmeasured qubit and
    // gives index 0. The limits of 64 keep both shifts within the width of the type.
    for (std::size_t bit = 0; bit < program.final_layout.size() && bit < 64; ++bit) {
      if ((*outcome >> (program.final_layout[bit] % 64)) & 1) index |= std::uint64_t{1} << bit;
    }
    // Adding 0.0 turns −0.0, which passes the check above, into plain zero. Outcomes that differ
    // only in unmeasured qubits meet at one index and are summed.
    table.add(index, probability + 0.0);
  }
  KIV_TRY(stated.counts, table.counts(shots));
  stated.source = CountsSource{CountsSource::Value::Probabilities};
  return stated;
}

QpuResult<Counts> NativeTurns::counts(std::string_view, const NativeProgram&) {
  return turns_counts_error("the results state probabilities, and counts from them need the job's shot count");
}

QpuResult<Details> NativeTurns::details() {
  KIV_TRY(const Device device, this->device());
  return Details::of("native-turns", device);
}

QpuResult<std::optional<Json>> NativeTurns::execution(const NativeProgram& program) {
  // The shot count of 1 is a filler, since the record lists only the three paths named below. A
  // program that body refuses gives no record, not an error.
  auto built = body(program, 1);
  if (!built.ok()) return std::optional<Json>{};
  return std::optional<Json>{kiv_zuverur::engine::provider::client_execution(
      *built, {"/input/gateset", "/settings/error_mitigation/debiasing", "/noise/model"}, std::nullopt,
      {"off", "default", "default", "default", "default"}, false,
      "debiasing is sent off and the program goes in the service's native gate set; the request sets nothing for "
      "twirling, decoupling, remapping or optimisation, so the service's defaults stand")};
}

}  // namespace kiv_zuverur_qpu::native_turns
