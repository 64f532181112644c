/*
 * Keeps verified candidate programs in a list that only grows, with a map from each pair of axes
 * to the cheapest entry there, and tests whether an archive read back could have grown that way.
 * `submit_sealed` is the path that adds entries: it drops repeated texts, evaluates, contests the
 * cell, then records and optionally seals. On reading, `from_json` checks the cell indices that
 * later steps rely on, and `hold_to_entries` replays the entries by the rules of submission. It
 * also fills `seen`, which the whole seal covers, so `check_whole_seal` judges that set as it
 * stands when called.
 */
#include "engine/discover/archive.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/editor/lex.hpp"
#include "engine/receipt.hpp"
#include "engine/run/run.hpp"
#include "engine/stop_flag.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::discover {

namespace {

using typed_json::member;
using typed_json::Value;

// The total order of doubles: negative numbers below positive ones, -0
// below +0.
bool cheaper(double a, double b) {
  // Read as integers, positive doubles already sort by value, but negative ones sort backwards.
  // The shift makes a mask of the 63 low bits for a negative x and 0 otherwise, so the exclusive
  // or reverses the negative side alone: −0 becomes −1 and +0 stays 0. NaN gets a place too, so
  // any two values can be ordered.
  const auto key = [](double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  };
  return key(a) < key(b);
}

// The cheapest of the entries, the earlier one on a tie; none for none.
const Entry* cheapest(const std::vector<const Entry*>& entries) {
  const Entry* best = nullptr;
  for (const Entry* entry : entries) {
    // `elites` lists entries by cell key, so for its result a tie goes to the lower key, not to
    // the older entry.
    if (best == nullptr || cheaper(entry->cost, best->cost)) best = entry;
  }
  return best;
}

// Whether a verified candidate of `cost` takes its cell from `elite` (none
// when the cell is empty): only when it is strictly cheaper.
bool takes_cell(const Entry* elite, double cost) { return elite == nullptr || cost < elite->cost; }

// Whether a kept candidate of `cost` is cheaper than the best elite before it.
bool improves(const Entry* best, double cost) { return best != nullptr && cost < best->cost; }

Json axes_json(const std::array<std::uint64_t, 2>& axes) { return Json::array({axes[0], axes[1]}); }

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The seal of an entry binds its id too: without it, a sealed entry copied
// under another id, or two entries' ids swapped, would still hold.
Json sealed_record(const sig::SigningKey& key, const std::string& workbench, const std::string& id,
                   std::string_view source, std::string_view proposer, const std::optional<std::string>& parent,
                   const Evaluation& evaluation) {
  // Needs an evaluation with cost and axes present, which `submit_sealed` has tested. `unbound`
  // compares members by these names on reading, so a name changed here has to change there. The
  // note and `at` are bound by the whole archive's seal, not by this one.
  Json request = Json::object();
  request["workbench"] = workbench;
  request["source"] = source;
  request["proposer"] = proposer;
  request["parent"] = optional_text(parent);
  request["id"] = id;
  Json result = Json::object();
  result["cost"] = run::number(*evaluation.cost);
  result["axes"] = axes_json(*evaluation.axes);
  result["strength"] = optional_text(evaluation.strength);
  result["sizes"] = evaluation.sizes;
  Json receipt = receipt::seal(key, request, result);
  Json out = Json::object();
  out["request"] = std::move(request);
  out["result"] = std::move(result);
  out["receipt"] = std::move(receipt);
  return out;
}

Json entry_json(const Entry& entry) {
  Json out = Json::object();
  out["id"] = entry.id;
  // Empty optional fields are left out here, while `entry_summary` writes them as null.
  // `read_entry` marks the same three, parent, note and sealed, as not required.
  if (entry.parent) out["parent"] = *entry.parent;
  out["proposer"] = entry.proposer;
  if (entry.note) out["note"] = *entry.note;
  out["source"] = entry.source;
  out["cost"] = run::number(entry.cost);
  out["axes"] = axes_json(entry.axes);
  out["strength"] = entry.strength;
  out["at"] = entry.at;
  if (entry.sealed) out["sealed"] = *entry.sealed;
  return out;
}

Json stats_json(const Stats& stats) {
  Json out = Json::object();
  out["evaluations"] = stats.evaluations;
  out["verified"] = stats.verified;
  out["kept"] = stats.kept;
  out["improvements"] = stats.improvements;
  out["duplicates"] = stats.duplicates;
  out["seconds"] = run::number(stats.seconds);
  if (stats.joules) out["joules"] = run::number(*stats.joules);
  return out;
}

// {"id", "cost", "axes", "strength", "proposer", "parent", "note"}.
Json entry_summary(const Entry& entry) {
  Json out = Json::object();
  out["id"] = entry.id;
  out["cost"] = run::number(entry.cost);
  out["axes"] = axes_json(entry.axes);
  out["strength"] = entry.strength;
  out["proposer"] = entry.proposer;
  out["parent"] = optional_text(entry.parent);
  out["note"] = optional_text(entry.note);
  return out;
}

Result<std::string> text_of(const Value& value) { return typed_json::string(value); }

Result<std::array<std::uint64_t, 2>> read_pair(const Value& value) {
  KIV_TRY(const std::vector<std::uint64_t> values, typed_json::sequence<std::uint64_t>(value, typed_json::u64));
  if (values.size() != 2) {
    return Error{"invalid length " + std::to_string(values.size()) + ", expected a tuple of size 2"};
  }
  return std::array<std::uint64_t, 2>{values[0], values[1]};
}

Result<Json> document_of(const Value& value) { return typed_json::to_document(value); }

Result<Entry> read_entry(const Value& value) {
  Entry entry;
  KIV_CHECK(typed_json::record(
      value, "struct Entry",
      {member("id", true, entry.id, text_of), member("parent", false, entry.parent, typed_json::nullable(text_of)),
       member("proposer", true, entry.proposer, text_of),
       member("note", false, entry.note, typed_json::nullable(text_of)), member("source", true, entry.source, text_of),
       member("cost", true, entry.cost, typed_json::f64), member("axes", true, entry.axes, read_pair),
       member("strength", true, entry.strength, text_of), member("at", true, entry.at, typed_json::u64),
       member("sealed", false, entry.sealed, typed_json::nullable(document_of))}));
  return entry;
}

Result<Stats> read_stats(const Value& value) {
  Stats stats;
  KIV_CHECK(typed_json::record(
      value, "struct Stats",
      {member("evaluations", true, stats.evaluations, typed_json::u64),
       member("verified", true, stats.verified, typed_json::u64), member("kept", true, stats.kept, typed_json::u64),
       member("improvements", true, stats.improvements, typed_json::u64),
       member("duplicates", true, stats.duplicates, typed_json::u64),
       member("seconds", true, stats.seconds, typed_json::f64),
       member("joules", false, stats.joules, typed_json::nullable(typed_json::f64))}));
  return stats;
}

Result<std::size_t> index_of(const Value& value) {
  KIV_TRY(const std::uint64_t index, typed_json::u64(value));
  return static_cast<std::size_t>(index);
}

Result<std::set<std::string>> read_seen(const Value& value) {
  KIV_TRY(const std::vector<std::string> keys, typed_json::sequence<std::string>(value, text_of));
  return std::set<std::string>(keys.begin(), keys.end());
}

// Every cell names an entry that exists and sits in that cell, so that no
// operation indexes outside the entries.
Status check_cells(const Archive& archive) {
  for (const auto& [key, index] : archive.cells) {
    // The range test has to come first, as the next step indexes `entries`. An entry that no cell
    // names passes here: it may have lost its cell to a cheaper one, which `replay` settles.
    if (index >= archive.entries.size()) {
      return Error{"the cell `" + text::excerpt(key) + "` names entry " + std::to_string(index) +
                   ", and the archive holds " + std::to_string(archive.entries.size()) + " entries"};
    }
    const Entry& entry = archive.entries[index];
    if (cell_key(entry.axes) != key) {
      return Error{"the cell `" + text::excerpt(key) + "` names entry " + text::excerpt(entry.id) +
                   ", whose axes are " + cell_key(entry.axes)};
    }
  }
  return success();
}

// Why an entry's seal does not bind the entry beside it; none when it does.
std::optional<std::string> unbound(const Entry& entry, const std::string& workbench, const Json& request,
                                   const Json& result) {
  // An absent field must be sealed as null and a present one as the same string, so a dropped
  // parent is reported as well as a changed one.
  const auto text_is = [](const Json& sealed, std::string_view name, const std::optional<std::string>& kept) {
    const Json& value = json::member_or_null(sealed, name);
    return kept ? value.is_string() && value.get_ref<const std::string&>() == *kept : value.is_null();
  };
  if (!text_is(request, "workbench", workbench)) return "was sealed for another archive";
  if (!text_is(request, "source", entry.source)) return "holds another program than its seal binds";
  if (!text_is(request, "proposer", entry.proposer)) return "names another proposer than its seal binds";
  if (!text_is(request, "parent", entry.parent)) return "names another parent than its seal binds";
  // Entries sealed before seals bound the id have none; their ids are held
  // to their places instead (`hold_to_entries`).
  if (request.contains("id") && !text_is(request, "id", entry.id)) return "is named otherwise than its seal binds";
  const std::optional<double> cost = json::number_member(result, "cost");
  // Compared for exact equality, since entry and seal were both written from the same double
  // through `run::number`.
  if (!cost || *cost != entry.cost) {
    return "has the cost " + text::display(entry.cost) + ", and its seal binds " +
           (cost ? text::display(*cost) : std::string("none"));
  }
  const Json& axes = json::member_or_null(result, "axes");
  const bool same_axes = axes.is_array() && axes.size() == 2 && axes[0].is_number_unsigned() &&
                         axes[1].is_number_unsigned() && axes[0].get<std::uint64_t>() == entry.axes[0] &&
                         axes[1].get<std::uint64_t>() == entry.axes[1];
  if (!same_axes) return "has other axes than its seal binds";
  // An entry keeps a missing strength as the empty string, while the seal has null, so the empty
  // string is turned back into none before comparing.
  const std::optional<std::string> strength =
      entry.strength.empty() ? std::nullopt : std::optional<std::string>(entry.strength);
  if (!text_is(result, "strength", strength)) return "has another strength than its seal binds";
  return std::nullopt;
}

// Why an entry's seal does not hold; none when it does.
std::optional<std::string> seal_fault(const Entry& entry, const std::string& workbench) {
  // The answers are predicates that the caller puts after the entry's id. Shape is tested before
  // the signature, and the signature before the comparison, because a match with the sealed values
  // says something only once the seal over them verifies.
  if (!entry.sealed) return "is not sealed";
  const Json* request = json::member(*entry.sealed, "request");
  const Json* result = json::member(*entry.sealed, "result");
  const Json* seal = json::member(*entry.sealed, "receipt");
  if (request == nullptr || !request->is_object() || result == nullptr || !result->is_object() || seal == nullptr) {
    return "has a seal without its request, result and receipt";
  }
  const std::vector<std::string> problems = receipt::check(*request, *result, *seal);
  if (!problems.empty()) {
    std::string codes;
    for (const std::string& code : problems) codes += (codes.empty() ? "" : ", ") + code;
    return "has a seal that does not verify (" + codes + ")";
  }
  return unbound(entry, workbench, *request, *result);
}

// Why a verified seal is not the signer's: the key it names is another's.
std::optional<std::string> signer_fault(const Json& sealed, const std::string& signer) {
  // Presumes a seal that `receipt::check` has accepted. A key that yields no identifier leaves
  // `did` empty, which equals no signer and so is refused.
  const std::optional<std::string_view> key = json::string_member(json::member_or_null(sealed, "receipt"), "key");
  const std::optional<std::string> did = key ? receipt::did_of(*key) : std::nullopt;
  if (did == signer) return std::nullopt;
  return "is sealed by " + did.value_or("an unknown key") + ", not by " + signer;
}

std::string entry_id(std::size_t index) { return "e" + std::to_string(index); }

// The request the whole archive is sealed over.
Json whole_request(const std::string& spec) {
  Json request = Json::object();
  request["archive"] = spec;
  return request;
}

// Whether `id` is the id of an entry before the one at `index`.
bool names_earlier(const std::string& id, std::size_t index) {
  // Compares whole names instead of parsing a number, so `e01` is not taken for `e1`. The entry's
  // own name is not tried, so an entry cannot be its own parent.
  for (std::size_t j = 0; j < index; ++j) {
    if (id == entry_id(j)) return true;
  }
  return false;
}

// Each entry was judged after the one before it, the reference first, and
// none after the last evaluation counted.
Status judged_in_order(const Archive& archive) {
  // Gaps are normal, since failed and beaten candidates are counted but not kept: 1, 4, 9 passes
  // with 9 evaluations or more, and 1, 4, 4 is refused. `before` is 0 just for the first entry, as
  // an accepted `at` is at least 1.
  std::uint64_t before = 0;
  for (const Entry& entry : archive.entries) {
    const bool first = before == 0;
    if (first ? entry.at != 1 : entry.at <= before) {
      return Error{"the archive's entry " + entry.id + " was judged as evaluation " + std::to_string(entry.at) +
                   (first ? ", and the reference is the first" : ", not after the " + std::to_string(before) +
                                                                     " before it")};
    }
    before = entry.at;
  }
  if (before > archive.stats.evaluations) {
    return Error{"the archive's entry " + archive.entries.back().id + " was judged as evaluation " +
                 std::to_string(before) + ", and the archive counts " +
                 std::to_string(archive.stats.evaluations) + " evaluations"};
  }
  return success();
}

// The cells and the improvements the entries give, kept one after another
// as `submit_sealed` keeps them.
struct Replayed {
  std::map<std::string, std::size_t> cells;
  std::uint64_t improvements = 0;
};

Result<Replayed> replay(const Archive& archive) {
  Replayed out;
  // One running best serves where `submit_sealed` takes the cheapest of the elites: an entry that
  // loses its cell is beaten by a cheaper one, so the two agree. Costs 10 in cell `2,3`, 12 in
  // `1,5` and 8 in `2,3` give one improvement, the 8, with `1,5` at entry 1 and `2,3` at entry 2.
  const Entry* best = nullptr;
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const Entry& entry = archive.entries[i];
    const std::string cell = cell_key(entry.axes);
    const auto held = out.cells.find(cell);
    const Entry* elite = held == out.cells.end() ? nullptr : &archive.entries[held->second];
    if (!takes_cell(elite, entry.cost)) {
      return Error{"the archive's entry " + entry.id + " costs " + text::display(entry.cost) + ", no less than " +
                   elite->id + " before it in its cell"};
    }
    if (improves(best, entry.cost)) ++out.improvements;
    if (best == nullptr || cheaper(entry.cost, best->cost)) best = &entry;
    out.cells[cell] = i;
  }
  return out;
}

