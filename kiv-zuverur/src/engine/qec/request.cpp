#include "engine/qec/request.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "engine/members.hpp"
#include "engine/refusal.hpp"
#include "engine/targets/importer.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::qec {

namespace {

using Json = nlohmann::ordered_json;
using members::Fate;
using members::Member;
using members::Shape;
using members::Table;

Error request_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J009")}; }

const Json& null_value() {
  static const Json kNull;
  return kNull;
}

// Where a member's value stands: the member's name, its path as notes and
// refusals name it, and its value (none when the member is absent).
struct Given {
  std::string_view name;
  std::string path;
  const Json* value = nullptr;

  // The value, null when absent: to most readers a member given as null
  // reads as one left out.
  const Json& or_null() const { return value != nullptr ? *value : null_value(); }
};

// A member of a form with the reader that fills its part of the record `R`;
// a member passed over has none.
template <class R>
struct Field {
  Member member;
  Status (*read)(const Given& given, R& record) = nullptr;
};

// The members of a form's fields, for the table it is checked against. A
// member the form reads with no reader, or one passed over that has one,
// stops the build: no member the table admits runs unread.
template <class R, std::size_t N>
constexpr std::array<Member, N> members_of(const Field<R> (&fields)[N]) {
  std::array<Member, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if ((fields[i].member.fate == Fate::Read) != (fields[i].read != nullptr)) {
      throw "a member the form reads has no reader, or one passed over has one";
    }
    out[i] = fields[i].member;
  }
  return out;
}

// Each field's reader given its member of `object` (every member absent when
// it is no object), in the order of the form, `prefix` naming where the
// object stands; the first refusal ends the reading.
template <class R>
Status fill(const Json& object, std::span<const Field<R>> fields, R& record, std::string_view prefix = {}) {
  for (const Field<R>& field : fields) {
    if (field.read == nullptr) continue;
    const Given given{field.member.name, std::string(prefix) + std::string(field.member.name),
                      json::member(object, field.member.name)};
    KIV_CHECK(field.read(given, record));
  }
  return success();
}

// A whole number of 0 or more however written, or `fallback`, a value of
// another kind noted in `notes` with `instead`.
std::uint64_t whole_or(const Given& given, std::uint64_t fallback, std::string_view instead, Notes& notes) {
  return whole_or_note(given.or_null(), given.path, instead, notes).value_or(fallback);
}

// A string, or `fallback`, a value of another kind noted.
std::string word_or(const Given& given, std::string_view fallback, std::string_view instead, Notes& notes) {
  return std::string(word_or_note(given.or_null(), given.path, instead, notes).value_or(fallback));
}

IndexList read_indices(const Given& given) {
  IndexList list;
  list.name = given.path;
  const Json& value = given.or_null();
  list.listed = value.is_array();
  if (!list.listed) return list;
  for (const Json& entry : value) {
    const std::optional<std::uint64_t> index = json::whole_count(entry);
    if (!index) {
      list.whole = false;
      break;
    }
    list.entries.push_back(*index);
  }
  return list;
}

std::optional<IndexList> indices_if_given(const Given& given) {
  if (given.or_null().is_null()) return std::nullopt;
  return read_indices(given);
}

// ---- A window decoder's options.

// A window's count of rounds: a whole number of 0 or more, held to 32 bits.
void read_window_rounds(const Given& given, std::uint32_t& into, std::string_view instead, Notes& notes) {
  if (const auto v = whole_or_note(given.or_null(), given.path, instead, notes)) {
    into = static_cast<std::uint32_t>(held_or_note(*v, given.or_null(), given.path, 0, UINT32_MAX, notes));
  }
}

constexpr Field<WindowOptions> kWindowFields[] = {
    {{"commit"},
     [](const Given& given, WindowOptions& window) -> Status {
       read_window_rounds(given, window.commit, "2 used", window.notes);
       return success();
     }},
    {{"buffer"},
     [](const Given& given, WindowOptions& window) -> Status {
       read_window_rounds(given, window.buffer, "3 used", window.notes);
       return success();
     }},
    {{"budget_ns"},
     [](const Given& given, WindowOptions& window) -> Status {
       window.budget_ns = whole_or(given, window.budget_ns, "1000 used", window.notes);
       return success();
     }},
};
constexpr auto kWindowMembers = members_of(kWindowFields);
constexpr Table kWindowForm{"a window decoder's options", kWindowMembers};

