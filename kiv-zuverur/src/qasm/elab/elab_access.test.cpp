#include <gtest/gtest.h>

#include "qasm/elab/elab.test.hpp"

namespace kiv_zuverur::qasm::elab {
namespace {

using testing::failure;
using testing::Session;
namespace v = value::v;

using Positions = std::vector<std::size_t>;

using testing::int_v;
Val bits_v(std::vector<std::uint8_t> b) { return Val{v::Bits{std::move(b)}}; }
Val array_v(std::vector<Val> items) { return Val{v::Array{std::move(items)}}; }

// The positions the index of assignment i selects in something named `c` of
// the given length, or the refusal.
std::string selected(Session& s, std::size_t i, std::size_t length) {
  auto r = s.el.select("c", length, s.text.indices(i), s.text.rhs(i).loc);
  if (!r.ok()) return r.error().to_string();
  std::string out;
  for (std::size_t p : *r) out += (out.empty() ? "" : " ") + std::to_string(p);
  return "[" + out + "]";
}

TEST(ElabAccess, SelectionsOfIndicesSetsAndRanges) {
  Session s(
      "y = c[-1]; y = c[-4]; y = c[3]; y = c[0:2]; y = c[2:0]; y = c[2:-1:0]; y = c[1:]; y = c[:-1:]; "
      "y = c[:1]; y = c[2::-1]; y = c[{2, 0, 2}]; y = c[{1}]; y = c[0:0:2]; y = c[0, 1]; y = c[-3:-1]; y = c[0:2:7];");
  const std::pair<std::size_t, std::string> cases[] = {
      {0, "[2]"},
      {1, "line 1: c[-4] is outside c, which has 3 [Q107]"},
      {2, "line 1: c[3] is outside c, which has 3 [Q107]"},
      {3, "[0 1 2]"},
      {4, "[]"},
      {5, "[2 1 0]"},
      {6, "[1 2]"},
      {7, "[0]"},
      {8, "[0 1]"},
      {9, "[2]"},
      {10, "[2 0 2]"},
      {11, "[1]"},
      {12, "line 1: a range's step is not 0 [Q313]"},
      {13, "line 1: `c` has one dimension [Q110]"},
      {14, "[0 1 2]"},
      {15, "line 1: c[7] is outside c, which has 3 [Q107]"},
  };
  for (const auto& [i, expected] : cases) EXPECT_EQ(selected(s, i, 3), expected) << i;
  // A range over nothing, whichever way it counts, selects nothing.
  EXPECT_EQ(selected(s, 7, 0), "[]");
  // A step far longer than the register stops after the first position.
  Session far("y = c[0:170141183460469231731687303715884105727:2];");
  EXPECT_EQ(selected(far, 0, 3), "[0]");
}

TEST(ElabAccess, TheRefusalLocatesTheIndexAtFault) {
  Session s("y = c[0:\n5];");
  auto r = s.el.select("c", 3, s.text.indices(0), s.text.rhs(0).loc);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().location());
  EXPECT_EQ(r.error().location()->line, 2u);
  EXPECT_EQ(r.error().location()->column, 1u);
}

// The element read by the right side of assignment i from a value, as text.
std::string read_element(Session& s, std::size_t i, const Val& target) {
  auto r = s.el.element(target, s.text.indices(i), s.text.rhs(i));
  if (!r.ok()) return r.error().to_string();
  const Val& val = std::get<Ev::Value>(r->v).val;
  return std::string(val.kind_word()) + " " + val.to_json().dump();
}

TEST(ElabAccess, ElementsOfIntegersBitsAndArrays) {
  Session s("y = x[3]; y = x[0:3]; y = x[0:0]; y = x[63]; y = x[64]; y = x[{1, 1}]; y = x[0]; y = x[0:1, 0]; y = x[1, 0]; y = x[1][1];");
  const Val eight = int_v(8);
  EXPECT_EQ(read_element(s, 0, eight), "a bool true");
  EXPECT_EQ(read_element(s, 1, eight), "bits \"1000\"");
  EXPECT_EQ(read_element(s, 2, eight), "a bool false");
  EXPECT_EQ(read_element(s, 3, int_v(-1)), "a bool true");
  EXPECT_EQ(read_element(s, 4, eight), "line 1: the integer[64] is outside the integer, which has 64 [Q107]");
  EXPECT_EQ(read_element(s, 5, int_v(2)), "bits \"11\"");

  const Val c = bits_v({1, 0, 1});
  EXPECT_EQ(read_element(s, 6, c), "a bool true");
  EXPECT_EQ(read_element(s, 2, c), "bits \"1\"");
  EXPECT_EQ(read_element(s, 1, c), "line 1: the bits[3] is outside the bits, which has 3 [Q107]");

  const Val grid = array_v({array_v({int_v(1), int_v(2)}), array_v({int_v(3), int_v(4)})});
  EXPECT_EQ(read_element(s, 7, grid), "an array [1,2]");
  EXPECT_EQ(read_element(s, 8, grid), "an integer 3");
  EXPECT_EQ(read_element(s, 9, grid), "an array [3,4]");
  EXPECT_EQ(read_element(s, 2, grid), "an array [[1,2]]");
  EXPECT_EQ(read_element(s, 8, array_v({int_v(1), int_v(2)})),
            "line 1: an index into something that is not an array [Q110]");

  EXPECT_EQ(read_element(s, 6, value::float_val(1.5)), "line 1: a float has no elements [Q110]");
  EXPECT_EQ(read_element(s, 6, value::bool_val(true)), "line 1: a bool has no elements [Q110]");
}

TEST(ElabAccess, SettingBitsAndArrayElements) {
  Session s("y = c[0:1]; y = c[{2}]; y = c[5]; y = a[0:2]; y = a[1, 0]; y = a[1]; y = a[0, 1, 0]; y = x[70];");
  auto set = [&](std::size_t i, Val target, Val w, const Ty& declared) {
    auto r = s.el.set_element(std::move(target), s.text.indices(i), std::move(w), declared, "a", s.text.rhs(i).loc);
    return r.ok() ? r->to_json().dump() : r.error().to_string();
  };
  const Ty bit3{Ty::Bit{3}};
  EXPECT_EQ(set(0, bits_v({0, 0, 0}), int_v(5), bit3), "\"011\"");
  EXPECT_EQ(set(1, bits_v({0, 0, 0}), bits_v({0, 1}), bit3), "\"100\"");
  EXPECT_EQ(set(0, bits_v({1, 1, 1}), value::float_val(0.0), bit3), "\"100\"");
  EXPECT_EQ(set(2, bits_v({0, 0, 0}), int_v(1), bit3), "line 1: a[5] is outside a, which has 3 [Q107]");

  const Ty grid{Ty::Array{std::make_shared<const Ty>(Ty{Ty::Int{}}), {3, 2}}};
  const Val zeros = array_v({array_v({int_v(0), int_v(0)}), array_v({int_v(0), int_v(0)}), array_v({int_v(0), int_v(0)})});
  EXPECT_EQ(set(3, zeros, array_v({int_v(1), int_v(2)}), grid),
            "line 1: a slice of 3 of `a` set from 2 values [Q110]");
  EXPECT_EQ(set(3, zeros, int_v(1), grid), "line 1: a slice of `a` is set from an array [Q110]");
  EXPECT_EQ(set(6, zeros, int_v(1), grid), "line 1: `a` has 2 dimension(s) [Q110]");
  EXPECT_EQ(set(7, int_v(0), int_v(1), Ty{Ty::Int{}}), "line 1: a[70] is outside a, which has 64 [Q107]");
  EXPECT_EQ(set(7, int_v(0), int_v(1), Ty{Ty::Float{}}), "line 1: `a` has no elements to set [Q110]");
  EXPECT_EQ(set(0, value::float_val(1.0), int_v(1), Ty{Ty::Float{}}), "line 1: `a` has no elements to set [Q110]");
  EXPECT_EQ(set(0, zeros, int_v(1), Ty{Ty::Int{}}), "line 1: `a` has no elements to set [Q110]");

  // Writes that convert the new value to the element's type.
  const std::string one_row = set(4, zeros, int_v(7), grid);
  EXPECT_EQ(one_row, "[[0,0],[7,0],[0,0]]");
  EXPECT_EQ(set(5, zeros, array_v({int_v(4), int_v(5)}), grid), "[[0,0],[4,5],[0,0]]");
  EXPECT_EQ(set(3, zeros, array_v({array_v({int_v(1), int_v(1)}), array_v({int_v(2), int_v(2)}), array_v({int_v(3), int_v(3)})}), grid),
            "[[1,1],[2,2],[3,3]]");
  EXPECT_EQ(set(1, int_v(0), int_v(1), Ty{Ty::Int{}}), "4");
  Session four("y = x[0:3];");
  auto r = four.el.set_element(int_v(0), four.text.indices(0), int_v(1), Ty{Ty::Uint{8}}, "x", four.text.rhs(0).loc);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(*r, int_v(15));
}

TEST(ElabAccess, QubitOperands) {
  Session s("y = q; y = q[1]; y = q[{0, 0}]; y = r; y = c; y = 3; y = u; y = $1; let y = q[0] ++ q[0]; y = c[0]; y = nope[1];");
  s.el.grow(4);
  s.el.bind("q", Binding{Binding::Qubits{numbers({0, 1, 2})}});
  s.el.bind("c", Binding{Binding::Bits{numbers({0, 1}), 0}});
  s.el.bind("u", Binding{Binding::Variable{std::nullopt, Ty{Ty::Int{}}, "why", 0}});
  auto of = [&](std::size_t i) {
    auto r = s.el.qubits_of(s.text.rhs(i));
    if (!r.ok()) return r.error().to_string();
    std::string out;
    for (std::uint32_t q : *r) out += (out.empty() ? "" : " ") + std::to_string(q);
    return out;
  };
  EXPECT_EQ(of(0), "0 1 2");
  EXPECT_EQ(of(1), "1");
  EXPECT_EQ(of(2), "line 1: qubit 0 named twice in one reference [Q109]");
  EXPECT_EQ(of(3), "line 1: no qubit register named r; declare it first, e.g. `qubit[2] r;` [Q102]");
  EXPECT_EQ(of(4), "line 1: `c` is a bit register, not qubits [Q110]");
  EXPECT_EQ(of(5), "line 1: expected qubits [Q110]");
  EXPECT_EQ(of(6), "line 1: expected qubits [Q110]");
  EXPECT_EQ(of(7), "1");
  EXPECT_EQ(of(8), "line 1: qubit 0 named twice in one reference [Q109]");
  EXPECT_EQ(of(9), "line 1: `c` is a bit register, not qubits [Q110]");
  EXPECT_EQ(of(10), "line 1: no qubit register named nope; declare it first, e.g. `qubit[2] nope;` [Q102]");
}

TEST(ElabAccess, RepeatsInLongReferencesAreFound) {
  Session s("y = q; let y = q ++ q[39];");
  std::vector<std::uint32_t> forty(40);
  for (std::uint32_t i = 0; i < 40; ++i) forty[i] = i;
  s.el.grow(40);
  s.el.bind("q", Binding{Binding::Qubits{numbers(forty)}});
  auto all = s.el.qubits_of(s.text.rhs(0));
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, forty);
  EXPECT_EQ(failure(s.el.qubits_of(s.text.rhs(1))), "line 1: qubit 39 named twice in one reference [Q109]");
}

