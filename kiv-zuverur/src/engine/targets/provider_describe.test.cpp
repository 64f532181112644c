/*
 * Tests how describe answers become targets, through import in the first test and by calling
 * provider_describe directly in the rest. trapped_ions supplies a valid answer that tests alter,
 * so a refusal can be traced to the altered key. The resonator test writes its own small answers,
 * since what it checks is how moves, coupling and the order of gate names act on each other.
 * Refusals are compared by message, so rewording an error means changing it here too.
 */
#include "engine/targets/provider_describe.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/targets/importer.hpp"
#include "engine/targets/importer.test.hpp"

namespace kiv_zuverur::engine::targets::importer {
namespace {

// Some values are irregular on purpose to the checks: "GPI" is in upper case, the edge [1, 0] is
// in descending order, durations are in microseconds, and places 1, 2 and 4 have no calibration
// entry.
Json trapped_ions() {
  return Json::parse(R"({
    "protocol": "kiv.zuverur.provider/1",
    "qubits": 5,
    "native_gates": ["GPI", "gpi2", "zz", "measure"],
    "connectivity": "all",
    "durations": {"unit": "us", "gates": {"gpi": 10, "gpi2": 10, "zz": 210}, "measure": 150},
    "calibration": {
      "id": "cal-7",
      "qubits": [{"qubit": 0, "t1_us": 1e7, "readout_error": 0.004, "error_1q": 0.0002},
                 {"qubit": 3, "error_1q": 0.0003}],
      "edges": [{"qubits": [1, 0], "error": 0.01}, {"qubits": [3, 4], "error": 0.02}]
    }
  })");
}

TEST(ProviderDescribe, ReadsAnAllConnectedDevice) {
  // import gets nothing but the document, so the format checked below also shows that it was
  // recognised as a describe answer.
  const auto target = import(trapped_ions());
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->name, "provider:device");
  EXPECT_EQ(target->source.format, "provider-describe");
  EXPECT_EQ(target->source.note, "the open provider protocol's describe answer from provider");
  EXPECT_EQ(target->calibration.id, "cal-7");
  ASSERT_EQ(target->qubits.size(), 5u);
  // 150 us is 150000 ns, and it reaches all five places, including those the calibration does not
  // mention.
  for (const Qubit& q : target->qubits) EXPECT_EQ(q.measure_ns, 150000.0);
  EXPECT_EQ(target->qubits[0].t1_us, 1e7);
  EXPECT_EQ(target->qubits[0].readout, (Readout{0.004, 0.004}));
  // Five places joined all to all make 5 * 4 / 2 = 10 pairs.
  EXPECT_EQ(target->coupling.size(), 10u);

  // Found in lower case although the answer spells it "GPI".
  const auto gpi = entries_named(*target, "gpi");
  ASSERT_EQ(gpi.size(), 5u);
  EXPECT_EQ(gpi[0]->error, 0.0002);
  EXPECT_EQ(gpi[3]->error, 0.0003);
  // Place 1 has no calibration entry, so its error is absent rather than zero.
  EXPECT_EQ(gpi[1]->error, std::nullopt);
  EXPECT_EQ(gpi[0]->duration_ns, 10000.0);
  EXPECT_EQ(entries_named(*target, "gpi2").size(), 5u);
  const auto zz = entries_named(*target, "zz");
  ASSERT_EQ(zz.size(), 10u);
  for (const GateAt* g : zz) EXPECT_EQ(g->duration_ns, 210000.0);
  EXPECT_EQ(zz[0]->qubits, (std::vector<std::uint16_t>{0, 1}));
  // The answer gives this edge as [1, 0]; the figure is still found for the pair {0, 1}.
  EXPECT_EQ(zz[0]->error, 0.01);
  EXPECT_EQ(zz[9]->qubits, (std::vector<std::uint16_t>{3, 4}));
  EXPECT_EQ(zz[9]->error, 0.02);
  // "measure" is among the native gates but yields no gate entry; its duration is kept on the
  // qubits.
  EXPECT_TRUE(entries_named(*target, "measure").empty());

  // Without a calibration id the document's content id stands in.
  Json plain = trapped_ions();
  plain["calibration"].erase("id");
  EXPECT_EQ(import(plain)->calibration.id, content_id(plain));
}

