/*
 * Takes a pulse request through the checks and steps needed before it can run, and stops at the
 * first refusal. The order follows from what each step needs: options, then the program read with
 * them, the device for the qubits in its schedule, the model of both, and the integration plan for
 * that model. The results are then moved into one Prepared, and the shots and seed are filled in
 * last.
 */
#include "engine/pulse/prepare.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <utility>

#include "engine/pulse/device.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "zuverur_pulse/model.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

// A member whose name is missing here gets the whole request refused, so a new member must be
// added before it can be used. Being listed does not mean that prepare() itself reads it.
constexpr std::array<std::string_view, 9> kTaken = {"qasm",   "seed",    "shots",   "pulse",   "method",
                                                    "target", "dry_run", "verdict", "contract"};

Error prepare_refusal(std::string message, std::string_view code) { return Error{refusal::tag(std::move(message), code)}; }

}  // namespace

Error refused(const zuverur_pulse::Failure& failure) {
  return refusal::tag(failure.message, failure.integration ? "J041" : "J040");
}

Result<Prepared> prepare(const Json& request) { return prepare(catalog::JobRequest(request)); }

Result<Prepared> prepare(const catalog::JobRequest& request) {
  if (!request.is_object()) return prepare_refusal("a job is a JSON object", "J001");
  for (const std::string_view name : request.names()) {
    bool taken = false;
    for (std::string_view t : kTaken) taken = taken || t == name;
    if (!taken) {
      return prepare_refusal("\"" + std::string(name) +
                        "\": a pulse run takes qasm, shots, seed, pulse and target; observables, amplitudes, noise, "
                        "compile, repair, intent and mitigate belong to the circuit methods (its decay comes from "
                        "T1 and T2)",
                    "J040");
    }
  }
  // A null "verdict" is refused too: a pulse run always carries its verdict.
  if (request.verdict_not_boolean()) {
    return prepare_refusal("\"verdict\" is true or false; a pulse run always carries its verdict", "J040");
  }
  KIV_TRY(const Opts options, opts(request));
  KIV_TRY(Program program, read_program(request, options));
  // This refers into program.reading, which is moved from when the result is built, so the
  // schedule must not be used after that.
  const qasm::pulse::Schedule& schedule = program.reading.schedule;
  // A delay counts as an instruction, so a program that only delays on a frame gets past this
  // check.
  if (schedule.instructions.empty()) {
    return prepare_refusal("the schedule plays nothing: a pulse run needs a calibration that plays, delays or captures on a "
                  "frame",
                  "J040");
  }
  KIV_TRY(Gathered gathered, device(schedule, options, request));
  Result<zuverur_pulse::Model> model = zuverur_pulse::model(schedule, gathered.device);
  if (!model.ok()) return refusal::tag(model.error(), "J040");
  Result<zuverur_pulse::Plan, zuverur_pulse::Failure> planned =
      zuverur_pulse::plan(*model, schedule, options.tolerance, options.substeps);
  if (!planned.ok()) return refused(planned.error());

  // The device is moved out here, so this has to stay below the model and the plan that are made
  // from it. Shots and seed start at their defaults.
  Prepared out{std::move(program.text),      std::move(program.reading),     std::move(gathered.device),
               std::move(planned).value(),   std::move(gathered.description), std::move(gathered.target)};
  // The job's own shots and seed are whole numbers however written (1e3 is
  // 1000), as every other job reads them and its receipt writes them.
  if (request.shots_sent()) {
    const std::optional<std::uint64_t> s = request.shots();
    // An empty value means the number sent was not whole, such as -1 or 10.5; it gets the same
    // refusal as one above the limit.
    if (!s || *s > kMostShots) {
      return prepare_refusal("shots is a whole number of at most " + std::to_string(kMostShots), "J005");
    }
    out.shots = *s;
  }
  if (request.seed_sent()) {
    // Unlike the shots, the seed has no upper limit of its own here.
    const std::optional<std::uint64_t> s = request.seed();
    if (!s) return prepare_refusal("seed is a whole number", "J040");
    out.seed = *s;
  }
  return out;
}

}  // namespace kiv_zuverur::engine::pulse
