/*
 * Exercises the archive from the first entry to the checks made on a document that was read back.
 * Most tests start from an archive opened on the small Bell program, submit a few chosen texts,
 * then copy the result and spoil one thing in the copy, so that the refusal can be traced to that
 * edit. Three checks are kept apart: check_seals compares an entry with its own seal,
 * hold_to_entries compares unsealed members with the entries, and check_whole_seal covers the
 * document as a whole. Refusals are compared word for word, so rewording a message, or changing
 * which check speaks first, breaks these tests.
 */
#include "engine/discover/archive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>

#include "engine/discover/discover.test.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "hash.hpp"

namespace kiv_zuverur::engine::discover {
namespace {

using fixtures::evaluator_for;
using fixtures::program;
using fixtures::started;

// Cells spanned by two_qubit and qubits, so that programs of one width and
// one two-qubit gate share a cell whatever their depth.
const fixtures::Setting kBell{program("h q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\n", false, "2"),
                              Json::object(),
                              {{"axes", {"two_qubit", "qubits"}}}};

// Copies the ids out of the pointers, which point into the archive's own entries. The result may
// therefore outlive the archive, and the order of the list is kept for the tests to compare.
std::vector<std::string> ids(const std::vector<const Entry*>& entries) {
  std::vector<std::string> out;
  for (const Entry* entry : entries) out.push_back(entry->id);
  return out;
}

// Opening an archive already counts as one submission: the reference is evaluation 1, is verified
// and kept, takes its cell and enters the seen texts. It is no improvement, since nothing stood
// before it.
TEST(DiscoverArchive, ANewArchiveHoldsTheReferenceSealed) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey key = testing::key_of(7);
  const Archive archive = started(evaluator, &key);
  ASSERT_EQ(archive.entries.size(), 1u);
  const Entry& e0 = archive.entries[0];
  EXPECT_EQ(e0.id, "e0");
  EXPECT_EQ(e0.proposer, "reference");
  EXPECT_EQ(e0.note, "the reference the specification brought");
  EXPECT_FALSE(e0.parent.has_value());
  EXPECT_EQ(e0.at, 1u);
  EXPECT_EQ(e0.cost, 4.0);
  EXPECT_EQ(archive.spec, evaluator.spec().digest());
  // The axes are two-qubit gates and qubits: one cx on a register of two gives the cell `1,2`,
  // whose elite is the entry at index 0.
  EXPECT_EQ(archive.cells, (std::map<std::string, std::size_t>{{"1,2", 0}}));
  EXPECT_EQ(archive.seen, std::set<std::string>{text_key(kBell.reference)});
  EXPECT_EQ(
      archive.to_json()["stats"],
      (Json{
          {"evaluations", 1}, {"verified", 1}, {"kept", 1}, {"improvements", 0}, {"duplicates", 0}, {"seconds", 0.0}}));
  ASSERT_TRUE(e0.sealed.has_value());
  const Json& sealed = *e0.sealed;
  // The whole request is compared, so this fixes what a seal binds. A missing parent is written as
  // null, not left out, and the note is not among the members. Adding or renaming one changes what
  // receipts are made over.
  EXPECT_EQ(sealed["request"], (Json{{"workbench", archive.spec},
                                     {"source", kBell.reference},
                                     {"proposer", "reference"},
                                     {"parent", nullptr},
                                     {"id", "e0"}}));
  EXPECT_EQ(sealed["result"]["axes"], Json::array({1, 2}));
  EXPECT_TRUE(receipt::verify(sealed["request"], sealed["result"], sealed["receipt"]));

