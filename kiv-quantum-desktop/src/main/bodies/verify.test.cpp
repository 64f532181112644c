/*
 * Seals small jobs and sets with fixed test keys, hands them to `verify` as text, and compares the
 * JSON answer with the reasons, member order and signer expected. A typical test builds a request
 * and a result, seals them, then either leaves the job alone or changes it. Whether a change comes
 * before or after sealing decides which rule it breaks: after it, the receipt no longer matches;
 * before it, the receipt holds and some other rule has to catch the fault. Faults that exist just
 * in the spelling of a number are put into the dumped text, because a parsed value has already
 * lost that spelling. The last test holds `sealed_job_check` to the same answers as `verify`.
 */
#include "main/bodies/verify.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer/answer_fixture.test.hpp"
#include "engine/answer/eval.hpp"
#include "engine/job/job.hpp"
#include "engine/landscape/command.hpp"
#include "engine/landscape/landscape.test.hpp"
#include "engine/receipt.hpp"
#include "engine/sets/sealed.test.hpp"
#include "engine/wasmq/wasmq.test.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "json.test.hpp"
#include "main/bodies/worker.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;
using Codes = std::vector<std::string>;
namespace engine_testing = kiv_zuverur::engine::testing;
namespace receipt = kiv_zuverur::engine::receipt;

using kiv_zuverur::json::dump;
using engine_testing::doc;

// A baseline that the engine accepts, so a test that adds or overwrites one member knows the
// answer changed because of that member. Tests copy it before changing it.
const Json kRequest = Json{{"qasm", "OPENQASM 3.0; qubit q; h q; bit c = measure q;"}, {"shots", 4}};

// Takes `result` by value because sealing writes the receipt into it, which leaves the caller's
// result unsealed and free to be sealed again with other changes. The receipt has to be in place
// before the move into the job. Callers that start from an already sealed result erase its receipt
// first.
Json sealed_job(const kiv_zuverur::sig::SigningKey& key, const Json& request, Json result) {
  receipt::seal_into(key, request, result);
  return Json{{"request", request}, {"result", std::move(result)}};
}

// Builds a fresh result on each call, so a test can add members without touching another's. The
// counts add up to the 4 shots of `kRequest`, but the verdict does not hang on that: a case below
// verifies with `shots` written as 1e3 and these same counts.
Json plain_result() { return doc(R"({"format":"kiv.zuverur.job-result/1","counts":{"0":3,"1":1}})"); }

// Parses the answer back for tests that look at single members. Tests that compare the whole
// string call `verify` directly, which also fixes the compact spelling.
Json answer_to(const std::string& text) { return doc(verify(text)); }

// Lists the names in the order the answer wrote them, which works because `ordered_json` keeps
// insertion order; the default nlohmann object would return them sorted, and the order checks
// below would mean nothing.
Codes names_of(const Json& object) {
  Codes names;
  for (auto it = object.begin(); it != object.end(); ++it) names.push_back(it.key());
  return names;
}

// The whole answer when strict reading fails. No check of the job has run by then, so `key` and
// `form` are null, and `signer` follows from the null key.
const std::string kUnreadable = R"({"valid":false,"reasons":["unreadable"],"key":null,"form":null,"signer":null})";

TEST(VerifyCommand, TextThatIsNoSealedJob) {
  // The surrounding blanks are allowed, so this text reads well and gets as far as the job check.
  // That is why the reason is `not_a_job` and not `unreadable`.
  EXPECT_EQ(verify("  {}  "), R"({"valid":false,"reasons":["not_a_job"],"key":null,"form":null,"signer":null})");
  EXPECT_EQ(verify(R"({"request":{},"result":{"counts":{}}})"),
            R"({"valid":false,"reasons":["no_receipt"],"key":null,"form":null,"signer":null})");
  // In turn: no value at all, blanks alone, two values, a trailing character, a member written
  // twice, the same inside `result`, a lone surrogate, and a number past the largest double. The
  // doubled members stand outside `request`, so `request_refused` is not added beside
  // `unreadable`.
  for (const char* text : {"", " ", "{} {}", "{}x", R"({"a":1,"a":1})", R"({"request":{},"result":{"a":1,"a":2}})",
                           R"(["\ud800"])", "1e400"}) {
    EXPECT_EQ(verify(text), kUnreadable) << text;
  }
  // A member of the request written twice is the engine's refusal too, given
  // beside the unreadable text.
  const Json doubled = answer_to(R"({"request":{"qasm":"h q;","qasm":"x q;"},"result":{}})");
  EXPECT_EQ(doubled["valid"], false);
  // `unreadable` is recorded first and `request_refused` second; the order here comes from sorting
  // the codes.
  EXPECT_EQ(doubled["reasons"], Json::array({"request_refused", "unreadable"}));
  // The member is named as `qasm` and not `request.qasm`, because the location is cut down to the
  // part inside the request before the refusal is worded.
  EXPECT_EQ(doubled["request_refused"]["message"],
            "`qasm` is written twice: each member is named once, since JSON readers differ on which of the two they "
            "keep [J003]");
  EXPECT_EQ(doubled["request_refused"]["code"], "J003");
}

