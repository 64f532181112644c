// The runner's classical operations: integers wrap at their width, a
// measured bit passes only through what a condition can say, floats use the
// reproducible maths, and arrays are bounded before anything is charged.
#include <cmath>
#include <limits>

#include "engine/formats/jeff_runner.hpp"
#include "qasm/value.hpp"
#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats::jeff {

namespace {

using emit::Cond;
using qasm::diag::Diagnostic;

Diagnostic number_refusal(std::string_view what, std::string_view message, std::string_view code) {
  return Diagnostic(std::string(what) + ": " + std::string(message), code);
}

constexpr std::string_view kMeasuredArithmetic =
    "integer arithmetic on a measured bit: the reader holds a measured bit only as a condition (not, and, or, xor, "
    "eq, select)";

// a^e modulo 2^64, by squaring.
std::uint64_t wrapping_power(std::uint64_t a, std::uint64_t e) {
  std::uint64_t result = 1;
  while (e > 0) {
    if (e & 1) result *= a;
    a *= a;
    e >>= 1;
  }
  return result;
}

// A finite double truncated toward zero into the range of the integers of
// 64 bits, signed or not.
std::uint64_t saturated(double a, bool is_signed) {
  const double t = std::trunc(a);
  if (is_signed) {
    if (t >= 9223372036854775808.0) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (t < -9223372036854775808.0) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
  }
  if (t <= 0) return 0;
  if (t >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(t);
}

// The known result of an integer operation of kind 5 to 32, or a refusal.
R<std::uint64_t> known_result(std::uint16_t kind, const std::vector<const V::Int*>& ops, unsigned w,
                              std::string_view what) {
  const auto operand = [&](std::size_t i) -> R<std::uint64_t> {
    if (i >= ops.size() || ops[i] == nullptr) return number_refusal(what, "an integer operand is expected", "Q713");
    return masked(ops[i]->value.bits(), ops[i]->width);
  };
  if (kind == 29) {
    KIV_TRY(const std::uint64_t a, operand(0));
    return operand((a & 1) != 0 ? 1 : 2);
  }
  KIV_TRY(const std::uint64_t a, operand(0));
  const bool unary = kind == 14 || kind == 24 || kind >= 30;
  std::uint64_t b = 0;
  if (!unary) {
    KIV_TRY(b, operand(1));
  }
  const std::int64_t sa = sign_extended(a, w);
  const std::int64_t sb = sign_extended(b, w);
  const std::uint64_t ma = masked(a, w);
  const std::uint64_t mb = masked(b, w);
  if ((kind == 8 || kind == 9 || kind == 25 || kind == 26) && mb == 0) {
    return number_refusal(what, "division by zero", "Q113");
  }
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  switch (kind) {
    case 5: return a + b;
    case 6: return a - b;
    case 7: return a * b;
    case 8: return sa == kLowest && sb == -1 ? a : static_cast<std::uint64_t>(sa / sb);
    case 9: return ma / mb;
    case 10: return wrapping_power(a, std::min<std::uint64_t>(b, 4294967295));
    case 11: return a & b;
    case 12: return a | b;
    case 13: return a ^ b;
    case 14: return ~a;
    case 15: return static_cast<std::uint64_t>(std::min(sa, sb));
    case 16: return std::min(ma, mb);
    case 17: return static_cast<std::uint64_t>(std::max(sa, sb));
    case 18: return std::max(ma, mb);
    case 19: return ma == mb ? 1 : 0;
    case 20: return sa < sb ? 1 : 0;
    case 21: return sa <= sb ? 1 : 0;
    case 22: return ma < mb ? 1 : 0;
    case 23: return ma <= mb ? 1 : 0;
    case 24: return sa < 0 ? 0 - static_cast<std::uint64_t>(sa) : static_cast<std::uint64_t>(sa);
    case 25: return sb == -1 ? 0 : static_cast<std::uint64_t>(sa % sb);
    case 26: return ma % mb;
    case 27: return b >= 64 ? 0 : a << b;
    case 28: return b >= 64 ? 0 : ma >> b;
    case 30: return static_cast<std::uint64_t>(sa);
    default: return ma;  // 31, 32
  }
}

enum class Access : std::uint8_t { Get, Set, Length };

// Records a measured bit that a store replaces with another measured bit.
void note_overwrite(Runner& runner, const IntV& old, const IntV& stored) {
  if (old.is_known() || stored.is_known()) return;
  if (old.cond().kind() != emit::Cond::Kind::Bit || stored.cond().kind() != emit::Cond::Kind::Bit) return;
  const std::uint32_t was = old.cond().index();
  const std::uint32_t now = stored.cond().index();
  if (was == now) return;
  const auto [at, fresh] = runner.overwritten.try_emplace(was, now);
  if (!fresh && at->second != now) at->second = Runner::kOverwrittenTwice;
}

// getIndex, setIndex and length, alike for both kinds of array; a setIndex
// copy is charged before it is made.
template <class Array, class Item>
R<V> access(Runner& runner, Access how, const Values& inputs, std::string_view set_takes, std::string_view what) {
  const std::size_t needs = how == Access::Get ? 2 : how == Access::Set ? 3 : 1;
  const Array* array = inputs.size() >= needs ? inputs[0].as<Array>() : nullptr;
  if (how == Access::Length) {
    if (array == nullptr) return number_refusal(what, "length of something that is not an array", "Q713");
    return V(V::Int{IntV::known(array->items.size()), 32});
  }
  const Item* item = how == Access::Set && array ? inputs[2].as<Item>() : nullptr;
  if (array == nullptr || (how == Access::Set && item == nullptr)) {
    return number_refusal(what, how == Access::Get ? "getIndex takes an array and an index" : set_takes, "Q713");
  }
  KIV_TRY(const std::uint64_t index, runner.known_int(inputs[1], what, "an index"));
  const std::size_t length = array->items.size();
  if (index >= length) {
    return number_refusal(what, "index " + std::to_string(index) + " of an array of " + std::to_string(length),
                          "Q107");
  }
  if (how == Access::Get) {
    if constexpr (std::is_same_v<Array, V::IntArray>) {
      return V(V::Int{array->items[index], array->width});
    } else {
      return V(V::Float{array->items[index]});
    }
  }
  KIV_CHECK(runner.array_len(length, what));
  if constexpr (std::is_same_v<Array, V::IntArray>) note_overwrite(runner, array->items[index], item->value);
  Array copy = *array;
  copy.items[index] = item->value;
  return V(std::move(copy));
}

// The length of a zero array, admitted; a missing length is not an integer.
R<std::uint64_t> zero_length(Runner& runner, const Values& inputs, std::string_view what) {
  const V missing = V::Used{};
  KIV_TRY(const std::uint64_t length, runner.known_int(inputs.empty() ? missing : inputs[0], what, "an array's length"));
  return runner.array_len(length, what);
}

}  // namespace

R<V> Runner::int_op(std::uint16_t kind, std::uint64_t constant, const Values& inputs, const Ty* output,
                    std::string_view what) {
  if (kind == 33 || kind == 34) {
    const auto* a = inputs.empty() ? nullptr : inputs[0].as<V::Int>();
    if (a == nullptr) return number_refusal(what, "an integer operand is expected", "Q713");
    if (!a->value.is_known()) return number_refusal(what, "a float computed from a measured bit", "Q714");
    if (kind == 33) return V(V::Float{static_cast<double>(sign_extended(a->value.bits(), a->width))});
    return V(V::Float{static_cast<double>(masked(a->value.bits(), a->width))});
  }
  if (output == nullptr || output->kind != Ty::Kind::Int) {
    return number_refusal(what, "an integer operation whose output is not an integer", "Q713");
  }
  const unsigned g = output->width;
  if (kind <= 4) {
    static constexpr unsigned kConstantWidths[] = {1, 8, 16, 32, 64};
    if (kConstantWidths[kind] != g) {
      return number_refusal(what,
                            "a " + std::to_string(kConstantWidths[kind]) + "-bit constant in a " + std::to_string(g) +
                                "-bit value",
                            "Q713");
    }
    return V(V::Int{IntV::known(masked(constant, g)), static_cast<std::uint8_t>(g)});
  }
  std::vector<const V::Int*> ops;
  bool measured = false;
  for (const V& input : inputs) {
    const auto* i = input.as<V::Int>();
    ops.push_back(i);
    if (i && !i->value.is_known()) measured = true;
  }
  const unsigned w = !ops.empty() && ops[0] ? ops[0]->width : g;
  if (!measured) {
    if (kind > 34) {
      return number_refusal(what,
                            "an integer operation of kind " + std::to_string(kind) +
                                ", which the schema does not have",
                            "Q700");
    }
    KIV_TRY(const std::uint64_t result, known_result(kind, ops, w, what));
    return V(V::Int{IntV::known(masked(result, g)), static_cast<std::uint8_t>(g)});
  }

  const auto operand = [&](std::size_t i) -> R<Cond> {
    if (i >= ops.size() || ops[i] == nullptr) return number_refusal(what, "an integer operand is expected", "Q713");
    return ops[i]->value.as_cond();
  };
  const auto arithmetic = [&] { return number_refusal(what, kMeasuredArithmetic, "Q714"); };
  if ((kind == 30 || kind == 31) && w == 1 && g >= 1) {
    KIV_TRY(Cond kept, operand(0));
    (void)kept;
    return V(V::Int{ops[0]->value, static_cast<std::uint8_t>(g)});
  }
  std::optional<Cond> combined;
  if ((kind >= 11 && kind <= 13) || kind == 19) {
    if (w != 1) return arithmetic();
    KIV_TRY(Cond a, operand(0));
    KIV_TRY(Cond b, operand(1));
    if (kind == 11) combined = Cond::and_(std::move(a), std::move(b));
    if (kind == 12) combined = Cond::or_(std::move(a), std::move(b));
    if (kind == 13) combined = Cond::xor_(std::move(a), std::move(b));
    if (kind == 19) combined = Cond::not_(Cond::xor_(std::move(a), std::move(b)));
  } else if (kind == 14) {
    if (w != 1) return arithmetic();
    KIV_TRY(Cond a, operand(0));
    combined = Cond::not_(std::move(a));
  } else if (kind == 29) {
    if (g != 1) return arithmetic();
    KIV_TRY(Cond c1, operand(0));
    KIV_TRY(Cond c2, operand(1));
    KIV_TRY(Cond c3, operand(2));
    Cond not_c1 = Cond::not_(c1);
    combined = Cond::or_(Cond::and_(std::move(c1), std::move(c2)), Cond::and_(std::move(not_c1), std::move(c3)));
  } else {
    return arithmetic();
  }
  KIV_TRY(IntV result, cond(std::move(*combined), what));
  return V(V::Int{std::move(result), static_cast<std::uint8_t>(g)});
}

R<V> Runner::int_array_op(std::uint16_t kind, const std::vector<std::uint64_t>& constants,
                          std::optional<std::uint8_t> width, const Values& inputs, const Ty* output,
                          std::string_view what) {
  const bool integer_output = output && (output->kind == Ty::Kind::Int || output->kind == Ty::Kind::IntArray);
  const auto e = static_cast<std::uint8_t>(integer_output ? output->width : 64);
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      KIV_CHECK(array_len(constants.size(), what));
      V::IntArray made{{}, e};
      made.items.reserve(constants.size());
      for (std::uint64_t c : constants) made.items.push_back(IntV::known(masked(c, e)));
      return V(std::move(made));
    }
    case 5: {
      KIV_TRY(const std::uint64_t length, zero_length(*this, inputs, what));
      return V(V::IntArray{std::vector<IntV>(length, IntV::known(0)), width.value_or(0)});
    }
    case 6: return access<V::IntArray, V::Int>(*this, Access::Get, inputs, {}, what);
    case 7:
      return access<V::IntArray, V::Int>(*this, Access::Set, inputs, "setIndex takes an array, an index and a value",
                                         what);
    case 8: return access<V::IntArray, V::Int>(*this, Access::Length, inputs, {}, what);
    case 9: {
      KIV_CHECK(array_len(inputs.size(), what));
      V::IntArray made{{}, e};
      made.items.reserve(inputs.size());
      for (const V& input : inputs) {
        const auto* i = input.as<V::Int>();
        if (i == nullptr) return number_refusal(what, "an array of integers is made of integers", "Q713");
        made.items.push_back(i->value);
      }
      return V(std::move(made));
    }
    default:
      return number_refusal(
          what, "an integer-array operation of kind " + std::to_string(kind) + ", which the schema does not have",
          "Q700");
  }
}