  // Without a key the entry is kept all the same, only with no seal, and check_seals later refuses
  // such an entry.
  EXPECT_FALSE(started(evaluator).entries[0].sealed.has_value());
}

TEST(DiscoverArchive, AReferenceBreakingItsOwnRulesOrWithAnEndlessCostStartsNothing) {
  // Only cx is allowed here, while the reference opens with h, so the specification's own program
  // breaks its rule.
  fixtures::Setting only_cx = kBell;
  only_cx.extra["gates"] = {"cx"};
  const Result<Archive> refused = Archive::new_sealed(evaluator_for(only_cx), nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "the reference does not pass its own specification: at : it uses `h`, which the specification does not "
            "allow (allowed: cx)");

  // Four gates at 1e308 each come to 4e308, beyond the largest double of about 1.8e308, so the
  // cost is infinite. JSON has no number for that, and an archive holding it could not be read
  // back.
  fixtures::Setting heavy = kBell;
  heavy.extra["cost"] = {{"gates", 1e308}};
  const Result<Archive> endless = Archive::new_sealed(evaluator_for(heavy), nullptr);
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.error().message,
            "the reference does not pass its own specification: its cost is inf; a cost must be a finite number");
}

TEST(DiscoverArchive, SubmissionsAreDuplicatesRefusalsTiesOrKept) {
  const Evaluator evaluator = evaluator_for(kBell);
  Archive archive = started(evaluator);

  // Turning line ends into blanks leaves the words and their order as they were, so the text key
  // is the same and the text is a duplicate, which is not evaluated.
  std::string blanks = kBell.reference;
  std::replace(blanks.begin(), blanks.end(), '\n', ' ');
  EXPECT_TRUE(archive.submit_sealed(evaluator, blanks, std::nullopt, "person", std::nullopt, nullptr).duplicate);

  // A text that does not even read is still judged: it carries an evaluation that is not verified,
  // and it uses up one evaluation.
  const Outcome unread = archive.submit_sealed(evaluator, "qubit q", std::nullopt, "person", std::nullopt, nullptr);
  EXPECT_FALSE(unread.duplicate || unread.kept);
  ASSERT_TRUE(unread.evaluation.has_value());
  EXPECT_FALSE(unread.evaluation->verified);
  // The refused text was remembered as well, so sending it again with one more blank is a
  // duplicate and not a second refusal.
  EXPECT_TRUE(archive.submit_sealed(evaluator, "qubit  q", std::nullopt, "person", std::nullopt, nullptr).duplicate);

  // Same cell and same cost as the reference, with z in place of x. It is verified but not kept,
  // because an elite is replaced only by a strictly cheaper program; the first to reach a cost
  // holds the cell.
  const std::string tie = program("h q[0];\ncx q[0], q[1];\nz q[1];\nz q[1];\n", false, "2");
  const Outcome tied = archive.submit_sealed(evaluator, tie, "e0", "person", std::nullopt, nullptr);
  EXPECT_FALSE(tied.kept);
  EXPECT_TRUE(tied.evaluation->verified);

  const std::string cheaper = program("h q[0];\ncx q[0], q[1];\n", false, "2");
  const Outcome better = archive.submit_sealed(evaluator, cheaper, "e0", "person", "shorter", nullptr);
  // Two gates instead of four cost 2 against 4, so the cell now points to index 1. The reference
  // stays in the entries and only loses its place as elite, which is why the summary still shows
  // it as e0.
  EXPECT_EQ(better.kept, "e1");
  EXPECT_TRUE(better.improvement);
  EXPECT_EQ(archive.cells, (std::map<std::string, std::size_t>{{"1,2", 1}}));
  EXPECT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(archive.summary(evaluator.spec())["reference"]["id"], "e0");
  EXPECT_EQ(ids(archive.elites()), std::vector<std::string>{"e1"});

  // A new cell, dearer than every elite: kept, no improvement.
  const std::string wider = program("h q[0];\ncx q[0], q[1];\ncx q[0], q[1];\ncx q[0], q[1];\n", false, "2");
  // Three cx on two qubits open the cell `3,2`. An empty cell takes any verified program, so cost
  // 4 is enough to be kept although e1 costs 2.
  const Outcome kept = archive.submit_sealed(evaluator, wider, "e1", "person", std::nullopt, nullptr);
  EXPECT_EQ(kept.kept, "e2");
  EXPECT_FALSE(kept.improvement);
  EXPECT_EQ(kept.to_json()["kept"], "e2");
  // Duplicates do not move this count: the reference is 1, the unreadable text 2, the tie 3, the
  // cheaper program 4 and this one 5.
  EXPECT_EQ(archive.entries[2].at, 5u);

  // Of the seven texts, the reference included, two were duplicates, leaving five evaluations. One
  // of those did not read, so four are verified; the tie was not kept, so three are.
  EXPECT_EQ(
      archive.to_json()["stats"],
      (Json{
          {"evaluations", 5}, {"verified", 4}, {"kept", 3}, {"improvements", 1}, {"duplicates", 2}, {"seconds", 0.0}}));
  // One key for each evaluated text, whether it was kept or not. hold_to_entries relies on this
  // equality when it compares the evaluations with the seen texts.
  EXPECT_EQ(archive.seen.size(), 5u);
}

