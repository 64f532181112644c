/*
 * Checks the discovery commands from outside, by handing them JSON texts and comparing the parsed
 * answers or, for refusals, often the whole text. An archive starts in discover_start's answer and
 * goes back as text into submit, search or novelty, so many tests chain one answer into the next
 * call. Small helpers build specifications, grow archives, and edit or sign them again, so that
 * each refusal can be provoked by a chosen change. The signing key must stay the same along a
 * chain, since read_archive refuses entries sealed by another. The last two tests go through the
 * command table, and one of them cancels a running search.
 */
#include "main/commands/discover.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/discover/discover.test.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "hash.hpp"
#include "main/bodies/worker.hpp"
#include "main/commands/commands.hpp"
#include "main/frame/blocking_pool.hpp"
#include "main/frame/calls.test.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;
namespace discover = kiv_zuverur::engine::discover;
namespace fixtures = discover::fixtures;
using desktop_testing::AwaitedCall;
using desktop_testing::call_through_shell;

// Cells spanned by two_qubit and qubits: every program of two qubits and one
// two-qubit gate shares the reference's cell "1,2", whatever its depth.
const fixtures::Setting kIdleBell{fixtures::program("h q[0];\ncx q[0], q[1];\nx q[1];\nx q[1];\n", false, "2"),
                              Json::object(),
                              {{"axes", {"two_qubit", "qubits"}}}};
// The reference without its two idle gates: half the cost, in the same cell.
const std::string kShorterBell = fixtures::program("h q[0];\ncx q[0], q[1];\n", false, "2");

std::string spec_of(const fixtures::Setting& setting) { return fixtures::spec_document(setting).dump(); }

// Key 23 is kept apart from the stranger's 24 and hand_key's 29, so a test that compares signers
// cannot pass by two of them sharing a key number.
Velmora discover_state() { return Velmora::make(kiv_zuverur::engine::testing::key_of(23), 1ull << 30); }

std::vector<std::string> view_members(const Json& object) {
  // ordered_json iterates in insertion order, so comparing this list checks the order of an
  // answer's members as well as their names.
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// Every summary must hold a string "id": indexing a const Json by a member it lacks is not
// allowed, and get throws on another type. An empty array gives an empty list.
std::vector<std::string> ids_of(const Json& summaries) {
  std::vector<std::string> out;
  for (const Json& summary : summaries) out.push_back(summary["id"].get<std::string>());
  return out;
}

// The archive text of a new archive of `setting`, sealed with `state`'s key.
std::string started_archive(const fixtures::Setting& setting, const Velmora& state) {
  const Json view = Json::parse(discover_start(spec_of(setting), state.key));
  // An ASSERT_ macro returns without a value, so it cannot stand in a function that answers a
  // string; a failed start is recorded here with the whole answer printed.
  EXPECT_TRUE(view.contains("archive")) << view.dump();
  return view["archive"].dump();
}

// The sealed record of an entry was signed by `state`'s key over what it holds.
void expect_sealed_by(const Json& entry, const Velmora& state) {
  // Stops this helper only, not the test that called it, and keeps the const look-ups below from
  // reaching for a member that is not there.
  ASSERT_TRUE(entry.contains("sealed")) << entry.dump();
  const Json& sealed = entry["sealed"];
  // A receipt that verifies shows only that some key signed this request and result; the
  // comparison after it is what ties the seal to the state's key.
  EXPECT_TRUE(kiv_zuverur::engine::receipt::verify(sealed["request"], sealed["result"], sealed["receipt"]));
  EXPECT_EQ(sealed["receipt"]["key"], kiv_zuverur::hash::hex(state.key.public_key()));
}

TEST(DiscoverCommands, StartAnswersTheViewOfANewArchiveHoldingTheSealedReference) {
  const Velmora state = discover_state();
  const std::string text = discover_start(spec_of(kIdleBell), state.key);
  const Json view = Json::parse(text);
  // Asserted before anything is read from the view: an {"error": ...} answer would lack the
  // members that the const look-ups below need.
  ASSERT_EQ(view_members(view), (std::vector<std::string>{"archive", "summary"})) << text;
  const Json& archive = view["archive"];
  EXPECT_EQ(view_members(archive), (std::vector<std::string>{"spec", "entries", "cells", "seen", "stats", "seal"}));
  ASSERT_EQ(archive["entries"].size(), 1u);
  expect_sealed_by(archive["entries"][0], state);
  // The entry's seal and the archive's own seal are separate records, so the signer of each is
  // checked.
  EXPECT_EQ(archive["seal"]["key"], kiv_zuverur::hash::hex(state.key.public_key()));

  const Json& summary = view["summary"];
  EXPECT_EQ(view_members(summary), (std::vector<std::string>{"spec", "task", "axes", "stats", "joules_per_improvement",
                                                        "reference", "best", "front", "cells"}));
  EXPECT_EQ(summary["spec"], "test");
  EXPECT_EQ(summary["task"], "equivalent");
  EXPECT_EQ(summary["axes"], Json::array({"two_qubit", "qubits"}));
  // The reference's four gates h, cx, x, x give the cost 4, and its one two-qubit gate on two
  // qubits gives the axes 1 and 2. A missing parent is shown as null in a summary, where an
  // archive entry leaves the member out.
  const Json reference = {{"id", "e0"},         {"cost", 4.0},       {"axes", {1, 2}},
                          {"strength", "tableau"}, {"proposer", "reference"}, {"parent", nullptr},
                          {"note", "the reference the specification brought"}};
  EXPECT_EQ(summary["reference"], reference);
  // The best entry is shown with its source in place of parent and note, so the page can display
  // the program without looking it up among the entries.
  EXPECT_EQ(summary["best"], (Json{{"id", "e0"},
                                   {"cost", 4.0},
                                   {"axes", {1, 2}},
                                   {"strength", "tableau"},
                                   {"proposer", "reference"},
                                   {"source", kIdleBell.reference}}));
  EXPECT_EQ(summary["front"], Json::array({reference}));
  EXPECT_EQ(summary["cells"], Json::array({reference}));
  EXPECT_EQ(summary["stats"], archive["stats"]);
  // Judging the reference counts as an evaluation, so a new archive starts at 1 and later tests
  // expect one more than the programs they submit.
  EXPECT_EQ(summary["stats"]["evaluations"], 1);
  EXPECT_EQ(summary["stats"]["verified"], 1);
  EXPECT_EQ(summary["stats"]["kept"], 1);
  EXPECT_EQ(summary["joules_per_improvement"], nullptr);
}

TEST(DiscoverCommands, ASpecificationThatFailsAnswersItsFailure) {
  const Velmora state = discover_state();
  // The gates member names only cx, while the reference also uses h and x, so the reference fails
  // the rules it came with and no archive is made.
  fixtures::Setting only_cx = kIdleBell;
  only_cx.extra["gates"] = {"cx"};
  const struct {
    const char* what;
    std::string spec;
    std::string prefix;
  } cases[] = {
      {"a reference breaking its own rules", spec_of(only_cx), "the reference does not pass its own specification: "},
      {"a text that does not read", "{\"name\": ", "the specification is not JSON: "},
      {"a member missing", "{}", "the specification: "},
  };
  // The cases fail at different depths: the broken text in specification(), and "{}", which is
  // valid JSON, only once evaluator() takes it. Prefixes are compared because the rest of each
  // message comes from the reader or the engine.
  for (const auto& c : cases) {
    const Json answer = Json::parse(discover_start(c.spec, state.key));
    ASSERT_EQ(view_members(answer), std::vector<std::string>{"error"}) << c.what;
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(c.prefix)) << c.what << ": " << answer.dump();
  }
}

