/*
 * Runs contract reading, class comparison, complete and finish on JSON text and compares refusal
 * messages and written members word for word. Small helpers reduce each outcome to one string or
 * build the statement under test, so that most cases are rows of a table and a new rule usually
 * needs just a new row. The comparisons are on serialised text, so the order of members and the
 * spelling of numbers in an expected string matter. Each test builds its own values, and none
 * depends on another having run.
 */
#include "engine/planner/planner.hpp"

#include <gtest/gtest.h>

#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {
namespace {

// Folds the three outcomes of a read into one string: the error message, "contract" when one was
// read, "none" when the read succeeded with an empty optional. Accepted and refused inputs can
// then share a table. `contract` must itself be valid JSON text, since it is parsed here before
// the read.
std::string read_of(const char* contract) {
  Json request = Json::object();
  request["contract"] = Json::parse(contract);
  const auto read = Contract::read(request);
  if (!read.ok()) return read.error().message;
  return read->has_value() ? "contract" : "none";
}

// A request without the member, a request that is not an object and a null contract all read as no
// contract, without an error. An empty object is different: it is a contract that sets no limit.
TEST(ContractRead, WhatReadsAndWhatIsRefused) {
  EXPECT_EQ(Contract::read(Json::object())->has_value(), false);
  EXPECT_EQ(Contract::read(Json::parse("[]"))->has_value(), false);
  // The refused value is appended as JSON text, so a string shows up with its quotes. "Exact" is
  // refused because the names are matched with their case.
  const std::string exactness_words =
      "contract: exactness is one of bit-exact, exact, single, bounded, estimate, heuristic, measured, simulated, any, "
      "not ";
  // The rows append the whole max_cost object and not just the bad member, in the member order of
  // the input.
  const std::string cost = "contract: max_cost is {\"amount\": \"0.50\", \"currency\": \"USD\"}, the amount in decimals "
                           "as a string, not ";
  // A null member reads like one left out. An amount needs digits on both sides of its point and
  // takes no exponent, so "12" reads while ".5", "5." and "1e3" do not. The currency may be any of
  // the non-empty strings tried here, even "x". A deadline as small as 1e-300 is still above zero
  // and reads.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"null", "none"},
      {"{}", "contract"},
      {"[]",
       "\"contract\" is an object: exactness, max_cost, deadline_seconds, max_joules and providers, each optional "
       "[J070]"},
      {R"({"budget":1})",
       "contract: \"budget\" is no member of a contract: it takes exactness, max_cost, deadline_seconds, max_joules "
       "and providers [J070]"},
      {R"({"exactness":"Exact"})", exactness_words + "\"Exact\" [J070]"},
      {R"({"exactness":"any"})", "contract"},
      {R"({"exactness":"measured"})", "contract"},
      {R"({"exactness":"simulated"})", "contract"},
      {R"({"exactness":null})", "contract"},
      {R"({"max_cost":{"amount":"0.50","currency":"USD"}})", "contract"},
      {R"({"max_cost":{"amount":"12","currency":"x"}})", "contract"},
      {R"({"max_cost":{"amount":0.5,"currency":"USD"}})", cost + R"({"amount":0.5,"currency":"USD"} [J070])"},
      {R"({"max_cost":{"amount":"1"}})", cost + R"({"amount":"1"} [J070])"},
      {R"({"max_cost":{"amount":"1","currency":""}})", cost + R"({"amount":"1","currency":""} [J070])"},
      {R"({"max_cost":{"amount":"1","currency":"U","x":1}})", cost + R"({"amount":"1","currency":"U","x":1} [J070])"},
      {R"({"max_cost":{"amount":".5","currency":"U"}})", cost + R"({"amount":".5","currency":"U"} [J070])"},
      {R"({"max_cost":{"amount":"5.","currency":"U"}})", cost + R"({"amount":"5.","currency":"U"} [J070])"},
      {R"({"max_cost":{"amount":"1.2.3","currency":"U"}})", cost + R"({"amount":"1.2.3","currency":"U"} [J070])"},
      {R"({"max_cost":{"amount":"1e3","currency":"U"}})", cost + R"({"amount":"1e3","currency":"U"} [J070])"},
      {R"({"deadline_seconds":0})", "contract: deadline_seconds is a number above zero, not 0 [J070]"},
      {R"({"deadline_seconds":-1})", "contract: deadline_seconds is a number above zero, not -1 [J070]"},
      {R"({"deadline_seconds":"5"})", "contract: deadline_seconds is a number above zero, not \"5\" [J070]"},
      {R"({"deadline_seconds":1e-300})", "contract"},
      {R"({"max_joules":0.001})", "contract"},
      {R"({"max_joules":0})", "contract: max_joules is a number above zero, not 0 [J070]"},
      {R"({"providers":"Allowed"})", "contract: providers is never or allowed, not \"Allowed\" [J070]"},
      {R"({"providers":null})", "contract"},
  };
  for (const auto& [contract, answer] : cases) EXPECT_EQ(read_of(contract), answer) << contract;
  // The limit on an amount's length lies between these two lines: 64 digits read, and the extra 7
  // that the second line puts before the closing quote makes 65, which do not.
  const std::string digits64(64, '7');
  EXPECT_EQ(read_of((R"({"max_cost":{"amount":")" + digits64 + R"(","currency":"U"}})").c_str()), "contract");
  EXPECT_NE(read_of((R"({"max_cost":{"amount":")" + digits64 + R"(7","currency":"U"}})").c_str()), "contract");

