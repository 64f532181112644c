/*
 * Drives whole compiles and looks at the refusal message or at the certificate, the stages and the
 * output program. Most tests swap the real passes for fixture passes whose rule is a lambda, so
 * that a chosen verdict, distance or wrong gate meets the driver's own checks; the others use the
 * built-in passes end to end. A refusal is compared as text through refusal_of, so a changed
 * message breaks these tests. The last test stands apart and pins the quarter-rotation test by a
 * table of angles.
 */
#include "engine/compile/compile.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/compile/counts.hpp"
#include "engine/compile/fixture.test.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/rewrite/render.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using Json = nlohmann::ordered_json;
using qasm::Kind;
using qasm::Op;

// The closing measurements are held as pairs, so `ops` has just the h and the cx.
constexpr std::string_view kBell =
    "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; c[1] = measure q[1];";

qasm::Program program_of(std::string_view text) { return qasm::parse(text).value(); }

// Leaves the other options at their defaults, which the tests rely on: a budget of 1e-6, no twirl,
// no dd and no stages.
Options options_of(Basis basis, std::uint8_t level) {
  Options options;
  options.basis = basis;
  options.level = level;
  return options;
}

// A program of `count` x gates on one qubit, then its measurement.
qasm::Program x_gates(std::size_t count) {
  // Built by hand, so that a program of 200000 gates needs no text to be written and parsed.
  qasm::Program p;
  p.qubit_count = 1;
  p.bit_count = 1;
  p.pairs = {{0, 0}};
  p.ops.assign(count, Op{Kind::X, {0}, {}});
  return p;
}

// Success gives the word "compiled", so one text comparison covers both outcomes and shows the
// message when a compile is refused unexpectedly.
std::string refusal_of(const Result<Compiled>& compiled) { return compiled.ok() ? "compiled" : compiled.error().message; }

TEST(CompileIn, StandardLevelZeroRunsTheOneLowerPassExactly) {
  const qasm::Program bell = program_of(kBell);
  const auto compiled = compile_in(registry::builtins().passes, bell, options_of(Basis::Standard, 0), {});
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const Json& certificate = compiled->certificate;
  // The JSON type keeps insertion order, so comparing this list pins the order of the members as
  // well as their names.
  std::vector<std::string> members;
  for (const auto& [key, value] : certificate.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"form", "basis", "level", "source", "output", "epsilon", "passes",
                                               "rotations", "whole", "verdict", "reading"}));
  EXPECT_EQ(certificate["form"], "kiv.zuverur.compile/1");
  EXPECT_EQ(certificate["basis"], "standard");
  EXPECT_EQ(certificate["level"], 0);
  // "rotations" and "each" are absent because the lower pass approximated nothing; they appear
  // only when a pass reports them.
  EXPECT_EQ(certificate["epsilon"].dump(), R"({"budget":1e-06,"bound":0.0})");
  ASSERT_EQ(certificate["passes"].size(), 1u);
  EXPECT_EQ(certificate["passes"][0]["pass"], "lower");
  // "component" is written only for passes that are not built in.
  EXPECT_FALSE(certificate["passes"][0].contains("component"));
  EXPECT_EQ(certificate["verdict"], "exact");
  EXPECT_EQ(certificate["whole"]["verdict"], "exact");
  // Nothing was spent, so the whole check allows just its fixed slack of 0 + 1e-9.
  EXPECT_LE(certificate["whole"]["distance"].get<double>(), 1e-9);
  EXPECT_NE(certificate["reading"].get<std::string>().find(
                "up to a global phase exactly, to the rounding of doubles at most."),
            std::string::npos);
  // The hashes are of the texts the one writer makes of the source and the output.
  EXPECT_EQ(certificate["source"]["hash"], hash_hex(rewrite::render(bell.ops, 2, bell.pairs, 2)));
  EXPECT_EQ(certificate["source"]["qubits"], 2);
  EXPECT_EQ(certificate["output"]["hash"], hash_hex(compiled->qasm));
  // The returned program and the returned text must describe the same output: rendering the one
  // gives the other.
  EXPECT_EQ(compiled->qasm, rewrite::render(compiled->program.ops, 2, bell.pairs, 2));
  EXPECT_EQ(compiled->program.pairs, bell.pairs);
  EXPECT_FALSE(compiled->program.steps.has_value());
  EXPECT_TRUE(compiled->stages.empty());
}

