/*
 * Tests the path from a JSON value to a code, the "code" operation with its certificates, and
 * decoding. Most tests are tables of request and expected answer, with refusal messages compared
 * in full. Where the order of members matters, the keys are collected in a list and compared with
 * the expected list. Certificates are tested by taking a real one for surface:3, changing one
 * thing and handing it back. Decoding goes mostly through the public request reader, so defaults
 * and notes are covered too; matching_correction is also called directly on small handmade codes.
 */
#include "engine/qec/code.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/qec/qec.hpp"
#include "engine/qec/request.hpp"
#include "hash.hpp"
#include "zuverur_ldpc/zuverur_distance.hpp"
#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace kiv_zuverur::engine::qec {
namespace {

Json parsed(const char* text) { return Json::parse(text); }

// The code a value names; a refusal fails the test.
Code named(const Json& value) {
  Result<Code> read = read_code(value);
  if (!read) ADD_FAILURE() << value.dump() << ": " << read.error().message;
  // ADD_FAILURE does not end the test, so an empty Code is returned instead of reading the value
  // of a refusal.
  return read ? std::move(read).value() : Code{};
}

TEST(QecReadCode, NamesAndDescriptionsReadAsTheirCodes) {
  struct Case {
    const char* value;  // JSON text
    const char* name;
    const char* family;
    std::uint64_t nominal_distance;
    std::size_t n;
  };
  const Case cases[] = {
      {R"(" Surface:5 ")", "surface:5", "surface", 5, 25},
      {R"("SURFACE:+5")", "surface:5", "surface", 5, 25},
      {"\"\\u3000surface:3\\n\"", "surface:3", "surface", 3, 9},
      {R"("surface:15")", "surface:15", "surface", 15, 225},
      {R"("toric:2")", "toric:2", "toric", 2, 8},
      {R"("toric:12")", "toric:12", "toric", 12, 288},
      {R"(" GROSS ")", "bb:144", "bb", 12, 144},
      {R"("gross")", "bb:144", "bb", 12, 144},
      {R"("bb:72")", "bb:72", "bb", 6, 72},
      {R"("steane")", "steane", "steane", 3, 7},
      {R"("steane:9")", "steane", "steane", 3, 7},
      {R"("colour:5")", "color:5", "color", 5, 19},
      {R"("color:3")", "color:3", "color", 3, 7},
      {R"({"family": "surface", "distance": 5, "size": 7})", "surface:5", "surface", 5, 25},
      // A whole number in any spelling.
      {R"({"family": "surface", "distance": 5.0})", "surface:5", "surface", 5, 25},
      {R"({"family": "toric", "size": 3e0})", "toric:3", "toric", 3, 18},
      {R"({"family": "Toric", "n": 3})", "toric:3", "toric", 3, 18},
      {R"({"family": "bb", "size": 90})", "bb:90", "bb", 10, 90},
      {R"({"family": "steane"})", "steane", "steane", 3, 7},
  };
  for (const Case& c : cases) {
    const Result<Code> read = read_code(parsed(c.value));
    // An assertion rather than an expectation, because the lines below read the code and a refusal
    // holds none.
    ASSERT_TRUE(read.ok()) << c.value << ": " << read.error().message;
    EXPECT_EQ(read->name, c.name) << c.value;
    EXPECT_EQ(read->family, c.family) << c.value;
    EXPECT_EQ(read->nominal_distance, c.nominal_distance) << c.value;
    EXPECT_EQ(read->css.n, c.n) << c.value;
  }
}

TEST(QecReadCode, RefusalsNameTheFault) {
  struct Case {
    const char* value;  // JSON text
    const char* message;
  };
  // These strings are shared by several cases, which keep pointers from c_str(), so they have to
  // live as long as the table.
  const std::string neither =
      R"(give "code": a name like "surface:5", "toric:4", "steane", "color:7", "bb:144" or "gross" [J009])";
  const std::string no_family = R"(a code is a name like "surface:5" or {"family", "distance" | "size" | "n"} [J009])";
  const std::string families = ": the families are surface, toric, steane, color, bb [J009]";
  // The two long sizes lie on either side of the 64-bit limit: 18446744073709551615 is read and
  // then refused by the distance range, one more cannot be read at all. A description's family is
  // not trimmed as a name is, so " surface" fails. A null "distance" counts as given and does not
  // fall back to "size". A size of the wrong type is reported before an unknown family, and even
  // for the Steane code, which needs none.
  const Case cases[] = {
      {R"("surface:4")", "surface:4: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
      {R"("surface:17")", "surface:17: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
      {R"("surface:1")", "surface:1: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
      {R"("toric:1")", "toric:1: the toric code takes a size from 2 to 12 [J009]"},
      {R"("toric:13")", "toric:13: the toric code takes a size from 2 to 12 [J009]"},
      {R"("colour:4")", "color:4: the triangular colour code takes an odd distance from 3 to 15 [J009]"},
      {R"("bb:100")", "bb:100: the bivariate-bicycle presets are 72, 90, 108, 144 and 288 [J009]"},
      {R"("surface")", R"(surface needs its distance, as "surface:N" [J009])"},
      {R"("colour")", R"(colour needs its distance, as "colour:N" [J009])"},
      {R"("toric")", R"(toric needs its size, as "toric:N" [J009])"},
      {R"("bb")", R"(bb needs its size (72, 90, 108, 144 or 288), as "bb:N" [J009])"},
      {R"({"family": "bb"})", R"(bb needs its size (72, 90, 108, 144 or 288), as "bb:N" [J009])"},
      {R"("surface:")", "code surface:: the size after ':' is a whole number [J009]"},
      {R"(" Surface:X ")", "code surface:x: the size after ':' is a whole number [J009]"},
      {R"("bb:144:2")", "code bb:144:2: the size after ':' is a whole number [J009]"},
      {R"("surface:+")", "code surface:+: the size after ':' is a whole number [J009]"},
      {R"("surface:++5")", "code surface:++5: the size after ':' is a whole number [J009]"},
      {R"("surface:-5")", "code surface:-5: the size after ':' is a whole number [J009]"},
      {R"("surface: 5")", "code surface: 5: the size after ':' is a whole number [J009]"},
      {R"("surface:18446744073709551616")",
       "code surface:18446744073709551616: the size after ':' is a whole number [J009]"},
      {R"("surface:18446744073709551615")",
       "surface:18446744073709551615: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
      {R"("gross:1")", "code family gross: the families are surface, toric, steane, color, bb [J009]"},
      {R"({"family": "gross"})", "code family gross: the families are surface, toric, steane, color, bb [J009]"},
      {R"({"family": " surface", "distance": 5})",
       "code family  surface: the families are surface, toric, steane, color, bb [J009]"},
      {R"({"family": "surface:5"})",
       "code family surface:5: the families are surface, toric, steane, color, bb [J009]"},
      {R"({"family": "surface", "distance": "5"})", "a code's size is a whole number [J009]"},
      {R"({"family": "surface", "distance": -5})", "a code's size is a whole number [J009]"},
      {R"({"family": "surface", "distance": null, "size": 5})", "a code's size is a whole number [J009]"},
      {R"({"family": "nope", "size": "x"})", "a code's size is a whole number [J009]"},
      {R"({"family": "STEANE", "size": "ignored"})", "a code's size is a whole number [J009]"},
      {R"({"distance": 5})", no_family.c_str()},
      {R"({"family": 5})", no_family.c_str()},
      {"42", neither.c_str()},
      {"null", neither.c_str()},
      {"true", neither.c_str()},
      {R"(["surface:5"])", neither.c_str()},
  };
  for (const Case& c : cases) {
    const Result<Code> read = read_code(parsed(c.value));
    ASSERT_FALSE(read.ok()) << c.value;
    // Comparing the whole text also fixes the J009 tag at its end.
    EXPECT_EQ(read.error().message, c.message) << c.value;
  }
  // A family word from outside is quoted in full while short, as an excerpt
  // past 80 characters.
  const std::string long_word(200, 'q');
  // The ":3" gives the name a readable size, so the family is what gets refused, and the 200
  // characters counted are those of the word alone.
  const Result<Code> long_family = read_code(Json(long_word + ":3"));
  ASSERT_FALSE(long_family.ok());
  EXPECT_EQ(long_family.error().message, "code family " + std::string(80, 'q') + "\u2026 (200 characters)" + families);
}

TEST(QecReadCode, DecodersFollowHowManyChecksHoldAQubit) {
  struct Case {
    const char* name;
    std::vector<std::string_view> decoders;
  };
  // In the colour and bicycle codes some qubit lies in three or more checks, which rules out both
  // graph decoders. "relay_bp" and "search" are admitted by every code and stand last.
  const Case cases[] = {
      {"surface:5", {"matching", "union_find", "relay_bp", "search"}},
      {"toric:3", {"matching", "union_find", "relay_bp", "search"}},
      {"steane", {"color", "relay_bp", "search"}},
      {"color:7", {"color", "relay_bp", "search"}},
      {"bb:72", {"relay_bp", "search"}},
      {"gross", {"relay_bp", "search"}},
  };
  for (const Case& c : cases) EXPECT_EQ(named(Json(c.name)).decoders(), c.decoders) << c.name;

  // A code of two checks without a colour code stays matchable; a third
  // check on one qubit makes it not.
  Code two;
  // Both qubits lie in exactly two checks, the most a graph edge can join.
  two.css = zuverur_qec::CssCode::from_families("two", 2, {{0, 1}, {0, 1}}, {});
  EXPECT_EQ(two.decoders(), (std::vector<std::string_view>{"matching", "union_find", "relay_bp", "search"}));
  Code three = two;
  // The added check {0} puts qubit 0 into three checks; one such qubit is enough to lose both
  // graph decoders.
  three.css = zuverur_qec::CssCode::from_families("three", 2, {{0, 1}, {0, 1}, {0}}, {});
  EXPECT_EQ(three.decoders(), (std::vector<std::string_view>{"relay_bp", "search"}));
  Code empty;
  // No qubit breaks the rule when there are none, so a default Code lists the graph decoders.
  EXPECT_EQ(empty.decoders(), (std::vector<std::string_view>{"matching", "union_find", "relay_bp", "search"}));
}

TEST(QecReadCode, BivariateBicyclePresets) {
  struct Case {
    std::uint64_t size;
    std::uint32_t l;
    std::uint32_t m;
    std::size_t k;
    std::uint64_t distance;
  };
  // Each row satisfies size = 2 * l * m, for instance 108 = 2 * 9 * 6. The last two numbers are k
  // and the nominal distance.
  const Case cases[] = {
      {72, 6, 6, 12, 6}, {90, 15, 3, 8, 10}, {108, 9, 6, 8, 10}, {144, 12, 6, 12, 12}, {288, 12, 12, 12, 18},
  };
  for (const Case& c : cases) {
    const Code code = named(Json("bb:" + std::to_string(c.size)));
    EXPECT_EQ(code.css.n, c.size);
    EXPECT_EQ(code.css.k, c.k) << c.size;
    EXPECT_EQ(code.css.name, "bb:[[" + std::to_string(c.size) + "," + std::to_string(c.k) + "]]");
    EXPECT_EQ(code.nominal_distance, c.distance);
    EXPECT_EQ(code.layout["kind"], "bicycle");
    EXPECT_EQ(code.layout["l"], c.l) << c.size;
    EXPECT_EQ(code.layout["m"], c.m) << c.size;
    EXPECT_EQ(code.symmetries, zuverur_distance::bb_translations(c.l, c.m));
    // There is one check per lattice cell, half as many as qubits: 36 checks for the code of 72.
    EXPECT_EQ(code.css.checks.size(), std::size_t{c.l} * c.m);
    EXPECT_FALSE(code.color.has_value());
  }
  // Checks are the Z-type rows, stabs the X-type rows, each sorted.
  const zuverur_ldpc::BbCode gross{12, 6, 3, 1, 2, 3, 1, 2};
  const Code code = named(Json("gross"));
  // The expected rows are passed through from_families too, so both sides are put into the same
  // order; the name and the other family play no part in the comparison.
  EXPECT_EQ(code.css.checks, zuverur_qec::CssCode::from_families("", 144, gross.hz(), {}).checks);
  EXPECT_EQ(code.css.stabs, zuverur_qec::CssCode::from_families("", 144, {}, gross.hx()).stabs);
  // Left and right qubits, checks from x = 14 and stabs from x = 21.
  EXPECT_EQ(code.layout["qubits"][0], Json::array({0.0, 0.0}));
  // Qubits 0 to 71 form the left block and 72 is the first of the right one. With m = 6 columns
  // the left block ends at x = 5, and the right one starts at 7.
  EXPECT_EQ(code.layout["qubits"][72], Json::array({7.0, 0.0}));
  // 143 is number 71 of the right block, and 71 = 11 * 6 + 5, so it sits in row 11 and column 5: x
  // = 7 + 5, y = 11.
  EXPECT_EQ(code.layout["qubits"][143], Json::array({12.0, 11.0}));
  EXPECT_EQ(code.layout["checks"][0], Json::array({14.0, 0.5}));
  // 7 = 1 * 6 + 1 means row 1 and column 1, so x = 21 + 1. Checks and stabs are drawn half a row
  // below the qubits.
  EXPECT_EQ(code.layout["stabs"][7], Json::array({22.0, 1.5}));
}

TEST(QecReadCode, ColourCodesKeepTheirLattice) {
  const Code steane = named(Json("steane"));
  ASSERT_TRUE(steane.color.has_value());
  EXPECT_EQ(steane.css.name, "color:666:d3");
  EXPECT_EQ(steane.css.checks, steane.color->css.checks);
  // The triangular colour code uses the same plaquettes for both families.
  EXPECT_EQ(steane.css.stabs, steane.css.checks);
  EXPECT_EQ(steane.layout["kind"], "triangle");
  // One colour per plaquette, in the order of the checks.
  EXPECT_EQ(steane.layout["colors"].size(), steane.css.checks.size());
  const Code five = named(Json("colour:5"));
  EXPECT_EQ(five.css.name, "color:666:d5");
  // Without symmetries the distance search has to start from every qubit of a colour code.
  EXPECT_TRUE(five.symmetries.empty());
}

TEST(QecCodeOperation, SurfaceThreeIsStatedAndCertified) {
  const Result<Json> answer = code(parsed(R"({"code": "surface:3"})"));
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  std::vector<std::string> members;
  for (const auto& [key, value] : answer->items()) members.push_back(key);
  // The JSON type keeps insertion order, so this comparison fixes the order of the members as well
  // as their names.
  EXPECT_EQ(members, (std::vector<std::string>{"ok", "code", "certificate"}));
  EXPECT_EQ((*answer)["ok"], true);

  const Json& object = (*answer)["code"];
  std::vector<std::string> code_members;
  for (const auto& [key, value] : object.items()) code_members.push_back(key);
  EXPECT_EQ(code_members, (std::vector<std::string>{"name", "family", "n", "k", "nominal_distance", "checks", "stabs",
                                                    "sectors", "families_hash", "layout", "decoders"}));
  EXPECT_EQ(object["name"], "surface:3");
  EXPECT_EQ(object["n"], 9);
  EXPECT_EQ(object["k"], 1);
  EXPECT_EQ(object["nominal_distance"], 3);
  EXPECT_EQ(object["decoders"], Json::array({"matching", "union_find", "relay_bp", "search"}));
  EXPECT_EQ(object["sectors"], "checks are Z-type and see X errors; stabs are X-type and see Z errors");
  const zuverur_qec::CssCode surface = zuverur_qec::CssCode::surface(3);
  EXPECT_EQ(object["checks"], Json(surface.checks));
  EXPECT_EQ(object["families_hash"], hash::hex(hash::blake3(zuverur_distance::families_bytes(surface))));

  const Json& certificate = (*answer)["certificate"];
  EXPECT_EQ(certificate["format"], "kiv.zuverur.distance/1");
  EXPECT_EQ(certificate["code"], "surface:d3");
  // Both sides hash the same two families, so a reader can match a certificate to the code it
  // stands beside.
  EXPECT_EQ(certificate["families"], object["families_hash"]);
  EXPECT_EQ(certificate["distance"], 3);
  // The request names no bound, and the search went up to 3, the nominal distance of this code.
  EXPECT_EQ(certificate["bound"], 3);
  EXPECT_EQ(certificate["symmetries"], 0);
  // With no symmetry to join them, each of the 9 qubits is an orbit of its own.
  EXPECT_EQ(certificate["orbits"], 9);
  EXPECT_EQ(certificate["x"]["witness"].size(), 3u);
  // The correctable weight is (3 - 1) / 2 = 1, rounded down.
  EXPECT_EQ(certificate["reading"],
            "Every logical operator has weight at least 3, in both sectors, by exhausting every support lighter than "
            "that; the witnesses have weight 3. Every error of weight up to 1 is correctable by a minimum-weight "
            "decoder.");
}

TEST(QecCodeOperation, CertifyAndBoundAreRead) {
  const Result<Json> quiet = code(parsed(R"({"code": "surface:3", "certify": false})"));
  ASSERT_TRUE(quiet.ok());
  // Just "ok" and "code": without a certificate wanted or handed in, no search runs.
  EXPECT_EQ(quiet->size(), 2u);
  EXPECT_FALSE(quiet->contains("certificate"));
  // A certify that is not true or false counts as true, and is said.
  const Result<Json> loud = code(parsed(R"({"code": "surface:3", "certify": "no", "bound": null})"));
  ASSERT_TRUE(loud.ok());
  // A null bound acts like an absent one, and no note is made of it: the only note in this answer
  // is about certify.
  EXPECT_EQ((*loud)["certificate"]["bound"], 3);
  EXPECT_EQ((*loud)["notes"], parsed(R"(["certify \"no\" is not true or false: true used"])"));
  EXPECT_FALSE(quiet->contains("notes"));
  // A whole bound in any spelling is that bound.
  const Result<Json> spelt = code(parsed(R"({"code": "surface:3", "bound": 2.0})"));
  ASSERT_TRUE(spelt.ok()) << spelt.error().message;
  EXPECT_EQ((*spelt)["certificate"]["bound"], 2);

  // A bound below the distance is no refusal. The search ends without a witness, so the distances
  // are null, and what was proved is stated instead: no logical is lighter than 2 + 1 = 3.
  const Result<Json> short_bound = code(parsed(R"({"code": "surface:3", "bound": 2})"));
  ASSERT_TRUE(short_bound.ok());
  const Json& unsettled = (*short_bound)["certificate"];
  EXPECT_TRUE(unsettled["distance"].is_null());
  for (const char* sector : {"x", "z"}) {
    EXPECT_TRUE(unsettled[sector]["distance"].is_null()) << sector;
    EXPECT_EQ(unsettled[sector]["no_logical_below"], 3) << sector;
    EXPECT_EQ(unsettled[sector]["witness"], Json::array()) << sector;
  }
  EXPECT_EQ(unsettled["reading"],
            "No logical lighter than 3 exists in either sector; the search stopped at weight 2, so the distance is not "
            "settled.");

  const std::string bad_bound = "\"bound\" is the heaviest support to search, 1 to 24 [J009]";
  // 0 and 25 are the first values outside the range on either side. "2.5e1" is a whole number in
  // another spelling, 25, so it fails by its size and not by its form; "2.5" fails by its form.
  for (const char* bound : {"0", "25", "-1", "2.5", "2.5e1", "\"3\"", "true", "[]"}) {
    const Result<Json> refused =
        code(parsed((std::string(R"({"code": "surface:3", "bound": )") + bound + "}").c_str()));
    ASSERT_FALSE(refused.ok()) << bound;
    EXPECT_EQ(refused.error().message, bad_bound) << bound;
  }
  // Read even when nothing is certified; a bad code is answered first.
  const Result<Json> quiet_bad = code(parsed(R"({"code": "surface:3", "certify": false, "bound": 0})"));
  ASSERT_FALSE(quiet_bad.ok());
  EXPECT_EQ(quiet_bad.error().message, bad_bound);
  // Code and bound are both bad, and the message is about the code.
  const Result<Json> both = code(parsed(R"({"code": "surface:4", "bound": 0})"));
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error().message, "surface:4: the rotated surface code takes an odd distance from 3 to 15 [J009]");

  // Arguments that are no object are answered like an object without "code". Naming the code
  // directly, as the bare string "surface:3", is not accepted here.
  for (const char* args : {R"({"certify": false})", R"("surface:3")", "null", R"(["surface:3"])"}) {
    const Result<Json> refused = code(parsed(args));
    ASSERT_FALSE(refused.ok()) << args;
    EXPECT_EQ(refused.error().message, R"(give "code": a name like "surface:5" [J009])") << args;
  }
}

TEST(QecCodeOperation, CertificatesOfColourAndBicycleCodes) {
  const Result<Json> steane = code(parsed(R"({"code": "steane"})"));
  ASSERT_TRUE(steane.ok());
  const Json& object = (*steane)["code"];
  // Members keep their order, so the one before the end is the last added: "colors" follows
  // everything that all codes have.
  EXPECT_EQ(std::prev(object.end()).key(), "colors");
  EXPECT_EQ(object["colors"], object["layout"]["colors"]);
  EXPECT_EQ((*steane)["certificate"]["code"], "color:666:d3");
  EXPECT_EQ((*steane)["certificate"]["distance"], 3);

  const Result<Json> bb = code(parsed(R"({"code": "bb:72"})"));
  ASSERT_TRUE(bb.ok());
  const Json& certificate = (*bb)["certificate"];
  EXPECT_EQ(certificate["code"], "bb:[[72,12]]");
  EXPECT_EQ(certificate["distance"], 6);
  EXPECT_EQ(certificate["symmetries"], 2);
  // The translations join the 72 qubits into two blocks of 36, so the search starts from two
  // qubits instead of 72.
  EXPECT_EQ(certificate["orbits"], 2);
  EXPECT_FALSE((*bb)["code"].contains("colors"));
}

// The certificate of surface:3 as the operation answers it.
Json surface_three_certificate() {
  const Result<Json> answer = code(parsed(R"({"code": "surface:3"})"));
  if (!answer) ADD_FAILURE() << answer.error().message;
  return answer ? (*answer)["certificate"] : Json();
}

// The check object of a certificate handed back with surface:3.
Json checked(const Json& certificate) {
  Json args = Json::object();
  args["code"] = "surface:3";
  // The certificate is still expected in the answer below, because handing one in makes the search
  // run even with certify false.
  args["certify"] = false;
  args["certificate"] = certificate;
  const Result<Json> answer = code(args);
  if (!answer) ADD_FAILURE() << answer.error().message;
  if (answer && !answer->contains("certificate")) ADD_FAILURE() << "a check without the certificate";
  return answer ? (*answer)["check"] : Json();
}

TEST(QecCodeOperation, CertificateHandedBackIsChecked) {
  const Json original = surface_three_certificate();
  // A check gives one of three reasons. A bad witness is the one reported even though the changed
  // document also fails to match the search.
  const char* const node_for_node =
      "each witness is a logical of its stated weight, and the search, run again, gives the certificate node for "
      "node";
  const char* const not_reproduced = "the search, run again, does not give this certificate";
  const char* const bad_witness = "a witness is not a logical of its stated weight";

  struct Case {
    const char* what;
    Json certificate;
    bool witnesses;
    bool reproduced;
    const char* why;
  };
  std::vector<Case> cases;
  cases.push_back({"as received", original, true, true, node_for_node});
  Json reordered = Json::object();
  // Filling the copy from the back reverses the members. The certificate must still verify, since
  // objects are compared without regard to order.
  for (auto it = original.rbegin(); it != original.rend(); ++it) reordered[it.key()] = it.value();
  cases.push_back({"members reordered", reordered, true, true, node_for_node});

  Json nodes = original;
  // A count of search nodes has no bearing on the witnesses, so they still hold and the comparison
  // alone finds the change.
  nodes["z"]["nodes"] = nodes["z"]["nodes"].get<std::uint64_t>() + 1;
  cases.push_back({"one nodes count changed", nodes, true, false, not_reproduced});
  Json as_double = original;
  // 3.0 equals 3 as a number but is of another JSON kind, and that is enough for the documents to
  // differ.
  as_double["distance"] = 3.0;
  cases.push_back({"distance written as a double", as_double, true, false, not_reproduced});

  Json beyond = original;
  // The code has 9 qubits, numbered 0 to 8, so 9 is the first index outside it.
  beyond["x"]["witness"][0] = 9;
  cases.push_back({"a witness index at n", beyond, false, false, bad_witness});
  Json empty_witness = original;
  // The sector still states distance 3, and an empty list cannot support that.
  empty_witness["x"]["witness"] = Json::array();
  cases.push_back({"empty witness with a distance", empty_witness, false, false, bad_witness});
  Json missing = original;
  missing["z"].erase("witness");
  // With the distance null and no witness listed, the sector claims nothing, so there is nothing
  // false in it. The certificate fails by not matching the search.
  missing["z"]["distance"] = nullptr;
  cases.push_back({"no witness and no distance", missing, true, false, not_reproduced});
  Json not_object = original;
  not_object["z"] = "z";
  cases.push_back({"a sector that is no object", not_object, true, false, not_reproduced});

  // A qubit listed twice counts twice against the weight but cancels out.
  std::size_t outside = 0;
  while (std::find(original["x"]["witness"].begin(), original["x"]["witness"].end(), Json(outside)) !=
         original["x"]["witness"].end()) {
    ++outside;
  }
  Json twice = original;
  twice["x"]["witness"].push_back(outside);
  twice["x"]["witness"].push_back(outside);
  // The list now has 3 + 2 = 5 entries, so 5 is the weight it has to state. The added pair cancels
  // in the support, which leaves the original logical, and the witness holds.
  twice["x"]["distance"] = 5;
  cases.push_back({"a qubit listed twice, counted twice", twice, true, false, not_reproduced});
  Json twice_short = twice;
  // The same five entries with the old distance: the support is still a logical, but the stated 3
  // no longer equals the count of 5.
  twice_short["x"]["distance"] = 3;
  cases.push_back({"a qubit listed twice, counted once", twice_short, false, false, bad_witness});
  Json skipped = original;
  // Neither the string "4" nor -1 can be an index, so the list still counts 3 and the witness
  // holds; the comparison with the search sees the difference.
  skipped["x"]["witness"].push_back("4");
  skipped["x"]["witness"].push_back(-1);
  cases.push_back({"elements that are no index are skipped", skipped, true, false, not_reproduced});

  // A stabilizer-equivalent support is no logical; one that violates a check
  // is none either.
  Json stabilizer = original;
  stabilizer["x"]["witness"] = Json(zuverur_qec::CssCode::surface(3).stabs[0]);
  // The stated distance is the stab's own size, so the weight is right and the witness can fail
  // for one reason only: it lies in the span of the stabs.
  stabilizer["x"]["distance"] = stabilizer["x"]["witness"].size();
  cases.push_back({"a stab as the witness", stabilizer, false, false, bad_witness});
  Json violating = original;
  violating["z"]["witness"] = Json::array({4});
  // Weight 1 is correct for a single qubit as well, so what fails is that the qubit alone does not
  // commute with the other family.
  violating["z"]["distance"] = 1;
  cases.push_back({"a lone qubit as the witness", violating, false, false, bad_witness});

  // A value without sectors states no witness, so "witnesses" is true here too. It does not mean
  // that a witness was found.
  cases.push_back({"null", Json(nullptr), true, false, not_reproduced});
  cases.push_back({"a string", Json("certificate"), true, false, not_reproduced});

  for (const Case& c : cases) {
    const Json check = checked(c.certificate);
    std::vector<std::string> members;
    for (const auto& [key, value] : check.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"verified", "witnesses", "search_reproduced", "why"})) << c.what;
    // Verified needs both halves: sound witnesses, and a search that gives the same document.
    EXPECT_EQ(check["verified"], c.witnesses && c.reproduced) << c.what;
    EXPECT_EQ(check["witnesses"], c.witnesses) << c.what;
    EXPECT_EQ(check["search_reproduced"], c.reproduced) << c.what;
    EXPECT_EQ(check["why"], c.why) << c.what;
  }
}

TEST(QecCodeOperation, CheckStandsBeforeTheCertificate) {
  // A null "certificate" is present and therefore counts as handed in: it is checked and fails,
  // and does not act like an absent member.
  Json args = parsed(R"({"code": "surface:3", "certify": false, "certificate": null})");
  const Result<Json> answer = code(args);
  ASSERT_TRUE(answer.ok());
  std::vector<std::string> members;
  for (const auto& [key, value] : answer->items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"ok", "code", "check", "certificate"}));
  // What comes back is the certificate just computed, not the null that was handed in.
  EXPECT_EQ((*answer)["certificate"], surface_three_certificate());
}