// A value past a 32-bit option's range is held at its largest value, and
// said: a commit or buffer longer than any experiment still means one window
// over all of it, where keeping the low bits would turn 2^32 + 1 into a
// one-round window nobody asked for. A window that is no object leaves every
// default, said.
WindowOptions window_at(const Given& given) {
  WindowOptions window;
  const Json& value = given.or_null();
  if (value.is_null()) return window;
  if (!value.is_object()) {
    window.notes.push_back(
        passed_over(given.path, value, "is not an object", "commit 2, buffer 3 and budget_ns 1000 used"));
    return window;
  }
  (void)fill(value, std::span<const Field<WindowOptions>>(kWindowFields), window, given.path + ".");
  return window;
}

// ---- A memory experiment.

constexpr Field<MemoryExperiment> kMemoryFields[] = {
    {{"distance"},
     [](const Given& given, MemoryExperiment& memory) -> Status {
       memory.distance = whole_or(given, 3, "3 used", memory.notes);
       return success();
     }},
    {{"rounds"},
     [](const Given& given, MemoryExperiment& memory) -> Status {
       memory.rounds = whole_or(given, memory.distance, "the distance used", memory.notes);
       return success();
     }},
    {{"p"},
     [](const Given& given, MemoryExperiment& memory) -> Status {
       const Json& rate = given.or_null();
       if (!rate.is_null() && !rate.is_number()) {
         memory.notes.push_back(passed_over(given.path, rate, "is not a number", "0.001 used"));
       }
       memory.p = rate.is_number() ? rate.get<double>() : 0.001;
       return success();
     }},
};
constexpr auto kMemoryMembers = members_of(kMemoryFields);
constexpr Table kMemoryForm{"a memory experiment", kMemoryMembers};

// ---- A code's description: its family, and its size, the first given of
// "distance", "size" and "n" (a later one is not looked at, and is said).

struct Description {
  CodeNaming naming;
  bool sized = false;
};

Status read_family(const Given& given, Description& description) {
  const Json& family = given.or_null();
  if (!family.is_string()) {
    return request_refusal("a code is a name like \"surface:5\" or {\"family\", \"distance\" | \"size\" | \"n\"}");
  }
  description.naming.word = targets::importer::lower_ascii(family.get_ref<const std::string&>());
  return success();
}

Status read_size(const Given& given, Description& description) {
  if (given.value == nullptr || description.sized) return success();
  description.sized = true;
  description.naming.size = json::whole_count(*given.value);
  if (!description.naming.size) return request_refusal("a code's size is a whole number");
  return success();
}

constexpr Field<Description> kCodeFields[] = {
    {{"family"}, read_family}, {{"distance"}, read_size}, {{"size"}, read_size}, {{"n"}, read_size}};
constexpr auto kCodeMembers = members_of(kCodeFields);
constexpr Table kCodeForm{"a code's description", kCodeMembers};
constexpr Field<Description> kCodeByDistanceFields[] = {
    {{"family"}, read_family},
    {{"distance"}, read_size},
    {{"size", {}, Fate::PassedOver, "the code's size is read from distance"}},
    {{"n", {}, Fate::PassedOver, "the code's size is read from distance"}}};
constexpr auto kCodeByDistanceMembers = members_of(kCodeByDistanceFields);
constexpr Table kCodeFormByDistance{"a code's description", kCodeByDistanceMembers};
constexpr Field<Description> kCodeBySizeFields[] = {{{"family"}, read_family},
                                                    {{"distance"}, read_size},
                                                    {{"size"}, read_size},
                                                    {{"n", {}, Fate::PassedOver, "the code's size is read from size"}}};
constexpr auto kCodeBySizeMembers = members_of(kCodeBySizeFields);
constexpr Table kCodeFormBySize{"a code's description", kCodeBySizeMembers};

const Table* code_form(const Json& code) {
  if (!json::member_or_null(code, kCodeFields[1].member.name).is_null()) return &kCodeFormByDistance;
  if (!json::member_or_null(code, kCodeFields[2].member.name).is_null()) return &kCodeFormBySize;
  return &kCodeForm;
}

const char* const kNeitherNameNorObject =
    "give \"code\": a name like \"surface:5\", \"toric:4\", \"steane\", \"color:7\", \"bb:144\" or \"gross\"";

