/*
 * Drives the registered-pass runner with a made-up pass whose gate sets, bound and output are set
 * by each test. The pass also logs the questions it is asked, so a test can tell at which step the
 * runner stopped and not only what it returned. The tests follow the runner's own order: gate
 * sets, malformed ops, the pass's own failure, the declared output set, then the dense check and
 * the ladder. Many of them compare whole record texts or key lists, so the order in which the
 * runner writes its keys is part of what is tested.
 */
#include "engine/compile/runner.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/synth/mat.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;
using registry::GateSet;
using Json = nlohmann::ordered_json;

constexpr double kHalfTurn = 3.141592653589793;

// A pass added beside the built-in ones, answering from its fields and
// noting which questions the runner asked, in order.
class FixturePass final : public registry::Pass {
 public:
  GateSet takes_set = GateSet::Any;
  GateSet gives_set = GateSet::Any;
  // Left empty by default, which sends the pass to the ladder; a test of the dense check has to
  // set it.
  std::optional<double> bound;
  // Must be set before the pass runs, since calling an empty std::function throws.
  std::function<Result<PassOutput>(const PassInput&)> body;
  // Mutable because the interface's methods are const and still have to add to the log. version
  // and descriptor are not logged.
  mutable std::vector<std::string> asked;

  std::string name() const override {
    asked.push_back("name");
    return "mine";
  }
  std::string version() const override { return "1"; }
  Json descriptor() const override { return Json::object(); }
  GateSet takes() const override {
    asked.push_back("takes");
    return takes_set;
  }
  GateSet gives() const override {
    asked.push_back("gives");
    return gives_set;
  }
  std::optional<double> check() const override {
    asked.push_back("check");
    return bound;
  }
  Result<PassOutput> run(const PassInput& input) const override {
    asked.push_back("run");
    return body(input);
  }
};

// A pass whose output is always these ops, with a record of its own.
FixturePass giving(std::vector<Op> ops) {
  FixturePass pass;
  // The ops are copied out on each call and not moved, so one pass can be run more than once.
  pass.body = [ops = std::move(ops)](const PassInput&) -> Result<PassOutput> {
    PassOutput out;
    out.ops = ops;
    // Claims "exact" whatever the ops are, so a test on a wrong output also shows that the claim
    // does not sway the runner. It should turn up only under "said".
    out.record = Json{{"how", "by my own lights"}, {"verdict", "exact"}};
    return out;
  };
  return pass;
}

// The options live on this frame, which is enough because the input pointing to them is used only
// during the call.
Result<PassOutput> run(const FixturePass& pass, const std::vector<Op>& ops, std::uint32_t qubits,
                       double epsilon = 1e-6, double spent = 0.0) {
  Options options;
  options.epsilon = epsilon;
  return registered_pass(pass, PassInput{ops, &options, spent, qubits});
}

// Keeps the order in which the keys were written, because the record is an ordered_json.
std::vector<std::string> keys(const Json& record) {
  std::vector<std::string> out;
  for (const auto& [key, value] : record.items()) out.push_back(key);
  return out;
}

