#include "engine/qec/certify.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  const std::atomic<bool> stop{true};
  const Result<zuverur_distance::DistanceCertificate> stopped = certify_code(code, 4, &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message, "the distance search was stopped before it ended [J009]");
  const std::atomic<bool> go_on{false};
  const Result<zuverur_distance::DistanceCertificate> whole = certify_code(code, 4, &go_on);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->to_json(), certify_code(code, 4)->to_json());
}

TEST(QecCertify, SameDocumentComparesAsData) {
  using Json = nlohmann::ordered_json;
  struct Case {
    Json a;
    Json b;
    bool same;
  };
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
    EXPECT_EQ(same_document(c.b, c.a), c.same) << c.b.dump() << " vs " << c.a.dump();
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