// ---- A threshold sweep.

constexpr std::uint64_t kMostRounds = 50;

Status read_distances(const Given& given, SweepRequest& sweep) {
  const Json& value = given.or_null();
  if (value.is_null()) {
    sweep.settings.distances = {3, 5, 7};
    return success();
  }
  const std::string quoted = "\"" + given.path + "\"";
  if (!value.is_array()) return request_refusal(quoted + " is a list");
  for (const Json& entry : value) {
    const std::optional<std::uint64_t> d = json::whole_count(entry);
    if (!d) return request_refusal(quoted + " holds whole numbers");
    sweep.settings.distances.push_back(*d);
  }
  return success();
}

// The rates' default follows the family, read before them.
Status read_rates(const Given& given, SweepRequest& sweep) {
  const Json& value = given.or_null();
  if (value.is_null()) {
    sweep.settings.rates = sweep.settings.family == "surface" ? std::vector<double>{0.002, 0.004, 0.006}
                                                              : std::vector<double>{0.02, 0.05, 0.08};
    return success();
  }
  const std::string quoted = "\"" + given.path + "\"";
  if (!value.is_array()) return request_refusal(quoted + " is a list");
  for (const Json& entry : value) {
    if (!entry.is_number()) return request_refusal(quoted + " holds rates from 0 to 0.5");
    const double p = entry.get<double>();
    if (!(p >= 0.0 && p <= 0.5)) return request_refusal(quoted + " holds rates from 0 to 0.5");
    sweep.settings.rates.push_back(p);
  }
  return success();
}

Status read_sweep_family(const Given& given, SweepRequest& sweep) {
  sweep.settings.family = word_or(given, "surface", "surface used", sweep.settings.notes);
  return success();
}

Status read_sweep_shots(const Given& given, SweepRequest& sweep) {
  sweep.settings.shots = whole_or(given, 10000, "10000 used", sweep.settings.notes);
  return success();
}

Status read_sweep_seed(const Given& given, SweepRequest& sweep) {
  sweep.settings.seed = whole_or(given, 1, "1 used", sweep.settings.notes);
  return success();
}

Status read_sweep_window(const Given& given, SweepRequest& sweep) {
  sweep.window = window_at(given);
  return success();
}

Status read_sweep_decoder(const Given& given, SweepRequest& sweep) {
  sweep.decoder = word_or(given, "matching", "matching used", sweep.circuit_notes);
  return success();
}

// "rounds" as asked, once for every distance: none (each distance's own)
// when it is absent or read past; 0 runs one round and more than 50 run 50,
// each said.
Status read_sweep_rounds(const Given& given, SweepRequest& sweep) {
  const std::optional<std::uint64_t> asked =
      whole_or_note(given.or_null(), given.path, "the distance used", sweep.circuit_notes);
  if (asked) {
    sweep.rounds = static_cast<std::uint32_t>(
        held_or_note(*asked, given.or_null(), given.path, 1, kMostRounds, sweep.circuit_notes));
  }
  return success();
}

// Only the window decoder reads "window"; beside another it is passed over.
constexpr std::string_view kWindowUnread = "only the window decoder reads it";

// A sweep at circuit level, its decoder the window decoder or another.
constexpr Field<SweepRequest> kCircuitSweepFields[] = {{{"family"}, read_sweep_family},
                                                       {{"distances"}, read_distances},
                                                       {{"p"}, read_rates},
                                                       {{"shots"}, read_sweep_shots},
                                                       {{"seed"}, read_sweep_seed},
                                                       {{"decoder"}, read_sweep_decoder},
                                                       {{"rounds"}, read_sweep_rounds},
                                                       {{"window", {&kWindowForm}}, read_sweep_window}};
constexpr auto kCircuitSweepMembers = members_of(kCircuitSweepFields);
constexpr Table kCircuitSweep{"a threshold sweep", kCircuitSweepMembers};
constexpr Field<SweepRequest> kCircuitSweepUnwindowedFields[] = {{{"family"}, read_sweep_family},
                                                                 {{"distances"}, read_distances},
                                                                 {{"p"}, read_rates},
                                                                 {{"shots"}, read_sweep_shots},
                                                                 {{"seed"}, read_sweep_seed},
                                                                 {{"decoder"}, read_sweep_decoder},
                                                                 {{"rounds"}, read_sweep_rounds},
                                                                 {{"window", {}, Fate::PassedOver, kWindowUnread}}};