TEST(DiscoverCommands, EvaluateJudgesAnySourceWithoutKeepingIt) {
  const std::string spec = spec_of(kIdleBell);
  const Json shorter = Json::parse(discover_evaluate(spec, kShorterBell));
  EXPECT_EQ(shorter["verified"], true) << shorter.dump();
  // h and cx remain, so the cost falls from 4 to 2 while the axes stay at 1 and 2; this is what
  // lets the program take over the reference's cell in later tests.
  EXPECT_EQ(shorter["cost"], 2.0);
  EXPECT_EQ(shorter["axes"], Json::array({1, 2}));
  for (const std::string source : {"", "qubit q;\nhx q;\n"}) {
    const Json answer = Json::parse(discover_evaluate(spec, source));
    // A program that fails is still an answered evaluation: it carries "failure" instead of the
    // "error" that a failing specification gives, and has no cost that could be mistaken for a
    // measured one.
    EXPECT_EQ(answer["verified"], false) << answer.dump();
    EXPECT_TRUE(answer["failure"].is_string()) << answer.dump();
    EXPECT_FALSE(answer.contains("cost"));
  }
}

// The key the archives made by hand are sealed whole with in their views.
const kiv_zuverur::sig::SigningKey& hand_key() {
  // Made on first use and kept until the process ends, so the returned reference stays valid.
  // workbench seals with whatever key it is given and compares it with no other, so these views
  // need not use a state's key.
  static const kiv_zuverur::sig::SigningKey key = kiv_zuverur::engine::testing::key_of(29);
  return key;
}

// The front and the order of the cells, on archives made by hand.
discover::Archive archive_with_elites(const discover::Evaluator& evaluator,
                                      const std::vector<std::array<std::uint64_t, 2>>& axes, double cost = 1.0) {
  // Entries get ids e0, e1, ... in the order of the axes given, and each pair becomes the elite of
  // its own cell; a pair given twice would leave the cell naming the later entry. They carry no
  // seals, so these archives suit workbench, not read_archive.
  discover::Archive archive;
  archive.spec = evaluator.spec().digest();
  for (const auto& pair : axes) {
    discover::Entry entry;
    entry.id = "e" + std::to_string(archive.entries.size());
    entry.proposer = "hand";
    entry.source = kShorterBell;
    entry.cost = cost;
    entry.axes = pair;
    entry.strength = "exact";
    // Set before the push, while the size is still the index the new entry will get: with {3,1}
    // then {1,5}, the cell "3,1" names 0 and "1,5" names 1. After the push each cell would point
    // one too far.
    archive.cells[discover::cell_key(pair)] = archive.entries.size();
    archive.entries.push_back(std::move(entry));
  }
  return archive;
}

