/*
 * Talks to an HTTP service that runs circuits of prx and cz: it reads the device, submits a
 * program, asks for the job's status and fetches its counts. Calls build a request with the token,
 * send it through exchange and pick the fields they need from the JSON answer. The shared state is
 * names_, which device() fills and name_of reads, so device() must have succeeded before a program
 * with gates or measurements can be turned into a body. Measurement keys tie the two ends
 * together: body writes "c" and the bit number, and counts_stated uses those keys to put outcome
 * characters back in bit order.
 */
#include "prx_circuits.hpp"

#include <algorithm>
#include <cmath>

#include "base/overloaded.hpp"
#include "cloud_signing.hpp"
#include "debug_form.hpp"
#include "engine/provider/execution.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::prx_circuits {

namespace native = kiv_zuverur::zuverur_toolchain::native;
using kiv_zuverur::json::member_or_null;

// Named rather than unnamed: the folder's files are compiled together in
// batches, and these short names would meet their namesakes there.
namespace prx_reading {

// The number of places must stay below this, because the total is cast to a 16-bit Place, where
// 65536 would become 0.
constexpr std::size_t kMostPlaces = 65536;
constexpr std::size_t kMostCountedBits = 26;
constexpr double kFullTurn = 6.283185307179586;
constexpr std::string_view kExecutionNote =
    "this client sends only circuits and shots: it sets nothing, so every step is the service's default, whatever "
    "that is";

QpuError answer_error(std::string text) { return QpuError{QpuError::Unexpected{std::move(text)}}; }
QpuError configuration(std::string text) { return QpuError{QpuError::Configuration{std::move(text)}}; }
QpuError counts_error(std::string text) { return QpuError{QpuError::Counts{std::move(text)}}; }

// Lenient on purpose of its callers' own checks: a value that is not a list gives no texts, and
// entries that are not strings are dropped. Callers test the resulting size.
std::vector<std::string> texts_of(const Json& list) {
  std::vector<std::string> texts;
  if (!list.is_array()) return texts;
  for (const Json& entry : list) {
    if (entry.is_string()) texts.push_back(entry.get<std::string>());
  }
  return texts;
}

// A turn m/2^k as radians: up to half a turn in [0, π], above it negative.
double radians_of(native::Dyadic turn) {
  // Also keeps k - 1 below from going under zero in the shift.
  if (turn.k == 0) return 0.0;
  const double whole = std::ldexp(1.0, turn.k);
  // Taking off a whole turn gives the negative angle: [3, 2] is (3 − 4)/4 of a turn, or −π/2. The
  // comparison is strict, so exactly half a turn, [1, 1], stays at +π.
  const double s = turn.m > (std::uint64_t{1} << (turn.k - 1)) ? whole : 0.0;
  return ((static_cast<double>(turn.m) - s) / whole) * kFullTurn;
}

// The bit a measurement key "c" and a whole decimal names (an optional "+"
// before the digits), when it is below `bits`.
std::optional<std::size_t> key_bit(std::string_view key, std::size_t bits) {
  if (!key.starts_with('c')) return std::nullopt;
  key.remove_prefix(1);
  if (key.starts_with('+')) key.remove_prefix(1);
  // A bare "c" or "c+" has no digits and names no bit.
  if (key.empty()) return std::nullopt;
  std::size_t value = 0;
  // Leading zeros are accepted, so "c01" names bit 1. Once the value is clamped to `bits`, further
  // digits cannot bring it back into range: with 2 bits, "c99" goes 9 → 2 → 29 → 2 and is refused.
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value >= bits) value = bits;  // too large already; stays out of range without overflowing
  }
  if (value >= bits) return std::nullopt;
  return value;
}

}  // namespace prx_reading

// Collects the two-name loci of all the gate's implementations as place numbers, where a place is
// the name's index in `places`. The order within a locus is kept: with places A, B the locus [B,
// A] gives (1, 0). A pair listed by two implementations appears twice.
std::vector<native::PlacePair> locus_pairs(const Json& gate, const std::vector<std::string>& places) {
  std::vector<native::PlacePair> pairs;
  const Json& implementations = member_or_null(gate, "implementations");
  if (!implementations.is_object()) return pairs;
  const auto index = [&](const std::string& name) -> std::optional<native::Place> {
    const auto found = std::find(places.begin(), places.end(), name);
    if (found == places.end()) return std::nullopt;
    return static_cast<native::Place>(found - places.begin());
  };
  for (const auto& [name, implementation] : implementations.items()) {
    const Json& loci = member_or_null(implementation, "loci");
    if (!loci.is_array()) continue;
    for (const Json& locus : loci) {
      const std::vector<std::string> names = prx_reading::texts_of(locus);
      if (names.size() != 2) continue;
      const auto a = index(names[0]);
      const auto b = index(names[1]);
      // A locus with a name that is not in `places` is passed over and does not fail the read.
      if (a && b) pairs.emplace_back(*a, *b);
    }
  }
  return pairs;
}

