#include "engine/compile/counts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;

TEST(CompileCounts, GateSizesLoweredCostsAndDepth) {
  const struct {
    const char* what;
    std::uint32_t qubits;
    std::vector<Op> ops;
    const char* counts;
  } cases[] = {
      {"nothing", 0, {}, R"({"gates":0,"one_qubit":0,"two_qubit":0,"three_qubit":0,"cnots":0,"t_count":0,"rotations":0,"depth":0})"},
      {"ccx", 3, {Op{Kind::Ccx, {0, 1, 2}, {}}},
       R"({"gates":1,"one_qubit":0,"two_qubit":0,"three_qubit":1,"cnots":6,"t_count":7,"rotations":0,"depth":1})"},
      // A swap costs three cnots; rz at a quarter turn is a T, elsewhere a rotation.
      {"swap and rotations", 2,
       {Op{Kind::Swap, {0, 1}, {}}, Op{Kind::Rz, {0}, {0.7853981633974483}}, Op{Kind::Rz, {1}, {0.3}}},
       R"({"gates":3,"one_qubit":2,"two_qubit":1,"three_qubit":0,"cnots":3,"t_count":1,"rotations":1,"depth":2})"},
      // Ops on other qubits share a layer; one on both waits for the later.
      {"layers", 3,
       {Op{Kind::H, {0}, {}}, Op{Kind::H, {0}, {}}, Op{Kind::X, {2}, {}}, Op{Kind::Cz, {1, 2}, {}},
        Op{Kind::Cx, {0, 1}, {}}},
       R"({"gates":5,"one_qubit":3,"two_qubit":2,"three_qubit":0,"cnots":2,"t_count":0,"rotations":0,"depth":3})"},
  };
  for (const auto& c : cases) EXPECT_EQ(counts(c.qubits, c.ops).dump(), c.counts) << c.what;
}

TEST(CompileHashHex, PublishedBlake3Digests) {
  EXPECT_EQ(hash_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(hash_hex("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