// The cells and counters of an archive against those its entries give.
Status counted_as_replayed(const Archive& archive, const Replayed& replayed) {
  // Walking the replayed cells is enough: `check_cells` has shown that each given cell names an
  // entry with those axes, so no given key can be missing from the replay. It also makes
  // `entries[given->second]` a valid index.
  for (const auto& [cell, index] : replayed.cells) {
    const auto given = archive.cells.find(cell);
    if (given == archive.cells.end()) {
      return Error{"the archive's cells leave out `" + cell + "`, the cell of " + archive.entries[index].id};
    }
    if (given->second != index) {
      return Error{"the archive's cell `" + cell + "` names " + archive.entries[given->second].id +
                   ", and its entries make " + archive.entries[index].id + " its elite"};
    }
  }
  const Stats& stats = archive.stats;
  const auto counts = [](std::uint64_t n, const char* what) { return std::to_string(n) + " " + what; };
  if (stats.kept != archive.entries.size()) {
    return Error{"the archive's stats count " + counts(stats.kept, "kept") + ", and it holds " +
                 counts(archive.entries.size(), "entries")};
  }
  if (stats.improvements != replayed.improvements) {
    return Error{"the archive's stats count " + counts(stats.improvements, "improvements") +
                 ", and its entries make " + std::to_string(replayed.improvements)};
  }
  // A new text enters `seen` and is then evaluated once, so the two counts move together.
  if (stats.evaluations != archive.seen.size()) {
    return Error{"the archive's stats count " + counts(stats.evaluations, "evaluations") + ", and it has seen " +
                 counts(archive.seen.size(), "programs")};
  }
  // The exact number of verified candidates cannot be had from the entries, because one that
  // passes and loses its cell leaves no entry. It can be held to a range: kept ≤ verified ≤
  // evaluations.
  if (stats.verified < stats.kept || stats.verified > stats.evaluations) {
    return Error{"the archive's stats count " + counts(stats.verified, "verified") + ", beside " +
                 counts(stats.kept, "kept") + " of " + counts(stats.evaluations, "evaluations")};
  }
  return success();
}

}  // namespace