TEST(ElabAccess, QubitListsOfSeveralOperandsOrNone) {
  Session s("barrier; barrier q[2], q[0], q[2], q[1:2]; barrier q[0], q[0]; barrier q[{1, 1}];");
  s.el.grow(4);
  s.el.bind("q", Binding{Binding::Qubits{numbers({0, 1, 2})}});
  auto list = [&](std::size_t i) {
    auto r = s.el.qubit_list(std::get<ast::S::Barrier>(s.text.stmt(i).kind).operands);
    if (!r.ok()) return r.error().to_string();
    std::string out;
    for (std::uint32_t q : *r) out += (out.empty() ? "" : " ") + std::to_string(q);
    return out;
  };
  EXPECT_EQ(list(0), "0 1 2 3");
  EXPECT_EQ(list(1), "2 0 1");
  EXPECT_EQ(list(2), "0");
  EXPECT_EQ(list(3), "line 1: qubit 1 named twice in one reference [Q109]");
}

TEST(ElabAccess, BitOperands) {
  Session s("y = c; y = c[1:-1:0]; y = x; y = q; y = nope; y = 1; let y = c ++ c;");
  s.el.bind("c", Binding{Binding::Bits{numbers({4, 5}), 0}});
  s.el.bind("q", Binding{Binding::Qubits{numbers({0})}});
  s.el.bind("x", Binding{Binding::Variable{value::int_val(0), Ty{Ty::Uint{8}}, "", 0}});
  auto of = [&](std::size_t i) {
    auto r = s.el.bits_of(s.text.rhs(i));
    if (!r.ok()) return r.error().to_string();
    std::string out;
    for (std::uint32_t b : **r) out += (out.empty() ? "" : " ") + std::to_string(b);
    return out;
  };
  EXPECT_EQ(of(0), "4 5");
  EXPECT_EQ(of(1), "5 4");
  EXPECT_EQ(of(2),
            "line 1: `x` is uint[8], not bits: a measurement writes bits, and the reader holds no other value that a "
            "measurement sets at run time [Q128]");
  EXPECT_EQ(of(3), "line 1: `q` is qubits, not bits [Q110]");
  EXPECT_EQ(of(4), "line 1: no bit register named nope; declare it first, e.g. `bit[2] nope;` [Q102]");
  EXPECT_EQ(of(5), "line 1: expected bits [Q110]");
  EXPECT_EQ(of(6), "4 5 4 5");
  // The register's own list is shared, not copied.
  auto shared = s.el.bits_of(s.text.rhs(0));
  ASSERT_TRUE(shared.ok());
  EXPECT_EQ(*shared, std::get<Binding::Bits>(s.el.lookup("c")->v).list);
}