constexpr auto kCircuitSweepUnwindowedMembers = members_of(kCircuitSweepUnwindowedFields);
constexpr Table kCircuitSweepUnwindowed{"a threshold sweep", kCircuitSweepUnwindowedMembers};
// A sweep at code capacity decodes each code with its own decoder, with
// perfect syndromes: it has no circuit decoder and no rounds.
constexpr std::string_view kCapacityDecodes =
    "a code-capacity sweep decodes with union-find, or the colour decoder for color";
constexpr Field<SweepRequest> kCapacitySweepFields[] = {
    {{"family"}, read_sweep_family},
    {{"distances"}, read_distances},
    {{"p"}, read_rates},
    {{"shots"}, read_sweep_shots},
    {{"seed"}, read_sweep_seed},
    {{"decoder", {}, Fate::PassedOver, kCapacityDecodes}},
    {{"rounds", {}, Fate::PassedOver, "a code-capacity sweep measures its syndromes once, perfectly"}},
    {{"window", {}, Fate::PassedOver, kCapacityDecodes}}};
constexpr auto kCapacitySweepMembers = members_of(kCapacitySweepFields);
constexpr Table kCapacitySweep{"a threshold sweep", kCapacitySweepMembers};

bool capacity_family(std::string_view family) {
  return family == "color" || family == "toric" || family == "surface_capacity";
}

// Whether a request names the window decoder, which decides whether its
// "window" is read.
bool names_window(const Json& request, std::string_view decoder) {
  return json::string_member(request, decoder) == "window";
}

// The family decides the sweep's level: "surface", or one that is not a
// string (which runs as "surface"), at circuit level.
std::span<const Field<SweepRequest>> sweep_fields(const Json& request) {
  const auto family = json::string_member(request, kCapacitySweepFields[0].member.name);
  if (family && capacity_family(*family)) return kCapacitySweepFields;
  return names_window(request, kCircuitSweepFields[5].member.name) ? std::span(kCircuitSweepFields)
                                                                   : std::span(kCircuitSweepUnwindowedFields);
}

const Table* sweep_table(const Json& request) {
  const std::span<const Field<SweepRequest>> fields = sweep_fields(request);
  if (fields.data() == kCapacitySweepFields) return &kCapacitySweep;
  return fields.data() == kCircuitSweepFields ? &kCircuitSweep : &kCircuitSweepUnwindowed;
}

// The settings read, then the point and shot counts checked, then the
// family.
Result<SweepRequest> read_sweep(const Json& request) {
  SweepRequest sweep;
  KIV_CHECK(fill(request, sweep_fields(request), sweep));
  sweep::Settings& settings = sweep.settings;
  std::uint64_t points = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(settings.distances.size()),
                             static_cast<std::uint64_t>(settings.rates.size()), &points)) {
    points = UINT64_MAX;
  }
  if (points < 1 || points > sweep::kMostPoints) {
    return request_refusal(std::to_string(points) + " points; a threshold measures 1 to " +
                           std::to_string(sweep::kMostPoints));
  }
  std::uint64_t total = 0;
  if (settings.shots < 1 || __builtin_mul_overflow(settings.shots, points, &total) || total > sweep::kMostShots) {
    return request_refusal(std::to_string(settings.shots) + " shots at each of " + std::to_string(points) +
                           " points; at most " + std::to_string(sweep::kMostShots) + " in all");
  }
  if (settings.family == "surface") return sweep;
  if (capacity_family(settings.family)) {
    settings.circuit_level = false;
    return sweep;
  }
  return request_refusal("threshold family " + settings.family +
                         ": surface (circuit level), or color, toric or surface_capacity (code capacity)");
}

// ---- A decoding on a code.

// The decoding read, with what each member's reading passed over kept apart
// until the decoder that runs is known.
struct CodeReading {
  CodeDecode decode;
  Notes decoder_notes;
  Notes max_weight_notes;
  Notes seed_notes;
  Notes beside;  // members given that the decoder does not read
};

// The code is read first: the decoder's default and the search's heaviest
// error follow it.
Status read_decoded_code(const Given& given, CodeReading& reading) {
  KIV_TRY(reading.decode.code, read_code(given.or_null()));
  return success();
}