TEST(CompileIn, AtMostTwoHundredThousandOps) {
  // The limit is the driver's: passes that keep the circuit spare the time.
  const auto passes = fixture::passes(fixture::kAllNames, [](std::string_view, const PassInput& input) {
    return Result<PassOutput>(fixture::same_ops(input, "exact"));
  });
  // The standard level-0 pipeline holds a single pass, so each compile below makes one run over
  // the ops.
  const Options standard = options_of(Basis::Standard, 0);
  // The limit itself is accepted. The dense check still runs at this size, since one qubit costs 4
  // × (200000 + 200000) = 1.6e6, under 2e8.
  const auto most = compile_in(passes, x_gates(200000), standard, {});
  ASSERT_TRUE(most.ok()) << most.error().message;
  EXPECT_EQ(most->program.ops.size(), 200000u);
  EXPECT_EQ(refusal_of(compile_in(passes, x_gates(200001), standard, {})),
            "200001 gates; a compile takes at most 200000");
}

TEST(CompileIn, MeasurementsInTheMiddleAreRefusedBeforeAnyPassRuns) {
  // Captured by reference and raised on each pass run, so it tells a refusal made up front from
  // one made after work was done.
  int runs = 0;
  const auto passes = fixture::passes(fixture::kAllNames, [&runs](std::string_view, const PassInput& input) {
    ++runs;
    return Result<PassOutput>(fixture::same_ops(input, "exact"));
  });
  // The x acts on a qubit that was already measured, so the measurement cannot be moved to the
  // end.
  const qasm::Program mid = program_of("OPENQASM 3.0; qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0];");
  EXPECT_EQ(refusal_of(compile_in(passes, mid, options_of(Basis::Standard, 0), {})),
            "the program measures in the middle, resets after a gate or acts on what it measured; compiling takes "
            "programs whose measurements all come at the end");
  EXPECT_EQ(runs, 0);
  const auto at_end = compile_in(passes, program_of(kBell), options_of(Basis::Standard, 0), {});
  EXPECT_TRUE(at_end.ok());
  // The counter went from 0 to 1, which shows that the rule does get called and that the zero
  // above means something.
  EXPECT_EQ(runs, 1);
}

TEST(CompileIn, CliffordTOutputHoldsNoOtherGate) {
  // Passes that leave the circuit as it is, so a rotation survives them.
  const auto passes = fixture::passes(fixture::kAllNames, [](std::string_view, const PassInput& input) {
    return Result<PassOutput>(fixture::same_ops(input, "exact"));
  });
  // rz(pi/4) is refused although its angle is a whole quarter, because rz is not one of the fixed
  // kinds; id is refused for its kind too. swap and sdg are allowed.
  const struct {
    const char* program;
    bool refused;
  } cases[] = {
      {"OPENQASM 3.0; qubit[1] q; rz(pi/8) q[0];", true},
      {"OPENQASM 3.0; qubit[1] q; rz(pi/4) q[0];", true},
      {"OPENQASM 3.0; qubit[1] q; id q[0];", true},
      {"OPENQASM 3.0; qubit[2] q; h q[0]; t q[0]; cx q[0], q[1]; swap q[0], q[1]; sdg q[1];", false},
  };
  for (const auto& c : cases) {
    const auto compiled = compile_in(passes, program_of(c.program), options_of(Basis::CliffordT, 1), {});
    EXPECT_EQ(refusal_of(compiled),
              c.refused ? "a gate off Clifford+T is left after the passes: refused" : "compiled")
        << c.program;
  }
}