  // Looks at the values a read delivers, where the table above only tells whether it succeeded.
  Json request = Json::parse(R"({"contract":{"exactness":"bounded","max_cost":{"amount":"0.50","currency":"USD"},
      "deadline_seconds":2,"providers":"allowed"}})");
  const auto read = Contract::read(request);
  ASSERT_TRUE(read.ok() && read->has_value());
  const Contract& c = **read;
  EXPECT_EQ(c.exactness, "bounded");
  EXPECT_EQ(c.max_cost, (Contract::Cost{"0.50", "USD"}));
  EXPECT_EQ(c.deadline_seconds, 2.0);
  // A limit that was left out is an empty optional and not zero, so later code can tell "no
  // ceiling" from a ceiling.
  EXPECT_FALSE(c.max_joules.has_value());
  EXPECT_EQ(c.providers, Contract::Providers::Allowed);
}

TEST(ContractRead, MeetsStrengthAndDeadline) {
  // The wanted class comes first and the given one second. In the refusal's list "single" stands
  // before "bounded" and "estimate", yet a single result meets neither, while it does meet
  // "heuristic". Comparing positions in that list would break these lines.
  EXPECT_FALSE(meets("bounded", "single"));
  EXPECT_FALSE(meets("estimate", "single"));
  EXPECT_TRUE(meets("heuristic", "single"));
  EXPECT_TRUE(meets("any", "measured"));
  // "any" accepts even a class name that is not known. The reverse does not hold: an unknown
  // wanted class, as in "nonsense" below, is not met even by bit-exact.
  EXPECT_TRUE(meets("any", "whatever"));
  EXPECT_TRUE(meets("estimate", "bounded"));
  EXPECT_FALSE(meets("exact", "single"));
  // A measured result cannot be replaced by an exact one, so "measured" stands outside the order
  // from strong to weak although strength gives it a number, 6.
  EXPECT_FALSE(meets("measured", "exact"));
  EXPECT_TRUE(meets("simulated", "simulated"));
  EXPECT_FALSE(meets("nonsense", "bit-exact"));
  // Lower numbers are stronger: bit-exact is 0 and heuristic 5.
  EXPECT_EQ(strength("bit-exact"), 0u);
  EXPECT_EQ(strength("heuristic"), 5u);
  EXPECT_EQ(strength("measured"), 6u);
  // Seconds become milliseconds, 0.5 giving 500. A contract that does not read gives no deadline,
  // the same answer as a contract without one, so this call does not report the error.
  EXPECT_EQ(deadline_ms(Json::parse(R"({"contract":{"deadline_seconds":0.5}})")), 500.0);
  EXPECT_FALSE(deadline_ms(Json::parse(R"({"contract":{"deadline_seconds":-1}})")).has_value());
  EXPECT_FALSE(deadline_ms(Json::parse(R"({"contract":{}})")).has_value());
}

