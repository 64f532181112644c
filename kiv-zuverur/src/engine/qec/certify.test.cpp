/*
 * Tests which codes certify_code accepts, how same_document compares two JSON values, and a full
 * distance search on the 72-qubit bicycle code. The refusal tests all start from one four-qubit
 * code and put other checks and symmetries in its place, then compare the whole message, tag
 * included. The stop flag is tried set, clear and absent. The last test calls the library's
 * certify directly and pins the canonical text of its document by a digest.
 */
#include "engine/qec/certify.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/receipt.hpp"
#include "hash.hpp"
#include "zuverur_ldpc/zuverur_distance.test.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

// The repetition-like code on four qubits: checks {0,1}, {2,3}, stabs
// {0,1,2,3}; swapping 0 with 1 keeps it, swapping 1 with 2 does not.
Code small_code() {
  Code code;
  code.css = zuverur_qec::CssCode::from_families("small", 4, {{0, 1}, {2, 3}}, {{0, 1, 2, 3}});
  return code;
}

TEST(QecCertify, BrokenCodesAndSymmetriesAreRefused) {
  struct Case {
    const char* what;
    zuverur_qec::Family checks;
    std::vector<Permutation> symmetries;
    const char* message;  // null: certified
  };
  // Check {2} meets the stab {0,1,2,3} in one qubit, and an odd overlap means the two do not
  // commute. The permutation {0,2,1,3} sends check {0,1} to {0,2}, which is no check. In the last
  // case symmetry 2 is not even a permutation, yet symmetry 1 is named: a symmetry is judged
  // completely before the next one is looked at.
  const Case cases[] = {
      {"a valid swap", {{0, 1}, {2, 3}}, {{1, 0, 2, 3}}, nullptr},
      {"families that do not commute", {{0, 1}, {2}}, {}, "the two families do not commute: not a code [J009]"},
      {"too short",
       {{0, 1}, {2, 3}},
       {{1, 0, 2, 3}, {0, 1, 2}},
       "symmetry 1 is not a permutation of the 4 qubits [J009]"},
      {"repeated image", {{0, 1}, {2, 3}}, {{0, 0, 2, 3}}, "symmetry 0 is not a permutation of the 4 qubits [J009]"},
      {"image past n", {{0, 1}, {2, 3}}, {{4, 1, 2, 3}}, "symmetry 0 is not a permutation of the 4 qubits [J009]"},
      {"moves a check off the checks",
       {{0, 1}, {2, 3}},
       {{0, 2, 1, 3}},
       "symmetry 0 does not map the code to itself [J009]"},
      {"the first failure decides",
       {{0, 1}, {2, 3}},
       {{1, 0, 2, 3}, {0, 2, 1, 3}, {0, 0, 0, 0}},
       "symmetry 1 does not map the code to itself [J009]"},
  };
  for (const Case& c : cases) {
    Code code = small_code();
    code.css = zuverur_qec::CssCode::from_families("small", 4, c.checks, {{0, 1, 2, 3}});
    code.symmetries = c.symmetries;
    const Result<zuverur_distance::DistanceCertificate> certified = certify_code(code, 4);
    if (c.message == nullptr) {
      ASSERT_TRUE(certified.ok()) << c.what << ": " << certified.error().message;
      EXPECT_EQ(certified->symmetries, c.symmetries.size()) << c.what;
      continue;
    }
    ASSERT_FALSE(certified.ok()) << c.what;
    EXPECT_EQ(certified.error().message, c.message) << c.what;
  }
}

TEST(QecCertify, StoppedSearchIsRefusedNotCertified) {
  const Code code = small_code();
  // The flag is set before the call, so even a search this small has to notice it and refuse.
  const std::atomic<bool> stop{true};
  const Result<zuverur_distance::DistanceCertificate> stopped = certify_code(code, 4, &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message, "the distance search was stopped before it ended [J009]");
  const std::atomic<bool> go_on{false};
  const Result<zuverur_distance::DistanceCertificate> whole = certify_code(code, 4, &go_on);
  ASSERT_TRUE(whole.ok());
  // A flag that stays false must leave no trace: the document equals that of a search run without
  // one.
  EXPECT_EQ(whole->to_json(), certify_code(code, 4)->to_json());
}

