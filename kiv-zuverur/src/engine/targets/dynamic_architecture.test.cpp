/*
 * Checks the import of a small star-shaped architecture: the places, gate entries and pairs it
 * yields, the wording of its note, and the errors for malformed input. The first test goes through
 * import, while the others call dynamic_architecture directly. Both table-driven tests patch a
 * fresh copy of the star for each case, so no case sees another's changes.
 */
#include "engine/targets/dynamic_architecture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/targets/importer.hpp"

namespace kiv_zuverur::engine::targets::importer {
namespace {

// Three qubits around one computational resonator.
Json star() {
  // Holds several edge cases at once: cz lists the QB1 locus under two implementations, Barrier is
  // capitalised and has a number where an object would be, and ccz spans three places.
  return Json::parse(R"J({
    "qubits": ["QB1", "QB2", "QB3"], "computational_resonators": ["COMPR1"],
    "gates": {
      "prx": {"implementations": {"drag": {"loci": [["QB1"], ["QB2"], ["QB3"]]}}},
      "cz": {"implementations": {"tgss": {"loci": [["QB1", "COMPR1"], ["QB2", "COMPR1"], ["QB3", "COMPR1"]]},
                                 "other": {"loci": [["QB1", "COMPR1"]]}}},
      "move": {"implementations": {"tgss": {"loci": [["QB1", "COMPR1"], ["QB2", "COMPR1"], ["QB3", "COMPR1"]]}}},
      "measure": {"implementations": {"constant": {"loci": [["QB1"], ["QB2"], ["QB3"]]}}},
      "Barrier": 7,
      "ccz": {"implementations": {"x": {"loci": [["QB1", "QB2", "QB3"]]}}}
    }
  })J");
}

TEST(DynamicArchitecture, QubitsThenResonatorsAndWhereEachGateRuns) {
  const auto target = import(star());
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->name, "imported");
  EXPECT_EQ(target->calibration.id, content_id(star()));
  ASSERT_EQ(target->qubits.size(), 4u);
  // The three qubits take places 0 to 2, which puts the resonator at 3.
  EXPECT_EQ(target->qubits[3].label, "COMPR1");
  EXPECT_TRUE(target->qubits[3].resonator);
  EXPECT_FALSE(target->qubits[2].resonator);
  // cz and move each couple the same three pairs, yet each pair is expected once.
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 3}, {1, 3}, {2, 3}}));
  std::vector<std::string> entries;
  for (const GateAt& g : target->gates) {
    std::string text = g.gate;
    for (const auto q : g.qubits) text += " " + std::to_string(q);
    entries.push_back(text);
    EXPECT_EQ(g.error, std::nullopt);
  }
  // "cz 0 3" stands once although two implementations list it, and neither measure nor Barrier
  // gives an entry.
  EXPECT_EQ(entries, (std::vector<std::string>{"cz 0 3", "cz 1 3", "cz 2 3", "move 0 3", "move 1 3", "move 2 3",
                                               "prx 0", "prx 1", "prx 2"}));

  // The same pair named the other way round is another entry on the same coupled pair.
  Json turned = star();
  // The locus now reads as places 3 and 0, which differs from the entry 0 3: nine entries become
  // ten, while the coupling stays at three pairs.
  turned["gates"]["cz"]["implementations"]["other"]["loci"] = Json::parse(R"J([["COMPR1", "QB1"]])J");
  turned["calibration_set_id"] = "cal-9";
  turned["name"] = "star";
  const auto both = import(turned);
  ASSERT_TRUE(both.ok()) << both.error().message;
  EXPECT_EQ(both->gates.size(), 10u);
  EXPECT_EQ(both->coupling.size(), 3u);
  EXPECT_EQ(both->calibration.id, "cal-9");
  EXPECT_EQ(both->name, "star");
}