// Sets apart what the two narrower sets ask of an rz: one with a NaN angle or with none at all is
// still in the basis, yet not in Clifford+T.
TEST(GateSets, WhichOpsEachSetHolds) {
  const struct {
    Op op;
    bool basis;
    bool clifford_t;
  } cases[] = {
      {Op{Kind::H, {0}, {}}, true, true},
      {Op{Kind::Swap, {0, 1}, {}}, true, true},
      {Op{Kind::Rz, {0}, {0.1}}, true, false},
      {Op{Kind::Rz, {0}, {kHalfTurn / 2}}, true, true},
      {Op{Kind::Rz, {0}, {kHalfTurn / 4 + 1e-13}}, true, true},
      {Op{Kind::Rz, {0}, {std::numeric_limits<double>::quiet_NaN()}}, true, false},
      {Op{Kind::Rz, {0}, {}}, true, false},
      {Op{Kind::Id, {0}, {}}, false, false},
      {Op{Kind::Ch, {0, 1}, {}}, false, false},
      {Op{Kind::Ccx, {0, 1, 2}, {}}, false, false},
      // A gate held whole under extra controls is not the basis gate.
      {Op{Kind::X, {0, 1, 2}, {}}, false, false},
  };
  for (const auto& c : cases) {
    const std::vector<Op> one = {c.op};
    // Any has no column in the table because each of these ops must be in it, the x on three
    // qubits included.
    EXPECT_TRUE(inside(GateSet::Any, one));
    EXPECT_EQ(inside(GateSet::Basis, one), c.basis) << qasm::kind_name(c.op.kind);
    EXPECT_EQ(inside(GateSet::CliffordT, one), c.clifford_t) << qasm::kind_name(c.op.kind);
  }
}

TEST(RegisteredPass, SkippedOnGatesOutsideWhatItTakes) {
  FixturePass pass = giving({Op{Kind::Rz, {0}, {0.1}}});
  pass.takes_set = GateSet::CliffordT;
  const std::vector<Op> ops = {Op{Kind::H, {0}, {}}, Op{Kind::Rz, {0}, {0.1}}};
  const Result<PassOutput> out = run(pass, ops, 1);
  ASSERT_TRUE(out.ok()) << out.error().message;
  // The pass would have returned a single rz, so equal ops show that its output was not used.
  EXPECT_EQ(out->ops, ops);
  EXPECT_EQ(out->record.dump(),
            R"j({"how":"none","verdict":"skipped","why":"the circuit holds gates outside what the pass takes )j"
            R"j((clifford_t)"})j");
  // The log ends at "takes": the pass was not run.
  EXPECT_EQ(pass.asked, (std::vector<std::string>{"name", "takes"}));

  // Both angles count as multiples of π/4, the second in spite of its 1e-13 error, so the pass
  // runs and the log shows the runner's complete order of questions.
  for (const double theta : {kHalfTurn / 2, kHalfTurn / 4 + 1e-13}) {
    FixturePass runs = giving({Op{Kind::Rz, {0}, {theta}}});
    runs.takes_set = GateSet::CliffordT;
    ASSERT_TRUE(run(runs, {Op{Kind::Rz, {0}, {theta}}}, 1).ok());
    EXPECT_EQ(runs.asked, (std::vector<std::string>{"name", "takes", "run", "gives", "check"})) << theta;
  }
}

TEST(RegisteredPass, MalformedOutputsStopTheCompile) {
  const struct {
    Op op;
    const char* message;
  } cases[] = {
      {Op{Kind::H, {3}, {}}, "the pass mine gave a gate on qubit 3 of a 3-qubit program [J064]"},
      {Op{Kind::Cx, {2, 2}, {}}, "the pass mine gave a Cx on one qubit twice [J064]"},
      {Op{Kind::Rz, {0}, {}}, "the pass mine gave gates that do not read back as the same circuit [J064]"},
      {Op{Kind::Cx, {1}, {}}, "the pass mine gave gates that do not read back as the same circuit [J064]"},
  };
  for (const auto& c : cases) {
    // A sound x stands in front of the bad op, so the runner has to look past the first one. The
    // first two rows fail on the shape, the last two only when the text is read back.
    const FixturePass pass = giving({Op{Kind::X, {0}, {}}, c.op});
    const Result<PassOutput> out = run(pass, {Op{Kind::X, {0}, {}}}, 3);
    ASSERT_FALSE(out.ok()) << c.message;
    EXPECT_EQ(out.error().message, c.message);
  }
}