// The answer to decoding `request` on the code named `name`, as a decode
// request reads it.
Result<Json> decode_on(const char* name, Json request) {
  // The request is taken by value, so the code is added to a copy and the caller's request can be
  // used again.
  request["code"] = name;
  return decode(request);
}

// The answer to decoding `request` on the code named `name`; a refusal
// fails the test.
Json decoded_on(const char* name, const Json& request) {
  const Result<Json> answer = decode_on(name, request);
  if (!answer) ADD_FAILURE() << name << " " << request.dump() << ": " << answer.error().message;
  return answer ? *answer : Json();
}

TEST(QecDecodeCode, RefusalsNameTheFault) {
  struct Case {
    const char* code;
    const char* request;
    const char* message;
  };
  // The limits come from the code: the Steane code has 7 qubits and surface:3 has 4 checks, so 7
  // and 4 are the first indices refused. A null "error" or "syndrome" counts as absent. With
  // max_weight 0 only the empty error could be found, and it violates no check, so syndrome [0]
  // cannot be explained.
  const Case cases[] = {
      {"surface:3", R"({})", R"(give "syndrome" (the violated checks) or "error" (the flipped qubits) [J009])"},
      {"surface:3", R"({"error": null, "syndrome": null})",
       R"(give "syndrome" (the violated checks) or "error" (the flipped qubits) [J009])"},
      {"surface:3", R"({"error": [1], "syndrome": [0]})", R"(give "syndrome" or "error", not both [J009])"},
      {"steane", R"({"error": [7]})", R"("error": 7 is not below 7 [J009])"},
      {"surface:3", R"({"syndrome": [4]})", R"("syndrome": 4 is not below 4 [J009])"},
      {"surface:3", R"({"error": [-1]})", R"("error" holds whole numbers [J009])"},
      {"surface:3", R"({"error": [1.5]})", R"("error" holds whole numbers [J009])"},
      {"surface:3", R"({"error": [3.5e0]})", R"("error" holds whole numbers [J009])"},
      {"surface:3", R"({"error": 3})", R"("error" is a list of indices [J009])"},
      {"surface:3", R"({"syndrome": {"0": 1}})", R"("syndrome" is a list of indices [J009])"},
      // A bad error is named before the second input is looked at.
      {"surface:3", R"({"error": [9], "syndrome": [0]})", R"("error": 9 is not below 9 [J009])"},
      {"bb:72", R"({"decoder": "matching", "syndrome": []})",
       "decoder matching does not take bb:72: it takes relay_bp, search [J009]"},
      {"surface:3", R"({"decoder": "color", "syndrome": []})",
       "decoder color does not take surface:3: it takes matching, union_find, relay_bp, search [J009]"},
      {"surface:3", R"({"decoder": "search", "max_weight": 0, "syndrome": [0]})",
       R"(search: no error of weight at most 0 has this syndrome; give a larger "max_weight" (up to 8) [J009])"},
  };
  for (const Case& c : cases) {
    const Result<Json> answer = decode_on(c.code, parsed(c.request));
    ASSERT_FALSE(answer.ok()) << c.code << " " << c.request;
    EXPECT_EQ(answer.error().message, c.message) << c.code << " " << c.request;
  }
}

