#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

// least form: runs on a member are not built yet; a job is refused rather
// than answered with a result nobody ran.
program::Refusal member_runs_not_built() {
  return program::Refusal{std::nullopt, "Landscape runs on a member are not built into this engine yet."};
}

}  // namespace

Result<Found, program::Refusal> execute(const Job&, const Plan&, std::uint64_t, const member::Certified&) {
  return member_runs_not_built();
}

Result<std::vector<Found>, program::Refusal> chains_for_seeds(const Job&, std::span<const double>, std::uint32_t,
                                                              std::span<const std::uint64_t>,
                                                              const member::Certified&, bool) {
  return member_runs_not_built();
}

program::Refusal demote(const member::Certified& member, std::string_view kernel, std::string_view reason) {
  const std::string demotion = "its " + std::string(kernel) + " kernel, graded bit-exact, " + std::string(reason);
  const std::string kept = member.with_demoted([&](std::optional<std::string>& demoted) {
    if (!demoted) {
      const std::string key = member.member().id() + " " + member.member().fingerprint();
      const Status recorded = member.demotions().record(key, demotion, member);
      demoted = recorded.ok() ? demotion
                              : demotion + " (the host could not keep this demotion past this process: " +
                                    recorded.error().message + ")";
    }
    return *demoted;
  });
  return program::Refusal{std::nullopt, "The host's audit found that the member " + member.member().id() +
                                            " gave other bits than the reference's, and demoted it to uncertified: " +
                                            kept + "."};
}

}  // namespace kiv_zuverur::zuverur_landscape::run