// The hash is of the text after `collapse_white_space`, so two programs which that step makes
// equal count as one.
std::string text_key(std::string_view text) { return run::hex(hash::blake3(editor::lex::collapse_white_space(text))); }

std::string cell_key(const std::array<std::uint64_t, 2>& axes) {
  // The comma keeps 1,23 apart from 12,3. As map keys these sort as text, so `10,1` comes before
  // `2,1`.
  return std::to_string(axes[0]) + "," + std::to_string(axes[1]);
}

Json Outcome::to_json() const {
  Json out = Json::object();
  out["duplicate"] = duplicate;
  if (kept) out["kept"] = *kept;
  out["improvement"] = improvement;
  if (evaluation) out["evaluation"] = evaluation->to_json();
  return out;
}

Result<Archive> Archive::new_sealed(const Evaluator& evaluator, const sig::SigningKey* key) {
  Archive archive;
  archive.spec = evaluator.spec().digest();
  // The reference takes the same path as any candidate, so it becomes e0 and evaluation 1, which
  // `hold_to_entries` demands on reading. In a fresh archive it can be neither a duplicate nor
  // beaten, so it is not kept only when its evaluation fails.
  const Outcome outcome = archive.submit_sealed(evaluator, evaluator.spec().reference, std::nullopt, "reference",
                                                std::string(kReferenceNote), key);
  if (!outcome.kept) {
    const std::optional<std::string> failure = outcome.evaluation ? outcome.evaluation->failure : std::nullopt;
    return Error{"the reference does not pass its own specification: " + failure.value_or("it was not kept")};
  }
  return archive;
}