TEST(ProviderDescribe, RefusesWhatIsNotADevice) {
  struct Case {
    // Merge patch rules apply: objects merge key by key, arrays are replaced whole, and null
    // removes a key. The null connectivity case therefore tests a missing key.
    const char* patch;  // merged into the answer
    const char* message;
  };
  // The unpatched answer has five places joined by "all". So resonator 5 is just past the end, and
  // 65 qubits pass the count check only to meet the all-connected limit. Messages without the
  // "describe:" prefix come from the unit and probability helpers and are passed on unchanged.
  const Case cases[] = {
      {R"({"qubits": 0})", "describe: qubits is the device's qubit count, 1 to 2048"},
      {R"({"qubits": 2049})", "describe: qubits is the device's qubit count, 1 to 2048"},
      {R"({"qubits": 3.5})", "describe: qubits is the device's qubit count, 1 to 2048"},
      {R"({"qubits": "5"})", "describe: qubits is the device's qubit count, 1 to 2048"},
      {R"({"native_gates": "zz"})", "describe: native_gates lists the device's gates"},
      {R"({"connectivity": null})", R"(describe: connectivity is "all" or a list of pairs)"},
      {R"({"connectivity": "none"})", R"(describe: connectivity is "all" or a list of pairs)"},
      {R"({"qubits": 65})", "describe: 65 qubits all connected; at most 64 are taken"},
      {R"({"connectivity": [[0, 1, 2]]})", "describe: the pair [0,1,2] is not two qubits"},
      {R"({"connectivity": [[2, 2]]})", "describe: the pair [2,2] is not two of the device's qubits"},
      {R"({"resonators": [5]})", "describe: resonator 5 is not one of the device's 5 places"},
      {R"({"resonators": 4})", "describe: resonators lists the places that are computational resonators"},
      {R"({"resonators": [4], "moves": [[4, 0]]})", "describe: the move [4,0] is not a qubit and a resonator"},
      {R"({"resonators": [4], "moves": [[0]]})", "describe: the move [0] is not [qubit, resonator]"},
      {R"({"resonators": [4], "moves": [[-1, 4]]})", "describe: qubit -1 is not one of the device's 5 places"},
      {R"({"durations": {"unit": "dt", "measure": 5}})",
       "a duration in units of dt needs the device's dt; give it in seconds"},
      {R"({"durations": {"unit": "min", "gates": {"zz": 1}}})",
       R"(a time in unit "min"; the units read are s, ms, us and ns)"},
      {R"({"calibration": {"qubits": [{"qubit": 5}]}})",
       "describe: calibration.qubits[0].qubit is one of the device's qubits"},
      {R"({"calibration": {"qubits": [{"qubit": 1, "readout_error": 2}]}})",
       "readout_error is 2; it is a probability from 0 to 1"},
      {R"({"calibration": {"edges": [{"qubits": [0, 1], "error": 0.1}, {"qubits": [1, 1], "error": 0.1}]}})",
       "describe: calibration.edges[1] is not two of the device's qubits"},
      {R"({"calibration": {"edges": [{"qubits": [0, 1]}]}})",
       R"(describe: calibration.edges[0] is {"qubits": [a, b], "error"})"},
      {R"({"calibration": {"edges": [{"qubits": [0, 1], "error": 1.5}]}})",
       "an edge's error is 1.5; it is a probability from 0 to 1"},
  };
  for (const Case& c : cases) {
    // A fresh answer for each case keeps one patch from leaking into the next.
    Json answer = trapped_ions();
    answer.merge_patch(Json::parse(c.patch));
    const auto target = provider_describe(answer);
    // Stops the test when a patch is accepted, since there would be no error to read on the next
    // line.
    ASSERT_FALSE(target.ok()) << c.patch;
    EXPECT_EQ(target.error().message, c.message) << c.patch;
  }
}

