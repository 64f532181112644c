/*
 * Checks how a history grows through start, commit, merge and push, and what its head and log then
 * say. Each test builds its own history in memory, mostly from started(), and compares ids,
 * digests, refusal texts or the dumped log with exact values. Ids follow the order of recording:
 * the first version is v0 and the next commit v1, so the order of the calls in a test decides
 * which version a later line names.
 */
#include "engine/versions/record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/receipt.hpp"
#include "engine/versions/versions.test.hpp"

namespace kiv_zuverur::engine::versions {
namespace {

using nlohmann::ordered_json;
using testing::by;
using testing::key;

// The defaults are the source and time behind the literal digest in the first test, so changing
// either one changes that digest.
History started(const std::string& source = "h q;\n", std::uint64_t at = 1000) {
  return History::start(source, by(Kind::person), std::nullopt, at, key()).value();
}

// Source and hand stay fixed, so two results can differ only through the key, the note or the
// time. The digest is returned by value because the history it sits in is a temporary.
std::string start_digest(const sig::SigningKey& signer, std::optional<std::string> note, std::uint64_t at) {
  return History::start("h q;\n", by(Kind::person), std::move(note), at, signer)->versions.at(0).digest;
}

// A success becomes a text of its own, so a call that should have been refused shows up as a
// readable mismatch.
std::string failure(const Result<const Version*>& result) { return result.ok() ? "(recorded)" : result.error().message; }

TEST(VersionsRecord, AStartIsV0WithAChainedDigestAndASealThatHolds) {
  const History history = started();
  ASSERT_EQ(history.versions.size(), 1u);
  const Version& v0 = history.versions[0];
  EXPECT_EQ(v0.id, "v0");
  EXPECT_EQ(v0.how, How::start);
  // BLAKE3 of the tag and the record's canonical text, as b3sum gives it.
  EXPECT_EQ(v0.digest, "9ec9c6b13ef81e4e3c7dd6c93b69b48d183db61fd3982bf74e48ea9f6a7ef714");
  ASSERT_TRUE(v0.seal);
  // A seal covers a request made from the digest alone, paired with an empty object;
  // History::verify checks seals with the same pair.
  EXPECT_TRUE(receipt::verify(seal_request(v0.digest), ordered_json::object(), *v0.seal));
  // A version's own JSON leaves out an empty parent list, while the log prints it as [].
  EXPECT_FALSE(to_json(v0).contains("parents"));
}

TEST(VersionsRecord, TheDigestIsAFunctionOfTheArgumentsAlone) {
  const std::string plain = start_digest(key(1), std::nullopt, 1000);
  EXPECT_EQ(start_digest(key(2), std::nullopt, 1000), plain) << "the key does not enter the digest";
  EXPECT_EQ(start_digest(key(1), "", 1000), plain) << "an empty note is no note";
  // One millisecond more is enough to give another digest.
  EXPECT_NE(start_digest(key(1), std::nullopt, 1001), plain);
  EXPECT_NE(start_digest(key(1), "why", 1000), plain);

  // Equal text, hand, how, note and time under other parents.
  History history = started();
  // The two siblings must differ in text, because the same edit of v0 at the same time would be
  // refused as already recorded.
  ASSERT_TRUE(history.commit("v0", "x q;\n", by(Kind::person), std::nullopt, 5, key()).ok());
  ASSERT_TRUE(history.commit("v0", "y q;\n", by(Kind::person), std::nullopt, 5, key()).ok());
  const Version& on_v1 = **history.commit("v1", "z q;\n", by(Kind::person), std::nullopt, 9, key());
  // The digest is copied before the next commit, since appending a version may move the one that
  // on_v1 refers to.
  const std::string first = on_v1.digest;
  EXPECT_NE((*history.commit("v2", "z q;\n", by(Kind::person), std::nullopt, 9, key()))->digest, first);
}

TEST(VersionsRecord, RefusalsLeaveTheHistoryAsItWas) {
  History history = started();
  ASSERT_TRUE(history.commit("v0", "x q;\n", by(Kind::assistant), std::nullopt, 1, key()).ok());
  ASSERT_TRUE(history.commit("v0", "y q;\n", by(Kind::assistant), std::nullopt, 1, key()).ok());
  // One copy taken here and compared after all the refusals shows that none of them added or
  // altered a version.
  const History before = history;
  // 2^53 is 9007199254740992, one more than the largest time accepted; the commit at too_late - 1
  // further down shows that the limit itself passes.
  const std::uint64_t too_late = std::uint64_t{1} << 53;
  EXPECT_EQ(failure(history.commit("v0", "h q;\n", by(Kind::person), std::nullopt, 1, key())),
            "nothing changed from v0");
  EXPECT_EQ(failure(history.commit("v9", "h q;\n", by(Kind::person), std::nullopt, 1, key())), "v9: no such version");
  EXPECT_EQ(failure(history.merge("v2", "v2", "m", by(Kind::person), std::nullopt, 1, key())),
            "v2 cannot be merged with itself");
  // Neither version exists, and the first one given is the one reported.
  EXPECT_EQ(failure(history.merge("v7", "v8", "m", by(Kind::person), std::nullopt, 1, key())), "v7: no such version");
  EXPECT_EQ(failure(history.commit("v1", "z", by(Kind::person), std::nullopt, too_late, key())),
            "9007199254740992: a time is in milliseconds, at most 9007199254740991");
  // The same edit of the same version at the same time is that version
  // again, never a second one under another id.
  EXPECT_EQ(failure(history.commit("v0", "x q;\n", by(Kind::assistant), std::nullopt, 1, key())),
            "this version is recorded already, as v1");
  EXPECT_EQ(history, before);
  EXPECT_TRUE(history.commit("v1", "z", by(Kind::person), std::nullopt, too_late - 1, key()).ok());

  // Default versions fill the history without recording 100000 of them. They have no ids to look
  // up, so push is called directly, with no parents.
  History full;
  full.versions.resize(kMostVersions);
  EXPECT_EQ(failure(full.push({}, "", by(Kind::person), How::start, std::nullopt, std::nullopt, 0, key())),
            "a history holds at most 100000 versions");
  // With 99999 versions there is room for exactly one more, which tests the limit from its other
  // side.
  full.versions.pop_back();
  EXPECT_TRUE(full.push({}, "", by(Kind::person), How::start, std::nullopt, std::nullopt, 0, key()).ok());
}

TEST(VersionsRecord, HeadsAndTheHead) {
  EXPECT_EQ(History{}.head().error().message, "the history is empty");
  History history = started();
  ASSERT_TRUE(history.commit("v0", "a\n", by(Kind::person), std::nullopt, 1, key()).ok());
  ASSERT_TRUE(history.commit("v0", "b\n", by(Kind::person), std::nullopt, 1, key()).ok());
  // Both commits build on v0 and nothing builds on them, so there are two heads and no single
  // answer.
  EXPECT_EQ(history.head().error().message, "the history has 2 heads (v1, v2): name the version");
  const Version& merged = **history.merge("v1", "v2", "a\nb\n", by(Kind::person), std::nullopt, 2, key());
  EXPECT_EQ(merged.parents, (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ((*history.head())->id, "v3");
}

TEST(VersionsRecord, TheLogCountsLinesAgainstTheFirstParent) {
  // Against "a b", v1's "a B c" adds B and c and removes b, so it counts 2 and 1. The merge v3
  // holds "a B": against its first parent v1 it removes one line, whereas against v2 it would add
  // one.
  History history = started("a\nb\n");
  ASSERT_TRUE(history.commit("v0", "a\nB\nc\n", by(Kind::assistant, "m1"), "tidy", 1, key()).ok());
  ASSERT_TRUE(history.commit("v0", "a\n", by(Kind::person), std::nullopt, 2, key()).ok());
  ASSERT_TRUE(history.merge("v1", "v2", "a\nB\n", by(Kind::person), std::nullopt, 3, key()).ok());
  // A version whose first parent is not in the history counts from the empty text.
  Version orphan = history.versions[1];
  orphan.id = "v4";
  orphan.parents = {"gone"};
  // The log's "sealed" tells only that a seal is present, so even the number 5 counts as one.
  orphan.seal = 5;
  history.versions.push_back(orphan);
  const ordered_json log = history.log();
  const std::string want = R"([)"
      R"({"id":"v0","parents":[],"by":{"kind":"person"},"how":"start","at":1000,"added":2,"removed":0,"head":false,"sealed":true},)"
      R"({"id":"v1","parents":["v0"],"by":{"kind":"assistant","name":"m1"},"how":"edit","at":1,"added":2,"removed":1,"head":false,"sealed":true,"note":"tidy"},)"
      R"({"id":"v2","parents":["v0"],"by":{"kind":"person"},"how":"edit","at":2,"added":0,"removed":1,"head":false,"sealed":true},)"
      R"({"id":"v3","parents":["v1","v2"],"by":{"kind":"person"},"how":"merge","at":3,"added":0,"removed":1,"head":true,"sealed":true},)"
      R"({"id":"v4","parents":["gone"],"by":{"kind":"assistant","name":"m1"},"how":"edit","at":1,"added":3,"removed":0,"head":true,"sealed":true,"note":"tidy"}])";
  EXPECT_EQ(log.dump(), want);
}

}  // namespace
}  // namespace kiv_zuverur::engine::versions
