// The discovery commands: a search for better programs against a discovery
// specification, its kept programs in a sealed archive that the interface
// holds and sends back with every call. discover_start opens an archive,
// discover_evaluate judges one program, discover_submit judges one and keeps
// it when it earns its cell, discover_search runs the seeded search (a
// background body) and discover_novelty weighs one kept program against the
// rest. Nothing is kept between calls. Each answers one compact JSON text; a
// failure is {"error": message}.
#pragma once

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/discover/archive.hpp"
#include "engine/discover/evaluator.hpp"
#include "main/frame/at_once.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/state.hpp"
#include "result.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_desktop {

// The "spec" text of the discovery commands: {"error": "the specification is
// not JSON: {fault}"} when it does not read.
ArgumentReading<nlohmann::ordered_json> specification(std::string_view spec);

// The judge of the specification: checked, its reference read at every
// size; the engine's messages pass through unchanged. The form that takes
// the text reads it first ("the specification is not JSON: {fault}").
kiv_zuverur::Result<kiv_zuverur::engine::discover::Evaluator> evaluator(JsonDocument spec);
kiv_zuverur::Result<kiv_zuverur::engine::discover::Evaluator> evaluator(std::string_view spec);

// The archive text as the engine reads it ("the archive is not one: {fault}",
// a cell naming an entry past the end among the faults), only when it was
// built for the evaluator's specification, when every entry's seal
// verifies, binds the entry and was made by `signer`, the did:key of this
// computer's key (refused naming the entry, and a seal of another key that
// key), when its seal over the whole of it does so too (one whose entries
// bind their ids must have it), and when its ids, cells and counters are
// those its entries give.
// `stop`, when given, is read between two entries: once seen set,
// "cancelled".
kiv_zuverur::Result<kiv_zuverur::engine::discover::Archive> read_archive(
    const kiv_zuverur::engine::discover::Evaluator& evaluator, std::string_view archive, const std::string& signer,
    const std::atomic<bool>* stop = nullptr);

// The did:key of `key`: the signer every archive read back must be sealed by.
std::string signer_of(const kiv_zuverur::sig::SigningKey& key);

// {"archive", "summary"} and then the members of `added` when it is an
// object (one of the same name replacing that member in place), compact; the
// archive sealed whole with `key`.
std::string workbench(const kiv_zuverur::engine::discover::Evaluator& evaluator,
                      const kiv_zuverur::engine::discover::Archive& archive, const kiv_zuverur::sig::SigningKey& key,
                      const nlohmann::ordered_json& added);

// Each command below takes the specification as read; the form that takes
// its text answers as a call with that text does.

// The view of a new archive whose first entry is the reference, sealed with
// `key`.
std::string discover_start(JsonDocument spec, const kiv_zuverur::sig::SigningKey& key);
std::string discover_start(std::string_view spec, const kiv_zuverur::sig::SigningKey& key);

// The evaluation of `source`; nothing is kept or sealed.
std::string discover_evaluate(JsonDocument spec, std::string_view source);
std::string discover_evaluate(std::string_view spec, std::string_view source);

// The novelty assessment of the archive's entry `id`; the archive is not
// changed. Run as a blocking task, it stops between two seals checked or
// programs compared once `cancel` reaches it and answers
// {"error":"cancelled"}.
std::string discover_novelty(const Velmora& state, JsonDocument spec, std::string_view archive, std::string_view id);
std::string discover_novelty(const Velmora& state, std::string_view spec, std::string_view archive,
                             std::string_view id);

// The view of the archive after `source` was submitted, sealed with the
// state's key, with "outcome" added.
std::string discover_submit(const Velmora& state, JsonDocument spec, std::string_view archive,
                            std::string_view source, std::optional<std::string_view> parent, std::string_view proposer,
                            std::optional<std::string_view> note);
std::string discover_submit(const Velmora& state, std::string_view spec, std::string_view archive,
                            std::string_view source, std::optional<std::string_view> parent, std::string_view proposer,
                            std::optional<std::string_view> note);

// The view of the archive after a seeded search of `evaluations` more
// evaluations, each kept entry sealed with `key`, with "kept" (the ids kept,
// in order) added. Run as a background body, it stops between two
// candidates once `cancel` reaches it and answers {"error":"cancelled"}.
std::string discover_search(JsonDocument spec, std::string_view archive, std::uint64_t seed,
                            std::uint64_t evaluations, const kiv_zuverur::sig::SigningKey& key);
std::string discover_search(std::string_view spec, std::string_view archive, std::uint64_t seed,
                            std::uint64_t evaluations, const kiv_zuverur::sig::SigningKey& key);

// What one of the four quick discovery calls (start, evaluate, submit,
// novelty) judges at once on the quick lane: the specification, the
// archive and the source together within the bound's bytes, at most
// kDiscoverSizesAtOnce sizes, and the reference and the source each within
// the bound at every size (a judgement compares two states of that many
// qubits gate by gate, once per size). A larger call runs as a blocking task
// with its own copy of the key; a specification that does not read is
// answered at once, its failure costing no more than its bytes.
inline constexpr ProgramBound kDiscoverAtOnce{65'536, 10, 1'000, 100'000};
inline constexpr std::size_t kDiscoverSizesAtOnce = 8;
// Within those, what judging a program against the reference costs at
// every size together, in gates applied to one amplitude
// (`judging_work`): the judgement of `source` when one is given, and for
// `discover_start_route` the reference's own. Above it the call runs as a
// blocking task too: eight sizes of an 8-qubit unitary of 1,000 steps, each
// compared on every basis input, came to 3 s.
inline constexpr std::uint64_t kDiscoverWorkAtOnce = 40'000'000;
Routing discover_route(std::string_view spec, std::string_view archive, std::string_view source);
Routing discover_start_route(std::string_view spec);

// What judging a candidate of `candidate` steps against a reference of
// `reference` steps on `qubits` qubits costs, in gates applied to one
// amplitude: every step read and measured (as dear as 2,048 amplitudes),
// and both programs on the state prepared from |0…0⟩ (2^n amplitudes) for a
// preparation; for a unitary, on every basis input (4^n, half as dear
// again) where the exact comparison runs, else a proof by rewrites tried
// (as dear as 16,384 amplitudes a step) and three random states (3 × 2^n).
// Widths past the bound's 10 qubits are priced as 10: the bound refuses
// them first.
std::uint64_t judging_work(kiv_zuverur::engine::discover::Task task, std::uint32_t qubits, std::uint64_t reference,
                           std::uint64_t candidate);

// `discover_novelty` also weighs its entry against every other one kept, at
// every input's largest value: within `discover_route`, the archive's
// entries together cost at most this work (`programs_work`, their states
// weighed); above it the call runs as a blocking task.
inline constexpr std::uint64_t kNoveltyWorkAtOnce = 800'000;
Routing discover_novelty_route(std::string_view spec, std::string_view archive);

}  // namespace kiv_zuverur_desktop
