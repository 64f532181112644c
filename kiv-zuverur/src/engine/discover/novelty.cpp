/*
 * Finds the entry, gathers the sources of the other elites and the names of the measures that
 * carry a cost weight, and passes them with the reference to the general novelty assessment. The
 * answer is then labelled with the entry's id and the instance used.
 */
#include "engine/discover/novelty.hpp"

#include <algorithm>

#include "engine/checks/novelty.hpp"
#include "engine/stop_flag.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::discover {

// The id is sought among all entries, but comparison is with elites only, so an entry that lost
// its cell is still assessed.
Result<Json> novelty(const Evaluator& evaluator, const Archive& archive, std::string_view id,
                     const std::atomic<bool>* stop) {
  const auto entry =
      std::find_if(archive.entries.begin(), archive.entries.end(), [&](const Entry& e) { return e.id == id; });
  if (entry == archive.entries.end()) return Error{text::excerpt(id) + ": no such entry"};
  // Every input at its largest value.
  const Instance& instance = evaluator.references().back().instance;
  std::vector<engine::novelty::Reference> against;
  for (const Entry* elite : archive.elites()) {
    if (elite->id != id) against.emplace_back(elite->id + " (" + elite->proposer + ")", elite->source);
  }
  std::vector<std::string> weighed;
  for (const auto& [name, weight] : evaluator.spec().cost) weighed.push_back(name);
  Json out = engine::novelty::assess(entry->source, instance, against, weighed, evaluator.spec().reference, stop);
  // Checked after the assessment, so its result is dropped once the flag is set.
  if (stop_flag::stopped(stop)) return stop_flag::cancelled();
  out["entry"] = std::string(id);
  Json inputs = Json::object();
  for (const auto& [name, value] : instance) inputs[name] = value;
  out["inputs"] = std::move(inputs);
  return out;
}

}  // namespace kiv_zuverur::engine::discover