// A member one decoder alone reads, given beside another, is said, not run
// as if it counted.
void note_beside(const Given& given, const CodeReading& reading, std::string_view reader, Notes& beside) {
  if (given.or_null().is_null() || reading.decode.decoder == reader) return;
  beside.push_back(given.path + ": only the " + std::string(reader) + " decoder reads it; passed over");
}

// The heaviest error the "search" decoder looks for, whatever is asked.
constexpr std::uint64_t kMostSearchWeight = 8;

constexpr std::string_view kOnACode = "a decode on a code reads no circuit input";
constexpr Field<CodeReading> kCodeDecodeFields[] = {
    {{"code", {.pick = code_form}}, read_decoded_code},
    {{"decoder"},
     [](const Given& given, CodeReading& reading) -> Status {
       const std::string_view own = reading.decode.code.own_decoder();
       reading.decode.decoder = word_or(given, own, std::string(own) + " used", reading.decoder_notes);
       return success();
     }},
    {{"error"},
     [](const Given& given, CodeReading& reading) -> Status {
       reading.decode.error = indices_if_given(given);
       return success();
     }},
    {{"syndrome"},
     [](const Given& given, CodeReading& reading) -> Status {
       reading.decode.syndrome = indices_if_given(given);
       return success();
     }},
    {{"max_weight"},
     [](const Given& given, CodeReading& reading) -> Status {
       const std::uint64_t nominal = reading.decode.code.nominal_distance;
       const std::uint64_t fallback = std::min(nominal == 0 ? 0 : (nominal - 1) / 2, kMostSearchWeight);
       Notes& notes = reading.max_weight_notes;
       const std::optional<std::uint64_t> asked =
           whole_or_note(given.or_null(), given.path, std::to_string(fallback) + " used", notes);
       reading.decode.max_weight =
           asked ? held_or_note(*asked, given.or_null(), given.path, 0, kMostSearchWeight, notes) : fallback;
       note_beside(given, reading, "search", reading.beside);
       return success();
     }},
    {{"seed"},
     [](const Given& given, CodeReading& reading) -> Status {
       reading.decode.seed = whole_or(given, 1, "1 used", reading.seed_notes);
       note_beside(given, reading, "relay_bp", reading.beside);
       return success();
     }},
    {{"memory", {}, Fate::PassedOver, kOnACode}},
    {{"circuit", {}, Fate::PassedOver, kOnACode}},
    {{"model", {}, Fate::PassedOver, kOnACode}},
    {{"detectors", {}, Fate::PassedOver, kOnACode}},
    {{"shots", {}, Fate::PassedOver, kOnACode}},
    {{"window", {}, Fate::PassedOver, kOnACode}}};
constexpr auto kCodeDecodeMembers = members_of(kCodeDecodeFields);
constexpr Table kCodeDecode{"a decode on a code", kCodeDecodeMembers};

// ---- A decoding on a memory experiment, a circuit or a model.

constexpr std::uint64_t kMostDecodeShots = 2000000;

const char* const kNoDecodeInput =
    "give \"code\" (with \"syndrome\" or \"error\"), or \"memory\", \"circuit\" or \"model\" (with "
    "\"detectors\" or \"shots\")";

// The decoding read, with the inputs as given, in the order memory,
// circuit, model, while the request is at hand.
struct CircuitReading {
  CircuitDecode decode;
  struct Input {
    std::string_view name;
    const Json* value = nullptr;
  };
  std::array<Input, 3> inputs;
};

// "memory": true, or any other value that is not an object, takes every
// default, as does a member of another type; all but true are said (7
// might have meant a distance).
Status read_memory(const Given& given, CircuitReading& reading) {
  reading.inputs[0] = {given.name, given.value};
  const Json& memory = given.or_null();
  if (memory.is_null()) return success();
  MemoryExperiment& experiment = reading.decode.memory;
  if (!memory.is_object() && memory != Json(true)) {
    experiment.notes.push_back(
        passed_over(given.path, memory, "is not an object", "distance 3, 3 rounds and p 0.001 used"));
  }
  return fill(memory, std::span<const Field<MemoryExperiment>>(kMemoryFields), experiment, given.path + ".");
}

Status read_circuit(const Given& given, CircuitReading& reading) {
  reading.inputs[1] = {given.name, given.value};
  return success();
}

Status read_model(const Given& given, CircuitReading& reading) {
  reading.inputs[2] = {given.name, given.value};
  return success();
}