TEST(DiscoverCommands, TheViewShowsTheFrontInAxisOrderAndTheCellsInKeyOrder) {
  const discover::Evaluator evaluator = fixtures::evaluator_for(kIdleBell);
  const struct {
    std::vector<std::array<std::uint64_t, 2>> elites;
    std::vector<std::string> front;
    std::vector<std::string> cells;
  } cases[] = {
      // (3,4) is dominated by (2,2); the rest are ordered (1,5), (2,2), (3,1).
      {{{3, 1}, {1, 5}, {3, 4}, {2, 2}}, {"e1", "e3", "e0"}, {"e1", "e3", "e0", "e2"}},
      // The key 10,1 comes before 2,1 in byte order; (10,1) is dominated.
      {{{2, 1}, {10, 1}}, {"e0"}, {"e1", "e0"}},
      {{}, {}, {}},
  };
  // In the first case the entries are e0 (3,1), e1 (1,5), e2 (3,4) and e3 (2,2). Cells sort as
  // "1,5", "2,2", "3,1", "3,4", which gives e1, e3, e0, e2, and the front drops e2 because (2,2)
  // is smaller on both axes.
  for (const auto& c : cases) {
    const Json view = Json::parse(workbench(evaluator, archive_with_elites(evaluator, c.elites), hand_key(), Json::object()));
    EXPECT_EQ(ids_of(view["summary"]["front"]), c.front) << view.dump();
    EXPECT_EQ(ids_of(view["summary"]["cells"]), c.cells) << view.dump();
  }
  // With no entries the reference and the best are null members rather than absent ones, so a
  // reader of the summary finds the same names in an empty archive.
  const Json empty = Json::parse(workbench(evaluator, archive_with_elites(evaluator, {}), hand_key(), Json::object()));
  EXPECT_EQ(empty["summary"]["reference"], nullptr);
  EXPECT_EQ(empty["summary"]["best"], nullptr);

  // Of two elites of the same least cost, the one of the first key is best.
  const Json tie = Json::parse(workbench(evaluator, archive_with_elites(evaluator, {{2, 1}, {10, 1}}), hand_key(), Json::object()));
  // Both cost 1.0, and "10,1" sorts before "2,1" as text, so e1 wins although (2,1) dominates it
  // on the axes: the best is chosen by cost and key, not from the front.
  EXPECT_EQ(tie["summary"]["best"]["id"], "e1");
}

TEST(DiscoverCommands, EnergyPerImprovementIsShownOnlyWhenItIsANumber) {
  const discover::Evaluator evaluator = fixtures::evaluator_for(kIdleBell);
  const struct {
    std::optional<double> joules;
    std::uint64_t improvements;
    Json shown;
  } cases[] = {{std::nullopt, 2, nullptr}, {6.0, 0, nullptr}, {6.0, 4, 1.5}};
  // The quotient needs both a measured energy and at least one improvement: 6.0 over 4 shows 1.5,
  // while no energy, or 6.0 over 0 improvements, shows null instead of dividing by zero.
  for (const auto& c : cases) {
    discover::Archive archive = archive_with_elites(evaluator, {{1, 2}});
    archive.stats.joules = c.joules;
    archive.stats.improvements = c.improvements;
    const Json view = Json::parse(workbench(evaluator, archive, hand_key(), Json::object()));
    EXPECT_EQ(view["summary"]["joules_per_improvement"], c.shown) << view["summary"]["stats"].dump();
  }
}

TEST(DiscoverCommands, TheAddedMembersFollowTheSummaryAndReplaceOnesOfTheSameName) {
  const discover::Evaluator evaluator = fixtures::evaluator_for(kIdleBell);
  const discover::Archive archive = archive_with_elites(evaluator, {{1, 2}});
  // "archive" is already in the view when the added members are copied in, so assigning it changes
  // the value and keeps its first place; "outcome" and "kept" are new and go to the end.
  const Json added = {{"outcome", {{"duplicate", true}}}, {"archive", "replaced"}, {"kept", Json::array()}};
  const Json view = Json::parse(workbench(evaluator, archive, hand_key(), added));
  EXPECT_EQ(view_members(view), (std::vector<std::string>{"archive", "summary", "outcome", "kept"}));
  EXPECT_EQ(view["archive"], "replaced");
  // workbench copies members only from an object, so an array is passed over and the view keeps
  // its two members.
  EXPECT_EQ(view_members(Json::parse(workbench(evaluator, archive, hand_key(), Json::array({1})))),
            (std::vector<std::string>{"archive", "summary"}));
}

// A started archive changed in one way, read for the bell's evaluator.
TEST(DiscoverCommands, AnArchiveIsReadOnlyWhenWhole) {
  const Velmora state = discover_state();
  const discover::Evaluator evaluator = fixtures::evaluator_for(kIdleBell);
  const Json archive = Json::parse(started_archive(kIdleBell, state));
  // These two settings differ from the bell's in name alone and in cost weight alone. Their
  // digests are written into the archive to show that either change makes it one of another
  // specification.
  fixtures::Setting renamed = kIdleBell;
  renamed.extra["name"] = "renamed";
  fixtures::Setting reweighed = kIdleBell;
  reweighed.extra["cost"] = {{"gates", 2}};
  const std::string other_spec =
      "this archive was built for another specification (or this one changed); start a new one";
  const struct {
    const char* what;
    std::function<void(Json&)> edit;
    std::string error;  // a prefix; empty when the archive reads
  } cases[] = {
      {"without seen", [](Json& a) { a.erase("seen"); },
       "the archive's seal over the whole of it does not verify (digest_mismatch)"},
      {"as it was", [](Json&) {}, ""},
      {"without stats", [](Json& a) { a.erase("stats"); }, "the archive is not one: "},
      {"a cell past the entries", [](Json& a) { a["cells"]["1,2"] = 5; },
       "the archive is not one: the cell `1,2` names entry 5, and the archive holds 1 entries"},
      {"axes of three", [](Json& a) { a["entries"][0]["axes"].push_back(1); }, "the archive is not one: "},
      {"of a renamed specification", [&](Json& a) { a["spec"] = fixtures::evaluator_for(renamed).spec().digest(); },
       other_spec},
      {"of a reweighed specification",
       [&](Json& a) { a["spec"] = fixtures::evaluator_for(reweighed).spec().digest(); }, other_spec},
  };
  // Most of these edits would also break the seal over the whole archive, yet read_archive parses
  // first, then compares the specification's digest, and checks seals last, so the earlier fault
  // is the one reported. Dropping "seen" passes the first steps and is caught by the whole seal.
  for (const auto& c : cases) {
    // Each case edits its own copy, so no edit carries over into the next case.
    Json edited = archive;
    c.edit(edited);
    const auto read = read_archive(evaluator, edited.dump(), signer_of(state.key));
    if (c.error.empty()) {
      ASSERT_TRUE(read.ok()) << c.what << ": " << read.error().message;
      EXPECT_EQ(read->seen, std::set<std::string>{discover::text_key(kIdleBell.reference)}) << c.what;
      EXPECT_EQ(read->entries.size(), 1u) << c.what;
    } else {
      ASSERT_FALSE(read.ok()) << c.what;
      EXPECT_TRUE(read.error().message.starts_with(c.error)) << c.what << ": " << read.error().message;
    }
  }
  // A member named twice, and text after the value, are refused.
  const std::string text = archive.dump();
  // The first text loses its closing brace and gains a second "spec" before a new one, so it is
  // well formed but ambiguous; the second is a complete value with something after it.
  for (const std::string& bad : {text.substr(0, text.size() - 1) + R"(,"spec":"x"})", text + " x"}) {
    const auto read = read_archive(evaluator, bad, signer_of(state.key));
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().message.starts_with("the archive is not one: ")) << read.error().message;
  }
}