TEST(ElabAccess, SizesAndTheBitBound) {
  Session s("y = 2.0; y = 2.5; y = w; y = 4294967295; y = 4294967296; y = true; y = \"101\"; y = 1.5im;");
  s.el.bind("w", Binding{Binding::Variable{bits_v(std::vector<std::uint8_t>(121, 0)), Ty{Ty::Bit{121}}, "", 0}});
  auto size = [&](std::size_t i) {
    auto r = s.el.size(s.text.rhs(i));
    return r.ok() ? std::to_string(*r) : r.error().to_string();
  };
  EXPECT_EQ(size(0), "2");
  EXPECT_EQ(size(1), "line 1: 2.5 is not a register size or index [Q110]");
  EXPECT_EQ(size(2), "line 1: bits is not a register size or index [Q110]");
  EXPECT_EQ(size(3), "4294967295");
  EXPECT_EQ(size(4), "line 1: 4294967296 is not a register size or index [Q110]");
  EXPECT_EQ(size(5), "1");
  EXPECT_EQ(size(6), "5");
  EXPECT_EQ(size(7), "line 1: a complex number is not a register size or index [Q110]");

  s.el.bit_limit = 100;
  s.el.n_bits = 60;
  s.el.hidden_bits = 30;
  EXPECT_TRUE(s.el.bit_bound(10, ast::Loc{}).ok());
  EXPECT_EQ(failure(s.el.bit_bound(11, ast::Loc{})), "line 1: 101 bits; the program is held to 100 [Q323]");
}