transport::Request PrxCircuits::request(transport::Method method, std::string url,
                                        std::optional<std::string> body) const {
  // The body is copied rather than moved, because the next line still tests it.
  transport::Request out{method, std::move(url), {}, body, true};
  if (body) out = std::move(out).header("Content-Type", "application/json; charset=UTF-8");
  return std::move(out).header("Authorization", "Bearer " + token_).header("Accept", "application/json");
}

QpuResult<Json> PrxCircuits::exchange(const transport::Request& request) const {
  KIV_TRY(transport::Response response, transport_->send(request));
  return json_ok(response);
}

// names_ holds nothing until device() has succeeded, so an early call ends in this configuration
// error and not in an index past the end.
QpuResult<std::string> PrxCircuits::name_of(std::uint16_t place) const {
  if (place >= names_.size()) {
    return prx_reading::configuration("physical qubit " + std::to_string(place) +
                                      " has no name; read the device first");
  }
  return names_[place];
}

// Reads the architecture, numbers its places, builds the coupling and only then stores the names.
QpuResult<Device> PrxCircuits::device() {
  KIV_TRY(Json answer,
          exchange(request(transport::Method::Get,
                           endpoint_ + "/calibration-sets/" + qc_ + "/default/dynamic-quantum-architecture",
                           std::nullopt)));
  KIV_TRY(const Json* qubits, field(answer, "qubits"));
  if (!qubits->is_array()) return prx_reading::answer_error("qubits is not a list");
  std::vector<std::string> places = prx_reading::texts_of(*qubits);
  const std::vector<std::string> resonators = prx_reading::texts_of(member_or_null(answer, "computational_resonators"));
  const std::size_t nq = places.size();
  const std::size_t nr = resonators.size();
  if (nq == 0 || nq + nr >= prx_reading::kMostPlaces) {
    return prx_reading::answer_error(std::to_string(nq) + " qubits and " + std::to_string(nr) + " resonators");
  }
  // Qubits take places 0 to nq − 1 and resonators follow. With two qubits and one resonator, the
  // resonator is place 2. The split at nq below relies on this order.
  places.insert(places.end(), resonators.begin(), resonators.end());

  KIV_TRY(const Json* gates, field(answer, "gates"));
  // All three gates must be listed, though only the cz loci go into the coupling; body() writes a
  // measure for each bit. The object test comes first in the condition, ahead of contains.
  for (const std::string_view gate : {"prx", "cz", "measure"}) {
    if (!gates->is_object() || !gates->contains(std::string(gate))) {
      return prx_reading::answer_error(qc_ + " has no `" + std::string(gate) + "` gate");
    }
  }
  const std::vector<native::PlacePair> cz = locus_pairs(gates->at("cz"), places);
  const auto total = static_cast<native::Place>(places.size());
  // A lambda, so that either factory can initialise the one result without a default-constructed
  // coupling first.
  auto coupling = [&] {
    if (nr == 0) return Coupling::create(total, cz);
    std::vector<native::Place> resonator_places;
    for (std::size_t r = nq; r < places.size(); ++r) resonator_places.push_back(static_cast<native::Place>(r));
    std::vector<native::PlacePair> moves;
    // move is not among the required gates, so a missing entry simply gives no pairs. Pairs are
    // kept when the qubit comes first and the resonator second; other orders and kinds are
    // dropped.
    for (const auto& [q, r] : locus_pairs(member_or_null(*gates, "move"), places)) {
      if (q < nq && r >= nq) moves.emplace_back(q, r);
    }
    return Coupling::with_resonators(total, cz, resonator_places, moves);
  }();
  if (!coupling.ok()) return QpuError{QpuError::Compile{std::move(coupling).error()}};

  // Stored after the last check that can fail, so a failed read leaves the earlier names in place.
  // `places` is moved from here and must not be used below.
  names_ = std::move(places);
  Provenance provenance = kiv_zuverur::zuverur_fabric::Silicon{};
  // The ":mock" ending of the configured name is what marks the device as a simulator; any other
  // name is reported as silicon.
  if (qc_.ends_with(":mock")) provenance = kiv_zuverur::zuverur_fabric::Simulator{"prx-circuits " + qc_};
  return Device{
      .provenance = std::move(provenance),
      .name = "prx-circuits:" + qc_,
      .coupling = std::move(coupling).value(),
      .basis = native::kPrxCz,
  };
}