// An archive of hand-made elites at the given axes, one entry each.
Archive with_elites(const std::vector<std::array<std::uint64_t, 2>>& axes) {
  // Filled directly, with no evaluator: the stats, seen texts and seals stay empty, so such an
  // archive serves elites, front and summary but not the checks. The axes must differ from pair to
  // pair, or a later entry takes over the cell of an earlier one.
  Archive archive;
  for (const auto& pair : axes) {
    Entry entry;
    entry.id = "e" + std::to_string(archive.entries.size());
    entry.proposer = "person";
    entry.source = entry.id;
    entry.cost = static_cast<double>(pair[0] + pair[1]);
    entry.axes = pair;
    // The size is read before the entry is appended, so it is the index the entry is about to get.
    // Appending first would make every cell point one too far.
    archive.cells[cell_key(pair)] = archive.entries.size();
    archive.entries.push_back(entry);
  }
  return archive;
}

TEST(DiscoverArchive, ElitesComeInCellKeyOrderAndTheFrontByAxes) {
  // Cell keys are ordered as text, not as numbers: `10,1` comes before `9,0` because `1` sorts
  // before `9`. The temporary archive lives until the end of the full expression, so the pointers
  // are still valid while ids reads them.
  EXPECT_EQ(ids(with_elites({{9, 0}, {10, 1}}).elites()), (std::vector<std::string>{"e1", "e0"}));
  const Archive four = with_elites({{3, 3}, {3, 1}, {2, 2}, {1, 5}});
  // (3,3) is dominated by (2,2), which is smaller on both axes. The other three each win on one
  // axis against the rest and come by rising x: (1,5), (2,2), (3,1).
  EXPECT_EQ(ids(four.front()), (std::vector<std::string>{"e3", "e2", "e1"}));
  EXPECT_TRUE(Archive{}.front().empty());
}