TEST(QecCertify, SameDocumentComparesAsData) {
  using Json = nlohmann::ordered_json;
  struct Case {
    Json a;
    Json b;
    bool same;
  };
  // The signed and unsigned 5 are equal because both are integers. Signed -1 and the largest
  // unsigned value share their 64 bits, so a comparison by plain cast would wrongly call them
  // equal.
  const Case cases[] = {
      {Json::parse(R"({"a": 1, "b": [2, 3]})"), Json::parse(R"({"b": [2, 3], "a": 1})"), true},
      {Json::parse("[2, 3]"), Json::parse("[3, 2]"), false},
      {Json::parse("5"), Json::parse("5.0"), false},
      {Json::parse("5.0"), Json::parse("5.0"), true},
      {Json(std::int64_t{5}), Json(std::uint64_t{5}), true},
      {Json(std::int64_t{-1}), Json(std::uint64_t{18446744073709551615U}), false},
      {Json(std::int64_t{-1}), Json(std::int64_t{-1}), true},
      {Json::parse(R"({"a": 1})"), Json::parse(R"({"a": 1, "b": 2})"), false},
      {Json::parse(R"({"a": 1, "b": 2})"), Json::parse(R"({"a": 1, "c": 2})"), false},
      {Json::parse("null"), Json::parse("false"), false},
      {Json::parse(R"("5")"), Json::parse("5"), false},
      {Json::parse("[]"), Json::parse("{}"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_document(c.a, c.b), c.same) << c.a.dump() << " vs " << c.b.dump();
    // Compared both ways round, since a walk over the members of one side alone would miss the
    // extra "b" in the other.
    EXPECT_EQ(same_document(c.b, c.a), c.same) << c.b.dump() << " vs " << c.a.dump();
  }
}

namespace distance_certificate {
using zuverur_distance::bb72;
using zuverur_distance::bb_translations;
using zuverur_distance::certify;
using zuverur_distance::commutes_with;
using zuverur_distance::DistanceCertificate;
using zuverur_distance::Sector;
using zuverur_qec::CssCode;

// The distance certificate of the bivariate bicycle code of 72 qubits: its
// searches, and its canonical document, the same on every run.
TEST(DistanceCertificate, BivariateBicycle72SearchesTheTwoBlocks) {
  const CssCode code = bb72();
  const DistanceCertificate cert = certify(code, bb_translations(6, 6), 6);
  EXPECT_TRUE(cert.found);
  EXPECT_EQ(cert.distance, 6u);
  EXPECT_EQ(cert.x.weight, 6u);
  EXPECT_EQ(cert.z.weight, 6u);
  // The translations move qubits within a block of 6 * 6 = 36, so 72 qubits fall into two orbits
  // and two starting qubits are enough.
  EXPECT_EQ(cert.orbits, 2u);
  EXPECT_EQ(cert.symmetries, 2u);
  EXPECT_EQ(cert.k, 12u);
  const std::string text = engine::receipt::canonical(cert.to_json());
  // Parsing the canonical text and writing it again must change nothing, or the digest below would
  // depend on how the document was held.
  EXPECT_EQ(engine::receipt::canonical(nlohmann::ordered_json::parse(text)), text);
  // The same code certified again gives the same document.
  EXPECT_EQ(engine::receipt::canonical(certify(code, bb_translations(6, 6), 6).to_json()), text);
  EXPECT_EQ(hash::hex(hash::blake3(text)), "287eabce94975987ce88d65b7aa5afaab73966d0724f89f086ac5b71a368b458");
  for (const Sector* s : {&cert.x, &cert.z}) {
    const bool x = s == &cert.x;
    EXPECT_TRUE(commutes_with(x ? code.checks : code.stabs, s->witness));
    // An X witness must commute with the checks and lie outside the span of the stabs; for the Z
    // witness the two families change places.
    EXPECT_FALSE(zuverur_qec::Gf2Basis::from_rows(x ? code.stabs : code.checks, code.n).contains(s->witness));
  }
  // One weight short, nothing is found: 6 is the distance, not just a bound.
  const DistanceCertificate short_of = certify(code, bb_translations(6, 6), 5);
  EXPECT_FALSE(short_of.found);
  // After a search up to weight 5 finds nothing, the lightest logical still possible has weight 6.
  EXPECT_EQ(short_of.x.no_logical_below, 6u);
  EXPECT_EQ(short_of.z.no_logical_below, 6u);
}

}  // namespace distance_certificate
}  // namespace
}  // namespace kiv_zuverur::engine::qec