// Builds the job without sending anything; submit and execution share it, so the details reported
// describe the same circuit form that is sent.
QpuResult<Json> PrxCircuits::body(const NativeProgram& program, std::uint64_t shots) const {
  if (program.basis != native::kPrxCz) return prx_reading::configuration("this service runs prx and cz");
  Json instructions = Json::array();
  // Appends one instruction after turning its places into names. If a place has no name, the error
  // returns before anything is appended.
  const auto instruction = [&](std::string_view name, std::vector<native::Place> locus, Json args) -> QpuResult<Unit> {
    Json names = Json::array();
    for (const native::Place place : locus) {
      KIV_TRY(std::string named, name_of(place));
      names.push_back(std::move(named));
    }
    instructions.push_back(Json{{"name", name}, {"locus", std::move(names)}, {"args", std::move(args)}});
    return Unit{};
  };
  for (const native::NativeGate& gate : program.gates) {
    // std::visit needs one return type, so all branches give a QpuResult<Unit>. The generic branch
    // refuses a gate outside the service's three even when the program's basis says prxcz.
    QpuResult<Unit> added = std::visit(
        Overloaded{
            [&](const native::Prx& g) {
              return instruction(
                  "prx", {g.q},
                  Json{{"angle", prx_reading::radians_of(g.theta)}, {"phase", prx_reading::radians_of(g.phi)}});
            },
            [&](const native::Cz& g) {
              return instruction("cz", {g.a, g.b}, Json::object());
            },
            [&](const native::Move& g) {
              return instruction("move", {g.q, g.r}, Json::object());
            },
            [&](const auto&) -> QpuResult<Unit> {
              return prx_reading::configuration(debug_form(gate) + " is not one of this service's instructions");
            },
        },
        gate);
    if (!added.ok()) return std::move(added).error();
  }
  // Measurements follow all gates. A final layout of {5, 3} measures place 5 under key "c0" and
  // place 3 under "c1", and counts_stated looks for exactly these keys.
  for (std::size_t bit = 0; bit < program.final_layout.size(); ++bit) {
    KIV_CHECK(instruction("measure", {program.final_layout[bit]}, Json{{"key", "c" + std::to_string(bit)}}));
  }
  Json circuit = Json{{"name", "kiv"}, {"instructions", std::move(instructions)}};
  return Json{{"circuits", Json::array({std::move(circuit)})}, {"shots", shots}};
}

QpuResult<std::string> PrxCircuits::submit(const NativeProgram& program, std::uint64_t shots) {
  KIV_TRY(Json job, body(program, shots));
  KIV_TRY(Json answer, exchange(request(transport::Method::Post, endpoint_ + "/jobs/" + qc_ + "/circuit",
                                        kiv_zuverur::json::dump(job))));
  KIV_TRY(std::string_view id, field_str(answer, "id"));
  // Copied into a string of its own, since a string_view does not own its characters and the
  // answer it was read from ends with this call.
  return std::string(id);
}

QpuResult<JobStatus> PrxCircuits::status(std::string_view id) {
  KIV_TRY(Json answer,
          exchange(request(transport::Method::Get, endpoint_ + "/jobs/" + cloud_tasks::encode(id), std::nullopt)));
  KIV_TRY(std::string_view word, field_str(answer, "status"));
  if (word == "completed") return JobStatus{JobStatus::Done{}};
  // Both words end the job, and the word itself is passed on together with the service's errors as
  // JSON text, or an empty text if there are none.
  if (word == "failed" || word == "cancelled") {
    const Json* errors = kiv_zuverur::json::member(answer, "errors");
    return JobStatus{JobStatus::Ended{std::string(word), errors == nullptr ? "" : kiv_zuverur::json::dump(*errors)}};
  }
  // Any other word counts as still pending, so a status not named above keeps a caller waiting
  // instead of failing the job.
  return JobStatus{JobStatus::Pending{}};
}

