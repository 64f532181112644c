#include "main/commands/discover.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/discover/novelty.hpp"
#include "engine/discover/search.hpp"
#include "engine/discover/spec.hpp"
#include "engine/equal/equal.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/json_shape.hpp"
#include "qasm/elab/read.hpp"
#include "signing/sig.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;
namespace discover = kiv_zuverur::engine::discover;
using kiv_zuverur::Error;
using kiv_zuverur::Result;

std::optional<std::string> owned(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The evaluator and the archive of a call that changes or reads one.
struct Opened {
  discover::Evaluator evaluator;
  discover::Archive archive;
};

Result<Opened> open(JsonDocument spec, std::string_view archive_text, const std::string& signer,
                    const std::atomic<bool>* stop = nullptr) {
  KIV_TRY(discover::Evaluator judge, evaluator(spec));
  KIV_TRY(discover::Archive archive, read_archive(judge, archive_text, signer, stop));
  return Opened{std::move(judge), std::move(archive)};
}

// The fault of a specification text that does not read. A cost weighs each
// measure at most once, so one of more members than there are measures is
// refused by its count before any member of it is read: a reader that keeps
// members in order spends the square of their number on them.
Result<Json> specification_document(std::string_view spec) {
  const std::optional<std::uint64_t> weights = member_size(spec, "cost");
  if (weights && *weights > discover::kMeasures.size()) {
    return Error{"the specification's cost has " + std::to_string(*weights) + " entries; it weighs at most the " +
                 std::to_string(discover::kMeasures.size()) + " measures"};
  }
  Result<Json> document = json_argument(spec);
  if (!document.ok() && written_twice(document.error())) return document.error();
  if (!document.ok()) return Error::wrapped("the specification is not JSON: ", document.error());
  return document;
}

}  // namespace

ArgumentReading<Json> specification(std::string_view spec) {
  Result<Json> document = specification_document(spec);
  if (!document.ok()) return Refused{error_json(document.error().message)};
  return std::move(document).value();
}

Result<discover::Evaluator> evaluator(std::string_view spec) {
  KIV_TRY(Json document, specification_document(spec));
  return evaluator(JsonDocument{document});
}

Result<discover::Evaluator> evaluator(JsonDocument spec) {
  KIV_TRY(discover::Spec read, discover::Spec::from_json(spec.value));
  return discover::Evaluator::make(std::move(read));
}

Result<discover::Archive> read_archive(const discover::Evaluator& evaluator, std::string_view archive,
                                       const std::string& signer, const std::atomic<bool>* stop) {
  // The engine's reader also refuses a cell that names an entry past the
  // end, so that no later look-up of an elite can index outside the entries.
  Result<discover::Archive> read = discover::Archive::read(archive);
  if (!read.ok()) return Error::wrapped("the archive is not one: ", read.error());
  if (read->spec != evaluator.spec().digest()) {
    return Error{"this archive was built for another specification (or this one changed); start a new one"};
  }
  // The interface keeps the archive where anything can edit it: an entry
  // whose seal does not hold, binds another program or cost than the entry
  // shows, or was made by any key but this computer's, is refused rather
  // than searched from or shown as the best; so is an archive whose seal
  // over the whole of it does not hold. An archive kept before archives
  // were sealed whole has no seal over its ids, cells or counters, so they
  // are held to what the sealed entries give (every archive's are).
  KIV_CHECK(read->check_seals(signer, stop));
  KIV_CHECK(read->check_whole_seal(signer));
  KIV_CHECK(read->hold_to_entries(evaluator.spec().reference, stop));
  return read;
}

std::string signer_of(const kiv_zuverur::sig::SigningKey& key) {
  return kiv_zuverur::zuverur_receipt::did_key(key.public_key());
}

std::string workbench(const discover::Evaluator& evaluator, const discover::Archive& archive,
                      const kiv_zuverur::sig::SigningKey& key, const Json& added) {
  Json view = Json::object();
  view["archive"] = archive.sealed_json(key);
  view["summary"] = archive.summary(evaluator.spec());
  if (added.is_object()) {
    for (const auto& [name, value] : added.items()) view[name] = value;
  }
  return kiv_zuverur::json::dump(view);
}

namespace {

// What reading, holding to the rules and measuring a step costs beside its
// simulation, in the same units: about as much as applying it to 2,048
// amplitudes.
constexpr std::uint64_t kJudgedStepWork = 2'048;
// What a proof by rewrites costs a step, tried on a unitary too wide for
// every basis input before its random states: about as much again as
// applying it to 16,384 amplitudes, the dearest part of such a judgement.
constexpr std::uint64_t kProvedStepWork = 16'384;

}  // namespace