// The message must arrive as the pass wrote it, without the J064 tag the runner gives its own
// errors.
TEST(RegisteredPass, ItsOwnFailurePassesOnUnchanged) {
  FixturePass pass;
  pass.body = [](const PassInput&) -> Result<PassOutput> { return Error{"mine: out of paper"}; };
  const Result<PassOutput> out = run(pass, {Op{Kind::X, {0}, {}}}, 1);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().message, "mine: out of paper");
}

TEST(RegisteredPass, OutputOutsideWhatItGivesIsRejected) {
  FixturePass pass = giving({Op{Kind::Ch, {0, 1}, {}}});
  pass.gives_set = GateSet::Basis;
  // Dropping the two h would be a correct rewrite, as they cancel. The output is refused all the
  // same, because ch lies outside the declared basis set.
  const std::vector<Op> ops = {Op{Kind::Ch, {0, 1}, {}}, Op{Kind::H, {0}, {}}, Op{Kind::H, {0}, {}}};
  const Result<PassOutput> out = run(pass, ops, 2);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->ops, ops);
  EXPECT_EQ(out->record.dump(),
            R"j({"how":"the gates it gives, against what it declares","verdict":"rejected",)j"
            R"j("why":"its output holds gates outside what it declares it gives (basis)","by":"engine"})j");
  // No "check" at the end: the runner did not get as far as choosing an equivalence check.
  EXPECT_EQ(pass.asked, (std::vector<std::string>{"name", "takes", "run", "gives"}));
}

TEST(RegisteredPass, DenseCheckStopsAtItsSize) {
  // X twice is the identity; the pass writes the whole run as one Id per
  // given count, so the two circuits together hold exactly `gates` ops.
  const struct {
    std::uint32_t qubits;
    std::size_t input;
    std::size_t output;
    const char* why;
  } cases[] = {
      {9, 2, 1, "9 qubits and 3 gates: wider than the dense check runs (8 qubits)"},
      {8, 3050, 2, "8 qubits and 3052 gates: wider than the dense check runs (8 qubits)"},
      {8, 3050, 1, nullptr},
  };
  for (const auto& c : cases) {
    // The input counts are even, so the x gates cancel and the id gates are a true replacement;
    // only the size can cause a refusal.
    const std::vector<Op> ops(c.input, Op{Kind::X, {0}, {}});
    FixturePass pass = giving(std::vector<Op>(c.output, Op{Kind::Id, {0}, {}}));
    pass.bound = 1e-9;
    const Result<PassOutput> out = run(pass, ops, c.qubits);
    ASSERT_TRUE(out.ok()) << out.error().message;
    if (c.why != nullptr) {
      EXPECT_EQ(out->record["verdict"], "rejected");
      EXPECT_EQ(out->record["why"], c.why);
      // No distance among the keys, since nothing was measured. The pass's own record is still
      // attached.
      EXPECT_EQ(keys(out->record), (std::vector<std::string>{"how", "verdict", "why", "by", "said"}));
      EXPECT_EQ(out->ops, ops);
    } else {
      EXPECT_EQ(out->record["verdict"], "exact") << out->record.dump();
      // Exactly 0: x and id have only zeros and ones as entries, so nothing is rounded.
      EXPECT_EQ(out->record["distance"], 0.0);
      EXPECT_EQ(out->ops.size(), c.output);
    }
  }
}

