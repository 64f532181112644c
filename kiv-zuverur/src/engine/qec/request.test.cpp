#include "engine/qec/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/members.test.hpp"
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
      {"decode",
       R"({"code": {"family": "surface", "distance": 3, "size": 5, "n": 7}, "error": [4]})",
       {"code.size: the code's size is read from distance; passed over",
        "code.n: the code's size is read from distance; passed over"}},
      {"code",
       R"({"code": {"family": "toric", "size": 3, "n": 7}})",
       {"code.n: the code's size is read from size; passed over"}},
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

// Every member each request's tables admit, at every depth, is read: given a
// value of a kind no reader takes, it is refused or said in the notes, never
// run as its default with no word.
TEST(QecRequest, EveryMemberTheTablesAdmitIsReadBySomeReader) {
  const members::testing::Run swept = [](const Json& request) -> Result<Json> {
    KIV_TRY(Json answer, threshold(request));
    return answer.value("notes", Json::array());
  };
  const members::testing::Run decoded = [](const Json& request) -> Result<Json> {
    KIV_TRY(Json answer, decode(request));
    return answer.value("notes", Json::array());
  };
  const members::testing::Run coded = [](const Json& request) -> Result<Json> {
    KIV_TRY(Json answer, code(request));
    return answer.value("notes", Json::array());
  };
  const struct {
    const char* request;
    const char* at;
    const members::testing::Run* run;
    std::vector<std::string> exempt = {};
  } cases[] = {
      {R"({"distances": [3], "p": [0.01], "shots": 4, "rounds": 1})", "", &swept},
      {R"({"distances": [3], "p": [0.01], "shots": 4, "rounds": 1, "decoder": "window", "window": {}})", "window",
       &swept},
      {R"({"family": "color", "distances": [3], "p": [0.05], "shots": 4})", "", &swept},
      {R"({"memory": {"distance": 3, "rounds": 1, "p": 0.01}, "shots": 2})", "", &decoded},
      {R"({"memory": {"distance": 3, "rounds": 1, "p": 0.01}, "shots": 2})", "memory", &decoded},
      {R"({"memory": {"distance": 3, "rounds": 2, "p": 0.01}, "shots": 2, "decoder": "window", "window": {}})",
       "window", &decoded},
      {R"({"code": "surface:3", "error": [4]})", "", &decoded},
      {R"({"code": {"family": "surface", "distance": 3}, "error": [4]})", "code", &decoded},
      // A certificate handed in is judged in the answer's own "check".
      {R"({"code": "surface:3", "certify": false})", "", &coded, {"certificate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    members::testing::expect_every_member_read(Json::parse(c.request), c.at, *c.run, c.exempt);
  }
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