TEST(DiscoverArchive, TheDocumentReadsBackAndRefusesWhatCannotBeUsed) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey key = testing::key_of(3);
  Archive archive = started(evaluator, &key);
  archive.submit_sealed(evaluator, program("h q[0];\ncx q[0], q[1];\n", false, "2"), "e0", "person", "shorter", &key);
  const Json document = archive.to_json();
  const Result<Archive> back = Archive::read(document.dump());
  ASSERT_TRUE(back.ok()) << back.error().message;
  // Comparing the documents rather than the structs shows that nothing written is lost in reading,
  // the seals and the optional note included.
  EXPECT_EQ(back->to_json(), document);

  const auto fault_of = [](const Json& changed) {
    const Result<Archive> read = Archive::read(changed.dump());
    return read.ok() ? std::string("(reads)") : read.error().message;
  };
  // The seen texts may be missing from a document; they then read as empty, and hold_to_entries
  // can add back the texts of the kept entries.
  Json unseen = document;
  unseen.erase("seen");
  const Result<Archive> without_seen = Archive::read(unseen.dump());
  ASSERT_TRUE(without_seen.ok());
  EXPECT_TRUE(without_seen->seen.empty());

  Json past = document;
  // With two entries the valid indices are 0 and 1, so 2 is the first one past the end.
  past["cells"]["1,2"] = 2;
  EXPECT_EQ(fault_of(past), "the cell `1,2` names entry 2, and the archive holds 2 entries");
  Json moved = document;
  // Index 1 exists, but that entry lies at 1,2. The key of a cell must match the axes of the entry
  // it names, or lookups by cell would return a program from elsewhere.
  moved["cells"]["3,2"] = 1;
  EXPECT_EQ(fault_of(moved), "the cell `3,2` names entry e1, whose axes are 1,2");
  Json endless = document;
  // A number that is not finite is dumped as null, so this is how an infinite cost would look in a
  // document, and it is refused on reading.
  endless["entries"][0]["cost"] = nullptr;
  EXPECT_EQ(fault_of(endless), "invalid type: null, expected f64");
  Json three = document;
  three["entries"][0]["axes"] = {1, 2, 3};
  EXPECT_EQ(fault_of(three), "invalid length 3, expected a tuple of size 2");
  EXPECT_EQ(fault_of(Json::array({"x"})), "invalid length 1, expected struct Archive with 5 elements");
  // Given as raw text because a JSON object built in memory cannot be relied on to hold the same
  // name twice; the duplicate has to reach the reader as written.
  EXPECT_EQ(Archive::read(R"({"spec":"a","spec":"b"})").error().message, "duplicate field `spec`");
}

// An archive of two sealed entries, each edited one way after sealing: the
// first entry that does not hold is named with why.
TEST(DiscoverArchive, AnEntryWhoseSealDoesNotHoldOrBindsOtherwiseIsRefusedByName) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey key = testing::key_of(5);
  Archive archive = started(evaluator, &key);
  archive.submit_sealed(evaluator, program("h q[0];\ncx q[0], q[1];\n", false, "2"), "e0", "person", "shorter", &key);
  ASSERT_EQ(archive.entries.size(), 2u);
  ASSERT_TRUE(archive.check_seals().ok()) << archive.check_seals().error().message;
  // The note is the submitter's own words and is not sealed.
  Archive renoted = archive;
  // The check still passes, so a note must not be taken as vouched for by the entry's seal. Only
  // the seal over the whole archive covers it.
  renoted.entries[1].note = "mine";
  EXPECT_TRUE(renoted.check_seals().ok());

  // The signature keeps its length and the request and result are untouched, so the digest still
  // matches and the failure is bad_signature, apart from the digest_mismatch of an edited result.
  const auto zeroed = [](Entry& e) {
    std::string& signature = (*e.sealed)["receipt"]["signature"].get_ref<std::string&>();
    signature.assign(signature.size(), '0');
  };
  const struct {
    const char* what;
    std::function<void(Entry&)> edit;
    std::string refusal;
  } cases[] = {
      {"a cost lowered", [](Entry& e) { e.cost = 0.5; },
       "the archive's entry e1 has the cost 0.5, and its seal binds 2"},
      {"the program replaced", [](Entry& e) { e.source = program("measure q;\n", false, "2"); },
       "the archive's entry e1 holds another program than its seal binds"},
      {"the proposer renamed", [](Entry& e) { e.proposer = "reference"; },
       "the archive's entry e1 names another proposer than its seal binds"},
      {"the parent dropped", [](Entry& e) { e.parent.reset(); },
       "the archive's entry e1 names another parent than its seal binds"},
      {"the id changed", [](Entry& e) { e.id = "e7"; }, "the archive's entry e7 is named otherwise than its seal binds"},
      {"the axes moved",
       [](Entry& e) {
         e.axes = {0, 2};
       },
       "the archive's entry e1 has other axes than its seal binds"},
      {"the strength raised", [](Entry& e) { e.strength = "proof"; },
       "the archive's entry e1 has another strength than its seal binds"},
      {"the sealed cost edited with it",
       [](Entry& e) {
         // The entry and its sealed result now agree, so comparing the two finds nothing. Only the
         // receipt's digest shows that the result was changed after sealing.
         e.cost = 0.5;
         (*e.sealed)["result"]["cost"] = 0.5;
       },
       "the archive's entry e1 has a seal that does not verify (digest_mismatch)"},
      {"the signature zeroed", zeroed, "the archive's entry e1 has a seal that does not verify (bad_signature)"},
      {"the seal removed", [](Entry& e) { e.sealed.reset(); }, "the archive's entry e1 is not sealed"},
      {"the receipt removed", [](Entry& e) { e.sealed->erase("receipt"); },
       "the archive's entry e1 has a seal without its request, result and receipt"},
  };
  for (const auto& c : cases) {
    // Each case works on a fresh copy, seals included, so no edit carries over to the next one.
    // Only e1 is edited, which also shows that the check goes on past a sound e0.
    Archive edited = archive;
    c.edit(edited.entries[1]);
    const Status checked = edited.check_seals();
    ASSERT_FALSE(checked.ok()) << c.what;
    EXPECT_EQ(checked.error().message, c.refusal) << c.what;
  }

  // Entries moved to another archive of the same specification keep their
  // seals' archive: sealed there, they are refused here.
  Archive other = archive;
  // The sealed request names the specification's digest under `workbench`. Changing the archive's
  // own digest leaves every receipt verifying but bound to something else, and e0 is the first to
  // be met.
  other.spec = std::string(64, 'a');
  EXPECT_EQ(other.check_seals().error().message, "the archive's entry e0 was sealed for another archive");
  EXPECT_EQ(started(evaluator).check_seals().error().message, "the archive's entry e0 is not sealed");
}