TEST(DiscoverCommands, ACellPastTheEntriesIsRefusedInTheCommandsAnswers) {
  const Velmora state = discover_state();
  Json archive = Json::parse(started_archive(kIdleBell, state));
  // The archive holds only entry 0, so index 7 points past the end. The edit also breaks the whole
  // seal, but the refusal names the cell because the text is read before seals are checked.
  archive["cells"]["9,9"] = 7;
  const std::string refusal = error_json("the archive is not one: the cell `9,9` names entry 7, and the archive holds 1 entries");
  const std::string spec = spec_of(kIdleBell);
  EXPECT_EQ(discover_submit(state, spec, archive.dump(), kShorterBell, std::nullopt, "me", std::nullopt), refusal);
  EXPECT_EQ(discover_novelty(state, spec, archive.dump(), "e0"), refusal);
  EXPECT_EQ(discover_search(spec, archive.dump(), 1, 1, state.key), refusal);
}

// The archive edited where the interface keeps it, as a forger would: every
// entry's cost set low, its program replaced by one that only measures, its
// signature zeroed. No command takes it up; each names the entry refused.
TEST(DiscoverCommands, AnArchiveWhoseSealsDoNotHoldIsRefusedNamingTheEntry) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  // Submitting the shorter program gives an archive with e0 and e1, both properly sealed, so each
  // refusal below comes from the case's edit and not from the starting point.
  const Json kept = Json::parse(discover_submit(state, spec, started_archive(kIdleBell, state), kShorterBell, "e0",
                                                "me", std::nullopt))["archive"];
  ASSERT_EQ(kept["entries"].size(), 2u) << kept.dump();
  const std::string measures = fixtures::program("bit[2] c;\nc = measure q;\n", false, "2");
  const struct {
    const char* what;
    std::function<void(Json&)> edit;
    std::string error;
  } cases[] = {
      {"every cost, program and signature",
       [&](Json& a) {
         for (Json& entry : a["entries"]) {
           entry["cost"] = 0.5;
           entry["source"] = measures;
           std::string& signature = entry["sealed"]["receipt"]["signature"].get_ref<std::string&>();
           signature.assign(signature.size(), '0');
         }
       },
       "the archive's entry e0 has a seal that does not verify (bad_signature)"},
      {"the kept entry's cost", [](Json& a) { a["entries"][1]["cost"] = 0.5; },
       "the archive's entry e1 has the cost 0.5, and its seal binds 2"},
      {"the kept entry's program", [&](Json& a) { a["entries"][1]["source"] = measures; },
       "the archive's entry e1 holds another program than its seal binds"},
      {"the kept entry's seal dropped", [](Json& a) { a["entries"][1].erase("sealed"); },
       "the archive's entry e1 is not sealed"},
  };
  // Entries are checked in order and before the whole seal, so each refusal names an entry. In the
  // first case both entries are changed and e0 is reported, for its signature rather than its
  // cost. In the second the seal still verifies and binds cost 2, so the shown 0.5 gives it away.
  for (const auto& c : cases) {
    Json edited = kept;
    c.edit(edited);
    const std::string text = edited.dump();
    const std::string refusal = error_json(c.error);
    // A search of 0 evaluations would try no candidate, so its refusal shows that the archive is
    // checked before any searching.
    EXPECT_EQ(discover_search(spec, text, 1, 0, state.key), refusal) << c.what;
    EXPECT_EQ(discover_search(spec, text, 1, 5, state.key), refusal) << c.what;
    EXPECT_EQ(discover_submit(state, spec, text, kShorterBell, std::nullopt, "me", std::nullopt), refusal) << c.what;
    EXPECT_EQ(discover_novelty(state, spec, text, "e1"), refusal) << c.what;
  }
  // The same archive as the interface sends it back, its numbers written
  // anew by the page's JSON, still reads.
  Json rewritten = kept;
  // A page's JSON writes 2.0 as 2. The seals must hold for the number's value and not its
  // spelling, or every archive the page sends back with a whole-valued cost would be refused.
  rewritten["entries"][1]["cost"] = 2;
  EXPECT_FALSE(Json::parse(discover_search(spec, rewritten.dump(), 1, 0, state.key)).contains("error"));
}

// Another person's Velmora: its own key, its own sealed values.
Velmora stranger_state() { return Velmora::make(kiv_zuverur::engine::testing::key_of(24), 1ull << 30); }