std::uint64_t judging_work(discover::Task task, std::uint32_t qubits, std::uint64_t reference,
                           std::uint64_t candidate) {
  const std::uint32_t n = std::min(qubits, kDiscoverAtOnce.qubits);
  const std::uint64_t steps = reference + candidate;
  const std::uint64_t judged = steps * kJudgedStepWork;
  if (task == discover::Task::prepares) return judged + (steps << n);
  // Every basis input goes through the dense gates, half as dear again a
  // gate as one state.
  if (kiv_zuverur::engine::equiv::exact_rung_holds(n, reference, candidate)) {
    return judged + (steps << (2 * n)) + (steps << (2 * n)) / 2;
  }
  return judged + steps * kProvedStepWork + 3 * (steps << n);
}

namespace {

// The steps and qubits of a program read at one size held to the bound;
// none when it is over the bound's steps, reading work or qubits. A text
// that does not read is judged at once and costs nothing.
std::optional<ProgramSize> size_within(std::string_view text, const discover::Instance& size) {
  const kiv_zuverur::qasm::ReadLimits limits{kDiscoverAtOnce.steps, kDiscoverAtOnce.work};
  auto reading = kiv_zuverur::qasm::read_limited_with(text, size, limits);
  if (!reading.ok()) {
    if (reading.error().code() == "Q323") return std::nullopt;
    return ProgramSize{};
  }
  const kiv_zuverur::qasm::Program& program = reading->program;
  if (program.qubit_count > kDiscoverAtOnce.qubits) return std::nullopt;
  return ProgramSize{program.ops.size() + program.pairs.size(), program.qubit_count};
}

// Where a discovery call runs: held to the bound's bytes, sizes and
// programs, and then to the work of judging the source, or the reference
// itself when `judges_the_reference`, against the reference at every size.
// A call given no source, and not judging the reference, judges nothing.
Routing judging_route(std::string_view spec, std::string_view archive, std::string_view source,
                      bool judges_the_reference) {
  if (spec.size() + archive.size() + source.size() > kDiscoverAtOnce.bytes) return AsBlockingTask{};
  Result<Json> document = json_argument(spec);
  if (!document.ok()) return AtOnce{};
  Result<discover::Spec> read = discover::Spec::from_json(*document);
  if (!read.ok()) return AtOnce{};
  const std::vector<discover::Instance> sizes = read->instances();
  if (sizes.size() > kDiscoverSizesAtOnce) return AsBlockingTask{};
  std::uint64_t work = 0;
  for (const discover::Instance& size : sizes) {
    const std::optional<ProgramSize> reference = size_within(read->reference, size);
    if (!reference) return AsBlockingTask{};
    std::optional<ProgramSize> judged = reference;
    if (!source.empty()) {
      judged = size_within(source, size);
      if (!judged) return AsBlockingTask{};
    } else if (!judges_the_reference) {
      continue;
    }
    work += judging_work(read->task, std::max(reference->qubits, judged->qubits), reference->steps, judged->steps);
  }
  return blocking_if(work > kDiscoverWorkAtOnce);
}

}  // namespace

Routing discover_route(std::string_view spec, std::string_view archive, std::string_view source) {
  return judging_route(spec, archive, source, false);
}

Routing discover_start_route(std::string_view spec) { return judging_route(spec, {}, {}, true); }

Routing discover_novelty_route(std::string_view spec, std::string_view archive) {
  const Routing judged = discover_route(spec, archive, {});
  if (!std::holds_alternative<AtOnce>(judged)) return judged;
  const Result<Json> document = json_argument(spec);
  if (!document.ok()) return AtOnce{};
  const Result<discover::Spec> read = discover::Spec::from_json(*document);
  if (!read.ok()) return AtOnce{};
  // The entry is weighed at every input's largest value.
  discover::Instance largest;
  for (const auto& [name, values] : read->inputs) {
    if (!values.empty()) largest[name] = *std::max_element(values.begin(), values.end());
  }
  const Result<Json> kept = json_argument(archive);
  if (!kept.ok()) return AtOnce{};
  std::vector<std::string_view> sources;
  if (const Json* entries = kiv_zuverur::json::member(*kept, "entries"); entries && entries->is_array()) {
    for (const Json& entry : *entries) {
      const Json* source = kiv_zuverur::json::member(entry, "source");
      if (source && source->is_string()) sources.emplace_back(source->get_ref<const std::string&>());
    }
  }
  return blocking_if(!programs_work(sources, largest, true, kNoveltyWorkAtOnce));
}