TEST(QecDecodeCode, MatchingCorrectsEverySingleFlipOfSurfaceThree) {
  // A code of distance 3 corrects any single flip, so all 9 qubits are tried one after another.
  for (std::size_t q = 0; q < 9; ++q) {
    Json request = Json::object();
    request["error"] = Json::array({q});
    const Json answer = decoded_on("surface:3", request);
    EXPECT_EQ(answer["decoder"], "matching");
    EXPECT_EQ(answer["explains"], true) << q << ": " << answer.dump();
    // The correction need not be the flipped qubit itself: a difference that is a product of
    // stabilizers is accepted.
    EXPECT_EQ(answer["residual"]["logical"], false) << q << ": " << answer.dump();
    EXPECT_EQ(answer["residual"]["reading"], "the residual is a product of stabilizers: the logical state is unharmed");
  }
}

TEST(QecDecodeCode, ALogicalOperatorAsTheErrorIsALogicalError) {
  const Code surface = named(Json("surface:3"));
  // Commutes with every check but lies outside the span of the stabs.
  const std::vector<zuverur_qec::Support> logical =
      zuverur_distance::logicals(surface.css.stabs, surface.css.checks, surface.css.n);
  ASSERT_FALSE(logical.empty());
  Json request = Json::object();
  request["error"] = logical.front();
  const Json answer = decoded_on("surface:3", request);
  // No check is violated, so the matcher has nothing to pair and corrects nothing. The empty
  // correction explains the empty syndrome, and the whole error is left as the residual.
  EXPECT_EQ(answer["syndrome"], Json::array());
  EXPECT_EQ(answer["correction"], Json::array());
  EXPECT_EQ(answer["explains"], true);
  EXPECT_EQ(answer["residual"]["qubits"], Json(logical.front()));
  EXPECT_EQ(answer["residual"]["logical"], true);
  EXPECT_EQ(answer["residual"]["reading"], "the residual is a logical operator: the decoder made a logical error");
}