// An archive grown as the Workbench grows one, sealed with `key`: the
// reference (e0), a cheaper program in its cell (e1, an improvement), a
// program that does not read, a duplicate, and a dearer program in a cell
// of its own (e2, derived from e1).
Archive grown(const Evaluator& evaluator, const sig::SigningKey& key) {
  // The counters come to 4 evaluations, 3 verified, 3 kept, 1 improvement and 1 duplicate, with
  // the entries judged at 1, 2 and 4. The expected messages of later tests quote these numbers, so
  // another submission here changes them.
  Archive archive = started(evaluator, &key);
  archive.submit_sealed(evaluator, program("h q[0];\ncx q[0], q[1];\n", false, "2"), "e0", "person", "shorter", &key);
  archive.submit_sealed(evaluator, "qubit q", std::nullopt, "person", std::nullopt, &key);
  archive.submit_sealed(evaluator, kBell.reference, std::nullopt, "person", std::nullopt, &key);
  archive.submit_sealed(evaluator, program("h q[0];\ncx q[0], q[1];\ncx q[0], q[1];\ncx q[0], q[1];\n", false, "2"),
                        "e1", "mutate", std::nullopt, &key);
  // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns an archive.
  EXPECT_EQ(archive.entries.size(), 3u);
  return archive;
}

// Gives the public key in the did:key form that check_seals and check_whole_seal take as the
// signer and that their refusals print.
std::string did_of(const sig::SigningKey& key) { return *receipt::did_of(hash::hex(key.public_key())); }