// A Seal's value as the answer views compute it is unsigned (only the person's
// save signs), and the page tells it from a receipt that fails by this answer:
// "no_receipt" alone, with no key and no signer.
TEST(VerifyCommand, AnUnsignedSealSaysItHasNoReceipt) {
  namespace eval = kiv_zuverur::engine::answer::eval;
  const std::string text = "root = Answer([counts, seal])\n" + kiv_zuverur::engine::answer::testing::kBellFence +
                           "counts = Histogram(@Sample(bell, 100))\nseal = Receipt(@Seal([bell, counts]))\n";
  // The context carries a signing key, so the missing receipt comes from how the value is computed
  // and not from the lack of a key.
  const auto value = eval::call("value", Json{{"text", text}, {"name", "seal"}, {"complete", true}},
                                eval::Context{1u << 30, engine_testing::key_of(33)});
  ASSERT_TRUE(value.ok()) << value.error().message;
  // Two layers can fail: the call itself, asserted above, and the evaluation it reports in `ok`.
  // Both are asserted because the next line reads `value` out of the answer.
  ASSERT_EQ((*value)["ok"], true) << value->dump();
  const Json answer = answer_to(dump((*value)["value"]));
  EXPECT_EQ(answer["valid"], false);
  EXPECT_EQ(answer["reasons"], Json::array({"no_receipt"}));
  EXPECT_TRUE(answer["key"].is_null());
  EXPECT_TRUE(answer["signer"].is_null());
}

TEST(VerifyCommand, AGoodJobNamesItsSigner) {
  const auto key = engine_testing::key_of(31);
  const std::string hex = kiv_zuverur::hash::hex(key.public_key());
  const Json answer = answer_to(dump(sealed_job(key, kRequest, plain_result())));
  // Also shows what is absent: blocks such as `planner`, `wasmq`, `landscape` and `request_number`
  // are left out when the check made none, while `key`, `form` and `signer` are present even when
  // null.
  EXPECT_EQ(names_of(answer), (Codes{"valid", "reasons", "key", "form", "signer"}));
  EXPECT_EQ(answer["valid"], true);
  EXPECT_EQ(answer["reasons"], Json::array());
  EXPECT_EQ(answer["key"], hex);
  EXPECT_EQ(answer["form"], "rfc8785");
  EXPECT_EQ(answer["signer"], *kiv_zuverur::engine::job::did_of(hex));
}

// The request reader takes 100 levels; the sealed job around such a request
// is one deeper, and still reads.
TEST(VerifyCommand, AJobOnTheDeepestRequestVerifies) {
  const auto key = engine_testing::key_of(32);
  Json request = kRequest;
  // The request object is itself one level, so a value one level short of the bound fills it
  // exactly. `verify` must therefore parse with the strict reader's larger depth; with the general
  // bound, the job wrapped around this request would come back as `unreadable`.
  request["note"] = kiv_zuverur::json::testing::nested_value(kiv_zuverur::json::kMostNesting - 1);
  EXPECT_EQ(answer_to(dump(sealed_job(key, request, plain_result())))["valid"], true);
}

