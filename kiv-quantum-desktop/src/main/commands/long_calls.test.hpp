// Calls of the quick commands that run for long as blocking tasks, of
// chosen sizes, for the test that `cancel` ends each and the benchmark of
// how soon it answers after `cancel`: a study's measures of edits proved on
// wide states and its cohort of one such record, a cohort of many designs
// and a long history followed against the model's proposals, the blame of a
// history that changes every other line, a kept loop weighed against the
// known constructions, the check of a long sealed job, and the picture of a
// short program whose one loop unrolls into millions of gates.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/discover/discover.test.hpp"
#include "engine/receipt.hpp"
#include "engine/sealed.test.hpp"
#include "engine/study/protocol.hpp"
#include "engine/study/record.hpp"
#include "engine/versions/history.hpp"
#include "json.hpp"
#include "main/commands/discover.hpp"
#include "main/frame/command_row.hpp"
#include "main/frame/sized_inputs.test.hpp"
#include "main/frame/state.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur_desktop::long_calls {

using kiv_zuverur::json::Json;

// A history of `count` versions sealed with the state's key, each committed
// on the one before: version k's source `source_of(k)`, made by the model
// where `by_model(k)` says so and by the person otherwise.
inline Json recorded_history(
    const Velmora& state, std::size_t count, const std::function<std::string(std::size_t)>& source_of,
    const std::function<bool(std::size_t)>& by_model = [](std::size_t) { return false; }) {
  namespace versions = kiv_zuverur::engine::versions;
  const auto by = [&](std::size_t k) {
    return versions::By{by_model(k) ? versions::Kind::assistant : versions::Kind::person, std::nullopt};
  };
  versions::History history = versions::History::start(source_of(0), by(0), std::nullopt, 1, state.key).value();
  for (std::size_t k = 1; k < count; ++k) {
    (void)history.commit("v" + std::to_string(k - 1), source_of(k), by(k), std::nullopt, k + 1, state.key).value();
  }
  return history.to_json();
}

// `count` versions of a program of 20 qubits, each adding a block equal to
// nothing (a CNOT turned round by Hadamards, then the CNOT itself), which
// no rewrite proves: each edit is compared on random states of 2^20
// amplitudes.
inline Json edits_on_wide_states(const Velmora& state, std::size_t count) {
  return recorded_history(state, count, [](std::size_t k) {
    std::string text = sized::rotations(20, 200);
    for (std::size_t b = 1; b <= k; ++b) {
      const std::string x = "q[" + std::to_string(b % 19) + "]", y = "q[" + std::to_string(b % 19 + 1) + "]";
      text += "h " + x + ";\nh " + y + ";\ncx " + x + ", " + y + ";\nh " + x + ";\nh " + y + ";\ncx " + y + ", " + x +
              ";\n";
    }
    return text;
  });
}

// The "cohort" arguments of one participant's record holding `history`,
// sealed by the participant in the condition the study assigns them.
inline Json cohort_of_one(const Json& history) {
  namespace study = kiv_zuverur::engine::study;
  const Json protocol = Json::parse(R"({"study": "s", "hypotheses": ["h"], "primary": "quality",
    "conditions": [{"name": "A"}, {"name": "B"}], "control": "A",
    "analysis": {"resamples": 1000, "seed": 7, "level": 0.95}})");
  const Json sealed = study::seal_protocol(protocol, kiv_zuverur::engine::testing::key_of(60)).value();
  const study::Opened opened = study::open_protocol(sealed).value();
  const auto participant = kiv_zuverur::engine::testing::key_of(61);
  const std::string did = kiv_zuverur::zuverur_receipt::did_key(participant.public_key());
  const Json record{{"protocol", opened.digest},
                    {"condition", study::assign(opened.protocol, opened.digest, did)["condition"]},
                    {"history", history}};
  return Json{{"sealed", sealed}, {"records", Json::array({study::seal_record(record, participant).value()})}};
}

// `count` designs of 3 qubits and 2 to 51 gates.
inline Json designs(std::size_t count) {
  Json programs = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    programs.push_back({{"name", "p" + std::to_string(i)}, {"qasm", sized::rotations(3, 2 + i % 50)}});
  }
  return programs;
}

// `count` versions, the model's and the person's in turn, each a line
// longer than the one before.
inline Json followed_history(const Velmora& state, std::size_t count) {
  return recorded_history(
      state, count, [](std::size_t k) { return sized::gate_lines(100 + k); }, [](std::size_t k) { return k % 2 == 1; });
}