// A seal that holds shows only that some key made it: held to the person's
// key, an entry, or a whole archive, sealed by another is refused naming
// both keys, however well its seal verifies.
TEST(DiscoverArchive, ASealOfAnotherKeyIsRefusedNamingItsSigner) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey mine = testing::key_of(5);
  const sig::SigningKey other = testing::key_of(6);
  const Archive archive = grown(evaluator, mine);
  ASSERT_TRUE(archive.check_seals(did_of(mine)).ok());
  // The receipts verify here; it is the signer that differs. The first entry is named, as all
  // three were sealed by the same key.
  EXPECT_EQ(archive.check_seals(did_of(other)).error().message,
            "the archive's entry e0 is sealed by " + did_of(mine) + ", not by " + did_of(other));

  // e1's cost lowered, its seal's result with it, and signed anew.
  Archive resealed = archive;
  Entry& e1 = resealed.entries[1];
  // The order matters: cost and sealed result are changed first, then the receipt is made over the
  // changed result. A receipt made before the edit would fail with digest_mismatch, and the signer
  // would not be what decides.
  e1.cost = 0.5;
  (*e1.sealed)["result"]["cost"] = 0.5;
  (*e1.sealed)["receipt"] = receipt::seal(other, (*e1.sealed)["request"], (*e1.sealed)["result"]);
  EXPECT_TRUE(resealed.check_seals().ok()) << "without a signer, any key's seal holds";
  EXPECT_EQ(resealed.check_seals(did_of(mine)).error().message,
            "the archive's entry e1 is sealed by " + did_of(other) + ", not by " + did_of(mine));

  // The entries stay sealed by one key while the whole document is sealed by another.
  // check_whole_seal looks at the outer signer alone, so it has to be held to the person's key
  // separately from the entries.
  const Result<Archive> whole = Archive::read(archive.sealed_json(other).dump());
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_TRUE(whole->check_whole_seal().ok());
  EXPECT_EQ(whole->check_whole_seal(did_of(mine)).error().message,
            "the archive is sealed by " + did_of(other) + ", not by " + did_of(mine));
}

// The seal over the whole archive covers what no entry's seal does: an
// edit of any member, or an entry taken out with every member made to
// agree, is refused; so is the archive with that seal taken off.
TEST(DiscoverArchive, TheSealOverTheWholeArchiveBindsEveryMember) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey mine = testing::key_of(5);
  const Json document = grown(evaluator, mine).sealed_json(mine);
  // The seal has to be the last member, after everything it covers.
  EXPECT_EQ(document.back(), document["seal"]);
  // Runs each edit through text and back, as a stored document would go. The marks in brackets
  // keep a document that does not read, or one that holds, from passing for a refusal by the seal.
  const auto refusal = [&](const std::function<void(Json&)>& edit) {
    Json edited = document;
    edit(edited);
    const Result<Archive> read = Archive::read(edited.dump());
    if (!read.ok()) return "(does not read) " + read.error().message;
    const Status checked = read->check_whole_seal(did_of(mine));
    return checked.ok() ? std::string("(holds)") : checked.error().message;
  };
  EXPECT_EQ(refusal([](Json&) {}), "(holds)");
  const std::string changed = "the archive's seal over the whole of it does not verify (digest_mismatch)";
  const struct {
    const char* what;
    std::function<void(Json&)> edit;
    std::string refusal;
  } cases[] = {
      {"the counters raised", [](Json& a) { a["stats"]["evaluations"] = 999999; }, changed},
      {"a note changed", [](Json& a) { a["entries"][1]["note"] = "proved optimal"; }, changed},
      {"the seconds changed", [](Json& a) { a["stats"]["seconds"] = 100.0; }, changed},
      {"the last entry taken out and every member made to agree",
       [](Json& a) {
         // What is left is consistent: e0 and e1 with one cell, 2 kept, and 4 evaluations for 4
         // seen texts, of which 3 verified is still possible. Neither the entries' seals nor the
         // counts reveal the missing e2; the digest of the whole does.
         a["entries"].erase(2);
         a["cells"].erase("3,2");
         a["stats"]["kept"] = 2;
       },
       changed},
      {"the seal taken off", [](Json& a) { a.erase("seal"); },
       "the archive's seal over the whole of it is missing, and its entries were kept under one"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.edit), c.refusal) << c.what;

  // An archive kept before archives were sealed whole: its entries bind no
  // id, and it holds without a seal of its own.
  Archive older = grown(evaluator, mine);
  // The id in a sealed request is what tells the two kinds of archive apart: with it a missing
  // whole seal is refused, without it accepted. Each receipt is made anew, since removing a member
  // changes the request it covers.
  for (Entry& entry : older.entries) {
    Json& sealed = *entry.sealed;
    sealed["request"].erase("id");
    sealed["receipt"] = receipt::seal(mine, sealed["request"], sealed["result"]);
  }
  const Result<Archive> read = Archive::read(older.to_json().dump());
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->check_seals(did_of(mine)).ok());
  EXPECT_TRUE(read->check_whole_seal(did_of(mine)).ok());
}

