#include "engine/targets/library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_files.hpp"
#include "engine/targets/job.hpp"

namespace kiv_zuverur::engine::targets {
namespace {

Target builtin(std::string_view name) {
  auto target = library::get(name);
  if (!target) throw std::runtime_error("no built-in target " + std::string(name));
  return std::move(*target);
}

const GateAt* gate_at(const Target& target, std::string_view gate, std::vector<std::uint16_t> qubits) {
  const auto found = std::find_if(target.gates.begin(), target.gates.end(),
                                  [&](const GateAt& g) { return g.gate == gate && g.qubits == qubits; });
  return found == target.gates.end() ? nullptr : &*found;
}

TEST(Library, LineFiveKeepsItsPoorQubitAndPair) {
  const Target line = builtin("synthetic-line-5");
  ASSERT_EQ(line.qubits.size(), 5u);
  EXPECT_EQ(line.coupling, (std::vector<Pair>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
  const Qubit& q2 = line.qubits[2];
  ASSERT_TRUE(q2.readout);
  EXPECT_EQ(q2.readout->p01, 0.05);
  EXPECT_EQ(q2.readout->p10, 0.11);
  EXPECT_EQ(q2.t1_us, 95.65);
  EXPECT_EQ(q2.measure_ns, 1400.0);
  const GateAt* cx = gate_at(line, "cx", {1, 2});
  ASSERT_NE(cx, nullptr);
  EXPECT_EQ(cx->error, 0.045);
  EXPECT_EQ(cx->duration_ns, 255.0);
  EXPECT_EQ(line.source.format, "device-properties");
}

TEST(Library, EachTargetHasItsShape) {
  const Target ring = builtin("synthetic-ring-8");
  EXPECT_EQ(ring.qubits.size(), 8u);
  EXPECT_EQ(ring.coupling, (std::vector<Pair>{{0, 1}, {0, 7}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}));
  EXPECT_EQ(ring.source.note, "synthetic: written for kiv-quantum in the shape of the device-capabilities format, its "
                              "numbers made up; no device's data");

  const Target hex = builtin("synthetic-heavy-hex-27");
  EXPECT_EQ(hex.qubits.size(), 27u);
  EXPECT_EQ(hex.coupling.size(), 28u);
  EXPECT_NE(gate_at(hex, "reset", {13}), nullptr);
  ASSERT_NE(gate_at(hex, "cz", {12, 13}), nullptr);
  EXPECT_EQ(gate_at(hex, "cz", {12, 13})->error, 0.06);

  const Target all = builtin("synthetic-all-5");
  EXPECT_EQ(all.coupling.size(), 10u);
  EXPECT_EQ(all.calibration.id, "synthetic-all-5-cal-1");
  const GateAt* zz = gate_at(all, "zz", {0, 1});
  ASSERT_NE(zz, nullptr);
  EXPECT_EQ(zz->duration_ns, 210000.0);
  EXPECT_EQ(zz->error, 0.007283);
}

// The targets are the held texts read afresh on every lookup; a change to a
// text or to a reader that alters a built-in target shows here.
TEST(Library, HashesAreFrozen) {
  const struct {
    std::string_view name;
    std::string_view hash;
  } cases[] = {
      {"synthetic-line-5", "fe08adf615fbc5a1cf37fdc274456cc93fd551e7bc0d24fc266a2de5f6fd4671"},
      {"synthetic-ring-8", "9e99d3e4e6582ca27c81f659b1ea0a4ded5845a2da7a4c217bb3c7e908244888"},
      {"synthetic-heavy-hex-27", "af5674f65e1de15f202e31a320ca7dede704afe3d501976d77c7a2df0672180f"},
      {"synthetic-all-5", "83f187f8f41e55085bc2f56f3e6d3d3aef6a95d3d1690d2f29bb5ca78f1681a2"},
  };
  for (const auto& c : cases) {
    const Target first = builtin(c.name);
    EXPECT_EQ(first.name, c.name);
    EXPECT_EQ(first.hash(), c.hash) << c.name;
    EXPECT_EQ(builtin(c.name), first) << c.name;
    EXPECT_EQ(builtin(c.name).hash(), first.hash()) << c.name;
  }
}

TEST(Library, NamesMatchByteForByte) {
  for (const std::string_view name : {"Synthetic-line-5", "synthetic-line-5 ", "ring-8", ""})
    EXPECT_FALSE(library::get(name)) << name;
}

TEST(Library, CarriesOneDescriptionPerBuiltInName) {
  std::vector<std::string> expected;
  for (const auto name : library::kNames) expected.push_back("targets/" + std::string(name) + ".json");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> carried;
  for (const data_files::File& file : data_files::under("targets")) carried.emplace_back(file.name);
  EXPECT_EQ(carried, expected);
}

TEST(TargetOf, ResolvesNamesAndDocumentsAndRefusesOtherValues) {
  const auto ring = job::target_of(Json("synthetic-ring-8"));
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->qubits.size(), 8u);
  const auto from_document = job::target_of(builtin("synthetic-all-5").to_json());
  ASSERT_TRUE(from_document);
  EXPECT_EQ(*from_document, builtin("synthetic-all-5"));

  const std::string kind = "\"target\" is a target document (kiv.zuverur.target/1) or a built-in target's name";
  const struct {
    Json value;
    std::string message;
  } refusals[] = {
      {Json("ring-8"),
       "no built-in target named \"ring-8\"; the built-in targets are synthetic-line-5, synthetic-ring-8, "
       "synthetic-heavy-hex-27, synthetic-all-5. A target of your own goes in the job as its document (the window's "
       "device section puts the document of one you keep there itself)"},
      {Json("a\"b\n"),
       "no built-in target named \"a\\\"b\\n\"; the built-in targets are synthetic-line-5, "
       "synthetic-ring-8, synthetic-heavy-hex-27, synthetic-all-5. A target of your own goes in the "
       "job as its document (the window's device section puts the document of one you keep "
       "there itself)"},
      {Json(5), kind},
      {Json(true), kind},
      {Json(nullptr), kind},
      {Json::array({"synthetic-line-5"}), kind},
  };
  for (const auto& r : refusals) {
    const auto got = job::target_of(r.value);
    ASSERT_FALSE(got) << r.value.dump();
    EXPECT_EQ(got.error().message, r.message);
  }
  const auto no_format = job::target_of(Json::object());
  ASSERT_FALSE(no_format);
  EXPECT_EQ(no_format.error().message, Target::from_json(Json::object()).error().message);
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets
