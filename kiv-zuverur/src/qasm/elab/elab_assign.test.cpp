/*
 * Runs single assignments against a scope that already holds one name for each kind of target, and
 * compares the outcome as text. The refusals use a new fixture for each case. The test on unknown
 * values keeps one fixture, so its four statements build on each other and must run in order.
 */
#include <gtest/gtest.h>

#include "qasm/elab/elab_steps.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing_steps::Steps;

// Qubits q, measured bits c, a subroutine's bit argument arg, variables of
// every kind, and y not known on reading.
struct Assigns : Steps {
  explicit Assigns(std::string src) : Steps(std::move(src)) {
    qubits("q", 1);
    bits("c", 2);
    // Marks bits 0 and 1 as written by a measurement, which assign() looks up before it lets a
    // plain value into a bit.
    el->written.insert(0);
    el->written.insert(1);
    // The 1 after the bit list is the flag by which assign() knows a subroutine's argument.
    el->bind("arg", Binding{Binding::Bits{numbers({5}), 1}});
    var("x", value::int_val(1), Ty{Ty::Int{}});
    // The last argument is the kind that assign() tests: 1 for a constant, 2 for an input and,
    // further down, 5 for a `readonly` array. Left out, as for `x`, it is 0, an ordinary variable.
    var("k", value::int_val(1), Ty{Ty::Int{}}, 1);
    var("n", value::int_val(1), Ty{Ty::Int{}}, 2);
    var("i", value::int_val(1), Ty{Ty::Int{}}, kLoopVariable);
    var("ro", value::int_val(1), Ty{Ty::Int{}}, 5);
    el->bind("y", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`y` is not known on reading", 0}});
    // Its reason differs from that of `y`, so a test can tell whose reason was passed on.
    el->bind("z", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "`z` came from elsewhere", 0}});
  }
  std::string assign(std::size_t i) {
    Done d = el->assign(kind<ast::S::Assign>(i), stmt(i));
    return d.ok() ? "ok" : d.error().to_string();
  }
};

TEST(ElabAssign, TargetsThatCannotBeAssigned) {
  struct Case {
    std::string src;
    std::string outcome;
  };
  // `n += 2` shows that a compound operator is refused like a plain one. The last two cases have a
  // good target and fail on the value.
  const Case cases[] = {
      {"x[0][1] = 1;", "line 1: an assignment's target is a variable or a register's bits [Q110]"},
      {"nothing = 1;", "line 1: unknown name nothing [Q102]"},
      {"x = measure q;", "line 1: `x` is not a bit: a measurement gives bits [Q128]"},
      {"q = 1;", "line 1: `q` is qubits; qubits are changed by gates [Q110]"},
      {"k = 2;", "line 1: `k` is a constant; it cannot be assigned [Q127]"},
      {"n += 2;", "line 1: `n` is an input; it cannot be assigned [Q127]"},
      {"i = 2;", "line 1: `i` is a loop's variable; it cannot be assigned [Q127]"},
      {"ro = 2;",
       "line 1: `ro` is a `readonly` array argument: a reference to the caller's array, which this subroutine reads "
       "and does not change; declare it `mutable` to write it [Q131]"},
      {"arg = 1;", "line 1: `arg` is a subroutine's argument: it is read, not written [Q319]"},
      {"x = c;",
       "line 1: `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), and "
       "no other run-time value is held [Q306]"},
      {"x = q;", "line 1: `q` is qubits, not a value [Q110]"},
  };
  for (const Case& c : cases) {
    Assigns t(c.src);
    EXPECT_EQ(t.assign(0), c.outcome) << c.src;
  }
}

TEST(ElabAssign, ValuesNotKnownOnReadingTravelToTheVariable) {
  Assigns t("x = y;\nx += 1;\nz -= 1;\nz = y;");
  ASSERT_EQ(t.assign(0), "ok");
  // `x` held 1 before; the unknown value must clear it and not leave the old one readable.
  EXPECT_FALSE(t.variable("x").value);
  EXPECT_EQ(t.variable("x").reason, "`y` is not known on reading");
  EXPECT_EQ(t.variable("x").ty, Ty{Ty::Int{}});
  EXPECT_EQ(t.variable("x").kind, 0);
  // A compound assignment to a variable not known keeps it not known.
  ASSERT_EQ(t.assign(1), "ok");
  // The added 1 is known, but the old value is not, so the reason taken from `y` stays.
  EXPECT_EQ(t.variable("x").reason, "`y` is not known on reading");
  ASSERT_EQ(t.assign(2), "ok");
  EXPECT_EQ(t.variable("z").reason, "`z` came from elsewhere");
  ASSERT_EQ(t.assign(3), "ok");
  // A plain assignment does not look at the old value, so the reason of `z` gives way to that of
  // `y`.
  EXPECT_EQ(t.variable("z").reason, "`y` is not known on reading");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