TEST(DynamicArchitecture, NamesTheGatesLeftOutAndThePlacesTheyLeaveUncoupled) {
  const std::string stated =
      "the dynamic quantum architecture of a phased-X circuit service: its qubits and computational resonators by "
      "name, and where each gate runs; it states no errors";
  struct Case {
    const char* patch;  // merged into the architecture
    std::string note;
  };
  // In the second case QB4 becomes place 3 and the resonator place 4. Only prx and the wide gates
  // name QB4, so it is a part of its own beside the star, whose size is given as 3 because the
  // resonator is not counted. In the third case QB4 and QB5 each stand alone, making three parts.
  const Case cases[] = {
      {R"J({})J", stated + "; gates of three or more qubits left out: ccz"},
      {R"J({"qubits": ["QB1", "QB2", "QB3", "QB4"],
            "gates": {"prx": {"implementations": {"drag": {"loci": [["QB1"], ["QB2"], ["QB3"], ["QB4"]]}}},
                      "ccz": {"implementations": {"x": {"loci": [["QB1", "QB2", "QB4"]]}}},
                      "cccz": {"implementations": {"x": {"loci": [["QB1", "QB2", "QB3", "QB4"]]}}}}})J",
       stated + "; gates of three or more qubits left out: ccz, cccz; qubits coupled to no other: QB4; the device "
                "falls into 2 connected parts, the largest of 3 qubits"},
      // A qubit no gate names at all is coupled to no other just as well.
      {R"J({"qubits": ["QB1", "QB2", "QB3", "QB4", "QB5"]})J",
       stated + "; gates of three or more qubits left out: ccz; qubits coupled to no other: QB4, QB5; the device falls "
                "into 3 connected parts, the largest of 3 qubits"},
      {R"J({"gates": {"ccz": null}})J", stated},
  };
  for (const Case& c : cases) {
    Json architecture = star();
    // A merge patch joins objects member by member, replaces arrays whole and removes a member set
    // to null. The null for ccz thus deletes that gate, and with it the remark on gates left out.
    architecture.merge_patch(Json::parse(c.patch));
    const auto target = dynamic_architecture(architecture);
    ASSERT_TRUE(target.ok()) << c.patch << ": " << target.error().message;
    EXPECT_EQ(target->source.note, c.note) << c.patch;
  }
}

TEST(DynamicArchitecture, Refusals) {
  struct Case {
    const char* patch;  // merged into the architecture
    const char* message;
  };
  // Each patch must reach the check it is meant for. The empty gates object in the first case
  // leaves the star's gates in place, but the count of places is refused before they are read.
  // Naming QB2 as the resonator removes COMPR1, yet the duplicate is found before any locus could
  // miss it. An added implementation "a" sits beside valid ones, so the refusal can only come from
  // "a".
  const Case cases[] = {
      {R"J({"qubits": null, "gates": {}})J",
       "0 qubits and 1 resonators; a target has 1 to 2048 places, a qubit among them"},
      {R"J({"qubits": "QB1"})J", "qubits lists names"},
      {R"J({"computational_resonators": ["QB2"]})J", "a name is listed twice among the qubits and resonators"},
      {R"J({"gates": []})J", "gates maps each gate to its implementations"},
      {R"J({"gates": {"cz": {"implementations": 1}}})J", "gates.cz.implementations maps each implementation to its loci"},
      {R"J({"gates": {"cz": {"implementations": {"a": {}}}}})J", "gates.cz.implementations.a.loci lists where it runs"},
      {R"J({"gates": {"cz": {"implementations": {"a": {"loci": ["QB1"]}}}}})J", R"J(gates.cz: the locus "QB1" is a list of names)J"},
      {R"J({"gates": {"cz": {"implementations": {"a": {"loci": [["QB1", "QB9"]]}}}}})J",
       R"J(gates.cz: the locus ["QB1","QB9"] names a place not listed)J"},
      {R"J({"gates": {"cz": {"implementations": {"a": {"loci": [["QB1", "QB1"]]}}}}})J",
       R"J(gates.cz: the locus ["QB1","QB1"] names one place twice)J"},
  };
  for (const Case& c : cases) {
    Json architecture = star();
    architecture.merge_patch(Json::parse(c.patch));
    const auto target = dynamic_architecture(architecture);
    // Stops the test if a case imports after all, since the next line reads the error.
    ASSERT_FALSE(target.ok()) << c.patch;
    EXPECT_EQ(target.error().message, c.message) << c.patch;
  }
  // The limit is on the sum: 2048 qubits alone would fit, and the star's one resonator makes 2049.
  // The new names do not match the star's loci, but the count is refused before the gates are
  // read.
  std::vector<std::string> many(2048, "");
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = "Q" + std::to_string(i);
  Json wide = star();
  wide["qubits"] = many;
  EXPECT_EQ(dynamic_architecture(wide).error().message,
            "2048 qubits and 1 resonators; a target has 1 to 2048 places, a qubit among them");
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