Status read_decode_decoder(const Given& given, CircuitReading& reading) {
  reading.decode.decoder = word_or(given, "matching", "matching used", reading.decode.decoder_notes);
  return success();
}

Status read_detectors(const Given& given, CircuitReading& reading) {
  reading.decode.detectors = indices_if_given(given);
  return success();
}

// The shots' refusal waits for the decoding to need them: a shot of given
// detectors needs none.
Status read_decode_shots(const Given& given, CircuitReading& reading) {
  CircuitDecode& decode = reading.decode;
  const Json& value = given.or_null();
  if (value.is_null()) {
    decode.shots_refused = request_refusal("give \"detectors\" (the fired ones) or \"shots\" (to sample and decode)");
    return success();
  }
  const std::optional<std::uint64_t> shots = json::whole_count(value);
  if (!shots || *shots < 1 || *shots > kMostDecodeShots) {
    decode.shots_refused = request_refusal("\"" + given.path + "\" is from 1 to " + std::to_string(kMostDecodeShots));
    return success();
  }
  decode.shots = *shots;
  return success();
}

Status read_decode_seed(const Given& given, CircuitReading& reading) {
  reading.decode.seed = whole_or(given, 1, "1 used", reading.decode.seed_notes);
  return success();
}

Status read_decode_window(const Given& given, CircuitReading& reading) {
  reading.decode.window = window_at(given);
  return success();
}

constexpr Field<CircuitReading> kCircuitDecodeFields[] = {{{"memory", {&kMemoryForm}}, read_memory},
                                                          {{"circuit"}, read_circuit},
                                                          {{"model"}, read_model},
                                                          {{"decoder"}, read_decode_decoder},
                                                          {{"detectors"}, read_detectors},
                                                          {{"shots"}, read_decode_shots},
                                                          {{"seed"}, read_decode_seed},
                                                          {{"window", {&kWindowForm}}, read_decode_window}};
constexpr auto kCircuitDecodeMembers = members_of(kCircuitDecodeFields);
constexpr Table kCircuitDecode{"a decode", kCircuitDecodeMembers};
constexpr Field<CircuitReading> kCircuitDecodeUnwindowedFields[] = {{{"memory", {&kMemoryForm}}, read_memory},
                                                                    {{"circuit"}, read_circuit},
                                                                    {{"model"}, read_model},
                                                                    {{"decoder"}, read_decode_decoder},
                                                                    {{"detectors"}, read_detectors},
                                                                    {{"shots"}, read_decode_shots},
                                                                    {{"seed"}, read_decode_seed},
                                                                    {{"window", {}, Fate::PassedOver, kWindowUnread}}};
constexpr auto kCircuitDecodeUnwindowedMembers = members_of(kCircuitDecodeUnwindowedFields);
constexpr Table kCircuitDecodeUnwindowed{"a decode", kCircuitDecodeUnwindowedMembers};

// A decode reads one input, the first that applies of "memory" (given),
// "circuit" and "model" (texts): one given beside it is passed over, and
// said, so that a circuit sent with a memory experiment is not taken for
// the one decoded.
Status choose_input(CircuitReading& reading) {
  CircuitDecode& decode = reading.decode;
  const auto text_at = [&](std::size_t at) {
    const Json* value = reading.inputs[at].value;
    return value != nullptr && value->is_string();
  };
  std::size_t read = 0;
  if (reading.inputs[0].value != nullptr && !reading.inputs[0].value->is_null()) {
    decode.input = CircuitDecode::Input::Memory;
  } else if (text_at(1)) {
    decode.input = CircuitDecode::Input::Circuit;
    read = 1;
  } else if (text_at(2)) {
    decode.input = CircuitDecode::Input::Model;
    read = 2;
  } else {
    return request_refusal(kNoDecodeInput);
  }
  if (read > 0) decode.text = reading.inputs[read].value->get_ref<const std::string&>();
  const std::string_view read_name = reading.inputs[read].name;
  for (std::size_t at = 0; at < reading.inputs.size(); ++at) {
    const Json* given = reading.inputs[at].value;
    if (at == read || given == nullptr || given->is_null()) continue;
    const std::string name(reading.inputs[at].name);
    decode.input_notes.push_back(
        at > read ? name + ": the decode reads its " + std::string(read_name) + "; passed over"
                  : passed_over(name, *given, "is not a string", "the " + std::string(read_name) + " used"));
  }
  if (decode.input == CircuitDecode::Input::Memory) {
    const MemoryExperiment& memory = decode.memory;
    if (memory.distance < 2 || memory.distance > 11 || memory.rounds < 1 || memory.rounds > kMostRounds ||
        !(memory.p >= 0.0 && memory.p <= 0.5)) {
      return request_refusal("memory: a distance from 2 to 11, rounds from 1 to 50, and p from 0 to 0.5");
    }
  }
  return success();
}

