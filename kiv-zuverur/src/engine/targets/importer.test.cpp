#include "engine/targets/importer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::targets::importer {
namespace {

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
  EXPECT_EQ(import(document(), "Device-Properties").error().message,
            "no format Device-Properties; the formats are device-properties, instruction-target, device-capabilities, "
            "provider-describe, dynamic-architecture, kiv.zuverur.target/1");
}

TEST(Importer, PublishedFormatsAreRefusedByNameUntilTheirReadersExist) {
  const auto refused = import(Json::parse(R"({"backend_name": "b"})"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("device-properties"), std::string::npos);
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