// Places 0 and 1 are qubits and 2 is a resonator. The connectivity lists only {0, 1}, so {0, 2}
// can enter the coupling only through the move.
TEST(ProviderDescribe, ResonatorsAndMovesFollowTheGateOrder) {
  Json answer = Json::parse(R"({"qubits": 3, "resonators": [2], "moves": [[0, 2]], "connectivity": [[0, 1]],
                                "native_gates": ["move", "cz"], "calibration": {"edges": [{"qubits": [2, 0], "error": 0.03}]}})");
  const auto moved_first = provider_describe(answer);
  ASSERT_TRUE(moved_first.ok()) << moved_first.error().message;
  EXPECT_EQ(moved_first->coupling, (std::vector<Pair>{{0, 1}, {0, 2}}));
  EXPECT_TRUE(moved_first->qubits[2].resonator);
  const auto cz = entries_named(*moved_first, "cz");
  // "move" is read first and has added {0, 2} by the time "cz" is spread over the coupling, which
  // gives it two entries.
  ASSERT_EQ(cz.size(), 2u);
  EXPECT_EQ(cz[1]->qubits, (std::vector<std::uint16_t>{0, 2}));
  const auto move = entries_named(*moved_first, "move");
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(move[0]->qubits, (std::vector<std::uint16_t>{0, 2}));
  // The edge is written [2, 0] and the move [0, 2]; both lead to the same ordered key.
  EXPECT_EQ(move[0]->error, 0.03);

  answer["native_gates"] = Json::array({"cz", "move"});
  const auto cz_first = provider_describe(answer);
  ASSERT_TRUE(cz_first.ok()) << cz_first.error().message;
  // With "cz" read first, only {0, 1} is coupled at that point, so it gets one entry. The final
  // coupling is the same in either order.
  EXPECT_EQ(entries_named(*cz_first, "cz").size(), 1u);
  EXPECT_EQ(cz_first->coupling, (std::vector<Pair>{{0, 1}, {0, 2}}));

  // "all" never couples two resonators, and a one-qubit gate skips them; rz
  // never carries an error.
  const auto all = provider_describe(Json::parse(R"({"qubits": 4, "resonators": [2, 3], "connectivity": "all",
      "native_gates": ["rz", "prx"], "calibration": {"qubits": [{"qubit": 0, "error_1q": 0.001}]}})"));
  ASSERT_TRUE(all.ok()) << all.error().message;
  // Four places make six pairs; {2, 3} is missing because both are resonators.
  EXPECT_EQ(all->coupling, (std::vector<Pair>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}));
  EXPECT_EQ(entries_named(*all, "prx").size(), 2u);
  EXPECT_EQ(entries_named(*all, "prx")[0]->error, 0.001);
  // Place 0 does have an error_1q of 0.001, which prx shows and rz leaves out.
  EXPECT_EQ(entries_named(*all, "rz")[0]->error, std::nullopt);
}

TEST(ProviderDescribe, TextsFromOutsideAreRefusedRatherThanCut) {
  Json answer = trapped_ions();
  answer["provenance"] = std::string(500, 'p');
  EXPECT_EQ(provider_describe(answer).error().message,
            "describe: the provenance is 500 bytes; a target document keeps at most 400");

  // A provenance within the limit whose sentence still overflows the note is
  // refused by the note's own length.
  answer["provenance"] = std::string(400, 'p');
  // The sentence before the provenance takes 71 bytes, so the note comes to 471, over its 400.
  // rfind from position 0 compares only the start of the message.
  EXPECT_EQ(provider_describe(answer).error().message.rfind("the imported source note is ", 0), 0u);

  // The longest provenance the note holds saves and reads back unchanged.
  const std::string sentence = "the open provider protocol's describe answer from provider, provenance ";
  // Leaves 400 - 71 = 329 bytes, which fills the note exactly to its limit.
  answer["provenance"] = std::string(400 - sentence.size(), 'p');
  const auto target = provider_describe(answer);
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->source.note->size(), 400u);
  // Equality after the round trip shows that a note of the full length is neither cut nor refused
  // on reading.
  const auto back = Target::from_json(target->to_json());
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, *target);

  // The name is 150 + 1 + 60 = 211 bytes, counting the colon. The longer provider also lengthens
  // the note past 400, so this expects the name to be the one reported.
  answer["provider"] = std::string(150, 'a');
  answer["device"] = std::string(60, 'd');
  EXPECT_EQ(provider_describe(answer).error().message,
            "the imported name is 211 bytes; a target's name is at most 200");
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
