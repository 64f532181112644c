/*
 * Checks the QIR reader from small pieces up to whole programs: first the helpers that split and
 * read operand text, then single operand lookups on a Reader, then sequences of instruction lines.
 * The sequences go through Fixture::run, which feeds one Reader with a path and a statement body
 * kept between lines, so a later line can use a name an earlier one defined. What comes back is
 * either the statements as text or the first refusal. The table-driven tests build a new Fixture
 * for each row, because a Reader remembers measurements and counts.
 */
#include "engine/formats/qir_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "text.hpp"

namespace kiv_zuverur::engine::formats::qir {
namespace {

// Empty lists declare no computable number types: with adaptive_with() alone, `add i64 2, 3` is
// refused with Q704, while `xor` and `icmp eq` on i1 operands are still read.
Allowed adaptive_with(std::vector<std::string> ints = {}, std::vector<std::string> floats = {}) {
  Allowed a;
  a.profile = Profile::Adaptive;
  a.int_computations = std::move(ints);
  a.float_computations = std::move(floats);
  return a;
}

// A reader over a module that defines one function, @helper.
struct Fixture {
  // The order of these members matters: they are initialised as declared, and the constructor
  // hands module and entry to reader, so both have to come before it.
  Module module;
  Func entry;
  Reader reader;
  Path path;
  std::vector<emit::Stmt> body;

  explicit Fixture(Allowed allowed) : module(helper_module()), reader(module, entry, std::move(allowed)) {}

  static Module helper_module() {
    Module m;
    // @helper must be defined for a call of it to be refused as an IR-defined function (Q704).
    // @puts, which has no definition here, gets the unknown-function refusal (Q706) instead.
    m.funcs.push_back(Func{"helper", {}, {}, 1});
    return m;
  }

  // Reads the lines in order, numbered from 10; the statements written, or
  // the first refusal.
  std::string run(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // path and body carry over from one line to the next. A refusal returns before the body is
      // printed, so statements already written by earlier lines do not show in a refused outcome.
      const auto done = reader.instruction(Line{lines[i], static_cast<std::uint32_t>(10 + i)}, path, body);
      if (!done) return done.error().to_string();
    }
    std::string out;
    emit::write_body(out, body, 0);
    return out;
  }