// A null `wanted` is written as JSON null and not left out. complete reads it as a string member,
// finds none and skips the class check. "method:X" is the name the refusal messages repeat.
Json statement_wanting(const char* wanted, const char* from) {
  Json statement = Json::object();
  statement["format"] = "kiv.zuverur.planner/1";
  statement["wanted"] = wanted == nullptr ? Json(nullptr) : Json(wanted);
  statement["wanted_from"] = from;
  statement["choice"] = "method:X";
  return statement;
}

// The two approximate rows differ only in "wanted_from". The class "simulated" meets the wanted
// one in both, but a contract refuses the approximate result while a job that named its route
// keeps it.
TEST(Complete, TheResultIsHeldToTheWantedClass) {
  struct Case {
    const char* wanted;
    const char* from;
    const char* result;
    const char* refusal;  // null when the statement is placed
  };
  const std::vector<Case> cases = {
      {"bounded", "contract", R"({"accuracy":{"class":"single"}})",
       "the route method:X gave a result of class \"single\", and the job wants bounded: nothing it gave is returned "
       "[J072]"},
      {"exact", "contract", R"({"accuracy":{"class":"bit-exact"}})", nullptr},
      {"simulated", "contract", R"({"accuracy":{"class":"simulated","approximate":true}})",
       "the route method:X gave a result of class an approximate simulator's, and the job wants simulated: nothing "
       "it gave is returned [J072]"},
      {"simulated", "named", R"({"accuracy":{"class":"simulated","approximate":true}})", nullptr},
      {"exact", "contract", R"({"accuracy":{"class":"sin\"gle"}})",
       "the route method:X gave a result of class \"sin\\\"gle\", and the job wants exact: nothing it gave is returned "
       "[J072]"},
      {"exact", "contract", R"({"accuracy":{}})",
       "the route method:X gave a result of class \"\", and the job wants exact: nothing it gave is returned [J072]"},
      // A run stopped at the energy ceiling is completed whatever its class.
      {"exact", "contract", R"({"accuracy":{"class":"single"},"stopped":{"joules":3}})", nullptr},
      // Nothing wanted, nothing to hold it to.
      {nullptr, "auto", R"({"accuracy":{"class":"heuristic"}})", nullptr},
  };
  for (const Case& c : cases) {
    // complete writes into its argument, so each row parses a fresh result.
    Json result = Json::parse(c.result);
    const Json statement = statement_wanting(c.wanted, c.from);
    const Status completed = complete(result, statement);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(completed.ok()) << c.result << completed.error().message;
      EXPECT_EQ(result["planner"], statement);
    } else {
      ASSERT_FALSE(completed.ok()) << c.result;
      EXPECT_EQ(completed.error().message, c.refusal);
      // The refusal returns before the statement is written, so a refused result carries no
      // "planner" that could pass for a completed one.
      EXPECT_FALSE(result.contains("planner"));
    }
  }
  // An earlier statement is replaced in its place.
  Json result = Json::parse(R"({"planner":1,"accuracy":{"class":"exact"}})");
  ASSERT_TRUE(complete(result, statement_wanting("exact", "contract")).ok());
  // The ordered JSON type keeps an existing key where it stands, so "planner" is still the first
  // key. Its old value, the number 1, is replaced whole and not merged.
  EXPECT_EQ(result.begin().key(), "planner");
  EXPECT_EQ(result["planner"]["wanted"], "exact");
}

// The "kept" that finishing writes for `contract` into `result`.
std::string kept_after(const char* contract, const char* result, bool measured = false, std::uint64_t ms = 0) {
  // Both lookups after finish fall back to null, so the text "null" means that nothing was
  // written, while "{}" means that finish ran for a contract without limits.
  Json request = Json::object();
  request["contract"] = Json::parse(contract);
  Json finished = Json::parse(result);
  finish(request, finished, measured, ms);
  return json::dump(json::member_or_null(json::member_or_null(finished, "planner"), "kept"));
}