TEST(QecDecodeCode, AnswerMembersAndCancelledRepeats) {
  // Qubit 0 flipped twice is not flipped at all, so the answer is that of an empty error. "error"
  // and "residual" are still present, because an error was given.
  const Json zero = decoded_on("surface:3", parsed(R"({"error": [0, 0]})"));
  std::vector<std::string> members;
  for (const auto& [key, value] : zero.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"decoder", "code", "syndrome", "correction", "weight", "explains",
                                               "detail", "error", "residual"}));
  EXPECT_EQ(zero["error"], Json::array());
  EXPECT_EQ(zero["weight"], 0);
  EXPECT_EQ(zero["detail"], parsed(R"({"edges": []})"));
  EXPECT_EQ(zero["residual"], parsed(R"({"qubits": [], "logical": false, "reading":
      "the residual is a product of stabilizers: the logical state is unharmed"})"));

  // A syndrome alone has no error and no residual; a check listed twice cancels.
  const Json given = decoded_on("surface:3", parsed(R"({"syndrome": [1, 1]})"));
  members.clear();
  for (const auto& [key, value] : given.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"decoder", "code", "syndrome", "correction", "weight", "explains",
                                               "detail"}));
  EXPECT_EQ(given["syndrome"], Json::array());
  EXPECT_EQ(given["correction"], Json::array());
  EXPECT_EQ(given["explains"], true);
}