TEST(VerifyCommand, ASavedLandscapeJobKeepsItsRulesUntilAnEnergyChanges) {
  namespace landscape = kiv_zuverur::engine::landscape::testing;
  const auto key = engine_testing::key_of(41);
  const Json request = Json{{"program", landscape::kSettling}};
  const Json job = sealed_job(key, request, landscape::run_answer(request, 1, "+++"));
  const Json answer = answer_to(dump(job));
  EXPECT_EQ(answer["valid"], true);
  EXPECT_EQ(answer["reasons"], Json::array());
  EXPECT_EQ(answer["landscape"], doc(R"({"op":"run","member":"cpu:reference",
      "parities":[{"kernel":"kiv.zuverur.landscape/settle","parity":"reference"}],"problems":[],
      "recomputed":{"energy":true,"plan":true}})"));

  // One energy changed and sealed again by whoever changed it.
  Json changed = job["result"];
  // The old receipt is removed so that the changed result is sealed anew. Digest and signature
  // then both hold, and the landscape's own rules are the one thing left that can expose the
  // changed energy.
  changed.erase("receipt");
  changed["energy"] = -1;
  const Json resealed = answer_to(dump(sealed_job(key, request, changed)));
  EXPECT_EQ(resealed["valid"], false);
  EXPECT_EQ(resealed["reasons"], doc(R"(["landscape_form"])"));
  // With the form broken, nothing is reported as recomputed: the member is null here, where the
  // good job above has `energy` and `plan` both true.
  EXPECT_TRUE(resealed["landscape"]["recomputed"].is_null());
}

TEST(VerifyCommand, ALandscapeJobAsTheDesktopSealsItVerifies) {
  const auto key = engine_testing::key_of(42);
  for (const char* op : {"run", "replay"}) {
    // The command returns the complete sealed job, request and result together, so it is dumped as
    // it stands and not passed through `sealed_job`.
    const auto sealed = kiv_zuverur::engine::landscape_command::answer(
        op, R"({"program":"vars 3\nagree 0 1\noppose 1 2\nsolve restarts=2 steps=9\n","seeds":2})", key);
    ASSERT_TRUE(sealed.ok()) << sealed.error().message;
    const Json answer = answer_to(dump(*sealed));
    EXPECT_EQ(answer["valid"], true) << op;
    EXPECT_EQ(answer["reasons"], Json::array()) << op;
    EXPECT_EQ(answer["landscape"]["recomputed"], doc(R"({"energy":true,"plan":true})")) << op;
  }
}

TEST(VerifyCommand, AChangedResultKeepsItsKeyAndSigner) {
  const auto key = engine_testing::key_of(32);
  Json job = sealed_job(key, kRequest, plain_result());
  // Changed after sealing, with the receipt left untouched. The signature still fits the receipt,
  // so `digest_mismatch` comes alone, without `bad_signature`.
  job["result"]["counts"]["1"] = 2;
  const Json answer = answer_to(dump(job));
  EXPECT_EQ(answer["valid"], false);
  EXPECT_EQ(answer["reasons"], doc(R"(["digest_mismatch"])"));
  // The key is read from the receipt even when the job is invalid. A signer in the answer
  // therefore says whose receipt this is, not that the result is the one they sealed; `valid` has
  // to be read with it.
  EXPECT_EQ(answer["key"], kiv_zuverur::hash::hex(key.public_key()));
  EXPECT_TRUE(answer["signer"].is_string());
}

TEST(VerifyCommand, ReasonsAreSortedByBytes) {
  const auto key = engine_testing::key_of(33);
  Json result = plain_result();
  // Put in before sealing, so the receipt covers the empty planner block and the fault is its form
  // alone, with no digest mismatch.
  result["planner"] = Json::object();
  Json job = sealed_job(key, kRequest, result);
  std::string& signature = job["result"]["receipt"]["signature"].get_ref<std::string&>();
  // Picks a digit that differs from whatever stood there, so the signature is sure to change while
  // staying well-formed hex.
  signature[0] = signature[0] == '0' ? '1' : '0';
  const Json answer = answer_to(dump(job));
  EXPECT_EQ(answer["reasons"], doc(R"(["bad_signature","planner_form"])"));
  // The statement the check read is shown, before the signer.
  EXPECT_EQ(names_of(answer), (Codes{"valid", "reasons", "key", "form", "planner", "signer"}));
  // Found after the planner's code, listed before it.
  job["request"]["seed"] = std::uint64_t{9007199254740993};
  // The seed is 2^53 + 1, set after sealing, and it adds three codes at once: the digest no longer
  // matches, no double holds the literal, and the number is past the request's bound.
  // `inexact_number` is added last, by `verify` itself, yet stands third once sorted.
  EXPECT_EQ(answer_to(dump(job))["reasons"],
            doc(R"(["bad_signature","digest_mismatch","inexact_number","planner_form","request_number"])"));
}