  // Both at() and std::get throw, so a name that was not defined, or that holds a number rather
  // than a boolean, fails the test instead of giving an empty text.
  std::string cond_of(const std::string& name) const {
    const auto& b = std::get<val::Bool>(path.vals.at(name));
    std::string out;
    b.cond.text(out);
    return out;
  }
};

// Index 0 has its own spelling: pointer(0) is `ptr null`, pointer(3) is `ptr inttoptr (i64 3 to
// ptr)`. The same text serves for qubits and for results.
std::string pointer(std::uint64_t i) {
  return i == 0 ? "ptr null" : "ptr inttoptr (i64 " + std::to_string(i) + " to ptr)";
}

// The name includes its form suffix, so call("h__body", pointer(0)) gives `call void
// @__quantum__qis__h__body(ptr null)`.
std::string call(std::string_view name, std::string_view args) {
  return "call void @__quantum__qis__" + std::string(name) + "(" + std::string(args) + ")";
}

TEST(QirReader, OperandTexts) {
  // A comma splits only at the outer level: the ones inside the braces and inside the quoted name
  // stay in their piece, so seven commas or fewer in the text do not matter, just where they
  // stand.
  EXPECT_EQ(split_top("ptr null, double 0.5, { i32, i64 } { i32 1, i64 2 }, ptr @\"a,b\""),
            (std::vector<std::string_view>{"ptr null", "double 0.5", "{ i32, i64 } { i32 1, i64 2 }", "ptr @\"a,b\""}));
  // An empty piece between two commas is kept, but a trailing comma adds none: `a,,b,` gives three
  // pieces, not four.
  EXPECT_EQ(split_top("a,,b,"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_TRUE(split_top("  ").empty());
  EXPECT_EQ(arg_value("ptr writeonly align 8 null"), "null");
  EXPECT_EQ(arg_value("%Qubit* inttoptr (i64 3 to %Qubit*)"), "inttoptr (i64 3 to %Qubit*)");
  EXPECT_EQ(arg_value("double -1.5"), "-1.5");
  // With a type and an attribute but no value, the result is empty text rather than the attribute
  // taken for a value.
  EXPECT_EQ(arg_value("ptr nonnull"), "");
  EXPECT_EQ(pointer_index("null"), 0U);
  EXPECT_EQ(pointer_index("inttoptr (i64 3 to ptr)"), 3U);
  EXPECT_EQ(pointer_index("inttoptr (i64 +7 to ptr)"), 7U);
  // The integer type has to be i64; the same index written as i32 is no constant index.
  EXPECT_EQ(pointer_index("inttoptr (i32 3 to ptr)"), std::nullopt);
  // This number is 2^64, one more than 64 bits hold. It must give no index, because wrapping would
  // turn it into index 0, a valid qubit.
  EXPECT_EQ(pointer_index("inttoptr (i64 18446744073709551616 to ptr)"), std::nullopt);
  EXPECT_EQ(pointer_index("%q"), std::nullopt);
}

TEST(QirReader, QubitAndResultOperands) {
  Fixture f(Allowed{});
  EXPECT_EQ(f.reader.qubit("null", 3).value(), 0U);
  // 65535 is the highest index taken. The count that follows is the highest index plus one, 65536,
  // although just two different qubits were named.
  EXPECT_EQ(f.reader.qubit("inttoptr (i64 65535 to ptr)", 3).value(), 65535U);
  EXPECT_EQ(f.reader.qubits_used, 65536U);
  EXPECT_EQ(f.reader.qubit("inttoptr (i64 65536 to ptr)", 3).error().to_string(),
            "line 3: qubit 65536: more qubits than the reader takes [Q707]");
  EXPECT_EQ(f.reader.qubit("inttoptr (i32 3 to ptr)", 3).error().to_string(),
            "line 3: the qubit inttoptr (i32 3 to ptr) is not a constant index [Q707]");
  // Line number 0 means no line is known, and the message then has no `line N:` prefix.
  EXPECT_EQ(f.reader.result("%r", 0).error().to_string(), "the result %r is not a constant index [Q707]");
  // With 2 required qubits the valid indexes are 0 and 1, so 2 is the first one refused.
  f.reader.required_qubits = 2;
  EXPECT_EQ(f.reader.qubit("inttoptr (i64 2 to ptr)", 4).error().message(), "qubit 2 is past required_num_qubits=2");
  // The flag changes the kind of refusal, not the outcome: a qubit that is not a constant is Q707
  // without dynamic management, and Q705 once the module has declared it.
  f.reader.allowed.dynamic_qubit_management = true;
  EXPECT_EQ(f.reader.qubit("%q", 4).error().to_string(),
            "line 4: a qubit that is not a constant index (dynamic qubit management): the module may use it, and this "
            "reader does not take it [Q705]");
  EXPECT_EQ(f.reader.results_used, 0U);
}

TEST(QirReader, Values) {
  Fixture f(Allowed{});
  const auto v = [&](std::string_view text) { return f.reader.value(text, f.path, 7); };
  EXPECT_EQ(std::get<val::Int>(v("-42").value()).value, -42);
  // The largest signed 128-bit integer, 2^127 - 1, still reads as an integer. The next line adds
  // one, which no longer fits, and the text becomes a float instead of wrapping.
  EXPECT_EQ(std::get<val::Int>(v("+170141183460469231731687303715884105727").value()).value,
            static_cast<__int128>(~static_cast<unsigned __int128>(0) >> 1));
  EXPECT_EQ(std::get<val::Float>(v("170141183460469231731687303715884105728").value()).value, 1.7014118346046923e38);
  // Hexadecimal text here is the bit pattern of a double, not a hexadecimal number. These 16
  // digits are pi, and the short `0x12` further down is refused.
  EXPECT_EQ(std::get<val::Float>(v("0x400921FB54442D18").value()).value, 3.141592653589793);
  EXPECT_EQ(std::get<val::Float>(v("2.5e-1").value()).value, 0.25);
  // A decimal too small for a double reads as zero, while one too large (1e400, below) is refused
  // rather than read as infinity.
  EXPECT_EQ(std::get<val::Float>(v("1e-400").value()).value, 0.0);
  EXPECT_TRUE(std::get<val::Bool>(v("true").value()).cond.is_const(true));
  for (const char* refused : {"0x1p3", "1e400", "null", "undef", "@g", "inf", "nan", ""}) {
    EXPECT_EQ(v(refused).error().code(), "Q707") << refused;
  }
  EXPECT_EQ(v("0x12").error().message(), "0x12: not a value the reader reads");
  EXPECT_EQ(
      v("%5").error().message(),
      "%5 is not defined on every path that reaches this line, or holds what the reader does not keep (a pointer)");
}

// The codes sort the refusals: Q700 for text that does not read or has the wrong operand count,
// Q704 for what the profile forbids, Q705 for what the module may use but the reader does not
// take, Q706 for names it does not know, and Q707 for operands or values it cannot accept.
TEST(QirReader, Intrinsics) {
  struct Case {
    std::vector<std::string> lines;
    std::string outcome;
  };
  const std::string p0 = pointer(0), p1 = pointer(1);
  // Forms and names are normalised on reading. A bare `h` counts as its body form, the adjoint of
  // h is plain h since h is its own inverse, the adjoint of s becomes `inv @ s`, r1 becomes p and
  // cnot becomes cx. A reset before any gate on the qubit writes nothing, but after a gate or
  // measurement the base profile refuses it.
  const Case cases[] = {
      {{"call void @__quantum__qis__h(ptr null)"}, "h q[0];\n"},
      {{call("h__adj", p0), call("s__adj", p1), call("x__body", p0)}, "h q[0];\ninv @ s q[1];\nx q[0];\n"},
      {{call("r1__body", "double 0.5, " + p0), call("cnot__body", p0 + ", " + p1)}, "p(0.5) q[0];\ncx q[0], q[1];\n"},
      {{call("x__ctl", p0)},
       "line 10: __quantum__qis__x__ctl: a controlled form, whose controls come in an array: the module may use it, "
       "and this reader does not take it [Q705]"},
      {{call("x__foo", p0)}, "line 10: __quantum__qis__x__foo: the form `foo` is not one the reader knows [Q706]"},
      {{call("cnot__body", p0 + ", " + p0)}, "line 10: __quantum__qis__cnot__body: qubit 0 named twice [Q707]"},
      {{call("rz__body", "double %a, " + p0)},
       "line 10: %a is not defined on every path that reaches this line, or holds what the reader does not keep (a "
       "pointer) [Q707]"},
      {{call("rz__body", "double true, " + p0)},
       "line 10: the angle true is not a finite number known on reading [Q707]"},
      {{call("cz__body", p0)}, "line 10: __quantum__qis__cz__body takes 2 arguments, not 1 [Q700]"},
      {{call("u3__body", p0)},
       "line 10: __quantum__qis__u3__body: a quantum intrinsic the reader does not know; it reads x, y, z, h, s, t, "
       "sx, rx, ry, rz, r1, cnot, cx, cy, cz, swap, ccx, ccz, rxx, ryy, rzz [Q706]"},
      {{"call void @helper()"},
       "line 10: the base profile forbids a call of the IR-defined function @helper (its module flags do not "
       "declare IR functions) [Q704]"},
      {{"call void @puts(ptr null)"}, "line 10: @puts: a function the reader does not know [Q706]"},
      // The base profile.
      {{call("mz__body", p0 + ", " + p0), call("mz__body", p0 + ", " + p1)},
       "line 11: the base profile forbids measuring qubit 0 twice [Q704]"},
      {{call("mz__body", p0 + ", " + p0), call("x__body", p0)},
       "line 11: the base profile forbids a gate on qubit 0 after its measurement [Q704]"},
      {{call("mresetz__body", p0 + ", " + p0)},
       "line 10: the base profile forbids a reset after a measurement (`mresetz`) [Q704]"},
      {{call("read_result__body", p0)}, "line 10: the base profile forbids reading a result [Q704]"},
      {{"%r = call i1 @__quantum__rt__result_equal(ptr null, ptr null)"},
       "line 10: the base profile forbids comparing results [Q704]"},
      {{"%x = add i64 1, 2"}, "line 10: the base profile forbids the classical instruction `add` [Q704]"},
      {{call("reset__body", p0), call("h__body", p0)}, "h q[0];\n"},
      {{call("h__body", p0), call("reset__body", p0)},
       "line 11: the base profile forbids a reset of qubit 0 after a gate or a measurement [Q704]"},
      {{"store i64 1, ptr %p"}, "line 10: `store i64 1, ptr %p`: an instruction the reader does not know [Q706]"},
      {{"%x = phi i64 [1, %a], [2, %b]"}, "line 10: the base profile forbids a `phi` [Q704]"},
      {{"%x = load i64, ptr %p"}, "line 10: the base profile forbids `load` [Q704]"},
      {{"call void @__quantum__rt__qubit_allocate()"},
       "line 10: the base profile forbids __quantum__rt__qubit_allocate (its module flags do not declare dynamic "
       "management) [Q704]"},
      {{"call void @__quantum__rt__initialize(ptr null)",
        "call void @__quantum__rt__tuple_record_output(i64 2, ptr null)", call("mz__body", p1 + ", " + p1),
        "call void @__quantum__rt__result_record_output(ptr null, ptr @0)"},
       "c[1] = measure q[1];\n"},
      {{"call void @__quantum__rt__frobnicate()"},
       "line 10: __quantum__rt__frobnicate: a runtime function the reader does not take [Q706]"},
  };
  for (const Case& c : cases) {
    // A new Fixture per row keeps the record of measured qubits apart; with a shared one, the row
    // that measures qubit 0 would change how later rows on qubit 0 end.
    Fixture f(Allowed{});
    EXPECT_EQ(f.run(c.lines), c.outcome) << c.lines.front();
  }
}

TEST(QirReader, BaseProfileCountsAndNotes) {
  Fixture f(Allowed{});
  // Pi and pi/2 do not add to arbitrary_angles, which leaves 1.5 as the one that counts.
  EXPECT_EQ(f.run({call("reset__body", pointer(0)), call("rz__body", "double 1.5, " + pointer(0)),
                   call("rz__body", "double 0x400921FB54442D18, " + pointer(1)),
                   call("rz__body", "double 1.5707963267948966, " + pointer(1)), call("barrier__body", ""),
                   call("barrier__body", ""), "call void @__quantum__rt__int_record_output(i64 1, ptr null)",
                   call("mz__body", pointer(0) + ", " + pointer(0)),
                   "call void @__quantum__rt__result_record_output(ptr null, ptr null)"}),
            "rz(1.5) q[0];\nrz(3.141592653589793) q[1];\nrz(1.5707963267948966) q[1];\nc[0] = measure q[0];\n");
  EXPECT_EQ(f.reader.arbitrary_angles, 1U);
  // The five are the reset, three rz and the measurement. Barriers and output recording are not
  // counted.
  EXPECT_EQ(f.reader.statements, 5U);  // the reset that wrote nothing counts
  EXPECT_EQ(f.reader.recorded, std::vector<std::uint32_t>{0});
  ASSERT_EQ(f.reader.notes.size(), 3U);
  EXPECT_EQ(f.reader.notes[0].message(), "a barrier changes nothing computed: left out");
  EXPECT_EQ(f.reader.notes[2].to_string(),
            "line 16: __quantum__rt__int_record_output: a classical value recorded as output is not carried; the "
            "program's bits are its results [Q721]");
}

TEST(QirReader, AdaptiveConditions) {
  Fixture f(adaptive_with());
  // Reading and combining results writes no statement: twelve lines leave five, one for each mz,
  // two for mresetz and one for the last reset. Unlike in the base profile, resets after a
  // measurement are written out.
  EXPECT_EQ(f.run({call("mz__body", pointer(0) + ", " + pointer(0)), call("mz__body", pointer(1) + ", " + pointer(1)),
                   "%a = call i1 @__quantum__qis__read_result__body(ptr null)",
                   "%b = call i1 @__quantum__rt__read_result(" + pointer(1) + ")",
                   "%x = xor i1 %a, %b", "%e = icmp eq i1 %a, true", "%n = icmp ne i1 %b, false",
                   "%s = select i1 %a, i1 %b, i1 false", "%one = call ptr @__quantum__rt__result_get_one()",
                   "%q = call i1 @__quantum__rt__result_equal(ptr null, ptr %one)",
                   call("mresetz__body", pointer(2) + ", " + pointer(2)), call("reset__body", pointer(2))}),
            "c[0] = measure q[0];\nc[1] = measure q[1];\nc[2] = measure q[2];\nreset q[2];\nreset q[2];\n");
  // There is no xor in the condition text, so it is spelled as one bit set and the other clear,
  // either way round.
  EXPECT_EQ(f.cond_of("%x"), "((c[0] && !(c[1])) || (!(c[0]) && c[1]))");
  // Comparing with a constant leaves no trace of it: `eq true` and `ne false` both give the bit
  // itself, and a select with false as its last choice becomes an `and`.
  EXPECT_EQ(f.cond_of("%e"), "c[0]");
  EXPECT_EQ(f.cond_of("%n"), "c[1]");
  EXPECT_EQ(f.cond_of("%s"), "(c[0] && c[1])");
  EXPECT_EQ(f.cond_of("%q"), "c[0]");
  const auto& x = std::get<val::Bool>(f.path.vals.at("%x"));
  EXPECT_EQ(x.reads, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {1, 1}}));

  struct Case {
    std::vector<std::string> lines;
    std::string outcome;
  };
  const Case refusals[] = {
      {{"%a = and i1 true, false, true"}, "line 10: `and` with 3 operands [Q700]"},
      {{"%a = icmp slt i1 true, false"},
       "line 10: `icmp slt` on booleans: the module may use it, and this reader does not take it [Q705]"},
      {{"%a = and i1 true, 2.5"}, "line 10: 2.5: not a boolean [Q707]"},
      {{"%a = select i1 true, i1 false"}, "line 10: a `select` that does not read [Q700]"},
      {{"%r = call i1 @__quantum__rt__result_equal(ptr null, ptr null)"},
       "line 10: __quantum__rt__result_equal between two measured results: the module may use it, and this reader "
       "does not take it [Q705]"},
      {{"%z = call ptr @__quantum__rt__result_get_zero()"},
       "line 10: __quantum__rt__result_get_zero: the module may use it, and this reader does not take it [Q705]"},
      {{"%x = phi i64 [1, %a], [2, %b]"},
       "line 10: a `phi` (a value that depends on the path taken): the module may use it, and this reader does not "
       "take it [Q705]"},
      {{"%x = add i64 2, 3"},
       "line 10: the adaptive profile forbids computation on integers of type i64 (its module flags do not declare "
       "it) [Q704]"},
      {{"%x = frem double 1.0, 2.0"}, "line 10: `frem`: an instruction the adaptive profile does not list [Q706]"},
  };
  for (const Case& c : refusals) {
    Fixture g(adaptive_with());
    EXPECT_EQ(g.run(c.lines), c.outcome) << c.lines.front();
  }
}

TEST(QirReader, AdaptiveComputations) {
  struct Case {
    std::vector<std::string> lines;
    std::string value;  // of the last destination, or the refusal
  };
  // This is -2^127, the smallest 128-bit integer. Its division by -1 has no representable result,
  // and the rows below expect the division to give the same number back and the remainder to be 0.
  const std::string least = "-170141183460469231731687303715884105728";
  // Integers declared i64 are worked out in 128 bits here: 2^127 - 1 plus 1 wraps to the least
  // value, a shift by 127 reaches the sign bit and a shift by 128 gives 0. Division truncates
  // toward zero, so -7 / 2 is -3 with remainder -1. A float too large for an integer stops at the
  // largest one.
  const Case cases[] = {
      {{"%x = add nuw nsw i64 2, 3"}, "5"},
      {{"%x = sub i64 2, 3"}, "-1"},
      {{"%x = mul i64 -4, 3"}, "-12"},
      {{"%x = sdiv i64 -7, 2"}, "-3"},
      {{"%x = srem i64 -7, 2"}, "-1"},
      {{"%x = sdiv i64 " + least + ", -1"}, least},
      {{"%x = srem i64 " + least + ", -1"}, "0"},
      {{"%x = add i64 170141183460469231731687303715884105727, 1"}, least},
      {{"%x = shl i64 1, 127"}, least},
      {{"%x = shl i64 1, 128"}, "0"},
      {{"%x = ashr i64 -8, 1"}, "-4"},
      {{"%x = xor i64 6, 3"}, "5"},
      {{"%a = add i64 1, 1", "%x = zext i64 %a to i128"}, "2"},
      {{"%x = fptosi double -2.75 to i64"}, "-2"},
      {{"%x = fptosi double 1e300 to i64"}, "170141183460469231731687303715884105727"},
      {{"%x = sdiv i64 1, 0"}, "line 10: division by zero [Q707]"},
      {{"%x = urem i64 1, 0"}, "line 10: division by zero [Q707]"},
      {{"%x = icmp slt i64 -1, 1"}, "true"},
      {{"%x = icmp ult i64 1, 2"}, "true"},
      {{"%x = icmp sge i64 1, 2"}, "false"},
      {{"%x = icmp foo i64 1, 2"}, "line 10: `icmp foo` [Q700]"},
      {{"%x = fadd double 1.5, 2"}, "3.5"},
      {{"%x = fneg double 1.5"}, "-1.5"},
      {{"%x = fptrunc double 0.1 to float"}, "0.10000000149011612"},
      {{"%x = fptrunc double 1e300 to float"}, "inf"},
      {{"%x = sitofp i64 3 to double"}, "3"},
      {{"%x = fcmp olt double 1.0, 2.0"},
       "line 10: `fcmp` on a value not known on reading: the module may use it, and this reader does not take it "
       "[Q705]"},
      {{"%a = call i1 @__quantum__rt__read_result(ptr null)", "%x = zext i1 %a to i64"},
       "line 11: `zext` on a value not known on reading: the module may use it, and this reader does not take it "
       "[Q705]"},
      {{"%x = add i64 %undefined, 1"},
       "line 10: a classical value computed from a measurement, used anywhere but a condition: the module may use "
       "it, and this reader does not take it [Q705]"},
      {{"%x = add i32 1, 2"},
       "line 10: the adaptive profile forbids computation on integers of type i32 (its module flags do not declare "
       "it) [Q704]"},
  };
  for (const Case& c : cases) {
    // i32 is left out on purpose of the last row, which expects computation on it to be refused.
    // i128 is needed by the `zext` row.
    Fixture f(adaptive_with({"i1", "i64", "i128"}, {"double", "float"}));
    const std::string outcome = f.run(c.lines);
    // Computations write no statements, so text beginning with `line ` can only be a refusal.
    // Otherwise the value is looked up as %x, the name the last line of each successful row has to
    // define.
    if (outcome.starts_with("line ")) {
      EXPECT_EQ(outcome, c.value) << c.lines.back();
      continue;
    }
    const Val& v = f.path.vals.at("%x");
    std::string shown;
    if (const auto* n = std::get_if<val::Int>(&v)) {
      __int128 x = n->value;
      const bool negative = x < 0;
      // The subtraction is done unsigned because negating -2^127 as a signed number would
      // overflow; modulo 2^128 it gives 2^127, the right magnitude.
      unsigned __int128 u = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(x)
                                     : static_cast<unsigned __int128>(x);
      // The loop body runs once even for zero, which then shows as `0` and not as empty text.
      // Digits come lowest first, so each goes in at the front.
      do {
        shown.insert(shown.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
        u /= 10;
      } while (u != 0);
      if (negative) shown.insert(shown.begin(), '-');
    } else if (const auto* d = std::get_if<val::Float>(&v)) {
      shown = std::isinf(d->value) ? "inf" : text::display(d->value);
    } else {
      shown = std::get<val::Bool>(v).cond.is_const(true) ? "true" : "false";
    }
    EXPECT_EQ(shown, c.value) << c.lines.back();
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::qir
