/*
 * Runs small hand-written device descriptions through `import` and checks the shared reader rules
 * one at a time: format recognition, time units, gate names, figures, size limits and text
 * lengths. Error messages are mostly compared whole, so a change of wording in the importer fails
 * here too. Tests that call `import` without naming a format depend on recognition as well, so a
 * break there shows in several of them at once. The tests share no state.
 */
#include "engine/targets/importer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kiv_zuverur::engine::targets::importer {
namespace {

// Compared whole with the message of `import`, so a format added to that message has to be added
// here as well.
constexpr const char* kNoneRead =
    "the document is none of the formats read: device-properties, instruction-target, device-capabilities, "
    "provider-describe, dynamic-architecture or a target (give --format to say which)";

Json document() {
  return Json::parse(R"({"format": "kiv.zuverur.target/1", "name": "pair", "source": {"format": "hand"},
    "qubits": [{"qubit": 0}, {"qubit": 1}], "gates": [{"gate": "cz", "qubits": [0, 1]}], "coupling": [[0, 1]]})");
}

TEST(Importer, RecognisesEachFormatByItsMembers) {
  struct Case {
    const char* document;
    const char* format;  // null: none recognised
  };
  // The rows set close neighbours apart. An unfamiliar `format` does not stop the search: the
  // provider row is still found by its `protocol`. An object of `gates` beside named qubits gives
  // dynamic-architecture, two lists give device-properties, and `basis_gates` counts only together
  // with `coupling_map`.
  const Case cases[] = {
      {R"({"format": "kiv.zuverur.target/1"})", "kiv.zuverur.target/1"},
      {R"({"format": "other", "protocol": "kiv.zuverur.provider/1"})", "provider-describe"},
      {R"({"native_gates": 1, "connectivity": 2})", "provider-describe"},
      {R"({"paradigm": null})", "device-capabilities"},
      {R"({"qubit_properties": []})", "instruction-target"},
      {R"({"computational_resonators": []})", "dynamic-architecture"},
      {R"({"gates": {}, "qubits": ["QB1"]})", "dynamic-architecture"},
      {R"({"gates": [], "qubits": []})", "device-properties"},
      {R"({"basis_gates": [], "coupling_map": []})", "device-properties"},
      {R"({"basis_gates": []})", nullptr},
      {R"([1, 2])", nullptr},
  };
  for (const Case& c : cases) {
    const auto found = recognise(Json::parse(c.document));
    if (c.format) {
      EXPECT_EQ(found, std::optional<std::string_view>(c.format)) << c.document;
    } else {
      EXPECT_FALSE(found) << c.document;
    }
  }
  EXPECT_EQ(import(Json::parse(R"({"basis_gates": []})")).error().message, kNoneRead);
}

TEST(Importer, ReadsATargetDocumentAndRenamesWhenAsked) {
  const auto plain = import(document());
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  EXPECT_EQ(plain->name, "pair");
  const auto renamed = import(document(), "kiv.zuverur.target/1", "mine");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(renamed->name, "mine");
  EXPECT_EQ(import(document(), std::nullopt, std::string(201, 'n')).error().message,
            "a target's name is 1 to 200 bytes");
  // Format names are matched with their case, so this spelling is refused although the message
  // lists device-properties.
  EXPECT_EQ(import(document(), "Device-Properties").error().message,
            "no format Device-Properties; the formats are device-properties, instruction-target, device-capabilities, "
            "provider-describe, dynamic-architecture, kiv.zuverur.target/1");
}

TEST(Importer, TimeUnits) {
  struct Case {
    double value;
    const char* unit;
    double ns;  // NaN: refused with `message`
    const char* message;
  };
  const double refused = std::nan("");
  // Microseconds come with a plain u, the micro sign U+00B5 or the Greek mu U+03BC. Case counts
  // for some units only: S is read as seconds, but MS is refused. An empty unit leaves the figure
  // as nanoseconds, and the message shows the unit trimmed and quoted.
  const Case cases[] = {
      {35.5, "ns", 35.5, nullptr},
      {2, " us ", 2000, nullptr},
      {2, "\u00b5s", 2000, nullptr},
      {2, "\u03bcs", 2000, nullptr},
      {1, "S", 1e9, nullptr},
      {1, "seconds", 1e9, nullptr},
      {3, "", 3, nullptr},
      {4, "ms", 4e6, nullptr},
      {1, "MS", refused, R"(a time in unit "MS"; the units read are s, ms, us and ns)"},
      {1, " a\"b ", refused, R"(a time in unit "a\"b"; the units read are s, ms, us and ns)"},
      {1, "dt", refused, "a duration in units of dt needs the device's dt; give it in seconds"},
  };
  for (const Case& c : cases) {
    const auto ns = to_ns(c.value, c.unit);
    if (c.message) {
      ASSERT_FALSE(ns.ok()) << c.unit;
      EXPECT_EQ(ns.error().message, c.message);
    } else {
      ASSERT_TRUE(ns.ok()) << c.unit;
      EXPECT_EQ(*ns, c.ns) << c.unit;
    }
  }
}