TEST(VerifyCommand, LiteralsNoDoubleHoldsAsWritten) {
  const auto key = engine_testing::key_of(34);
  // Past 64 bits the ordinary reader holds the literal as a double, so only
  // the literal as written shows it.
  Json result = plain_result();
  // The literal is 2^64 + 1, which rounds to the double 2^64. The job is sealed over that double,
  // and the exact digits go into the text afterwards.
  result["big"] = 18446744073709551617.0;
  std::string text = dump(sealed_job(key, kRequest, result));
  const std::string spelled = dump(result["big"]);
  text.replace(text.find(spelled), spelled.size(), "18446744073709551617");
  // The ordinary reader turns the new digits back into the same double, so the digest still
  // matches and the job check alone finds nothing. The reason in the answer below comes from the
  // strict reading in `verify`.
  EXPECT_EQ(kiv_zuverur::engine::job::check(doc(text)).problems, Codes{});
  const Json answer = answer_to(text);
  EXPECT_EQ(answer["reasons"], doc(R"(["inexact_number"])"));
  EXPECT_EQ(answer["valid"], false);

  // The first form spells whole numbers that fit 64 bits exactly, so its
  // literal is exact; but no job of that request runs.
  Json request = kRequest;
  request["seed"] = std::uint64_t{9007199254740993};
  // Put together by hand because `sealed_job` makes receipts of the `rfc8785` form, and this case
  // needs the `first` form.
  Json older = Json{{"request", request}, {"result", plain_result()}};
  older["result"]["receipt"] = engine_testing::first_form_receipt(key, request, plain_result());
  const Json first = answer_to(dump(older));
  // No `inexact_number` here, although 2^53 + 1 has no exact double: the receipt's form selects
  // which of the two literal checks counts. Under `rfc8785` the same seed is reported, as the
  // sorting test shows.
  EXPECT_EQ(first["reasons"], Json::array({"request_number"}));
  EXPECT_EQ(first["form"], "first");
  EXPECT_EQ(first["valid"], false);
}

// A sealed request that the engine refuses to run once verified: its
// receipt binds it, but no job of it ran here. The answer names the member
// in every spelling, and a request within the bounds verifies as before.
TEST(VerifyCommand, ASealedRequestTheEngineWouldNotRunIsNamed) {
  const auto key = engine_testing::key_of(36);
  const std::string refusal =
      " here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it "
      "alike and the receipt binds it; ";
  struct Case {
    const char* members;
    const char* explained;  // null: it verifies
  };
  for (const Case& c : {
           // This is 2^53, the first whole number past the bound. The last case of the list has a
           // seed of 2^53 − 1, exactly on the bound, and verifies.
           Case{R"({"seed":9007199254740992})", "`seed`: a whole number: it is written 9007199254740992"},
           // Quoted as the sealed text writes them: this text is the
           // general writer's, which spells these doubles so.
           Case{R"({"seed":9007199254740993.0})", "`seed`: a number: it is written 9.007199254740992e+15"},
           Case{R"({"params":{"theta":1e19}})", "`params.theta`: a number: it is written 1e+19"},
           Case{R"({"seed":9007199254740991,"shots":1e3})", nullptr},
       }) {
    Json request = kRequest;
    const Json members = doc(c.members);
    for (const auto& [name, value] : members.items()) request[name] = value;
    const Json answer = answer_to(dump(sealed_job(key, request, plain_result())));
    if (c.explained == nullptr) {
      EXPECT_EQ(answer["valid"], true) << c.members << dump(answer);
      EXPECT_FALSE(answer.contains("request_number")) << c.members;
      continue;
    }
    EXPECT_EQ(answer["valid"], false) << c.members;
    // Looks for the code among the reasons and does not compare the whole list, so a case may
    // carry further reasons.
    EXPECT_NE(std::find(answer["reasons"].begin(), answer["reasons"].end(), "request_number"), answer["reasons"].end())
        << c.members << dump(answer);
    const std::string explained = c.explained;
    const std::size_t colon = explained.find(": ");
    const std::size_t said = explained.find(": ", colon + 2);
    // The shared words go between the kind of number and its spelling. For the first case, `said`
    // is the colon after "a whole number", so the parts are "`seed`: a whole number", then
    // `refusal`, then "it is written 9007199254740992"; the `+ 2` drops the colon and space that
    // `refusal` replaces.
    EXPECT_EQ(answer["request_number"], explained.substr(0, said) + refusal + explained.substr(said + 2)) << c.members;
    EXPECT_EQ(names_of(answer), (Codes{"valid", "reasons", "key", "form", "request_number", "signer"})) << c.members;
  }
}

