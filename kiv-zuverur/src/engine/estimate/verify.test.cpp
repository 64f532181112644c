#include "engine/estimate/verify.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/estimate/options.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::estimate::verify {
namespace {

using json::Json;
using zuverur_resource_receipt::ClockedJob;
using zuverur_resource_receipt::ResourceJob;
using zuverur_resource_receipt::ResourceReceipt;

ResourceReceipt receipt_on(std::optional<double> reaction_ns) {
  ResourceJob job;
  job.counts = zuverur_resource::LogicalCounts{4, 4, 0, 0, 50, 8};
  job.isa = zuverur_resource::isa_of(zuverur_resource::SynthesizedCounts{4, 4, 0, 0, 50, 8, 0, 0}).value();
  job.qubit = zuverur_resource::QubitParams{"(ns, 1e-3)", 50.0, 100.0, 0.001, 0.001,
                                            zuverur_resource::InstructionSet::gate};
  job.model = zuverur_resource::QecModel::for_qubit(false).front();
  job.budget = zuverur_resource::Budget{3, 51, 0.001, 1};
  const auto key = sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{9});
  zuverur_resource_receipt::Hash parent{};
  parent.fill(0xab);
  return ResourceReceipt::seal_clocked(key, "did:key:zsigner", ClockedJob{Clock{reaction_ns}, job}, parent).value();
}

Json written(const ResourceReceipt& receipt) { return Json::parse(receipt.to_json()); }

TEST(ReceiptReader, WrittenReceiptsReadBackBitForBit) {
  for (const std::optional<double> reaction : {std::optional<double>{}, std::optional<double>{2000.0}}) {
    const ResourceReceipt receipt = receipt_on(reaction);
    ASSERT_EQ(receipt.clock_json().has_value(), reaction.has_value());
    const auto read = read_receipt(written(receipt));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, receipt);
    EXPECT_EQ(read->payload_with(), receipt.payload_with());
    EXPECT_EQ(read->receipt_hash(), receipt.receipt_hash());
    EXPECT_TRUE(read->verify());
  }
}

TEST(ReceiptReader, MembersForPeopleAreNotRead) {
  const ResourceReceipt receipt = receipt_on(std::nullopt);
  Json edited = written(receipt);
  edited["estimate"]["runtime_s"] = 12345;
  edited["receipt_hash"] = std::string(64, '0');
  const auto read = read_receipt(edited);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, receipt);

  Json runtime = written(receipt);
  runtime["estimate"]["runtime_ns_bits"] =
      zuverur_resource_receipt::bits(std::nextafter(receipt.estimate.runtime_ns, 0.0));
  const auto changed = read_receipt(runtime);
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->body_verifies());
}

TEST(ReceiptReader, ParentAbsentOrNullIsNoParent) {
  Json edited = written(receipt_on(std::nullopt));
  edited["parent_receipt_hash"] = nullptr;
  ASSERT_TRUE(read_receipt(edited));
  EXPECT_FALSE(read_receipt(edited)->parent_receipt_hash);
  edited.erase("parent_receipt_hash");
  ASSERT_TRUE(read_receipt(edited));
  EXPECT_FALSE(read_receipt(edited)->parent_receipt_hash);
}

TEST(ReceiptReader, IncompleteOrWrongObjectsAreNone) {
  using Edit = std::function<void(Json&)>;
  struct Case {
    const char* what;
    Edit edit;
    bool reads;
  };
  const Case cases[] = {
      {"unchanged", [](Json&) {}, true},
      {"kind", [](Json& j) { j["kind"] = "zuverur-job"; }, false},
      {"bits in upper case", [](Json& j) { j["estimate"]["step_ns_bits"] = "3FF0000000000000"; }, false},
      {"bits of 15 digits", [](Json& j) { j["estimate"]["t_target_bits"] = "3ff000000000000"; }, false},
      {"parent of 63 digits", [](Json& j) { j["parent_receipt_hash"] = std::string(63, 'a'); }, false},
      {"parent of another type", [](Json& j) { j["parent_receipt_hash"] = 5; }, true},
      {"sig of 64 digits", [](Json& j) { j["sig"] = std::string(64, 'a'); }, false},
      {"four budget bits", [](Json& j) { j["estimate"]["budget_bits"].push_back("0000000000000000"); }, true},
      {"two budget bits", [](Json& j) { j["estimate"]["budget_bits"].erase(2); }, false},
      {"steps as a double", [](Json& j) { j["estimate"]["steps"] = 2.0; }, false},
      {"negative joules", [](Json& j) { j["joules_micro"] = -1; }, false},
      {"distance of 2^32", [](Json& j) { j["estimate"]["distance"] = 4294967296ull; }, false},
      {"round distance of 2^32", [](Json& j) { j["estimate"]["factory"]["rounds"][0]["distance"] = 4294967296ull; },
       false},
      {"round kind", [](Json& j) { j["estimate"]["factory"]["rounds"][0]["kind"] = "magic"; }, false},
      {"no rounds", [](Json& j) { j["estimate"]["factory"]["rounds"] = Json::array(); }, true},
      {"factory missing", [](Json& j) { j["estimate"].erase("factory"); }, false},
      {"synthesizes not a boolean", [](Json& j) { j["estimate"]["isa"]["synthesizes"] = 0; }, false},
      {"a clock on the steps clock",
       [](Json& j) {
         j["clock"] = Json{{"kind", "reaction"}, {"tick_time_ns_bits", "3ff0000000000000"}, {"tick_time_s", 0}};
       },
       false},
  };
  const Json base = written(receipt_on(std::nullopt));
  ASSERT_TRUE(base["estimate"]["factory"].is_object());
  for (const Case& c : cases) {
    Json edited = base;
    c.edit(edited);
    EXPECT_EQ(read_receipt(edited).has_value(), c.reads) << c.what;
  }
}

TEST(ReceiptReader, TheClockMustBeTheExpectedOne) {
  const Json base = written(receipt_on(2000.0));
  ASSERT_TRUE(read_receipt(base));
  Json fourth = base;
  fourth["clock"]["extra"] = 1;
  EXPECT_FALSE(read_receipt(fourth));
  Json missing = base;
  missing.erase("clock");
  EXPECT_FALSE(read_receipt(missing));
  Json seconds = base;
  seconds["clock"]["tick_time_s"] = 99;
  EXPECT_TRUE(read_receipt(seconds));
  Json text_seconds = base;
  text_seconds["clock"]["tick_time_s"] = "1";
  EXPECT_FALSE(read_receipt(text_seconds));
  Json tick = base;
  tick["clock"]["tick_time_ns_bits"] = zuverur_resource_receipt::bits(1.0);
  EXPECT_FALSE(read_receipt(tick));
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate::verify