Outcome Archive::submit_sealed(const Evaluator& evaluator, std::string_view source, std::optional<std::string> parent,
                               std::string_view proposer, std::optional<std::string> note, const sig::SigningKey* key) {
  Outcome outcome;
  // Entered before the evaluation, so a text that fails is not evaluated again either. A duplicate
  // raises its own counter and no other.
  if (!seen.insert(text_key(source)).second) {
    ++stats.duplicates;
    outcome.duplicate = true;
    return outcome;
  }
  Evaluation evaluation = evaluator.evaluate(source);
  ++stats.evaluations;
  const std::uint64_t at = stats.evaluations;
  if (evaluation.verified && evaluation.cost && !std::isfinite(*evaluation.cost)) {
    // A cost past the doubles could not be written back into the document.
    evaluation.failure = "its cost is " + text::display(*evaluation.cost) + "; a cost must be a finite number";
    evaluation.verified = false;
    evaluation.strength.reset();
    evaluation.cost.reset();
    evaluation.axes.reset();
  }
  if (!evaluation.verified || !evaluation.cost || !evaluation.axes) {
    outcome.evaluation = std::move(evaluation);
    return outcome;
  }
  ++stats.verified;
  const double cost = *evaluation.cost;
  const std::string cell = cell_key(*evaluation.axes);
  const auto held = cells.find(cell);
  // An equal cost loses, so the earlier entry keeps the cell.
  if (!takes_cell(held == cells.end() ? nullptr : &entries[held->second], cost)) {
    outcome.evaluation = std::move(evaluation);
    return outcome;
  }
  // Worked out before the new entry goes in: afterwards the elites would include it, and
  // `push_back` may move the entries that the pointers refer to.
  const bool improvement = improves(cheapest(elites()), cost);

  Entry entry;
  entry.id = entry_id(entries.size());
  // Sealed before `parent` is moved into the entry, and with the id already set, since the seal
  // binds both.
  if (key != nullptr) entry.sealed = sealed_record(*key, spec, entry.id, source, proposer, parent, evaluation);
  entry.parent = std::move(parent);
  entry.proposer = std::string(proposer);
  entry.note = std::move(note);
  entry.source = std::string(source);
  entry.cost = cost;
  entry.axes = *evaluation.axes;
  entry.strength = evaluation.strength.value_or("");
  entry.at = at;
  // The size before `push_back` is the new entry's place. A beaten elite stays in `entries`, where
  // other entries may name it as their parent; only the cell moves on.
  cells[cell] = entries.size();
  entries.push_back(std::move(entry));
  ++stats.kept;
  if (improvement) ++stats.improvements;

  outcome.kept = entries.back().id;
  outcome.improvement = improvement;
  outcome.evaluation = std::move(evaluation);
  return outcome;
}