TEST(Finish, WhatTheRunKeptOfEachLimit) {
  // The deadline is inclusive: 0.5 seconds keeps 500 ms and not 501. An elapsed time of 1.5 is not
  // a whole number and counts as unknown, which makes "kept" null. A stopped run has broken its
  // ceiling whatever it reports, so 1 joule under a ceiling of 2.5 still gives false. Amounts
  // compare as decimals, "0.50" equalling "0.5", but not across currencies.
  const std::vector<std::tuple<const char*, const char*, std::string>> cases = {
      {R"({"deadline_seconds":0.5})", R"({"planner":{},"elapsed_ms":500})",
       R"({"deadline":{"seconds":0.5,"elapsed_ms":500,"kept":true}})"},
      {R"({"deadline_seconds":0.5})", R"({"planner":{},"elapsed_ms":501})",
       R"({"deadline":{"seconds":0.5,"elapsed_ms":501,"kept":false}})"},
      {R"({"deadline_seconds":0.5})", R"({"planner":{},"elapsed_ms":1.5})",
       R"({"deadline":{"seconds":0.5,"elapsed_ms":null,"kept":null}})"},
      // An earlier finishing's elapsed time is the fallback.
      {R"({"deadline_seconds":1})", R"({"planner":{"kept":{"deadline":{"elapsed_ms":700}}}})",
       R"({"deadline":{"seconds":1.0,"elapsed_ms":700,"kept":true}})"},
      {R"({"max_joules":2.5})", R"({"planner":{},"energy":{"joules_micro":2500000}})",
       R"({"energy":{"max_joules":2.5,"joules":2.5,"kept":true}})"},
      {R"({"max_joules":2.5})", R"({"planner":{},"stopped":{"joules":1},"energy":{"joules_micro":1}})",
       R"({"energy":{"max_joules":2.5,"joules":1.0,"kept":false}})"},
      {R"({"max_joules":2.5})", R"({"planner":{},"energy":{"unmetered":"no meter"}})",
       R"({"energy":{"max_joules":2.5,"joules":null,"kept":null}})"},
      {R"({"max_cost":{"amount":"0.5","currency":"USD"}})",
       R"({"planner":{},"cost":{"charged":{"amount":"0.50","currency":"USD"}}})",
       R"({"cost":{"max_cost":{"amount":"0.5","currency":"USD"},"charged":{"amount":"0.50","currency":"USD"},"kept":true}})"},
      {R"({"max_cost":{"amount":"0.5","currency":"EUR"}})",
       R"({"planner":{},"cost":{"charged":{"amount":"0.50","currency":"USD"}}})",
       R"({"cost":{"max_cost":{"amount":"0.5","currency":"EUR"},"charged":{"amount":"0.50","currency":"USD"},"kept":null}})"},
      {R"({"max_cost":{"amount":"0.5","currency":"USD"}})", R"({"planner":{},"cost":{"free":true}})",
       R"({"cost":{"max_cost":{"amount":"0.5","currency":"USD"},"charged":null,"kept":true}})"},
      // A run that states no cost at all kept the ceiling; one whose cost is
      // not known to be free did not say.
      {R"({"max_cost":{"amount":"0.5","currency":"USD"}})", R"({"planner":{},"method":"exact"})",
       R"({"cost":{"max_cost":{"amount":"0.5","currency":"USD"},"charged":null,"kept":true}})"},
      {R"({"max_cost":{"amount":"0.5","currency":"USD"}})", R"({"planner":{},"cost":{"free":false}})",
       R"({"cost":{"max_cost":{"amount":"0.5","currency":"USD"},"charged":null,"kept":null}})"},
      {R"({"exactness":"exact"})", R"({"planner":{}})", "{}"},
      // Nothing to finish: no statement.
      {R"({"deadline_seconds":1})", R"({"elapsed_ms":3})", "null"},
  };
  for (const auto& [contract, result, kept] : cases) EXPECT_EQ(kept_after(contract, result), kept) << result;
  // The caller's measured time comes first.
  EXPECT_EQ(kept_after(R"({"deadline_seconds":0.5})", R"({"planner":{},"elapsed_ms":1})", true, 501),
            R"({"deadline":{"seconds":0.5,"elapsed_ms":501,"kept":false}})");
  // A request without a contract, or one that does not read, changes nothing.
  for (const char* request : {R"({})", R"({"contract":{"nothing":1}})"}) {
    Json finished = Json::parse(R"({"planner":{"choice":"method:exact"}})");
    finish(Json::parse(request), finished, true, 3);
    // Comparing the whole document also shows that no empty "kept" was added, which a contract
    // without limits would have received.
    EXPECT_EQ(json::dump(finished), R"({"planner":{"choice":"method:exact"}})");
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