TEST(Importer, GateNamesFiguresAndProbabilities) {
  for (const char* name : {"delay", "measure", "barrier", "switch_case"}) EXPECT_TRUE(skipped(name)) << name;
  EXPECT_FALSE(skipped("x"));
  for (const char* name : {"cz", "sqrt_iswap", "xy", "cphaseshift10"}) EXPECT_TRUE(two_qubit_name(name)) << name;
  EXPECT_FALSE(two_qubit_name("rx"));
  for (const char* name : {"ccnot", "ccx", "toffoli", "cswap", "fredkin"}) {
    EXPECT_TRUE(three_or_more_qubit_name(name)) << name;
    EXPECT_FALSE(two_qubit_name(name)) << name;
  }
  // CCNOT is not found because these functions expect lower-cased text; callers must lower the
  // name first.
  for (const char* name : {"cy", "cx", "rx", "CCNOT"}) EXPECT_FALSE(three_or_more_qubit_name(name)) << name;
  EXPECT_EQ(num(Json(3)), 3.0);
  EXPECT_FALSE(num(Json("3")));
  EXPECT_EQ(index_of(Json(-1)), std::nullopt);
  // 2.0 is held as a floating-point value in the JSON, and only integers count as an index, even
  // when the figure is whole.
  EXPECT_EQ(index_of(Json(2.0)), std::nullopt);
  EXPECT_EQ(lower_ascii("CZ_\u00c9x"), "cz_\u00c9x");
  EXPECT_EQ(prob("measure error", 1.5).error().message, "measure error is 1.5; it is a probability from 0 to 1");
  // A NaN compares false with both ends of the range, so a test for below 0 or above 1 alone would
  // let it through. Only the start of the message is checked, which leaves open how the NaN is
  // printed.
  EXPECT_EQ(prob("p", std::nan("")).error().message.rfind("p is ", 0), 0u);
  EXPECT_EQ(*prob("p", 1.0), 1.0);
}

// A public device's native gate set, named without qubits. c2x, cccx and
// ccphase act on three or more qubits; they were once listed as one-qubit
// gates on every qubit, and costed and simulated as such.
TEST(Importer, AGateNamedWithoutQubitsWhoseArityIsNotKnownIsLeftOut) {
  const std::string gates = R"(["c2x", "cccx", "ccphase", "cz", "rz", "sx"])";
  const std::string pairs = "[[0, 1], [1, 2]]";
  // One device of three qubits in three formats: device-capabilities, provider-describe and
  // device-properties. Each lists its gate names apart from the qubits, so the number of qubits a
  // gate acts on has to be settled from the name alone.
  const std::string documents[] = {
      R"({"paradigm": {"qubitCount": 3, "nativeGateSet": )" + gates +
          R"(, "connectivity": {"fullyConnected": false, "connectivityGraph": {"0": ["1"], "1": ["2"]}}}})",
      R"({"protocol": "kiv.zuverur.provider/1", "qubits": 3, "native_gates": )" + gates + R"(, "connectivity": )" +
          pairs + "}",
      R"({"backend_name": "conf", "n_qubits": 3, "basis_gates": )" + gates + R"(, "coupling_map": )" + pairs + "}",
  };
  for (const std::string& document : documents) {
    const auto target = import(Json::parse(document));
    ASSERT_TRUE(target.ok()) << target.error().message << "\n" << document;
    EXPECT_EQ(Target::gate_names(target->gates), (std::vector<std::string_view>{"cz", "rz", "sx"})) << document;
    // cz stands on 2 pairs, rz and sx on 3 qubits each: 2 + 2 * 3 = 8 entries. An unknown name
    // taken as a one-qubit gate would add 3 more.
    EXPECT_EQ(target->gates.size(), 2u + 2u * 3u) << document;
    for (const GateAt& g : target->gates) EXPECT_EQ(g.qubits.size(), g.gate == "cz" ? 2u : 1u) << document;
    EXPECT_NE(target->source.note->find("; gates of an unknown number of qubits left out: c2x, cccx, ccphase"),
              std::string::npos)
        << *target->source.note;
  }
}

