/*
 * Pins the measured table to its layout and checks what is derived from it: the rules, the row
 * behind a rule, and the sentence and JSON block that report a placement. The expected values are
 * written out, so a changed row or wording shows up here. Tests of lookup and reporting build
 * their rule by hand and do not depend on rules() being right.
 */
#include "engine/fabric/measured.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace kiv_zuverur::engine::fabric_measured {
namespace {

// The range 18 to 28 is fixed, which fits host 2 at fusions 3 and 2.
Rule measured_rule(std::string_view member, std::string_view key, std::uint32_t fusion) {
  return Rule{std::string(hosts()[1].host), std::string(member), std::string(key), fusion, 18, 28};
}

TEST(FabricMeasuredTable, OrderSizesAndLaunchesAsMeasured) {
  const auto rows = table();
  ASSERT_EQ(rows.size(), 98u);
  // Host by host, fusion 3, 2, 1, sizes ascending, two members per size.
  struct Span {
    // An index into hosts().
    std::size_t host;
    std::uint32_t fusion;
    std::uint32_t last_qubits;
  };
  // With sizes from 18 in steps of 2, these spans hold 5+5+5, 6+6+4 and 6+6+6 sizes, 49 in all,
  // and two members at each make the 98 rows.
  const Span spans[] = {{0, 3, 26}, {0, 2, 26}, {0, 1, 26}, {1, 3, 28}, {1, 2, 28},
                        {1, 1, 24}, {2, 3, 28}, {2, 2, 28}, {2, 1, 28}};
  std::size_t i = 0;
  for (const Span& span : spans) {
    // The row index carries on from one span to the next, so a missing or extra row shifts all
    // later checks.
    for (std::uint32_t q = 18; q <= span.last_qubits; q += 2, i += 2) {
      ASSERT_LT(i + 1, rows.size());
      const Row& a = rows[i];
      const Row& b = rows[i + 1];
      EXPECT_EQ(a.host, hosts()[span.host].host) << i;
      EXPECT_EQ(b.host, a.host) << i;
      EXPECT_NE(a.member, b.member) << i;
      // Both members are compared with the same CPU runs.
      EXPECT_EQ(a.cpu_ms, b.cpu_ms) << i;
      for (const Row* row : {&a, &b}) {
        EXPECT_EQ(row->fusion, span.fusion) << i;
        EXPECT_EQ(row->qubits, q) << i;
        EXPECT_EQ(row->runs, 5u) << i;
        // At 24 qubits this gives 116, 125 and 720 launches for fusions 3, 2 and 1.
        const std::uint32_t launches = span.fusion == 3 ? 5 * q - 4 : span.fusion == 2 ? 5 * q + 5 : 30 * q;
        EXPECT_EQ(row->launches, launches) << i;
        EXPECT_LE(row->cpu_ms[0], row->cpu_ms[1]);
        EXPECT_LE(row->cpu_ms[1], row->cpu_ms[2]);
        EXPECT_LE(row->member_ms[0], row->member_ms[1]);
        EXPECT_LE(row->member_ms[1], row->member_ms[2]);
      }
    }
  }
  // No rows may remain after the last span.
  EXPECT_EQ(i, rows.size());
  for (const MeasuredHost& host : hosts()) {
    EXPECT_TRUE(std::regex_match(std::string(host.host), std::regex("cpu-(x86_64|aarch64)-[0-9a-f]{12}")));
    ASSERT_TRUE(measured_host(host.host));
    EXPECT_EQ(measured_host(host.host)->measured, host.measured);
  }
  EXPECT_FALSE(measured_host("cpu-x86_64-000000000000"));
}

TEST(FabricMeasuredRules, ExactlyTheFourHostTwoRules) {
  const std::vector<Rule> found = rules();
  // The order is part of the check: it follows each group's first row in the table. Host 2 at
  // fusion 1 is absent because its members lose at 24 qubits.
  const std::pair<std::string_view, std::uint32_t> expected[] = {
      {"gpu-hip-gfx1151", 3}, {"opencl-gpu-1002", 3}, {"gpu-hip-gfx1151", 2}, {"opencl-gpu-1002", 2}};
  ASSERT_EQ(found.size(), std::size(expected));
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].host, hosts()[1].host) << i;
    EXPECT_EQ(found[i].key, expected[i].first) << i;
    EXPECT_EQ(found[i].fusion, expected[i].second) << i;
    EXPECT_EQ(found[i].from_qubits, 18u) << i;
    EXPECT_EQ(found[i].to_qubits, 28u) << i;
  }
  EXPECT_EQ(found[1].member, "local/opencl-gpu-bd32c87ff874");
}