TEST(RegisteredPass, DenseCheckAgainstTheBoundAndTheBudget) {
  const std::vector<Op> before = {Op{Kind::Rx, {0}, {0.3}}, Op{Kind::Cx, {0, 1}, {}}};
  const std::vector<Op> after = {Op{Kind::Rx, {0}, {0.3001}}, Op{Kind::Cx, {0, 1}, {}}};
  // Computed with the same call and the same argument order as in the runner, so the tests below
  // can ask for equality and not just closeness.
  const double d = synth::mat::distance(synth::mat::Dense::of(2, after), synth::mat::Dense::of(2, before));
  // The rows rely on this range. An angle 1e-4 off gives a distance of about 5e-5, above the 1e-6
  // limits and below the 1e-3 budget; outside the range a row would land in another branch.
  ASSERT_GT(d, 1e-6);
  ASSERT_LT(d, 1e-3);
  const std::string far = "the output is " + text::shortest_exponent(d) + " from the circuit before, more than ";
  const struct {
    double bound;
    double epsilon;
    // What earlier passes have used up. In the third row 1e-3 less 9.995e-4 leaves 5e-7, so a
    // budget that would have been enough when whole no longer is.
    double spent;
    const char* verdict;
    // Empty for the row that must be accepted; the loop uses this to choose what to expect.
    std::string why;
  } cases[] = {
      {1e-6, 1.0, 0.0, "rejected", far + "the pass's bound 1e-6"},
      {0.5, 1e-6, 0.0, "rejected", far + "the 1e-6 left of the compile's budget"},
      {0.5, 1e-3, 9.995e-4, "rejected", far + "the " + text::shortest_exponent(1e-3 - 9.995e-4) +
                                             " left of the compile's budget"},
      {0.5, 1e-3, 0.0, "approximate", ""},
  };
  for (const auto& c : cases) {
    FixturePass pass = giving(after);
    pass.bound = c.bound;
    const Result<PassOutput> out = run(pass, before, 2, c.epsilon, c.spent);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(out->record["verdict"], c.verdict) << c.why;
    if (c.why.empty()) {
      EXPECT_EQ(keys(out->record),
                (std::vector<std::string>{"how", "by", "distance", "max_distance", "verdict", "said"}));
      EXPECT_EQ(out->ops, after);
      EXPECT_EQ(out->distance, d);
    } else {
      EXPECT_EQ(out->record["why"], c.why);
      EXPECT_EQ(out->ops, before);
      // Nothing is charged for a refused output, although its record below still shows the
      // measured distance.
      EXPECT_EQ(out->distance, 0.0);
    }
    EXPECT_EQ(out->record["distance"], d);
    EXPECT_EQ(out->record["max_distance"], c.bound);
    // The pass's claim is kept word for word, also where the runner's verdict contradicts it.
    EXPECT_EQ(out->record["said"], (Json{{"how", "by my own lights"}, {"verdict", "exact"}}));
  }

  FixturePass same = giving(before);
  same.bound = 1e-12;
  const Result<PassOutput> exact = run(same, before, 2);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->record["verdict"], "exact");
  // The distance of a unitary from itself comes out within rounding of 0;
  // an exact output's distance is what the check measured.
  EXPECT_LE(exact->distance, 1e-15);
  EXPECT_EQ(exact->record["distance"], exact->distance);
}

// A matrix that cannot be built gives a distance that is not a number, and
// every comparison with it is false: the check must still fail.
TEST(RegisteredPass, ADistanceThatIsNotANumberIsRejected) {
  const std::vector<Op> before = {Op{Kind::Rx, {0}, {3e6}}};
  // A turn of 4π brings rx back to itself, so the two gates mean the same rotation. The refusal
  // then comes from the matrix that cannot be built and not from a real difference.
  const std::vector<Op> after = {Op{Kind::Rx, {0}, {std::fmod(3e6, 4 * kHalfTurn)}}};
  FixturePass pass = giving(after);
  // A wide bound and an equally wide budget, so that neither limit could explain the refusal.
  pass.bound = 0.5;
  const Result<PassOutput> out = run(pass, before, 1, 0.5);
  ASSERT_TRUE(out.ok()) << out.error().message;
  EXPECT_EQ(out->record["verdict"], "rejected");
  // JSON has no value for a number that is not one, so the record holds null.
  EXPECT_TRUE(out->record["distance"].is_null());
  EXPECT_EQ(out->record["why"],
            "the output's distance from the circuit before is not a number: a gate's matrix could not be built");
  EXPECT_EQ(out->ops, before);
  EXPECT_EQ(out->distance, 0.0);
}