enum class DecodeForm : std::uint8_t { OnACode, Windowed, Unwindowed };

// A "code" that is not null makes the decoding one on a code.
DecodeForm decode_form(const Json& request) {
  if (!json::member_or_null(request, kCodeDecodeFields[0].member.name).is_null()) return DecodeForm::OnACode;
  return names_window(request, kCircuitDecodeFields[3].member.name) ? DecodeForm::Windowed : DecodeForm::Unwindowed;
}

const Table* decode_table(const Json& request) {
  switch (decode_form(request)) {
    case DecodeForm::OnACode: return &kCodeDecode;
    case DecodeForm::Windowed: return &kCircuitDecode;
    case DecodeForm::Unwindowed: return &kCircuitDecodeUnwindowed;
  }
  return &kCircuitDecodeUnwindowed;
}

// ---- The code operation.

// A sector of a certificate handed in, whatever its shape: a witness that
// is a list names the qubits of its entries that are indices, and the
// distance is read as an index.
SectorWitness sector_witness(const Json& sector) {
  SectorWitness read;
  const Json& witness = json::member_or_null(sector, "witness");
  const Json& distance = json::member_or_null(sector, "distance");
  read.stated = !distance.is_null();
  read.distance = targets::importer::index_of(distance);
  read.listed = witness.is_array() && !witness.empty();
  if (!read.listed) return read;
  for (const Json& element : witness) {
    if (const std::optional<std::uint64_t> q = targets::importer::index_of(element)) read.qubits.push_back(*q);
  }
  return read;
}

HandedCertificate handed_certificate(const Json& document) {
  return HandedCertificate{document, sector_witness(json::member_or_null(document, "x")),
                           sector_witness(json::member_or_null(document, "z"))};
}

const char* const kNoCodeArgument = "give \"code\": a name like \"surface:5\"";
constexpr std::uint64_t kMostBound = 24;

constexpr Field<CodeRequest> kCodeOperationFields[] = {
    {{"code", {.pick = code_form}},
     [](const Given& given, CodeRequest& request) -> Status {
       if (given.value == nullptr) return request_refusal(kNoCodeArgument);
       KIV_TRY(request.code, read_code(*given.value));
       return success();
     }},
    {{"certify"},
     [](const Given& given, CodeRequest& request) -> Status {
       const Json& certify = given.or_null();
       if (!certify.is_null() && !certify.is_boolean()) {
         request.notes.push_back(passed_over(given.path, certify, "is not true or false", "true used"));
       }
       request.certify = !certify.is_boolean() || certify.get<bool>();
       return success();
     }},
    // Absent or null, the bound is the code's nominal distance.
    {{"bound"},
     [](const Given& given, CodeRequest& request) -> Status {
       const Json& bound = given.or_null();
       if (bound.is_null()) {
         request.bound = static_cast<std::size_t>(request.code.nominal_distance);
         return success();
       }
       const std::optional<std::uint64_t> most = json::whole_count(bound);
       if (!most || *most < 1 || *most > kMostBound) {
         return request_refusal("\"" + given.path + "\" is the heaviest support to search, 1 to " +
                                std::to_string(kMostBound));
       }
       request.bound = static_cast<std::size_t>(*most);
       return success();
     }},
    {{"certificate"}, [](const Given& given, CodeRequest& request) -> Status {
       if (given.value != nullptr) request.certificate = handed_certificate(*given.value);
       return success();
     }}};
constexpr auto kCodeOperationMembers = members_of(kCodeOperationFields);
constexpr Table kCodeOperation{"a code request", kCodeOperationMembers};

}  // namespace