TEST(ElabAccess, ShapesOfArrayValues) {
  Session s("");
  const Ty element{Ty::Int{}};
  auto shaped = [&](std::vector<Val> values, std::vector<std::size_t> dims) {
    auto r = s.el.shape(std::move(values), element, dims, "a", ast::Loc{});
    return r.ok() ? array_v(std::move(*r)).to_json().dump() : r.error().to_string();
  };
  EXPECT_EQ(shaped({int_v(1), int_v(2), int_v(3)}, {2}), "line 1: `a` holds 2 values in this dimension, given 3 [Q110]");
  EXPECT_EQ(shaped({int_v(1), int_v(2)}, {2, 3}), "line 1: `a` holds arrays here, not an integer [Q110]");
  EXPECT_EQ(shaped({int_v(1), int_v(2), int_v(3), int_v(4), int_v(5)}, {2, 3}),
            "line 1: `a` holds 2 values in this dimension, given 5 [Q110]");
  EXPECT_EQ(shaped({array_v({int_v(2), int_v(3)}), array_v({int_v(1)})}, {2, 1}),
            "line 1: `a` holds 1 values in this dimension, given 2 [Q110]");
  // Rows of no elements.
  EXPECT_EQ(shaped({}, {2, 0}), "[[],[]]");
  EXPECT_EQ(shaped({}, {0, 5}), "[]");

  const std::string six = shaped({int_v(1), int_v(2), int_v(3), int_v(4), int_v(5), int_v(6)}, {2, 3});
  EXPECT_EQ(six, "[[1,2,3],[4,5,6]]");
  EXPECT_EQ(shaped({array_v({int_v(1), int_v(2)}), array_v({int_v(3), int_v(4)})}, {2, 2}), "[[1,2],[3,4]]");
  EXPECT_EQ(shaped({int_v(1), array_v({int_v(2), array_v({int_v(3)})})}, {}), "[1,[2,[3]]]");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::elab