std::string discover_start(std::string_view spec, const kiv_zuverur::sig::SigningKey& key) {
  return answer_of_reading(specification(spec), [&](JsonDocument read) { return discover_start(read, key); });
}

std::string discover_start(JsonDocument spec, const kiv_zuverur::sig::SigningKey& key) {
  const Result<discover::Evaluator> judge = evaluator(spec);
  if (!judge.ok()) return error_json(judge.error().message);
  const Result<discover::Archive> archive = discover::Archive::new_sealed(*judge, &key);
  if (!archive.ok()) return error_json(archive.error().message);
  return workbench(*judge, *archive, key, Json::object());
}

std::string discover_evaluate(std::string_view spec, std::string_view source) {
  return answer_of_reading(specification(spec), [&](JsonDocument read) { return discover_evaluate(read, source); });
}

std::string discover_evaluate(JsonDocument spec, std::string_view source) {
  const Result<discover::Evaluator> judge = evaluator(spec);
  if (!judge.ok()) return error_json(judge.error().message);
  return kiv_zuverur::json::dump(judge->evaluate(source).to_json());
}

std::string discover_novelty(const Velmora& state, std::string_view spec, std::string_view archive,
                             std::string_view id) {
  return answer_of_reading(specification(spec),
                           [&](JsonDocument read) { return discover_novelty(state, read, archive, id); });
}

std::string discover_novelty(const Velmora& state, JsonDocument spec, std::string_view archive, std::string_view id) {
  const std::atomic<bool>* stop = body_stop();
  const Result<Opened> opened = open(spec, archive, signer_of(state.key), stop);
  if (body_cancelled()) return cancelled_answer();
  if (!opened.ok()) return error_json(opened.error().message);
  const Result<Json> assessment = discover::novelty(opened->evaluator, opened->archive, id, stop);
  if (body_cancelled()) return cancelled_answer();
  if (!assessment.ok()) return error_json(assessment.error().message);
  return kiv_zuverur::json::dump(*assessment);
}

std::string discover_submit(const Velmora& state, std::string_view spec, std::string_view archive,
                            std::string_view source, std::optional<std::string_view> parent, std::string_view proposer,
                            std::optional<std::string_view> note) {
  return answer_of_reading(specification(spec), [&](JsonDocument read) {
    return discover_submit(state, read, archive, source, parent, proposer, note);
  });
}

std::string discover_submit(const Velmora& state, JsonDocument spec, std::string_view archive,
                            std::string_view source, std::optional<std::string_view> parent, std::string_view proposer,
                            std::optional<std::string_view> note) {
  Result<Opened> opened = open(spec, archive, signer_of(state.key));
  if (!opened.ok()) return error_json(opened.error().message);
  const discover::Outcome outcome =
      opened->archive.submit_sealed(opened->evaluator, source, owned(parent), proposer, owned(note), &state.key);
  Json added = Json::object();
  added["outcome"] = outcome.to_json();
  return workbench(opened->evaluator, opened->archive, state.key, added);
}

std::string discover_search(std::string_view spec, std::string_view archive, std::uint64_t seed,
                            std::uint64_t evaluations, const kiv_zuverur::sig::SigningKey& key) {
  return answer_of_reading(specification(spec), [&](JsonDocument read) {
    return discover_search(read, archive, seed, evaluations, key);
  });
}

std::string discover_search(JsonDocument spec, std::string_view archive, std::uint64_t seed,
                            std::uint64_t evaluations, const kiv_zuverur::sig::SigningKey& key) {
  Result<Opened> opened = open(spec, archive, signer_of(key), body_stop());
  if (body_cancelled()) return cancelled_answer();
  if (!opened.ok()) return error_json(opened.error().message);
  const Result<std::vector<std::string>> kept =
      discover::search(opened->evaluator, opened->archive, seed, evaluations, &key, body_stop());
  if (body_cancelled()) return cancelled_answer();
  if (!kept.ok()) return error_json(kept.error().message);
  Json added = Json::object();
  added["kept"] = *kept;
  return workbench(opened->evaluator, opened->archive, key, added);
}

}  // namespace kiv_zuverur_desktop
