/*
 * Fixes the exact shape of the member and split records. One fake member is taken through the
 * three states of its wide kernel, no certificate, an exact one and a weaker one, by changing
 * `run_wide` in place, so the order of the steps matters.
 */
#include "engine/fabric/report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <variant>
#include <vector>

#include "engine/fabric/fabric.hpp"
#include "engine/fabric/fakes.test.hpp"
#include "hash.hpp"

namespace kiv_zuverur::engine::fabric::imp {
namespace {

using Json = nlohmann::ordered_json;

TEST(FabricReport, MemberRecordAndItsWideBlock) {
  Accelerator member = fabric_fakes::replaying_member("local/gpu-a-000000000001", "gpu-a", 20);
  // Set away from the gpu in the member's name, so that "class" is shown to come from this field
  // and not from the id or key.
  member.member_class = MemberClass::Npu;
  const Json narrow = ran_json(member, false);
  Json expected = Json::object();
  expected["member"] = "local/gpu-a-000000000001";
  expected["key"] = "gpu-a";
  expected["class"] = "npu";
  expected["implementation"] = "fake-gpu-a";
  expected["parity"] = Json::parse(R"({"tier":"bit-exact"})");
  expected["certificate"] = hash::hex(member.certificate.hash());
  std::string corpus;
  // A 32-byte corpus of 0xab bytes prints as 64 hex digits.
  for (int i = 0; i < 32; ++i) corpus += "ab";
  expected["corpus"] = corpus;
  expected["generator"] = "fake corpus";
  expected["cases"] = 1000;
  EXPECT_EQ(narrow, expected);

  const std::string placed = "placed only for gates on up to 3 qubits at once";
  // Without a run-wide certificate: its reason, uncertified.
  EXPECT_EQ(ran_json(member, true)["wide"],
            Json::parse(R"({"kernel":"kiv.zuverur.sv/run-wide","parity":{"tier":"uncertified"},"why":"no run-wide )"
                        R"(kernel on gpu-a: )" +
                        placed + "\"}"));
  // A certificate that makes it wide-exact: no why.
  member.run_wide = fabric_fakes::exact_wide_certificate(member);
  const Json exact = ran_json(member, true)["wide"];
  std::vector<std::string> keys;
  for (auto it = exact.begin(); it != exact.end(); ++it) keys.push_back(it.key());
  // The list ends at "cases", which is how the absence of "why" is checked.
  EXPECT_EQ(keys, (std::vector<std::string>{"kernel", "parity", "certificate", "corpus", "generator", "cases"}));
  EXPECT_EQ(exact["kernel"], "kiv.zuverur.sv/run-wide");
  EXPECT_EQ(exact["cases"], 64);
  EXPECT_EQ(exact["certificate"], hash::hex(std::get<zuverur_fabric::Certificate>(member.run_wide).hash()));
  // The same certificate claiming less than bit-exact keeps the record and says why.
  std::get<zuverur_fabric::Certificate>(member.run_wide).parity = zuverur_fabric::Within{2, 1e-15};
  const Json within = ran_json(member, true)["wide"];
  EXPECT_EQ(within["parity"]["tier"], "within");
  EXPECT_EQ(within["why"], "not bit-exact here: " + placed);
  // The wide certificate is still set here, so the flag alone decides whether the block appears.
  EXPECT_FALSE(ran_json(member, false).contains("wide"));
  EXPECT_FALSE(cpu_json().contains("corpus"));
}

TEST(FabricReport, SplitRecord) {
  // Two partitions are selected by 1 qubit, with 4 qubits inside each, 3 segments and 2 exchanges.
  const Json record = split_json(Json::array({cpu_json(), cpu_json()}), 1, 4, 3, 2);
  // Comparing the dumped text fixes the key order and the number format along with the values.
  EXPECT_EQ(record.dump(), "{\"partitions\":" + Json::array({cpu_json(), cpu_json()}).dump() +
                               ",\"partition_qubits\":1,\"local_qubits\":4,\"segments\":3,\"exchanges\":2,"
                               "\"parity\":{\"tier\":\"bit-exact\"}}");
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric::imp