TEST(QecDecodeCode, EachDecoderReportsItsDetail) {
  // Relay BP is the bicycle codes' own decoder.
  const Json relay = decoded_on("bb:72", parsed(R"({"error": [5]})"));
  EXPECT_EQ(relay["decoder"], "relay_bp");
  std::vector<std::string> members;
  for (const auto& [key, value] : relay["detail"].items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"converged", "legs", "iterations", "messages"}));
  // Relay BP may end without explaining the syndrome, so success on this single flip is something
  // to test and cannot be taken for granted.
  EXPECT_EQ(relay["explains"], true) << relay.dump();

  const Json colour = decoded_on("color:5", parsed(R"({"error": [4]})"));
  EXPECT_EQ(colour["decoder"], "color");
  EXPECT_EQ(colour["explains"], true);
  EXPECT_EQ(colour["residual"]["logical"], false);
  members.clear();
  for (const auto& [key, value] : colour["detail"].items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"lift", "searched", "matched"}));
  members.clear();
  for (const auto& [key, value] : colour["detail"]["matched"].items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"01", "02", "12"}));

  // The search bound is held at 8 whatever is asked; a wrong-typed bound is
  // the code's own (d - 1) / 2. Both are said.
  const Json wide = decoded_on("surface:3", parsed(R"({"decoder": "search", "max_weight": 20, "error": [4]})"));
  // The detail repeats the bound that ran, 8, and not the 20 that was asked.
  EXPECT_EQ(wide["detail"], parsed(R"({"max_weight": 8, "found": true})"));
  EXPECT_EQ(wide["correction"], parsed("[4]"));
  EXPECT_EQ(wide["notes"], parsed(R"(["max_weight 20 is past 8: 8 used"])"));
  const Json own = decoded_on("surface:5", parsed(R"({"decoder": "search", "max_weight": "9", "error": [0]})"));
  // For distance 5 the code's own bound is (5 - 1) / 2 = 2. The text "9" is not converted to a
  // number.
  EXPECT_EQ(own["detail"]["max_weight"], 2);
  EXPECT_EQ(own["notes"], parsed(R"(["max_weight \"9\" is not a number: 2 used"])"));

  const Json uf = decoded_on("toric:3", parsed(R"({"decoder": "union_find", "error": [2], "seed": 9})"));
  // Union-find reports no detail, but the member is there as an empty object.
  EXPECT_EQ(uf["detail"], Json::object());
  EXPECT_EQ(uf["residual"]["logical"], false);
  // A member one decoder alone reads is passed over beside another, and said.
  EXPECT_EQ(uf["notes"], parsed(R"(["seed: only the relay_bp decoder reads it; passed over"])"));
  // No decoder is named, so matching is used for the surface code and max_weight goes unread.
  const Json matched = decoded_on("surface:3", parsed(R"({"max_weight": 1, "error": [4]})"));
  EXPECT_EQ(matched["notes"], parsed(R"(["max_weight: only the search decoder reads it; passed over"])"));
}