// Readers that meet gates listed with three or four qubits leave them out,
// since a target offers gates on one qubit or a coupled pair, and say so.
TEST(Importer, GatesListedOnThreeOrMoreQubitsAreLeftOutAndNamed) {
  // A per-gate list, then the object form and the list form of instructions. ccx stands on two
  // triples in the first two documents, yet the note must name it once.
  const std::string documents[] = {
      R"({"backend_name": "per-gate", "qubits": [[], [], [], []],
          "gates": [{"gate": "sx", "qubits": [0]}, {"gate": "cx", "qubits": [0, 1]},
                    {"gate": "ccx", "qubits": [0, 1, 2]}, {"gate": "c3x", "qubits": [0, 1, 2, 3]},
                    {"gate": "ccx", "qubits": [1, 2, 3]}]})",
      R"J({"num_qubits": 4, "instructions": {"sx": {"(0,)": {}}, "cx": {"(0, 1)": {"error": 0.01}},
          "ccx": {"(0, 1, 2)": {"error": 0.05}, "(1, 2, 3)": {}}, "c3x": {"(0, 1, 2, 3)": {}}}})J",
      R"({"num_qubits": 4, "instructions": [{"name": "sx", "qargs": [0]}, {"name": "cx", "qargs": [0, 1]},
          {"name": "ccx", "qargs": [0, 1, 2]}, {"name": "c3x", "qargs": [0, 1, 2, 3]}]})",
  };
  for (const std::string& document : documents) {
    const auto target = import(Json::parse(document));
    ASSERT_TRUE(target.ok()) << target.error().message << "\n" << document;
    // The only pair kept is 0 and 1, so the parts are {0, 1}, {2} and {3}, which is where the 3 in
    // the note below comes from.
    EXPECT_EQ(Target::gate_names(target->gates), (std::vector<std::string_view>{"cx", "sx"})) << document;
    // Only the wide gates joined qubits 2 and 3 to another.
    EXPECT_TRUE(
        target->source.note->ends_with("; gates of three or more qubits left out: ccx, c3x; qubits coupled to "
                                       "no other: 2, 3; the device falls into 3 connected parts, the largest "
                                       "of 2 qubits"))
        << *target->source.note;
  }
}

TEST(Importer, ResonatorsAreMovePlacesWithoutOneQubitGates) {
  // Two moves share place 5, and x stands on 0 in both runs; the flag decides whether 1 has a
  // one-qubit gate as well. Returns the marked indices in rising order.
  const auto marked = [](bool x_on_1) {
    std::vector<Qubit> qubits(6);
    std::vector<GateAt> gates = {{"x", {0}, {}, {}}, {"move", {0, 5}, {}, {}}, {"move", {1, 5}, {}, {}}};
    if (x_on_1) gates.push_back({"x", {1}, {}, {}});
    mark_resonators(qubits, gates);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < qubits.size(); ++i) {
      if (qubits[i].resonator) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(marked(true), (std::vector<std::size_t>{5}));
  // Without its x, place 1 looks just like 5 to the rule, so both are marked: a missing one-qubit
  // entry changes what a qubit is taken for.
  EXPECT_EQ(marked(false), (std::vector<std::size_t>{1, 5}));
}

TEST(Importer, ContentIdIgnoresMemberOrderAndWhiteSpace) {
  const std::string a = content_id(Json::parse(R"({"b": [1, 2], "a": {"y": 1, "x": 2}})"));
  EXPECT_EQ(a, content_id(Json::parse(R"({"a":{"x":2,"y":1},"b":[1,2]})")));
  EXPECT_EQ(a.size(), 24u);
  EXPECT_EQ(a.rfind("content:", 0), 0u);
  // Order inside a list has meaning and must change the id, unlike the order of members.
  EXPECT_NE(a, content_id(Json::parse(R"({"a":{"x":2,"y":1},"b":[2,1]})")));
}

TEST(Importer, DescriptionsPastTheLimitsAreRefusedBeforeReading) {
  // 64 levels is the last depth allowed and 65 the first refused; both texts are far below the
  // byte limit.
  EXPECT_TRUE(description_within_limits(std::string(64, '[') + std::string(64, ']')).ok());
  const auto deep = description_within_limits(std::string(65, '[') + std::string(65, ']'));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().message.find("at most 64"), std::string::npos);
  // Blanks nest nothing, so only the byte count, one past the limit, can refuse this text.
  const auto large = description_within_limits(std::string(kMostDescriptionBytes + 1, ' '));
  ASSERT_FALSE(large.ok());
  EXPECT_NE(large.error().message.find("16777216"), std::string::npos);
}

TEST(Importer, ImportedTextsMustFitTheDocument) {
  // The name has its own limit of 200, below the 400 for the other texts, so each is tried one
  // byte over.
  const Source source{"provider-describe", std::string(401, 'n')};
  EXPECT_EQ(texts_fit("t", source, Calibration{}, {}).error().message,
            "the imported source note is 401 bytes; a target document keeps at most 400");
  EXPECT_EQ(texts_fit(std::string(201, 'a'), Source{"f", {}}, Calibration{}, {}).error().message,
            "the imported name is 201 bytes; a target's name is at most 200");
  std::vector<Qubit> qubits(2);
  qubits[1].label = std::string(500, 'q');
  EXPECT_EQ(texts_fit("t", Source{"f", {}}, Calibration{}, qubits).error().message,
            "the imported label of qubit 1 is 500 bytes; a target document keeps at most 400");
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