// The archive of the reference (e0), a cheaper program in its cell (e1, an
// improvement) and a dearer one in a cell of its own (e2), as the commands
// answer it to the page under `state`'s key.
Json grown_archive(const Velmora& state) {
  const std::string spec = spec_of(kIdleBell);
  // The two extra cx undo each other, so the program still matches the reference. It costs 4 like
  // the reference, but its three two-qubit gates put it in the cell "3,2", where nothing competes
  // with it.
  const std::string wider = fixtures::program("h q[0];\ncx q[0], q[1];\ncx q[0], q[1];\ncx q[0], q[1];\n", false, "2");
  const Json first = Json::parse(
      discover_submit(state, spec, started_archive(kIdleBell, state), kShorterBell, "e0", "me", std::nullopt));
  // Built on the first answer's archive, not a fresh one, and with e1 as parent; a later case
  // relies on that parent to detect two entries changing places.
  const Json grown = Json::parse(
      discover_submit(state, spec, first["archive"].dump(), wider, "e1", "mutate", std::nullopt))["archive"];
  EXPECT_EQ(grown["entries"].size(), 3u) << grown.dump();
  return grown;
}

// The archive as a version before archives were sealed whole kept it: no
// seal of its own, its entries' seals binding no id.
Json kept_before(Json archive, const Velmora& state) {
  // The archive is taken by value, so the caller's copy keeps its seals.
  archive.erase("seal");
  for (Json& entry : archive["entries"]) {
    Json& sealed = entry["sealed"];
    // The receipt covers the request, so removing the id makes the old receipt invalid; signing
    // again with the state's own key leaves an entry that verifies but no longer ties itself to an
    // id.
    sealed["request"].erase("id");
    sealed["receipt"] = kiv_zuverur::engine::receipt::seal(state.key, sealed["request"], sealed["result"]);
  }
  return archive;
}

// An entry's sealed record signed anew, as anyone who edits it can.
void sealed_anew(Json& entry, const Velmora& by) {
  // Signs the sealed request and result as they stand and copies nothing from the entry's shown
  // members. A caller who changes a shown cost must change the sealed one too, or the entry and
  // its seal will disagree.
  Json& sealed = entry["sealed"];
  sealed["receipt"] = kiv_zuverur::engine::receipt::seal(by.key, sealed["request"], sealed["result"]);
}

// The page keeps the archive where anything can write it. However well a
// changed archive is sealed, by whatever key, no command takes it up as this
// computer's: each names why, a seal of another key by its signer.
TEST(DiscoverCommands, AnArchiveThisComputerDidNotSealAsItStandsIsRefused) {
  const Velmora state = discover_state();
  const Velmora stranger = stranger_state();
  const std::string spec = spec_of(kIdleBell);
  const Json kept = grown_archive(state);
  const std::string mine = signer_of(state.key);
  const std::string theirs = signer_of(stranger.key);
  const std::string changed = "the archive's seal over the whole of it does not verify (digest_mismatch)";
  // The shown and the sealed cost are changed together and signed again, so the entry is
  // consistent and its signature verifies; only the signer's key is left to refuse it.
  const auto cheaper_e1 = [&](Json& a) {
    a["entries"][1]["cost"] = 0.5;
    a["entries"][1]["sealed"]["result"]["cost"] = 0.5;
    sealed_anew(a["entries"][1], stranger);
  };
  // The archive has 3 entries, so the 99 kept cannot agree with them. Three cases share this edit
  // and differ in which seals remain, which decides which check catches it.
  const auto made_up_stats = [](Json& a) {
    a["stats"]["evaluations"] = 999999;
    a["stats"]["verified"] = 999;
    a["stats"]["kept"] = 99;
    a["stats"]["improvements"] = 42;
  };
  const struct {
    const char* what;
    std::function<Json()> made;
    std::string error;
  } cases[] = {
      {"e1's cost lowered and its seal made anew by another key",
       [&] {
         // Entry seals are checked before the whole one, so the refusal names e1's signer and not
         // the missing seal.
         Json a = kept;
         a.erase("seal");
         cheaper_e1(a);
         return a;
       },
       "the archive's entry e1 is sealed by " + theirs + ", not by " + mine},
      {"the same, the whole archive sealed anew by that key too",
       [&] {
         // Reading and writing the archive again lets the stranger seal all of it as edited, so
         // that seal matches its contents; e1 is still refused first for its signer.
         discover::Archive a = discover::Archive::read(kept.dump()).value();
         Json edited = a.to_json();
         cheaper_e1(edited);
         return discover::Archive::read(edited.dump()).value().sealed_json(stranger.key);
       },
       "the archive's entry e1 is sealed by " + theirs + ", not by " + mine},
      {"another person's Velmora's own archive", [&] { return grown_archive(stranger); },
       "the archive's entry e0 is sealed by " + theirs + ", not by " + mine},
      {"its counters made up",
       [&] {
         // No entry's seal covers the counters, so all entries pass and the seal over the whole
         // archive has to catch this.
         Json a = kept;
         made_up_stats(a);
         return a;
       },
       changed},
      {"its counters made up and its own seal taken off",
       [&] {
         // Taking the seal off does not make the archive pass for an old one: its entries bind
         // their ids, which marks them as kept under a whole seal.
         Json a = kept;
         made_up_stats(a);
         a.erase("seal");
         return a;
       },
       "the archive's seal over the whole of it is missing, and its entries were kept under one"},
      {"a sealed entry copied under a new id",
       [&] {
         // The copied record still verifies, but its request binds the id e1 while the entry now
         // shows e3.
         Json a = kept;
         Json copy = a["entries"][1];
         copy["id"] = "e3";
         a["entries"].push_back(copy);
         return a;
       },
       "the archive's entry e3 is named otherwise than its seal binds"},
      {"two entries' ids swapped",
       [&] {
         // After the swap the entry at index 1 is called e2 while its seal binds e1. It is reached
         // first, so e2 is the name in the refusal.
         Json a = kept;
         std::swap(a["entries"][1]["id"], a["entries"][2]["id"]);
         return a;
       },
       "the archive's entry e2 is named otherwise than its seal binds"},
      {"an entry taken out, the rest kept as sealed",
       [&] {
         // The cell and the kept count are adjusted to the two entries left, whose own seals still
         // hold, so what gives the removal away is the digest of the whole.
         Json a = kept;
         a["entries"].erase(2);
         a["cells"].erase("3,2");
         a["stats"]["kept"] = 2;
         return a;
       },
       changed},
      {"an archive kept before archives were sealed whole, its counters made up",
       [&] {
         // An old archive may lack the whole seal, so its counters are compared with its entries
         // instead: 99 kept against 3 held.
         Json a = kept_before(kept, state);
         made_up_stats(a);
         return a;
       },
       "the archive's stats count 99 kept, and it holds 3 entries"},
      {"the same, its counters agreeing but two entries swapped and renamed",
       [&] {
         // Swapping the entries and then their ids leaves the names in order with the contents
         // exchanged, and the cells are set to match. The old seals bind no id, so they verify;
         // but the wider program, now called e1, still names e1 as its parent and so points at
         // itself.
         Json a = kept_before(kept, state);
         std::swap(a["entries"][1], a["entries"][2]);
         std::swap(a["entries"][1]["id"], a["entries"][2]["id"]);
         a["cells"] = {{"1,2", 2}, {"3,2", 1}};
         return a;
       },
       "the archive's entry e1 names the parent e1, which is not an earlier entry"},
  };
  for (const auto& c : cases) {
    const std::string text = c.made().dump();
    const std::string refusal = error_json(c.error);
    EXPECT_EQ(discover_search(spec, text, 1, 0, state.key), refusal) << c.what;
    EXPECT_EQ(discover_submit(state, spec, text, kShorterBell, std::nullopt, "me", std::nullopt), refusal) << c.what;
    EXPECT_EQ(discover_novelty(state, spec, text, "e1"), refusal) << c.what;
  }
}