// `count` versions of 2,000 lines, each changing every other line.
inline Json churned_history(const Velmora& state, std::size_t count) {
  return recorded_history(state, count, [](std::size_t k) {
    std::string text = sized::kProgramHead;
    for (std::size_t i = 0; i < 2000; ++i) {
      text += i % 2 == 0 ? sized::gate_statement(i % 4) + ";\n" : "rz(" + std::to_string(k * 10000 + i) + ") q[0];\n";
    }
    return text;
  });
}

// The arguments of `discover_novelty` weighing a kept loop of `turns` × 2
// gates on 12 qubits against every known construction of that width, its
// seal made again over what it shows as a kept entry's is.
inline std::vector<ArgValue> novelty_of_a_long_loop(const Velmora& state, std::size_t turns) {
  std::string ghz = "OPENQASM 3.0; qubit[12] q; h q[0];";
  for (int i = 0; i < 11; ++i) ghz += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
  const Json spec{{"name", "t"},
                  {"task", "prepares"},
                  {"reference", ghz},
                  {"inputs", Json::object()},
                  {"cost", {{"gates", 1}}},
                  {"axes", {"two_qubit", "depth"}}};
  Json archive = Json::parse(discover_start(JsonDocument{spec}, state.key)).at("archive");
  kiv_zuverur::engine::discover::fixtures::keep_by_hand(
      archive, ghz + "\nfor uint i in [0:" + std::to_string(turns - 1) + "] { h q[0]; h q[0]; }\n", state.key);
  return {std::make_shared<const Json>(spec), kiv_zuverur::json::dump(archive), std::string("e1")};
}

// A sealed job whose result holds `count` numbers: each pass of the check
// over its text takes a while.
inline std::string job_of_numbers(const Velmora& state, std::size_t count) {
  const Json request{{"qasm", "OPENQASM 3.0; qubit q;"}, {"shots", 1}};
  Json result{{"data", Json::array()}};
  for (std::size_t i = 0; i < count; ++i) result["data"].push_back(i);
  result["receipt"] = kiv_zuverur::engine::receipt::seal(state.key, request, result);
  return kiv_zuverur::json::dump(Json{{"request", request}, {"result", result}});
}

// How large each call is made.
struct Sizes {
  std::size_t wide_edits;  // versions of the 20-qubit program, for the measures and the cohort
  std::size_t designs;     // designs of the converge cohort
  std::size_t followed;    // versions the converge history follows
  std::size_t churned;     // versions of the history blamed
  std::size_t turns;       // turns of the kept loop
  std::size_t numbers;     // numbers of the sealed job
  std::size_t unrolled;    // turns of the drawn loop, two gates a turn
};

struct LongCall {
  std::string label;
  std::string_view command;
  std::vector<ArgValue> arguments;
};

// How many calls `calls` makes.
inline constexpr std::size_t kCount = 8;

inline std::shared_ptr<const Json> shared(Json value) { return std::make_shared<const Json>(std::move(value)); }

inline std::vector<LongCall> calls(const Velmora& state, const Sizes& sizes) {
  const Json wide = edits_on_wide_states(state, sizes.wide_edits);
  const std::string edits = std::to_string(sizes.wide_edits) + " versions of 20 qubits";
  return {
      {"study measure, " + edits, "study", {std::string("measure"), shared(Json{{"record", {{"history", wide}}}})}},
      {"study cohort, one record of " + edits, "study", {std::string("cohort"), shared(cohort_of_one(wide))}},
      {"converge cohort, " + std::to_string(sizes.designs) + " designs",
       "converge",
       {std::string("cohort"), shared(Json{{"programs", designs(sizes.designs)}})}},
      {"converge history, " + std::to_string(sizes.followed) + " versions",
       "converge",
       {std::string("history"), shared(Json{{"history", followed_history(state, sizes.followed)}})}},
      {"history blame, " + std::to_string(sizes.churned) + " versions of 2,000 lines",
       "history",
       {std::string("blame"), shared(Json{{"history", churned_history(state, sizes.churned)},
                                          {"version", "v" + std::to_string(sizes.churned - 1)}})}},
      {"discover_novelty, a loop of " + std::to_string(2 * sizes.turns) + " gates on 12 qubits", "discover_novelty",
       novelty_of_a_long_loop(state, sizes.turns)},
      {"verify, a sealed job of " + std::to_string(sizes.numbers) + " numbers",
       "verify",
       {job_of_numbers(state, sizes.numbers)}},
      {"picture, a loop unrolled into " + std::to_string(2 * sizes.unrolled) + " gates",
       "picture",
       {"OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nfor int i in [1:" + std::to_string(sizes.unrolled) +
            "] { h q[0]; cx q[0], q[1]; }\n",
        std::string("svg")}},
  };
}

}  // namespace kiv_zuverur_desktop::long_calls