TEST(CompileIn, VerdictsDecideWhichOutputsStandAndHowTheyCompose) {
  // A verdict the driver does not know, such as "whatever", lets the output stand but adds nothing
  // to the composed verdict. With both passes dropped no accepted check is left, and the result is
  // "proof".
  const struct {
    std::vector<std::string> verdicts;  // for lower, then simplify (the level-0 pipeline and one chosen pass)
    const char* composed;
    std::size_t zs;  // how many outputs stood
  } cases[] = {
      {{"proof", "proof"}, "proof", 2},
      {{"proof", "exact"}, "exact", 2},
      {{"approximate", "exact"}, "approximate", 2},
      {{"skipped", "rejected"}, "proof", 0},
      {{"exact", "rejected"}, "exact", 1},
      {{"whatever", "proof"}, "proof", 2},
  };
  for (const auto& c : cases) {
    // Each pass swaps x and z; its verdict decides whether that stands.
    const auto passes = fixture::passes(fixture::kAllNames, [&](std::string_view name, const PassInput& input) {
      // Index 0 is the verdict of lower and index 1 that of simplify, the two passes that run
      // here.
      PassOutput out = fixture::same_ops(input, c.verdicts[name == "lower" ? 0 : 1]);
      // The flip is wrong for one x, but the program has two: X X and Z Z are both the identity,
      // so the whole check passes whichever outputs stand.
      for (Op& op : out.ops) op.kind = op.kind == Kind::X ? Kind::Z : Kind::X;
      return Result<PassOutput>(std::move(out));
    });
    const PassList chosen = {"simplify"};
    const auto compiled =
        compile_in(passes, program_of("OPENQASM 3.0; qubit[1] q; x q[0]; x q[0];"), options_of(Basis::Standard, 0),
                   chosen);
    ASSERT_TRUE(compiled.ok()) << compiled.error().message;
    // X X and Z Z are the same circuit; two flips come back to X X.
    EXPECT_EQ(compiled->program.ops[0].kind, c.zs == 1 ? Kind::Z : Kind::X);
    EXPECT_EQ(compiled->certificate["verdict"], c.composed);
    const Json& records = compiled->certificate["passes"];
    ASSERT_EQ(records.size(), 2u);
    for (const Json& r : records) {
      const std::string verdict = r["check"]["verdict"];
      if (verdict == "skipped" || verdict == "rejected") {
        // Equal counts show that a dropped output did not reach `current`.
        EXPECT_EQ(r["before"], r["after"]);
      }
    }
  }
}

TEST(CompileIn, TheBudgetHoldsTheSumOfTheAcceptedDistances) {
  // Makes a pass set in which lower claims the given distance and the other passes are skipped, so
  // the sum is lower's distance alone.
  const auto with_distances = [](double lower) {
    return fixture::passes(fixture::kAllNames, [=](std::string_view name, const PassInput& input) {
      const bool first = name == "lower";
      // The skipped pass's distance would break the budget, had it counted.
      return Result<PassOutput>(fixture::same_ops(input, first ? "approximate" : "skipped", first ? lower : 5.0));
    });
  };
  const qasm::Program bell = program_of(kBell);
  const PassList chosen = {"simplify"};
  const Options standard = options_of(Basis::Standard, 0);

  const auto within = compile_in(with_distances(2.5e-7), bell, standard, chosen);
  ASSERT_TRUE(within.ok()) << within.error().message;
  // The sum is 0 + 2.5e-7; the skipped 5.0 is not in it.
  EXPECT_EQ(within->certificate["epsilon"]["bound"], 2.5e-7);
  EXPECT_EQ(within->certificate["verdict"], "approximate");
  EXPECT_EQ(within->certificate["whole"]["verdict"], "approximate");
  EXPECT_NE(within->certificate["reading"].get<std::string>().find(
                "up to a global phase to within 2.5e-7 in the operator norm (the budget was 1e-6)."),
            std::string::npos);
  // The budget is inclusive: a sum of exactly 1e-6 still fits.
  EXPECT_TRUE(compile_in(with_distances(1e-6), bell, standard, chosen).ok());
  EXPECT_EQ(refusal_of(compile_in(with_distances(2e-6), bell, standard, chosen)),
            "the passes' distances add to 2e-6, more than the budget 1e-6");
  // No comparison with NaN holds, so the driver's negated test `!(spent <= epsilon)` is true and
  // refuses; a plain `spent > epsilon` would let it through.
  EXPECT_EQ(refusal_of(compile_in(with_distances(std::numeric_limits<double>::quiet_NaN()), bell, standard,
                                  chosen)),
            "the passes' distances add to NaN, more than the budget 1e-6");
}