// The members no seal covered in an archive kept before archives were
// sealed whole, edited one way each, as its sealed entries show them to be
// wrong: the first that does not agree is named.
TEST(DiscoverArchive, MembersNoSealCoversAreHeldToWhatTheEntriesGive) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey key = testing::key_of(5);
  const Archive archive = grown(evaluator, key);
  Archive unseen = started(evaluator, &key);
  // The text key of each kept entry is put back before the counters are compared, so the one
  // evaluation meets one seen text and the archive passes.
  unseen.seen.clear();
  ASSERT_TRUE(unseen.hold_to_entries(kBell.reference).ok());
  EXPECT_EQ(unseen.seen, std::set<std::string>{text_key(kBell.reference)}) << "what was kept was seen";

  const struct {
    const char* what;
    std::function<void(Archive&)> edit;
    std::string refusal;
  } cases[] = {
      {"the counters of another archive",
       [](Archive& a) {
         // All four counters are wrong, and the refusal names kept: it is compared before the
         // others, so the next cases spoil one counter at a time to reach the later comparisons.
         a.stats.evaluations = 999999;
         a.stats.verified = 999;
         a.stats.kept = 99;
         a.stats.improvements = 42;
       },
       "the archive's stats count 99 kept, and it holds 3 entries"},
      {"improvements made up", [](Archive& a) { a.stats.improvements = 42; },
       "the archive's stats count 42 improvements, and its entries make 1"},
      {"evaluations made up", [](Archive& a) { a.stats.evaluations = 999999; },
       "the archive's stats count 999999 evaluations, and it has seen 4 programs"},
      {"fewer verified than kept", [](Archive& a) { a.stats.verified = 2; },
       "the archive's stats count 2 verified, beside 3 kept of 4 evaluations"},
      {"a sealed entry copied under a new id",
       [](Archive& a) {
         // The copy has the next free id, a later evaluation and a matching kept count, so that
         // the repeated program is what gets named. Its evaluation 5 exceeds the 4 counted, but
         // the program is looked at before that.
         Entry copy = a.entries[1];
         copy.id = "e3";
         copy.at = 5;
         a.entries.push_back(copy);
         a.stats.kept = 4;
       },
       "the archive's entry e3 holds the program of e1 again"},
      {"two ids swapped",
       [](Archive& a) { std::swap(a.entries[1].id, a.entries[2].id); },
       "the archive's entry at place 1 is named e2, not e1"},
      {"two entries swapped, each renamed for its place",
       [](Archive& a) {
         // Once the ids are swapped back to fit their places, the former e2 stands at place 1 as
         // e1 while its parent is still e1. It would derive from itself, and a parent must come
         // earlier.
         std::swap(a.entries[1], a.entries[2]);
         std::swap(a.entries[1].id, a.entries[2].id);
       },
       "the archive's entry e1 names the parent e1, which is not an earlier entry"},
      {"the reference replaced", [](Archive& a) { a.entries[0].note = "mine"; },
       "the archive's entry e0 is not the specification's reference as the archive began with it"},
      {"judged out of order", [](Archive& a) { a.entries[2].at = a.entries[1].at; },
       "the archive's entry e2 was judged as evaluation 2, not after the 2 before it"},
      {"judged past the evaluations", [](Archive& a) { a.entries[2].at = 9; },
       "the archive's entry e2 was judged as evaluation 9, and the archive counts 4 evaluations"},
      {"a dearer program over its cell's elite",
       [](Archive& a) {
         // Cost 7 against the 4 of e0 means e1 could never have been kept in that cell. The
         // refusal speaks of the cell although the seal binds 2: this check reads the entries as
         // they stand and leaves their seals to check_seals.
         a.entries[1].cost = 7;
         a.stats.improvements = 0;
       },
       "the archive's entry e1 costs 7, no less than e0 before it in its cell"},
      {"a cell naming the elite it lost", [](Archive& a) { a.cells["1,2"] = 0; },
       "the archive's cell `1,2` names e0, and its entries make e1 its elite"},
      {"a cell left out", [](Archive& a) { a.cells.erase("3,2"); },
       "the archive's cells leave out `3,2`, the cell of e2"},
      {"every entry taken out",
       [](Archive& a) {
         // Cells and the kept count are cleared too, so an empty archive agrees with itself and
         // has to be refused by a rule of its own.
         a.entries.clear();
         a.cells.clear();
         a.stats.kept = 0;
       },
       "the archive holds no entry, not even the specification's reference"},
  };
  for (const auto& c : cases) {
    Archive edited = archive;
    c.edit(edited);
    const Status held = edited.hold_to_entries(kBell.reference);
    ASSERT_FALSE(held.ok()) << c.what;
    EXPECT_EQ(held.error().message, c.refusal) << c.what;
  }
  Archive honest = archive;
  EXPECT_TRUE(honest.hold_to_entries(kBell.reference).ok());
  // On an archive whose seen texts are complete the call changes nothing, although it may write to
  // them.
  EXPECT_EQ(honest.to_json(), archive.to_json());
}

