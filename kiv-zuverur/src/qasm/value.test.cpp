#include "qasm/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "numeric/repro.hpp"

namespace kiv_zuverur::qasm::value {
namespace {

Ty array_of(Ty element, std::vector<std::size_t> dims) {
  return Ty{Ty::Array{std::make_shared<const Ty>(std::move(element)), std::move(dims)}};
}

TEST(ValueTypes, NamesFollowTheWrittenForms) {
  EXPECT_EQ(array_of(Ty{Ty::Bit{4}}, {2, 3}).name(), "array[bit[4], 2, 3]");
  EXPECT_EQ(array_of(Ty{Ty::Int{32}}, {2, 3}).name(), "array[int[32], 2, 3]");
  EXPECT_EQ(Ty{Ty::Complex{32}}.name(), "complex[float[32]]");
  EXPECT_EQ(Ty{Ty::Complex{}}.name(), "complex");
  EXPECT_EQ(Ty{Ty::Bit{}}.name(), "bit");
  EXPECT_EQ(Ty{Ty::Uint{8}}.name(), "uint[8]");
  EXPECT_EQ(Ty{Ty::Stretch{}}.name(), "stretch");
}

TEST(ValueJson, IntegersPastSixtyFourBitsBecomeText) {
  const i128 two63 = i128{1} << 63;
  EXPECT_EQ(int_val(two63).to_json(), nlohmann::ordered_json("9223372036854775808"));
  EXPECT_EQ(int_val(-two63).to_json(), nlohmann::ordered_json(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(int_val(-two63).to_json().is_number_integer());
  EXPECT_EQ(int_val(-two63 - 1).to_json(), nlohmann::ordered_json("-9223372036854775809"));
}

TEST(ValueJson, FormsOfEveryKind) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(float_val(std::nan("")).to_json().is_null());
  EXPECT_TRUE(float_val(inf).to_json().is_null());
  EXPECT_TRUE(float_val(-inf).to_json().is_null());
  EXPECT_EQ(float_val(0.5).to_json(), nlohmann::ordered_json(0.5));
  EXPECT_TRUE((Val{v::Angle{std::nullopt, 0, inf}}.to_json().is_null()));
  EXPECT_EQ((Val{v::Bits{{1, 0, 0}}}.to_json()), nlohmann::ordered_json("001"));
  EXPECT_EQ((Val{v::Complex{1.5, std::nan("")}}.to_json().dump()), R"({"re":1.5,"im":null})");
  EXPECT_EQ((Val{v::Duration{Duration{Duration::Unit::Nanoseconds, 100.0, ""}}}.to_json()),
            nlohmann::ordered_json("100ns"));
  EXPECT_EQ((Val{v::Duration{Duration{Duration::Unit::Samples, 2.5, ""}}}.to_json()), nlohmann::ordered_json("2.5dt"));
  EXPECT_EQ((Val{v::Duration{Duration{Duration::Unit::Text, 0, "2 * s"}}}.to_json()), nlohmann::ordered_json("2 * s"));
  EXPECT_EQ((Val{v::Array{{int_val(1), bool_val(true)}}}.to_json().dump()), "[1,true]");
}

TEST(ValueInteger, ReadsOnlyExactIntegers) {
  EXPECT_FALSE(float_val(9007199254740992.0).integer());
  EXPECT_EQ(float_val(9007199254740991.0).integer(), i128{9007199254740991});
  EXPECT_EQ(float_val(-4.0).integer(), i128{-4});
  EXPECT_FALSE(float_val(4.5).integer());
  EXPECT_FALSE(float_val(std::nan("")).integer());
  EXPECT_EQ(bool_val(true).integer(), i128{1});
  EXPECT_EQ((Val{v::Bits{{}}}.integer()), i128{0});
  EXPECT_EQ((Val{v::Bits{{0, 1, 1}}}.integer()), i128{6});
  std::vector<std::uint8_t> wide(121, 0);
  EXPECT_FALSE((Val{v::Bits{wide}}.integer()));
  wide.pop_back();
  wide.back() = 1;
  EXPECT_EQ((Val{v::Bits{wide}}.integer()), i128{1} << 119);
  EXPECT_FALSE((Val{v::Complex{1, 0}}.integer()));
}

TEST(ValueEquality, NanIsUnequalAndAnglesCompareWidths) {
  EXPECT_NE(float_val(std::nan("")), float_val(std::nan("")));
  EXPECT_EQ((Val{v::Angle{4, 3, 1.0}}), (Val{v::Angle{4, 3, 1.0}}));
  EXPECT_NE((Val{v::Angle{4, 3, 1.0}}), (Val{v::Angle{std::nullopt, 3, 1.0}}));
  EXPECT_NE((Val{v::Bits{{1}}}), (Val{v::Bits{{1, 0}}}));
  EXPECT_EQ((Val{v::Array{{int_val(1)}}}), (Val{v::Array{{int_val(1)}}}));
  EXPECT_NE(int_val(1), float_val(1.0));
}

TEST(ValueMaths, PowerAndLogarithm) {
  EXPECT_TRUE(std::isnan(powf(-8.0, 1.0 / 3.0)));
  EXPECT_EQ(powf(-2.0, 3.0), -8.0);
  EXPECT_EQ(powf(std::nan(""), 0.0), 1.0);
  EXPECT_EQ(powf(0.0, -1.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(powf(2.0, 1025.0), repro::exp(1025.0 * ln(2.0)));
  EXPECT_EQ(powf(1.5, 2000.5), repro::exp(2000.5 * repro::ln(1.5)));
  EXPECT_EQ(ln(1.0), 0.0);
  EXPECT_FALSE(std::signbit(ln(1.0)));
  EXPECT_EQ(ln(0.0), -std::numeric_limits<double>::infinity());
}

TEST(ValueText, KindWordsAndDecimal) {
  EXPECT_EQ(int_val(1).kind_word(), "an integer");
  EXPECT_EQ((Val{v::Complex{}}.kind_word()), "a complex number");
  EXPECT_EQ((Val{v::Bits{}}.kind_word()), "bits");
  EXPECT_EQ((Val{v::Array{}}.kind_word()), "an array");
  EXPECT_EQ(decimal(static_cast<i128>(u128{1} << 127)), "-170141183460469231731687303715884105728");
  EXPECT_EQ(decimal(-42), "-42");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::value