TEST(CompileIn, TheWholeCheckRefusesAnOutputFartherThanTheBound) {
  // A pass that claims an exact output but writes z for x.
  const auto lying = fixture::passes(fixture::kAllNames, [](std::string_view, const PassInput& input) {
    // The claimed distance is 0 and the verdict is "exact", so the record and the budget raise no
    // objection and only the comparison of unitaries can notice.
    PassOutput out = fixture::same_ops(input, "exact");
    for (Op& op : out.ops) op.kind = Kind::Z;
    return Result<PassOutput>(std::move(out));
  });
  const std::string refusal =
      refusal_of(compile_in(lying, program_of("OPENQASM 3.0; qubit[1] q; x q[0];"), options_of(Basis::Standard, 0), {}));
  // The text around the distance is pinned but not its digits, which depend on floating-point
  // arithmetic.
  EXPECT_EQ(refusal.rfind("the output is ", 0), 0u) << refusal;
  EXPECT_NE(refusal.find(" from the program, more than the passes' bound 0e0: refused"), std::string::npos) << refusal;

  // An angle no matrix is built for gives a NaN distance, refused the same way.
  const auto far = compile_in(fixture::passes(fixture::kAllNames,
                                              [](std::string_view, const PassInput& input) {
                                                PassOutput out = fixture::same_ops(input, "exact");
                                                // Appended after the x, so the op list stays well
                                                // formed and just the angle is beyond use.
                                                out.ops.push_back(Op{Kind::Rz, {0}, {1e300}});
                                                return Result<PassOutput>(std::move(out));
                                              }),
                              program_of("OPENQASM 3.0; qubit[1] q; x q[0];"), options_of(Basis::Standard, 0), {});
  EXPECT_EQ(refusal_of(far), "the output is NaN from the program, more than the passes' bound 0e0: refused");
}