TEST(DiscoverArchive, TheSummaryShowsTheBestAndEnergyPerImprovement) {
  Archive archive = with_elites({{2, 2}, {1, 5}});
  // 12.5 joules over 5 improvements give 2.5. The counters are set by hand and need not fit the
  // two entries, since summary only reports them.
  archive.stats.improvements = 5;
  archive.stats.joules = 12.5;
  const Evaluator evaluator = evaluator_for(kBell);
  const Json summary = archive.summary(evaluator.spec());
  EXPECT_EQ(summary["spec"], "test");
  EXPECT_EQ(summary["axes"], Json::array({"two_qubit", "qubits"}));
  EXPECT_EQ(summary["joules_per_improvement"], 2.5);
  // Costs are the sums of the axes here, 4 for e0 and 6 for e1, so e0 is best. Neither dominates
  // the other, and the front starts with e1 at x = 1.
  EXPECT_EQ(summary["best"]["id"], "e0");
  EXPECT_EQ(summary["cells"].size(), 2u);
  EXPECT_EQ(summary["front"][0]["parent"], nullptr);
  // With no improvement there is nothing to divide by, so the value is null rather than infinite.
  // An archive without entries likewise has null for its best.
  archive.stats.improvements = 0;
  EXPECT_TRUE(archive.summary(evaluator.spec())["joules_per_improvement"].is_null());
  EXPECT_TRUE(Archive{}.summary(evaluator.spec())["best"].is_null());
}

// A set stop flag ends the check of the seals before its next entry.
TEST(DiscoverArchive, ASetStopFlagEndsTheCheckOfTheSealsCancelled) {
  const Evaluator evaluator = evaluator_for(kBell);
  const sig::SigningKey key = testing::key_of(5);
  const Archive archive = started(evaluator, &key);
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  // The archive has a single entry, so the flag must be read before the first one too. A flag that
  // is given but not set leaves the result as it would be without one.
  EXPECT_EQ(archive.check_seals(std::nullopt, &set).error().message, "cancelled");
  EXPECT_TRUE(archive.check_seals(std::nullopt, &clear).ok());
  Archive held = archive;
  EXPECT_EQ(held.hold_to_entries(kBell.reference, &set).error().message, "cancelled");
  EXPECT_TRUE(held.hold_to_entries(kBell.reference, &clear).ok());
}

}  // namespace
}  // namespace kiv_zuverur::engine::discover
