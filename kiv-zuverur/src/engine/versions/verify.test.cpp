/*
 * Checks History::verify and History::check_job by taking a sound history, changing it through its
 * open fields and comparing the exact list of problems that comes back. four_versions() supplies a
 * history with a start, an edit, a proposal and a merge, and pushed() adds versions with a proper
 * digest and seal that may still break a rule of structure. The signer tests then tell a history
 * that holds by itself from one sealed by the expected key, and the last test follows an attested
 * account into a job.
 */
#include "engine/versions/verify.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "engine/receipt.hpp"
#include "engine/versions/versions.test.hpp"
#include "engine/versions/authorship.hpp"
#include "engine/versions/lines.hpp"
#include "engine/versions/record.hpp"
#include "hash.hpp"
#include "qasm/read/instantiation.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::versions {
namespace {

using nlohmann::ordered_json;
using Problems = std::vector<std::string>;
using testing::by;
using testing::key;

const std::string kBase = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n";
// Differs from kBase in two places: change 0 widens the register from 2 to 3 qubits, and change 1
// adds the last line.
const std::string kProposed = "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nx q[2];\n";

// v0 a start, v1 an edit, v2 a proposal of two changes (the first accepted,
// the second blocked), v3 the merge of v1 and v2.
History four_versions() {
  History history = History::start(kBase, by(Kind::person), std::nullopt, 1, key()).value();
  // EXPECT is used because ASSERT can only return from a function without a result.
  EXPECT_TRUE(history.commit("v0", kBase + "cx q[0], q[1];\n", by(Kind::assistant), "cx", 2, key()).ok());
  // Built on v0 rather than v1, so that v1 and v2 are siblings for the merge to join. Its source
  // is kBase with three qubits and without the blocked last line.
  EXPECT_TRUE(history.propose_with("v0", kProposed, {0}, {1}, by(Kind::agent, "bot"), std::nullopt, 3, key()).ok());
  EXPECT_TRUE(history.merge("v1", "v2", kBase, by(Kind::person), std::nullopt, 4, key()).ok());
  return history;
}

// Appends a version as recording would, whatever the parents, how and review.
void pushed(History& history, std::vector<std::size_t> parents, How how, std::optional<Review> review = std::nullopt,
            std::string source = "x\n") {
  // push takes positions instead of ids and does not refuse a combination that breaks the rules,
  // so digest and seal hold and only the rule under test fails.
  ASSERT_TRUE(history.push(parents, std::move(source), by(Kind::person), how, std::nullopt, std::move(review), 5, key())
                  .ok());
}

// did_of takes the public key in hex, the form in which a seal carries it.
std::string did(const sig::SigningKey& signer) { return *receipt::did_of(hash::hex(signer.public_key())); }

TEST(VersionsVerify, ARecordedHistoryHoldsEverySeal) {
  // A history without versions has nothing wrong with it, so it passes with every list empty.
  const Check empty = History{}.verify();
  EXPECT_EQ(empty.to_json().dump(), R"({"ok":true,"versions":0,"sealed":0,"problems":[],"signers":[]})");
  const History history = four_versions();
  const Check check = history.verify(did(key()));
  EXPECT_TRUE(check.ok) << check.to_json().dump();
  EXPECT_EQ(check.sealed, 4u);
  EXPECT_EQ(check.signers, std::vector<std::optional<std::string>>(4, did(key())));
  EXPECT_EQ(history.versions[2].review->accepted, std::vector<std::size_t>{0});
}

TEST(VersionsVerify, EveryProblemIsListedInOrder) {
  const Review holds{kProposed, 2, {0}, {}};
  // The text that accepting change 0 alone gives. Cases that push it satisfy the rebuild check, so
  // only their own fault is listed.
  const std::string accepted_source = apply(kBase, kProposed, {0}).value();
  // Each case changes one thing and gives the whole list expected. A changed source in v1 is
  // reported at v1 alone; a changed digest in v1 also breaks its seal and the digest of v3, which
  // was made from it, but not v2, which descends from v0.
  const struct {
    const char* name;
    std::function<void(History&)> change;
    Problems want;
  } cases[] = {
      {"a character of a source",
       [](History& h) { h.versions[1].source += " "; },
       {"v1: its digest does not recompute"}},
      {"a digit of a stored digest",
       [](History& h) { h.versions[1].digest[5] = h.versions[1].digest[5] == '0' ? '1' : '0'; },
       {"v1: its digest does not recompute", "v1: its seal does not hold", "v3: its digest does not recompute"}},
      {"a version renamed", [](History& h) { h.versions[3].id = "x"; }, {"version 3 is named x, not v3"}},
      {"its own parent",
       [](History& h) { h.versions[1].parents = {"v1"}; },
       {"v1: a parent is not an earlier version"}},
      {"a seal removed", [](History& h) { h.versions[1].seal.reset(); }, {}},
      {"a seal of the wrong shape", [](History& h) { h.versions[1].seal = 5; }, {"v1: its seal does not hold"}},
      {"a start as version 4", [](History& h) { pushed(h, {}, How::start); }, {"v4: a start with 0 parents"}},
      {"a merge of one", [](History& h) { pushed(h, {3}, How::merge); }, {"v4: a merge with 1 parent"}},
      {"a merge of one version twice",
       [](History& h) {
         // The count of two is right, but both are the same version, so the message names a number
         // that looks correct.
         pushed(h, {3, 3}, How::merge);
       },
       {"v4: a merge with 2 parents"}},
      {"an edit as the first version",
       [](History& h) {
         // The history is replaced so that the edit lands at position 0, where only a start may
         // stand.
         h = History{};
         pushed(h, {}, How::edit);
       },
       {"v0: a edit with 0 parents"}},
      {"a blocked change accepted",
       [&](History& h) {
         // Change 0 is both accepted and blocked. The source matches the review, so the block is
         // the only rule broken.
         pushed(h, {0}, How::proposal, Review{kProposed, 2, {0}, {0}}, accepted_source);
       },
       {"v4: its review accepts a change the rules blocked"}},
      {"a blocked change out of range",
       [&](History& h) {
         // Two changes are offered, numbered 0 and 1, so a blocked 2 names none of them.
         pushed(h, {0}, How::proposal, Review{kProposed, 2, {0}, {2}}, accepted_source);
       },
       {"v4: its review accepts a change the rules blocked"}},
      {"a review that does not rebuild the source",
       [&](History& h) { pushed(h, {0}, How::proposal, holds, "y\n"); },
       {"v4: its review does not give its source"}},
      {"a proposal without a review",
       [](History& h) { pushed(h, {0}, How::proposal); },
       {"v4: only a proposal has a review"}},
      {"a merge with a review",
       [&](History& h) {
         // With two parents the review is not tried against any text; its mere presence is the
         // problem.
         pushed(h, {0, 1}, How::merge, holds, accepted_source);
       },
       {"v4: only a proposal has a review"}},
      {"an edit with a review that holds",
       [&](History& h) { pushed(h, {0}, How::edit, holds, accepted_source); },
       {"v4: only a proposal has a review"}},
      // Neither a digest nor a seal names an id: a version copied whole under
      // the next id, or over another, holds by itself but is the first's.
      {"a version copied under the next id",
       [](History& h) {
         // The copy keeps parents, digest and seal, so all of these still check; only the digest
         // seen earlier gives it away.
         Version copy = h.versions[1];
         copy.id = "v4";
         h.versions.push_back(copy);
       },
       {"v4: a copy of v1 under another id"}},
      {"a version copied over the next one",
       [](History& h) {
         // v3 was hashed over the digests of v1 and v2. Position 2 now carries v1's digest, so v3
         // no longer recomputes.
         h.versions[2] = h.versions[1];
         h.versions[2].id = "v2";
       },
       {"v2: a copy of v1 under another id", "v3: its digest does not recompute"}},
  };
  for (const auto& c : cases) {
    // A fresh history for each case keeps one change from leaking into the next.
    History history = four_versions();
    c.change(history);
    // No signer is given, which is why the case with a removed seal expects no problem.
    const Check check = history.verify();
    EXPECT_EQ(check.problems, c.want) << c.name;
    EXPECT_EQ(check.ok, c.want.empty()) << c.name;
  }
}

TEST(VersionsVerify, AnExpectedSignerFindsVersionsSealedByAnotherKey) {
  History history = four_versions();
  pushed(history, {3}, How::edit);
  // The key is not part of the digest, so sealing again with another key leaves a version that
  // still holds and differs only in its signer.
  history.versions[4].seal = receipt::seal(key(2), seal_request(history.versions[4].digest), ordered_json::object());
  const Check check = history.verify(did(key()));
  EXPECT_EQ(check.problems, Problems{"v4: it is sealed by " + did(key(2)) + ", not by " + did(key())});
  EXPECT_TRUE(history.verify().ok) << "any key's seal holds when no signer is expected";

  // An older version made anew by another hand and key: its digest, and
  // those of the versions after it, recomputed and sealed again.
  History older = four_versions();
  older.versions[1].source += "x q[1];\n";
  older.versions[1].by = by(Kind::assistant);
  // Has to run from older to newer, since each digest is made from its parents' new digests. v0 is
  // unchanged and keeps its first seal.
  for (std::size_t i = 1; i < older.versions.size(); ++i) {
    Version& version = older.versions[i];
    std::vector<std::string> parents;
    // Reads the position from the single digit after the "v", which works for the ids v0 to v9.
    for (const std::string& parent : version.parents) parents.push_back(older.versions[parent[1] - '0'].digest);
    version.digest = version_digest(parents, version.source, version.by, version.how, version.note, version.review,
                                    version.at);
    version.seal = receipt::seal(key(2), seal_request(version.digest), ordered_json::object());
  }
  EXPECT_TRUE(older.verify().ok) << "a history made anew by another key holds by itself";
  // Every version from v1 on now has the other signer; only the first problem is compared.
  EXPECT_EQ(older.verify(did(key())).problems.front(), "v1: it is sealed by " + did(key(2)) + ", not by " + did(key()));

  // Whoever drops a version's seal drops the only mark of whose it is.
  History unsealed = four_versions();
  unsealed.versions[2].seal.reset();
  // Without an expected signer a missing seal is no problem; with one it is.
  EXPECT_TRUE(unsealed.verify().ok);
  EXPECT_EQ(unsealed.verify(did(key())).problems,
            Problems{"v2: it is not sealed, and it must be sealed by " + did(key())});
}

TEST(VersionsVerify, AJobIsCheckedAgainstTheVersionItNames) {
  History history = History::start("OPENQASM 3.0;\ninput int n;\nqubit[2] q;\nh q[0];\n", by(Kind::person),
                                   std::nullopt, 1, key())
                        .value();
  const Inputs inputs = {{"n", 3}};
  const ordered_json account = history.attest("v0", inputs).value();
  // What an honest job runs: the stored source with n set to 3.
  const std::string program = qasm::instantiate(history.versions[0].source, inputs).value();
  ordered_json request = {{"qasm", program}, {"history", account}};
  const std::string head = history.versions[0].digest;
  // Turns an answer and a refusal alike into one string, so both can be compared with literals.
  auto answer = [&](const ordered_json& job) {
    const Result<ordered_json> got = history.check_job(job);
    return got.ok() ? got->dump() : got.error().message;
  };
  EXPECT_EQ(answer(request), R"({"ok":true,"version":"v0","problems":[]})");
  // The request may be wrapped in a job, and the job's other members, such as the result, are
  // ignored.
  EXPECT_EQ(answer({{"request", request}, {"result", 1}}), R"({"ok":true,"version":"v0","problems":[]})");

  ordered_json other_program = request;
  // The stored source still has n open, so it is not the program the account's inputs give.
  other_program["qasm"] = history.versions[0].source;
  EXPECT_EQ(answer(other_program), R"({"ok":false,"version":"v0","problems":["the job did not run v0's program"]})");
  ordered_json other_account = request;
  // Head and inputs are untouched, so the version is still found and the program still matches;
  // only the account differs.
  other_account["history"]["versions"] = 2;
  EXPECT_EQ(answer(other_account),
            R"({"ok":false,"version":"v0","problems":["the request's account of v0 is not the history's"]})");

  // These jobs cannot be judged at all, so they come back as errors instead of answers with "ok"
  // false. A missing history, a missing head, an unknown digest and unreadable inputs are refused
  // in that order.
  const struct {
    ordered_json job;
    std::string want;
  } refusals[] = {
      {{{"qasm", program}}, "the request carries no history [J001]"},
      {"a job", "the request carries no history [J001]"},
      {{{"request", ordered_json::array()}}, "the request carries no history [J001]"},
      {{{"history", {{"head", 5}}}}, "the request's history names no head [J001]"},
      {{{"history", {{"inputs", ordered_json::object()}}}}, "the request's history names no head [J001]"},
      {{{"history", "abc"}}, "the request's history names no head [J001]"},
      {{{"history", {{"head", "abc"}}}}, "no version here has the digest abc"},
      {{{"history", {{"head", head}, {"inputs", nullptr}}}},
       "the request's history: inputs: invalid type: null, expected a map [J003]"},
  };
  for (const auto& r : refusals) EXPECT_EQ(answer(r.job), r.want) << r.job.dump();

  // The history's own problems come first and make the answer fail.
  history.versions[0].seal = 5;
  // The account and the program still match, so the broken seal is the only problem listed.
  EXPECT_EQ(answer(request), R"({"ok":false,"version":"v0","problems":["v0: its seal does not hold"]})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::versions