TEST(CompileIn, NineQubitsAreCheckedByComposition) {
  const auto same = fixture::passes(fixture::kAllNames, [](std::string_view, const PassInput& input) {
    return Result<PassOutput>(fixture::same_ops(input, "proof"));
  });
  // The cx joins the first and the last qubit, so the program does use the ninth one.
  const auto compiled = compile_in(same, program_of("OPENQASM 3.0; qubit[9] q; cx q[0], q[8];"),
                                   options_of(Basis::Standard, 0), {});
  ASSERT_TRUE(compiled.ok());
  // No "distance" member here: nothing was measured on the whole, and the guarantee rests on the
  // pass records.
  EXPECT_EQ(compiled->certificate["whole"].dump(),
            R"({"how":"the passes' own checks, composed: each acts where it acts, and distances add by the triangle inequality","verdict":"composition"})");
  EXPECT_EQ(compiled->certificate["verdict"], "proof");
}

TEST(CompileIn, PassOrderStagesRotationsAndComponents) {
  // Every pass approximates rotations and reports them under its own name.
  const fixture::Rule rule = [](std::string_view name, const PassInput& input) {
    // The circuit is left alone, so what differs between the passes is only the bookkeeping under
    // test.
    PassOutput out = fixture::same_ops(input, "exact");
    // simplify reports 2 rotations and the others 1, so the certificate shows whose report was
    // kept.
    out.approximated = Approximated{name == "simplify" ? 2u : 1u, 0.25};
    out.rotation_records = std::vector<Json>{Json{{"by", name}}};
    return Result<PassOutput>(std::move(out));
  };
  auto passes = fixture::passes({"lower", "simplify"}, rule);
  // A registered twirl runs under the runner, whose own record stands.
  passes.push_back(std::move(fixture::passes({"twirl"}, rule, registry::Origin::Registered)[0]));
  Options options = options_of(Basis::Standard, 0);
  // Setting a value is enough to add the twirl pass at the end of the list; the rule ignores the
  // number itself.
  options.twirl = 7;
  options.stages = true;
  const PassList chosen = {"simplify"};
  const auto compiled = compile_in(passes, program_of(kBell), options, chosen);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const Json& certificate = compiled->certificate;
  std::vector<std::string> order;
  for (const Json& r : certificate["passes"]) order.push_back(r["pass"]);
  // lower comes from the level-0 pipeline, simplify from the chosen list and twirl from the
  // options, in that order.
  EXPECT_EQ(order, (std::vector<std::string>{"lower", "simplify", "twirl"}));
  EXPECT_FALSE(certificate["passes"][1].contains("component"));
  EXPECT_EQ(certificate["passes"][2]["component"], passes[2].identity.to_json());
  std::vector<std::string> budget_members;
  for (const auto& [key, value] : certificate["epsilon"].items()) budget_members.push_back(key);
  // "bound" is written after the loop, which is why it follows the two members that the passes set
  // during it.
  EXPECT_EQ(budget_members, (std::vector<std::string>{"budget", "rotations", "each", "bound"}));
  // simplify ran after lower and replaced its 1 by 2. The registered twirl's own report of 1 does
  // not show up, and neither do its rotation records below.
  EXPECT_EQ(certificate["epsilon"]["rotations"], 2);
  EXPECT_EQ(certificate["epsilon"]["each"], 0.25);
  EXPECT_EQ(certificate["rotations"].dump(), R"([{"by":"simplify"}])");
  ASSERT_EQ(compiled->stages.size(), 3u);
  EXPECT_EQ(compiled->stages[1].first, "simplify");
  // The last stage is rendered from the same ops as the final text, so the two must match to the
  // byte.
  EXPECT_EQ(compiled->stages[2].second, compiled->qasm);
}

TEST(CompileIn, APassNoEntryHoldsIsRefused) {
  // lower is present and runs; the refusal comes when the loop reaches simplify and finds no
  // entry.
  const auto only_lower = fixture::passes({"lower"}, [](std::string_view, const PassInput& input) {
    return Result<PassOutput>(fixture::same_ops(input, "exact"));
  });
  const PassList chosen = {"simplify"};
  EXPECT_EQ(refusal_of(compile_in(only_lower, program_of(kBell), options_of(Basis::Standard, 0), chosen)),
            "no pass simplify here [J060]");
}

TEST(CompileIn, AGateHeldWholeIsWrittenInStandardGatesFirst) {
  qasm::Program whole;
  whole.qubit_count = 4;
  whole.bit_count = 4;
  whole.pairs = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  // Four qubits on a kind that takes one: the three extra ones are controls.
  whole.ops = {Op{Kind::X, {0, 1, 2, 3}, {}}};  // x under three controls, held as one op
  const auto compiled = compile_in(registry::builtins().passes, whole, options_of(Basis::Standard, 0), {});
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  // The source counts are those of the written-out gates, so the one op given here shows as more
  // than one.
  EXPECT_GT(compiled->certificate["source"]["counts"]["gates"].get<int>(), 1);
  EXPECT_EQ(compiled->certificate["verdict"], "exact");
}

TEST(CompileIn, CliffordTPipelinesRunEndToEndWithTheBuiltInPasses) {
  // 0.3 / (π/4) is about 0.382, no whole quarter, so this rotation has no exact form in the fixed
  // gates and must be approximated.
  const qasm::Program program = program_of("OPENQASM 3.0; qubit[2] q; rz(0.3) q[0]; cx q[0],q[1];");
  for (const std::uint8_t level : {0, 1, 2}) {
    const auto compiled = compile_in(registry::builtins().passes, program, options_of(Basis::CliffordT, level), {});
    ASSERT_TRUE(compiled.ok()) << compiled.error().message;
    for (const Op& op : compiled->program.ops) {
      EXPECT_TRUE(fixed_basis_kind(op.kind)) << qasm::kind_name(op.kind);
    }
    const Json& certificate = compiled->certificate;
    EXPECT_EQ(certificate["verdict"], "approximate");
    // One rz in the source gives one approximated rotation at each level, and one record of it.
    EXPECT_EQ(certificate["epsilon"]["rotations"], 1);
    EXPECT_EQ(certificate["rotations"].size(), 1u);
    const Json& whole = certificate["whole"];
    EXPECT_EQ(whole["how"], "the dense unitaries of the whole program and the whole output");
    EXPECT_EQ(whole["verdict"], "approximate");
    const double bound = certificate["epsilon"]["bound"].get<double>();
    // Some distance must have been spent, since the rotation is approximated, and it must fit the
    // default budget of 1e-6.
    EXPECT_GT(bound, 0.0);
    EXPECT_LE(bound, 1e-6);
    // The measured distance may not exceed what the passes claimed, apart from the 1e-9 left for
    // rounding in the dense check.
    EXPECT_LE(whole["distance"].get<double>(), bound + 1e-9);
    for (const Json& entry : certificate["passes"]) {
      EXPECT_NE(entry["check"]["verdict"], "rejected") << entry.dump();
    }
  }
  // The standard basis keeps the rotation, its level 1 folding phases exactly.
  const auto standard = compile_in(registry::builtins().passes, program, options_of(Basis::Standard, 1), {});
  ASSERT_TRUE(standard.ok()) << standard.error().message;
  // Equal op for op: with one rotation and one cx there is nothing to merge, so level 1 must
  // return the program as it was.
  EXPECT_EQ(standard->program.ops, program.ops);
  EXPECT_EQ(standard->certificate["verdict"], "exact");
}

TEST(CompileIn, CliffordTEndsNoLongerAfterItsLastLoweringThanAfterItsLastSimplify) {
  // Conjugations by h that share their h's, and merges into gates the last
  // lowering writes as two or three: none may be undone by that lowering.
  const std::string_view programs[] = {
      "OPENQASM 3.0; qubit[2] q; h q[0]; t q[0]; h q[0]; t q[0]; h q[0]; t q[0]; h q[0]; cx q[0], q[1];",
      "OPENQASM 3.0; qubit[2] q; h q[1]; s q[1]; h q[1]; s q[1]; h q[1]; cx q[0], q[1]; s q[0]; t q[0];",
      "OPENQASM 3.0; qubit[2] q; h q[0]; rz(0.3) q[0]; h q[0]; rz(0.3) q[0]; h q[0]; cx q[1], q[0];",
  };
  // Counts gates by reading a stage's text again, as the stages keep only names and texts.
  const auto gates_of = [](const std::string& text) { return program_of(text).ops.size(); };
  for (const std::string_view text : programs) {
    for (const std::uint8_t level : {1, 2}) {
      Options options = options_of(Basis::CliffordT, level);
      // The comparison needs the text after each pass, and stages are kept only on request.
      options.stages = true;
      const auto compiled = compile_in(registry::builtins().passes, program_of(text), options, {});
      ASSERT_TRUE(compiled.ok()) << compiled.error().message;
      const auto& stages = compiled->stages;
      // Asserted before the indexing below, where size() - 2 would wrap around on a shorter list.
      ASSERT_GE(stages.size(), 2u);
      // The two names fix what is compared: should the pipeline end otherwise, the test stops here
      // and does not compare unrelated stages.
      ASSERT_EQ(stages.back().first, "lower");
      ASSERT_EQ(stages[stages.size() - 2].first, "simplify");
      // Fewer or equal gates pass, so the last lowering may shorten the circuit but must not
      // lengthen it.
      EXPECT_LE(gates_of(stages.back().second), gates_of(stages[stages.size() - 2].second))
          << text << " at level " << int{level} << ": " << stages[stages.size() - 2].second << " then "
          << stages.back().second;
    }
  }
}

TEST(QuarterMultiple, WholeMultiplesOfAQuarterRotation) {
  // π/4 as a double, so the multiples in the table are built from the same rounded value.
  constexpr double kQuarter = 0.7853981633974483;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The tolerance traced: 7e-13 / 0.7854 is about 8.9e-13 quarters, inside 1e-12, while 8e-13 /
  // 0.7854 is about 1.02e-12, outside. For the saturated cases, 2^63 − 1 leaves 7 modulo 8 and
  // −2^63 leaves 0.
  const struct {
    double theta;
    // Empty means no whole multiple, which differs from 0, the multiple of a full turn or of no
    // turn at all.
    std::optional<std::uint8_t> multiple;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {kQuarter, 1},
      {2 * kQuarter, 2},
      {5 * kQuarter, 5},
      {8 * kQuarter, 0},
      // Negative multiples count modulo 8 in two's complement.
      {-kQuarter, 7},
      {-3 * kQuarter, 5},
      // The tolerance is 1e-12 in units of π/4, not radians.
      {kQuarter + 7e-13, 1},
      {kQuarter + 8e-13, std::nullopt},
      {0.3, std::nullopt},
      {kQuarter / 2, std::nullopt},
      // Far out every double is whole; the multiple saturates at 2^63 − 1.
      {1e300, 7},
      {-1e300, 0},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(quarter_multiple(c.theta), c.multiple) << c.theta;
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
