/*
 * Checks how a JSON request is turned into a typed record and what the three operations then do
 * with it: unknown members refused by path, unread members noted, and values copied out of the
 * request. Most tests walk a table of rows, each pairing an operation's name with a request, and
 * call the reading step alone or the operation itself. Where both are called, their answers are
 * compared, so the reading and the run cannot drift apart in wording or in result. Seeds are fixed
 * by the request or by its default, and the comparisons of whole answers rest on that.
 */
#include "engine/qec/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/members.test.hpp"
#include "engine/qec/code.hpp"
#include "engine/qec/qec.hpp"
#include "engine/qec/threshold.hpp"
#include "json.hpp"
#include "zuverur_frame/surface_memory.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

using Json = nlohmann::ordered_json;

// A misspelt member of every request and at every depth is refused naming
// its path: each of these once ran its default (10,000 shots for "shotz",
// distance 3 for "memory.distanse", matching for "decodr").
TEST(QecRequest, AMisspeltMemberIsRefusedByItsPath) {
  // The refusal is matched as a prefix. Rows that end in [J009] pin the whole list of members for
  // one table; rows that stop at the semicolon pin only the path and the kind of object, so adding
  // a member to a table breaks just the full rows.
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
    // Only the names are checked here; no value is read and nothing is run, so a row may leave out
    // inputs that the operation itself would ask for.
    const Result<std::vector<std::string>> read = read_members(c.op, Json::parse(c.request));
    // This has to be an assertion that ends the test, because the next lines take the error out of
    // the result.
    ASSERT_FALSE(read.ok()) << c.op << " " << c.request;
    EXPECT_TRUE(read.error().message.starts_with(c.refusal)) << read.error().message;
    // The tag is checked on its own since the shorter rows end before the message reaches it.
    EXPECT_EQ(read.error().code(), "J009");
  }
  // Each operation refuses so before it reads anything else of its request.
  EXPECT_TRUE(threshold(Json::parse(R"({"shotz": 300, "distances": [99]})")).error().message.starts_with("`shotz`"));
  // The memory bound is passed by hand in this call, while the other calls to decode leave it to
  // its default; the refusal of a misspelt member comes first in both forms.
  EXPECT_TRUE(decode(Json::parse(R"({"memory": {"distanse": 5}, "shots": 10})"), kWindowMemoryBytes)
                  .error()
                  .message.starts_with("`memory.distanse`"));
  // Were the misspelling let through, certify would keep its default of true and the code would be
  // certified against the sender's wish.
  EXPECT_TRUE(code(Json::parse(R"({"code": "surface:3", "certfy": false})")).error().message.starts_with("`certfy`"));
}

// A member a form does not read, which a person or a page may still send on
// purpose, is said in the notes as passed over, never run as if it counted.
TEST(QecRequest, AMemberItsFormDoesNotReadIsSaid) {
  // The notes are compared as a whole list, so their order, count and wording all matter. The row
  // with an empty list shows that a window beside the window decoder draws no note.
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
    // A null "code" counts as not given: the row holding one beside a memory is read as a decoding
    // of the memory, and its single note is about the window.
    const Result<std::vector<std::string>> read = read_members(c.op, Json::parse(c.request));
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, c.notes) << c.request;
  }
  // The notes reach the answer, before the operation's own.
  const Result<Json> decoded = decode(Json::parse(R"({"code": "surface:3", "memory": {}, "error": [4]})"));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // Equality with a one-entry array also shows that the decoder and seed, which this request
  // leaves out, take their defaults without a note.
  EXPECT_EQ((*decoded)["notes"], Json::array({"memory: a decode on a code reads no circuit input; passed over"}));
}

// Every member each request's tables admit, at every depth, is read: given a
// value of a kind no reader takes, it is refused or said in the notes, never
// run as its default with no word.
TEST(QecRequest, EveryMemberTheTablesAdmitIsReadBySomeReader) {
  // The wrapper reduces an operation to what the shared check needs: a refusal is handed back as
  // it is, and an answer is cut down to its notes, with an empty array standing in when it has
  // none.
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
  // Here "at" is the path of the object whose members are tried, and the empty text means the
  // request itself. The run is held by pointer, so the three wrappers above must outlive this
  // table.
  const struct {
    const char* request;
    const char* at;
    const members::testing::Run* run;
    // The default lets a row leave this out; only the last row names a member to be skipped.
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
    // The whole request goes along even when a nested object is under test, since that object is
    // read only in its setting: "window" needs the window decoder named beside it.
    members::testing::expect_every_member_read(Json::parse(c.request), c.at, *c.run, c.exempt);
  }
}