// A sealed request the engine now refuses as it reads it, whatever of the
// request it refuses, is answered invalid with the engine's code and words;
// every one of these once verified valid.
TEST(VerifyCommand, ARequestTheEngineRefusesIsGivenTheEnginesReason) {
  const auto key = engine_testing::key_of(37);
  const Json result = doc(R"({"method":"stabilizer","counts":{"0":4},"schema":"kiv.zuverur.job-result/1"})");
  const std::string bit = "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; bit c; h q; c = measure q;";
  const struct {
    Json request;
    // Null for the case whose program itself is refused; there the start of the message is checked
    // instead of a code.
    const char* code;
  } cases[] = {
      {Json{{"qasm", bit}, {"shots", 2000000}}, "J005"},
      {Json{{"qasm", bit}, {"shots", 0}}, "J004"},
      {Json{{"qasm", bit}, {"method", "bogus"}}, "J010"},
      {Json{{"qasm", bit}, {"observables", {"W1"}}}, "J003"},
      {Json{{"qasm", bit}, {"nosie", {{"readout", 0.1}}}}, "J003"},
      {Json{{"qasm", bit}, {"observables", {{{"pauli", "Z0"}, {"cofe", 2}}}}}, "J003"},
      {Json{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; h q[0];"}}, nullptr},
  };
  for (const auto& c : cases) {
    const Json answer = answer_to(dump(sealed_job(key, c.request, result)));
    EXPECT_EQ(answer["valid"], false) << dump(c.request);
    // The seal over each request is good, so the engine's refusal is the sole reason. A failure
    // with more codes would mean the receipt or the result was faulted too.
    EXPECT_EQ(answer["reasons"], Json::array({"request_refused"})) << dump(answer);
    ASSERT_TRUE(answer.contains("request_refused")) << dump(answer);
    const Json& refused = answer["request_refused"];
    EXPECT_EQ(names_of(refused), (Codes{"message", "code", "codes", "outcome", "meaning"}));
    if (c.code != nullptr) {
      EXPECT_EQ(refused["code"], c.code) << dump(refused);
    } else {
      EXPECT_TRUE(refused["message"].get<std::string>().starts_with("line 1: ")) << dump(refused);
    }
    EXPECT_EQ(names_of(answer), (Codes{"valid", "reasons", "key", "form", "request_refused", "signer"}));
  }
}

// A number past the bound is quoted as the sealed text writes it, in the
// words the job process refused the same request text with on arrival, at
// any depth and in every spelling.
TEST(VerifyCommand, ANumberPastTheBoundIsQuotedAsTheJobProcessQuotedIt) {
  const auto key = engine_testing::key_of(41);
  const Json result = doc(R"({"method":"stabilizer","counts":{"0":4},"schema":"kiv.zuverur.job-result/1"})");
  constexpr std::string_view kPlace = "7777777";
  const struct {
    const char* members;  // the number's place written as 7777777
    const char* written;
  } cases[] = {
      {R"({"observables":[{"pauli":"Z0","coeff":7777777}]})", "1e16"},
      {R"({"params":{"theta":7777777}})", "1E+19"},
      {R"({"seed":7777777})", "9007199254740993.0"},
      {R"({"shots":7777777})", "9007199254740992"},
  };
  for (const auto& c : cases) {
    Json request = kRequest;
    const Json members = doc(c.members);
    for (const auto& [name, value] : members.items()) request[name] = value;
    std::string text = dump(sealed_job(key, request, result));
    std::string request_text = dump(request);
    // `find` takes the first match, and the request comes before the result in a sealed job, so
    // the number in the request is the one replaced. The receipt was made over 7777777, so the
    // replaced text may fail its digest as well; the checks below look at the refusal and not at
    // the full list of reasons.
    text.replace(text.find(kPlace), kPlace.size(), c.written);
    request_text.replace(request_text.find(kPlace), kPlace.size(), c.written);
    const Json engine = doc(answer_job(R"({"request":)" + request_text + R"(,"job_bytes":1073741824})"));
    ASSERT_TRUE(engine.contains("error")) << dump(engine);
    const std::string refusal = engine["error"].get<std::string>();
    // Makes sure the engine quoted the spelling as written, such as `1E+19` with its capital
    // letter, before its words are used as the expected value.
    EXPECT_NE(refusal.find(std::string("it is written ") + c.written), std::string::npos) << refusal;
    const Json answer = answer_to(text);
    EXPECT_EQ(answer["valid"], false) << c.members;
    EXPECT_EQ(answer["request_refused"]["message"], refusal) << c.members;
    // The same sentence is given twice: `request_refused` keeps the code at its end, while
    // `request_number` has it cut off.
    EXPECT_EQ(answer["request_number"], refusal.substr(0, refusal.size() - std::string(" [J005]").size())) << c.members;
  }
}

TEST(VerifyCommand, AKeyThatIsNoCurvePointHasNoSigner) {
  const auto key = engine_testing::key_of(35);
  Json job = sealed_job(key, kRequest, plain_result());
  // 64 hex digits, the length of a real key, so it fails for not being a curve point and not for
  // its shape. The answer still repeats it as `key`, and just the signer is missing.
  const std::string not_a_point = "02" + std::string(62, '0');
  job["result"]["receipt"]["key"] = not_a_point;
  const Json answer = answer_to(dump(job));
  EXPECT_EQ(answer["key"], not_a_point);
  EXPECT_TRUE(answer["signer"].is_null());
  EXPECT_EQ(answer["valid"], false);
}

// ---- sets -------------------------------------------------------------------

const Json kPrograms = doc(R"({"shots":10,"programs":["h q;","x q;",{"qasm":"y q;","shots":3}]})");

TEST(VerifyCommand, AGoodSetIsAnsweredByTheSetVerifier) {
  const auto key = engine_testing::key_of(36);
  const Json answer = answer_to(dump(engine_testing::sealed_set(key, kPrograms)));
  // The set verifier's members come first; `form` and `signer` are appended when the job check's
  // record completes the answer, so they stand at the end.
  EXPECT_EQ(names_of(answer), (Codes{"valid", "signed", "derived", "items", "items_sealed", "root", "key", "reasons",
                                     "form", "signer"}));
  EXPECT_EQ(answer["valid"], true);
  EXPECT_EQ(answer["items"], 3);
  EXPECT_EQ(answer["reasons"], Json::array());
  EXPECT_EQ(answer["form"], "rfc8785");
  EXPECT_EQ(answer["signer"], *kiv_zuverur::engine::job::did_of(kiv_zuverur::hash::hex(key.public_key())));
}

TEST(VerifyCommand, ASetItemHoldingALiteralNoDoubleHolds) {
  const auto key = engine_testing::key_of(37);
  Json items = engine_testing::run_items(kPrograms, [&](std::size_t) { return key; });
  Json result = plain_result();
  result["big"] = 18446744073709551617.0;
  // The item gets its own good receipt and the set is sealed over it afterwards, so neither seal
  // is at fault. The digits are then replaced in the text, as in the literal test for a single
  // job.
  receipt::seal_into(key, items[1]["request"], result);
  items[1]["result"] = result;
  std::string text = dump(engine_testing::seal_items(key, kPrograms, items));
  const std::string spelled = dump(Json(18446744073709551617.0));
  text.replace(text.find(spelled), spelled.size(), "18446744073709551617");
  const Json answer = answer_to(text);
  // The literal is reported as a fault of an item, and `inexact_number` is not added for the set
  // as a whole.
  EXPECT_EQ(answer["reasons"], doc(R"(["set_item"])"));
  EXPECT_EQ(answer["valid"], false);
  // The items still run what the set's request asks for, so the derivation holds. `valid` needs
  // both this and an empty list of reasons.
  EXPECT_EQ(answer["derived"], true);
}

TEST(VerifyCommand, ASweepRunningOtherProgramsFailsOnlyItsDerivation) {
  const auto key = engine_testing::key_of(38);
  Json request = doc(R"({"sweep":{"n":[1,2]}})");
  request["qasm"] = "input int n;\nqubit[n] q;\n";
  Json items = engine_testing::run_items(request, [&](std::size_t) { return key; });
  items[0]["request"]["qasm"] = "qubit[7] q;";
  // Sealed again for the replaced program, so the item is sound by itself and the set's seal
  // covers it. What remains wrong is that a sweep over `n` does not yield `qubit[7] q;`.
  items[0]["result"] = engine_testing::sealed_result(key, items[0]["request"]);
  const Json answer = answer_to(dump(engine_testing::seal_items(key, request, items)));
  EXPECT_EQ(answer["reasons"], Json::array());
  EXPECT_EQ(answer["derived"], false);
  // An invalid answer with no reasons: for a set, `valid` also requires `derived`, so a caller
  // that looks at `reasons` alone would miss this failure.
  EXPECT_EQ(answer["valid"], false);
}

TEST(VerifyCommand, ASetWithoutReceiptGetsTheJobAnswer) {
  const auto key = engine_testing::key_of(39);
  Json set = engine_testing::sealed_set(key, kPrograms);
  set["result"].erase("receipt");
  // The missing receipt ends the check before the set verifier is reached, so members such as
  // `derived` and `items` do not appear although the document is a set.
  EXPECT_EQ(verify(dump(set)), R"({"valid":false,"reasons":["no_receipt"],"key":null,"form":null,"signer":null})");
}

TEST(VerifyCommand, AHybridJobKeepingEveryRuleCarriesItsBlock) {
  const auto key = engine_testing::key_of(40);
  Json result = kiv_zuverur::engine::wasmq::testing::kept_result();
  result.erase("receipt");
  Json job = sealed_job(key, kiv_zuverur::engine::wasmq::testing::kept_request(), result);
  Json answer = answer_to(dump(job));
  EXPECT_EQ(names_of(answer), (Codes{"valid", "reasons", "key", "form", "wasmq", "signer"}));
  EXPECT_EQ(answer["valid"], true);
  EXPECT_EQ(answer["reasons"], Json::array());
  EXPECT_EQ(dump(answer["wasmq"]), R"J({"outcome":"ok","problems":[],"notes":["the host's body has no `status`; )J"
                                   R"J(the sealed result gives it","the host's body has no `method`; the sealed )J"
                                   R"J(result gives it"]})J");

  // What the host wrote beside the sealed result is noted, never a reason.
  job["status"] = "running";
  // Both members stand beside `request` and `result`, outside what is sealed, so the job needs no
  // new receipt. They do away with the two notes about missing members; the status disagrees with
  // the sealed one and earns a note, the method does not.
  job["method"] = "stabilizer";
  answer = answer_to(dump(job));
  EXPECT_EQ(answer["valid"], true);
  EXPECT_EQ(answer["wasmq"]["notes"],
            Json::array({R"(the host's unsealed status says "running"; the sealed result says "done")"}));
}

