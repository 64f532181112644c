/*
 * Runs the runner's integer, float and array operations directly, each on a runner built over an
 * empty module, and checks either the resulting bits or the exact refusal text. Operations are
 * chosen by number, and operands are given as raw bits with a width, so negative values appear in
 * two's complement. A runner keeps counters between calls, so checks that read a counter start
 * from a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/formats/jeff_runner.hpp"
#include "engine/formats/jeff_runner.test.hpp"

namespace kiv_zuverur::engine::formats::jeff {
namespace {

using namespace fixture;

constexpr std::string_view kAt = "here";

// One row of the integer table. A non-empty `refusal` switches the row from comparing bits to
// comparing the refusal text, and `bits` is then ignored.
struct IntCase {
  const char* label;
  std::uint16_t kind;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> inputs;  // (bits, width)
  std::uint8_t out_width;
  std::uint64_t bits;       // the result when `refusal` is empty
  std::string refusal;
};

TEST(JeffIntegers, KnownArithmeticWrapsAtItsWidth) {
  const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
  // Results are reduced to the output width: 200 + 100 is 300, which leaves 44 in 8 bits, and -128
  // / -1 is 128, which is 0x80 again. Operands are reduced too: 256 becomes 0 at 8 bits, so that
  // remainder is refused as a division by zero. Shifts by the width or more give 0, where the C++
  // operator would be undefined. The exponent 2^40 rules out one multiplication per step.
  const IntCase cases[] = {
      {"200 + 100", 5, {{200, 8}, {100, 8}}, 8, 44, ""},
      {"-128 / -1", 8, {{0x80, 8}, {0xFF, 8}}, 8, 0x80, ""},
      {"lowest / -1", 8, {{std::uint64_t{1} << 63, 64}, {all, 64}}, 64, std::uint64_t{1} << 63, ""},
      {"5 udiv 0", 9, {{5, 8}, {0, 8}}, 8, 0, "Q113: here: division by zero"},
      {"5 urem 256 at 8 bits", 26, {{5, 8}, {256, 16}}, 8, 0, "Q113: here: division by zero"},
      {"-7 srem 2", 25, {{0xF9, 8}, {2, 8}}, 8, 0xFF, ""},
      {"srem -1", 25, {{0x80, 8}, {0xFF, 8}}, 8, 0, ""},
      {"0 ** 0", 10, {{0, 32}, {0, 32}}, 32, 1, ""},
      {"3 ** 2^40", 10, {{3, 64}, {std::uint64_t{1} << 40, 64}}, 64, 830436559519656619u, ""},
      {"shl 64", 27, {{1, 64}, {64, 64}}, 64, 0, ""},
      {"lshr 70", 28, {{all, 64}, {70, 64}}, 64, 0, ""},
      {"abs -3", 24, {{0xFD, 8}}, 8, 3, ""},
      {"signed less", 20, {{0xFF, 8}, {1, 8}}, 1, 1, ""},
      {"sign-extend", 30, {{0x80, 8}}, 16, 0xFF80, ""},
      {"constant", 1, {}, 16, 0, "Q713: here: a 8-bit constant in a 16-bit value"},
  };
  for (const IntCase& c : cases) {
    JeffRun run(Module{});
    Values inputs;
    for (const auto& [bits, width] : c.inputs) inputs.push_back(int_v(bits, width));
    const Ty out = int_ty(c.out_width);
    // The same 7 is passed for every row; the arithmetic rows expect results that do not depend on
    // it.
    auto result = run.runner.int_op(c.kind, 7, inputs, &out, kAt);
    if (!c.refusal.empty()) {
      EXPECT_EQ(refusal_of(result), c.refusal) << c.label;
      continue;
    }
    // The result is dereferenced next, so a refusal has to end the test here instead of being
    // recorded and passed over.
    ASSERT_TRUE(result.ok()) << c.label << ": " << refusal_of(result);
    EXPECT_EQ(known_bits(*result), c.bits) << c.label;
  }
}

TEST(JeffIntegers, AMeasuredBitPassesOnlyAsACondition) {
  JeffRun run(Module{});
  const Ty bit = int_ty(1);
  const Ty byte = int_ty(8);
  // Combining the measured bit with a known 1 under kind 13 flips it, so the expected result is
  // the negated condition and not a refusal.
  auto negated = run.runner.int_op(13, 0, {bit_v(2), int_v(1, 1)}, &bit, kAt);
  ASSERT_TRUE(negated.ok()) << refusal_of(negated);
  EXPECT_EQ(negated->as<V::Int>()->value.cond(), emit::Cond::not_(emit::Cond::bit(2)));

  // Widening changes the width to 8 and leaves the condition as the same measured bit.
  auto widened = run.runner.int_op(30, 0, {bit_v(2)}, &byte, kAt);
  ASSERT_TRUE(widened.ok());
  EXPECT_EQ(widened->as<V::Int>()->width, 8);
  EXPECT_EQ(widened->as<V::Int>()->value.cond(), emit::Cond::bit(2));

  // Shared by two calls below: an operation on two operands and one on a single operand must give
  // the same text.
  const std::string arithmetic =
      "Q714: here: integer arithmetic on a measured bit: the reader holds a measured bit only as a condition (not, "
      "and, or, xor, eq, select)";
  EXPECT_EQ(refusal_of(run.runner.int_op(5, 0, {bit_v(2), int_v(1, 1)}, &bit, kAt)), arithmetic);
  EXPECT_EQ(refusal_of(run.runner.int_op(32, 0, {bit_v(2)}, &byte, kAt)), arithmetic);
  // A null output type is passed because the result would be a float; the refusal must come
  // without reading it.
  EXPECT_EQ(refusal_of(run.runner.int_op(33, 0, {bit_v(2)}, nullptr, kAt)),
            "Q714: here: a float computed from a measured bit");
}

TEST(JeffFloats, ConversionsSaturateAndNaNIsRefused) {
  struct Case {
    double value;
    std::uint16_t kind;  // 36 signed, 37 unsigned
    std::uint8_t width;
    std::uint64_t bits;
  };
  // 2.5e19 lies above 2^64 (about 1.8e19), so both kinds stop at their largest value. -1.5 drops
  // its fraction and becomes -1, which is 0xFF in 8 signed bits and is raised to 0 when unsigned.
  // -3e19 lies below -2^63 and stops there.
  const Case cases[] = {
      {2.5e19, 36, 64, 0x7FFFFFFFFFFFFFFF},
      {2.5e19, 37, 64, std::numeric_limits<std::uint64_t>::max()},
      {-1.5, 37, 64, 0},
      {-1.5, 36, 8, 0xFF},
      {-3e19, 36, 64, std::uint64_t{1} << 63},
  };
  for (const Case& c : cases) {
    JeffRun run(Module{});
    auto result = run.runner.float_op(c.kind, 0, {float_v(c.value)}, c.width, kAt);
    ASSERT_TRUE(result.ok()) << refusal_of(result);
    EXPECT_EQ(known_bits(*result), c.bits) << c.value << " kind " << c.kind;
  }
  JeffRun run(Module{});
  // NaN has no nearest end of the range to saturate to, so it is refused where infinities of scale
  // are clamped.
  EXPECT_EQ(refusal_of(run.runner.float_op(36, 0, {float_v(std::numeric_limits<double>::quiet_NaN())}, 64, kAt)),
            "Q714: here: NaN converted to an integer");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both orders are tried because a plain `a < b ? b : a` gives a different answer depending on
  // which side NaN is on. The number must win either way.
  for (const auto& [a, b] : {std::pair{nan, 3.0}, std::pair{3.0, nan}}) {
    auto larger = run.runner.float_op(30, 0, {float_v(a), float_v(b)}, std::nullopt, kAt);
    ASSERT_TRUE(larger.ok());
    EXPECT_EQ(larger->as<V::Float>()->value, 3.0);
  }
  // 1.5 is outside the arcsine's domain. The NaN is kept as a float value; it is the conversion to
  // an integer that refuses one.
  auto arcsine = run.runner.float_op(20, 0, {float_v(1.5)}, std::nullopt, kAt);
  ASSERT_TRUE(arcsine.ok());
  EXPECT_TRUE(std::isnan(arcsine->as<V::Float>()->value));
}

TEST(JeffArrays, AreBoundedBeforeAnythingIsCharged) {
  JeffRun run(Module{});
  const Ty out = Ty::int_array(8, std::nullopt);
  // The constant 300 does not fit in 8 bits and must be stored as 300 & 0xFF = 44.
  auto array = run.runner.int_array_op(1, {1, 2, 300}, std::nullopt, {}, &out, kAt);
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->as<V::IntArray>()->items.at(2), IntV::known(300 & 0xFF));
  // The valid indices of three elements are 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(refusal_of(run.runner.int_array_op(6, {}, std::nullopt, {*array, int_v(3, 32)}, &out, kAt)),
            "Q107: here: index 3 of an array of 3");

  JeffRun zeros(Module{});
  EXPECT_EQ(refusal_of(zeros.runner.float_array_op(2, {}, {int_v(65537, 32)}, kAt)),
            "Q714: here: an array of 65537 elements, more than the reader holds (65536)");
  // The length is checked before the work is charged: the refused request for 65537 elements
  // leaves the counter at 0, and the accepted one then adds one unit per element.
  EXPECT_EQ(zeros.runner.work, 0u);
  ASSERT_TRUE(zeros.runner.float_array_op(2, {}, {int_v(65536, 32)}, kAt).ok());
  EXPECT_EQ(zeros.runner.work, 65536u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::formats::jeff