R<V> Runner::float_op(std::uint16_t kind, double constant, const Values& inputs,
                      std::optional<std::uint8_t> int_output, std::string_view what) {
  if (kind > 37) {
    return number_refusal(what, "a float operation of kind " + std::to_string(kind) + ", which the schema does not have",
                          "Q700");
  }
  if (kind <= 1) return V(V::Float{constant});
  const auto operand = [&](std::size_t i) -> R<double> {
    const auto* f = i < inputs.size() ? inputs[i].as<V::Float>() : nullptr;
    if (f == nullptr) return number_refusal(what, "a float operand is expected", "Q713");
    return f->value;
  };
  if (kind == 33) {
    const auto* chooser = inputs.empty() ? nullptr : inputs[0].as<V::Int>();
    if (chooser == nullptr || !chooser->value.is_known()) {
      return number_refusal(what, "a float chosen by a measured bit", "Q714");
    }
    KIV_TRY(const double chosen, operand((chooser->value.bits() & 1) != 0 ? 1 : 2));
    return V(V::Float{chosen});
  }
  KIV_TRY(const double a, operand(0));
  const bool binary = (kind >= 2 && kind <= 8) || kind == 23 || kind == 30 || kind == 31 || kind == 32;
  double b = 0;
  if (binary) {
    KIV_TRY(b, operand(1));
  }
  const auto bit = [](bool value) { return V(V::Int{IntV::known(value ? 1 : 0), 1}); };
  const auto exp = [](double x) { return repro::exp(x); };
  const auto ln = [](double x) { return qasm::value::ln(x); };
  double r = 0;
  switch (kind) {
    case 2: r = a + b; break;
    case 3: r = a - b; break;
    case 4: r = a * b; break;
    case 5: r = qasm::value::powf(a, b); break;
    case 6: return bit(a == b);
    case 7: return bit(a < b);
    case 8: return bit(a <= b);
    case 9: r = std::sqrt(a); break;
    case 10: r = std::fabs(a); break;
    case 11: r = std::ceil(a); break;
    case 12: r = std::floor(a); break;
    case 13: return bit(std::isnan(a));
    case 14: return bit(std::isinf(a));
    case 15: r = exp(a); break;
    case 16: r = ln(a); break;
    case 17: r = repro::trig::sin_cos(a).first; break;
    case 18: r = repro::trig::sin_cos(a).second; break;
    case 19: {
      const auto [s, c] = repro::trig::sin_cos(a);
      r = s / c;
      break;
    }
    case 20:
      r = a > 1 || a < -1 ? std::numeric_limits<double>::quiet_NaN() : repro::atan2(a, std::sqrt((1 - a) * (1 + a)));
      break;
    case 21:
      r = a > 1 || a < -1 ? std::numeric_limits<double>::quiet_NaN() : repro::atan2(std::sqrt((1 - a) * (1 + a)), a);
      break;
    case 22: r = repro::atan(a); break;
    case 23: r = repro::atan2(a, b); break;
    case 24: r = (exp(a) - exp(-a)) * 0.5; break;
    case 25: r = (exp(-a) + exp(a)) * 0.5; break;
    case 26: r = (exp(a) - exp(-a)) / (exp(a) + exp(-a)); break;
    case 27: r = ln(a + std::sqrt(a * a + 1)); break;
    case 28: r = ln(a + std::sqrt(a * a - 1)); break;
    case 29: r = ln((a + 1) / (1 - a)) * 0.5; break;
    case 30:
    case 31:
      if (std::isnan(a) || std::isnan(b)) {
        r = std::isnan(a) && !std::isnan(b) ? b : a;
      } else {
        r = kind == 30 ? (a < b ? b : a) : (b < a ? b : a);
      }
      break;
    case 32: r = a / b; break;
    case 34: r = a; break;
    case 35: r = static_cast<double>(static_cast<float>(a)); break;
    default: {  // 36, 37: to an integer
      if (!int_output) return number_refusal(what, "a float converted to an integer has an integer output", "Q713");
      if (!std::isfinite(a)) return number_refusal(what, text::display(a) + " converted to an integer", "Q714");
      return V(V::Int{IntV::known(masked(saturated(a, kind == 36), *int_output)), *int_output});
    }
  }
  return V(V::Float{r});
}