// A request is read once, into its record: the record runs as it was read,
// whatever becomes of the request's text afterwards (each alteration would
// change the answer were it read again, and the text is let go before the
// record runs).
TEST(QecRequest, ARecordRunsAsItWasRead) {
  const std::string circuit = zuverur_frame::surface_code_memory(3, 2, 0.01);
  // A merge patch merges objects member by member, replaces arrays whole and removes a member set
  // to null. Patching {"family": "bb", "size": 72} with {"size": 90} keeps the family and changes
  // the size, while "decoder": null drops the decoder so that its default applies.
  const struct {
    const char* op;
    Json request;
    Json alteration;  // a merge patch
  } cases[] = {
      {"threshold", Json::parse(R"({"family": "color", "distances": [3], "p": [0.05], "shots": 40, "seed": 7})"),
       Json::parse(R"({"family": "toric", "distances": [5], "p": [0.1], "shots": 4, "seed": 9})")},
      {"threshold", Json::parse(R"({"distances": [3], "p": [0.01], "shots": 8, "rounds": 2, "decoder": "window",
                       "window": {"commit": 1, "buffer": 2}})"),
       Json::parse(R"({"rounds": 1, "decoder": "matching", "window": {"commit": 3}, "seed": 5})")},
      {"decode", Json::parse(R"({"memory": {"distance": 3, "rounds": 2, "p": 0.01}, "shots": 20, "seed": 3,
                                 "decoder": "union_find"})"),
       Json::parse(R"({"memory": {"distance": 5, "p": 0.2}, "shots": 1, "seed": 4, "decoder": "matching"})")},
      {"decode", Json::parse(R"({"memory": {"distance": 3, "rounds": 3}, "decoder": "window", "window": {"commit": 1},
                                 "detectors": [0, 3]})"),
       Json::parse(R"({"window": {"commit": 2, "buffer": 9}, "detectors": [1], "decoder": "bp_osd"})")},
      {"decode", Json{{"circuit", circuit}, {"detectors", {0}}}, Json{{"circuit", "nonsense"}, {"detectors", {1, 2}}}},
      {"decode", Json::parse(R"({"code": "surface:3", "error": [4], "decoder": "search", "max_weight": 2})"),
       Json::parse(R"({"code": "steane", "error": [0], "max_weight": 1, "decoder": null})")},
      {"decode", Json::parse(R"({"code": {"family": "bb", "size": 72}, "syndrome": [0, 1], "seed": 3})"),
       Json::parse(R"({"code": {"size": 90}, "syndrome": [2], "seed": 8})")},
      {"code", Json::parse(R"({"code": "surface:3", "certify": false})"),
       Json::parse(R"({"code": "bb:72", "certify": true, "bound": 1})")},
  };
  // Taking the operation as a string_view makes these comparisons go by text; comparing the
  // table's char pointers directly would compare addresses.
  const auto run = [](std::string_view op, const Json& request) -> Result<Json> {
    if (op == "threshold") return threshold(request);
    if (op == "decode") return decode(request);
    return code(request);
  };
  for (const auto& c : cases) {
    // The trace is cut to 120 characters because one row carries the full text of a circuit.
    SCOPED_TRACE(json::dump(c.request).substr(0, 120));
    const Result<Json> as_sent = run(c.op, c.request);
    ASSERT_TRUE(as_sent.ok()) << as_sent.error().message;
    Json altered = c.request;
    altered.merge_patch(c.alteration);
    const Result<Json> as_altered = run(c.op, altered);
    // A refusal of the altered request counts as a change too. Without this check, a patch that
    // made no difference would let the final comparison pass even if the record still looked at
    // the request.
    EXPECT_FALSE(as_altered.ok() && *as_altered == *as_sent) << "the alteration changes nothing";

    // A separate copy is altered and cleared, since the row is const and its request is the one
    // the reference answer came from.
    Json request = c.request;
    // The placeholder is an error, so a branch that failed to assign its answer would stop the
    // test at the check below.
    Result<Json> from_record = Error{"not run"};
    if (std::string_view(c.op) == "threshold") {
      Result<SweepRequest> read = read_threshold(request);
      ASSERT_TRUE(read.ok());
      // The patch comes before the clearing so that the two steps catch different mistakes: a
      // value read late would be the altered one, and a reference kept into the request would
      // point at storage that the next line releases.
      request.merge_patch(c.alteration);
      request = nullptr;
      from_record = run_threshold(*read);
    } else if (std::string_view(c.op) == "decode") {
      Result<DecodeRequest> read = read_decode(request);
      ASSERT_TRUE(read.ok());
      request.merge_patch(c.alteration);
      request = nullptr;
      from_record = run_decode(*read);
    } else {
      Result<CodeRequest> read = read_code_request(request);
      ASSERT_TRUE(read.ok());
      request.merge_patch(c.alteration);
      request = nullptr;
      from_record = run_code(*read);
    }
    ASSERT_TRUE(from_record.ok()) << from_record.error().message;
    // The whole answers are compared, notes included, so a note lost between the reading and the
    // run would show here as well.
    EXPECT_EQ(*from_record, *as_sent);
  }
}