Result<std::vector<std::size_t>> indices_below(const IndexList& list, std::uint64_t bound) {
  const std::string quoted = "\"" + list.name + "\"";
  if (!list.listed) return request_refusal(quoted + " is a list of indices");
  std::vector<std::size_t> out;
  out.reserve(list.entries.size());
  for (const std::uint64_t index : list.entries) {
    if (index >= bound)
      return request_refusal(quoted + ": " + std::to_string(index) + " is not below " + std::to_string(bound));
    out.push_back(static_cast<std::size_t>(index));
  }
  if (!list.whole) return request_refusal(quoted + " holds whole numbers");
  return out;
}

namespace sweep {

Result<Settings> read_settings(const Json& request) {
  KIV_TRY(SweepRequest sweep, read_sweep(request));
  return std::move(sweep.settings);
}

}  // namespace sweep

Result<std::vector<std::string>> read_members(std::string_view op, const Json& request) {
  if (op == "threshold") return members::check(request, Shape{.pick = sweep_table}, "J009");
  if (op == "decode") return members::check(request, Shape{.pick = decode_table}, "J009");
  if (op == "code") return members::check(request, Shape{&kCodeOperation}, "J009");
  return std::vector<std::string>{};
}

Result<SweepRequest> read_threshold(const Json& request) {
  KIV_TRY(const Notes passed, read_members("threshold", request));
  KIV_TRY(SweepRequest sweep, read_sweep(request));
  Notes& notes = sweep.settings.notes;
  notes.insert(notes.begin(), passed.begin(), passed.end());
  return sweep;
}

Result<DecodeRequest> read_decode(const Json& request) {
  if (!request.is_object()) return request_refusal(kNoDecodeInput);
  KIV_TRY(Notes passed, read_members("decode", request));
  const DecodeForm form = decode_form(request);
  if (form == DecodeForm::OnACode) {
    CodeReading reading;
    KIV_CHECK(fill(request, std::span<const Field<CodeReading>>(kCodeDecodeFields), reading));
    CodeDecode& on_code = reading.decode;
    on_code.notes = std::move(reading.decoder_notes);
    const auto say = [&](const Notes& notes) { on_code.notes.insert(on_code.notes.end(), notes.begin(), notes.end()); };
    if (on_code.decoder == "search") say(reading.max_weight_notes);
    if (on_code.decoder == "relay_bp") say(reading.seed_notes);
    say(reading.beside);
    return DecodeRequest{std::move(passed), std::move(on_code)};
  }
  CircuitReading reading;
  KIV_CHECK(fill(request,
                 form == DecodeForm::Windowed ? std::span<const Field<CircuitReading>>(kCircuitDecodeFields)
                                              : std::span<const Field<CircuitReading>>(kCircuitDecodeUnwindowedFields),
                 reading));
  KIV_CHECK(choose_input(reading));
  return DecodeRequest{std::move(passed), std::move(reading.decode)};
}

Result<CodeRequest> read_code_request(const Json& request) {
  KIV_TRY(Notes passed, read_members("code", request));
  CodeRequest read;
  read.notes = std::move(passed);
  KIV_CHECK(fill(request, std::span<const Field<CodeRequest>>(kCodeOperationFields), read));
  return read;
}

WindowOptions read_window(const Json& window) {
  return window_at(
      Given{kCircuitDecodeFields[7].member.name, std::string(kCircuitDecodeFields[7].member.name), &window});
}

Result<Code> read_code(const Json& value) {
  if (value.is_string()) {
    KIV_TRY(const CodeNaming naming, read_code_name(value.get_ref<const std::string&>()));
    return build_code(naming);
  }
  if (!value.is_object()) return request_refusal(kNeitherNameNorObject);
  Description description;
  KIV_CHECK(fill(value, std::span<const Field<Description>>(kCodeFields), description));
  return build_code(description.naming);
}

Status check_request(std::string_view op, const Json& request) {
  const auto refusal_of = [](const auto& read) -> Status {
    if (read.ok()) return success();
    return read.error();
  };
  if (op == "threshold") return refusal_of(read_threshold(request));
  if (op == "decode") return refusal_of(read_decode(request));
  if (op == "code") return refusal_of(read_code_request(request));
  return success();
}

std::string_view operation_of(const Json& result) {
  if (!result.is_object()) return "";
  if (result.contains("points")) return "threshold";
  if (result.contains("ok") && json::member_or_null(result, "code").is_object()) return "code";
  if (result.contains("decoder") && (result.contains("mechanisms") || result.contains("syndrome"))) return "decode";
  return "";
}

}  // namespace kiv_zuverur::engine::qec