TEST(FabricMeasuredRules, BasisIsTheNearestRowAtOrBelow) {
  const Rule rule = measured_rule("local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", 3);
  // The cases are a size between two rows, one past the largest, the smallest itself, and one
  // below it.
  const struct {
    std::uint32_t qubits;
    std::optional<std::uint32_t> basis;
  } cases[] = {{25, 24}, {40, 28}, {18, 18}, {17, std::nullopt}};
  for (const auto& c : cases) {
    const auto row = Rule::basis(rule, c.qubits);
    ASSERT_EQ(row.has_value(), c.basis.has_value()) << c.qubits;
    if (!row) continue;
    EXPECT_EQ(row->qubits, *c.basis) << c.qubits;
    EXPECT_EQ(row->member, rule.member);
    EXPECT_EQ(row->fusion, 3u);
  }
}

TEST(FabricMeasuredAuto, SentenceAndBlock) {
  const Rule rule = measured_rule("local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", 3);
  fabric::imp::Accelerator member;
  member.id = rule.member;
  member.key = rule.key;
  EXPECT_EQ(fabric::imp::auto_said(member, rule, 28),
            "auto: its state on opencl-gpu-1002 (local/opencl-gpu-bd32c87ff874), measured faster than this host's "
            "CPU from 18 to 28 qubits at fusion 3 (at 28 qubits, 136 launches: 8143.3 ms against the CPU's 9814.9 "
            "ms, medians of 5 runs each), measured 2026-10-30; certified bit-exact against the CPU");
  // One qubit below the smallest row there is no basis, so the times vanish while the date stays.
  EXPECT_EQ(fabric::imp::auto_said(member, rule, 17),
            "auto: its state on opencl-gpu-1002 (local/opencl-gpu-bd32c87ff874), measured faster than this host's "
            "CPU from 18 to 28 qubits at fusion 3, measured 2026-10-30; certified bit-exact against the CPU");

  const auto block = fabric::imp::auto_json(rule, 25);
  std::vector<std::string> names;
  for (const auto& [name, value] : block.items()) names.push_back(name);
  // Compares the order of the keys as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"rule", "host", "fusion", "from_qubits", "to_qubits", "measured", "about",
                                             "load", "discovery_ms", "min_launches", "basis"}));
  EXPECT_EQ(block["discovery_ms"], 1174.0);
  // 25 qubits falls back to the 24-qubit row, hence 116.
  EXPECT_EQ(block["min_launches"], 116);
  EXPECT_EQ(block["basis"].dump(),
            R"J({"qubits":24,"launches":116,"runs":5,"cpu_ms":{"min":618.6,"median":629.0,"max":658.4},)J"
            R"J("member_ms":{"min":442.2,"median":445.1,"max":474.5}})J");

  // An unmeasured host matches neither a host entry nor a row, which leaves only the five fixed
  // keys.
  Rule elsewhere = rule;
  elsewhere.host = "cpu-x86_64-000000000000";
  const auto bare = fabric::imp::auto_json(elsewhere, 17);
  EXPECT_FALSE(bare.contains("measured"));
  EXPECT_FALSE(bare.contains("min_launches"));
  EXPECT_FALSE(bare.contains("basis"));
  EXPECT_EQ(bare.size(), 5u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric_measured