std::vector<const Entry*> Archive::elites() const {
  std::vector<const Entry*> out;
  out.reserve(cells.size());
  // The pointers lead into `entries` and hold until an entry is added. The order is that of the
  // cell keys.
  for (const auto& [key, index] : cells) out.push_back(&entries.at(index));
  return out;
}

std::vector<const Entry*> Archive::front() const {
  const std::vector<const Entry*> all = elites();
  std::vector<const Entry*> out;
  for (const Entry* entry : all) {
    // Another entry dominates when it is no greater on both axes and differs on at least one; cost
    // plays no part. Of (2, 5), (3, 4) and (3, 6) the last falls to either of the others, and the
    // first two remain. Without the inequality each entry would dominate itself.
    const bool dominated = std::any_of(all.begin(), all.end(), [&](const Entry* other) {
      return other->axes[0] <= entry->axes[0] && other->axes[1] <= entry->axes[1] && other->axes != entry->axes;
    });
    if (!dominated) out.push_back(entry);
  }
  std::stable_sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) { return a->axes < b->axes; });
  return out;
}

Json Archive::summary(const Spec& specification) const {
  Json out = Json::object();
  out["spec"] = specification.name;
  out["task"] = word(specification.task);
  out["axes"] = Json::array({specification.axes[0], specification.axes[1]});
  out["stats"] = stats_json(stats);
  Json per_improvement = nullptr;
  // Stays null when no joules were recorded or nothing improved, which also avoids dividing by 0.
  if (stats.joules && stats.improvements > 0) {
    per_improvement = run::number(*stats.joules / static_cast<double>(stats.improvements));
  }
  out["joules_per_improvement"] = std::move(per_improvement);
  out["reference"] = entries.empty() ? Json(nullptr) : entry_summary(entries.front());
  const std::vector<const Entry*> all = elites();
  if (const Entry* best = cheapest(all)) {
    Json shown = Json::object();
    shown["id"] = best->id;
    shown["cost"] = run::number(best->cost);
    shown["axes"] = axes_json(best->axes);
    shown["strength"] = best->strength;
    shown["proposer"] = best->proposer;
    shown["source"] = best->source;
    out["best"] = std::move(shown);
  } else {
    out["best"] = nullptr;
  }
  Json front_json = Json::array();
  for (const Entry* entry : front()) front_json.push_back(entry_summary(*entry));
  out["front"] = std::move(front_json);
  Json cells_json = Json::array();
  for (const Entry* entry : all) cells_json.push_back(entry_summary(*entry));
  out["cells"] = std::move(cells_json);
  return out;
}

