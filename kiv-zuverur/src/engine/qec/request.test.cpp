#include "engine/qec/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/qec/code.hpp"
#include "engine/qec/qec.hpp"
#include "engine/qec/threshold.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

// A misspelt member of every request and at every depth is refused naming
// its path: each of these once ran its default (10,000 shots for "shotz",
// distance 3 for "memory.distanse", matching for "decodr").
TEST(QecRequest, AMisspeltMemberIsRefusedByItsPath) {
  const struct {
    const char* op;
    const char* request;
    const char* refusal;
  } cases[] = {
      {"threshold", R"({"shotz": 300})",
       "`shotz` is no member of a threshold sweep; its members are family, distances, p, shots, seed, decoder, "
       "rounds [J009]"},
      {"threshold", R"({"sed": 7})", "`sed` is no member of a threshold sweep;"},
      {"threshold", R"({"rouns": 2})", "`rouns` is no member of a threshold sweep;"},
      {"threshold", R"({"famliy": "color"})", "`famliy` is no member of a threshold sweep;"},
      {"threshold", R"({"decoder": "window", "window": {"comit": 1}})",
       "`window.comit` is no member of a window decoder's options; its members are commit, buffer, budget_ns "
       "[J009]"},
      {"threshold", R"({"family": "toric", "optoins": {}})", "`optoins` is no member of a threshold sweep;"},
      {"decode", R"({"memory": {"distanse": 5}, "shots": 10})",
       "`memory.distanse` is no member of a memory experiment; its members are distance, rounds, p [J009]"},
      {"decode", R"({"memory": {"round": 5}, "shots": 10})", "`memory.round` is no member of a memory experiment;"},
      {"decode", R"({"memory": {}, "shot": 10})",
       "`shot` is no member of a decode; its members are memory, circuit, model, decoder, detectors, shots, seed "
       "[J009]"},
      {"decode", R"({"memory": {}, "decodr": "union_find", "shots": 10})", "`decodr` is no member of a decode;"},
      {"decode", R"({"code": "surface:3", "max_wieght": 1, "error": [4]})",
       "`max_wieght` is no member of a decode on a code; its members are code, decoder, error, syndrome, "
       "max_weight, seed [J009]"},
      {"decode", R"({"code": {"family": "surface", "distanse": 3}, "error": [4]})",
       "`code.distanse` is no member of a code's description; its members are family, distance, size, n [J009]"},
      {"code", R"({"code": "surface:3", "certfy": false})",
       "`certfy` is no member of a code request; its members are code, certify, bound, certificate [J009]"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<std::string>> read = read_members(c.op, Json::parse(c.request));
    ASSERT_FALSE(read.ok()) << c.op << " " << c.request;
    EXPECT_TRUE(read.error().message.starts_with(c.refusal)) << read.error().message;
    EXPECT_EQ(read.error().code(), "J009");
  }
  // Each operation refuses so before it reads anything else of its request.
  EXPECT_TRUE(threshold(Json::parse(R"({"shotz": 300, "distances": [99]})")).error().message.starts_with("`shotz`"));
  EXPECT_TRUE(decode(Json::parse(R"({"memory": {"distanse": 5}, "shots": 10})"), kWindowMemoryBytes)
                  .error()
                  .message.starts_with("`memory.distanse`"));
  EXPECT_TRUE(code(Json::parse(R"({"code": "surface:3", "certfy": false})")).error().message.starts_with("`certfy`"));
}

// A member a form does not read, which a person or a page may still send on
// purpose, is said in the notes as passed over, never run as if it counted.
TEST(QecRequest, AMemberItsFormDoesNotReadIsSaid) {
  const struct {
    const char* op;
    const char* request;
    std::vector<std::string> notes;
  } cases[] = {
      {"threshold",
       R"({"family": "color", "decoder": "matching", "rounds": 3})",
       {"decoder: a code-capacity sweep decodes with union-find, or the colour decoder for color; passed over",
        "rounds: a code-capacity sweep measures its syndromes once, perfectly; passed over"}},
      {"threshold", R"({"window": {"commit": 1}})", {"window: only the window decoder reads it; passed over"}},
      {"threshold", R"({"decoder": "window", "window": {"commit": 1}})", {}},
      {"decode",
       R"({"code": "surface:3", "memory": {"distance": 5}, "error": [4]})",
       {"memory: a decode on a code reads no circuit input; passed over"}},
      {"decode",
       R"({"memory": {}, "code": null, "shots": 2, "window": {}})",
       {"window: only the window decoder reads it; passed over"}},
  };
  for (const auto& c : cases) {
    const Result<std::vector<std::string>> read = read_members(c.op, Json::parse(c.request));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, c.notes) << c.request;
  }
  // The notes reach the answer, before the operation's own.
  const Result<Json> decoded = decode(Json::parse(R"({"code": "surface:3", "memory": {}, "error": [4]})"));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ((*decoded)["notes"], Json::array({"memory: a decode on a code reads no circuit input; passed over"}));
}

TEST(QecRequest, TheOperationASealedResultAnswered) {
  EXPECT_EQ(operation_of(Json::parse(R"({"family": "color", "points": []})")), "threshold");
  EXPECT_EQ(operation_of(Json::parse(R"({"ok": true, "code": {"name": "surface:3"}})")), "code");
  EXPECT_EQ(operation_of(Json::parse(R"({"decoder": "matching", "code": "surface:3", "syndrome": []})")), "decode");
  EXPECT_EQ(operation_of(Json::parse(R"({"decoder": "matching", "detectors": 8, "mechanisms": 3})")), "decode");
  EXPECT_EQ(operation_of(Json::parse(R"({"counts": {}})")), "");
  // What the engine refuses of a request before it runs, read as it reads it.
  EXPECT_TRUE(check_request("threshold", Json::parse(R"({"shots": 0})")).error().message.ends_with("[J009]"));
  EXPECT_TRUE(check_request("decode", Json::parse(R"({"code": "nope:3"})")).error().message.starts_with("code "));
  EXPECT_TRUE(check_request("code", Json::parse(R"({"code": "surface:3"})")).ok());
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
