/*
 * Improves an archive by repeatedly picking a random elite, editing its text once or twice and
 * submitting the result. Elites are read afresh each round, so a program just kept can be the next
 * parent. All random choices come from one seeded generator, and the loop ends on the evaluation
 * count, the attempt limit or cancellation.
 */
#include "engine/discover/search.hpp"

#include <chrono>
#include <limits>

#include "engine/discover/mutate.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::discover {

// Allows 20 attempts per evaluation with a floor of 1000: 50 evaluations give 1000, 51 give 1020.
// The division guards the product against overflow.
std::uint64_t attempt_limit(std::uint64_t evaluations) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t twenty = evaluations > kMost / 20 ? kMost : evaluations * 20;
  return twenty < 1001 ? 1000 : twenty;
}

Result<std::vector<std::string>> search(const Evaluator& evaluator, Archive& archive, std::uint64_t seed,
                                        std::uint64_t evaluations, const sig::SigningKey* key,
                                        const std::atomic<bool>* cancel) {
  if (evaluations > kMostEvaluations) {
    return Error{"a search makes at most " + std::to_string(kMostEvaluations) + " evaluations, and this one asks for " +
                 std::to_string(evaluations)};
  }
  // An empty archive would make the parent draw below a remainder by zero.
  if (archive.cells.empty()) return Error{"the archive has no elite to start the search from"};
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t evaluations_before = archive.stats.evaluations;
  const double seconds_before = archive.stats.seconds;
  const std::uint64_t limit = attempt_limit(evaluations);
  splitmix::SplitMix64 generator(seed);
  std::uint64_t attempts = 0;
  std::vector<std::string> kept;
  while (true) {
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Updated before the exit checks, so the last round's time is counted too, on top of earlier
    // searches.
    archive.stats.seconds =
        seconds_before + std::chrono::duration<double>(std::max(elapsed, decltype(elapsed)::zero())).count();
    // Evaluations are counted by the archive, attempts here, so submissions that add no evaluation
    // still run into the limit.
    if (archive.stats.evaluations - evaluations_before >= evaluations) break;
    if (attempts > limit) break;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) break;
    const std::vector<const Entry*> elites = archive.elites();
    // Copied: submitting may move the entries.
    const Entry parent = *elites[generator.next() % elites.size()];
    ++attempts;
    const std::uint64_t edits = 1 + (generator.next() & 1);
    std::string text = parent.source;
    for (std::uint64_t k = 0; k < edits; ++k) text = mutate(text, generator, evaluator.spec().gates);
    const Outcome outcome = archive.submit_sealed(evaluator, text, parent.id, "mutate", std::nullopt, key);
    if (outcome.kept) kept.push_back(*outcome.kept);
  }
  return kept;
}

}  // namespace kiv_zuverur::engine::discover