QpuResult<StatedCounts> PrxCircuits::counts_stated(std::string_view id, const NativeProgram& program, std::uint64_t,
                                                   const std::optional<QubitNames>&) {
  // Asks for the answer without compression. The id is encoded because it becomes part of the
  // path.
  const transport::Request asked =
      request(transport::Method::Get, endpoint_ + "/jobs/" + cloud_tasks::encode(id) + "/artifacts/measurement_counts",
              std::nullopt)
          .header("Accept-Encoding", "identity");
  KIV_TRY(Json answer, exchange(asked));
  if (!answer.is_array() || answer.empty()) return prx_reading::answer_error("no circuit's counts");
  // body sends a single circuit per job, so the first entry is the one to read.
  const Json& circuit = answer.front();

  KIV_TRY(const Json* listed_keys, field(circuit, "measurement_keys"));
  const std::vector<std::string> keys = prx_reading::texts_of(*listed_keys);
  const std::size_t bits = program.qubits;
  // position[bit] is the index of that bit's character in an outcome. Keys may come in any order:
  // ["c1", "c0"] gives position[0] = 1 and position[1] = 0.
  std::vector<std::optional<std::size_t>> position(bits);
  for (std::size_t j = 0; j < keys.size(); ++j) {
    if (const auto bit = prx_reading::key_bit(keys[j], bits)) position[*bit] = j;
  }
  const bool every_bit = std::all_of(position.begin(), position.end(), [](const auto& p) { return p.has_value(); });
  // The two tests together make keys and bits match one to one: a key names at most one bit, all
  // bits are found, and there are no keys left over for a repeat or a stranger.
  if (!every_bit || keys.size() != bits) {
    return prx_reading::answer_error("measurement keys " + debug_form(keys) + " for " + std::to_string(bits) +
                                     " classical bits");
  }
  if (bits > prx_reading::kMostCountedBits) {
    return prx_reading::counts_error(std::to_string(bits) + " bits; counts over at most " +
                                     std::to_string(prx_reading::kMostCountedBits) + " are read");
  }

  KIV_TRY(const Json* listed, field(circuit, "counts"));
  if (!listed->is_object()) return prx_reading::answer_error("counts is not a map");
  Counts counts;
  for (const auto& [outcome, count] : listed->items()) {
    // The length check also keeps the indexing below in range, since the positions are all less
    // than `bits`.
    const bool bit_string = outcome.size() == bits &&
                            std::all_of(outcome.begin(), outcome.end(), [](char c) { return c == '0' || c == '1'; });
    if (!bit_string) {
      return prx_reading::counts_error("outcome " + kiv_zuverur::text::quoted(outcome) + " for " +
                                       std::to_string(bits) + " bits");
    }
    // Negative and fractional counts are refused here, before get could convert them.
    if (!count.is_number_unsigned()) return prx_reading::counts_error("count of " + kiv_zuverur::text::quoted(outcome));
    std::uint64_t index = 0;
    for (std::size_t bit = 0; bit < bits; ++bit) {
      // Bit b of the index comes from the character at position[b]. With keys ["c1", "c0"],
      // outcome "10" sets bit 1 and leaves bit 0 clear, so its index is 2.
      if (outcome[*position[bit]] == '1') index |= std::uint64_t{1} << bit;
    }
    // Zero counts are skipped before counts[index] is touched, because that access would create an
    // entry.
    if (const auto n = count.get<std::uint64_t>(); n > 0) counts[index] += n;
  }
  return StatedCounts{JobInfo{}, std::move(counts), std::nullopt, CountsSource{CountsSource::Value::VendorCounts}};
}

QpuResult<Counts> PrxCircuits::counts(std::string_view id, const NativeProgram& program) {
  // The 0 and the nullopt go to parameters that counts_stated leaves unnamed, so they cannot
  // affect the counts.
  KIV_TRY(StatedCounts stated, counts_stated(id, program, 0, std::nullopt));
  return std::move(stated.counts);
}

QpuResult<Details> PrxCircuits::details() {
  // Reads the device anew on each call, which also refreshes names_.
  KIV_TRY(Device read, device());
  return Details::of("prx-circuits", read);
}

QpuResult<std::optional<Json>> PrxCircuits::execution(const NativeProgram& program) {
  // Builds the body for one shot just to describe it; nothing is sent. A program that cannot be
  // written as a body gives an empty optional, not an error.
  auto sent = body(program, 1);
  if (!sent.ok()) return std::optional<Json>{};
  return std::optional<Json>{kiv_zuverur::engine::provider::client_execution(
      sent.value(), {}, std::nullopt, {"default", "default", "default", "default", "default"}, false,
      prx_reading::kExecutionNote)};
}

QpuResult<std::optional<QubitNames>> PrxCircuits::qubit_names(const NativeProgram& program) {
  QubitNames names;
  for (const std::uint16_t qubit : program_qubits(program)) {
    // One qubit without a name fails the whole call, so a caller does not get a partial map.
    KIV_TRY(std::string name, name_of(qubit));
    names.emplace(qubit, std::move(name));
  }
  return std::optional<QubitNames>{std::move(names)};
}

}  // namespace kiv_zuverur_qpu::prx_circuits