// An archive this computer kept before archives were sealed whole is taken
// up while it holds, and answered sealed whole; with its own seal, an
// archive answered before still reads as it stands.
TEST(DiscoverCommands, AnArchiveKeptBeforeArchivesWereSealedWholeIsTakenUp) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  const Json kept = grown_archive(state);
  const Json before = kept_before(kept, state);
  // With 0 evaluations the search only takes the archive up and answers it again, which shows the
  // new seal without any new entries.
  const Json resumed = Json::parse(discover_search(spec, before.dump(), 1, 0, state.key));
  ASSERT_FALSE(resumed.contains("error")) << resumed.dump();
  EXPECT_EQ(resumed["summary"]["best"]["id"], "e1");
  const Json& seal = resumed["archive"]["seal"];
  EXPECT_EQ(seal["key"], kiv_zuverur::hash::hex(state.key.public_key()));
  // What it was kept with reads again, its own seal now covering it.
  EXPECT_EQ(resumed["archive"]["entries"], before["entries"]);
  // The answered archive mixes a whole seal with entries that bind no ids, and must be accepted in
  // that form the next time it is sent.
  EXPECT_FALSE(Json::parse(discover_search(spec, resumed["archive"].dump(), 1, 0, state.key)).contains("error"));
  // Erased from the back, since removing index 1 first would move e2 into its place. The cell
  // "1,2" goes back to entry 0 and the counters to a single evaluation, because an archive without
  // a whole seal is held to what its entries give.
  Json unseen = before;
  unseen["entries"].erase(2);
  unseen["entries"].erase(1);
  unseen["cells"] = {{"1,2", 0}};
  unseen["stats"] = {{"evaluations", 1}, {"verified", 1}, {"kept", 1}, {"improvements", 0}, {"duplicates", 0}, {"seconds", 0}};
  unseen.erase("seen");
  const auto read = read_archive(fixtures::evaluator_for(kIdleBell), unseen.dump(), signer_of(state.key));
  ASSERT_TRUE(read.ok()) << read.error().message;
  // What was kept was seen, whether the document says so or not.
  EXPECT_EQ(read->seen, std::set<std::string>{discover::text_key(kIdleBell.reference)});
}

// The long-call tests keep a large program by hand: it must read as a kept
// one does, or they would time a refusal.
TEST(DiscoverCommands, AProgramKeptByHandIsTakenUpAsAKeptOne) {
  const Velmora state = discover_state();
  Json archive = Json::parse(started_archive(kIdleBell, state));
  // The trailing comment makes the text differ from kShorterBell while the program stays the same.
  fixtures::keep_by_hand(archive, kShorterBell + "// kept by hand\n", state.key);
  const auto read = read_archive(fixtures::evaluator_for(kIdleBell), archive.dump(), signer_of(state.key));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->entries.size(), 2u);
}

