/*
 * Runs check_args on one parsed statement at a time against a small fixed table of declared names
 * and compares the Need it fills with literal expectations. A shared helper parses the text, picks
 * the signature and passes the arguments on; the tests then look at the refusal, the names
 * gathered or the warnings. A last test checks the signature tables themselves. Messages are
 * compared word for word, so rewording one means changing its row here.
 */
#include "engine/answer/signatures.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::answer {
namespace {

const char* const kNeither = R"(an object that is neither a distribution of bit strings nor {"equivalent" | "prepares": name})";

// The table of a small answer: two programs, views, a call and a value.
Table declared_names() {
  // Each entry gives the kind, the view's name and the engine call. counts shows Sample while
  // circuit shows no call, a difference the seal cases use. The names seed, ghost, obs and later
  // are absent, so rows can use them as undeclared names.
  return Table{
      {"bell", {Kind::Program, std::nullopt, std::nullopt}},
      {"ghz", {Kind::Program, std::nullopt, std::nullopt}},
      {"other", {Kind::Program, std::nullopt, std::nullopt}},
      {"counts", {Kind::View, "Histogram", "Sample"}},
      {"verdict", {Kind::View, "Verdict", "Check"}},
      {"circuit", {Kind::View, "Circuit", std::nullopt}},
      {"s", {Kind::Call, std::nullopt, "Sample"}},
      {"c", {Kind::Call, std::nullopt, "Check"}},
      {"n", {Kind::Value, std::nullopt, std::nullopt}},
  };
}

// Checks the statement `x = <expression>` the way the resolver does.
Need check(const std::string& expression) {
  // The prefix takes four columns, so the expression starts at column 5 and the expected columns
  // count from there.
  auto read = syntax::read_statement("x = " + expression);
  EXPECT_TRUE(read.ok()) << expression;
  const Stmt statement{"x", read->second, 7};
  const syntax::Expr& e = read->second;
  const auto row = e.is(syntax::Expr::Variant::Call) ? call(e.name) : view(e.name);
  EXPECT_TRUE(row.has_value()) << expression;
  Need need;
  const std::string who = (e.is(syntax::Expr::Variant::Call) ? "@" : "") + e.name;
  // Nested calls are checked through this one outer call and report into the same Need:
  // Histogram(@Sample(bell)) is refused in the name of @Sample.
  check_args(*row, who, e.items, e.column, statement, declared_names(), need);
  return need;
}

TEST(AnswerSignatures, RefusesTheFirstArgumentOfTheWrongKind) {
  struct Case {
    std::string expression;
    std::string code;  // empty: the statement stands
    std::string message;
    std::uint32_t column = 0;
  };
  // 1.0 and 1e3 are refused as whole numbers although their values are whole, and
  // 9223372036854775808 is one more than a signed 64-bit integer holds; -5 passes, so this check
  // sets no lower bound on shots. The column is the offending argument's: in x = Histogram(1000)
  // the text up to the bracket fills columns 1 to 14, which puts 1000 at 15. A missing argument is
  // reported at the call that lacks it.
  const Case cases[] = {
      {"Histogram(@Sample(bell, 1000))", "", ""},
      {"Histogram(@Sample(bell))", "J103", "@Sample takes shots: a whole number", 15},
      {"Histogram(1000)", "J104",
       "Histogram's sample takes @Sample(...), not the number 1000: a number in a view comes from the engine", 15},
      {"Histogram(@Expect(bell, [\"Z0\"]))", "J104", "Histogram's sample takes @Sample(...), not @Expect", 15},
      {"Histogram(@Sampel(bell, 10))", "J102", "no engine call @Sampel: Histogram takes @Sample(...)", 15},
      {"Histogram(verdict)", "J104", "Histogram's sample takes @Sample(...), not verdict, which is not @Sample(...)", 15},
      {"Histogram(s)", "", ""},
      {"Circuit(counts)", "J104", "Circuit's program takes a program's name, not counts, which is not a program", 13},
      {"@Sample(bell, 100, null, n)", "", ""},
      {"@Sample(bell, 100, null, bell)", "J104", "@Sample's noise takes noise, as {\"readout\": 0.02}, not bell, which is not a value", 30},
      {"@Sample(bell, 1.0)", "J104", "@Sample's shots takes a whole number, not the number 1.0: a number in a view comes from the engine", 19},
      {"@Sample(bell, 1e3)", "J104", "@Sample's shots takes a whole number, not the number 1000.0: a number in a view comes from the engine", 19},
      {"@Sample(bell, 9223372036854775808)", "J104", "@Sample's shots takes a whole number, not the number 9223372036854775808: a number in a view comes from the engine", 19},
      {"@Sample(bell, -5)", "", ""},
      {"@Sample(bell, 5, 1, {\"readout\": 0.02})", "", ""},
      {"@Sample(bell, 5, 1, {\"readout\": \"a\"})", "J104", "@Sample's noise takes noise, as {\"readout\": 0.02}, not an object", 25},
      {"@Expect(bell, \"Z0 Z1\")", "", ""},
      {"@Expect(bell, [\"Z0\", 1])", "J104", "@Expect's observables takes a list of strings, not a list", 19},
      {"@Expect(bell, obs)", "J104", "@Expect's observables takes a list of strings, not obs", 19},
      {"@Check(bell, {\"00\": 0.5, \"11\": 0.5})", "", ""},
      {"@Check(bell, {\"prepares\": ghz})", "", ""},
      {"@Check(bell, other)", "", ""},
      {"@Check(bell, {\"2\": 1})", "J104", std::string("@Check's intent takes an intent (a distribution as {\"00\": 0.5, …}, a program to equal, or {\"prepares\": name}), not ") + kNeither, 18},
      {"@Check(bell, {})", "J104", std::string("@Check's intent takes an intent (a distribution as {\"00\": 0.5, …}, a program to equal, or {\"prepares\": name}), not ") + kNeither, 18},
      {"@Check(bell, {\"prepares\": \"ghz\"})", "J104", std::string("@Check's intent takes an intent (a distribution as {\"00\": 0.5, …}, a program to equal, or {\"prepares\": name}), not ") + kNeither, 18},
      {"@Check(bell, {\"equivalent\": counts})", "J104", "@Check's intent takes an intent (a distribution as {\"00\": 0.5, …}, a program to equal, or {\"prepares\": name}), not counts, which is not a program", 18},
      {"Text(\"hello\")", "", ""},
      {"Text([\"hello\"])", "J104", "Text's text takes a string, not a list", 10},
      {"Receipt(@Seal(bell))", "J104", "@Seal's statements takes a list of the statements to seal, not bell", 19},
      {"Bloch(@State(bell, 0, 1))", "", ""},
  };
  for (const Case& c : cases) {
    const Need need = check(c.expression);
    if (c.code.empty()) {
      // The streamed text is evaluated only when the expectation fails, which is when own holds a
      // value to dereference.
      EXPECT_FALSE(need.own) << c.expression << ": " << need.own->message;
      continue;
    }
    // This has to be an ASSERT, because the lines below dereference own.
    ASSERT_TRUE(need.own) << c.expression;
    EXPECT_EQ(need.own->code, c.code) << c.expression;
    EXPECT_EQ(need.own->message, c.message) << c.expression;
    EXPECT_EQ(need.own->column, c.column) << c.expression;
    EXPECT_EQ(need.own->statement, "x");
    EXPECT_EQ(need.own->line, 7u);
  }
}

TEST(AnswerSignatures, RecordsNamesUsedListedAndMissing) {
  // Undeclared names do not refuse the statement here: seed and ghost count as used and are also
  // listed as missing, in written order, while the declared bell is only used.
  const Need sample = check("Histogram(@Sample(bell, 1000, seed, ghost))");
  EXPECT_FALSE(sample.own);
  EXPECT_EQ(sample.uses, (std::vector<std::string>{"bell", "seed", "ghost"}));
  EXPECT_EQ(sample.missing, (std::vector<std::string>{"seed", "ghost"}));

  // A surplus argument is a warning and the statement stands. The column is that of the first one
  // left out: bell fills columns 13 to 16, so 2 is at 19.
  const Need extra = check("Circuit(bell, 2)");
  EXPECT_FALSE(extra.own);
  ASSERT_EQ(extra.diags.size(), 1u);
  EXPECT_EQ(extra.diags[0].message, "Circuit takes 1 argument; the rest are left out");
  EXPECT_EQ(extra.diags[0].code, "J105");
  EXPECT_EQ(extra.diags[0].column, 19u);
}

TEST(AnswerSignatures, LeavesOutListItemsALayoutOrSealDoesNotTake) {
  struct Case {
    std::string expression;
    std::vector<std::string> lists;
    std::vector<std::string> warnings;
  };
  // A list loses only the items it cannot take and keeps the others in order. An undeclared name
  // such as later stays listed. The same name can fare differently by list: the call s is left out
  // of Answer but kept in a seal, and a seal keeps counts, which shows Sample, but not circuit,
  // which shows no call.
  const Case cases[] = {
      {"Answer([counts, 3, circuit])", {"counts", "circuit"},
       {"Answer lists the number 3: a number in a view comes from the engine, which is not a statement's name: left out"}},
      {"Answer([s])", {}, {"the root lists s, which is an engine call (name a view of it) it does not take: left out"}},
      {"Answer([Circuit(bell)])", {}, {"Answer lists the view Circuit, which is not a statement's name: left out"}},
      {"Answer([n, later])", {"later"}, {"the root lists n, which is a value it does not take: left out"}},
      {"Receipt(@Seal([circuit]))", {}, {"a seal lists circuit, which is a view it does not take: left out"}},
      {"Receipt(@Seal([bell, counts, s]))", {"bell", "counts", "s"}, {}},
  };
  for (const Case& c : cases) {
    const Need need = check(c.expression);
    EXPECT_FALSE(need.own) << c.expression;
    EXPECT_EQ(need.lists, c.lists) << c.expression;
    std::vector<std::string> warnings;
    for (const Diag& d : need.diags) {
      // J104 also marks refusals in the first test; here it is a warning, since own stays empty.
      EXPECT_EQ(d.code, "J104");
      warnings.push_back(d.message);
    }
    EXPECT_EQ(warnings, c.warnings) << c.expression;
  }
}

TEST(AnswerSignatures, NamesEachArgumentKind) {
  EXPECT_EQ(CALLS.size(), 11u);
  EXPECT_EQ(VIEWS.size(), 14u);
  for (const Signature& v : VIEWS) {
    EXPECT_EQ(v.args.size(), 1u) << v.name;
    // A view that takes an engine call must name one that CALLS holds, or no answer could fill it.
    if (v.args[0].kind == ArgKind::EngineCall) {
      EXPECT_TRUE(call(v.args[0].call)) << v.name;
    }
  }
  // This pins the order of VIEWS as well as the wording: the view at index 3 must take @Sample.
  EXPECT_EQ(VIEWS[3].args[0].what(), "@Sample(...)");
  EXPECT_FALSE(view("histogram"));
  EXPECT_EQ(call("Seal")->args[0].what(), "a list of the statements to seal");
}

}  // namespace
}  // namespace kiv_zuverur::engine::answer
