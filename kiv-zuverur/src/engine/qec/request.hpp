// What each error-correction request may hold, at every depth, and the one
// reading of it into a typed record: a threshold sweep (at circuit level or
// at code capacity), a decoding (on a code, or on a memory experiment, a
// circuit or a model), the code operation, and the objects inside them (a
// memory experiment, a window decoder's options, a code's description). A
// request is checked against its table before a value of it is read, so a
// misspelt member ("memory.distanse", "shotz") is refused [J009] naming its
// path, and a member its form does not read (a code-capacity sweep's
// "rounds", a window beside the matching decoder) is said in "notes" as
// passed over. Each entry of a table carries the reader of its member, so a
// member is named in one place; the operations run from the record alone and
// read no member by name.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/qec/certify.hpp"
#include "engine/qec/code.hpp"
#include "engine/qec/notes.hpp"
#include "engine/qec/qec.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::qec {

// A list of indices as written, before the bound it is checked against is
// known: its entries up to the first that is no whole number.
struct IndexList {
  std::string name;  // the member, as the refusals name it
  bool listed = false;
  std::vector<std::uint64_t> entries;
  bool whole = true;  // false when the entries stopped at one that is not whole
};

// The list's indices, in the order given with repeats kept, each below
// `bound`; refusals, tagged J009, name the member: "\"{name}\" is a list of
// indices", "\"{name}\" holds whole numbers", "\"{name}\": {i} is not below
// {bound}", in the order a reader meets them.
Result<std::vector<std::size_t>> indices_below(const IndexList& list, std::uint64_t bound);

namespace sweep {

// At most this many points, and this many shots over all of them.
inline constexpr std::uint64_t kMostPoints = 40;
inline constexpr std::uint64_t kMostShots = 2000000;

// What every sweep reads, before any code or circuit is built.
struct Settings {
  std::string family;
  std::vector<std::uint64_t> distances;
  std::vector<double> rates;
  std::uint64_t shots = 0;
  std::uint64_t seed = 0;
  // Circuit level, or code capacity.
  bool circuit_level = true;
  // The members read past ("seed -1 is below 0: 1 used").
  std::vector<std::string> notes;
};

// Reads "family", "distances", "p", "shots" and "seed" in that order and
// checks the point and shot counts and then the family; a request that is
// not an object takes every default. A family that is not a string, or a
// shots or seed that is not a whole number of 0 or more, takes its default
// and is noted. Refusals are tagged J009.
Result<Settings> read_settings(const nlohmann::ordered_json& request);

}  // namespace sweep

// A threshold sweep as read.
struct SweepRequest {
  // Its notes: the members passed over, then what the reading of the
  // settings passed over.
  sweep::Settings settings;
  // At circuit level: the decoder, "rounds" as asked once for every distance
  // (none: each distance's own), the window decoder's options, and what the
  // reading of the decoder and the rounds passed over.
  std::string decoder = "matching";
  std::optional<std::uint32_t> rounds;
  WindowOptions window;
  Notes circuit_notes;
};

// A surface-code memory experiment as asked.
struct MemoryExperiment {
  std::uint64_t distance = 3;
  std::uint64_t rounds = 3;
  double p = 0.001;
  Notes notes;  // what its reading passed over
};

// A decoding on a memory experiment, a circuit or a model.
struct CircuitDecode {
  enum class Input : std::uint8_t { Memory, Circuit, Model };
  // The input read: the first that applies of "memory", "circuit" and
  // "model"; `text` is the circuit's or the model's.
  Input input = Input::Memory;
  MemoryExperiment memory;
  std::string text;
  // The inputs given beside the one read, and a memory that is no object.
  Notes input_notes;
  std::string decoder = "matching";
  Notes decoder_notes;
  WindowOptions window;  // read for the window decoder only
  // The fired detectors of one shot, when given; otherwise shots are
  // sampled: their count, or why none is, and the seed.
  std::optional<IndexList> detectors;
  std::uint64_t shots = 0;
  std::optional<Error> shots_refused;
  std::uint64_t seed = 1;
  Notes seed_notes;
};

// A decoding of one syndrome or error on a code.
struct CodeDecode {
  Code code;
  std::string decoder;  // the code's own when none is named
  std::optional<IndexList> error;
  std::optional<IndexList> syndrome;
  std::uint64_t seed = 1;        // read by the relay_bp decoder alone
  std::uint64_t max_weight = 0;  // read by the search decoder alone
  // What the reading passed over, in the order said: the decoder's, then
  // the seed's or max_weight's of the decoder that reads it, then either
  // given beside a decoder that does not read it.
  Notes notes;
};

// A "decode" request as read: the members passed over, and the decoding.
struct DecodeRequest {
  Notes passed;
  std::variant<CircuitDecode, CodeDecode> on;
};

// A "code" request as read: the code, whether to certify it, the bound of
// the search, and a certificate handed in to be checked (any value: the
// document, kept whole, and its sectors' witnesses as written).
struct CodeRequest {
  Notes notes;  // the members passed over, then a certify read past
  Code code;
  bool certify = true;
  std::size_t bound = 0;
  std::optional<HandedCertificate> certificate;
};

// The request of operation `op` ("threshold", "decode" or "code") checked
// against its table: the notes of the members passed over, or the refusal
// [J009] of the first member its table does not know. A request that is not
// an object has no members to check; any other `op` reads none.
Result<std::vector<std::string>> read_members(std::string_view op, const nlohmann::ordered_json& request);

// Each request read into its record: its members checked, then each value
// read in the order of its table, with the refusals the reading gives (a
// sweep's settings; a decoding's missing input and a memory experiment out
// of range; the code a decoding or the code operation names and the code
// operation's bound). What the record holds is a copy: the request may go.
Result<SweepRequest> read_threshold(const nlohmann::ordered_json& request);
Result<DecodeRequest> read_decode(const nlohmann::ordered_json& request);
Result<CodeRequest> read_code_request(const nlohmann::ordered_json& request);

// A window decoder's options read from the value of "window" (null, or one
// that is no object, giving the defaults), its notes naming "window.{member}".
WindowOptions read_window(const nlohmann::ordered_json& window);

// Reads a code from its name ("surface:5", " GROSS ") or its description
// ({"family", "distance" | "size" | "n"}, the first given of those three
// being its size); every refusal is tagged J009.
Result<Code> read_code(const nlohmann::ordered_json& value);

// The refusal an operation's request meets as it is read: its record's
// reading, or success.
Status check_request(std::string_view op, const nlohmann::ordered_json& request);

// The operation a sealed result answered, by the members only that
// operation's result holds: "threshold" ("points"), "code" ("ok" and "code")
// or "decode" ("decoder" with "mechanisms", or a code's "syndrome"); the
// empty text for anything else.
std::string_view operation_of(const nlohmann::ordered_json& result);

}  // namespace kiv_zuverur::engine::qec