// Every number runs as written (a whole number in any spelling is that
// number), or what ran instead is said in "notes"; nothing wraps.
TEST(QecDecodeCode, NumbersRunAsWrittenOrAreSaid) {
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become a bound of 1, while here it must be
  // held at 8. A max_weight of 1.5 falls back to the code's own bound, (3 - 1) / 2 = 1, and a seed
  // of -1 to 1.
  const struct {
    const char* code;
    const char* request;
    const char* same_as;  // the request it runs as; its answer has no notes
    std::vector<std::string> notes;
  } cases[] = {
      {"surface:3",
       R"({"error": [4.0], "decoder": "search", "max_weight": 1e0})",
       R"({"error": [4], "decoder": "search", "max_weight": 1})",
       {}},
      {"surface:3",
       R"({"syndrome": [1e0], "decoder": "search", "max_weight": 4294967297})",
       R"({"syndrome": [1], "decoder": "search", "max_weight": 8})",
       {"max_weight 4294967297 is past 8: 8 used"}},
      {"surface:3",
       R"({"error": [4], "decoder": "search", "max_weight": 1.5})",
       R"({"error": [4], "decoder": "search"})",
       {"max_weight 1.5 is not a whole number: 1 used"}},
      {"surface:3",
       R"({"error": [4], "decoder": 7})",
       R"({"error": [4]})",
       {"decoder 7 is not a string: matching used"}},
      {"bb:72", R"({"error": [5], "seed": -1})", R"({"error": [5], "seed": 1})", {"seed -1 is below 0: 1 used"}},
      {"bb:72", R"({"error": [5], "seed": 2e0})", R"({"error": [5], "seed": 2})", {}},
  };
  for (const auto& c : cases) {
    Json answer = decoded_on(c.code, parsed(c.request));
    // An answer without notes has no such member, so the default empty array stands in for it.
    EXPECT_EQ(answer.value("notes", Json::array()), Json(c.notes)) << c.request;
    answer.erase("notes");
    // With the notes removed the two answers must be equal in full. The second is compared as it
    // is, so any note in it would fail the case.
    EXPECT_EQ(answer, decoded_on(c.code, parsed(c.same_as))) << c.request;
  }
}