TEST(RegisteredPass, LadderCheckCertifiesOnlyProofs) {
  const Op t{Kind::T, {0}, {}};
  // U(0.3, 0.2, 0.1) is rz(0.1), then ry(0.3), then rz(0.2), up to a phase, which is the list zyz
  // below. The pair is truly equal, and the ladder's random inputs still do not count as a check.
  const Op u{Kind::U, {0}, {0.3, 0.2, 0.1}};
  const Op iswap{Kind::Iswap, {1, 2}, {}};
  const std::vector<Op> zyz = {Op{Kind::Rz, {0}, {0.1}}, Op{Kind::Ry, {0}, {0.3}}, Op{Kind::Rz, {0}, {0.2}}};
  const struct {
    std::vector<Op> before;
    std::vector<Op> after;
    std::uint32_t qubits;
    const char* how;
    // The runner's word, not the ladder's. Two of the three rejected pairs are in fact equal:
    // being right is not enough when the ladder cannot establish it.
    const char* verdict;
    const char* why;
  } cases[] = {
      {{Op{Kind::S, {0}, {}}, Op{Kind::S, {0}, {}}}, {Op{Kind::Z, {0}, {}}}, 2, "tableau", "proof", nullptr},
      {{t, t}, {Op{Kind::S, {0}, {}}}, 2, "exact", "exact", nullptr},
      {{u}, zyz, 9, "random", "rejected",
       "the ladder found the two equal on random inputs alone, which is evidence, not a check a compile certifies"},
      {{Op{Kind::Z, {0}, {}}}, {Op{Kind::X, {0}, {}}}, 2, "tableau", "rejected",
       "the output is not the circuit before"},
      // The iswap keeps the rewriting rung from proving the pair.
      {{iswap, t}, {iswap, t, t, Op{Kind::Tdg, {0}, {}}}, 23, "none", "rejected",
       "the ladder does not decide it: 23 qubits and not both Clifford: wider than this check runs (22 qubits)"},
  };
  for (const auto& c : cases) {
    const FixturePass pass = giving(c.after);
    const Result<PassOutput> out = run(pass, c.before, c.qubits);
    ASSERT_TRUE(out.ok()) << out.error().message;
    const Json& r = out->record;
    EXPECT_EQ(r["verdict"], c.verdict) << r.dump();
    EXPECT_EQ(r["how"], std::string("the whole circuit against the circuit before, by the equivalence ladder (") +
                            c.how + ")");
    EXPECT_EQ(r["ladder"]["how"], c.how);
    // The ladder measures no distance, so accepted outputs cost the budget nothing either.
    EXPECT_EQ(out->distance, 0.0);
    if (c.why != nullptr) {
      // The ladder's full answer is kept on refusal too, with the reason right after it.
      EXPECT_EQ(keys(r), (std::vector<std::string>{"how", "verdict", "by", "ladder", "why", "said"}));
      EXPECT_EQ(r["why"], c.why);
      EXPECT_EQ(out->ops, c.before);
    } else {
      EXPECT_EQ(keys(r), (std::vector<std::string>{"how", "verdict", "by", "ladder", "said"}));
      EXPECT_EQ(out->ops, c.after);
    }
  }
}

TEST(RegisteredPass, APassWithoutARecordHasNoSaid) {
  FixturePass pass;
  // Returns its input and leaves the record untouched, which the runner sees as null.
  pass.body = [](const PassInput& input) -> Result<PassOutput> {
    PassOutput out;
    out.ops.assign(input.ops.begin(), input.ops.end());
    return out;
  };
  const Result<PassOutput> out = run(pass, {Op{Kind::H, {0}, {}}}, 1);
  ASSERT_TRUE(out.ok());
  // The verdict does not depend on the pass having said anything: h against h is settled by the
  // ladder alone.
  EXPECT_EQ(out->record["verdict"], "proof");
  EXPECT_FALSE(out->record.contains("said"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