Status Archive::check_seals(const std::optional<std::string>& signer, const std::atomic<bool>* stop) const {
  for (const Entry& entry : entries) {
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    std::optional<std::string> fault = seal_fault(entry, spec);
    if (!fault && signer) fault = signer_fault(*entry.sealed, *signer);
    if (fault) return Error{"the archive's entry " + text::excerpt(entry.id) + " " + *fault};
  }
  return success();
}

Status Archive::hold_to_entries(std::string_view reference, const std::atomic<bool>* stop) {
  if (entries.empty()) return Error{"the archive holds no entry, not even the specification's reference"};
  std::map<std::string, std::size_t> kept_texts;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (stop_flag::stopped(stop)) return stop_flag::cancelled();
    const Entry& entry = entries[i];
    const std::string key = text_key(entry.source);
    // The document may leave `seen` out, so the kept programs are put in first; the later
    // comparison with the evaluation count relies on it.
    seen.insert(key);
    if (entry.id != entry_id(i)) {
      return Error{"the archive's entry at place " + std::to_string(i) + " is named " + text::excerpt(entry.id) +
                   ", not " + entry_id(i)};
    }
    // A kept text can occur once, because submission drops repeats before judging them. From here
    // on `entry.id` is known to be well formed and is quoted without an excerpt.
    if (const auto before = kept_texts.find(key); before != kept_texts.end()) {
      return Error{"the archive's entry " + entry.id + " holds the program of " + entry_id(before->second) +
                   " again"};
    }
    kept_texts.emplace(key, i);
    if (i == 0) {
      // Entry 0 has to match what `new_sealed` submits, down to the note. The source is compared
      // as written, not by its collapsed key.
      if (entry.source != reference || entry.proposer != "reference" || entry.parent ||
          entry.note != std::optional<std::string>(kReferenceNote)) {
        return Error{"the archive's entry e0 is not the specification's reference as the archive began with it"};
      }
    } else if (entry.parent && !names_earlier(*entry.parent, i)) {
      return Error{"the archive's entry " + entry.id + " names the parent " + text::excerpt(*entry.parent) +
                   ", which is not an earlier entry"};
    }
  }
  // The order of evaluations is tested on its own, as the replay looks at costs and axes alone.
  // The last step then compares the stored cells and counters with the replayed ones.
  KIV_CHECK(judged_in_order(*this));
  KIV_TRY(const Replayed replayed, replay(*this));
  return counted_as_replayed(*this, replayed);
}