TEST(QecRequest, TheOperationASealedResultAnswered) {
  EXPECT_EQ(operation_of(Json::parse(R"({"family": "color", "points": []})")), "threshold");
  EXPECT_EQ(operation_of(Json::parse(R"({"ok": true, "code": {"name": "surface:3"}})")), "code");
  // A decoding on a code also has a "code" member, so that name alone does not settle the
  // operation: the code operation's result is known by "ok" beside it, this one by its decoder and
  // syndrome.
  EXPECT_EQ(operation_of(Json::parse(R"({"decoder": "matching", "code": "surface:3", "syndrome": []})")), "decode");
  EXPECT_EQ(operation_of(Json::parse(R"({"decoder": "matching", "detectors": 8, "mechanisms": 3})")), "decode");
  EXPECT_EQ(operation_of(Json::parse(R"({"counts": {}})")), "");
  // What the engine refuses of a request as it reads it, before it builds
  // anything, is what the verifier is told: the operation's own words.
  const struct {
    const char* op;
    const char* request;
  } refused[] = {
      {"threshold", R"({"shots": 0})"},
      {"threshold", R"({"family": "colour", "p": 1})"},
      {"decode", R"({"code": "nope:3"})"},
      {"decode", R"({"code": {"family": "surface", "distance": "3"}, "error": [4]})"},
      {"decode", R"({"memory": {"distance": 20}, "shots": 5})"},
      {"decode", R"({"circuit": 5, "shots": 5})"},
      {"decode", "[]"},
      {"code", R"({})"},
      {"code", R"({"code": null})"},
      {"code", R"({"code": "surface:3", "bound": 0})"},
  };
  // An array is refused for decode because it names no input, although it has no members to check;
  // a threshold request that is no object would take its defaults instead.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.request);
    const Json request = Json::parse(c.request);
    const Status checked = check_request(c.op, request);
    ASSERT_FALSE(checked.ok());
    const Result<Json> ran = std::string_view(c.op) == "threshold" ? threshold(request)
                             : std::string_view(c.op) == "decode"  ? decode(request)
                                                                   : code(request);
    ASSERT_FALSE(ran.ok());
    // Comparing full messages ties the reading alone to the run: the caller gets the same words
    // whichever of the two meets the fault.
    EXPECT_EQ(checked.error().message, ran.error().message);
    EXPECT_EQ(checked.error().code(), "J009");
  }
  EXPECT_TRUE(check_request("code", Json::parse(R"({"code": "surface:3"})")).ok());
  // A refusal that waits on what the run builds is the run's alone.
  EXPECT_TRUE(check_request("decode", Json::parse(R"({"memory": {}, "shots": 0})")).ok());
  // The index list is stored as written because its bound is known only once the circuit is built,
  // so 1000 passes the reading. Zero shots above pass likewise, the record having a place for that
  // refusal, whereas a sweep refuses zero shots while reading its settings.
  EXPECT_TRUE(check_request("decode", Json::parse(R"({"memory": {}, "detectors": [1000]})")).ok());
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