TEST(DiscoverCommands, SubmitKeepsACheaperProgramSealedAndAnswersTheOutcomeLast) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  const std::string text =
      discover_submit(state, spec, started_archive(kIdleBell, state), kShorterBell, "e0", "me", "shorter");
  const Json view = Json::parse(text);
  ASSERT_EQ(view_members(view), (std::vector<std::string>{"archive", "summary", "outcome"})) << text;
  const Json& outcome = view["outcome"];
  // "kept" appears only when the program was kept; a test below expects the same list without it
  // for programs that were not.
  EXPECT_EQ(view_members(outcome), (std::vector<std::string>{"duplicate", "kept", "improvement", "evaluation"}));
  EXPECT_EQ(outcome["kept"], "e1");
  EXPECT_EQ(outcome["improvement"], true);
  const Json& entry = view["archive"]["entries"][1];
  EXPECT_EQ(entry["parent"], "e0");
  EXPECT_EQ(entry["proposer"], "me");
  EXPECT_EQ(entry["note"], "shorter");
  expect_sealed_by(entry, state);
  // The cell now names index 1, the cheaper program, while e0 stays in the entries as the parent
  // that e1 names.
  EXPECT_EQ(view["archive"]["cells"], (Json{{"1,2", 1}}));
  EXPECT_EQ(view["summary"]["best"]["id"], "e1");
  EXPECT_EQ(view["summary"]["stats"]["improvements"], 1);

  // Without a parent or a note, both are absent.
  const Json plain = Json::parse(
      discover_submit(state, spec, started_archive(kIdleBell, state), kShorterBell, std::nullopt, "me", std::nullopt));
  EXPECT_EQ(view_members(plain["archive"]["entries"][1]),
            (std::vector<std::string>{"id", "proposer", "source", "cost", "axes", "strength", "at", "sealed"}));
}

TEST(DiscoverCommands, ASourceSeenBeforeUpToWhiteSpaceIsADuplicate) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  const std::string fresh = started_archive(kIdleBell, state);
  // Passes no parent and no note, so that the archive and the source are all that differ between
  // the calls.
  const auto submit = [&](const std::string& archive, const std::string& source) {
    return Json::parse(discover_submit(state, spec, archive, source, std::nullopt, "me", std::nullopt));
  };

  // The reference was seen when the archive was made.
  const Json reference = submit(fresh, kIdleBell.reference);
  // There is no "evaluation" member: a known text is recognised before it is judged, and only the
  // duplicate counter moves.
  EXPECT_EQ(reference["outcome"], (Json{{"duplicate", true}, {"improvement", false}}));
  EXPECT_EQ(reference["archive"]["stats"]["duplicates"], 1);

  const Json first = submit(fresh, kShorterBell);
  EXPECT_EQ(first["outcome"]["duplicate"], false);
  std::string spaced = kShorterBell;
  // The replacement is three characters long and ends in a newline, so the next search starts at +
  // 3. Starting any earlier would find the newline just written and never finish.
  for (std::size_t at = spaced.find('\n'); at != std::string::npos; at = spaced.find('\n', at + 3)) {
    spaced.replace(at, 1, " \t\n");
  }
  const Json second = submit(first["archive"].dump(), "  " + spaced);
  EXPECT_EQ(second["outcome"], (Json{{"duplicate", true}, {"improvement", false}}));
  EXPECT_EQ(second["archive"]["stats"]["duplicates"], first["archive"]["stats"]["duplicates"].get<int>() + 1);
  // The repeated program leaves the entries exactly as they were, seals included.
  EXPECT_EQ(second["archive"]["entries"], first["archive"]["entries"]);
}

TEST(DiscoverCommands, ASubmissionIsRefusedOrNotKeptAsItsEvaluationSays) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  const std::string fresh = started_archive(kIdleBell, state);
  // The same cost as the reference in its cell: verified, and not kept.
  const std::string as_dear = fixtures::program("h q[0];\ncx q[0], q[1];\nz q[1];\nz q[1];\n", false, "2");
  const struct {
    const char* what;
    std::string source;
    bool verified;
  } cases[] = {{"one that does not read", "qubit q;\nhx q;\n", false}, {"one no cheaper", as_dear, true}};
  // The second program replaces the two x gates by two z gates, which also cancel, so it verifies
  // at cost 4. A tie does not displace the elite: an occupied cell is taken only by a cheaper
  // program.
  for (const auto& c : cases) {
    const Json view = Json::parse(discover_submit(state, spec, fresh, c.source, std::nullopt, "me", std::nullopt));
    const Json& outcome = view["outcome"];
    EXPECT_EQ(view_members(outcome), (std::vector<std::string>{"duplicate", "improvement", "evaluation"})) << c.what;
    EXPECT_EQ(outcome["duplicate"], false) << c.what;
    EXPECT_EQ(outcome["improvement"], false) << c.what;
    EXPECT_EQ(outcome["evaluation"]["verified"], c.verified) << c.what;
    EXPECT_EQ(outcome["evaluation"].contains("failure"), !c.verified) << c.what;
    EXPECT_EQ(view["archive"]["entries"].size(), 1u) << c.what;
    // One evaluation for the reference and one for this source, counted even when the source does
    // not read.
    EXPECT_EQ(view["archive"]["stats"]["evaluations"], 2) << c.what;
  }
}

TEST(DiscoverCommands, AnArchiveOfAnotherSpecificationChangesNothing) {
  const Velmora state = discover_state();
  fixtures::Setting renamed = kIdleBell;
  renamed.extra["name"] = "renamed";
  // This archive is whole and sealed by the same key, so the specification's digest is the only
  // ground for refusing it.
  const std::string other = started_archive(renamed, state);
  const std::string refusal =
      error_json("this archive was built for another specification (or this one changed); start a new one");
  const std::string spec = spec_of(kIdleBell);
  EXPECT_EQ(discover_submit(state, spec, other, kShorterBell, std::nullopt, "me", std::nullopt), refusal);
  EXPECT_EQ(discover_novelty(state, spec, other, "e0"), refusal);
  EXPECT_EQ(discover_search(spec, other, 1, 5, state.key), refusal);
}