Status Archive::check_whole_seal(const std::optional<std::string>& signer) const {
  if (!seal) {
    // An archive with no seal passes if none of its entries' seals binds an id, the older form
    // that `unbound` also accepts.
    const bool bound_ids = std::any_of(entries.begin(), entries.end(), [](const Entry& entry) {
      return entry.sealed && json::member_or_null(json::member_or_null(*entry.sealed, "request"), "id").is_string();
    });
    if (bound_ids) {
      return Error{"the archive's seal over the whole of it is missing, and its entries were kept under one"};
    }
    return success();
  }
  // `to_json` writes the fields without the seal, which rebuilds just what `sealed_json` signed.
  // Fields changed since loading, `seen` among them, therefore count.
  const std::vector<std::string> problems = receipt::check(whole_request(spec), to_json(), *seal);
  if (!problems.empty()) {
    std::string codes;
    for (const std::string& code : problems) codes += (codes.empty() ? "" : ", ") + code;
    return Error{"the archive's seal over the whole of it does not verify (" + codes + ")"};
  }
  if (signer) {
    // Wrapped as an entry's record is, because `signer_fault` looks for the key under `receipt`.
    if (const std::optional<std::string> fault = signer_fault(Json{{"receipt", *seal}}, *signer)) {
      return Error{"the archive " + *fault};
    }
  }
  return success();
}

Json Archive::sealed_json(const sig::SigningKey& key) const {
  Json out = to_json();
  // The seal is made over the document before `seal` is added, as a seal cannot cover itself. A
  // seal the archive was read with is not carried over; this one stands in its place.
  Json made = receipt::seal(key, whole_request(spec), out);
  out["seal"] = std::move(made);
  return out;
}

Json Archive::to_json() const {
  Json out = Json::object();
  out["spec"] = spec;
  Json list = Json::array();
  for (const Entry& entry : entries) list.push_back(entry_json(entry));
  out["entries"] = std::move(list);
  Json cell_map = Json::object();
  // Map and set are written in key order, so the same archive gives the same document. Since the
  // whole seal is over this document, a member added or renamed here makes earlier seals fail.
  for (const auto& [key, index] : cells) cell_map[key] = index;
  out["cells"] = std::move(cell_map);
  out["seen"] = seen;
  out["stats"] = stats_json(stats);
  return out;
}

Result<Archive> Archive::from_json(const typed_json::Value& document) {
  Archive archive;
  KIV_CHECK(typed_json::record(
      document, "struct Archive",
      {member("spec", true, archive.spec, text_of),
       member("entries", true, archive.entries,
              [](const Value& v) { return typed_json::sequence<Entry>(v, read_entry); }),
       member("cells", true, archive.cells,
              [](const Value& v) { return typed_json::map<std::map<std::string, std::size_t>>(v, index_of); }),
       member("seen", false, archive.seen, read_seen), member("stats", true, archive.stats, read_stats)}));
  // Done here so that no archive leaves `from_json` with a cell pointing outside its entries.
  // Seals and history wait for `check_seals`, `hold_to_entries` and `check_whole_seal`, which the
  // caller has to ask for.
  KIV_CHECK(check_cells(archive));
  // Read apart from the record, whose list form has the five members alone.
  if (const Value* seal = document.is_object() ? document.member("seal") : nullptr; seal && !seal->is_null()) {
    KIV_TRY(archive.seal, document_of(*seal));
  }
  return archive;
}

Result<Archive> Archive::read(std::string_view text) {
  KIV_TRY(const typed_json::Value document, typed_json::read(text));
  return from_json(document);
}

}  // namespace kiv_zuverur::engine::discover