TEST(QecDecodeCode, MatchingCorrectionFlipsTheFirstQubitOfEachEdge) {
  // Qubits 0 and 1 both lie on checks 0 and 1 only; 2 lies on check 1 alone.
  Code code;
  code.name = "pair";
  // Qubits 0 and 1 become two parallel edges between checks 0 and 1; qubit 2 becomes an edge from
  // check 1 to the boundary, which is node 2.
  code.css = zuverur_qec::CssCode::from_families("pair", 3, {{0, 1}, {0, 1, 2}}, {});
  const std::vector<std::uint8_t> syndrome = {1, 1};
  const auto matched = matching_correction(code, syndrome);
  ASSERT_TRUE(matched.ok()) << matched.error().message;
  // Both checks are violated, so the edge (0, 1) pairs them in one step. Either qubit on it would
  // do, and the lower one is flipped.
  EXPECT_EQ(matched->first, (std::vector<std::uint8_t>{1, 0, 0}));
  EXPECT_EQ(matched->second, parsed(R"({"edges": [[0, 1]]})"));

  // A qubit in three checks leaves no matching graph.
  code.css = zuverur_qec::CssCode::from_families("triple", 1, {{0}, {0}, {0}}, {});
  const auto refused = matching_correction(code, std::vector<std::uint8_t>{1, 1, 1});
  ASSERT_FALSE(refused.ok());
  // The 3 in the message is the number of checks holding the qubit. Called directly, the function
  // refuses by itself, without the admission check that decode_code makes.
  EXPECT_EQ(refused.error().message, "matching: Hyperedge(3) [J009]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::qec