TEST(DiscoverCommands, NoveltyAssessesAKeptEntryAndNamesAnUnknownOne) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  const std::string archive = started_archive(kIdleBell, state);
  const Json assessment = Json::parse(discover_novelty(state, spec, archive, "e0"));
  EXPECT_FALSE(assessment.contains("error")) << assessment.dump();
  EXPECT_EQ(assessment["entry"], "e0");
  EXPECT_EQ(assessment["inputs"], Json::object());
  // The archive is taken up without fault here, so the message comes from the assessment itself
  // and reaches the answer unchanged.
  EXPECT_EQ(discover_novelty(state, spec, archive, "e9"), R"({"error":"e9: no such entry"})");
}

TEST(DiscoverCommands, SearchAnswersTheViewWithTheEntriesItKept) {
  const Velmora state = discover_state();
  const std::string spec = spec_of(kIdleBell);
  const std::string archive = started_archive(kIdleBell, state);
  const Json before = Json::parse(archive);

  // No evaluation: nothing is added; only the time spent moves on.
  const Json idle = Json::parse(discover_search(spec, archive, 7, 0, state.key));
  ASSERT_EQ(view_members(idle), (std::vector<std::string>{"archive", "summary", "kept"})) << idle.dump();
  EXPECT_EQ(idle["kept"], Json::array());
  Json unchanged = idle["archive"];
  EXPECT_GE(unchanged["stats"]["seconds"].get<double>(), 0.0);
  // Time spent differs from run to run, and the whole seal covers it, so the seconds are set equal
  // and both seals removed before the rest is compared member by member.
  unchanged["stats"]["seconds"] = before["stats"]["seconds"];
  // The seal over the whole archive is made anew over the time moved on.
  Json unsealed = before;
  unchanged.erase("seal");
  unsealed.erase("seal");
  EXPECT_EQ(unchanged, unsealed);

  const Json searched = Json::parse(discover_search(spec, archive, 7, 30, state.key));
  const Json& entries = searched["archive"]["entries"];
  std::vector<std::string> added;
  // Starts at 1 because entry 0 is the reference, which the search neither proposed nor kept.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    added.push_back(entries[i]["id"].get<std::string>());
    EXPECT_EQ(entries[i]["proposer"], "mutate");
    expect_sealed_by(entries[i], state);
  }
  // "kept" must list exactly the ids added, in the order in which they entered the archive.
  EXPECT_EQ(searched["kept"], Json(added));
  // The 30 asked for and the reference's own.
  EXPECT_EQ(searched["archive"]["stats"]["evaluations"], 31);

  // One past the limit is refused outright, not cut down to 1,000,000.
  EXPECT_EQ(discover_search(spec, archive, 7, 1'000'001, state.key),
            error_json("a search makes at most 1000000 evaluations, and this one asks for 1000001"));
}

// The five rows run their bodies: a specification that does not read is
// answered with its own failure by each, none with the least form.
TEST(DiscoverCommands, EveryDiscoveryRowRunsItsBody) {
  const Velmora state = discover_state();
  // "{}" reads as JSON but is no specification, so each row should give this message from the
  // judge. Taking it from evaluator() keeps the test independent of the wording.
  const std::string failure = error_json(evaluator("{}").error().message);
  const struct {
    const char* command;
    const char* arguments;
  } cases[] = {
      {"discover_start", R"({"spec":"{}"})"},
      {"discover_evaluate", R"({"spec":"{}","source":""})"},
      {"discover_novelty", R"({"spec":"{}","archive":"{}","id":"e0"})"},
      {"discover_submit", R"({"spec":"{}","archive":"{}","source":"","parent":null,"proposer":"me"})"},
      {"discover_search", R"({"spec":"{}","archive":"{}","seed":1,"evaluations":1})"},
  };
  // Some rows also pass an archive of "{}", which would be refused itself; the specification's
  // message shows that it is read before the archive.
  for (const auto& c : cases) {
    EXPECT_EQ(call_through_shell(command_table(), state, c.command, c.arguments).answer, failure) << c.command;
  }
}

// The search runs as a background body with its own copy of the key, and
// stops between two candidates once `cancel` reaches it.
TEST(DiscoverCommands, TheSearchRowSealsWithThePersonsKeyAndCanBeCancelled) {
  const Velmora state = discover_state();
  Json arguments = {{"spec", spec_of(kIdleBell)}, {"archive", started_archive(kIdleBell, state)}, {"seed", 3}, {"evaluations", 5}};
  const auto through_shell = call_through_shell(command_table(), state, "discover_search", arguments.dump());
  // The answer is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(through_shell.answer);
  const Json view = Json::parse(*through_shell.answer);
  ASSERT_TRUE(view.contains("kept")) << view.dump();
  for (std::size_t i = 1; i < view["archive"]["entries"].size(); ++i) expect_sealed_by(view["archive"]["entries"][i], state);

  // The largest number a search accepts, so the call passes the limit and has enough work left for
  // a cancel to interrupt.
  arguments["evaluations"] = 1'000'000;
  BlockingPool pool;
  AwaitedCall call;
  // The last argument hands the body to the pool, so this thread is free to call cancel while the
  // search runs.
  call_command(command_table(), state, "discover_search", arguments.dump(), call.reply(),
               [&](std::function<void()> task) { pool.submit(std::move(task)); });
  // Cancel is sent again every millisecond until the answer arrives, so the test does not depend
  // on the moment at which the pool starts the body.
  while (!call.answered()) {
    cancel(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A cancelled search answers this error alone; entries found before the stop are not returned,
  // and the caller still has the archive it sent.
  EXPECT_EQ(call.wait().answer, R"({"error":"cancelled"})");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