// A job held as a value is checked as its text would be: every kind of
// answer the text gives (a good job, a changed one, none sealed, a set, a
// landscape's and a hybrid's blocks) is the value's answer too.
TEST(VerifyCommand, AJobHeldAsAValueIsAnsweredAsItsText) {
  namespace landscape = kiv_zuverur::engine::landscape::testing;
  const auto key = engine_testing::key_of(43);
  Json changed = sealed_job(key, kRequest, plain_result());
  changed["result"]["counts"]["1"] = 2;
  Json unsealed = sealed_job(key, kRequest, plain_result());
  unsealed["result"].erase("receipt");
  Json deep = kRequest;
  deep["note"] = kiv_zuverur::json::testing::nested_value(kiv_zuverur::json::kMostNesting - 1);
  Json hybrid = kiv_zuverur::engine::wasmq::testing::kept_result();
  hybrid.erase("receipt");
  const Json settling = Json{{"program", landscape::kSettling}};
  const std::vector<std::pair<const char*, Json>> jobs = {
      {"good", sealed_job(key, kRequest, plain_result())},
      {"changed", changed},
      {"unsealed", unsealed},
      {"deepest request", sealed_job(key, deep, plain_result())},
      {"set", engine_testing::sealed_set(key, kPrograms)},
      {"landscape", sealed_job(key, settling, landscape::run_answer(settling, 1, "+++"))},
      {"hybrid", sealed_job(key, kiv_zuverur::engine::wasmq::testing::kept_request(), hybrid)},
      {"no job", Json::object()},
  };
  for (const auto& [name, job] : jobs) {
    // Compares the dumped bytes, so member order and spelling must agree too. The two paths share
    // the job check and the building of the answer, but each chooses for itself when to call the
    // set verifier; a change to that choice in one has to be made in the other.
    EXPECT_EQ(dump(sealed_job_check(job)), verify(dump(job))) << name;
  }
}

}  // namespace
}  // namespace kiv_zuverur_desktop