R<V> Runner::float_array_op(std::uint16_t kind, const std::vector<double>& constants, const Values& inputs,
                            std::string_view what) {
  switch (kind) {
    case 0:
    case 1:
      KIV_CHECK(array_len(constants.size(), what));
      return V(V::FloatArray{constants});
    case 2: {
      KIV_TRY(const std::uint64_t length, zero_length(*this, inputs, what));
      return V(V::FloatArray{std::vector<double>(length, 0.0)});
    }
    case 3: return access<V::FloatArray, V::Float>(*this, Access::Get, inputs, {}, what);
    case 4:
      return access<V::FloatArray, V::Float>(*this, Access::Set, inputs, "setIndex takes an array, an index and a float",
                                             what);
    case 5: return access<V::FloatArray, V::Float>(*this, Access::Length, inputs, {}, what);
    case 6: {
      KIV_CHECK(array_len(inputs.size(), what));
      V::FloatArray made;
      made.items.reserve(inputs.size());
      for (const V& input : inputs) {
        const auto* f = input.as<V::Float>();
        if (f == nullptr) return number_refusal(what, "a float is expected", "Q713");
        if (!std::isfinite(f->value)) return number_refusal(what, "an angle that is not finite", "Q714");
        made.items.push_back(f->value);
      }
      return V(std::move(made));
    }
    default:
      return number_refusal(
          what, "a float-array operation of kind " + std::to_string(kind) + ", which the schema does not have", "Q700");
  }
}

}  // namespace kiv_zuverur::engine::formats::jeff
